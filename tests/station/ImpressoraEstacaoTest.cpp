// The station and its printer, end to end: the real form in production with the scale simulator on a
// pseudo-terminal and the capture printer; boxes weighed and confirmed by keys; what the plant database
// recorded (rows, cancellations with their reasons) checked against the labels the printer took, read back
// by the box numbers they print.

#include "CaixasFixture.h"

#include "Confirmacao.h"
#include "GeradorEtiqueta.h"
#include "Indicadores.h"
#include "Mensagens.h"
#include "RawTcp.h"
#include "RegistroExecucoes.h"
#include "U_ImpressaoEtiquetasMensagem.h"
#include "U_MensagemPadrao.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>

using testsupport::MessageLog;

using estacao_teste::espera;

class ImpressoraEstacao : public CaixasFixture {
protected:
    // A box comes onto the scale: true once the station shows its weight with F5 enabled.
    bool caixa(TF_ImpressaoEtiquetas* f, const QString& kg) {
        balanca_->script(QStringLiteral("vazia:3,oscilando:1.000:1,estabilizando:%1:3,estavel:%1:1").arg(kg));
        return espera([&] { return f->BitBtn3->isEnabled() && f->lblPesoBruto->text().trimmed() == kg; });
    }
    // F5, then the run to its end.
    void confirma(TF_ImpressaoEtiquetas* f) {
        QTest::keyClick(f->Edit2, Qt::Key_F5);
        QPointer<TGeraEtiquetaTesteira> run = f->Confirmacao().v_gera_etiqueta();
        EXPECT_TRUE(espera([&] { return run.isNull(); })) << "the run ended";
    }
    // The box comes off the scale.
    void esvazia(TF_ImpressaoEtiquetas* f) {
        balanca_->script(QStringLiteral("vazia:1"));
        espera([&] { return f->lblPesoBruto->text().trimmed() == u"0.000"; }, 10000);
    }
    QStringList motivosCancelados(double antes) {
        zdb::Query q(&DataModule_Library->Database1);
        q.SetSQL(
            QStringLiteral("SELECT motivo FROM zorva_pcp.lote_entrada_cancelado WHERE id_lote_entrada > "
                           ":antes ORDER BY id_lote_entrada"));
        q.ParamByName(QStringLiteral("antes")).SetAsFloat(antes);
        q.Open();
        QStringList n;
        for (q.First(); !q.Eof(); q.Next()) n << q.Fields(0).AsString();
        return n;
    }
};

