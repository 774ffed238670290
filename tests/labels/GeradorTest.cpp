// The pre-print checks and the label generator thread, on both backends.

#include "CapturePrinter.h"
#include "GeradorFixture.h"

#include "GeradorEtiqueta.h"
#include "Validacao.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QThread>

// A count of zero labels is expected to run as a single label.
TEST_P(Gerador, ZeroLabelsMakeOneAndTheStatusSaysSo) {
    Status status;
    Barra barra;
    Painel painel;
    TEtiqueta e = caixa(1, 10);
    e.numeroCaixa.clear();
    e.qtdEtiquetas = 0;
    e.BarraStatus = &status;
    e.BarraProgressao = &barra;
    e.pnlConfirmaPesagem = &painel;
    roda(e);
    ASSERT_GE(status.textos.size(), 3);
    // The second recorded text is the counter for label 1 of 1, and the last is the final printed
    // tally.
    EXPECT_EQ(status.textos[1], QStringLiteral("Etiquetas : 1 de 1"));
    EXPECT_EQ(status.textos.last(), QStringLiteral("Etiquetas Impressas: 1 de 1"));
    // The bar is given a maximum of 1 and ends at position 1.
    EXPECT_EQ(barra.maximo, 1);
    EXPECT_EQ(barra.posicao, 1);
    EXPECT_EQ(painel.vezes, 1) << "the confirmation flash after a good label";
    EXPECT_EQ(contar(QStringLiteral("SELECT count(*) FROM zorva_pcp.lote_entrada")), 1);
    EXPECT_TRUE(mensagens.empty());
}

TEST_P(Gerador, TerminateDuringLabelTwoOfFiveEndsAfterLabelTwo) {
    Painel painel;
    QPointer<TGeraEtiquetaTesteira> run;
    // Runs on the UI thread at each flash; at the second flash it asks the run to stop.
    painel.aoMostrar = [&](int vez) {
        if (vez == 2 && run) run->Terminate();
    };
    TEtiqueta e = caixa(1, 10);
    e.qtdEtiquetas = 5;
    e.pnlConfirmaPesagem = &painel;
    run = TGeraEtiquetaTesteira::CriarEtq(e, false);
    espera([&] { return run.isNull(); });
    // Labels one and two are recorded; the stop takes effect after the second label.
    EXPECT_EQ(contar(QStringLiteral("SELECT count(*) FROM zorva_pcp.lote_entrada")), 2);
    EXPECT_EQ(painel.vezes, 2);
    // What the stop left out is said, never dropped in silence.
    ASSERT_EQ(mensagens.size(), 1u);
    EXPECT_EQ(mensagens[0].texto,
              QStringLiteral("Impressão interrompida: 3 de 5 etiquetas não foram gravadas nem impressas!"));
}

// A run stopped before its first label (waiting for the printer another run holds) says its box was not
// recorded.
TEST_P(Gerador, ARunStoppedBeforeItsFirstLabelSaysItsBoxWasNotRecorded) {
    // Holding the port's print section makes the run wait before its first label.
    std::unique_lock<std::mutex> ocupada(SecaoImpressaoPorta());
    TEtiqueta e = caixa(1, 10);
    e.numeroCaixa = QStringLiteral("000000777");
    QPointer<TGeraEtiquetaTesteira> run = TGeraEtiquetaTesteira::CriarEtq(e, false);
    ASSERT_FALSE(run.isNull());
    // The stop is asked while the run waits; unlocking afterwards lets it go on and notice the
    // stop.
    run->Terminate();
    ocupada.unlock();
    espera([&] { return run.isNull(); });
    EXPECT_EQ(contar(QStringLiteral("SELECT count(*) FROM zorva_pcp.lote_entrada")), 0);
    ASSERT_EQ(mensagens.size(), 1u);
    EXPECT_EQ(mensagens[0].texto,
              QStringLiteral("A caixa 000000777 não foi gravada nem impressa: a impressão foi interrompida!"));
}

