// The product in force without widgets: the codes typed or scanned into the product field, the weight window,
// the tare, the standard weight and the weight to record, the pieces and the print date; then the product
// queries over the demo plant on both backends.

#include "CodigoBarras.h"
#include "ConsultasProduto.h"
#include "Formato.h"
#include "PlantDbTest.h"
#include "RegrasOrdem.h"
#include "RegrasProduto.h"

#include "db/Query.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace RegrasProduto;
using CodigoBarras::EtiquetaPorcionado;
using CodigoBarras::Tipo;
using zdb::Query;
using zdb::Value;
using namespace peso_literais;

namespace {

// The station writes weights with "." as the decimal point while it is open; the captions are checked so.
class FormatoEstacao : public ::testing::Test {
protected:
    // The current separators are saved before switching to the station format, so captions such as
    // "0.800" use "." whatever the machine's locale is.
    void SetUp() override {
        anterior_ = FormatoNumerico::Atual();
        FormatoNumerico::Define(FormatoNumerico::kEstacao);
    }
    // The saved separators are restored so that a later test still sees the format it started
    // with.
    void TearDown() override { FormatoNumerico::Define(anterior_); }

private:
    FormatoNumerico::Separadores anterior_{};
};

// Decodes UTF-8, so the accented Portuguese literals compare equal to what the code under test
// builds.
QString Q(const char* s) {
    return QString::fromUtf8(s);
}

}  // namespace

// ---- codes
// ---------------------------------------------------------------------------------------------------------

TEST(CodigosProduto, EAN13CheckDigit) {
    struct Caso {
        const char* codigo;
        bool valido;
    };
    // Only exactly 13 digits pass. A leading blank is not trimmed here, and 12 or 14 characters or
    // a letter are refused, as is a right-length code whose last digit does not match the check
    // digit.
    for (const Caso c :
         {Caso{"7891234500014", true}, Caso{"7891234500021", true}, Caso{"7891234500908", true},
          Caso{"4006381333931", true}, Caso{"0000000000000", true}, Caso{"7891234500017", false},
          Caso{"7891234500010", false}, Caso{"789123450001", false}, Caso{"78912345000140", false},
          Caso{"789123450001X", false}, Caso{"", false}, Caso{" 7891234500014", false}}) {
        SCOPED_TRACE(c.codigo);
        EXPECT_EQ(CodigoBarras::EAN13Valido(Q(c.codigo)), c.valido);
    }
    // Takes the 12 digits before the check digit. For 789123450001 the odd positions sum to
    // 7+9+2+4+0+0 = 22 and the even ones to 8+1+3+5+0+1 = 18, which times 3 is 54. The total is
    // 76, and (10 - 76 mod 10) mod 10 = 4. A length other than 12 or a non-digit gives -1.
    EXPECT_EQ(CodigoBarras::DigitoVerificadorEAN13(u"789123450001"), 4);
    EXPECT_EQ(CodigoBarras::DigitoVerificadorEAN13(u"400638133393"), 1);
    EXPECT_EQ(CodigoBarras::DigitoVerificadorEAN13(u"78912345000"), -1);
    EXPECT_EQ(CodigoBarras::DigitoVerificadorEAN13(u"78912345000A"), -1);
}

TEST(CodigosProduto, PortionedCodesAndWhatEachPartMeans) {
    // "F", product 00003001, gross 005250 g, net 005000 g, 010 pieces, 15/01/2026: 32 characters.
    const QString codigo = QStringLiteral("F0000300100525000500001015012026");
    // By index: 0 is "F", 1–8 the product, 9–14 gross grams, 15–20 net grams, 21–23 pieces and
    // 24–31 the day as ddMMyyyy. The product text "00003001" comes back as the number 3001.
    const auto e = CodigoBarras::DecodificaPorcionado(codigo);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->codigoProduto, 3001);
    EXPECT_EQ(e->pesoBruto, Peso::Gramas(5250));
    EXPECT_EQ(e->pesoLiquido, Peso::Gramas(5000));
    EXPECT_EQ(e->quantidadePeca, 10);
    EXPECT_EQ(e->dataProducao, QDate(2026, 1, 15));

    struct Caso {
        const char* what;
        QString texto;
        bool aceito;
    };
    // Surrounding blanks are trimmed and anything past the 32nd character is ignored. A non-digit
    // inside a numeric part, an impossible date (31/02, month 13), product 0 or a lower-case "f"
    // is refused. The replace indexes 11, 21 and 15 fall in the gross, pieces and net fields.
    const std::vector<Caso> casos = {
        {"F and 31 digits", QStringLiteral("F") + QString(31, u'1'), true},
        {"30 characters in all", QStringLiteral("F") + QString(29, u'1'), false},
        {"31 characters in all", codigo.left(31), false},
        {"characters past the 32nd are ignored", codigo + QStringLiteral("XYZ"), true},
        {"blanks around it", QStringLiteral("  ") + codigo + QStringLiteral(" "), true},
        {"a letter in the gross weight", QString(codigo).replace(11, 1, u'X'), false},
        {"a blank in the pieces", QString(codigo).replace(21, 1, u' '), false},
        {"a sign in the net weight", QString(codigo).replace(15, 1, u'-'), false},
        {"no such day", QStringLiteral("F0000300100525000500001031022026"), false},
        {"month 13", QStringLiteral("F0000300100525000500001015132026"), false},
        {"product 0", QStringLiteral("F0000000000525000500001015012026"), false},
        {"lower-case f", QStringLiteral("f0000300100525000500001015012026"), false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CodigoBarras::DecodificaPorcionado(c.texto).has_value(), c.aceito) << qPrintable(c.texto);
    }
}

TEST(CodigosProduto, WhatATextInTheProductFieldIs) {
    struct Caso {
        const char* what;
        QString texto;
        bool codigoBarra;
        Tipo tipo;
        QString produto;
        QString codigo;
        bool digito;
    };
    // An internal label is 22 digits: 10, then the 8-digit product, then 4. The product is read
    // from positions 10–17 with leading zeros dropped, which gives "1001".
    const QString etiqueta =
        QStringLiteral("1234567890") + QStringLiteral("00001001") + QStringLiteral("0042");
    const QString porcionado = QStringLiteral("F0000300100525000500001015012026");
    // In the product field, blanks and zeros give Nenhum. Up to 10 digits is a product code:
    // codigoProduto drops leading zeros while codigo keeps the trimmed text. Eleven digits are
    // Desconhecido, 13 are an EAN-13, and 22 are an internal label. "=…&" wraps a QR label whose
    // non-digits are dropped, and a text starting "F" that fails to decode is PorcionadoInvalido.
    // With the bar-code flag set, non-digits are stripped and any digits are taken as an EAN-13,
    // so "1001" is an EAN whose check digit fails.
    const std::vector<Caso> casos = {
        {"blank", QStringLiteral("   "), false, Tipo::Nenhum, {}, {}, false},
        {"empty", QString(), false, Tipo::Nenhum, {}, {}, false},
        {"zero", QStringLiteral("0"), false, Tipo::Nenhum, {}, {}, false},
        {"zero with blanks", QStringLiteral(" 0 "), false, Tipo::Nenhum, {}, {}, false},
        {"zeros", QStringLiteral("000"), false, Tipo::Nenhum, {}, {}, false},
        {"a product code", QStringLiteral("1001"), false, Tipo::CodigoProduto, QStringLiteral("1001"),
         QStringLiteral("1001"), false},
        {"a product code with leading zeros", QStringLiteral(" 0001001"), false, Tipo::CodigoProduto,
         QStringLiteral("1001"), QStringLiteral("0001001"), false},
        {"ten digits", QStringLiteral("9999999999"), false, Tipo::CodigoProduto, QStringLiteral("9999999999"),
         QStringLiteral("9999999999"), false},
        {"eleven digits",
         QStringLiteral("12345678901"),
         false,
         Tipo::Desconhecido,
         {},
         QStringLiteral("12345678901"),
         false},
        {"an EAN-13",
         QStringLiteral("7891234500014"),
         false,
         Tipo::EAN13,
         {},
         QStringLiteral("7891234500014"),
         true},
        {"an EAN-13 with a wrong check digit",
         QStringLiteral("7891234500017"),
         false,
         Tipo::EAN13,
         {},
         QStringLiteral("7891234500017"),
         false},
        {"an internal label", etiqueta, false, Tipo::EtiquetaInterna, QStringLiteral("1001"), etiqueta,
         false},
        {"an internal label of product 0", QString(22, u'0'), false, Tipo::EtiquetaInterna,
         QStringLiteral("0"), QString(22, u'0'), false},
        {"a QR-coded internal label", QStringLiteral("=") + etiqueta + QStringLiteral("&"), false,
         Tipo::EtiquetaInterna, QStringLiteral("1001"), etiqueta, false},
        {"a QR code with separators", QStringLiteral("=12345-67890-00001001-0042&"), false,
         Tipo::EtiquetaInterna, QStringLiteral("1001"), etiqueta, false},
        {"a QR code one digit short",
         QStringLiteral("=") + etiqueta.left(21) + QStringLiteral("&"),
         false,
         Tipo::Desconhecido,
         {},
         QStringLiteral("=") + etiqueta.left(21) + QStringLiteral("&"),
         false},
        {"a portioned code", porcionado, false, Tipo::Porcionado, QStringLiteral("3001"), porcionado, false},
        {"a short portioned code",
         porcionado.left(30),
         false,
         Tipo::PorcionadoInvalido,
         {},
         porcionado.left(30),
         false},
        {"letters", QStringLiteral("ABC"), false, Tipo::Desconhecido, {}, QStringLiteral("ABC"), false},
        {"a code with a blank inside",
         QStringLiteral("10 01"),
         false,
         Tipo::Desconhecido,
         {},
         QStringLiteral("10 01"),
         false},
        {"bar-code line: an EAN-13",
         QStringLiteral("7891234500021"),
         true,
         Tipo::EAN13,
         {},
         QStringLiteral("7891234500021"),
         true},
        {"bar-code line: a product code is an EAN too",
         QStringLiteral("1001"),
         true,
         Tipo::EAN13,
         {},
         QStringLiteral("1001"),
         false},
        {"bar-code line: letters are dropped",
         QStringLiteral("789-1234500021"),
         true,
         Tipo::EAN13,
         {},
         QStringLiteral("7891234500021"),
         true},
        {"bar-code line: nothing", QStringLiteral("--"), true, Tipo::Nenhum, {}, {}, false},
    };
    // Each row checks the kind, the product, the kept text and the check-digit flag together, and
    // the failure message names the kind found.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.what);
        const CodigoBarras::CodigoLido r = CodigoBarras::InterpretaCodigo(c.texto, c.codigoBarra);
        EXPECT_EQ(r.tipo, c.tipo) << CodigoBarras::NomeDoTipo(r.tipo);
        EXPECT_EQ(r.codigoProduto, c.produto);
        EXPECT_EQ(r.codigo, c.codigo);
        EXPECT_EQ(r.digitoVerificadorConfere, c.digito);
    }
    // With the bar-code flag left out, the portioned parts are decoded into r.porcionado along
    // with the kind.
    const auto p = CodigoBarras::InterpretaCodigo(porcionado);
    EXPECT_EQ(p.porcionado.quantidadePeca, 10);
    EXPECT_EQ(p.porcionado.dataProducao, QDate(2026, 1, 15));
    // A 31-character text starting with "F" carries the portioned-code refusal message for the
    // caller to show.
    EXPECT_EQ(CodigoBarras::InterpretaCodigo(porcionado.left(31)).mensagem,
              QStringLiteral("Código de Barras de Porcionados inválido!"));
}

