// One weighing, several labels, on the real station form with the scale simulator and the capture printer, on
// both backends: the box weighed with "Múltiplas Etiquetas" checked, F5, and the quantity dialog answered as
// the operator does (the quantity typed, Enter to print, Esc to cancel, Sair to close). What the station
// recorded is compared with the labels the printer received, read back by the box numbers they print. Also
// the production balance window over the station.

#include "CaixasFixture.h"

#include "U_ImpressaoEtiquetaQuantidade.h"
#include "U_ImpressaoEtiquetaSaldoProducao.h"

#include <QProgressBar>
#include <QStatusBar>

using caixas::espera;
using caixas::Modais;
using caixas::tecla;
using testsupport::MessageLog;

namespace {

QStringList textos(const MessageLog& log) {
    QStringList l;
    for (const MessageRequest& m : log.shown) l << m.text;
    return l;
}

TF_ImpressaoEtiquetaQuantidade* dialogo(QWidget* w) {
    auto* d = qobject_cast<TF_ImpressaoEtiquetaQuantidade*>(w);
    if (!d) ADD_FAILURE() << "not the quantity dialog: " << w->objectName().toStdString();
    return d;
}

// The quantity typed over what the field shows.
void quantidade(TF_ImpressaoEtiquetaQuantidade* d, int n) {
    QApplication::setActiveWindow(d);
    d->nedQtdEtq->setFocus();
    d->nedQtdEtq->selectAll();
    QTest::keyClicks(d->nedQtdEtq, QString::number(n));
}

}  // namespace

class MultiplasEtiquetas : public CaixasFixture {
protected:
    // The station in production on the deboning line with product 1001, replication checked and a box of
    // 20.340 kg ready on the scale.
    TF_ImpressaoEtiquetas* replicacaoPronta(const testsupport::CapturePrinter& impressora) {
        TF_ImpressaoEtiquetas* f = producao(impressora.address());
        if (!f || !produto(f, QStringLiteral("1001"))) return nullptr;
        f->CheckBox1->setChecked(true);
        if (f->estado.replicar != 1 || !poe(f, QStringLiteral("20.340"))) return nullptr;
        liquido_ = f->lblPesoLiq->text().trimmed();
        return f;
    }
    // The net weight of the box on the scale, as the screen showed it when it was confirmed.
    QString liquido_;
    // Every box recorded has exactly one label at the printer, which prints the weighing's net weight; the
    // printer has no other label.
    void umaEtiquetaPorCaixa(const testsupport::CapturePrinter& impressora, const QStringList& caixas) {
        const QStringList todas = etiquetas(impressora);
        EXPECT_EQ(todas.size(), caixas.size()) << "labels printed and boxes recorded";
        for (const QString& n : caixas) {
            const QStringList da = etiquetasDa(todas, n);
            EXPECT_EQ(da.size(), 1) << "labels of box " << n.toStdString();
            if (da.size() == 1) {
                EXPECT_TRUE(
                    da[0].contains(QStringLiteral("Peso Liquido: ") + QString(liquido_).replace(u'.', u',')))
                    << n.toStdString();
            }
        }
    }
    // Replication is over: the switch off, the dialog closed, the station not printing multiple labels.
    static void replicacaoEncerrada(TF_ImpressaoEtiquetas* f) {
        EXPECT_FALSE(f->F_ImpressaoEtiquetaQuantidade->isVisible());
        EXPECT_FALSE(f->CheckBox1->isChecked());
        EXPECT_EQ(f->estado.replicar, 0);
        EXPECT_FALSE(f->estado.multiplas_etiquetas);
        EXPECT_TRUE(f->estado.pesagemAtiva);
    }
};