TEST_P(Gerador, AFailedCheckOnLabelOneStillTriesTheOthers) {
    // Lot 4711 is gone, so the first label's check fails with Informe o Lote!.
    exec(QStringLiteral("DELETE FROM zorva_pcp.parametro_lote WHERE numero_lote = 4711"));
    aoMostrarMensagem = [&](const QString&) {
        // The operator fixes the lot while the message is up: the next labels pass.
        exec(QStringLiteral("INSERT INTO zorva_pcp.parametro_lote (id_parametro_lote, numero_lote) VALUES (9, 4711)"));
        // Cleared inside the hook, so the lot is inserted only once.
        aoMostrarMensagem = nullptr;
    };
    Barra barra;
    TEtiqueta e = caixa(1, 10);
    e.qtdEtiquetas = 3;
    e.validaTesteira = true;
    e.idItemTabelaPcp = Value(1.0);
    e.BarraProgressao = &barra;
    roda(e);
    ASSERT_EQ(mensagens.size(), 1u);
    EXPECT_EQ(mensagens[0].texto, QStringLiteral("Informe o Lote!"));
    // All three labels advance the bar, the failed one too, while only the two that passed are
    // recorded.
    EXPECT_EQ(barra.avancos, 3);
    EXPECT_EQ(contar(QStringLiteral("SELECT count(*) FROM zorva_pcp.lote_entrada")), 2);
}

TEST_P(Gerador, AFailedReturnLabelEndsTheRun) {
    Barra barra;
    TEtiqueta e = caixa(1, 10);
    e.qtdEtiquetas = 3;
    e.validaTesteira = true;
    e.etiquetaRetornoMateriaPrima = true;
    e.pesoRetornoMateriaPrima = 60;
    e.qtdPC = 0;  // fails "Informe a Quantidade de Peças!"
    e.BarraProgressao = &barra;
    roda(e);
    ASSERT_FALSE(mensagens.empty());
    EXPECT_EQ(mensagens[0].texto, QStringLiteral("Informe a Quantidade de Peças!"));
    EXPECT_EQ(barra.avancos, 0) << "the run ended before the label's progress";
    // The failed check left no box row.
    EXPECT_EQ(contar(QStringLiteral("SELECT count(*) FROM zorva_pcp.lote_entrada")), 0);
}

// Both runs print to the same capture printer and the same port section.
TEST_P(Gerador, TwoPortRunsPrintOneAfterTheOther) {
    testsupport::CapturePrinter impressora;
    TEtiqueta a = caixa(1, 10);
    a.qtdEtiquetas = 3;
    a.portaImpressora = impressora.address();
    TEtiqueta b = caixa(2, 10);
    b.codigoProduto = QStringLiteral("1002");
    b.numeroCaixa = QStringLiteral("000000124");  // each box its own number
    b.qtdEtiquetas = 3;
    b.portaImpressora = impressora.address();
    QPointer<TGeraEtiquetaTesteira> ra = TGeraEtiquetaTesteira::CriarEtq(a, false);
    QPointer<TGeraEtiquetaTesteira> rb = TGeraEtiquetaTesteira::CriarEtq(b, false);
    espera([&] { return ra.isNull() && rb.isNull(); });
    QStringList vistas;
    for (const auto& m : mensagens) vistas << m.texto;
    ASSERT_EQ(impressora.jobsBeforeMarker(), 6) << "every label of both runs, and no more: " << qPrintable(vistas.join(u'|'));
    QString ordem;
    // A job containing PICANHA is counted as run A's; every other job as run B's.
    for (int j = 1; j <= 6; ++j) ordem += impressora.job(j).contains("PICANHA") ? u'A' : u'B';
    // The runs may go in either order, but their labels must not interleave.
    EXPECT_TRUE(ordem == u"AAABBB" || ordem == u"BBBAAA") << qPrintable(ordem);
}