// A printer that fails a label, in each way a printer fails, one after the other on one station: the box is
// cancelled with its reason, the operator reads the fault at once and the status bar keeps it in sight, and
// the station is ready for the next box: the weighing on, the next box's weight shown with F5 enabled, and
// that box recorded and labelled once the printer is back.
TEST_P(ImpressoraEstacao, AfterAFailedLabelTheStationIsReadyForTheNextBox) {
    struct Caso {
        const char* oque;
        QStringList args;  // the capture printer's fault; none: nobody listens on the port
        QString motivo;    // how the operator's message ends: what the printer did
        QString outro{};   // or this, where the printer's timing decides
    };
    const std::vector<Caso> casos = {
        // Reset at once: before or after the connection is seen as made.
        {"a printer that refuses",
         {QStringLiteral("--mode"), QStringLiteral("refuse")},
         QStringLiteral("A impressora não recebeu a etiqueta!"),
         QStringLiteral("A impressora não atende!")},
        {"a printer that never reads",
         {QStringLiteral("--mode"), QStringLiteral("stall")},
         QStringLiteral("A impressora não confirmou a etiqueta!")},
        {"a printer out of paper",
         {QStringLiteral("--status"), QStringLiteral("paper-out")},
         QStringLiteral("A impressora está sem etiquetas!")},
        {"a printer nobody listens on", {}, QStringLiteral("A impressora não atende!")},
    };
    testsupport::CapturePrinter boa;
    TF_ImpressaoEtiquetas* f = producao(boa.address());
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(produto(f, QStringLiteral("1001")));
    int impressas = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.oque);
        std::unique_ptr<testsupport::CapturePrinter> falha;
        QString porta;
        if (c.args.isEmpty()) {
            testsupport::CapturePrinter foi;
            porta = foi.address();
        } else {
            falha = std::make_unique<testsupport::CapturePrinter>(c.args);
            porta = falha->address();
        }
        const double antes = ultimoId();
        MessageLog log;
        f->Login()->ComboBox1->setCurrentText(porta);
        ASSERT_TRUE(caixa(f, QStringLiteral("20.340")))
            << "gross " << qPrintable(f->lblPesoBruto->text()) << ", F5 "
            << (f->BitBtn3->isEnabled() ? "enabled" : "disabled");
        confirma(f);
        ASSERT_FALSE(log.shown.empty()) << "the operator is told";
        EXPECT_TRUE(log.shown[0].text.startsWith(QStringLiteral("Problemas ao ")))
            << qPrintable(log.shown[0].text);
        const QString& motivo =
            !c.outro.isEmpty() && log.shown[0].text.endsWith(c.outro) ? c.outro : c.motivo;
        EXPECT_TRUE(log.shown[0].text.endsWith(motivo)) << qPrintable(log.shown[0].text);
        EXPECT_TRUE(caixasApos(antes).isEmpty()) << "no box stays without its label";
        const QStringList motivos = motivosCancelados(antes);
        ASSERT_EQ(motivos.size(), 1) << "the box is cancelled with its reason";
        EXPECT_TRUE(motivos[0].startsWith(QStringLiteral("04-"))) << qPrintable(motivos[0]);
        EXPECT_TRUE(espera(
            [&] { return f->lblImpressora->text().endsWith(QStringLiteral("com falha: ") + motivo); }, 5000))
            << "the status bar keeps the fault in sight: " << qPrintable(f->lblImpressora->text());
        if (falha) {
            EXPECT_EQ(falha->jobCount(), 0);
        }

        // The next box: the station weighs it and, with the printer back, records and labels it.
        esvazia(f);
        f->Login()->ComboBox1->setCurrentText(boa.address());
        ASSERT_TRUE(caixa(f, QStringLiteral("21.500")))
            << "gross " << qPrintable(f->lblPesoBruto->text()) << ", F5 "
            << (f->BitBtn3->isEnabled() ? "enabled" : "disabled");
        confirma(f);
        esvazia(f);
        const QStringList numeros = caixasApos(antes);
        ASSERT_EQ(numeros.size(), 1);
        ++impressas;
        EXPECT_TRUE(QString::fromUtf8(boa.job(impressas)).contains(QStringLiteral("Caixa ") + numeros[0]));
        EXPECT_TRUE(
            espera([&] { return f->lblImpressora->text().endsWith(QStringLiteral(" pronta")); }, 5000))
            << qPrintable(f->lblImpressora->text());
    }
    EXPECT_EQ(boa.jobsBeforeMarker(), impressas) << "one label per recorded box, no other";
}

