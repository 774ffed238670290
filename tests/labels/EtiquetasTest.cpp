// Label numbering, the box record, the template engine and the layout renderer, on both backends.

#include "CapturePrinter.h"
#include "EtiquetasFixture.h"

#include "DataModule.h"
#include "EtiquetaZPL.h"
#include "LayoutCampos.h"
#include "LoteEntrada.h"
#include "Module.h"
#include "Renderizador.h"
#include "Sessao.h"
#include "db/Error.h"
#include "db/Query.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using zdb::Query;
using zdb::Value;

// Parameterized on the backend: each TEST_P on this fixture runs once per backend through
// INSTANTIATE_BOTH_BACKENDS near the end of the file.
class Etiquetas : public EtiquetasFixture {};

// ---- numbering -------------------------------------------------------------------------------------------------

TEST_P(Etiquetas, BoxNumbersFollowTheCompanysPicture) {
    // caixa builds the label record, and its second argument is the layout id: the layout tests
    // below pass their own layout ids through it.
    RunDeTeste run(caixa(1, 10));
    // The counter moves with each call here, including one that returns nothing. It gives 1 here
    // and 2 at the next call, the failing call uses 3, so the call after the numbering row is gone
    // expects 4.
    EXPECT_EQ(GerarNumeroCaixa(run), QStringLiteral("00000001")) << "no picture: eight digits";
    EXPECT_EQ(run.etiqueta.codigoFabricaCodBar, QStringLiteral("7"));
    // The doubled quotes in the SQL literal leave the picture 'CX'000000, so counter 2 prints as
    // CX000002. imprime_empresa = 1 then appends the factory code 7 as 007, giving CX000002007.
    exec(QStringLiteral("UPDATE zorva_pcp.parametro_numero_etiqueta SET formato_numero_caixa = '''CX''000000', imprime_empresa = 1"));
    EXPECT_EQ(GerarNumeroCaixa(run), QStringLiteral("CX000002007"));
    exec(QStringLiteral("UPDATE zorva_pcp.linha_producao SET codigo_fabrica = NULL WHERE id_linha_producao = 1"));
    EXPECT_EQ(GerarNumeroCaixa(run), QString()) << "a line without factory code makes no number";
    exec(QStringLiteral("DELETE FROM zorva_pcp.parametro_numero_etiqueta"));
    // With no numbering row, the default eight-digit picture is expected again, and the counter
    // still goes on.
    EXPECT_EQ(GerarNumeroCaixa(run), QStringLiteral("00000004")) << "no numbering row";
}

// ---- the box record ----------------------------------------------------------------------------------------------

TEST_P(Etiquetas, BoxRowWithItsValuesAndNullsForZeros) {
    // Each field set below maps to a column checked after the insert; the zeros are expected back
    // as NULLs, not stored zeros.
    TEtiqueta e = caixa(1, 10);
    // A zero origin receipt becomes NULL, while the non-zero tracing origin 55 is kept as is.
    e.idRecepcaoOrigem = Value(0.0);
    e.idRastreioOrigem = Value(55.0);
    e.pesoPadraoReal = 0;
    e.idProcesso = 0;
    // Makes GerarLoteEntrada also write one producao_automatica row, read back at the end of the
    // test.
    e.geraProducaoAutomatica = true;
    e.PreEtiquetasLeitura = QStringLiteral("PRE123");
    e.PreEtiquetaQtdePecas = 7;
    e.PreEtiquetaID = 99;
    RunDeTeste run(e);
    // One call takes a box id and writes the lote_entrada row.
    GerarLoteEntrada(run);
    ASSERT_FALSE(run.etiqueta.idLoteEntradaGerado.isNull());
    // The generated id is expected to be copied into idLoteEntrada too, so later steps on the same
    // record find the new box.
    EXPECT_TRUE(run.etiqueta.idLoteEntrada == run.etiqueta.idLoteEntradaGerado);
    Query q(&DataModule_Library->Database1);
    q.SetSQL(QStringLiteral("SELECT * FROM zorva_pcp.lote_entrada WHERE id_lote_entrada = :id"));
    q.ParamByName(QStringLiteral("id")).SetValue(run.etiqueta.idLoteEntradaGerado);
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    // caixa's own box number is stored unchanged; no new number is taken for it.
    EXPECT_EQ(q.FieldByName(QStringLiteral("numero_caixa")).AsString(), QStringLiteral("000000123"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("data_producao")).AsDateTime(), QDateTime(QDate(2026, 12, 15), QTime(0, 0)))
        << "dates are truncated to the day";
    EXPECT_EQ(q.FieldByName(QStringLiteral("peso")).AsFloat(), 20.5);
    EXPECT_EQ(q.FieldByName(QStringLiteral("quantidade")).AsInteger(), 12);
    // Expected NULL: the two zeroed fields, the zero origin receipt, and id_recipiente_industrial,
    // which is not set above.
    for (const char* nulo : {"peso_padrao_real", "id_processo", "id_recepcao_origem", "id_recipiente_industrial"})
        EXPECT_TRUE(q.FieldByName(QString::fromLatin1(nulo)).IsNull()) << nulo;
    EXPECT_EQ(q.FieldByName(QStringLiteral("id_rastreio_origem")).AsInteger(), 55);
    EXPECT_EQ(q.FieldByName(QStringLiteral("usuario_criacao")).AsString(), QStringLiteral("OPERADOR"));
    // data_etiqueta is only checked as filled, not for its value.
    EXPECT_FALSE(q.FieldByName(QStringLiteral("data_etiqueta")).IsNull());
    Query pa(&DataModule_Library->Database1);
    pa.SetSQL(QStringLiteral("SELECT string_plc, mensagem_erro FROM zorva_pcp.producao_automatica"));
    pa.Open();
    ASSERT_EQ(pa.RecordCount(), 1);
    // The PLC string joins, with % between them, the pre-label reading, the piece count padded to
    // two digits (07) and the weight 20.5 written as 20500g.
    EXPECT_EQ(pa.Fields(0).AsString(), QStringLiteral("PRE123%07%20500g"));
    EXPECT_EQ(pa.Fields(1).AsString(), QStringLiteral("Gerado Lote Entrada (Saída de Produção)"));
}

