// The order in force at the real station form, driven by keys on both backends: which order a product goes
// to (an order without priority, a generic order, an item closed meanwhile), what counts as produced, the
// summary's lines, the production lot's button, products refused at entry, the print date and the production
// day. Boxes are read back from their rows and their labels from the capture printer.

#include "CapturePrinter.h"
#include "EstacaoFixture.h"

#include "Confirmacao.h"
#include "EntradaProduto.h"
#include "GeradorEtiqueta.h"
#include "Ordens.h"
#include "RegrasOrdem.h"
#include "U_ImpressaoEtiquetasAlteraLote.h"

#include <QDateEdit>
#include <QElapsedTimer>
#include <QTableView>
#include <QTimer>

using testsupport::MessageLog;
using zdb::Query;
using zdb::Value;

namespace {

QStringList textos(const MessageLog& log) {
    QStringList l;
    for (const MessageRequest& m : log.shown) l << m.text;
    return l;
}

}  // namespace

class OrdensTela : public EstacaoFixture {
protected:
    void SetUp() override {
        EstacaoFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        qputenv("ZORVA_STATION_CONFIRMATION_FLASH_MS", "0");
        MensagensEtiqueta::DefinirExibidor([this](const QString& t, int, bool) { mensagensRun << t; });
    }
    void TearDown() override {
        MensagensEtiqueta::DefinirExibidor({});
        qunsetenv("ZORVA_STATION_CONFIRMATION_FLASH_MS");
        EstacaoFixture::TearDown();
    }
    // The station on a line, printing to `porta`, production started (F1), the product field focused.
    TF_ImpressaoEtiquetas* produz(const QString& porta, double linha = 1) {
        configuraEstacao(porta);
        TF_ImpressaoEtiquetas* f = abreEstacao(linha);
        EXPECT_TRUE(f && f->isVisible());
        QTest::keyClick(f, Qt::Key_F1);
        EXPECT_FALSE(f->B_Producao->isEnabled()) << "production started";
        f->Edit2->setFocus();
        return f;
    }
    // A code typed into the product field, Enter, and the field left as the operator leaves it.
    void digita(TF_ImpressaoEtiquetas* f, const QString& codigo) {
        f->Edit2->setFocus();
        f->Edit2->selectAll();
        QTest::keyClicks(f->Edit2, codigo);
        QTest::keyClick(f->Edit2, Qt::Key_Return);
    }
    // A stable reading of `liquido` kg net on the screen (0.800 kg tare), confirmed with F5.
    void confirma(TF_ImpressaoEtiquetas* f, const QString& liquido) {
        f->lblTara->setText(QStringLiteral("0.800"));
        f->lblPesoLiq->setText(liquido);
        if (f->estado.detalhesProdutoAbertos) {
            f->BitBtn3->setEnabled(true);
            f->LedConfirma->Ligar(true);
        }
        QTest::keyClick(f->Edit2, Qt::Key_F5);
    }
    void esperaRun(TF_ImpressaoEtiquetas* f) {
        QPointer<TGeraEtiquetaTesteira> run = f->Confirmacao().v_gera_etiqueta();
        QElapsedTimer t;
        t.start();
        while (run && t.elapsed() < 60000) QApplication::processEvents(QEventLoop::AllEvents, 5);
        EXPECT_TRUE(run.isNull()) << "the run ended";
        QApplication::processEvents();
    }
    struct Caixa {
        QString numero;
        double ordem = 0, item = 0, peso = 0, processo = 0;
        QDate impressa;
    };
    std::vector<Caixa> caixas() {
        Query q(&DataModule_Library->Database1);
        q.SetSQL(
            QStringLiteral("SELECT numero_caixa, id_tabela_pcp, id_item_tabela_pcp, peso, id_processo, "
                           "data_impressa FROM zorva_pcp.lote_entrada ORDER BY id_lote_entrada"));
        q.Open();
        std::vector<Caixa> r;
        for (q.First(); !q.Eof(); q.Next())
            r.push_back({q.Fields(0).AsString(), q.Fields(1).AsFloat(), q.Fields(2).AsFloat(),
                         q.Fields(3).AsFloat(), q.Fields(4).AsFloat(), q.Fields(5).AsDateTime().date()});
        return r;
    }
    Value um(const QString& sql) {
        Query q(&DataModule_Library->Database1);
        q.SetSQL(sql);
        q.Open();
        return q.IsEmpty() ? Value() : q.Fields(0).GetValue();
    }
    static QStringList coluna(QTableView* g, int c) {
        QStringList l;
        for (int r = 0; g->model() && r < g->model()->rowCount(); ++r)
            l << g->model()->index(r, c).data().toString();
        return l;
    }
    // A box already made on an order item (the summary's terminal is this station).
    void caixaFeita(int id, int sequencial, int ordem, int item, double peso, int processo = 0) {
        exec(QStringLiteral(
                 "INSERT INTO zorva_pcp.lote_entrada (id_lote_entrada, numero_caixa, sequencial_produto, "
                 "peso, id_tabela_pcp, id_item_tabela_pcp, producao, nome_terminal, data_etiqueta, "
                 "id_processo) VALUES (%1, '%2', %3, %4, %5, %6, 1, '%7', sysdate(), %8)")
                 .arg(id)
                 .arg(id, 9, 10, QLatin1Char('0'))
                 .arg(sequencial)
                 .arg(peso)
                 .arg(ordem)
                 .arg(item)
                 .arg(NomeEstacao())
                 .arg(processo == 0 ? QStringLiteral("NULL") : QString::number(processo)));
    }
    // An order of line 1 scheduled for today (origin 'P'), with one item of product 1001 under lot 4711.
    void ordemDeHoje(int id, const QString& prioridade, int item) {
        exec(
            QStringLiteral("INSERT INTO zorva_pcp.tabela_pcp (id_tabela_pcp, id_linha_producao, descricao, "
                           "data_programacao, situacao, origem, prioridade, codigo_empresa, operacao) VALUES "
                           "(%1, 1, 'OP %1', trunc(sysdate()), 'A', 'P', %2, 1, 'PR')")
                .arg(id)
                .arg(prioridade));
        exec(QStringLiteral(
                 "INSERT INTO zorva_pcp.item_tabela_pcp (id_item_tabela_pcp, id_tabela_pcp, "
                 "sequencial_produto, situacao, quantidade_produzir, tolerancia, prioridade_producao, "
                 "fator_rastreabilidade_desossa, tipo_unidade_medida, id_parametro_lote, "
                 "qtd_minima_pecas, qtd_maxima_pecas) VALUES (%1, %2, 1, 'A', 1000, 0, 1, 1, 'P', 1, 10, "
                 "12)")
                 .arg(item)
                 .arg(id));
    }
    QStringList mensagensRun;
};