// LeitorCampoProduto is fed one key at a time and keeps state between keys: the pending digits,
// whether a QR code is being read, and a separate EAN buffer for the bar-code line.
TEST(CodigosProduto, TheProductFieldsKeysFindInternalLabels) {
    using Leitor = CodigoBarras::LeitorCampoProduto;
    const QString etiqueta =
        QStringLiteral("9876543210") + QStringLiteral("00002001") + QStringLiteral("0007");
    // Returns only the last key's result, which is the Enter result when the text ends in '\r';
    // earlier results are discarded.
    auto digita = [](Leitor& l, const QString& teclas, bool codigoBarra = false) {
        Leitor::Resultado ultimo;
        for (QChar c : teclas) ultimo = l.Tecla(c, codigoBarra);
        return ultimo;
    };
    {
        SCOPED_TRACE("a plain label ended by Enter");
        Leitor l;
        // Twenty-two digits followed by Enter are recognised as an internal label without the
        // caller parsing anything.
        const auto r = digita(l, etiqueta + u'\r');
        EXPECT_EQ(r.efeito, Leitor::Efeito::EtiquetaInterna);
        EXPECT_EQ(r.codigoProduto, QStringLiteral("2001"));
        EXPECT_EQ(r.etiqueta, etiqueta);
    }
    {
        SCOPED_TRACE("a product code ended by Enter");
        Leitor l;
        // A short code gives a plain Enter and leaves "1001" pending for the caller to look up.
        EXPECT_EQ(digita(l, QStringLiteral("1001\r")).efeito, Leitor::Efeito::Enter);
        EXPECT_EQ(l.Pendente(), QStringLiteral("1001"));
    }
    {
        SCOPED_TRACE("23 digits are no label");
        Leitor l;
        // Twenty-three digits are not a label, so the length must be exactly 22.
        EXPECT_EQ(digita(l, etiqueta + QStringLiteral("5\r")).efeito, Leitor::Efeito::Enter);
    }
    {
        SCOPED_TRACE("a QR code: only the digits between = and & count, and keys after & do not");
        Leitor l;
        // The "/" inside and the "99" after "&" are not kept. Once "&" arrives the reader leaves
        // QR mode, and on Enter the 22 pending digits are the label.
        EXPECT_EQ(digita(l, QStringLiteral("=") + etiqueta.left(11) + QStringLiteral("/") + etiqueta.mid(11) +
                                QStringLiteral("&99\r"))
                      .efeito,
                  Leitor::Efeito::EtiquetaInterna);
        EXPECT_FALSE(l.LendoQRCode());
        EXPECT_EQ(l.Pendente(), etiqueta);
        // Limpa clears the pending digits and the QR state, so the next plain label is read as if
        // the reader were new.
        l.Limpa();
        SCOPED_TRACE("after a QR code a plain label is read again");
        const auto r = digita(l, etiqueta + u'\r');
        EXPECT_EQ(r.efeito, Leitor::Efeito::EtiquetaInterna);
        EXPECT_EQ(r.codigoProduto, QStringLiteral("2001"));
    }
    {
        SCOPED_TRACE("= after digits starts no QR code");
        Leitor l;
        // "=" opens a QR code only as the first key. After digits it is dropped and the digits
        // stay pending.
        digita(l, QStringLiteral("12="));
        EXPECT_FALSE(l.LendoQRCode());
        EXPECT_EQ(l.Pendente(), QStringLiteral("12"));
    }
    {
        SCOPED_TRACE("bar-code line: digits collect the EAN, anything else is swallowed, Enter included");
        Leitor l;
        // On the bar-code line every key returns Engolir: a letter is dropped, digits go to
        // EAN13Lido, and Enter does not end the read. The caller takes the digits with EAN13Lido
        // and resets them with LimpaEAN13.
        EXPECT_EQ(l.Tecla(u'A', true).efeito, Leitor::Efeito::Engolir);
        digita(l, QStringLiteral("7891234500014"), true);
        EXPECT_EQ(l.EAN13Lido(), QStringLiteral("7891234500014"));
        EXPECT_EQ(l.Tecla(u'\r', true).efeito, Leitor::Efeito::Engolir);
        l.LimpaEAN13();
        EXPECT_TRUE(l.EAN13Lido().isEmpty());
    }
    // The product code is put into the message between parentheses as given.
    EXPECT_EQ(CodigoBarras::MensagemEtiquetaOutroProduto(QStringLiteral("2001")),
              QStringLiteral("Etiqueta pertence ao produto (2001), diferente do produto da produção!"));
}

// ---- weights
// ------------------------------------------------------------------------------------------------------

// A weight is whole grams: kilograms from a column, a frame or a caption come in to the gram with halves away
// from zero as the decimal reads; sums, shares and fractions never leave a binary residue.
TEST(Peso, KilogramsInGramsOutAndHalvesAwayFromZero) {
    struct Caso {
        double kg;
        qint64 gramas;
    };
    // 25.9 * 1.7 and 0.1 + 0.2 are not exact in binary, yet they land on 44030 and 300 grams. At
    // the half-gram, 0.0005 kg gives 1 g and -0.0005 gives -1 g, while 0.0004999 gives 0.
    for (const Caso& c : {Caso{0, 0}, Caso{12.345, 12345}, Caso{-0.001, -1}, Caso{0.0005, 1},
                          Caso{-0.0005, -1}, Caso{2.0005, 2001}, Caso{0.0004999, 0}, Caso{44.03, 44030},
                          Caso{25.9 * 1.7, 44030}, Caso{25.0 - 0.1, 24900}, Caso{0.1 + 0.2, 300}}) {
        SCOPED_TRACE(c.kg);
        EXPECT_EQ(Peso::Kg(c.kg).gramas(), c.gramas);
        // Converting to kilograms and back must give the same grams, so a value never drifts by a
        // gram through a round trip.
        EXPECT_EQ(Peso::Kg(Peso::Kg(c.kg).kg()), Peso::Kg(c.kg)) << "kilograms out and in again: the same";
    }
    // NaN and infinity become the zero weight instead of an undefined conversion.
    EXPECT_EQ(Peso::Kg(std::numeric_limits<double>::quiet_NaN()), Peso());
    EXPECT_EQ(Peso::Kg(std::numeric_limits<double>::infinity()), Peso());

    struct Texto {
        const char* texto;
        std::optional<qint64> gramas;
    };
    // DeTexto trims blanks, reads a whole number as kilograms ("5" is 5000 g), accepts a leading
    // "." or "+" and a "," thousands group, and rounds at the gram ("2.00049" gives 2000). Empty
    // text, letters, two points, a lone sign and exponents give nullopt.
    for (const Texto& t :
         {Texto{"12.345", 12345}, Texto{" 0.800 ", 800}, Texto{"-0.001", -1}, Texto{"5", 5000},
          Texto{"2.0005", 2001}, Texto{"2.00049", 2000}, Texto{"-2.0005", -2001}, Texto{"1,234.5", 1234500},
          Texto{".5", 500}, Texto{"+3.1", 3100}, Texto{"", std::nullopt}, Texto{"abc", std::nullopt},
          Texto{"1.2.3", std::nullopt}, Texto{"-", std::nullopt}, Texto{"1e3", std::nullopt}}) {
        SCOPED_TRACE(t.texto);
        const std::optional<Peso> p = Peso::DeTexto(QString::fromLatin1(t.texto));
        EXPECT_EQ(p.has_value(), t.gramas.has_value());
        if (p && t.gramas) {
            EXPECT_EQ(p->gramas(), *t.gramas);
        }
    }
    // The last two arguments give the decimal and group separators, so "1.234,5" reads as 1234.5
    // kg.
    EXPECT_EQ(Peso::DeTexto(QStringLiteral("1.234,5"), u',', u'.'), Peso::Gramas(1234500))
        << "the regional format";

    // Shares and fractions round their halves away from zero.
    EXPECT_EQ((20.005_kg).Dividido(10), 2.001_kg) << "20.005 kg over 10 pieces";
    EXPECT_EQ((3_kg).Dividido(3), 1_kg);
    EXPECT_EQ((1_kg).Dividido(3), Peso::Gramas(333));
    EXPECT_EQ(Peso::Gramas(-5).Dividido(2), Peso::Gramas(-3));
    EXPECT_EQ((5_kg).Dividido(0), 5_kg) << "no pieces: the box whole";
    // Fracao(n, d) is the weight × n / d in grams: 25900 × 17 / 10 = 44030 and 25900 × 7 / 10 =
    // 18130. 5 g × 1 / 10 = 0.5 g rounds up to 1 g.
    EXPECT_EQ((25.9_kg).Fracao(17, 10), 44.03_kg);
    EXPECT_EQ((25.9_kg).Fracao(7, 10), 18.13_kg);
    EXPECT_EQ(Peso::Gramas(5).Fracao(1, 10), Peso::Gramas(1)) << "0.5 g";
    // Sums of packaging weights come to exactly nothing.
    EXPECT_EQ(0.3_kg - (0.4_kg - 0.1_kg), Peso());
    // These are the tenths bounds that binary kilograms miss; in grams 24900 >= 24900 and 25400 <=
    // 25400 hold exactly.
    EXPECT_TRUE(24.9_kg >= 25_kg - 0.1_kg);
    EXPECT_TRUE(25.4_kg <= 25_kg + 0.4_kg);
}