TEST_P(Etiquetas, BoxRowFailureIsCancelledWith05AndEndsTheRun) {
    auto dono = db().connectOwner();
    // Removes the producao_automatica id source on each backend, so taking the next id fails.
    // PostgreSQL drops the sequence and the embedded backend deletes its row from
    // zorva_sequencias; both run on the owner connection.
    dono->execute(backend() == zdb::Backend::PostgreSQL
                      ? QStringLiteral("DROP SEQUENCE zorva_pcp.sq_producao_automatica")
                      : QStringLiteral("DELETE FROM zorva_pcp.zorva_sequencias WHERE nome = 'sq_producao_automatica'"),
                  {});
    TEtiqueta e = caixa(1, 10);
    e.geraProducaoAutomatica = true;
    RunDeTeste run(e);
    // The failure is shown, then the run ends by throwing FimDaExecucao instead of returning.
    EXPECT_THROW(GerarLoteEntrada(run), FimDaExecucao);
    // The expected text is a fixed prefix, a carriage return and the database's error for the
    // missing sequence.
    const QString msg =
        QStringLiteral("Problemas ao gerar Etiqueta Testeira! \rSequence zorva_pcp.sq_producao_automatica não existe!");
    ASSERT_EQ(run.mensagens.size(), 1u);
    EXPECT_EQ(run.mensagens[0].texto, msg);
    // Font size 12 is expected for this message.
    EXPECT_EQ(run.mensagens[0].fonte, 12);
    // The same text, with reason code 05- in front, is what the cancellation receives.
    EXPECT_EQ(run.cancelamentos, QStringList{QStringLiteral("05-") + msg});
    EXPECT_EQ(contar(QStringLiteral("SELECT count(*) FROM zorva_pcp.lote_entrada")), 0) << "no box row left behind";
    // In place of the box row, exactly one lote_entrada_cancelado row with the 05 reason remains.
    EXPECT_EQ(contar(QStringLiteral("SELECT count(*) FROM zorva_pcp.lote_entrada_cancelado WHERE motivo LIKE '05-%'")), 1);
}

TEST_P(Etiquetas, SlaughterLotSharesAreWrittenOncePerRun) {
    TEtiqueta e = caixa(1, 10);
    e.atualizaLoteAbate = 1;
    // Three shares: lot 1 with 5 pieces, lot 2 with 3, and lot 1 again with 2. The written rows
    // must therefore merge lot 1 into 7.
    e.listaLoteAbate = std::make_shared<std::vector<TLoteAbate>>(
        std::vector<TLoteAbate>{{Value(1.0), Value(5.0)}, {Value(2.0), Value(3.0)}, {Value(1.0), Value(2.0)}});
    RunDeTeste run(e);
    GerarLoteEntrada(run);
    AtualizarLoteAbate(run);
    // After writing, the shared list is expected to be released. The second label's
    // AtualizarLoteAbate then finds nothing, and the table still holds only two rows.
    EXPECT_FALSE(run.etiqueta.listaLoteAbate);
    run.etiqueta.numeroCaixa = QStringLiteral("000000124");  // the second label of the run has its own number
    GerarLoteEntrada(run);  // the second label of the run
    AtualizarLoteAbate(run);
    Query q(&DataModule_Library->Database1);
    q.SetSQL(QStringLiteral("SELECT id_lote_abate, quantidade_peca, id_lote_entrada FROM zorva_pcp.lote_entrada_lote_abate "
                            "ORDER BY id_lote_abate"));
    q.Open();
    // Two rows ordered by lot: lot 1 with 5 + 2 = 7 and lot 2 with 3.
    ASSERT_EQ(q.RecordCount(), 2);
    EXPECT_EQ(q.FieldByName(QStringLiteral("quantidade_peca")).AsInteger(), 7) << "the same lot twice adds up";
    q.Next();
    EXPECT_EQ(q.FieldByName(QStringLiteral("quantidade_peca")).AsInteger(), 3);
}