// A reversed box keeps its production mark but is no production: the item in force is not closed by it, and
// neither this station's summary nor the process grid counts it.
TEST_P(OrdensTela, AReversedBoxIsNoLongerProduced) {
    exec(QStringLiteral(
        "UPDATE zorva_pcp.item_tabela_pcp SET quantidade_produzir = 50, tipo_unidade_medida = 'P' "
        "WHERE id_item_tabela_pcp = 1"));
    caixaFeita(9001, 1, 101, 1, 20);
    caixaFeita(9002, 1, 101, 1, 19);
    caixaFeita(9003, 1, 101, 1, 20);
    DataModule_Library->Database1.connection().callRoutine(
        QStringLiteral("zorva_pcp.pkg_lote_entrada.estorna_lote_entrada"), {Value(9002.0), Value(1.0)});
    ASSERT_EQ(um(QStringLiteral("SELECT producao FROM zorva_pcp.lote_entrada WHERE id_lote_entrada = 9002"))
                  .toInt(),
              1)
        << "a reversal keeps the box's production mark";
    MessageLog log;
    TF_ImpressaoEtiquetas* f = produz(QStringLiteral("127.0.0.1:1"));
    digita(f, QStringLiteral("1001"));
    ASSERT_DOUBLE_EQ(f->Ordens().IdItemTabelaPcp(), 1);
    // The scale's confirmation checks the item first: 40 kg of 50 made.
    f->CheckBox2->setChecked(false);
    f->DisparaConfirmacaoPesagem();
    EXPECT_EQ(
        um(QStringLiteral("SELECT situacao FROM zorva_pcp.item_tabela_pcp WHERE id_item_tabela_pcp = 1"))
            .toString(),
        QStringLiteral("A"));
    EXPECT_EQ(coluna(f->DBCtrlGrid1, 0),
              (QStringList{QStringLiteral("000009003"), QStringLiteral("000009001")}))
        << "the summary lists the boxes made";
    EXPECT_EQ(textos(log), QStringList());
    fechaEstacao();
    login_.reset();
    // On the line with process steps the grid counts what was made.
    exec(QStringLiteral("DELETE FROM zorva_pcp.parametro_balanca_item"));
    exec(QStringLiteral("DELETE FROM zorva_pcp.parametro_balanca"));
    exec(
        QStringLiteral("UPDATE zorva_pcp.item_tabela_pcp SET id_processo = 1, quantidade_produzir = 100, "
                       "tipo_unidade_medida = 'P' WHERE id_item_tabela_pcp = 5"));
    caixaFeita(9101, 1, 106, 5, 30, 1);
    caixaFeita(9102, 1, 106, 5, 25, 1);
    DataModule_Library->Database1.connection().callRoutine(
        QStringLiteral("zorva_pcp.pkg_lote_entrada.estorna_lote_entrada"), {Value(9102.0), Value(1.0)});
    TF_ImpressaoEtiquetas* g = produz(QStringLiteral("127.0.0.1:1"), 6);
    digita(g, QStringLiteral("1001"));
    g->cmbItens->setCurrentIndex(0);
    Q_EMIT g->cmbItens->activated(0);
    EXPECT_EQ(coluna(g->ctrlProdutos, 1), QStringList{QStringLiteral("1001")});
    EXPECT_EQ(coluna(g->ctrlProdutos, 2), QStringList{QStringLiteral("1 CX")});
    EXPECT_EQ(g->txtPercentual->text(), QStringLiteral("30,0 / 100,0 KG"));
}