TEST(RegrasProduto, GrossWeightWindowAndWeightLimit) {
    struct Caso {
        const char* what;
        bool tendal;
        double bruto, limMin, limMax;
        double minimo, maximo;
    };
    // With a 10 kg gross and no limits the window is 7 to 17 kg, and 9 to 19 kg on the carcass
    // line, which ignores item limits. Given item limits replace the window, and a maximum alone
    // replaces only the top. Negative limits count as none, and a zero gross gives a 0 to 0
    // window.
    for (const Caso& c :
         {Caso{"no limits", false, 10, 0, 0, 7, 17}, Caso{"carcass line", true, 10, 0, 0, 9, 19},
          Caso{"carcass line ignores the item", true, 10, 8, 12, 9, 19},
          Caso{"item limits", false, 10, 8, 12, 8, 12}, Caso{"only a maximum", false, 10, 0, 12, 7, 12},
          Caso{"negative limits", false, 10, -1, -1, 7, 17}, Caso{"no gross weight", false, 0, 0, 0, 0, 0}}) {
        SCOPED_TRACE(c.what);
        const JanelaPeso j =
            JanelaPesoBruto(c.tendal, Peso::Kg(c.bruto), Peso::Kg(c.limMin), Peso::Kg(c.limMax));
        EXPECT_EQ(j.minimo, Peso::Kg(c.minimo));
        EXPECT_EQ(j.maximo, Peso::Kg(c.maximo));
    }
    struct CasoLimite {
        const char* what;
        double bruto;
        bool tendal, item;
        double limMin, pct, limite;
    };
    // For a 10 kg gross: a zero gross gives 0; the carcass line with 10 gives 1 kg; an item
    // minimum of 5 kg is used as is; an item with no minimum and 20 gives 8 kg; and with no item
    // the limit is 3 kg although the percentage is 20.
    for (const CasoLimite& c : {CasoLimite{"no gross weight", 0, true, true, 5, 10, 0},
                                CasoLimite{"carcass", 10, true, true, 5, 10, 1},
                                CasoLimite{"item minimum", 10, false, true, 5, 10, 5},
                                CasoLimite{"item variation", 10, false, true, 0, 20, 8},
                                CasoLimite{"no item", 10, false, false, 5, 20, 3}}) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LimitePeso(Peso::Kg(c.bruto), c.tendal, c.item, Peso::Kg(c.limMin), c.pct),
                  Peso::Kg(c.limite));
    }
}

// Shares the station number format so the tare captions compare as "0.800".
class TaraProduto : public FormatoEstacao {};

TEST_F(TaraProduto, PackagingCarcassAndContainerParts) {
    struct Caso {
        const char* what;
        std::optional<LinhaTara> linha;
        double recipiente;
        double tara, carretilha, gancheira, agregado, taraAgregada;
        QString lblTara;
    };
    LinhaTara caixa;
    caixa.pesoEmbalagem = 0.8_kg;
    caixa.taraTotal = 0.8_kg;
    caixa.taraEmbalagem = 0_kg;
    // A copy of the box with an order packaging tare, to show the order's value replacing the
    // box's 0.8 kg.
    LinhaTara ordem = caixa;
    ordem.taraEmbalagemPrg = 0.9_kg;
    LinhaTara plastica;  // outer crate 0.3, inner bag 0.1, two pieces: total 0.3 + 2 × 0.1
    plastica.utilizaEmbalagemPlastica = 1;
    plastica.pesoEmbalagemPlastica = 0.1_kg;
    plastica.pesoEmbalagem = 0.3_kg;
    plastica.taraTotal = 0.5_kg;
    LinhaTara
        carcaca;  // the carcass case: trolley 2.5 of the company, hanger 1.2 of the product, item tare 0.4
    // On a "CCO" classification the item tare 0.4 is added to the trolley 2.5 and, when
    // utilizaGancheira is set, the product's hanger 1.2: 0.4 + 2.5 + 1.2 = 4.1.
    carcaca.taraEmbalagemPrg = 0.4_kg;
    carcaca.tipoClassificacao = QStringLiteral("CCO");
    carcaca.taraCarretilhaParametro = 2.5_kg;
    carcaca.utilizaGancheira = 1;
    carcaca.taraGancheiraProduto = 1.2_kg;
    carcaca.taraGancheiraParametro = 0.8_kg;
    LinhaTara semGancheira = carcaca;
    semGancheira.utilizaGancheira = 0;
    LinhaTara carretilhaProduto = carcaca;
    // A non-zero product trolley (3.0) is used instead of the company's, and a zero product hanger
    // falls back to the company's 0.8: 0.4 + 3.0 + 0.8 = 4.2.
    carretilhaProduto.taraCarretilhaProduto = 3.0_kg;
    carretilhaProduto.taraGancheiraProduto = 0_kg;
    LinhaTara naoCarcaca = carcaca;
    naoCarcaca.tipoClassificacao = QStringLiteral("CSO");
    // With plastic packaging the tare is 0.5 - (0.3 - 0.1) = 0.3 kg, keeping 0.1 as the aggregated
    // packaging and 0.3 as the aggregated tare. A container weight is added on top (0.8 + 18.5 =
    // 19.3), and with no line the container alone is the tare.
    const std::vector<Caso> casos = {
        {"a box", caixa, 0, 0.8, 0, 0, 0, 0, QStringLiteral("0.800")},
        {"the order's packaging tare wins", ordem, 0, 0.9, 0, 0, 0, 0, QStringLiteral("0.900")},
        {"plastic packaging deducts outer - inner", plastica, 0, 0.3, 0, 0, 0.1, 0.3,
         QStringLiteral("0.300")},
        {"carcass with trolley and hanger", carcaca, 0, 4.1, 2.5, 1.2, 0, 0, QStringLiteral("4.100")},
        {"carcass without hanger", semGancheira, 0, 2.9, 2.5, 0, 0, 0, QStringLiteral("2.900")},
        {"the product's trolley, the company's hanger", carretilhaProduto, 0, 4.2, 3.0, 0.8, 0, 0,
         QStringLiteral("4.200")},
        {"no trolley for other classifications", naoCarcaca, 0, 0.4, 0, 0, 0, 0, QStringLiteral("0.400")},
        {"the container adds", caixa, 18.5, 19.3, 0, 0, 0, 0, QStringLiteral("19.300")},
        {"details closed: the container only", std::nullopt, 12, 12, 0, 0, 0, 0, QStringLiteral("12.000")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.what);
        const Tara t = CalculaTara(c.linha, Peso::Kg(c.recipiente));
        EXPECT_TRUE(t.valida);
        EXPECT_TRUE(t.erro.vazia());
        EXPECT_EQ(t.tara, Peso::Kg(c.tara));
        EXPECT_EQ(t.carretilha, Peso::Kg(c.carretilha));
        EXPECT_EQ(t.gancheira, Peso::Kg(c.gancheira));
        EXPECT_EQ(t.pesoEmbalagemAgregado, Peso::Kg(c.agregado));
        EXPECT_EQ(t.taraAgregada, Peso::Kg(c.taraAgregada));
        EXPECT_EQ(t.lblTara, c.lblTara);
        EXPECT_EQ(t.lblCarretilha, FormataPeso(Peso::Kg(c.carretilha)));
        EXPECT_EQ(t.lblGancheira, FormataPeso(Peso::Kg(c.gancheira)));
        // utilizaEmbalagemPlastica is set only when a tare line is given, so the caller can tell
        // closed details apart from a line without plastic.
        EXPECT_EQ(t.utilizaEmbalagemPlastica.has_value(), c.linha.has_value());
    }
}

TEST_F(TaraProduto, ANegativeTareIsRefusedAndShownAsTheTareUsed) {
    // The plastic rule gives 0.5 - (2.0 - 0.1) = -1.4 kg, and the 0.5 kg trolley brings it to -0.9
    // kg, below zero, so the tare is refused.
    LinhaTara l;  // an outer packaging far heavier than the whole box, on a carcass
    l.utilizaEmbalagemPlastica = 1;
    l.pesoEmbalagem = 2.0_kg;
    l.pesoEmbalagemPlastica = 0.1_kg;
    l.taraTotal = 0.5_kg;
    l.tipoClassificacao = QStringLiteral("CCO");
    l.taraCarretilhaParametro = 0.5_kg;
    const Tara t = CalculaTara(l, Peso());
    EXPECT_FALSE(t.valida);
    EXPECT_EQ(t.erro.texto,
              QStringLiteral("O valor da tara não pode ser menor que zero! Verifique no cadastro do "
                             "produto os pesos das embalagens e taras cadastradas!"));
    // What is shown is what is used: nothing.
    EXPECT_EQ(t.tara, Peso());
    EXPECT_EQ(t.carretilha, Peso());
    EXPECT_EQ(t.gancheira, Peso());
    EXPECT_EQ(t.taraAgregada, Peso());
    EXPECT_EQ(t.pesoEmbalagemAgregado, Peso());
    EXPECT_EQ(t.lblTara, QStringLiteral("0.000"));
    EXPECT_EQ(t.lblCarretilha, QStringLiteral("0.000"));
    EXPECT_EQ(t.lblGancheira, QStringLiteral("0.000"));

    LinhaTara zero;  // packaging sums that come to nothing are no negative tare (0.3 - (0.4 - 0.1) < 0 in
                     // floating point)
    zero.utilizaEmbalagemPlastica = 1;
    zero.pesoEmbalagem = 0.4_kg;
    zero.pesoEmbalagemPlastica = 0.1_kg;
    zero.taraTotal = 0.3_kg;
    // Summed in grams this comes to exactly zero, so it is valid and shows "0.000".
    EXPECT_TRUE(CalculaTara(zero, Peso()).valida);
    EXPECT_EQ(CalculaTara(zero, Peso()).lblTara, QStringLiteral("0.000"));
}