TEST_P(Etiquetas, ReprocessingInternalLabelsAndTheSlaughterRecord) {
    // An earlier box is reprocessed by the new one, and given back its state when the new one is cancelled.
    RunDeTeste anterior(caixa(1, 10));
    // The earlier box must exist before the new record names it through idLoteAnteriorRep.
    GerarLoteEntrada(anterior);
    const Value idAnterior = anterior.etiqueta.idLoteEntradaGerado;
    // Two internal labels with no box yet; after the run both are expected to point at the new
    // box.
    exec(QStringLiteral("INSERT INTO zorva_pcp.etiqueta_interna (id_etiqueta_interna, codigo_barras) VALUES (71, 'A'), (72, 'B')"));
    Query internas(&DataModule_Library->Database1);
    // The caller's query over those labels, opened before the run and handed over through
    // Q_EtiquetaInterna.
    internas.SetSQL(QStringLiteral("SELECT id_etiqueta_interna AS ID FROM zorva_pcp.etiqueta_interna ORDER BY 1"));
    internas.Open();
    TEtiqueta e = caixa(1, 10);
    e.numeroCaixa = QStringLiteral("000000124");
    e.reprocessamento = 1;
    e.idLoteAnteriorRep = idAnterior;
    e.Q_EtiquetaInterna = &internas;
    e.setaImpressaoClassificacaoFinalRastreabilidade = true;
    e.cracha = QStringLiteral("AB12-999");
    e.dataAbate = Value(QDateTime(QDate(2026, 12, 14), QTime(0, 0)));
    // Two slaughter records on the same day. Only the first shares the tag's first four
    // characters, AB12, with the cracha AB12-999.
    exec(QStringLiteral("INSERT INTO zorva_pec.registro_abate (id_registro_abate, cracha, data_abate, codigo_empresa) "
                        "VALUES (1, 'AB12-001', '2026-12-14 00:00:00', 1), (2, 'XY99-001', '2026-12-14 00:00:00', 1)"));
    RunDeTeste run(e);
    GerarLoteEntrada(run);
    // Adds reprocessamento and cancelado of the earlier box. 2 means both flags were set by the
    // reprocessing; 0 means both were reset by the cancellation.
    const QString estado = QStringLiteral("SELECT reprocessamento + cancelado FROM zorva_pcp.lote_entrada WHERE id_lote_entrada = %1")
                               .arg(idAnterior.toString());
    EXPECT_EQ(contar(estado), 2);
    // The reprocessing writes one ledger entry in conta_corrente_lote for the earlier box.
    EXPECT_EQ(contar(QStringLiteral("SELECT count(*) FROM zorva_pcp.conta_corrente_lote WHERE id_lote_entrada = %1")
                         .arg(idAnterior.toString())),
              1);
    EXPECT_EQ(contar(QStringLiteral("SELECT count(*) FROM zorva_pcp.etiqueta_interna WHERE id_lote_entrada = %1")
                         .arg(run.etiqueta.idLoteEntradaGerado.toString())),
              2);
    EXPECT_TRUE(internas.Active()) << "the caller's internal labels are reopened";

    // The record-and-field form marks the slaughter record of the tag (first four characters).
    TEtiqueta r = caixa(3, 20);
    r.numeroCaixa = QStringLiteral("000000125");
    r.setaImpressaoClassificacaoFinalRastreabilidade = true;
    r.cracha = QStringLiteral("AB12-999");
    r.dataAbate = Value(QDateTime(QDate(2026, 12, 14), QTime(0, 0)));
    RunDeTeste marca(r);
    GerarLoteEntrada(marca);
    EXPECT_TRUE(ImprimirLayout(marca, false));
    // Only record 1 matches the AB12 prefix and the date, so the sum of imprimiu is 1.
    EXPECT_EQ(contar(QStringLiteral("SELECT sum(imprimiu) FROM zorva_pec.registro_abate")), 1);

    // Cancelling the reprocessing run afterwards, with reason 04, must undo what its
    // GerarLoteEntrada did to the earlier box.
    run.CancelarEtiqueta(QStringLiteral("04-Falha na impressão"));
    EXPECT_EQ(contar(estado), 0) << "the reprocessed box is back";
    EXPECT_EQ(contar(QStringLiteral("SELECT count(*) FROM zorva_pcp.conta_corrente_lote")), 0) << "today's ledger entry is gone";
}