TEST_P(Gerador, AReprintWhosePrintFailsPutsTheSecondCopyBack) {
    RunDeTeste original(caixa(1, 10));
    GerarLoteEntrada(original);
    TEtiqueta e = caixa(1, 10);
    // A reprint of the existing box: no new box row, the second-copy flag set, reason 2.
    e.geraLoteEntrada = false;
    e.seta2ViaImpressa = true;
    e.idMotivoSegundaVia = Value(2.0);
    e.idLoteEntrada = original.etiqueta.idLoteEntradaGerado;
    // A port path that cannot be opened.
    e.portaImpressora = porta(QStringLiteral("nao/existe/lpt"));
    roda(e);
    // contar returns the query's first value, here the segunda_via flag itself, which is expected
    // back at 0.
    EXPECT_EQ(contar(QStringLiteral("SELECT segunda_via FROM zorva_pcp.lote_entrada")), 0);
    // The second-copy record itself stays.
    EXPECT_EQ(contar(QStringLiteral("SELECT count(*) FROM zorva_pcp.segunda_via")), 1);
    ASSERT_FALSE(mensagens.empty());
    EXPECT_TRUE(mensagens[0].texto.startsWith(QStringLiteral("Problemas ao")));
}

TEST_P(Gerador, ALabelWhosePrintFailsLeavesNoBoxAndOneCancellation) {
    TEtiqueta e = caixa(3, 20);
    e.portaImpressora = porta(QStringLiteral("nao/existe/lpt"));
    roda(e);
    EXPECT_EQ(contar(QStringLiteral("SELECT count(*) FROM zorva_pcp.lote_entrada")), 0);
    Query q(&DataModule_Library->Database1);
    q.SetSQL(QStringLiteral("SELECT motivo FROM zorva_pcp.lote_entrada_cancelado"));
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    // The print failure's reason is 04-Falha na impressão.
    EXPECT_EQ(q.Fields(0).AsString(), QStringLiteral("04-Falha na impressão"));
}

// Faults in the middle of a run: every box row left has a printed label or a recorded cancellation.
TEST_P(Gerador, NothingIsLostWhenThePrinterOrTheDatabaseFailsMidRun) {
    {
        SCOPED_TRACE("the printer goes away after the second label");
        auto impressora = std::make_unique<testsupport::CapturePrinter>();
        Painel painel;
        painel.aoMostrar = [&](int vez) {
            // Destroying the capture printer at the second flash leaves no printer for labels 3
            // and 4.
            if (vez == 2) impressora.reset();
        };
        TEtiqueta e = caixa(3, 20);
        e.qtdEtiquetas = 4;
        e.portaImpressora = QStringLiteral("127.0.0.1:%1").arg(impressora->port());
        e.pnlConfirmaPesagem = &painel;
        roda(e);
        EXPECT_EQ(contar(QStringLiteral("SELECT count(*) FROM zorva_pcp.lote_entrada")), 2) << "the printed ones";
        // Labels 3 and 4 each get a print-failure cancellation instead of a box row.
        EXPECT_EQ(contar(QStringLiteral("SELECT count(*) FROM zorva_pcp.lote_entrada_cancelado WHERE motivo = '04-Falha na impressão'")), 2);
    }
    {
        SCOPED_TRACE("the database refuses the third box");
        Painel painel;
        auto dono = db().connectOwner();
        // Runs on the UI thread between labels, through the owner connection.
        painel.aoMostrar = [&](int vez) {
            if (vez != 2) return;
            // From now on the database refuses new boxes.
            if (backend() == zdb::Backend::PostgreSQL)
                dono->executeScript(QStringLiteral(
                    "CREATE FUNCTION zorva_pcp.recusa() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                    "RAISE EXCEPTION 'disco cheio'; END $$; "
                    "CREATE TRIGGER recusa BEFORE INSERT ON zorva_pcp.lote_entrada FOR EACH ROW EXECUTE FUNCTION zorva_pcp.recusa();"));
            else
                dono->executeScript(QStringLiteral("CREATE TRIGGER zorva_pcp.recusa BEFORE INSERT ON lote_entrada "
                                                   "BEGIN SELECT RAISE(ABORT, 'disco cheio'); END;"));
        };
        TEtiqueta e = caixa(3, 20);
        e.numeroCaixa.clear();  // numbers of its own: the boxes of the run before stay
        e.qtdEtiquetas = 4;
        e.pnlConfirmaPesagem = &painel;
        const qint64 antes = contar(QStringLiteral("SELECT count(*) FROM zorva_pcp.lote_entrada"));
        roda(e);
        EXPECT_EQ(contar(QStringLiteral("SELECT count(*) FROM zorva_pcp.lote_entrada")), antes + 2)
            << "the two printed boxes stay; the run stopped at the third";
        // The first 37 characters are the fixed prefix of the failure message.
        EXPECT_EQ(mensagens.back().texto.left(37), QStringLiteral("Problemas ao gerar Etiqueta Testeira!"));
        EXPECT_TRUE(mensagens.back().texto.contains(QStringLiteral("disco cheio")));
    }
    if (backend() == zdb::Backend::PostgreSQL) {
        // The box id cannot even be taken for the third label: the cancellation must not take the second
        // label's box for the third's. (The embedded backend hands out ids it reserved earlier.)
        SCOPED_TRACE("no box id for the third box");
        auto dono = db().connectOwner();
        // Drops the previous block's trigger so inserts work again.
        dono->executeScript(QStringLiteral("DROP TRIGGER recusa ON zorva_pcp.lote_entrada;"));
        Painel painel;
        painel.aoMostrar = [&](int vez) {
            // Renaming the sequence at the second flash makes fetching the third label's box id
            // fail.
            if (vez == 2) dono->executeScript(QStringLiteral("ALTER SEQUENCE zorva_pcp.sq_lote_entrada RENAME TO sq_fora;"));
        };
        TEtiqueta e = caixa(3, 20);
        e.numeroCaixa.clear();  // numbers of its own: the boxes of the run before stay
        e.qtdEtiquetas = 4;
        e.pnlConfirmaPesagem = &painel;
        const qint64 antes = contar(QStringLiteral("SELECT count(*) FROM zorva_pcp.lote_entrada"));
        roda(e);
        // Only the two printed boxes are added.
        EXPECT_EQ(contar(QStringLiteral("SELECT count(*) FROM zorva_pcp.lote_entrada")), antes + 2);
        EXPECT_TRUE(mensagens.back().texto.contains(QStringLiteral("não existe!")));
    }
}