// Another station closes the item in force: the next confirmation does not record the box in the closed item
// (where its run would only refuse it); the product is entered again for the order that has it now, the
// operator is told, and the next confirmation records the box there, with its label.
TEST_P(OrdensTela, AfterItsItemClosesTheNextBoxGoesToTheOrderThatHasTheProduct) {
    testsupport::CapturePrinter impressora;
    MessageLog log;
    TF_ImpressaoEtiquetas* f = produz(impressora.address());
    digita(f, QStringLiteral("1001"));
    ASSERT_EQ(f->cmbPrioridadeOP->currentText(), QStringLiteral("101 - OP DESOSSA DIÁRIA"));
    ASSERT_EQ(textos(log), QStringList());
    exec(QStringLiteral("UPDATE zorva_pcp.item_tabela_pcp SET situacao = 'C' WHERE id_item_tabela_pcp = 1"));
    confirma(f, QStringLiteral("20.000"));
    EXPECT_TRUE(caixas().empty()) << "nothing recorded in the closed item";
    EXPECT_EQ(
        textos(log),
        QStringList{EntradaProduto::MensagemOrdemSubstituida(QStringLiteral("112 - OP DESOSSA PEÇAS"))});
    EXPECT_EQ(f->cmbPrioridadeOP->currentText(), QStringLiteral("112 - OP DESOSSA PEÇAS"));
    confirma(f, QStringLiteral("20.000"));
    esperaRun(f);
    const std::vector<Caixa> c = caixas();
    ASSERT_EQ(c.size(), 1u) << qPrintable(mensagensRun.join(u'|'));
    EXPECT_DOUBLE_EQ(c[0].ordem, 112);
    EXPECT_DOUBLE_EQ(c[0].item, 13);
    EXPECT_TRUE(QString::fromUtf8(impressora.job(1)).contains(QStringLiteral("Caixa ") + c[0].numero));
    EXPECT_EQ(mensagensRun, QStringList());
}