// DeveGerarNumeroCaixa only reads the record, so this needs no database or backend.
TEST(Numeracao, WhenANumberIsAllocated) {
    struct Caso {
        const char* numero;
        int iteracao;
        bool gera;
    };
    // Cases: an empty number asks for one on label 1. 123 is kept on label 1 and replaced on label
    // 2. isento and ISENTO ask for none, at labels 1, 2 and 3.
    for (const Caso& c : {Caso{"", 1, true}, Caso{"123", 1, false}, Caso{"123", 2, true}, Caso{"isento", 1, false},
                          Caso{"isento", 3, false}, Caso{"ISENTO", 2, false}}) {
        TEtiqueta e;
        e.numeroCaixa = QString::fromLatin1(c.numero);
        e.iteracaoEtiquetas = c.iteracao;
        EXPECT_EQ(DeveGerarNumeroCaixa(e), c.gera) << c.numero << " label " << c.iteracao;
    }
}

// ---- template layouts ----------------------------------------------------------------------------------------------

TEST_P(Etiquetas, DemoTemplateMatchesTheGoldenFilesAtEachResolution) {
    for (const char* resolucao : {"1", "2", "3"}) {
        SCOPED_TRACE(resolucao);
        // The scale parameters are cleared before estacaoComResolucao sets this round's
        // resolution.
        exec(QStringLiteral("DELETE FROM zorva_pcp.parametro_balanca"));
        estacaoComResolucao(QString::fromLatin1(resolucao));
        RunDeTeste run(caixa(1, 10));
        ASSERT_TRUE(imprime(run));
        EXPECT_TRUE(run.mensagens.empty()) << (run.mensagens.empty() ? "" : qPrintable(run.mensagens[0].texto));
        // Each resolution has its own golden file, compared with the bytes that reached the port
        // file.
        comparaComGolden(QStringLiteral("modelo_%1.zpl").arg(QString::fromLatin1(resolucao)), lerArquivo(porta()));
        // The box row is removed so the next round can record the same box number again.
        exec(QStringLiteral("DELETE FROM zorva_pcp.lote_entrada"));
    }
    // Each of the three prints adds one to layout 10's usage count.
    EXPECT_EQ(contar(QStringLiteral("SELECT qtde_utilizacao FROM zorva_ven.layout_exp WHERE id_layout_exp = 10")), 3);
}

TEST_P(Etiquetas, PlaceholdersUnicodeAndOneLabelPerRow) {
    testsupport::CapturePrinter impressora;
    // Layout 90's SQL binds :LIMITE and returns codigo, descricao, a Unicode hex text as nome and
    // printer commands as cmd. The template uses these names in several letter cases, plus one
    // name with no column.
    layoutModelo(90,
                 QStringLiteral("SELECT codigo_produto AS codigo, descricao, '4F006C00E100' AS nome, '^XZ~JA' AS cmd "
                                "FROM zorva_ven.produto WHERE codigo_produto < :LIMITE ORDER BY codigo_produto"),
                 QStringLiteral("^XA<<CODIGO>>|<<codigo>>|<<Descricao>>|<<UNICODE NOME>>|<<CMD>>|<<NADA>>^XZ"));
    TParametrosEtiquetaList lista;
    // Declared in lower case, limite still binds :LIMITE, because parameters are looked up without
    // regard to case.
    lista.Add(QStringLiteral("limite"), Value(QStringLiteral("3000")), ftString);
    EXPECT_TRUE(ImprimirLayoutZPL(lista, impressora.address(), QString(), QString(), 90));
    // Expected first job: <<CODIGO>> and <<codigo>> both filled with 1001, while the mixed-case
    // <<Descricao>> and the unknown <<NADA>> stay as written. The Unicode nome comes out as UTF-8,
    // the cmd value ^XZ~JA prints as XZJA, and CR LF ends the job.
    EXPECT_EQ(impressora.job(1), QByteArray("^XA1001|1001|<<Descricao>>|Ol\xC3\xA1|XZJA|<<NADA>>^XZ\r\n"))
        << "exact case decides, then every case is filled; a value's printer commands are not commands";
    // The demo's products under 3000, in code order, the last of them 2001.
    const int linhas = static_cast<int>(contar(QStringLiteral("SELECT count(*) FROM zorva_ven.produto WHERE codigo_produto < 3000")));
    ASSERT_GE(linhas, 3);
    // Jobs are numbered from 1 in row order, so the last row is job number linhas.
    EXPECT_EQ(impressora.job(linhas).left(8), QByteArray("^XA2001|"));
    EXPECT_EQ(impressora.jobsBeforeMarker(), linhas) << "one label per row, no more";  // the marker follows
    EXPECT_EQ(contar(QStringLiteral("SELECT qtde_utilizacao FROM zorva_ven.layout_exp WHERE id_layout_exp = 90")), linhas);

    // A fixed SQL replaces the layout's: its binds are the ones that must be declared.
    TParametrosEtiquetaList vazia;
    // With a fixed SQL, resolution 1 and an empty list, the call is expected to succeed, since
    // that SQL binds nothing.
    EXPECT_TRUE(ImprimirLayoutZPL(vazia, impressora.address(),
                                  QStringLiteral("SELECT 7 AS codigo, 'x' AS cmd, '' AS nome FROM dual"), QStringLiteral("1"), 90));
    // Job linhas + 1 is the marker, so the fixed SQL's single label is job linhas + 2: codigo 7
    // twice, then the unfilled <<Descricao>>.
    EXPECT_EQ(impressora.job(linhas + 2).left(9), QByteArray("^XA7|7|<<"));
}