// A run of 20 labels closed after five of them reached the printer: closing asks the run to stop and the
// dialog stays until the run says it ended (the screen keeps serving the run meanwhile). The label in hand is
// finished; every box recorded has its one label and no label went out without its box; the operator is told
// how many were not made.
TEST_P(MultiplasEtiquetas, ARunClosedMidwayRecordsExactlyTheLabelsPrinted) {
    // A slow printer: each label takes a quarter of a second.
    testsupport::CapturePrinter impressora({QStringLiteral("--delay"), QStringLiteral("250")});
    MessageLog log;
    TF_ImpressaoEtiquetas* f = replicacaoPronta(impressora);
    ASSERT_NE(f, nullptr);
    const double antes = ultimoId();
    int impressasAoFechar = -1;
    bool esperouORun = false;
    {
        Modais m({[&](QWidget* w) {
            TF_ImpressaoEtiquetaQuantidade* d = dialogo(w);
            if (!d) return;
            quantidade(d, 20);
            QTest::keyClick(d->nedQtdEtq, Qt::Key_Return);
            if (!espera([&] { return impressora.jobCount() >= 5; }, 60000)) ADD_FAILURE() << "five labels";
            // From now on the printer is slower still, so that a loaded machine cannot let the run finish
            // before the dialog is closed.
            EXPECT_TRUE(impressora.command(QStringLiteral("delay 2000")));
            impressasAoFechar = impressora.jobCount();
            QTest::mouseClick(d->B_Sair, Qt::LeftButton);
            // The run is still printing: the dialog waits for it without holding the screen.
            esperouORun = d->isVisible() && d->Encerrando();
        }});
        tecla(f, Qt::Key_F5);
    }
    EXPECT_TRUE(esperouORun) << "the dialog closed only after the run ended";
    const QStringList caixas = caixasApos(antes);
    EXPECT_GE(caixas.size(), impressasAoFechar);
    EXPECT_LT(caixas.size(), 20) << "the run stopped";
    umaEtiquetaPorCaixa(impressora, caixas);
    EXPECT_EQ(impressora.droppedCount(), 0);
    EXPECT_EQ(textos(log), QStringList{QStringLiteral("Impressão interrompida: %1 de 20 etiquetas não foram "
                                                      "gravadas nem impressas!")
                                           .arg(20 - caixas.size())});
    EXPECT_EQ(contar(QStringLiteral("SELECT count(*) FROM zorva_pcp.lote_entrada_cancelado")), 0)
        << "no box was begun and dropped";
    replicacaoEncerrada(f);
}

// During a replication the product's order ends and no other order has it: the station stops the run and
// closes the dialog (once the run ended), clears the product and the weights and says so. The boxes recorded
// are those printed.
TEST_P(MultiplasEtiquetas, AProductWithoutAFurtherOrderEndsTheReplication) {
    testsupport::CapturePrinter impressora({QStringLiteral("--delay"), QStringLiteral("250")});
    MessageLog log;
    TF_ImpressaoEtiquetas* f = replicacaoPronta(impressora);
    ASSERT_NE(f, nullptr);
    const double antes = ultimoId();
    bool esperouORun = false;
    {
        Modais m({[&](QWidget* w) {
            TF_ImpressaoEtiquetaQuantidade* d = dialogo(w);
            if (!d) return;
            quantidade(d, 20);
            QTest::keyClick(d->nedQtdEtq, Qt::Key_Return);
            if (!espera([&] { return impressora.jobCount() >= 2; }, 60000)) ADD_FAILURE() << "two labels";
            EXPECT_TRUE(impressora.command(QStringLiteral("delay 2000")));
            // No order has this product.
            f->Edit2->setText(QStringLiteral("987654"));
            f->LocalizaProximaOrdem();
            esperouORun = d->isVisible() && d->Encerrando();
        }});
        tecla(f, Qt::Key_F5);
    }
    EXPECT_TRUE(esperouORun);
    const QStringList caixas = caixasApos(antes);
    EXPECT_GE(caixas.size(), 2);
    EXPECT_LT(caixas.size(), 20);
    umaEtiquetaPorCaixa(impressora, caixas);
    EXPECT_EQ(textos(log),
              (QStringList{QStringLiteral("Produto encerrado e não existente em outra Ordem de Produção!"),
                           QStringLiteral("Impressão interrompida: %1 de 20 etiquetas não foram gravadas nem "
                                          "impressas!")
                               .arg(20 - caixas.size())}));
    EXPECT_TRUE(f->Edit2->text().isEmpty());
    EXPECT_EQ(f->lblPesoLiq->text(), QStringLiteral("0.000"));
    replicacaoEncerrada(f);
}