// ---- standard weight
// ------------------------------------------------------------------------------------------------

TEST(RegrasProduto, StandardWeightCase) {
    struct Caso {
        bool usuario, detalhes, automatico;
        int permite;
        const char* tipo;
        CasoPesoPadrao caso;
    };
    // A or V comes back only when the user may, the details are open, weighing is not automatic,
    // permite is 1 and the type is exactly "A" or "V". Any other combination, including lower-case
    // "a", gives N.
    for (const Caso& c : {Caso{true, true, false, 1, "A", CasoPesoPadrao::A},
                          Caso{true, true, false, 1, "V", CasoPesoPadrao::V},
                          Caso{true, true, false, 1, "X", CasoPesoPadrao::N},
                          Caso{true, true, false, 0, "A", CasoPesoPadrao::N},
                          Caso{false, true, false, 1, "A", CasoPesoPadrao::N},
                          Caso{true, false, false, 1, "V", CasoPesoPadrao::N},
                          Caso{true, true, true, 1, "A", CasoPesoPadrao::N},
                          Caso{true, true, false, 1, "a", CasoPesoPadrao::N}}) {
        SCOPED_TRACE(testing::Message() << c.usuario << c.detalhes << c.automatico << c.permite << c.tipo);
        EXPECT_EQ(
            CasoDoPesoPadrao(c.usuario, c.detalhes, c.automatico, c.permite, QString::fromLatin1(c.tipo)),
            c.caso);
    }
}

TEST(RegrasProduto, AutomaticWeighingByProcessType) {
    // The flags are passed by position. In the rows, the first covers types D and E, the second M
    // and I, and the third T.
    const ImpressaoAutomatica so_producao{true, false, false}, so_miudos{false, true, false},
        so_tendal{false, false, true};
    struct Caso {
        const char* tipo;
        ImpressaoAutomatica p;
        CasoPesoPadrao caso;
        bool aposEntrada, automatica;
    };
    // With only the second flag, "D" is never automatic. "I" with a variable standard weight is
    // automatic only after the entry, while "M" with the same case is automatic at once. "T" needs
    // the third flag, and an unknown type is never automatic.
    for (const Caso& c : {Caso{"D", so_producao, CasoPesoPadrao::N, false, true},
                          Caso{"E", so_producao, CasoPesoPadrao::V, false, true},
                          Caso{"D", so_miudos, CasoPesoPadrao::N, true, false},
                          Caso{"M", so_miudos, CasoPesoPadrao::V, false, true},
                          Caso{"I", so_miudos, CasoPesoPadrao::N, false, true},
                          Caso{"I", so_miudos, CasoPesoPadrao::V, false, false},
                          Caso{"I", so_miudos, CasoPesoPadrao::V, true, true},
                          Caso{"T", so_tendal, CasoPesoPadrao::A, false, true},
                          Caso{"T", so_producao, CasoPesoPadrao::N, true, false},
                          Caso{"X", so_producao, CasoPesoPadrao::N, true, false}}) {
        SCOPED_TRACE(testing::Message()
                     << c.tipo << " caso " << static_cast<int>(c.caso) << " apos " << c.aposEntrada);
        EXPECT_EQ(PesagemAutomatica(QString::fromLatin1(c.tipo), c.p, c.caso, c.aposEntrada), c.automatica);
    }
}

TEST(RegrasProduto, StandardWeightCheckBoxesByCase) {
    using O = std::optional<bool>;
    const O x = std::nullopt;  // left as it is
    struct Caso {
        const char* what;
        CasoPesoPadrao caso;
        bool porcionado, prix, automatica, mudou;
        // Each EstadoCaixa holds optional checked, visible and enabled values, and x means the
        // caller leaves that property as it is.
        EstadoCaixa cb5, cb2, cb1, variavel;  // marcada, visivel, habilitada
    };
    // Case A checks and shows CheckBox5, and only the variable case shows and checks
    // cbPesoPadraoVariavel. With a polled scale CheckBox2 is disabled in the A, V and N rows, and
    // in case N CheckBox2 is checked only when the product changed.
    const std::vector<Caso> casos = {
        {"A",
         CasoPesoPadrao::A,
         false,
         false,
         true,
         true,
         {true, true, true},
         {false, x, false},
         {x, x, true},
         {false, false, x}},
        {"A, portioned",
         CasoPesoPadrao::A,
         true,
         false,
         true,
         true,
         {true, true, false},
         {x, x, true},
         {x, x, true},
         {false, false, x}},
        {"A, portioned, polled scale",
         CasoPesoPadrao::A,
         true,
         true,
         true,
         true,
         {true, true, false},
         {x, x, false},
         {x, x, true},
         {false, false, x}},
        {"V",
         CasoPesoPadrao::V,
         false,
         false,
         true,
         false,
         {false, false, false},
         {true, x, true},
         {x, x, false},
         {true, true, false}},
        {"V, no automatic weighing",
         CasoPesoPadrao::V,
         false,
         false,
         false,
         false,
         {false, false, false},
         {false, x, true},
         {x, x, false},
         {true, true, false}},
        {"V, polled scale",
         CasoPesoPadrao::V,
         false,
         true,
         true,
         false,
         {false, false, false},
         {false, x, false},
         {x, x, false},
         {true, true, false}},
        {"N, product changed",
         CasoPesoPadrao::N,
         false,
         false,
         true,
         true,
         {false, x, false},
         {true, x, true},
         {false, x, false},
         {false, false, x}},
        {"N, same product",
         CasoPesoPadrao::N,
         false,
         false,
         true,
         false,
         {false, x, false},
         {x, x, true},
         {false, x, false},
         {false, false, x}},
        {"N, polled scale",
         CasoPesoPadrao::N,
         false,
         true,
         true,
         true,
         {false, x, false},
         {false, x, false},
         {false, x, false},
         {false, false, x}},
    };
    // Compares the optionals themselves, so "leave as is" must come back as nullopt and not as a
    // value.
    auto igual = [](const EstadoCaixa& a, const EstadoCaixa& b) {
        return a.marcada == b.marcada && a.visivel == b.visivel && a.habilitada == b.habilitada;
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.what);
        const ControlesPesoPadrao r =
            ConfiguraPesoPadrao(c.caso, c.porcionado, c.prix, c.automatica, c.mudou);
        EXPECT_TRUE(igual(r.checkBox5, c.cb5)) << "CheckBox5";
        EXPECT_TRUE(igual(r.checkBox2, c.cb2)) << "CheckBox2";
        EXPECT_TRUE(igual(r.checkBox1, c.cb1)) << "CheckBox1";
        EXPECT_TRUE(igual(r.cbPesoPadraoVariavel, c.variavel)) << "cbPesoPadraoVariavel";
    }
}

class PesoPadraoProduto : public FormatoEstacao {};

// The gross weight on the portioned label (5.25) is not used. The editor gets its net weight plus
// the tare, 5.0 + 0.3 = 5.3 kg, and stays hidden, while pesoBrutoPorcionado keeps 5.3 for later
// use.
TEST_F(PesoPadraoProduto, TheEditorAndCaptions) {
    EtiquetaPorcionado porcao;
    porcao.pesoLiquido = 5.0_kg;
    porcao.pesoBruto = 5.25_kg;
    {
        SCOPED_TRACE("a portioned label: its net weight plus the tare");
        const PesoPadrao p = AtualizaPesoPadrao(porcao, std::nullopt, 0.3_kg);
        EXPECT_TRUE(p.valido);
        EXPECT_FALSE(p.editorVisivel);
        EXPECT_EQ(p.valorEditor, 5.3_kg);
        ASSERT_TRUE(p.pesoBrutoPorcionado.has_value());
        EXPECT_EQ(*p.pesoBrutoPorcionado, 5.3_kg);
        EXPECT_EQ(p.lblPesoBruto, QStringLiteral("5.300"));
        EXPECT_EQ(p.lblPesoLiq, QStringLiteral("5.000"));
    }
    {
        SCOPED_TRACE("the nominal net weight plus the tare");
        // A nominal 20 kg plus a 0.8 kg tare puts 20.8 kg into the visible editor.
        const PesoPadrao p = AtualizaPesoPadrao(std::nullopt, 20.0_kg, 0.8_kg);
        EXPECT_TRUE(p.valido);
        EXPECT_TRUE(p.editorVisivel);
        EXPECT_EQ(p.valorEditor, 20.8_kg);
        EXPECT_EQ(p.lblPesoBruto, QStringLiteral("20.800"));
        EXPECT_EQ(p.lblPesoLiq, QStringLiteral("20.000"));
        EXPECT_FALSE(p.pesoBrutoPorcionado.has_value());
    }
    for (const std::optional<Peso> nominal :
         {std::optional<Peso>(), std::optional<Peso>(0_kg), std::optional<Peso>(-1_kg)}) {
        SCOPED_TRACE("a nominal net weight that cannot be read refuses the weighing");
        // A missing, zero or negative nominal weight zeroes the editor and captions and marks the
        // result invalid.
        const PesoPadrao p = AtualizaPesoPadrao(std::nullopt, nominal, 0.8_kg);
        EXPECT_FALSE(p.valido);
        EXPECT_EQ(p.erro.texto, MensagemPesoPadraoSemPesoLiquido());
        EXPECT_EQ(p.valorEditor, Peso());
        EXPECT_EQ(p.lblPesoBruto, QStringLiteral("0.000"));
        EXPECT_EQ(p.lblPesoLiq, QStringLiteral("0.000"));
        EntradaEditorPesoPadrao e;
        e.valor = 20.8_kg;  // whatever the editor holds
        e.pesoPadraoMarcado = true;
        // Passing the refusal on makes leaving the editor give neither the lamp nor a weight,
        // whatever value it holds.
        e.recusado = !p.valido;
        e.tara = 0.8_kg;
        const SaidaEditorPesoPadrao s = SaiEditorPesoPadrao(e);
        EXPECT_FALSE(s.confirmacao);
        EXPECT_FALSE(s.pesoGravar.has_value());
    }
}