TEST_P(Gerador, ShelfPositionsAreFilledInOrder) {
    // Two shelves with two positions each: 11 and 12 on shelf 1, 21 and 22 on shelf 2.
    exec(QStringLiteral("INSERT INTO zorva_pcp.prateleira (id_prateleira, numero_prateleira, corredor, sequencial_produto) "
                        "VALUES (1, 1, 1, 1), (2, 2, 1, 1)"));
    exec(QStringLiteral("INSERT INTO zorva_pcp.item_prateleira (id_item_prateleira, id_prateleira, ordem) VALUES "
                        "(11, 1, 1), (12, 1, 2), (21, 2, 1), (22, 2, 2)"));
    TEtiqueta e = caixa(1, 10);
    e.numeroCaixa.clear();
    e.qtdEtiquetas = 3;
    e.atualizaPrateleira = true;
    e.tipoPrateleira = QStringLiteral("P");
    // No label print; only the shelf positions are filled.
    e.imprimeTesteira = false;
    roda(e);
    Query q(&DataModule_Library->Database1);
    q.SetSQL(QStringLiteral("SELECT id_item_prateleira FROM zorva_pcp.item_prateleira WHERE id_lote_entrada IS NOT NULL "
                            "ORDER BY id_item_prateleira"));
    q.Open();
    QStringList ocupadas;
    for (; !q.Eof(); q.Next()) ocupadas << q.Fields(0).AsString();
    EXPECT_EQ(ocupadas.join(u','), QStringLiteral("11,12,21")) << "shelf 1 first, position by position";
}