TEST_P(Etiquetas, TemplateFailuresCarryTheirMessages) {
    // Layout 91's SQL is only spaces, which counts as empty.
    layoutModelo(91, QStringLiteral("   "), QStringLiteral("^XA^XZ"));
    // Layout 92 binds PESO and OUTRO, but the list declares only PESO, and with a text that is no
    // number.
    layoutModelo(92, QStringLiteral("SELECT 1 AS um FROM dual WHERE :PESO > 0 AND :OUTRO = 1"), QStringLiteral("^XA^XZ"));
    TParametrosEtiquetaList lista;
    lista.Add(QStringLiteral("PESO"), Value(QStringLiteral("doze")), ftFloat);
    struct Caso {
        double id;
        QString resolucao;
        QString mensagem;
    };
    // In order: an id with no layout; layout 20, the record-and-field layout of the tests below;
    // the blank SQL; resolution 2, which asks for the 300 dpi code; and the undeclared OUTRO.
    const std::vector<Caso> casos = {
        {999, QStringLiteral("1"), QStringLiteral("Layout Etiqueta (999) não localizado. Por favor verifique.")},
        {20, QStringLiteral("1"), QStringLiteral("Layout Etiqueta (20) não localizado. Por favor verifique.")},
        {91, QStringLiteral("1"), QStringLiteral("O campo Comando SQL do Layout Etiqueta (91) está vazio. Por favor verifique.")},
        {92, QStringLiteral("2"), QStringLiteral("O campo Código ZPL 300 dpi do Layout Etiqueta (92) está vazio. Por favor verifique.")},
        {92, QStringLiteral("1"), QStringLiteral("Parâmetro (OUTRO) informado no SQL do Layout de Etiqueta (92) não previsto na "
                                                 "Rotina de Impressão")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.mensagem.toStdString());
        try {
            ImprimirLayoutZPL(lista, porta(), QString(), c.resolucao, c.id);
            // Reaching this line means no FalhaLayout was thrown, which fails the case.
            ADD_FAILURE();
        } catch (const FalhaLayout& e) {
            // what() carries UTF-8, so it is decoded before matching the accented text.
            EXPECT_EQ(QString::fromUtf8(e.what()), c.mensagem);
        }
    }
    // With OUTRO declared, the check reaches the values, and PESO's text doze cannot be read as a
    // float.
    lista.Add(QStringLiteral("OUTRO"), Value(1.0), ftFloat);
    try {
        ImprimirLayoutZPL(lista, porta(), QString(), QStringLiteral("1"), 92);
        ADD_FAILURE();
    } catch (const FalhaLayout& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Atenção Problemas no parâmetro PESO com valor doze e tipo de dados 6"));
    }
    // Through the renderer the message is shown and the box, left without its label, is cancelled.
    TEtiqueta e = caixa(1, 91);
    RunDeTeste run(e);
    GerarLoteEntrada(run);
    EXPECT_FALSE(ImprimirLayout(run, false));
    ASSERT_EQ(run.mensagens.size(), 1u);
    // Shown with font size 20.
    EXPECT_EQ(run.mensagens[0].fonte, 20);
    const QString motivo =
        QStringLiteral("03-O campo Comando SQL do Layout Etiqueta (91) está vazio. Por favor verifique.");
    EXPECT_EQ(run.cancelamentos, QStringList{motivo});
    // The box row written by GerarLoteEntrada is gone, and a single cancellation row holds the
    // reason.
    EXPECT_EQ(contar(QStringLiteral("SELECT count(*) FROM zorva_pcp.lote_entrada")), 0);
    Query c(&DataModule_Library->Database1);
    c.SetSQL(QStringLiteral("SELECT motivo FROM zorva_pcp.lote_entrada_cancelado"));
    c.Open();
    ASSERT_EQ(c.RecordCount(), 1);
    EXPECT_EQ(c.Fields(0).AsString(), motivo);
}

// ---- record-and-field layouts -----------------------------------------------------------------------------------

