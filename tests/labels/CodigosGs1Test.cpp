// GS1 bar codes checked before a label goes out: the demo and golden labels pass; a label whose GS1 data is
// bad (a GTIN check digit, a date, a length) never reaches the printer, its box is cancelled with a reason
// that names the bad element, and the operator is told. On both backends, at the capture printer.

#include "CapturePrinter.h"
#include "GeradorFixture.h"

#include "ValidacaoGs1.h"

#include <QFile>

namespace {

// Each bar-code field is wrapped in a full label beside a plain text field whose data holds
// "(01)". The passing cases then show that text fields are not read as GS1 data.
QByteArray rotulo(const QString& campo) {
    return (QStringLiteral("^XA^CI28^PW812^LL609^FO30,30^A0N,28,28^FDTexto (01) qualquer^FS") + campo +
            QStringLiteral("^XZ"))
        .toUtf8();
}

}  // namespace

TEST(CodigosGs1, TheGoldenLabelsPass) {
    for (const char* nome : {"modelo_1.zpl", "modelo_2.zpl", "modelo_3.zpl", "registros.zpl"}) {
        SCOPED_TRACE(nome);
        // lerArquivo returns an empty array when the file cannot be opened. The assertion below
        // keeps a missing golden file from passing with nothing checked.
        const QByteArray zpl = lerArquivo(golden(QString::fromLatin1(nome)));
        ASSERT_FALSE(zpl.isEmpty());
        // On failure, descricao is printed so the bad element shows in the test output.
        const ErroGs1 erro = VerificarCodigosGs1(zpl);
        EXPECT_TRUE(erro.valido()) << qPrintable(erro.descricao());
    }
}

TEST(CodigosGs1, EachBadElementIsNamed) {
    struct Caso {
        const char* oque;
        QString campo;     // the bar-code field of the label
        QString elemento;  // the element named ("" when the label passes)
        QString problema;  // the start of what is said of it
    };
    // The GTIN check digit follows the GS1 rule: the first 13 digits are weighted 3,1,3,… from the
    // left. For 0789123450001 the sum is 76, so the digit is (10 − 6) % 10 = 4, and "…0015" is
    // reported wrong. For 1789123450001 the sum is 79, so the digit is 1, not 2. In the FNC1 cases
    // the data after ">8" is read as concatenated elements, and a variable element such as (10)
    // LOTE7 ends at the next ">8". In the last case "_35" decodes to '5' under ^FH before
    // checking. A ^BC without the D parameter and without a leading FNC1 is not checked.
    const std::vector<Caso> casos = {
        {"a good GS1-128",
         QStringLiteral("^FO60,320^BY2^BCN,140,Y,N,N,D^FD(01)07891234500014(3103)020500(11)261215(21)123^FS"),
         {},
         {}},
        {"spaces are the printer's to strip",
         QStringLiteral("^BCN,140,Y,N,N,D^FD(01) 07891234500014 (17) 270315^FS"),
         {},
         {}},
        {"a wrong GTIN check digit", QStringLiteral("^BCN,140,Y,N,N,D^FD(01)07891234500015(3103)020500^FS"),
         QStringLiteral("AI (01) 07891234500015"),
         QStringLiteral("dígito verificador '5' errado (o certo é '4')")},
        {"a month 13", QStringLiteral("^BCN,140,Y,N,N,D^FD(01)07891234500014(11)261315^FS"),
         QStringLiteral("AI (11) 261315"), QStringLiteral("mês '13' inválido")},
        {"a day 32", QStringLiteral("^BCN,140,Y,N,N,D^FD(01)07891234500014(17)270132^FS"),
         QStringLiteral("AI (17) 270132"), QStringLiteral("dia '32' inválido")},
        {"a date written with its century",
         QStringLiteral("^BCN,140,Y,N,N,D^FD(01)07891234500014(11)20261215^FS"),
         QStringLiteral("AI (11) 20261215"), QStringLiteral("tamanho inválido")},
        {"a weight with a letter", QStringLiteral("^BCN,140,Y,N,N,D^FD(01)07891234500014(3103)02050A^FS"),
         QStringLiteral("AI (3103) 02050A"), QStringLiteral("caractere não numérico 'A'")},
        {"GS1 data without its identifiers in parentheses",
         QStringLiteral("^BCN,140,Y,N,N,D^FD0107891234500014^FS"), QStringLiteral("0107891234500014"),
         QStringLiteral("dados GS1 sem os identificadores")},
        {"a second bar code is checked too",
         QStringLiteral(
             "^FO10,10^BCN,100,Y,N,N^FD000000123^FS^FO10,300^BCN,100,Y,N,N,D^FD(01)17891234500012^FS"),
         QStringLiteral("AI (01) 17891234500012"), QStringLiteral("dígito verificador")},
        {"FNC1 at the start, good",
         QStringLiteral("^BCN,100,Y,N,N^FD>;>80107891234500014112612153103020500^FS"),
         {},
         {}},
        {"FNC1 at the start, a bad date",
         QStringLiteral("^BCN,100,Y,N,N^FD>;>80107891234500014112613153103020500^FS"),
         QStringLiteral("AI (11) 261315"), QStringLiteral("mês '13' inválido")},
        {"FNC1 as a separator after a variable element",
         QStringLiteral("^BCN,100,Y,N,N^FD>;>8010789123450001410LOTE7>811261215^FS"),
         {},
         {}},
        {"FNC1 as a separator, a bad day after it",
         QStringLiteral("^BCN,100,Y,N,N^FD>;>8010789123450001410LOTE7>811261232^FS"),
         QStringLiteral("AI (11) 261232"), QStringLiteral("dia '32' inválido")},
        {"a GS1 DataMatrix with a bad check digit",
         QStringLiteral("^FO10,10^BXN,6,200,,,,_^FD_10107891234500013_110LOTE7^FS"),
         QStringLiteral("AI (01) 07891234500013"), QStringLiteral("dígito verificador")},
        {"a GS1 DataMatrix, good", QStringLiteral("^BXN,6,200,,,,_^FD_1010789123450001410LOTE7^FS"), {}, {}},
        {"a plain Code 128 is no GS1 bar code", QStringLiteral("^BCN,100,Y,N,N^FD(01)123^FS"), {}, {}},
        {"hexadecimal field data is read first",
         QStringLiteral("^BCN,140,Y,N,N,D^FH^FD(01)0789123450001_35^FS"),
         QStringLiteral("AI (01) 07891234500015"), QStringLiteral("dígito verificador")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.oque);
        const ErroGs1 erro = VerificarCodigosGs1(rotulo(c.campo));
        // An empty element marks a passing label. Any error is then shown through descricao.
        if (c.elemento.isEmpty()) {
            EXPECT_TRUE(erro.valido()) << qPrintable(erro.descricao());
            continue;
        }
        // ASSERT is used because the element and problem fields mean nothing on a valid result.
        ASSERT_FALSE(erro.valido());
        EXPECT_EQ(erro.elemento, c.elemento) << qPrintable(erro.detalhe);
        // Only the start of the problem is fixed, so a case can name the fault ("dígito
        // verificador") without spelling out the rest of the text.
        EXPECT_TRUE(erro.problema.startsWith(c.problema)) << qPrintable(erro.problema);
    }
}