// A run of three labels: three boxes of the weighing, each its own number and label, the progress and the
// status bar following them; afterwards replication is off and the next weighing prints one label.
TEST_P(MultiplasEtiquetas, EveryLabelOfTheRunIsABoxOfTheWeighing) {
    testsupport::CapturePrinter impressora;
    MessageLog log;
    TF_ImpressaoEtiquetas* f = replicacaoPronta(impressora);
    ASSERT_NE(f, nullptr);
    const double antes = ultimoId();
    QString status;
    int progresso = -1;
    {
        Modais m({[&](QWidget* w) {
            TF_ImpressaoEtiquetaQuantidade* d = dialogo(w);
            if (!d) return;
            EXPECT_EQ(d->nedQtdEtq->value(), 50) << "the company's limit proposed";
            quantidade(d, 3);
            QTest::keyClick(d->nedQtdEtq, Qt::Key_Return);
            EXPECT_EQ(d->Label2->text(), QStringLiteral("Processando Impressão de Etiquetas..."));
            EXPECT_TRUE(d->SpeedButton1->isEnabled());
            EXPECT_TRUE(espera([&] { return d->Execucao() == nullptr; }, 60000)) << "the run ended";
            status = d->BarEtiquetas->currentMessage();
            progresso = d->Gauge1->value();
            EXPECT_EQ(d->qtde_etiquetas, 3);
            QTest::mouseClick(d->B_Sair, Qt::LeftButton);
        }});
        tecla(f, Qt::Key_F5);
    }
    EXPECT_EQ(status, QStringLiteral("Etiquetas Impressas: 3 de 3"));
    EXPECT_EQ(progresso, 3);
    const QStringList caixas = caixasApos(antes);
    ASSERT_EQ(caixas.size(), 3);
    EXPECT_EQ(
        contar(QStringLiteral("SELECT count(*) FROM zorva_pcp.lote_entrada WHERE peso = %1 AND producao = 1")
                   .arg(liquido_)),
        3)
        << "each box of the weighing's net weight " << liquido_.toStdString();
    umaEtiquetaPorCaixa(impressora, caixas);
    EXPECT_EQ(textos(log), QStringList());
    replicacaoEncerrada(f);
    balanca_->script(QStringLiteral("vazia:1"));
    espera([&] { return f->lblPesoBruto->text().trimmed() == u"0.000"; }, 10000);
    EXPECT_FALSE(pesa(f, QStringLiteral("20.340")).isEmpty());
    EXPECT_EQ(caixasApos(antes).size(), 4) << "one more label";
}

// A product returned as one label per piece, under a return lot, with 10 pieces: a replication of 10 labels
// is ten labels of the weighing as confirmed, never the weighing divided by its pieces.
TEST_P(MultiplasEtiquetas, AReplicationOfAsManyLabelsAsPiecesIsNotDividedByThem) {
    comoDono(QStringLiteral(
        "INSERT INTO zorva_pcp.parametros_produto_retorno (id_parametros, sequencial_produto, "
        "tipo_peca_retorno, retorno_mp_etiqueta_por_peca) VALUES (1, 1, 'RET', 1); "
        "INSERT INTO zorva_pec.pesagem_desossa (id_pesagem_desossa, id_ordem_producao, sequencial_produto, "
        "peso) VALUES (900, 1, 2, 100); "
        "UPDATE zorva_pcp.parametro_lote SET retorno_materia_prima = 1, valida_peso = 0, valida_qtde_peca = "
        "0 "
        "WHERE id_parametro_lote = 1;"));
    testsupport::CapturePrinter impressora;
    MessageLog log;
    TF_ImpressaoEtiquetas* f = replicacaoPronta(impressora);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->AdrockSpinEdit1->value(), 10);
    const double antes = ultimoId();
    {
        Modais m({[&](QWidget* w) {
            TF_ImpressaoEtiquetaQuantidade* d = dialogo(w);
            if (!d) return;
            quantidade(d, 10);
            QTest::keyClick(d->nedQtdEtq, Qt::Key_Return);
            EXPECT_TRUE(espera([&] { return d->Execucao() == nullptr; }, 60000)) << "the run ended";
            QTest::mouseClick(d->B_Sair, Qt::LeftButton);
        }});
        tecla(f, Qt::Key_F5);
    }
    const QStringList caixas = caixasApos(antes);
    EXPECT_EQ(caixas.size(), 10);
    EXPECT_EQ(
        contar(QStringLiteral("SELECT count(*) FROM zorva_pcp.lote_entrada WHERE peso = %1").arg(liquido_)),
        10)
        << "each label the weighing's " << liquido_.toStdString() << " kg";
    umaEtiquetaPorCaixa(impressora, caixas);
    replicacaoEncerrada(f);
}