TEST_P(Etiquetas, DemoRecordLayoutMatchesTheGoldenFile) {
    // caixa(3, 20) selects the record-and-field layout 20.
    RunDeTeste run(caixa(3, 20));
    ASSERT_TRUE(imprime(run));
    EXPECT_TRUE(run.mensagens.empty()) << (run.mensagens.empty() ? "" : qPrintable(run.mensagens[0].texto));
    comparaComGolden(QStringLiteral("registros.zpl"), lerArquivo(porta()));
    // The print file is named etiqueta_ plus the box number, so this pattern finds it under any
    // time suffix.
    EXPECT_TRUE(QDir(PastaArquivosImpressao()).entryList({QStringLiteral("etiqueta_000000123*")}, QDir::Files).isEmpty())
        << "the print file is deleted after sending";
}

TEST_P(Etiquetas, FixedWidthTrimmingQuotesAndTheLineTrim) {
    // ID_LOTE_ENTRADA is the bind these layouts get; the single row comes back whenever it is not
    // NULL.
    const QString sql = QStringLiteral("SELECT 'ABC' AS texto, 12.5 AS peso FROM dual WHERE :ID_LOTE_ENTRADA IS NOT NULL");
    layoutRegistros(50, sql,
                    {{1, {{QStringLiteral("V"), {}, 10, QStringLiteral("TEXTO"), 0}, {QStringLiteral("C"), {}, 4, QStringLiteral("D'OESTE"), 0},
                          {QStringLiteral("V"), QStringLiteral("FM990D00"), 8, QStringLiteral("PESO"), 0}}},
                     {1, {{QStringLiteral("V"), {}, 10, QStringLiteral("TEXTO"), 1}, {QStringLiteral("C"), {}, 6, QStringLiteral(" x "), 0}}},
                     {0, {{QStringLiteral("C"), {}, 0, QStringLiteral("  lado  "), 0}, {QStringLiteral("V"), {}, 0, QStringLiteral("TEXTO"), 0}}}});
    RunDeTeste run(caixa(1, 50));
    ASSERT_TRUE(imprime(run));
    EXPECT_EQ(lerArquivo(porta()), QByteArray("ABC       D'OE12,50ABC xlado  ABC\r\n"))
        << "inner fill stays, the line's trailing spaces go, the record lines are joined";
}

// The printer commands are the layout's own text (constant fields); what the variable fields bring is text.
TEST_P(Etiquetas, UnicodeFieldSendsOneTextStraightToThePort) {
    // The SQL returns printer commands in ini and fim, but only the layout's constant fields send
    // commands.
    const QString sql = QStringLiteral("SELECT '^XA^FD' AS ini, '4F006C00E100' AS nome, '^FS^XZ' AS fim FROM dual "
                                       "WHERE :ID_LOTE_ENTRADA IS NOT NULL");
    layoutRegistros(51, sql,
                    {{0, {{QStringLiteral("C"), {}, 0, QStringLiteral("^XA^FD"), 0}}},
                     {0, {{QStringLiteral("U"), {}, 0, QStringLiteral("NOME"), 0}}},
                     {0, {{QStringLiteral("C"), {}, 0, QStringLiteral("^FS"), 0},
                          {QStringLiteral("V"), {}, 0, QStringLiteral("FIM"), 0},
                          {QStringLiteral("C"), {}, 0, QStringLiteral("^XZ"), 0}}}});
    TEtiqueta e = caixa(1, 51);
    e.usaSpoolImpressora = true;  // does not apply to Unicode output
    RunDeTeste run(e);
    ASSERT_TRUE(imprime(run));
    // Constants ^XA^FD, ^FS and ^XZ go out as written and nome comes out as UTF-8. fim's value
    // ^FS^XZ loses its carets and prints FSXZ.
    EXPECT_EQ(lerArquivo(porta()), QByteArray("^XA^FDOl\xC3\xA1^FSFSXZ^XZ\r\n"))
        << "the commands a variable field brings are dropped";
    // Impressaodll is expected false once the render is over.
    EXPECT_FALSE(run.Impressaodll) << "the flag is cleared after the render";
}

TEST_P(Etiquetas, AnAllUnsupportedLayoutPrintsFromSelectNullLinha) {
    // A boolean on PostgreSQL and a one-byte blob on the embedded backend: in both, the only field
    // has a type the renderer does not print.
    const QString sql = backend() == zdb::Backend::PostgreSQL
                            ? QStringLiteral("SELECT true AS flag FROM dual WHERE :ID_LOTE_ENTRADA IS NOT NULL")
                            : QStringLiteral("SELECT X'00' AS flag FROM dual WHERE :ID_LOTE_ENTRADA IS NOT NULL");
    layoutRegistros(52, sql, {{0, {{QStringLiteral("V"), {}, 0, QStringLiteral("FLAG"), 0}}}});
    RunDeTeste run(caixa(1, 52));
    EXPECT_TRUE(imprime(run)) << "one empty line: nothing is sent, and that counts as printed";
    // No port file is created at all.
    EXPECT_FALSE(QFile::exists(porta()));
    EXPECT_TRUE(run.cancelamentos.isEmpty());
}