TEST_P(Gerador, ClosingTheItemWhenThePlanIsReached) {
    // 100 units planned, 98 made: a run of three unit labels; the third closes the item and still passes.
    exec(QStringLiteral("UPDATE zorva_pcp.item_tabela_pcp SET quantidade_produzir = 100 WHERE id_item_tabela_pcp = 4"));
    {
        // 98 inserts in one transaction, with ids and box numbers from 900000 upward.
        zdb::Transaction t(DataModule_Library->Database1);
        for (int i = 0; i < 98; ++i) {
            Query ins(&DataModule_Library->Database1);
            ins.SetSQL(QStringLiteral("INSERT INTO zorva_pcp.lote_entrada (id_lote_entrada, numero_caixa, sequencial_produto, peso, "
                                      "id_tabela_pcp, id_item_tabela_pcp, producao) VALUES (:id, :n, 4, 5, 104, 4, 1)"));
            ins.ParamByName(QStringLiteral("id")).SetAsFloat(900000 + i);
            ins.ParamByName(QStringLiteral("n")).SetAsString(QString::number(900000 + i));
            ins.ExecSQL();
        }
        t.commit();
    }
    // A lot parameter row for 4713, so the lot check of these labels passes.
    exec(QStringLiteral("INSERT INTO zorva_pcp.parametro_lote (id_parametro_lote, numero_lote) VALUES (8, 4713)"));
    TEtiqueta e = caixa(1, 10);
    e.sequencialProduto = 4;
    e.codigoProduto = QStringLiteral("3001");
    e.unidadeMedidaProduto = QStringLiteral("U");
    e.idTabelaPcp = Value(104.0);
    e.idItemTabelaPcp = Value(4.0);
    e.numeroLote = 4713;
    e.qtdEtiquetas = 3;
    e.validaTesteira = true;
    e.OrdemProducaoGenerica = true;
    e.numeroCaixa.clear();
    roda(e);
    EXPECT_TRUE(mensagens.empty()) << (mensagens.empty() ? "" : qPrintable(mensagens[0].texto));
    // 98 + 3 = 101 rows for item 4.
    EXPECT_EQ(contar(QStringLiteral("SELECT count(*) FROM zorva_pcp.lote_entrada WHERE id_item_tabela_pcp = 4")), 101);
    Query q(&DataModule_Library->Database1);
    q.SetSQL(QStringLiteral("SELECT situacao FROM zorva_pcp.item_tabela_pcp WHERE id_item_tabela_pcp = 4"));
    q.Open();
    // C marks the item as closed.
    EXPECT_EQ(q.Fields(0).AsString(), QStringLiteral("C"));
}