// The quantity against the company's limit (2 here): one more is refused with the limit, an empty quantity is
// refused, Esc with nothing printing only toggles the buttons, a request while the run prints is refused; the
// limit itself is printed.
TEST_P(MultiplasEtiquetas, TheQuantityIsCheckedBeforeAnythingIsPrinted) {
    exec(QStringLiteral(
        "UPDATE zorva_pcp.parametros SET quantidade_max_etiq_multipla = 2 WHERE codigo_empresa = 1"));
    testsupport::CapturePrinter impressora({QStringLiteral("--delay"), QStringLiteral("200")});
    MessageLog log;
    TF_ImpressaoEtiquetas* f = replicacaoPronta(impressora);
    ASSERT_NE(f, nullptr);
    const double antes = ultimoId();
    {
        Modais m({[&](QWidget* w) {
            TF_ImpressaoEtiquetaQuantidade* d = dialogo(w);
            if (!d) return;
            EXPECT_EQ(d->nedQtdEtq->value(), 2);
            EXPECT_FALSE(d->SpeedButton1->isEnabled());
            EXPECT_TRUE(d->B_Sair->isEnabled());
            QTest::keyClick(d->nedQtdEtq, Qt::Key_Escape);
            EXPECT_TRUE(d->isVisible()) << "Esc cancels, it does not close";
            EXPECT_FALSE(d->SpeedButton1->isEnabled());
            EXPECT_TRUE(d->Label2->text().isEmpty());
            quantidade(d, 3);
            QTest::keyClick(d->nedQtdEtq, Qt::Key_Return);
            quantidade(d, 0);
            QTest::keyClick(d->nedQtdEtq, Qt::Key_Return);
            EXPECT_EQ(impressora.jobCount(), 0) << "nothing printed";
            EXPECT_EQ(caixasApos(antes).size(), 0) << "nothing recorded";
            quantidade(d, 2);
            QTest::keyClick(d->nedQtdEtq, Qt::Key_Return);
            QTest::keyClick(d->nedQtdEtq, Qt::Key_Return);
            EXPECT_TRUE(espera([&] { return d->Execucao() == nullptr; }, 60000)) << "the run ended";
            QTest::mouseClick(d->B_Sair, Qt::LeftButton);
        }});
        tecla(f, Qt::Key_F5);
    }
    EXPECT_EQ(textos(log),
              (QStringList{QStringLiteral("A quantidade máxima de etiquetas múltiplas não pode exceder "
                                          "o valor de 2!\rEste parâmetro está definido na guia "
                                          "Etiquetas."),
                           QStringLiteral("Informe a quantidade de Etiquetas!"),
                           QStringLiteral("Processo em andamento !!!\r\rAguarde o encerramento")}));
    if (log.shown.size() == 3) {
        EXPECT_EQ(log.shown[0].fontSize, 15);
        EXPECT_EQ(log.shown[1].fontSize, 25);
        EXPECT_EQ(log.shown[2].fontSize, 25);
        for (const MessageRequest& r : log.shown) EXPECT_EQ(r.sound, QStringLiteral("Erro"));
    }
    const QStringList caixas = caixasApos(antes);
    EXPECT_EQ(caixas.size(), 2);
    umaEtiquetaPorCaixa(impressora, caixas);
    replicacaoEncerrada(f);
}