// Two orders of the day, one without priority: the one with a priority is chosen and listed first, and the
// box goes to it, on both backends.
TEST_P(OrdensTela, AnOrderWithoutPriorityComesLast) {
    exec(QStringLiteral("UPDATE zorva_pcp.item_tabela_pcp SET situacao = 'C' WHERE sequencial_produto = 1"));
    ordemDeHoje(301, QStringLiteral("NULL"), 3011);
    ordemDeHoje(302, QStringLiteral("5"), 3021);
    testsupport::CapturePrinter impressora;
    MessageLog log;
    TF_ImpressaoEtiquetas* f = produz(impressora.address());
    digita(f, QStringLiteral("1001"));
    EXPECT_DOUBLE_EQ(f->estado.vIdTabelaPcP, 302);
    ASSERT_EQ(f->cmbPrioridadeOP->count(), 2);
    EXPECT_EQ(f->cmbPrioridadeOP->itemText(0), QStringLiteral("302 - OP 302"));
    EXPECT_EQ(f->cmbPrioridadeOP->currentText(), QStringLiteral("302 - OP 302"));
    confirma(f, QStringLiteral("20.000"));
    esperaRun(f);
    const std::vector<Caixa> c = caixas();
    ASSERT_EQ(c.size(), 1u) << qPrintable((textos(log) + mensagensRun).join(u'|'));
    EXPECT_DOUBLE_EQ(c[0].ordem, 302);
    EXPECT_DOUBLE_EQ(c[0].item, 3021);
}

// A product whose only active order is generic is entered (no silent stop) and its box goes to that order.
TEST_P(OrdensTela, AProductWhoseOnlyOrderIsGenericIsEntered) {
    exec(QStringLiteral(
        "UPDATE zorva_pcp.item_tabela_pcp SET situacao = 'C' WHERE id_item_tabela_pcp IN (1, 13)"));
    testsupport::CapturePrinter impressora;
    MessageLog log;
    TF_ImpressaoEtiquetas* f = produz(impressora.address());
    digita(f, QStringLiteral("1001"));
    EXPECT_EQ(textos(log), QStringList());
    EXPECT_EQ(f->Label5->text(), QStringLiteral("PICANHA BOVINA RESFRIADA"));
    EXPECT_EQ(f->cmbPrioridadeOP->currentText(), QStringLiteral("111 - OP GENÉRICA DESOSSA"));
    EXPECT_DOUBLE_EQ(f->estado.generica, 1);
    confirma(f, QStringLiteral("20.000"));
    esperaRun(f);
    const std::vector<Caixa> c = caixas();
    ASSERT_EQ(c.size(), 1u) << qPrintable((textos(log) + mensagensRun).join(u'|'));
    EXPECT_DOUBLE_EQ(c[0].ordem, 111);
    EXPECT_DOUBLE_EQ(c[0].item, 11);
    EXPECT_TRUE(QString::fromUtf8(impressora.job(1)).contains(QStringLiteral("Caixa ") + c[0].numero));
}

// A product that finds no order the station can work on says so, also right after production start.
TEST_P(OrdensTela, AProductWithoutAnOrderToWorkOnSaysSo) {
    // The product's only order is scheduled for tomorrow: the search by priority finds it, the list does not.
    exec(QStringLiteral("UPDATE zorva_pcp.item_tabela_pcp SET situacao = 'C' WHERE sequencial_produto = 1"));
    ordemDeHoje(303, QStringLiteral("1"), 3031);
    exec(
        QStringLiteral("UPDATE zorva_pcp.tabela_pcp SET data_programacao = add_days(trunc(sysdate()), 1) "
                       "WHERE id_tabela_pcp = 303"));
    MessageLog log;
    TF_ImpressaoEtiquetas* f = produz(QStringLiteral("127.0.0.1:1"));
    digita(f, QStringLiteral("1001"));
    EXPECT_EQ(textos(log),
              QStringList{QStringLiteral("Não existe OP ativa ou usuário não tem permissão no turno da "
                                         "linha de produção ! Por Favor verifique!")});
    EXPECT_FALSE(f->estado.detalhesProdutoAbertos);
}