// A fixture of its own, so that INSTANTIATE_BOTH_BACKENDS can run the test once per database
// backend.
class CodigosGs1Etiqueta : public Gerador {};

TEST_P(CodigosGs1Etiqueta, ALabelWithABadGs1BarCodeIsNotPrintedAndItsBoxIsCancelled) {
    // A template layout whose date is written with its century, and a record-and-field layout whose bar code
    // puts the production date in the wrong order of day and month.
    layoutModelo(95,
                 QStringLiteral("SELECT l.numero_caixa AS numero_caixa, "
                                "'(01)07891234500014(11)' || to_char(l.data_producao, 'YYYYMMDD') AS gs1 "
                                "FROM zorva_pcp.lote_entrada l WHERE l.id_lote_entrada = :ID_LOTE_ENTRADA"),
                 QStringLiteral("^XA^CI28^PW812^LL609\n^FO30,30^A0N,28,28^FDCaixa <<NUMERO_CAIXA>>^FS\n"
                                "^FO60,320^BY2^BCN,140,Y,N,N,D^FD<<GS1>>^FS\n^XZ"));
    // The records are a format start, a bar-code line and a format end. "C" pieces are written as
    // given and "V" pieces take the named column. With the box produced on 2026-12-15, the format
    // YYDDMM gives 261512, so AI (11) reads month 15. Layout 95's to_char 'YYYYMMDD' gives
    // 20261215, which is eight digits where AI (11) takes six.
    layoutRegistros(
        96,
        QStringLiteral("SELECT l.numero_caixa AS NUMERO_CAIXA, l.data_producao AS DATA_PRODUCAO "
                       "FROM zorva_pcp.lote_entrada l WHERE l.id_lote_entrada = :ID_LOTE_ENTRADA"),
        {{0, {{QStringLiteral("C"), {}, 0, QStringLiteral("^XA^CI28^PW812^LL609"), 0}}},
         {0,
          {{QStringLiteral("C"),
            {},
            0,
            QStringLiteral("^FO60,240^BY2^BCN,120,Y,N,N,D^FD(01)07891234500014(11)"),
            0},
           {QStringLiteral("V"), QStringLiteral("YYDDMM"), 0, QStringLiteral("DATA_PRODUCAO"), 1},
           {QStringLiteral("C"), {}, 0, QStringLiteral("(21)"), 0},
           {QStringLiteral("V"), {}, 0, QStringLiteral("NUMERO_CAIXA"), 1},
           {QStringLiteral("C"), {}, 0, QStringLiteral("^FS"), 0}}},
         {0, {{QStringLiteral("C"), {}, 0, QStringLiteral("^XZ"), 0}}}});
    struct Caso {
        const char* oque;
        int produto;
        double layout;
        // Only product 1's EAN-13 is updated below, so this field matters only for product-1
        // cases. The demo layout's GTIN is the EAN-13 with a leading zero, as the expected
        // "07891234500015" shows.
        QString ean13;   // the product's EAN-13 for this case
        QString motivo;  // the recorded reason; empty: the label prints
        QString elemento;
    };
    // Every recorded reason is this prefix, then the element, ": " and the problem.
    const QString prefixo = QStringLiteral("09-Código de barras GS1 inválido: ");
    const std::vector<Caso> casos = {
        {"the demo layout, good data", 1, 10, QStringLiteral("7891234500014"), {}, {}},
        {"the demo layout with a product whose GTIN check digit is wrong", 1, 10,
         QStringLiteral("7891234500015"),
         prefixo + QStringLiteral("AI (01) 07891234500015: dígito verificador '5' errado (o certo é '4')"),
         QStringLiteral("AI (01) 07891234500015")},
        {"a template whose date has its century", 1, 95, QStringLiteral("7891234500014"),
         prefixo + QStringLiteral("AI (11) 20261215: tamanho inválido"), QStringLiteral("AI (11) 20261215")},
        {"a record-and-field layout whose date has day and month swapped", 3, 96,
         QStringLiteral("7891234500014"), prefixo + QStringLiteral("AI (11) 261512: mês '15' inválido"),
         QStringLiteral("AI (11) 261512")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.oque);
        // A new capture printer per case means jobsBeforeMarker counts only this case's label.
        testsupport::CapturePrinter impressora;
        // The cancellation table is emptied before the box table, and both are emptied so the
        // counts below see only this case.
        exec(QStringLiteral("DELETE FROM zorva_pcp.lote_entrada_cancelado"));
        exec(QStringLiteral("DELETE FROM zorva_pcp.lote_entrada"));
        exec(QStringLiteral("UPDATE zorva_ven.produto SET codigo_ean13 = '%1' WHERE sequencial_produto = 1")
                 .arg(c.ean13));
        // The fixture's messages are cleared so that the "no message" and "one message" checks see
        // only this run.
        mensagens.clear();
        // caixa gives box number 000000123, which the cancelled row must carry.
        TEtiqueta e = caixa(c.produto, c.layout);
        e.portaImpressora = impressora.address();
        roda(e);
        QStringList vistas;
        for (const auto& m : mensagens) vistas << m.texto;
        // A good label means one job at the printer, one box row, no cancellation and nothing
        // shown to the operator.
        if (c.motivo.isEmpty()) {
            EXPECT_EQ(impressora.jobsBeforeMarker(), 1) << qPrintable(vistas.join(u'|'));
            EXPECT_EQ(contar(QStringLiteral("SELECT count(*) FROM zorva_pcp.lote_entrada")), 1);
            EXPECT_EQ(contar(QStringLiteral("SELECT count(*) FROM zorva_pcp.lote_entrada_cancelado")), 0);
            EXPECT_TRUE(mensagens.empty()) << qPrintable(vistas.join(u'|'));
            continue;
        }
        // A bad label means no job at all and no box row. The box is recorded only as cancelled.
        EXPECT_EQ(impressora.jobsBeforeMarker(), 0) << "nothing of the label reached the printer";
        EXPECT_EQ(contar(QStringLiteral("SELECT count(*) FROM zorva_pcp.lote_entrada")), 0)
            << "no box without its label";
        Query q(&DataModule_Library->Database1);
        q.SetSQL(QStringLiteral("SELECT motivo, numero_caixa FROM zorva_pcp.lote_entrada_cancelado"));
        q.Open();
        ASSERT_EQ(q.RecordCount(), 1);
        EXPECT_EQ(q.Fields(0).AsString(), c.motivo);
        EXPECT_EQ(q.Fields(1).AsString(), QStringLiteral("000000123"));
        // The operator gets exactly one message: a heading, a carriage return, the bad element,
        // and the note that the box was cancelled, with the error sound.
        ASSERT_EQ(mensagens.size(), 1u) << qPrintable(vistas.join(u'|'));
        EXPECT_TRUE(mensagens[0].texto.startsWith(
            QStringLiteral("Etiqueta não impressa: código de barras GS1 inválido!\r") + c.elemento))
            << qPrintable(mensagens[0].texto);
        EXPECT_TRUE(mensagens[0].texto.contains(QStringLiteral("A caixa foi cancelada.")))
            << qPrintable(mensagens[0].texto);
        EXPECT_TRUE(mensagens[0].som) << "with the error sound";
    }
}

INSTANTIATE_BOTH_BACKENDS(CodigosGs1Etiqueta);