TEST_P(Etiquetas, RenderFailuresAreCancelledWithTheirReasons) {
    struct Caso {
        const char* what;
        std::function<void()> prepara;
        double layout;
        QString motivoPrefixo;
        QString mensagemContem;
    };
    // Each case gives its setup, the layout id, the expected reason prefix and a text the last
    // message must contain. The codes are 03 for SQL, field and inactive-layout errors, 02 for no
    // rows and 04 for the printer.
    const std::vector<Caso> casos = {
        {"layout SQL that fails", [&] { layoutRegistros(60, QStringLiteral("SELECT * FROM zorva.nao_existe WHERE :ID_LOTE_ENTRADA = 1"),
                                                        {{0, {{QStringLiteral("C"), {}, 0, QStringLiteral("x"), 0}}}}); },
         60, QStringLiteral("03-Erro ao Imprimir Etiqueta. Verifique Lay-Out de Impressão !\r60 - REGISTROS TESTE!\r\r"),
         QStringLiteral("nao_existe")},
        {"field naming no column", [&] { layoutRegistros(61, QStringLiteral("SELECT 1 AS um FROM dual WHERE :ID_LOTE_ENTRADA > 0"),
                                                         {{0, {{QStringLiteral("V"), {}, 0, QStringLiteral("DOIS"), 0}}}}); },
         61, QStringLiteral("03-"), QStringLiteral("DOIS")},
        {"no rows", [&] { layoutRegistros(62, QStringLiteral("SELECT 1 AS um FROM dual WHERE :ID_LOTE_ENTRADA < 0"),
                                          {{0, {{QStringLiteral("V"), {}, 0, QStringLiteral("UM"), 0}}}}); },
         62, QStringLiteral("02-Etiqueta não impressa, faça a pesagem novamente.Layout (62) ! Parametros: ID_LOTE_ENTRADA = "),
         QStringLiteral("Total parametros: 1")},
        {"inactive layout", [&] { layoutRegistros(63, QStringLiteral("SELECT 1 AS um FROM dual WHERE :ID_LOTE_ENTRADA > 0"),
                                                  {{0, {{QStringLiteral("V"), {}, 0, QStringLiteral("UM"), 0}}}}, 0); },
         63, QStringLiteral("03-"), QStringLiteral("Operation aborted")},
        {"printer refuses", [] {}, 20, QStringLiteral("04-Falha na impressão"), QStringLiteral("Problemas ao abrir a porta")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.what);
        // The cases share one database, so their cancellation rows add up, while the box-row count
        // is checked after each case.
        c.prepara();
        TEtiqueta e = caixa(3, c.layout);
        if (c.layout == 20) e.portaImpressora = QStringLiteral("LPT9");
        RunDeTeste run(e);
        GerarLoteEntrada(run);
        EXPECT_FALSE(ImprimirLayout(run, false));
        ASSERT_EQ(run.cancelamentos.size(), 1);
        EXPECT_TRUE(run.cancelamentos[0].startsWith(c.motivoPrefixo)) << qPrintable(run.cancelamentos[0]);
        ASSERT_FALSE(run.mensagens.empty());
        EXPECT_TRUE(run.mensagens.back().texto.contains(c.mensagemContem)) << qPrintable(run.mensagens.back().texto);
        EXPECT_EQ(contar(QStringLiteral("SELECT count(*) FROM zorva_pcp.lote_entrada")), 0) << "no box row left behind";
    }
    // One cancellation row per case, five in all.
    EXPECT_EQ(contar(QStringLiteral("SELECT count(*) FROM zorva_pcp.lote_entrada_cancelado")), 5)
        << "every cancelled box has its record";
}

TEST_P(Etiquetas, LayoutChoiceAndAMissingLayout) {
    TEtiqueta e = caixa(3, 20);
    // An id below 1 is expected not to count as a secondary layout, so the primary one prints even
    // with the secondary flag passed.
    e.idLayoutImpressaoSecundaria = 0.9;
    RunDeTeste run(e);
    EXPECT_TRUE(ImprimirLayout(run, true)) << "0.9 is no secondary layout";
    EXPECT_TRUE(run.mensagens.empty());
    TEtiqueta semLayout = caixa(3, 777);
    RunDeTeste falta(semLayout);
    GerarLoteEntrada(falta);
    // A missing layout is fatal to the run: the message is shown, then FimDaExecucao is thrown.
    EXPECT_THROW(ImprimirLayout(falta, false), FimDaExecucao);
    ASSERT_EQ(falta.mensagens.size(), 1u);
    EXPECT_EQ(falta.mensagens[0].texto, QStringLiteral("Verifique a existência do Layout Informado(777)!"));
    // Reason code 07 with the same message.
    EXPECT_EQ(falta.cancelamentos, QStringList{QStringLiteral("07-Verifique a existência do Layout Informado(777)!")});
    EXPECT_EQ(contar(QStringLiteral("SELECT count(*) FROM zorva_pcp.lote_entrada")), 0) << "no box without its label";
    EXPECT_EQ(contar(QStringLiteral("SELECT count(*) FROM zorva_pcp.lote_entrada_cancelado WHERE motivo LIKE '07-%'")), 1);
}