TEST_F(PesoPadraoProduto, LeavingTheEditorSetsTheWeightToRecord) {
    struct Caso {
        const char* what;
        EntradaEditorPesoPadrao e;
        bool confirmacao;
        std::optional<Peso> gravar;
        QString bruto, liquido;
    };
    // With no plastic, the net is value - tare (20.8 - 0.8 = 20.0). With plastic, the gross is
    // 20.8 - 0.1 + 0.3 = 21.0 and the net 20.8 - 0.2 = 20.6. A zero value gives nothing. An
    // unchecked box or a negative value still lights the lamp but records no weight and leaves the
    // captions empty.
    const std::vector<Caso> casos = {
        {"standard weight",
         {20.8_kg, true, false, 0.8_kg, 0, 0_kg, 0_kg},
         true,
         20.0_kg,
         QStringLiteral("20.800"),
         QStringLiteral("20.000")},
        {"plastic packaging: gross = value - inner + outer",
         {20.8_kg, true, false, 0.2_kg, 1, 0.1_kg, 0.3_kg},
         true,
         20.6_kg,
         QStringLiteral("21.000"),
         QStringLiteral("20.600")},
        {"zero: no confirmation", {0_kg, true, false, 0.8_kg, 0, 0_kg, 0_kg}, false, std::nullopt, {}, {}},
        {"unchecked: the lamp only",
         {20.8_kg, false, false, 0.8_kg, 0, 0_kg, 0_kg},
         true,
         std::nullopt,
         {},
         {}},
        {"negative: the lamp, no weight",
         {-1_kg, true, false, 0.8_kg, 0, 0_kg, 0_kg},
         true,
         std::nullopt,
         {},
         {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.what);
        const SaidaEditorPesoPadrao s = SaiEditorPesoPadrao(c.e);
        EXPECT_EQ(s.confirmacao, c.confirmacao);
        EXPECT_EQ(s.pesoGravar.has_value(), c.gravar.has_value());
        if (s.pesoGravar && c.gravar) {
            EXPECT_EQ(*s.pesoGravar, *c.gravar);
        }
        EXPECT_EQ(s.lblPesoBruto, c.bruto);
        EXPECT_EQ(s.lblPesoLiq, c.liquido);
    }
}

TEST_F(PesoPadraoProduto, TheWeightToRecordInEachCase) {
    struct Caso {
        const char* what;
        EntradaPesoGravar e;
        bool valido;
        Peso gravar;
        std::optional<Peso> real;
        QString erro;
        int tamanho;
    };
    // "\r" separates the two lines of the message box text, and the window bounds are printed with
    // three decimals.
    const QString janela = QStringLiteral("Peso Líquido Inválido\rDeve estar entre 24.500 Kg e 25.500 Kg !");
    // The weighed case records the net weight shown. Fixed and variable cases record the nominal
    // weight, and the variable case also reports the weighed value in pesoPadraoReal when it is
    // inside the inclusive window. Each refusal carries its own text and size: 15 for a missing
    // nominal weight, 20 for outside the window, 18 for negative.
    const std::vector<Caso> casos = {
        {"weighed (N): the net weight shown",
         {19.95_kg, false, 25_kg, 0.5_kg, 0.5_kg, 25_kg},
         true,
         19.95_kg,
         std::nullopt,
         {},
         0},
        {"fixed (A): the nominal weight, whatever the captions held",
         {19.95_kg, false, 25_kg, 0.5_kg, 0.5_kg, 25_kg, true},
         true,
         25_kg,
         std::nullopt,
         {},
         0},
        {"fixed (A), nominal weight unreadable",
         {19.95_kg, false, 25_kg, 0.5_kg, 0.5_kg, std::nullopt, true},
         false,
         19.95_kg,
         std::nullopt,
         MensagemPesoPadraoSemPesoLiquido(),
         15},
        {"variable, inside: the nominal weight",
         {25.3_kg, true, 25_kg, 0.5_kg, 0.5_kg, 25_kg},
         true,
         25_kg,
         25.3_kg,
         {},
         0},
        {"variable, on the lower limit",
         {24.5_kg, true, 25_kg, 0.5_kg, 0.5_kg, 25_kg},
         true,
         25_kg,
         24.5_kg,
         {},
         0},
        {"variable, on the upper limit",
         {25.5_kg, true, 25_kg, 0.5_kg, 0.5_kg, 25_kg},
         true,
         25_kg,
         25.5_kg,
         {},
         0},
        // Limits that binary floating point misses: 25.0 - 0.1 and 25.0 + 0.4 as kilograms.
        {"variable, on a lower limit of tenths",
         {24.9_kg, true, 25_kg, 0.1_kg, 0.4_kg, 25_kg},
         true,
         25_kg,
         24.9_kg,
         {},
         0},
        {"variable, on an upper limit of tenths",
         {25.4_kg, true, 25_kg, 0.1_kg, 0.4_kg, 25_kg},
         true,
         25_kg,
         25.4_kg,
         {},
         0},
        {"variable, a gram below",
         {24.499_kg, true, 25_kg, 0.5_kg, 0.5_kg, 25_kg},
         false,
         24.499_kg,
         std::nullopt,
         janela,
         20},
        {"variable, a gram above",
         {25.501_kg, true, 25_kg, 0.5_kg, 0.5_kg, 25_kg},
         false,
         25.501_kg,
         std::nullopt,
         janela,
         20},
        {"variable, nominal weight unreadable",
         {25.3_kg, true, 25_kg, 0.5_kg, 0.5_kg, std::nullopt},
         false,
         25.3_kg,
         std::nullopt,
         MensagemPesoPadraoSemPesoLiquido(),
         15},
        {"negative",
         {-0.2_kg, false, 25_kg, 0.5_kg, 0.5_kg, 25_kg},
         false,
         -0.2_kg,
         std::nullopt,
         QStringLiteral("Peso Líquido inválido!\rVerifique o peso para não ser negativo"),
         18},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.what);
        const PesoGravar g = PesoAGravar(c.e);
        EXPECT_EQ(g.valido, c.valido);
        EXPECT_EQ(g.pesoGravar, c.gravar);
        EXPECT_EQ(g.pesoPadraoReal, c.real);
        EXPECT_EQ(g.erro.texto, c.erro);
        EXPECT_EQ(g.erro.tamanho, c.tamanho);
        // The error sound is on exactly when there is an error text.
        EXPECT_EQ(g.erro.som, !c.erro.isEmpty());
    }
    // A refused variable weight also asks the caller to move the focus back to the standard-weight
    // editor.
    EXPECT_TRUE(PesoAGravar({24.4_kg, true, 25_kg, 0.5_kg, 0.5_kg, 25_kg}).focarPesoPadrao);
}

// ---- pieces
// -----------------------------------------------------------------------------------------------------------