// Each check: a failing record, its message and font size.
TEST_P(Gerador, EachCheckItsMessageAndSize) {
    // Item 50 is paused, 51 done, and 52 active with manual production 3; the cases of the same
    // names use them.
    exec(QStringLiteral("INSERT INTO zorva_pcp.item_tabela_pcp (id_item_tabela_pcp, id_tabela_pcp, sequencial_produto, situacao) "
                        "VALUES (50, 101, 1, 'P'), (51, 101, 1, 'C')"));
    exec(QStringLiteral("INSERT INTO zorva_pcp.item_tabela_pcp (id_item_tabela_pcp, id_tabela_pcp, sequencial_produto, situacao, "
                        "quantidade_produzida) VALUES (52, 101, 1, 'A', 3)"));
    // Production dates may be at most two days ahead, the limit quoted in the production date
    // case.
    exec(QStringLiteral("UPDATE zorva_mat.parametro_materiais SET dias_futuros_estoque = 2"));
    // Uses the server's clock, so the dates agree with the database's today.
    const QDateTime agora = DataServidor();
    struct Caso {
        const char* what;
        std::function<void(TEtiqueta&)> muda;
        int fonte;
        QString texto;
    };
    const QString hoje = agora.date().toString(QStringLiteral("dd/MM/yyyy"));
    const std::vector<Caso> casos = {
        {"no order", [](TEtiqueta& e) { e.idTabelaPcp = Value(9999.0); }, 24,
         QStringLiteral("Ordem de Produção não informada!\rÉ necessário Informar!")},
        {"no lot", [](TEtiqueta& e) { e.numeroLote = 1; }, 35, QStringLiteral("Informe o Lote!")},
        {"no product", [](TEtiqueta& e) { e.codigoProduto = QStringLiteral("  "); }, 35, QStringLiteral("Informe o Produto!")},
        {"no pieces", [](TEtiqueta& e) { e.qtdPC = 0; }, 35, QStringLiteral("Informe a Quantidade de Peças!")},
        {"negative tare", [](TEtiqueta& e) { e.validaTara = true; e.tara = -0.1; }, 30, QStringLiteral("Tara inválida, não pode ser negativa!")},
        {"zero weight", [](TEtiqueta& e) { e.validaPeso = true; e.pesoLiquido = 0; }, 30, QStringLiteral("Peso inválido!\rPeso 0(zerado)!")},
        {"too few pieces", [](TEtiqueta& e) { e.validaQtdMinima = true; e.qtdPcMinima = 5; e.qtdPC = 4; }, 20,
         QStringLiteral("Quantidade inferior à quantidade mínima exigida para cada caixa!\r( Mínimo: 5 )")},
        {"too many pieces", [](TEtiqueta& e) { e.validaQtdMaxima = true; e.qtdPcMaxima = 10; }, 20,
         QStringLiteral("Quantidade superior à quantidade máxima permitida para cada caixa! ( Máximo: 10 )")},
        {"item paused", [](TEtiqueta& e) { e.idItemTabelaPcp = Value(50.0); }, 35, QStringLiteral("Item em Pausa!")},
        {"item done", [](TEtiqueta& e) { e.idItemTabelaPcp = Value(51.0); }, 35, QStringLiteral("Item já concluído!")},
        {"manual production", [](TEtiqueta& e) { e.idItemTabelaPcp = Value(52.0); }, 18,
         QStringLiteral("Operação não permitida! Já existe lançamento de produção manual para este produto 1001 e OP 101 !")},
        {"no language", [](TEtiqueta& e) { e.validaIdiomaProduto = true; e.idIdioma = Value(7.0); }, 20,
         QStringLiteral("Idioma não cadastrado para o produto selecionado!")},
        {"weight range", [](TEtiqueta& e) { e.validaPesoMinimoMaximo = true; e.pesoMinimo = 21; e.pesoMaximo = 25.5; }, 23,
         QStringLiteral("Peso inválido!\rDeve estar entre 21.000 Kg e 25.500 Kg")},
        {"production date too far", [&](TEtiqueta& e) { e.validarDataValidade = true; e.dataProducao = agora.addDays(5); }, 20,
         QStringLiteral("Data de Produção(") + agora.addDays(5).date().toString(QStringLiteral("dd/MM/yyyy")) +
             QStringLiteral(") inválida!!\rA maior data possível setada nos parâmetros de Materiais (parâmetro \"Dias Futuro Estoque\") é ") +
             agora.addDays(2).date().toString(QStringLiteral("dd/MM/yyyy")) +
             QStringLiteral(".\rAltere o parâmetro ou modifique a data de produção na Ordem de Produção.")},
        {"expired today at midnight", [&](TEtiqueta& e) { e.dataValidade = QDateTime(agora.date(), QTime(0, 0)); }, 20,
         QStringLiteral("Data de Validade(") + hoje + QStringLiteral(") inválida!!")},
        {"order not started", [](TEtiqueta& e) { e.utilizaRendimento = true; e.origemProcessoLinha = QStringLiteral("D"); e.idTabelaPcp = Value(102.0); }, 25,
         QStringLiteral("Ordem de Produção não Iniciada pelo Controle de Produção!")},
        {"no yield parameter", [](TEtiqueta& e) { e.utilizaRendimento = true; e.origemProcessoLinha = QStringLiteral("D"); e.producao = 1;
                                                  e.sequencialProduto = 3; }, 25,
         QStringLiteral("Rendimento ativado!!!\rProduto 1001 não possui \"parâmetro de rendimento\" cadastrado.\rProcesso abortado!")},
        {"carcass line without factory code", [](TEtiqueta& e) { e.origemProcessoLinha = QStringLiteral("T"); e.imprimeCodigoFabricaCodBar = true;
                                                                 e.codigoFabricaCodBar.clear(); e.idLinhaProducao = 3; }, 20,
         QStringLiteral("É necessário parametrizar o Código de Fábrica no Cadastro de Linhas de Produção! Linha código => 3")},
    };
    // Sets data_fim on order 102's hours history, which the order-not-started case relies on.
    exec(QStringLiteral("UPDATE zorva_pcp.historico_horas_tabela_pcp SET data_fim = sysdate() WHERE id_tabela_pcp = 102"));
    // Every case starts from the same record with item 1 and changes one thing. It expects the
    // check to fail with one message, that message's font size and the sound on.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.what);
        TEtiqueta e = caixa(1, 10);
        e.idItemTabelaPcp = Value(1.0);
        c.muda(e);
        RunDeTeste run(e);
        ValidarEtiqueta(run);
        EXPECT_FALSE(run.validouEtq);
        ASSERT_EQ(run.mensagens.size(), 1u);
        EXPECT_EQ(run.mensagens[0].texto.toStdString(), c.texto.toStdString());
        EXPECT_EQ(run.mensagens[0].fonte, c.fonte);
        EXPECT_TRUE(run.mensagens[0].som);
    }
    // A good record passes every check.
    TEtiqueta ok = caixa(1, 10);
    ok.idItemTabelaPcp = Value(1.0);
    ok.validarDataValidade = true;
    ok.dataProducao = agora;
    ok.utilizaRendimento = true;
    ok.origemProcessoLinha = QStringLiteral("D");
    ok.producao = 1;
    RunDeTeste run(ok);
    ValidarEtiqueta(run);
    EXPECT_TRUE(run.validouEtq) << (run.mensagens.empty() ? "" : qPrintable(run.mensagens[0].texto));
}