// Closing the station while confirmed boxes still wait for a slow printer: closing waits for every one of
// them, showing how many labels are still to come, and each box ends recorded and labelled, the ten labels of
// a raw-material return box too (none cut off half-way).
TEST_P(ImpressoraEstacao, ClosingWaitsForEveryConfirmedBoxAndShowsTheCount) {
    testsupport::CapturePrinter lenta({QStringLiteral("--delay"), QStringLiteral("400")});
    exec(
        QStringLiteral("INSERT INTO zorva_pcp.parametros_produto_retorno (id_parametros, sequencial_produto, "
                       "tipo_peca_retorno, retorno_mp_etiqueta_por_peca) VALUES (1, 1, 'TRASEIRO', 1)"));
    exec(
        QStringLiteral("UPDATE zorva_pcp.parametro_lote SET retorno_materia_prima = 1, valida_qtde_peca = 0, "
                       "valida_peso = 0 WHERE numero_lote = 4711"));
    exec(QStringLiteral(
        "UPDATE zorva_pcp.item_tabela_pcp SET qtd_minima_pecas = NULL, qtd_maxima_pecas = NULL "
        "WHERE id_item_tabela_pcp = 1"));
    exec(
        QStringLiteral("INSERT INTO zorva_pec.pesagem_desossa (id_pesagem_desossa, id_ordem_producao, "
                       "sequencial_produto, peso) VALUES (1, 1, 2, 100.000)"));
    MessageLog log;
    TF_ImpressaoEtiquetas* f = producao(lenta.address());
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(produto(f, QStringLiteral("1001")));
    const double antes = ultimoId();
    auto pecas = [&](int n) {
        f->AdrockSpinEdit1->setFocus();
        f->AdrockSpinEdit1->selectAll();
        QTest::keyClicks(f->AdrockSpinEdit1, QString::number(n));
        QTest::keyClick(f->AdrockSpinEdit1, Qt::Key_Tab);
    };
    // Three boxes of one piece, then a return box of ten pieces, confirmed one after the other without
    // waiting for the printer.
    pecas(1);
    int confirmadas = 0;
    for (const char* kg : {"20.340", "21.110", "19.870"}) {
        ASSERT_TRUE(caixa(f, QString::fromLatin1(kg))) << kg;
        QTest::keyClick(f->Edit2, Qt::Key_F5);
        ++confirmadas;
        esvazia(f);
    }
    pecas(10);
    ASSERT_TRUE(caixa(f, QStringLiteral("20.000")));
    QTest::keyClick(f->Edit2, Qt::Key_F5);
    ASSERT_GT(RegistroExecucoes::Ativas(), 0) << "labels still wait for the printer";
    // The station closes: the count of labels still to come is in sight while it waits.
    QStringList vistos;
    QTimer amostra;
    QObject::connect(&amostra, &QTimer::timeout, [&] {
        const QString m = f->StatusBar1->currentMessage();
        if (!m.isEmpty() && (vistos.isEmpty() || vistos.last() != m)) vistos << m;
    });
    amostra.start(10);
    QTest::mouseClick(f->B_Sair, Qt::LeftButton);
    amostra.stop();
    EXPECT_EQ(RegistroExecucoes::Ativas(), 0);
    for (const MessageRequest& m : log.shown) ADD_FAILURE() << "message: " << m.text.toStdString();
    ASSERT_FALSE(vistos.isEmpty()) << "the wait is in sight";
    EXPECT_TRUE(vistos.first().startsWith(QStringLiteral("Aguardando a impressão das caixas confirmadas: ")))
        << qPrintable(vistos.first());
    EXPECT_GT(vistos.size(), 1) << "the count goes down: " << qPrintable(vistos.join(QStringLiteral(" | ")));

    // Every confirmed box recorded, each with its one label; nothing cancelled.
    const QStringList numeros = caixasApos(antes);
    EXPECT_TRUE(motivosCancelados(antes).isEmpty());
    EXPECT_EQ(numeros.size(), confirmadas + 10) << qPrintable(numeros.join(u' '));
    const int trabalhos = lenta.jobsBeforeMarker(30000);
    EXPECT_EQ(trabalhos, numeros.size());
    for (int i = 1; i <= trabalhos; ++i) {
        const QString job = QString::fromUtf8(lenta.job(i));
        int deles = 0;
        for (const QString& n : numeros)
            if (job.contains(QStringLiteral("Caixa ") + n)) ++deles;
        EXPECT_EQ(deles, 1) << "label " << i << " names one recorded box";
    }
}

// The message of a failed label is a real window: when the operator closes it, the keyboard is the station's
// again, in the field it was in. The next product typed where the focus is gets in, and its box is weighed
// and labelled.
TEST_P(ImpressoraEstacao, AfterAFailedLabelsMessageTheKeyboardIsTheStationsAgain) {
    testsupport::CapturePrinter recusa({QStringLiteral("--mode"), QStringLiteral("refuse")});
    testsupport::CapturePrinter boa;
    TF_ImpressaoEtiquetas* f = producao(recusa.address());
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(produto(f, QStringLiteral("1001")));
    ASSERT_TRUE(caixa(f, QStringLiteral("20.340")));
    // The operator reads each message and presses its Ok.
    QStringList lidas;
    QTimer operador;
    QObject::connect(&operador, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* m = qobject_cast<TF_MensagemPadrao*>(w); m && m->isVisible()) {
                lidas << m->lblMsg->text();
                m->btnOk->click();
            }
            if (auto* m = qobject_cast<TF_ImpressaoEtiquetasMensagem*>(w); m && m->isVisible()) {
                lidas << m->Panel1->text();
                m->SpeedButton1->click();
            }
        }
    });
    operador.start(20);
    confirma(f);
    ASSERT_EQ(lidas.size(), 1) << qPrintable(lidas.join(u'|'));
    EXPECT_TRUE(lidas[0].startsWith(QStringLiteral("Problemas ao "))) << qPrintable(lidas[0]);
    EXPECT_EQ(QApplication::activeWindow(), f) << "the station's window has the keyboard";
    QWidget* foco = QApplication::focusWidget();
    ASSERT_EQ(foco, f->Edit2) << "in the product field, where it was";

    // The next product, typed where the focus is, and its box.
    esvazia(f);
    f->Login()->ComboBox1->setCurrentText(boa.address());
    const QString antes = f->Label5->text();
    QTest::keyClick(foco, Qt::Key_A, Qt::ControlModifier);  // the previous code selected, typed over
    QTest::keyClicks(foco, QStringLiteral("1002"));
    QTest::keyClick(foco, Qt::Key_Return);
    EXPECT_TRUE(espera([&] { return !f->Label5->text().isEmpty() && f->Label5->text() != antes; }, 10000))
        << qPrintable(f->Label5->text()) << qPrintable(lidas.join(u'|'));
    const double depois = ultimoId();
    ASSERT_TRUE(caixa(f, QStringLiteral("26.000")));
    confirma(f);
    operador.stop();
    const QStringList numeros = caixasApos(depois);
    ASSERT_EQ(numeros.size(), 1);
    EXPECT_TRUE(QString::fromUtf8(boa.job(1)).contains(QStringLiteral("Caixa ") + numeros[0]));
}