// The lot button: disabled by an idle reset and then painted disabled, enabled again by production start;
// its caption names the key that presses it (Alt+F9) in both of its states.
TEST_P(OrdensTela, TheLotButtonAfterAnIdleResetAndItsCaptions) {
    comoDono(
        QStringLiteral("UPDATE zorva_rh.funcionario SET permite_alterar_lote_imp_eqta = 1, "
                       "solicita_senha_altera_lote = 0 WHERE username = 'OPERADOR'"));
    MessageLog log;
    TF_ImpressaoEtiquetas* f = produz(QStringLiteral("127.0.0.1:1"));
    digita(f, QStringLiteral("1001"));
    EXPECT_EQ(f->B_Lote->text(), QStringLiteral("<Alt+F9> Lote"));
    const QColor ativo = f->B_Lote->palette().color(QPalette::Active, QPalette::ButtonText);
    EXPECT_EQ(ativo, QColor(0, 0, 128));
    // A product without order: the station goes idle.
    digita(f, QStringLiteral("9001"));
    ASSERT_EQ(textos(log),
              QStringList{QStringLiteral("Não existe Ordem de Produção ativa para o Produto 9001!")});
    EXPECT_FALSE(f->B_Lote->isEnabled());
    QPushButton referencia;
    EXPECT_EQ(f->B_Lote->palette().color(QPalette::Disabled, QPalette::ButtonText),
              referencia.palette().color(QPalette::Disabled, QPalette::ButtonText))
        << "painted as disabled";
    QTest::keyClick(f, Qt::Key_F1);
    EXPECT_TRUE(f->B_Lote->isEnabled()) << "production start gives it back";
    digita(f, QStringLiteral("1001"));
    // Alt+F9: the operator's lot for the next boxes.
    QString aberto;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<TF_ImpressaoEtiquetasAlteraLote*>(QApplication::activeModalWidget());
        if (!d) return;
        aberto = d->objectName();
        d->Edit1->setText(QStringLiteral("4723"));
        d->SpeedButton2->click();
    });
    QTest::keyClick(f->Edit2, Qt::Key_F9, Qt::AltModifier);
    EXPECT_EQ(aberto, QStringLiteral("F_ImpressaoEtiquetasAlteraLote"));
    EXPECT_EQ(f->Label22->text(), QStringLiteral("4723"));
    EXPECT_EQ(f->B_Lote->text(), QStringLiteral("<Alt+F9> Voltar Lote"));
    QTest::keyClick(f->Edit2, Qt::Key_F9, Qt::AltModifier);
    EXPECT_EQ(f->B_Lote->text(), QStringLiteral("<Alt+F9> Lote"));
    EXPECT_EQ(f->Label22->text(), QStringLiteral("4711")) << "the automatic lot again";
}

// The right to change the lot never filled in is no right: Alt+F9 refuses, no lot dialog opens.
TEST_P(OrdensTela, ANullRightToChangeTheLotIsNoRight) {
    comoDono(
        QStringLiteral("UPDATE zorva_rh.funcionario SET permite_alterar_lote_imp_eqta = NULL, "
                       "solicita_senha_altera_lote = 0 WHERE username = 'OPERADOR'"));
    MessageLog log;
    TF_ImpressaoEtiquetas* f = produz(QStringLiteral("127.0.0.1:1"));
    digita(f, QStringLiteral("1001"));
    QString aberto;
    QTimer::singleShot(500, [&] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            aberto = w->objectName();
            w->close();
        }
    });
    QTest::keyClick(f->Edit2, Qt::Key_F9, Qt::AltModifier);
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 700) QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(aberto, QString()) << "no lot dialog";
    EXPECT_EQ(
        textos(log),
        QStringList{QStringLiteral("O usuário \"OPERADOR\" não possui permissão para alterar o lote!")});
    EXPECT_EQ(f->Label22->text(), QStringLiteral("4711"));
}