TEST_P(Gerador, TracedRawMaterialAndTheReturnBalance) {
    // Receipt 7 and tracing id 70 for product 1.
    exec(QStringLiteral("INSERT INTO zorva_ven.recepcao_produto (id_recepcao_produto, data_recepcao) VALUES (7, '2026-12-10 08:00:00')"));
    exec(QStringLiteral("INSERT INTO zorva_pcp.recepcao_item_rastreado (id_recepcao_item_rastreado, id_recepcao_produto, sequencial_produto) "
                        "VALUES (70, 7, 1)"));
    // 100 kg received as one box of the receipt; 90 kg already produced from it.
    exec(QStringLiteral("INSERT INTO zorva_pcp.lote_entrada (id_lote_entrada, numero_caixa, sequencial_produto, peso, id_item_recepcao_produto, "
                        "id_rastreio_origem) VALUES (800001, 'R1', 1, 100, 1, 70)"));
    exec(QStringLiteral("INSERT INTO zorva_pcp.lote_entrada (id_lote_entrada, numero_caixa, sequencial_produto, peso, id_tabela_pcp, "
                        "id_rastreio_origem) VALUES (800002, 'P1', 1, 90, 101, 70)"));
    TRastreioOrigem r;
    // 100 received minus 90 produced leaves a balance of 10.
    SaldoMateriaPrima(r, 70);
    EXPECT_EQ(r.pesoRecepcionado, 100);
    EXPECT_EQ(r.pesoProduzido, 90);
    EXPECT_EQ(r.saldoProduzir, 10);
    EXPECT_EQ(r.idOrdemRecebimento, 7);
    EXPECT_EQ(r.unidadeMedida, QStringLiteral("KG"));
    TEtiqueta e = caixa(1, 10);
    e.idItemTabelaPcp = Value(1.0);
    e.idRastreioOrigem = Value(70.0);
    RunDeTeste run(e);
    ValidarEtiqueta(run);
    // The record's own weight is more than the 10 left, so the check fails with font 18.
    ASSERT_EQ(run.mensagens.size(), 1u);
    EXPECT_EQ(run.mensagens[0].texto,
              QStringLiteral("Atenção! Saldo a produzir insuficiente! Quantidade recepcionada: 100.00 Kg, Quantidade Produzida 90.00 Kg. "
                             "Ordem de Recebimento 7 de 10/12/2026 ID. Rastreio: 70"));
    EXPECT_EQ(run.mensagens[0].fonte, 18);
    // Once the product's unit is switched from kilograms, the balance check no longer fails.
    exec(QStringLiteral("UPDATE zorva_ven.produto SET codigo_unidade_medida = 'UN' WHERE sequencial_produto = 1"));
    RunDeTeste unidades(e);
    ValidarEtiqueta(unidades);
    EXPECT_TRUE(unidades.validouEtq) << "a traced item not in kilograms never fails here";

    // Return labels: the deboning weighings of the order give the balance (these, not the demo's).
    exec(QStringLiteral("DELETE FROM zorva_pec.pesagem_desossa"));
    exec(QStringLiteral("INSERT INTO zorva_pcp.parametros_produto_retorno (id_parametros, sequencial_produto, tipo_peca_retorno) "
                        "VALUES (1, 2, 'TRASEIRO')"));
    exec(QStringLiteral("INSERT INTO zorva_pec.pesagem_desossa (id_pesagem_desossa, id_ordem_producao, sequencial_produto, peso) "
                        "VALUES (1, 1, 1, 50)"));
    exec(QStringLiteral("INSERT INTO zorva_pec.entrada_desossa_retorno (id_entrada_desossa_retorno, id_ordem_producao, peso_retorno) "
                        "VALUES (1, 1, 45)"));
    TEtiqueta ret = caixa(2, 10);
    ret.codigoProduto = QStringLiteral("1002");
    ret.idItemTabelaPcp = Value(2.0);
    ret.etiquetaRetornoMateriaPrima = true;
    ret.pesoRetornoMateriaPrima = 7.25;
    RunDeTeste retorno(ret);
    ValidarEtiqueta(retorno);
    ASSERT_EQ(retorno.mensagens.size(), 1u);
    EXPECT_EQ(retorno.mensagens[0].texto,
              QStringLiteral("Atenção! Não há saldo para realizar o Retorno de Estoque. Para esta operação é necessário que exista ao menos "
                             "2.250Kg lançados na Entrada da Produção !"));
}