// A network printer's own state is in sight beside the scale's while the station is idle: each fault the
// printer reports shows (text and a red lamp) while it lasts and clears when the printer is ready again;
// asking it prints nothing.
TEST_P(ImpressoraEstacao, TheNetworkPrintersStateIsInSightWhileIdle) {
    qputenv("ZORVA_PRINTER_STATUS_INTERVAL_MS", "200");
    testsupport::CapturePrinter printer;
    TF_ImpressaoEtiquetas* f = producao(printer.address());
    ASSERT_NE(f, nullptr);
    const QString base = QStringLiteral("Impressora: ") + printer.address();
    const QColor verde(46, 204, 64), vermelho(229, 57, 53);
    auto mostra = [&](const QString& fim) {
        return espera([&] { return f->lblImpressora->text() == base + fim; }, 15000);
    };
    ASSERT_TRUE(mostra(QStringLiteral(" pronta"))) << qPrintable(f->lblImpressora->text());
    EXPECT_TRUE(f->LampadaImpressora->Ligada());
    EXPECT_EQ(f->LampadaImpressora->Cor(), verde);
    struct Caso {
        const char* status;
        QString motivo;
    };
    const std::vector<Caso> casos = {
        {"paper-out", QStringLiteral("A impressora está sem etiquetas!")},
        {"paused", QStringLiteral("A impressora está em pausa!")},
        {"head-open", QStringLiteral("A cabeça da impressora está aberta!")},
        {"ribbon-out", QStringLiteral("A impressora está sem fita!")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.status);
        ASSERT_TRUE(printer.command(QStringLiteral("status ") + QString::fromLatin1(c.status)));
        ASSERT_TRUE(mostra(QStringLiteral(" com falha: ") + c.motivo)) << qPrintable(f->lblImpressora->text());
        EXPECT_TRUE(f->LampadaImpressora->Ligada());
        EXPECT_EQ(f->LampadaImpressora->Cor(), vermelho);
        ASSERT_TRUE(printer.command(QStringLiteral("status ok")));
        ASSERT_TRUE(mostra(QStringLiteral(" pronta"))) << qPrintable(f->lblImpressora->text());
        EXPECT_EQ(f->LampadaImpressora->Cor(), verde);
    }
    EXPECT_TRUE(f->lblStatusBalanca->text().startsWith(QStringLiteral("Balança:"))) << "the scale's beside it";
    EXPECT_EQ(printer.droppedCount(), 0);
    EXPECT_EQ(printer.jobsBeforeMarker(), 0) << "asking the printer's state prints nothing";

    // Another port that nobody listens on: the station says so; a port that is no network printer is not
    // asked, and its state is unknown (the lamp off).
    QString foi;
    {
        testsupport::CapturePrinter p;
        foi = p.address();
    }
    f->Login()->ComboBox1->setCurrentText(foi);
    EXPECT_TRUE(espera(
        [&] {
            return f->lblImpressora->text() ==
                   QStringLiteral("Impressora: %1 com falha: A impressora não atende!").arg(foi);
        },
        15000))
        << qPrintable(f->lblImpressora->text());
    f->Login()->ComboBox1->setCurrentText(QStringLiteral("GENERIC"));
    EXPECT_TRUE(espera([&] { return f->lblImpressora->text() == QStringLiteral("Impressora: GENERIC"); }, 15000))
        << qPrintable(f->lblImpressora->text());
    EXPECT_FALSE(f->LampadaImpressora->Ligada());
}

INSTANTIATE_BOTH_BACKENDS(ImpressoraEstacao);