// A wrong lot number typed in the lot dialog is refused once each time the operator tries to leave it (Enter
// to the next field, or OK); the dialog stays open for another number.
TEST_P(OrdensTela, AWrongLotNumberIsRefusedOnce) {
    comoDono(
        QStringLiteral("UPDATE zorva_rh.funcionario SET permite_alterar_lote_imp_eqta = 1, "
                       "solicita_senha_altera_lote = 0 WHERE username = 'OPERADOR'"));
    MessageLog log;
    TF_ImpressaoEtiquetas* f = produz(QStringLiteral("127.0.0.1:1"));
    digita(f, QStringLiteral("1001"));
    ASSERT_EQ(textos(log), QStringList());
    const QString recusa = QStringLiteral("Lote inválido ou não permitido para o usuário!");
    struct Saida {
        const char* como;
        std::function<void(TF_ImpressaoEtiquetasAlteraLote*)> sai;
        int tentativas;
    };
    const std::vector<Saida> saidas = {
        {"Enter", [](TF_ImpressaoEtiquetasAlteraLote* d) { QTest::keyClick(d->Edit1, Qt::Key_Return); }, 1},
        {"OK clicked",
         [](TF_ImpressaoEtiquetasAlteraLote* d) { QTest::mouseClick(d->SpeedButton2, Qt::LeftButton); }, 1},
        {"Enter, then OK",
         [](TF_ImpressaoEtiquetasAlteraLote* d) {
             QTest::keyClick(d->Edit1, Qt::Key_Return);
             QTest::mouseClick(d->SpeedButton2, Qt::LeftButton);
         },
         2},
    };
    for (const Saida& s : saidas) {
        SCOPED_TRACE(s.como);
        log.shown.clear();
        int recusas = -1;
        bool aberto = false;
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<TF_ImpressaoEtiquetasAlteraLote*>(QApplication::activeModalWidget());
            if (!d) return;
            QApplication::setActiveWindow(d);
            d->Edit1->setFocus();
            QTest::keyClicks(d->Edit1, QStringLiteral("9999"));
            s.sai(d);
            aberto = d->isVisible();
            recusas = static_cast<int>(textos(log).count(recusa));
            d->SpeedButton1->click();
        });
        QTest::keyClick(f->Edit2, Qt::Key_F9, Qt::AltModifier);
        EXPECT_TRUE(aberto) << "the dialog stays for another number";
        EXPECT_EQ(recusas, s.tentativas) << qPrintable(textos(log).join(u'|'));
        EXPECT_EQ(f->Label22->text(), QStringLiteral("4711"));
    }
}

// A refused box leaves no line in the summary once its run ends: one its run refused (weight out of the lot's
// window) and one cancelled when its label could not be printed.
TEST_P(OrdensTela, ARefusedOrFailedBoxLeavesNoLineInTheSummary) {
    struct Caso {
        const char* oque;
        bool impressora;
        QString peso;
    };
    for (const Caso& c : {Caso{"refused by its run", true, QStringLiteral("60.000")},
                          Caso{"its label not printed", false, QStringLiteral("20.000")}}) {
        SCOPED_TRACE(c.oque);
        std::optional<testsupport::CapturePrinter> impressora;
        if (c.impressora) impressora.emplace();
        MessageLog log;
        TF_ImpressaoEtiquetas* f = produz(impressora ? impressora->address() : QStringLiteral("127.0.0.1:1"));
        digita(f, QStringLiteral("1001"));
        confirma(f, c.peso);
        ASSERT_FALSE(coluna(f->DBCtrlGrid1, 0).isEmpty()) << "the box shows while it is made";
        esperaRun(f);
        EXPECT_TRUE(caixas().empty());
        EXPECT_FALSE(mensagensRun.isEmpty()) << "the operator was told";
        EXPECT_EQ(coluna(f->DBCtrlGrid1, 0), QStringList()) << "no line for a box that was not made";
        fechaEstacao();
        login_.reset();
        exec(QStringLiteral("DELETE FROM zorva_pcp.parametro_balanca_item"));
        exec(QStringLiteral("DELETE FROM zorva_pcp.parametro_balanca"));
        mensagensRun.clear();
    }
}

// A product refused at entry leaves no product in force: the one entered before is not recorded under it.
TEST_P(OrdensTela, ARefusedProductLeavesNoProductInForce) {
    struct Caso {
        const char* oque;
        const char* prepara;
        QString codigo, mensagem;
    };
    const std::vector<Caso> casos = {
        {"a portioned code that does not decode", "", QStringLiteral("F000010010052500050000101X012026"),
         QStringLiteral("Código de Barras de Porcionados inválido!")},
        {"a product without EAN code", "DELETE FROM zorva_ven.produto_ean WHERE sequencial_produto = 2;",
         QStringLiteral("1002"),
         QStringLiteral("É necessário configurar o código EAN no Cadastro de Produto!")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.oque);
        if (*c.prepara) comoDono(QString::fromUtf8(c.prepara));
        MessageLog log;
        TF_ImpressaoEtiquetas* f = produz(QStringLiteral("127.0.0.1:1"));
        digita(f, QStringLiteral("1001"));
        ASSERT_EQ(f->Label5->text(), QStringLiteral("PICANHA BOVINA RESFRIADA"));
        f->BitBtn3->setEnabled(true);
        digita(f, c.codigo);
        EXPECT_EQ(textos(log), QStringList{c.mensagem});
        EXPECT_TRUE(f->Label5->text().isEmpty());
        EXPECT_FALSE(f->estado.detalhesProdutoAbertos);
        EXPECT_FALSE(f->BitBtn3->isEnabled()) << "F5 has nothing to confirm";
        f->lblPesoLiq->setText(QStringLiteral("20.000"));
        QTest::keyClick(f->Edit2, Qt::Key_F5);
        QApplication::processEvents();
        EXPECT_TRUE(caixas().empty());
        EXPECT_EQ(f->Confirmacao().v_gera_etiqueta(), nullptr);
        fechaEstacao();
        login_.reset();
        exec(QStringLiteral("DELETE FROM zorva_pcp.parametro_balanca_item"));
        exec(QStringLiteral("DELETE FROM zorva_pcp.parametro_balanca"));
    }
}