TEST_P(Gerador, RemainingPiecesAgainstTheHeadsThatEntered) {
    // Ten heads weighed at deboning for the order (these, not the demo's), eight pieces already boxed
    // (factor 1): two remain.
    exec(QStringLiteral("DELETE FROM zorva_pec.pesagem_desossa"));
    for (int i = 1; i <= 10; ++i)
        exec(QStringLiteral("INSERT INTO zorva_pec.pesagem_desossa (id_pesagem_desossa, id_ordem_producao, sequencial_produto, peso) "
                            "VALUES (%1, 1, 9, 80)")
                 .arg(100 + i));
    // Eight pieces are already boxed for item 1.
    exec(QStringLiteral("INSERT INTO zorva_pcp.lote_entrada (id_lote_entrada, numero_caixa, sequencial_produto, peso, id_tabela_pcp, "
                        "id_item_tabela_pcp, quantidade) VALUES (810001, 'Q1', 1, 20, 101, 1, 8)"));
    TEtiqueta e = caixa(1, 10);
    e.idItemTabelaPcp = Value(1.0);
    e.validaPcPrdRastreabilidade = true;
    e.qtdPC = 3;
    RunDeTeste run(e);
    // Ten heads less the 8 pieces boxed leave 2, so 3 pieces fail here while 2 pass below.
    ValidarEtiqueta(run);
    ASSERT_EQ(run.mensagens.size(), 1u);
    EXPECT_EQ(run.mensagens[0].texto,
              QStringLiteral("Rastreabilidade Ativada para esta OP!\r\rQuantidade de Peças informada (3) ultrapassou a quantidade restante "
                             "possível(2) em Relação a Matéria Prima que Entrou na Produção!"));
    e.qtdPC = 2;
    RunDeTeste cabe(e);
    ValidarEtiqueta(cabe);
    EXPECT_TRUE(cabe.validouEtq);
}

INSTANTIATE_BOTH_BACKENDS(Gerador);