TEST(RegrasProduto, PiecesAgainstTheOrderItemsRange) {
    struct Caso {
        int pecas;
        bool validaLote, exigeLoteAbate;
        bool aceita, zerar, focar;
    };
    // Against a 10–12 range, 0 is accepted as "not yet counted" and the bounds are inclusive.
    // Outside the range the count is refused and focused, while with the lot check off any count
    // passes. With slaughter lots a refusal zeroes the count instead of focusing it.
    const std::vector<Caso> casos = {
        {0, true, false, true, false, false},  {10, true, false, true, false, false},
        {12, true, false, true, false, false}, {11, true, false, true, false, false},
        {9, true, false, false, false, true},  {13, true, false, false, false, true},
        {9, false, false, true, false, false}, {13, false, false, true, false, false},
        {13, true, true, false, true, false},  {-1, true, false, false, false, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(testing::Message() << c.pecas << " pieces, lot check " << c.validaLote
                                        << ", slaughter lots " << c.exigeLoteAbate);
        const ConferenciaPecas r = ConferePecas(c.pecas, 10, 12, c.validaLote, c.exigeLoteAbate);
        EXPECT_EQ(r.aceita, c.aceita);
        EXPECT_EQ(r.zerarPecas, c.zerar);
        EXPECT_EQ(r.focarPecas, c.focar);
        if (!c.aceita) {
            EXPECT_EQ(r.mensagem.texto,
                      QStringLiteral(
                          "A quantidade de peças informada está fora do intervalo configurado em Programação "
                          "de Produção - Detalhes Programação de Produção - Aba - Produtos a Produzir (10 a "
                          "12) !"));
            // The message size is 13 for this long text, in every refusal row.
            EXPECT_EQ(r.mensagem.tamanho, 13);
        } else {
            EXPECT_TRUE(r.mensagem.vazia());
        }
    }
    // A 0–0 range with the lot check on refuses 1 piece, so the lot check needs the item's range.
    EXPECT_FALSE(ConferePecas(1, 0, 0, true, false).aceita)
        << "a lot that checks pieces needs the item's range";
    EXPECT_EQ(MensagemPecasSemProduto(),
              QStringLiteral("Operação não permitida!\rInforme o produto que será produzido."));
}

TEST(RegrasProduto, ThePiecesANewProductStartsWith) {
    struct Caso {
        const char* what;
        bool tendal, exige;
        std::optional<int> porcionado;
        bool loteAbate, informar;
        int embalagem, minimo, maximo;
        PecasPadrao esperado;
    };
    // Internal labels start at 1 piece, greyed and locked, and a portioned label brings its own
    // count. Slaughter lots start at 0. Otherwise the count is the packaging quantity unless
    // minimum equals maximum, and a line that does not ask for pieces starts at 1, greyed. The
    // carcass line keeps it editable while pieces are asked for.
    const std::vector<Caso> casos = {
        {"internal labels", false, true, 7, true, true, 10, 10, 12, {1, false, true}},
        {"a portioned label", false, false, 7, true, true, 10, 10, 12, {7, false, true}},
        {"slaughter lots", false, false, std::nullopt, true, true, 10, 10, 12, {0, false, false}},
        {"a range: the packaging count",
         false,
         false,
         std::nullopt,
         false,
         true,
         10,
         10,
         12,
         {10, true, false}},
        {"one count: that count", false, false, std::nullopt, false, true, 10, 12, 12, {12, true, false}},
        {"no range", false, false, std::nullopt, false, true, 10, 0, 0, {10, true, false}},
        {"only a maximum", false, false, std::nullopt, false, true, 10, 0, 12, {10, true, false}},
        {"the line does not count pieces",
         false,
         false,
         std::nullopt,
         false,
         false,
         10,
         12,
         12,
         {1, false, true}},
        {"carcass line", true, false, 7, true, true, 2, 0, 0, {2, true, false}},
        {"carcass line, internal labels", true, true, std::nullopt, false, true, 2, 0, 0, {1, true, false}},
        {"carcass line without piece count",
         true,
         true,
         std::nullopt,
         false,
         false,
         2,
         0,
         0,
         {1, false, true}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.what);
        const PecasPadrao p = PecasPadraoDoProduto(c.tendal, c.exige, c.porcionado, c.loteAbate, c.informar,
                                                   c.embalagem, c.minimo, c.maximo);
        EXPECT_EQ(p.pecas, c.esperado.pecas);
        EXPECT_EQ(p.editavel, c.esperado.editavel);
        EXPECT_EQ(p.cinza, c.esperado.cinza);
    }
    // Descriptions up to 30 characters get size 24, 31 to 40 get 21, and 41 or more get 18.
    for (const auto& [texto, tamanho] : std::vector<std::pair<QString, int>>{{QString(30, u'X'), 24},
                                                                             {QString(31, u'X'), 21},
                                                                             {QString(40, u'X'), 21},
                                                                             {QString(41, u'X'), 18}})
        EXPECT_EQ(TamanhoFonteDescricao(texto), tamanho) << texto.size();
}

// ---- dates
// ----------------------------------------------------------------------------------------------------------------

TEST(RegrasProduto, TheDateTheEditorReceives) {
    const QDate dia(2026, 3, 10), producao(2026, 3, 5), etiqueta(2026, 3, 7), abate(2026, 3, 1);
    struct Caso {
        const char* what;
        EntradaDataProducao e;
        bool visiveis;
        QDate dataProducao;
        std::optional<QDate> editor;
    };
    // Arguments are positional, in the order EntradaDataProducao takes them, with the production
    // day fixed to dia.
    auto entrada = [&](bool tendal, bool permite, bool abertos, QDate p, QDate et, QDate ab, bool dpda,
                       bool fixa) {
        return EntradaDataProducao{tendal, permite, dia, abertos, p, et, ab, dpda, fixa};
    };
    // The editor takes the label date first, then the order's production date, then the slaughter
    // date when the destination ties them. With closed details or on the carcass line it takes the
    // production day. A fixed date gives nullopt, so the editor is left unchanged, but hidden
    // controls override the fixing.
    const std::vector<Caso> casos = {
        {"the label date first", entrada(false, true, true, producao, etiqueta, abate, true, false), true,
         producao, etiqueta},
        {"then the order's production date", entrada(false, true, true, producao, {}, abate, true, false),
         true, producao, producao},
        {"then the slaughter date when tied to it", entrada(false, true, true, {}, {}, abate, true, false),
         true, dia, abate},
        {"not tied: the production day", entrada(false, true, true, {}, {}, abate, false, false), true, dia,
         dia},
        {"details closed: the production day",
         entrada(false, true, false, producao, etiqueta, abate, true, false), true, dia, dia},
        {"a fixed date stays", entrada(false, true, true, producao, etiqueta, abate, true, true), true,
         producao, std::nullopt},
        {"hidden controls unfix the date", entrada(false, false, true, producao, etiqueta, abate, true, true),
         false, producao, etiqueta},
        {"carcass line: the production day",
         entrada(true, false, true, producao, etiqueta, abate, true, false), true, dia, dia},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.what);
        const DataProducao d = DefineDataProducao(c.e);
        EXPECT_EQ(d.controlesVisiveis, c.visiveis);
        // The print-date caption moves to 117 when the controls show and 125 when they are hidden.
        EXPECT_EQ(d.topoLblDataImpressao, c.visiveis ? 117 : 125);
        EXPECT_EQ(d.dataProducao, c.dataProducao);
        EXPECT_EQ(d.dataEditor, c.editor);
    }
}

TEST(RegrasProduto, WhoMayChangeThePrintDate) {
    const QDate hoje(2026, 3, 10), abate(2026, 3, 8), porcao(2026, 1, 15);
    struct Caso {
        const char* what;
        EntradaDataImpressao e;
        bool habilitado;
        std::optional<QDate> editor;
        std::optional<bool> editorHabilitado;
        bool fixa;
    };
    auto entrada = [&](bool tendal, bool permite, bool ordem, bool usuario, bool dpda, std::optional<QDate> p,
                       QDate ab) {
        return EntradaDataImpressao{tendal, permite, ordem, usuario, dpda, p, ab, hoje};
    };
    // The box is enabled, and checked, only when the line allows it (or is a carcass line), the
    // order did not fix the date, the user may and the date is not tied to slaughter. A tied date
    // goes into the editor, falling back to today, and a portioned label's own date wins, disables
    // the editor and asks to mark the date fixed.
    const std::vector<Caso> casos = {
        {"the line does not allow it", entrada(false, false, false, true, false, std::nullopt, {}), false,
         std::nullopt, std::nullopt, false},
        {"allowed", entrada(false, true, false, true, false, std::nullopt, {}), true, std::nullopt,
         std::nullopt, false},
        {"carcass lines always ask the rest", entrada(true, false, false, true, false, std::nullopt, {}),
         true, std::nullopt, std::nullopt, false},
        {"the order fixed the date", entrada(false, true, true, true, false, std::nullopt, {}), false,
         std::nullopt, std::nullopt, false},
        {"the user may not", entrada(false, true, false, false, false, std::nullopt, {}), false, std::nullopt,
         std::nullopt, false},
        {"tied to the slaughter date", entrada(false, true, false, true, true, std::nullopt, abate), false,
         abate, std::nullopt, false},
        {"tied, no slaughter date: today", entrada(false, true, false, true, true, std::nullopt, {}), false,
         hoje, std::nullopt, false},
        {"a portioned label brings its date", entrada(false, true, false, true, true, porcao, abate), false,
         porcao, false, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.what);
        const DataImpressao d = ConfiguraDataImpressao(c.e);
        EXPECT_EQ(d.checkboxDataHabilitado, c.habilitado);
        EXPECT_EQ(d.checkboxDataMarcado, c.habilitado);
        EXPECT_EQ(d.dataEditor, c.editor);
        EXPECT_EQ(d.editorHabilitado, c.editorHabilitado);
        EXPECT_EQ(d.marcarDataFixa, c.fixa);
    }
}

TEST(RegrasProduto, APrintDateAfterTodayIsRefused) {
    const QDate hoje(2026, 3, 10);
    struct Caso {
        QDate data;
        bool aceita;
        QDate fica;
    };
    // Today and earlier dates pass unchanged. Any later date is refused and the date is put back
    // to today.
    for (const Caso& c : {Caso{hoje, true, hoje}, Caso{hoje.addDays(-30), true, hoje.addDays(-30)},
                          Caso{hoje.addDays(1), false, hoje}, Caso{hoje.addYears(1), false, hoje}}) {
        SCOPED_TRACE(qPrintable(c.data.toString(Qt::ISODate)));
        const ConferenciaDataImpressao r = ConfereDataImpressao(c.data, hoje);
        EXPECT_EQ(r.aceita, c.aceita);
        EXPECT_EQ(r.data, c.fica);
        // The refusal text begins with a blank.
        EXPECT_EQ(r.erro, c.aceita ? QString() : QStringLiteral(" Data Não Pode Ser Maior Que A Atual !"));
    }
}

TEST(RegrasProduto, TheProductionDayStartsAtTheCompanysHour) {
    const QDate dia(2026, 3, 10);
    struct Caso {
        QTime hora;
        const char* inicio;
        QDate producao;
    };
    // Times before the start hour belong to the previous day; 06:00:59 counts as before 06:01 and
    // is the previous day. "00:00" and an empty start keep the same day, and blanks around the
    // hour are trimmed.
    for (const Caso& c : {Caso{QTime(5, 59), "06:00", dia.addDays(-1)}, Caso{QTime(6, 0), "06:00", dia},
                          Caso{QTime(6, 0, 59), "06:01", dia.addDays(-1)}, Caso{QTime(23, 59), "06:00", dia},
                          Caso{QTime(0, 0), "00:00", dia}, Caso{QTime(0, 30), "", dia},
                          Caso{QTime(5, 0), " 06:00 ", dia.addDays(-1)}}) {
        SCOPED_TRACE(qPrintable(c.hora.toString() + u' ' + QString::fromLatin1(c.inicio)));
        EXPECT_EQ(RegrasOrdem::DiaProducao(QDateTime(dia, c.hora), QString::fromLatin1(c.inicio)), c.producao);
    }
    // The day before 1 January falls in the previous year.
    EXPECT_EQ(RegrasOrdem::DiaProducao(QDateTime(QDate(2026, 1, 1), QTime(5, 59)), QStringLiteral("06:00")),
              QDate(2025, 12, 31))
        << "the year before";
}