// A print date the operator changed without fixing it is the date of the box confirmed with it (within the
// print-date window); the next box starts from the usual date again.
TEST_P(OrdensTela, AChangedPrintDateIsTheConfirmedBoxsDate) {
    comoDono(QStringLiteral(
        "UPDATE zorva_pcp.linha_producao SET permite_alt_dt_impres_sd_prd = 1 WHERE id_linha_producao = 1; "
        "UPDATE zorva_rh.funcionario SET permite_alterar_data_impressa = 1 WHERE username = 'OPERADOR';"));
    exec(QStringLiteral("UPDATE zorva_pcp.parametros SET dias_limite_producao = 3 WHERE codigo_empresa = 1"));
    testsupport::CapturePrinter impressora;
    MessageLog log;
    TF_ImpressaoEtiquetas* f = produz(impressora.address());
    digita(f, QStringLiteral("1001"));
    ASSERT_TRUE(f->AdrockDateTimeEdit1->isEnabled());
    ASSERT_FALSE(f->cbDataFixa->isChecked());
    // The editor's usual date is the production day (before the day's start hour, the day before).
    const QDate hoje = RegrasOrdem::DiaProducaoAtual(1);
    const QDate ontem = hoje.addDays(-1);
    f->AdrockDateTimeEdit1->setFocus();
    f->AdrockDateTimeEdit1->setDate(ontem);
    f->Edit2->setFocus();
    confirma(f, QStringLiteral("20.000"));
    esperaRun(f);
    const std::vector<Caixa> c = caixas();
    ASSERT_EQ(c.size(), 1u) << qPrintable((textos(log) + mensagensRun).join(u'|'));
    EXPECT_EQ(c[0].impressa, ontem) << "the date the box was confirmed with";
    EXPECT_EQ(textos(log), QStringList());
    EXPECT_EQ(f->AdrockDateTimeEdit1->date(), hoje) << "not fixed: the next box starts from the production day";
}

// The production day is the database server's: a workstation whose clock is still before the day's start
// while the server's is past it produces for the server's day; the start hour is a time ("6:00" is before
// "10:00").
TEST_P(OrdensTela, TheProductionDayIsTheServersDay) {
    exec(QStringLiteral("UPDATE zorva_pcp.parametros SET hora_inicio_dia = '6:00' WHERE codigo_empresa = 1"));
    const QDate dia(2026, 3, 10);
    Relogio::Define([&] { return QDateTime(dia, QTime(5, 30)); });
    Relogio::DefineServidor([&] { return QDateTime(dia, QTime(10, 0)); });
    MessageLog log;
    TF_ImpressaoEtiquetas* f = produz(QStringLiteral("127.0.0.1:1"));
    digita(f, QStringLiteral("1001"));
    EXPECT_EQ(RegrasOrdem::DiaProducaoAtual(1), dia);
    EXPECT_EQ(f->estado.data_producao.toDateTime().date(), dia);
    EXPECT_EQ(f->AdrockDateTimeEdit1->date(), dia);
}