// Without a company limit nothing is proposed; closing without printing records nothing and ends replication.
TEST_P(MultiplasEtiquetas, WithoutALimitNoQuantityIsProposed) {
    exec(QStringLiteral(
        "UPDATE zorva_pcp.parametros SET quantidade_max_etiq_multipla = 0 WHERE codigo_empresa = 1"));
    testsupport::CapturePrinter impressora;
    MessageLog log;
    TF_ImpressaoEtiquetas* f = replicacaoPronta(impressora);
    ASSERT_NE(f, nullptr);
    const double antes = ultimoId();
    {
        Modais m({[&](QWidget* w) {
            TF_ImpressaoEtiquetaQuantidade* d = dialogo(w);
            if (!d) return;
            EXPECT_EQ(d->QuantidadeMaxima(), 0);
            EXPECT_EQ(d->nedQtdEtq->value(), 0);
            quantidade(d, 60);
            d->B_Sair->setFocus(Qt::TabFocusReason);
            QTest::qWait(50);
            EXPECT_TRUE(log.shown.empty()) << "no limit: any quantity may be typed";
            QTest::mouseClick(d->B_Sair, Qt::LeftButton);
        }});
        tecla(f, Qt::Key_F5);
    }
    EXPECT_EQ(caixasApos(antes).size(), 0);
    EXPECT_EQ(etiquetas(impressora), QStringList());
    EXPECT_EQ(textos(log), QStringList());
    replicacaoEncerrada(f);
    EXPECT_FALSE(f->BitBtn3->isEnabled()) << "the next box is weighed again";
}

// The production balance of the product in force, over the station: shown by its button, refreshed every two
// seconds while shown (a box printed shows in it), its timer stopped when it is closed.
TEST_P(MultiplasEtiquetas, TheBalanceWindowRefreshesWhileItIsShown) {
    testsupport::CapturePrinter impressora;
    MessageLog log;
    TF_ImpressaoEtiquetas* f = producao(impressora.address());
    ASSERT_NE(f, nullptr);
    TF_ImpressaoEtiquetaSaldoProducao* saldo = f->F_SaldoProducao;
    ASSERT_TRUE(f->B_SaldoProducao->isVisible());
    EXPECT_FALSE(f->B_SaldoProducao->isEnabled()) << "no product yet";
    f->B_SaldoProducaoClick();
    EXPECT_FALSE(saldo->isVisible()) << "nothing to show without a product";
    ASSERT_TRUE(produto(f, QStringLiteral("1001")));
    ASSERT_TRUE(f->B_SaldoProducao->isEnabled());
    const double ordem = f->Q_DetalhesProduto.FieldByName(QStringLiteral("ID_TABELA_PCP")).AsFloat();
    const double item = f->Q_DetalhesProduto.FieldByName(QStringLiteral("ID_ITEM_TABELA_PCP")).AsFloat();
    const bool porPeso =
        valor(QStringLiteral(
                  "SELECT tipo_unidade_medida FROM zorva_pcp.item_tabela_pcp WHERE id_item_tabela_pcp = %1")
                  .arg(item))
            .toString() == u"P";
    QTest::mouseClick(f->B_SaldoProducao, Qt::LeftButton);
    ASSERT_TRUE(saldo->isVisible());
    EXPECT_TRUE(saldo->TimerSaldo->isActive());
    EXPECT_EQ(saldo->TimerSaldo->interval(), 2000);
    EXPECT_EQ(saldo->windowTitle(), QStringLiteral("Saldo Produção"));
    EXPECT_EQ(saldo->dbtOrdemProducao->text(), QString::number(ordem));
    const QString planejado = saldo->dbtQuantidadeEstimada->text();
    EXPECT_EQ(saldo->dbtProduzida->text(), QStringLiteral("0.000"));
    EXPECT_EQ(saldo->dbtFaltaProduzir->text(), planejado);
    QTest::mouseClick(f->B_SaldoProducao, Qt::LeftButton);
    EXPECT_EQ(f->findChildren<TF_ImpressaoEtiquetaSaldoProducao*>().size(), 1) << "one window";
    ASSERT_FALSE(pesa(f, QStringLiteral("20.340")).isEmpty());
    const QString produzida = porPeso ? QStringLiteral("20.340") : QStringLiteral("1.000");
    EXPECT_TRUE(espera([&] { return saldo->dbtProduzida->text() == produzida; }, 10000))
        << "refreshed by itself: " << saldo->dbtProduzida->text().toStdString();
    saldo->close();
    EXPECT_FALSE(saldo->TimerSaldo->isActive()) << "no refresh while closed";
    EXPECT_TRUE(textos(log).isEmpty()) << qPrintable(textos(log).join(u'|'));
}

INSTANTIATE_BOTH_BACKENDS(MultiplasEtiquetas);