// ---- the product queries over the demo plant
// -----------------------------------------------------------------------------

class ConsultasProdutoDemo : public testsupport::BothBackends {
protected:
    void SetUp() override {
        // The backend is set up before the format is switched, and TearDown undoes them in reverse
        // order.
        BothBackends::SetUp();
        anterior_ = FormatoNumerico::Atual();
        FormatoNumerico::Define(FormatoNumerico::kEstacao);
    }
    void TearDown() override {
        FormatoNumerico::Define(anterior_);
        BothBackends::TearDown();
    }
    // What the test prepares, as the plant database's owner.
    void exec(const QString& sql) { owner().executeScript(sql); }
    // Order and item are bound as floats. A zero order and item ask for the product without an
    // order item.
    void abreDetalhes(Query& q, double ordem, double item, const QString& produto, const QString& origem) {
        q.SetSQL(ConsultasProduto::SqlDetalhesProduto());
        q.ParamByName(QStringLiteral("ORDEM_PRODUCAO")).SetAsFloat(ordem);
        q.ParamByName(QStringLiteral("ID_ITEM_TABELA_PCP")).SetAsFloat(item);
        q.ParamByName(QStringLiteral("CODIGO_PRODUTO")).SetAsString(produto);
        q.ParamByName(QStringLiteral("ORIGEM")).SetAsString(origem);
        q.Open();
    }
    // Opens the details, the tare row for the piece count and the company's trolley and hanger,
    // then computes the tare with no container. The EXPECTs let a missing row show as a wrong tare
    // instead of stopping the test.
    Tara taraDe(double ordem, double item, const QString& produto, const QString& origem, int pecas) {
        Query det(&database());
        abreDetalhes(det, ordem, item, produto, origem);
        EXPECT_FALSE(det.IsEmpty()) << qPrintable(produto);
        Query tara(&database());
        tara.SetSQL(ConsultasProduto::SqlTara());
        tara.ParamByName(QStringLiteral("p_qtd_pc")).SetAsInteger(pecas);
        tara.ParamByName(QStringLiteral("ID_ITEM_TABELA_PCP")).SetAsFloat(item);
        tara.ParamByName(QStringLiteral("CODIGO_PRODUTO")).SetAsString(produto);
        tara.Open();
        EXPECT_EQ(tara.RecordCount(), 1);
        Query par(&database());
        par.SetSQL(QStringLiteral(
            "SELECT tara_carretilha, tara_gancheira FROM zorva_pcp.parametros WHERE codigo_empresa = 1"));
        par.Open();
        return CalculaTara(ConsultasProduto::LinhaTaraDe(tara, det, ConsultasProduto::PesoDe(&par.Fields(0)),
                                                         ConsultasProduto::PesoDe(&par.Fields(1))),
                           Peso());
    }

private:
    FormatoNumerico::Separadores anterior_{};
};

TEST_P(ConsultasProdutoDemo, EveryDemoProductHasAValidEANCode) {
    Query q(&database());
    // The LEFT JOIN keeps products with no EAN row, so such a product shows up as a failed
    // equality rather than vanishing from the loop.
    q.SetSQL(QStringLiteral(
        "SELECT p.codigo_produto, p.codigo_ean13, e.codigo_ean, e.padrao FROM zorva_ven.produto p "
        "LEFT JOIN zorva_ven.produto_ean e ON e.sequencial_produto = p.sequencial_produto "
        "ORDER BY p.codigo_produto"));
    q.Open();
    ASSERT_FALSE(q.IsEmpty());
    for (q.First(); !q.Eof(); q.Next()) {
        SCOPED_TRACE(qPrintable(q.Fields(0).AsString()));
        EXPECT_TRUE(CodigoBarras::EAN13Valido(q.Fields(1).AsString())) << qPrintable(q.Fields(1).AsString());
        EXPECT_EQ(q.Fields(2).AsString(), q.Fields(1).AsString())
            << "the product can be produced: it has its EAN row";
        EXPECT_EQ(q.Fields(3).AsString(), QStringLiteral("13"));
        Query pre(&database());
        pre.SetSQL(ConsultasProduto::SqlPrePesagem());
        pre.ParamByName(QStringLiteral("CODIGO_PRODUTO")).SetAsString(q.Fields(0).AsString());
        pre.Open();
        // Each product must also have exactly one pre-weighing row, with the flag off.
        EXPECT_EQ(pre.RecordCount(), 1);
        EXPECT_EQ(pre.FieldByName(QStringLiteral("UTILIZA_PRE_PESAGEM")).AsInteger(), 0);
    }
}

TEST_P(ConsultasProdutoDemo, ProductDetailsForTheStationsOrigin) {
    {
        SCOPED_TRACE("1001 on the deboning order: its piece range, its lot, its window");
        Query q(&database());
        abreDetalhes(q, 101, 1, QStringLiteral("1001"), QStringLiteral("P"));
        ASSERT_EQ(q.RecordCount(), 1);
        EXPECT_EQ(q.FieldByName(QStringLiteral("qtd_minima_pecas")).AsInteger(), 10);
        EXPECT_EQ(q.FieldByName(QStringLiteral("qtd_maxima_pecas")).AsInteger(), 12);
        EXPECT_EQ(q.FieldByName(QStringLiteral("numero_lote")).AsInteger(), 4711);
        EXPECT_EQ(q.FieldByName(QStringLiteral("operacao")).AsString(), QStringLiteral("P"));
        EXPECT_EQ(q.FieldByName(QStringLiteral("quantidade_embalagem")).AsInteger(), 10);
        EXPECT_EQ(q.FieldByName(QStringLiteral("EXIGE_ETIQUETA_INTERNA")).AsInteger(), 0);
        EXPECT_EQ(q.FieldByName(QStringLiteral("tipo_unidade_medida")).AsString(), QStringLiteral("U"));
        EXPECT_EQ(q.FieldByName(QStringLiteral("imprime_validade")).AsInteger(), 1);
        EXPECT_EQ(q.FieldByName(QStringLiteral("retorno_mp_etiqueta_por_peca")).AsInteger(), 0);
        EXPECT_NEAR(q.FieldByName(QStringLiteral("quantidade_produzir")).AsFloat(), 5000, 1e-9);
        EXPECT_NEAR(q.FieldByName(QStringLiteral("limite_peso")).AsFloat(), 20.8, 1e-9)
            << "no item minimum, no variation";
        // With no item limits the window comes from the gross weight alone: 14.56 kg and 35.36 kg
        // are 0.7 and 1.7 times 20.8 kg.
        const JanelaPeso j =
            JanelaPesoBruto(false, ConsultasProduto::PesoDe(q.FindField(QStringLiteral("peso_bruto"))),
                            ConsultasProduto::PesoDe(q.FindField(QStringLiteral("limite_minimo_peso"))),
                            ConsultasProduto::PesoDe(q.FindField(QStringLiteral("limite_maximo_peso"))));
        EXPECT_EQ(j.minimo, 14.56_kg);
        EXPECT_EQ(j.maximo, 35.36_kg);
        // The item's 10–12 range from the database refuses 13 pieces, tying the query to
        // ConferePecas.
        const ConferenciaPecas fora =
            ConferePecas(13, q.FieldByName(QStringLiteral("qtd_minima_pecas")).AsInteger(),
                         q.FieldByName(QStringLiteral("qtd_maxima_pecas")).AsInteger(), true, false);
        EXPECT_FALSE(fora.aceita);
    }
    {
        SCOPED_TRACE("1002: variable standard weight and the item's gross window");
        Query q(&database());
        abreDetalhes(q, 101, 2, QStringLiteral("1002"), QStringLiteral("P"));
        ASSERT_EQ(q.RecordCount(), 1);
        EXPECT_EQ(q.FieldByName(QStringLiteral("permite_peso_padrao")).AsInteger(), 1);
        EXPECT_EQ(q.FieldByName(QStringLiteral("tipo_peso_padrao")).AsString(), QStringLiteral("V"));
        EXPECT_NEAR(q.FieldByName(QStringLiteral("variacao_peso_padrao_minimo")).AsFloat(), 0.5, 1e-9);
        EXPECT_NEAR(q.FieldByName(QStringLiteral("limite_peso")).AsFloat(), 24.0, 1e-9);
        const JanelaPeso j =
            JanelaPesoBruto(false, ConsultasProduto::PesoDe(q.FindField(QStringLiteral("peso_bruto"))),
                            ConsultasProduto::PesoDe(q.FindField(QStringLiteral("limite_minimo_peso"))),
                            ConsultasProduto::PesoDe(q.FindField(QStringLiteral("limite_maximo_peso"))));
        // Here the item's gross limits, 24 to 28 kg, replace the default window.
        EXPECT_EQ(j.minimo, 24_kg);
        EXPECT_EQ(j.maximo, 28_kg);
    }
    {
        SCOPED_TRACE("2001 on the offal order requires its internal labels");
        Query q(&database());
        abreDetalhes(q, 102, 3, QStringLiteral("2001"), QStringLiteral("M"));
        ASSERT_EQ(q.RecordCount(), 1);
        EXPECT_EQ(q.FieldByName(QStringLiteral("EXIGE_ETIQUETA_INTERNA")).AsInteger(), 1);
        EXPECT_EQ(q.FieldByName(QStringLiteral("descricao")).AsString(),
                  QStringLiteral("FÍGADO BOVINO CONGELADO"));
    }
    {
        SCOPED_TRACE(
            "without an order item: the product line's origin, and no internal labels without an order");
        Query q(&database());
        // With no order item the row comes from the product line. It asks for no internal label,
        // has 365 days of validity, and its weight limit is 30% of 18.6 kg.
        abreDetalhes(q, 0, 0, QStringLiteral("2001"), QStringLiteral("M"));
        ASSERT_EQ(q.RecordCount(), 1);
        EXPECT_TRUE(q.FieldByName(QStringLiteral("id_item_tabela_pcp")).IsNull());
        EXPECT_EQ(q.FieldByName(QStringLiteral("EXIGE_ETIQUETA_INTERNA")).AsInteger(), 0);
        EXPECT_EQ(q.FieldByName(QStringLiteral("dias_validade")).AsInteger(), 365);
        EXPECT_NEAR(q.FieldByName(QStringLiteral("limite_peso")).AsFloat(), 18.6 * 0.3, 1e-9);
    }
    {
        SCOPED_TRACE("the carcass on the carcass line");
        Query q(&database());
        abreDetalhes(q, 107, 7, QStringLiteral("9001"), QStringLiteral("T"));
        ASSERT_EQ(q.RecordCount(), 1);
        EXPECT_EQ(q.FieldByName(QStringLiteral("tipo_classificacao")).AsString(), QStringLiteral("CCO"));
        EXPECT_NEAR(q.FieldByName(QStringLiteral("limite_peso")).AsFloat(), 8.0, 1e-9);
        EXPECT_NEAR(q.FieldByName(QStringLiteral("tara_embalagem_ordem")).AsFloat(), 0.4, 1e-9);
    }
    struct Recusa {
        const char* what;
        double ordem, item;
        const char* produto;
        const char* origem;
    };
    {
        SCOPED_TRACE("an item of another order is not taken: the product line's origin decides");
        Query q(&database());
        // An item of order 101 asked for under order 102 is not joined: the item comes back null
        // and the piece minimum is 0.
        abreDetalhes(q, 102, 1, QStringLiteral("1001"), QStringLiteral("P"));
        ASSERT_EQ(q.RecordCount(), 1);
        EXPECT_TRUE(q.FieldByName(QStringLiteral("id_item_tabela_pcp")).IsNull());
        EXPECT_EQ(q.FieldByName(QStringLiteral("qtd_minima_pecas")).AsInteger(), 0);
    }
    // A mismatched origin, a carcass product at a deboning origin, or an unknown product all give
    // no row at all.
    for (const Recusa& r : {Recusa{"another station's origin", 101, 1, "1001", "M"},
                            Recusa{"a carcass product at a deboning station", 107, 7, "9001", "P"},
                            Recusa{"no such product", 101, 1, "1003", "P"}}) {
        SCOPED_TRACE(r.what);
        Query q(&database());
        abreDetalhes(q, r.ordem, r.item, QString::fromLatin1(r.produto), QString::fromLatin1(r.origem));
        EXPECT_TRUE(q.IsEmpty());
    }
}