TEST(OrdensDiaHora, TheDayStartIsATimeOfDayNotText) {
    const QDate d(2026, 3, 10);
    struct Caso {
        QTime hora;
        const char* inicio;
        QDate dia;
    };
    for (const Caso& c : {Caso{QTime(10, 0), "6:00", d}, Caso{QTime(5, 59), "6:00", d.addDays(-1)},
                          Caso{QTime(6, 0), "6:00", d}, Caso{QTime(9, 0), "10:00", d.addDays(-1)},
                          Caso{QTime(10, 0), "10:00:00", d}, Caso{QTime(1, 0), "xx", d}}) {
        SCOPED_TRACE(c.hora.toString().toStdString() + " / " + c.inicio);
        EXPECT_EQ(RegrasOrdem::DiaProducao(QDateTime(d, c.hora), QString::fromLatin1(c.inicio)), c.dia);
    }
}

// The demo line with process steps weighs: its order's item belongs to the first process.
TEST_P(OrdensTela, TheDemoLineWithProcessStepsWeighs) {
    testsupport::CapturePrinter impressora;
    MessageLog log;
    TF_ImpressaoEtiquetas* f = produz(impressora.address(), 6);
    ASSERT_FALSE(f->pnlProcesso->isHidden());
    digita(f, QStringLiteral("1001"));
    EXPECT_EQ(textos(log), QStringList());
    confirma(f, QStringLiteral("20.000"));
    esperaRun(f);
    const std::vector<Caixa> c = caixas();
    ASSERT_EQ(c.size(), 1u) << qPrintable((textos(log) + mensagensRun).join(u'|'));
    EXPECT_DOUBLE_EQ(c[0].ordem, 106);
    EXPECT_DOUBLE_EQ(c[0].processo, 1);
    EXPECT_TRUE(QString::fromUtf8(impressora.job(1)).contains(QStringLiteral("Caixa ") + c[0].numero));
}

// On a line with process steps the box records the grouping of the line's process row, and is of a grouped
// production only when another of the line's processes shares that grouping.
TEST_P(OrdensTela, TheBoxRecordsItsProcessGroupingAndWhetherItIsShared) {
    struct Caso {
        const char* agrupar;  // of the line's processes 1, 2 and 3 (process 1 is the station's)
        const char* agrupado;
        int partilhado;
    };
    const Caso casos[] = {{"0, 0, 0", "0", 1}, {"1, 0, 0", "1", 0}, {"1, 0, 1", "1", 1}, {"2, 1, 0", "2", 0}};
    testsupport::CapturePrinter impressora;
    MessageLog log;
    TF_ImpressaoEtiquetas* f = produz(impressora.address(), 6);
    ASSERT_FALSE(f->pnlProcesso->isHidden());
    ASSERT_DOUBLE_EQ(login().IdProcesso(), 1);
    int n = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.agrupar);
        const QStringList a = QString::fromLatin1(c.agrupar).split(QStringLiteral(", "));
        for (int p = 0; p < 3; ++p)
            exec(QStringLiteral("UPDATE zorva_pcp.linha_producao_processo SET agrupar = %1 "
                                "WHERE id_linha_producao = 6 AND id_processo = %2")
                     .arg(a[p])
                     .arg(p + 1));
        digita(f, QStringLiteral("1001"));
        confirma(f, QStringLiteral("20.000"));
        esperaRun(f);
        ASSERT_EQ(um(QStringLiteral("SELECT count(*) FROM zorva_pcp.lote_entrada")).toInt(), ++n)
            << qPrintable((textos(log) + mensagensRun).join(u'|'));
        Query q(&DataModule_Library->Database1);
        q.SetSQL(
            QStringLiteral("SELECT agruparprocesso, utiliza_processo_producao, id_processo, numero_caixa "
                           "FROM zorva_pcp.lote_entrada ORDER BY id_lote_entrada DESC"));
        q.Open();
        EXPECT_EQ(q.Fields(0).AsString(), QString::fromLatin1(c.agrupado));
        EXPECT_EQ(q.Fields(1).AsInteger(), c.partilhado);
        EXPECT_DOUBLE_EQ(q.Fields(2).AsFloat(), 1);
        EXPECT_TRUE(
            QString::fromUtf8(impressora.job(n)).contains(QStringLiteral("Caixa ") + q.Fields(3).AsString()))
            << "the box is labelled";
    }
    EXPECT_EQ(textos(log), QStringList());
}

INSTANTIATE_BOTH_BACKENDS(OrdensTela);