// The print file's name: "etiqueta_" and the box number, then the time as a suffix while the name is taken,
// eleven times at most. The clock moves a second at each reading, so each try makes a name of its own.
TEST_P(Etiquetas, ElevenTriesForAPrintFileNameThenARenderFailure) {
    const QDateTime t0(QDate(2026, 12, 15), QTime(10, 0));
    QDir().mkpath(PastaArquivosImpressao());
    const QString base = QDir(PastaArquivosImpressao()).filePath(QStringLiteral("etiqueta_999999001"));
    // nome(k) is the print file name for the time k seconds after t0, in the suffix's format.
    auto nome = [&](int k) { return base + t0.addSecs(k).toString(QStringLiteral("ddMMyy_HH_mm_ss")); };
    struct Caso {
        int tomados;  // suffixed names already taken
        bool imprime;
    };
    // With 10 suffixes taken the eleventh try is free; with 11 taken every try is used up.
    for (const Caso c : {Caso{10, true}, Caso{11, false}}) {
        SCOPED_TRACE(c.tomados);
        int leituras = 0;
        // Each clock reading returns t0 plus one more second, so try k produces nome(k) and
        // leituras counts the tries.
        Relogio::Define([&] { return t0.addSecs(++leituras); });
        // The plain name is taken too, so even the first try needs a suffix.
        std::vector<QString> criados{base};
        for (int k = 1; k <= c.tomados; ++k) criados.push_back(nome(k));
        for (const QString& f : criados) {
            QFile x(f);
            ASSERT_TRUE(x.open(QIODevice::WriteOnly));
        }
        // Removing the port file leaves lerArquivo only this case's output.
        QFile::remove(porta());
        // The box of the case before goes: a number names one box row.
        exec(QStringLiteral("DELETE FROM zorva_pcp.lote_entrada WHERE numero_caixa = '999999001'"));
        TEtiqueta e = caixa(3, 20);
        e.numeroCaixa = QStringLiteral("999999001");
        RunDeTeste run(e);
        GerarLoteEntrada(run);
        EXPECT_EQ(ImprimirLayout(run, false), c.imprime);
        if (c.imprime) {
            EXPECT_EQ(leituras, 11) << "the eleventh try found a free name";
            EXPECT_TRUE(run.cancelamentos.isEmpty());
            EXPECT_TRUE(lerArquivo(porta()).contains("999999001"));
            // The file the eleventh try created is removed after sending.
            EXPECT_FALSE(QFile::exists(nome(11))) << "the print file goes after sending";
        } else {
            EXPECT_EQ(leituras, 11) << "no twelfth try";
            ASSERT_EQ(run.cancelamentos.size(), 1);
            EXPECT_TRUE(run.cancelamentos[0].startsWith(QStringLiteral("03-Erro ao Imprimir Etiqueta.")))
                << qPrintable(run.cancelamentos[0]);
        }
        // Removes the created files so the next case starts with only the names it creates.
        for (const QString& f : criados) QFile::remove(f);
        // Resets the clock before leituras, captured by reference in the clock function, goes out
        // of scope at the end of the iteration.
        Relogio::Define({});
    }
}

INSTANTIATE_BOTH_BACKENDS(Etiquetas);

// ---- pieces without a database -------------------------------------------------------------------------------------

TEST(ParametrosEtiqueta, FindsByNameWithoutCase) {
    // Add returns the new entry's index and keeps a second entry whose name differs only in case.
    TParametrosEtiquetaList lista;
    EXPECT_EQ(lista.Add(QStringLiteral("Peso"), Value(1.0), ftFloat), 0);
    EXPECT_EQ(lista.Add(QStringLiteral("PESO"), Value(2.0), ftFloat), 1);
    ASSERT_NE(lista.GetParam(QStringLiteral("peso")), nullptr);
    // GetParam ignores case and returns the first match, Peso with 1.0.
    EXPECT_EQ(lista.GetParam(QStringLiteral("peso"))->valor.toDouble(), 1.0) << "the first record of the name";
    EXPECT_EQ(lista.GetParam(QStringLiteral("nada")), nullptr);
    // Get looks up by index and reaches the second entry.
    EXPECT_EQ(lista.Get(1)->valor.toDouble(), 2.0);
}