TEST_P(ConsultasProdutoDemo, TheTareOfTheDemoProducts) {
    struct Caso {
        const char* what;
        double ordem, item;
        const char* produto;
        const char* origem;
        int pecas;
        Peso tara;
        QString carretilha, gancheira;
    };
    // One bag gives 0.2 kg and three bags give 0.4 kg, so each extra bag adds 0.1 kg. The carcass
    // tare is 0.4 item packaging + 1.2 company trolley + 1.5 product hanger = 3.1 kg.
    for (const Caso& c : {Caso{"paper box", 101, 1, "1001", "P", 10, 0.8_kg, QStringLiteral("0.000"),
                               QStringLiteral("0.000")},
                          Caso{"the order's box tare", 101, 2, "1002", "P", 1, 0.9_kg,
                               QStringLiteral("0.000"), QStringLiteral("0.000")},
                          Caso{"crate and one bag", 102, 3, "2001", "M", 1, 0.2_kg, QStringLiteral("0.000"),
                               QStringLiteral("0.000")},
                          Caso{"crate and three bags", 102, 3, "2001", "M", 3, 0.4_kg,
                               QStringLiteral("0.000"), QStringLiteral("0.000")},
                          Caso{"carcass: item packaging, company trolley, product hanger", 107, 7, "9001",
                               "T", 1, 3.1_kg, QStringLiteral("1.200"), QStringLiteral("1.500")}}) {
        SCOPED_TRACE(c.what);
        const Tara t =
            taraDe(c.ordem, c.item, QString::fromLatin1(c.produto), QString::fromLatin1(c.origem), c.pecas);
        EXPECT_TRUE(t.valida);
        EXPECT_EQ(t.tara, c.tara);
        EXPECT_EQ(t.lblCarretilha, c.carretilha);
        EXPECT_EQ(t.lblGancheira, c.gancheira);
    }
    // The carcass case with the company's trolley at 2.5 and the hanger at 1.2 on the product: 4.1.
    exec(QStringLiteral("UPDATE zorva_pcp.parametros SET tara_carretilha = 2.5 WHERE codigo_empresa = 1"));
    exec(QStringLiteral("UPDATE zorva_ven.produto SET tara_gancheira = 1.2 WHERE codigo_produto = 9001"));
    const Tara t = taraDe(107, 7, QStringLiteral("9001"), QStringLiteral("T"), 1);
    EXPECT_EQ(t.tara, 4.1_kg);
    EXPECT_EQ(t.lblTara, QStringLiteral("4.100"));
    // Plastic packaging keeps the crate for the gross caption.
    const Tara p = taraDe(102, 3, QStringLiteral("2001"), QStringLiteral("M"), 1);
    // One bag of 0.1 kg is kept as the aggregated packaging and the 0.3 kg crate as the aggregated
    // tare.
    EXPECT_EQ(p.pesoEmbalagemAgregado, 0.1_kg);
    EXPECT_EQ(p.taraAgregada, 0.3_kg);
    ASSERT_TRUE(p.utilizaEmbalagemPlastica.has_value());
    EXPECT_EQ(*p.utilizaEmbalagemPlastica, 1);
}

TEST_P(ConsultasProdutoDemo, TheNominalNetWeight) {
    EXPECT_EQ(ConsultasProduto::PesoLiquidoProduto(database(), QStringLiteral("3001")),
              std::optional<Peso>(5_kg));
    // The code is trimmed before the lookup. An unknown code or a non-numeric one gives nullopt.
    EXPECT_EQ(ConsultasProduto::PesoLiquidoProduto(database(), QStringLiteral(" 1002 ")),
              std::optional<Peso>(25_kg));
    EXPECT_FALSE(ConsultasProduto::PesoLiquidoProduto(database(), QStringLiteral("4444")).has_value())
        << "no product";
    EXPECT_FALSE(ConsultasProduto::PesoLiquidoProduto(database(), QStringLiteral("abc")).has_value())
        << "not a code";
    exec(QStringLiteral("UPDATE zorva_ven.produto SET peso_liquido = NULL WHERE codigo_produto = 3001"));
    const auto nominal = ConsultasProduto::PesoLiquidoProduto(database(), QStringLiteral("3001"));
    EXPECT_FALSE(nominal.has_value()) << "no nominal weight";
    // A null nominal weight flows on into AtualizaPesoPadrao and refuses the standard weighing.
    EXPECT_FALSE(AtualizaPesoPadrao(std::nullopt, nominal, 0.25_kg).valido);
}

TEST_P(ConsultasProdutoDemo, BlockingHistoryDestinationsAndTheDateRight) {
    auto bloqueio = [&] {
        Query q(&database());
        q.SetSQL(ConsultasProduto::SqlBloqueioMaterial());
        q.ParamByName(QStringLiteral("CODIGO_PRODUTO")).SetAsString(QStringLiteral("2001"));
        q.Open();
        return q.IsEmpty() ? QString() : q.Fields(0).AsString();
    };
    // The latest history entry decides: the product was released after being blocked, so "L", and
    // a newer "B" row turns it to blocked.
    EXPECT_EQ(bloqueio(), QStringLiteral("L")) << "blocked once, released since";
    exec(QStringLiteral(
        "INSERT INTO zorva_mat.historico_bloqueio_material (id_historico_bloqueio_material, codigo_material, "
        "tipo) VALUES (3, 2, 'B')"));
    EXPECT_EQ(bloqueio(), QStringLiteral("B"));

    Query mi(&database());
    mi.SetSQL(ConsultasProduto::SqlDestinoMercadoInterno());
    mi.Open();
    ASSERT_EQ(mi.RecordCount(), 1);
    // The domestic-market destination has piece control off.
    EXPECT_EQ(mi.FieldByName(QStringLiteral("UTILIZA_CONTROLE_PECA")).AsInteger(), 0);
    exec(QStringLiteral(
        "INSERT INTO zorva_ven.ordem_venda (id_ordem_venda, id_destino_abate) VALUES (900, 1)"));
    // Links sale order 900 to destination 1, then ties that destination's production date to the
    // slaughter date.
    exec(QStringLiteral(
        "UPDATE zorva_pec.destino_abate SET data_producao_data_abate = 1 WHERE id_destino_abate = 1"));
    Query ov(&database());
    ov.SetSQL(ConsultasProduto::SqlDestinoOrdemVenda());
    ov.ParamByName(QStringLiteral("ID_ORDEM_VENDA")).SetAsFloat(900);
    ov.Open();
    ASSERT_EQ(ov.RecordCount(), 1);
    EXPECT_EQ(ov.FieldByName(QStringLiteral("DATA_PRODUCAO_DATA_ABATE")).AsInteger(), 1);

    // "supervisor" may change the print date and "OPERADOR" may not. Each user name yields exactly
    // one row.
    for (const auto& [usuario, pode] : std::vector<std::pair<QString, int>>{
             {QStringLiteral("supervisor"), 1}, {QStringLiteral("OPERADOR"), 0}}) {
        Query u(&database());
        u.SetSQL(ConsultasProduto::SqlPermiteAlterarDataImpressa());
        u.ParamByName(QStringLiteral("USERNAME")).SetAsString(usuario);
        u.Open();
        ASSERT_EQ(u.RecordCount(), 1);
        EXPECT_EQ(u.Fields(0).AsInteger(), pode) << qPrintable(usuario);
    }
}

// Registers the fixture's tests once per backend, so each query runs on both databases.
INSTANTIATE_BOTH_BACKENDS(ConsultasProdutoDemo);
