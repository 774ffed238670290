// The station form: start-up, the ready and idle states, production start, keys, the line layout and the
// industrial container tare, driven by named controls on both backends.

#include "EstacaoFixture.h"
#include "RegrasOrdem.h"

#include "GeradorEtiqueta.h"
#include "RegistroExecucoes.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <QDateEdit>
#include <QFrame>
#include <QGroupBox>
#include <QStatusBar>
#include <QTableView>

using testsupport::MessageLog;

// An empty subclass gives these tests their own suite name. INSTANTIATE_BOTH_BACKENDS at the end
// instantiates it, and each test starts from the fixture's SetUp, with the module's Database1 on
// the test connection.
class Estacao : public EstacaoFixture {};

TEST_P(Estacao, StartUpOnADeboningLine) {
    configuraEstacao();
    // The log collects every message shown while it is in scope. An empty log at the end of
    // start-up proves no warning was raised.
    MessageLog log;
    TF_ImpressaoEtiquetas* f = abreEstacao(1);
    // abreEstacao shows the form only when FormShow returns true. Stopping here keeps the later
    // checks from reading a form that never opened.
    ASSERT_TRUE(f->isVisible());
    EXPECT_TRUE(log.shown.empty());
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Saída da Produção"));
    EXPECT_EQ(f->Label15->text(), QStringLiteral("Desossa"));
    EXPECT_EQ(f->estado.Origem, QStringLiteral("P"));
    EXPECT_EQ(f->estado.Operacao, QStringLiteral("PR"));
    EXPECT_EQ(f->estado.tipo_movimento, 10);
    EXPECT_EQ(f->estado.v_especieMovimento, QStringLiteral("PRD"));
    EXPECT_EQ(f->estado.v_especieReprocessamento, QStringLiteral("REP"));
    EXPECT_EQ(f->estado.v_especieReclassificacao, QStringLiteral("RCL"));
    EXPECT_EQ(f->estado.nomeTerminal, NomeEstacao());
    EXPECT_EQ(f->estado.vEmpresaEtiqueta, QStringLiteral("7"));
    EXPECT_EQ(f->Label14->text(), QStringLiteral("OPERADOR"));
    EXPECT_EQ(f->AdrockDateTimeEdit1->date(), DataServidor().date());
    EXPECT_TRUE(f->B_Producao->isEnabled());
    EXPECT_EQ(f->B_Producao->text(), QStringLiteral("<F1> Pr&odução"));
    EXPECT_FALSE(f->Edit2->isEnabled());
    EXPECT_FALSE(f->AdrockSpinEdit1->isEnabled());
    EXPECT_FALSE(f->AdrockDateTimeEdit1->isEnabled()) << "the date changes only when asked";
    EXPECT_TRUE(f->BitBtn3->isEnabled()) << "deboning lines keep the confirmation";
    EXPECT_TRUE(f->B_SegundaVia->isEnabled());
    EXPECT_FALSE(f->B_Estorno->isEnabled()) << "the operator may reverse the last label only";
    EXPECT_TRUE(f->b_EstornaUltimaEtiqueta->isEnabled());
    EXPECT_FALSE(f->CheckBox5->isVisible()) << "the operator does not weigh by standard weight";
    EXPECT_FALSE(f->pnlParar->isVisible());
    EXPECT_FALSE(f->pnlProcesso->isVisible());
    EXPECT_TRUE(f->B_SaldoProducao->isVisible()) << "the production balance of a line without steps";
    EXPECT_FALSE(f->B_SaldoProducao->isEnabled()) << "until a product is entered";
    EXPECT_EQ(f->lblConfirmaPesagem->text(), QStringLiteral("Pesagem\nRealizada"));
    // configuraEstacao inserted exactly one item, so exactly one scale is counted.
    EXPECT_EQ(f->Balancas().QuantidadeBalancas(), 1);
    EXPECT_TRUE(f->lblStatusBalanca->text().startsWith(QStringLiteral("Balança:")));
    EXPECT_TRUE(f->lblStatusBalanca->isVisible()) << "the devices' state in sight";
    // The port passed to configuraEstacao reaches the printer label unchanged.
    EXPECT_TRUE(f->lblImpressora->text().startsWith(QStringLiteral("Impressora: 127.0.0.1:1")))
        << qPrintable(f->lblImpressora->text());
    // While the station is open, the format gives a dot separator. After fechaEstacao deletes the
    // form, the comma returns, so the form's lifetime sets and restores the number format.
    EXPECT_EQ(FormatarNumero(QStringLiteral("0.000"), 2.5), QStringLiteral("2.500"));
    fechaEstacao();
    EXPECT_EQ(FormatarNumero(QStringLiteral("0.000"), 2.5), QStringLiteral("2,500"))
        << "the plant's format after the station";
}

TEST_P(Estacao, TheConfirmationAtStartUpByProcessType) {
    configuraEstacao();
    comoDono(QStringLiteral(
        "UPDATE zorva_rh.funcionario SET imprimir_etiqueta_embutidos = 1, imprimir_etiq_industrializado = 1 "
        "WHERE username = 'OPERADOR'; INSERT INTO zorva_pcp.usuario_linha_producao (id_linha_producao, "
        "usuario) "
        "VALUES (4, 'OPERADOR'), (5, 'OPERADOR');"));
    // Each case holds the line id, the caption Label15 must show, and whether the confirmation
    // button BitBtn3 starts enabled.
    struct Caso {
        double linha;
        QString rotulo;
        bool confirma;
    };
    for (const Caso& c :
         {Caso{1, QStringLiteral("Desossa"), true}, Caso{4, QStringLiteral("Embutidos"), true},
          Caso{2, QStringLiteral("Miúdos"), false}, Caso{3, QStringLiteral("Tendal"), false},
          Caso{5, QStringLiteral("Industrializados"), false}}) {
        SCOPED_TRACE(c.rotulo.toStdString());
        MessageLog log;
        TF_ImpressaoEtiquetas* f = abreEstacao(c.linha);
        EXPECT_EQ(f->Label15->text(), c.rotulo);
        EXPECT_EQ(f->BitBtn3->isEnabled(), c.confirma);
        EXPECT_EQ(f->LedConfirma->Ligada(), false);
        // abreEstacao assigns a new form to estacao_ without deleting the old one. Closing here
        // keeps a single live form per case, with F_ImpressaoEtiquetas pointing at it.
        fechaEstacao();
    }
}

TEST_P(Estacao, ReversalButtonsByTheUsersPermission) {
    configuraEstacao();
    struct Caso {
        const char* tipo;
        bool estorno, ultima;
    };
    // 'T' enables both reversal buttons, 'U' only the last-label reversal, and 'N' neither.
    for (const Caso c : {Caso{"T", true, true}, Caso{"U", false, true}, Caso{"N", false, false}}) {
        SCOPED_TRACE(c.tipo);
        // The permission changes before each form opens. abreEstacao closes and reopens
        // Q_DireitosUsuarioEstorno every time, so each case reads its own value.
        comoDono(
            QStringLiteral("UPDATE zorva_pcp.parametro_usuario_estorno SET tipo_permissao_estorno = '%1' "
                           "WHERE usuario = 'OPERADOR';")
                .arg(QString::fromLatin1(c.tipo)));
        TF_ImpressaoEtiquetas* f = abreEstacao(1);
        EXPECT_EQ(f->B_Estorno->isEnabled(), c.estorno);
        EXPECT_EQ(f->b_EstornaUltimaEtiqueta->isEnabled(), c.ultima);
        // The idle state turns both buttons off whatever the permission.
        f->Habilita_Desabilita_Botoes(false);
        EXPECT_FALSE(f->B_Estorno->isEnabled());
        EXPECT_FALSE(f->b_EstornaUltimaEtiqueta->isEnabled());
        // Returning to the ready state restores exactly what the permission allows; it does not
        // simply enable both buttons.
        f->Habilita_Desabilita_Botoes(true);
        EXPECT_EQ(f->B_Estorno->isEnabled(), c.estorno);
        EXPECT_EQ(f->b_EstornaUltimaEtiqueta->isEnabled(), c.ultima);
        fechaEstacao();
    }
}

TEST_P(Estacao, NoScaleWarnsAndDisablesProductionStart) {
    // With zero items, the loop in configuraEstacao inserts no scale rows, so the station has a
    // printer but no scale.
    configuraEstacao(QStringLiteral("LPT1"), 0);
    MessageLog log;
    bool abriu = false;
    TF_ImpressaoEtiquetas* f = abreEstacao(1, &abriu);
    // FormShow still returns true, so abriu is set and the form is shown despite the warning.
    EXPECT_TRUE(abriu) << "the station opens; it can only be left";
    ASSERT_EQ(log.shown.size(), 1u);
    EXPECT_EQ(log.shown[0].kind, MessageRequest::Kind::Warning);
    EXPECT_EQ(log.shown[0].text,
              QStringLiteral("ATENÇÃO! Não existem balanças parametrizadas. Por favor verifique."));
    EXPECT_FALSE(f->B_Producao->isEnabled());
    // F1 is the production key, as the button caption shows. The spy proves the disabled button
    // takes no click from it, so weighing never starts.
    QSignalSpy cliques(f->B_Producao, &QPushButton::clicked);
    QTest::keyClick(f, Qt::Key_F1);
    EXPECT_EQ(cliques.count(), 0);
    EXPECT_FALSE(f->estado.pesagemAtiva);
    EXPECT_EQ(f->lblStatusBalanca->text(), QStringLiteral("Balança: nenhuma parametrizada"));
}

TEST_P(Estacao, AStationWithoutSerialPorts) {
    // The third argument sets terminal_sem_porta_serial to 1 for this station's row.
    configuraEstacao(QStringLiteral("LPT1"), 1, 1);
    // A weight file and a serial reader are configured, so the checks below show that the
    // no-serial-ports flag overrides both.
    exec(QStringLiteral("UPDATE zorva.config_zorva SET arquivo_balanca = '/tmp/peso.txt'"));
    exec(QStringLiteral(
        "UPDATE zorva_pcp.parametro_balanca SET tipo_leitor = 'S', porta_leitor = '/nao/existe/leitor'"));
    TF_ImpressaoEtiquetas* f = abreEstacao(1);
    EXPECT_FALSE(f->b_Liga->isVisible());
    EXPECT_FALSE(f->estado.parametrizado);
    EXPECT_FALSE(f->Balancas().ListaMontada()) << "no device list";
    EXPECT_FALSE(f->Balancas().PortaLeitorAberta());
    // Production still starts without any device list.
    f->B_Producao->click();
    EXPECT_TRUE(f->estado.pesagemAtiva);
    EXPECT_FALSE(f->Balancas().PortaBalancaAberta()) << "production start opens no port either";
    // The form is closed before the rows change, so the next form reads the new settings during
    // its own start-up.
    fechaEstacao();
    // With serial ports and a weight file the switch shows.
    exec(QStringLiteral(
        "UPDATE zorva_pcp.parametro_balanca SET terminal_sem_porta_serial = 0, tipo_leitor = NULL"));
    // With the flag cleared and no reader type, the same weight file now shows the switch and
    // builds the device list.
    TF_ImpressaoEtiquetas* g = abreEstacao(1);
    EXPECT_TRUE(g->b_Liga->isVisible());
    EXPECT_TRUE(g->estado.parametrizado);
    EXPECT_TRUE(g->Balancas().ListaMontada());
}

TEST_P(Estacao, ProductionStartAndTheReadyAndIdleStates) {
    configuraEstacao();
    TF_ImpressaoEtiquetas* f = abreEstacao(1);
    // Holding Shift does not stop F1 from starting production.
    QTest::keyClick(f, Qt::Key_F1, Qt::ShiftModifier);
    EXPECT_TRUE(f->estado.pesagemAtiva);
    EXPECT_TRUE(f->estado.producao);
    EXPECT_TRUE(f->estado.pesagem.Nova_Pesagem);
    EXPECT_FALSE(f->B_Producao->isEnabled());
    EXPECT_TRUE(f->Edit2->isEnabled());
    EXPECT_TRUE(f->SpeedButton1->isEnabled());
    EXPECT_TRUE(f->AdrockSpinEdit1->isEnabled()) << "the line asks for the pieces";
    EXPECT_TRUE(f->edtEtiqueta->isEnabled());
    EXPECT_FALSE(f->BitBtn3->isEnabled()) << "the confirmation waits for a product";
    EXPECT_FALSE(f->AdrockDateTimeEdit1->isEnabled()) << "the date changes only when asked";
    EXPECT_TRUE(f->b_Liga->isChecked()) << "without automatic weighing the switch is on";
    // Production start leaves the focus on the product field, Edit2.
    EXPECT_EQ(QApplication::focusWidget(), f->Edit2);

    // The false argument means idle: AbortaProcesso is set, production start is enabled again, and
    // the entry fields are disabled.
    f->Habilita_Desabilita_Botoes(false);
    EXPECT_TRUE(f->estado.AbortaProcesso);
    EXPECT_TRUE(f->B_Producao->isEnabled());
    EXPECT_FALSE(f->Edit2->isEnabled());
    // BitBtn3 may stay enabled while idle only when RegrasEstacao keeps the confirmation always
    // enabled for process type "D".
    EXPECT_TRUE(f->BitBtn3->isEnabled() == false ||
                RegrasEstacao::ConfirmacaoSempreHabilitada(QStringLiteral("D")));
    EXPECT_FALSE(f->B_Lote->isEnabled());
    EXPECT_FALSE(f->B_UltimaEtiqueta->isEnabled());
    // The true argument means ready: the abort flag is cleared and the buttons are enabled again.
    f->Habilita_Desabilita_Botoes(true);
    EXPECT_FALSE(f->estado.AbortaProcesso);
    EXPECT_TRUE(f->Edit2->isEnabled());
    // The confirmation is enabled here even with no product entered, unlike right after production
    // start.
    EXPECT_TRUE(f->BitBtn3->isEnabled());
    EXPECT_TRUE(f->B_Lote->isEnabled());
    EXPECT_TRUE(f->B_UltimaEtiqueta->isEnabled());
    EXPECT_FALSE(f->AdrockDateTimeEdit1->isEnabled()) << "the date is changed only when asked";
    // The date edit follows Checkbox_Data. The ready state enables it only once the box is enabled
    // and checked.
    f->Checkbox_Data->setEnabled(true);
    f->Checkbox_Data->setChecked(true);
    f->Habilita_Desabilita_Botoes(true);
    EXPECT_TRUE(f->AdrockDateTimeEdit1->isEnabled());
}

// Each key of the map clicks its button (or moves the focus), and only with the modifiers it takes. The keys
// of actions the station does not have yet click nothing and say so on the status bar.
TEST_P(Estacao, TheKeyMap) {
    configuraEstacao();
    // Stop control is turned on so pnlParar and b_parar are shown and F12 has a button to click.
    exec(QStringLiteral("UPDATE zorva_pcp.parametros SET utiliza_controle_paradas = 1"));
    exec(
        QStringLiteral("UPDATE zorva_pcp.linha_producao SET localiza_op_said_prod_codbarra = 1 WHERE "
                       "id_linha_producao = 1"));
    // Permission 'T' enables both reversal buttons, so F11 and Alt+F11 can each click theirs.
    comoDono(
        QStringLiteral("UPDATE zorva_pcp.parametro_usuario_estorno SET tipo_permissao_estorno = 'T' WHERE "
                       "usuario = 'OPERADOR';"));
    // The operator may not change the lot here: Alt+F9's click only shows the refusal, answered below.
    comoDono(
        QStringLiteral("UPDATE zorva_rh.funcionario SET permite_alterar_lote_imp_eqta = 0 WHERE username = "
                       "'OPERADOR'"));
    testsupport::MessageLog log;
    TF_ImpressaoEtiquetas* f = abreEstacao(1);
    // Production start is called directly, then the ready state is set and B_Tara is forced on.
    // B_Tara is otherwise disabled without an industrial container product, so every mapped button
    // can now take a click.
    f->B_ProducaoClick();
    f->Habilita_Desabilita_Botoes(true);
    f->B_Tara->setEnabled(true);
    ASSERT_TRUE(f->pnlEtiqueta->isVisible());
    EXPECT_TRUE(f->pnlParar->isVisible()) << "the company records production stops";
    // No case in the list sets indisponivel, so each case expects an empty status bar.
    struct Caso {
        const char* nome;
        int tecla;
        Qt::KeyboardModifiers mods;
        QPushButton* botao;  // the button clicked; null: an action not available, said on the status bar
        QPushButton* indisponivel = nullptr;
    };
    // The modifiers must match exactly: Alt+F6 clicks B_Tara, while plain F6 and Ctrl+Alt+F6 click
    // nothing. Adding Shift to Alt+F11 makes the key click B_Estorno, as plain F11 does.
    const std::vector<Caso> casos = {
        {"F2", Qt::Key_F2, Qt::NoModifier, f->btnProduto},
        // Without an order item with pallets the pallet panel is hidden: F4 and F6 click nothing, say nothing.
        {"F4", Qt::Key_F4, Qt::ControlModifier, nullptr},
        {"F5", Qt::Key_F5, Qt::AltModifier, f->BitBtn3},
        {"Alt+F6", Qt::Key_F6, Qt::AltModifier, f->B_Tara},
        {"F6", Qt::Key_F6, Qt::NoModifier, nullptr},
        {"Ctrl+Alt+F6", Qt::Key_F6, Qt::AltModifier | Qt::ControlModifier, nullptr},
        {"F8", Qt::Key_F8, Qt::NoModifier, f->B_UltimaEtiqueta},
        {"Alt+F9", Qt::Key_F9, Qt::AltModifier, f->B_Lote},
        {"F9", Qt::Key_F9, Qt::NoModifier, f->btnLerPreEtiqueta},
        {"F10", Qt::Key_F10, Qt::NoModifier, f->B_SegundaVia},
        {"Alt+F11", Qt::Key_F11, Qt::AltModifier, f->b_EstornaUltimaEtiqueta},
        {"F11", Qt::Key_F11, Qt::NoModifier, f->B_Estorno},
        {"Shift+Alt+F11", Qt::Key_F11, Qt::AltModifier | Qt::ShiftModifier, f->B_Estorno},
        {"F12", Qt::Key_F12, Qt::NoModifier, f->b_parar},
    };
    // There is one spy per distinct button, so espioes[i] always pairs with botoes[i].
    std::vector<std::unique_ptr<QSignalSpy>> espioes;
    QList<QPushButton*> botoes;
    // Each non-null button is collected once, in the order it first appears in the cases.
    for (const Caso& c : casos)
        for (QPushButton* b : {c.botao, c.indisponivel})
            if (b && !botoes.contains(b)) botoes << b;
    for (QPushButton* b : botoes) espioes.push_back(std::make_unique<QSignalSpy>(b, &QPushButton::clicked));
    // The operations some keys start open their dialogs (the password check, the label identification): each
    // is closed unanswered.
    QTimer fecha;
    // Every 20 ms the timer rejects the active modal dialog, if there is one. A key whose click
    // opens a dialog therefore returns to the test instead of blocking keyClick.
    QObject::connect(&fecha, &QTimer::timeout, [] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->reject();
    });
    fecha.start(20);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The spies and the status bar are cleared for each case, so the counts and the message
        // belong to this key alone.
        for (auto& e : espioes) e->clear();
        f->StatusBar1->clearMessage();
        // The keys go to Edit2, the focused field, not to the form itself.
        QTest::keyClick(f->Edit2, static_cast<Qt::Key>(c.tecla), c.mods);
        // Every button other than the expected one must show zero clicks, so a wrong or extra
        // click fails the case. A null botao expects zeros everywhere.
        for (int i = 0; i < botoes.size(); ++i)
            EXPECT_EQ(espioes[static_cast<size_t>(i)]->count(), botoes[i] == c.botao ? 1 : 0)
                << qPrintable(botoes[i]->objectName());
        if (c.indisponivel) {
            // The mnemonic ampersand is removed and the spacing collapsed, so the text matches the
            // caption as the status bar words it.
            QString legenda = c.indisponivel->text();
            legenda.remove(u'&');
            EXPECT_EQ(f->StatusBar1->currentMessage(),
                      QStringLiteral("Função não disponível nesta estação: ") + legenda.simplified());
        } else {
            EXPECT_EQ(f->StatusBar1->currentMessage(), QString());
        }
    }
    // The timer is stopped so it cannot reject a dialog during the focus checks that follow.
    fecha.stop();
    QApplication::setActiveWindow(f);  // back from the dialogs
    // F1 clicks production start only while it is enabled; F3 and F7 move the focus.
    f->Habilita_Desabilita_Botoes(false);
    QTest::keyClick(f, Qt::Key_F1);
    EXPECT_TRUE(f->estado.pesagemAtiva);
    EXPECT_FALSE(f->B_Producao->isEnabled());
    // A product code is filled in first, because the pieces field refuses the focus while the
    // product is empty, as the Return check further down shows.
    f->Edit2->setText(QStringLiteral("1001"));  // the pieces are given for a product
    QTest::keyClick(f->Edit2, Qt::Key_F3);
    EXPECT_EQ(QApplication::focusWidget(), f->AdrockSpinEdit1);
    QTest::keyClick(f->AdrockSpinEdit1, Qt::Key_F7);
    EXPECT_EQ(QApplication::focusWidget(), f->edtEtiqueta);
    // From the label field, F2 brings the focus back to Edit2.
    QTest::keyClick(f->edtEtiqueta, Qt::Key_F2);
    EXPECT_EQ(QApplication::focusWidget(), f->Edit2);
    // Enter in the empty product field goes on to the pieces, which want a product first: the focus comes
    // back; Esc does not close the station.
    f->Edit2->clear();
    // The log is cleared so that only the message from Return is counted.
    log.shown.clear();
    QTest::keyClick(f->Edit2, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), f->Edit2);
    ASSERT_EQ(log.shown.size(), 1u);
    // The message breaks its line with a carriage return, not a newline.
    EXPECT_EQ(log.shown[0].text,
              QStringLiteral("Operação não permitida!\rInforme o produto que será produzido."));
    // Escape in the product field leaves the station open.
    QTest::keyClick(f->Edit2, Qt::Key_Escape);
    EXPECT_TRUE(f->isVisible());
}

// The buttons of actions the station does not have yet are never shown, whatever state the station goes
// through: none is there to be pressed and do nothing.
TEST_P(Estacao, ButtonsOfActionsNotAvailableAreNotShown) {
    configuraEstacao();
    exec(QStringLiteral("UPDATE zorva_pcp.parametros SET utiliza_controle_paradas = 1"));
    comoDono(
        QStringLiteral("UPDATE zorva_pcp.parametro_usuario_estorno SET tipo_permissao_estorno = 'T' WHERE "
                       "usuario = 'OPERADOR';"));
    TF_ImpressaoEtiquetas* f = abreEstacao(1);
    // The lambda lists the names of the two pallet buttons that are visible. An empty list means
    // neither is shown.
    auto visiveis = [f] {
        QStringList l;
        for (QPushButton* b : {f->b_pallet, f->b_reabrirpallet})
            if (b->isVisible()) l << b->objectName();
        return l;
    };
    EXPECT_EQ(visiveis(), QStringList()) << "at start-up";
    f->B_ProducaoClick();
    EXPECT_EQ(visiveis(), QStringList()) << "in production";
    f->Habilita_Desabilita_Botoes(false);
    f->Habilita_Desabilita_Botoes(true);
    EXPECT_EQ(visiveis(), QStringList()) << "idle and ready again";
    login().MoveLinha(6);
    login().MoveLinha(1);
    EXPECT_EQ(visiveis(), QStringList()) << "after the line layout";
    EXPECT_TRUE(f->B_Producao->isVisible());
    EXPECT_TRUE(f->B_Lote->isVisible());
    EXPECT_TRUE(f->btnProduto->isVisible());
    EXPECT_TRUE(f->SpeedButton1->isVisible()) << "the product search";
    EXPECT_TRUE(f->btnLerPreEtiqueta->isVisible());
}

TEST_P(Estacao, TheProductGridRowsFollowItsHeight) {
    configuraEstacao();
    comoDono(QStringLiteral(
        "UPDATE zorva_rh.funcionario SET imprimir_etiqueta_desossa = 1 WHERE username = 'OPERADOR';"));
    TF_ImpressaoEtiquetas* f = abreEstacao(6);
    ASSERT_TRUE(f->pnlProdutosProcessos->isVisible());
    // A grid 120 px high shows 1 row, and a grid 250 px high shows 4.
    for (const auto& [altura, linhas] : std::vector<std::pair<int, int>>{{120, 1}, {250, 4}}) {
        // The grid's height is fixed first, then the form is grown by one pixel so it lays out
        // again and recounts the rows. processEvents runs the pending layout events between the
        // two steps.
        f->ctrlProdutos->setFixedHeight(altura);
        QApplication::processEvents();
        f->resize(f->width(), f->height() + 1);
        QApplication::processEvents();
        EXPECT_EQ(f->ctrlProdutos->height(), altura);
        EXPECT_EQ(f->LinhasVisiveisProdutos(), linhas) << altura;
    }
}

// The line layout follows the line the login moves to, at once.
TEST_P(Estacao, TheLineLayoutFollowsTheLine) {
    configuraEstacao();
    TF_ImpressaoEtiquetas* f = abreEstacao(1);
    EXPECT_FALSE(f->pnlProcesso->isVisible());
    EXPECT_EQ(f->width(), 1035 - f->pnlProdutosProcessos->width());
    // MoveLinha on the login lays out the open station at once; no reopen is needed.
    login().MoveLinha(6);
    EXPECT_TRUE(f->pnlProcesso->isVisible());
    EXPECT_TRUE(f->pnlProdutosProcessos->isVisible());
    EXPECT_FALSE(f->B_SaldoProducao->isVisible());
    EXPECT_EQ(f->width(), 1023);
    EXPECT_EQ(f->cmbProcessoDetalhe->currentText(), QStringLiteral("CORTE"));
    // Panel3 shrinks by exactly the order-label panel's height: 195 minus pnlEtiqueta's height.
    EXPECT_EQ(f->Panel3->height(), 195 - f->pnlEtiqueta->height())
        << "the order-label panel is hidden on this line";
    exec(
        QStringLiteral("UPDATE zorva_pcp.linha_producao SET localiza_op_said_prod_codbarra = 1 WHERE "
                       "id_linha_producao = 6"));
}

TEST_P(Estacao, TheIndustrialContainerTare) {
    configuraEstacao();
    TF_ImpressaoEtiquetas* f = abreEstacao(1);
    EXPECT_FALSE(f->pnlTaraRecipienteIndustrial->isVisible());
    // The group box is 144 px high with the tare panel hidden and 174 px with it shown, a 30 px
    // difference.
    EXPECT_EQ(f->GroupBox2->height(), 144);
    EXPECT_FALSE(f->B_Tara->isEnabled());
    // Product 3001 takes an industrial container: the tare panel appears, B_Tara is enabled, and
    // the tare per rod becomes 0.35 kg.
    f->ConfiguraRecipienteIndustrial(QStringLiteral("3001"));
    EXPECT_TRUE(f->pnlTaraRecipienteIndustrial->isVisible());
    EXPECT_EQ(f->GroupBox2->height(), 174);
    EXPECT_TRUE(f->B_Tara->isEnabled());
    EXPECT_EQ(f->estado.vtaraVara, Peso::Kg(0.35));
    // Four rods at 0.35 kg make 1.4 kg. The container's 18.5 kg plus those rods gives the 19.9 kg
    // total, and the labels show three decimals.
    f->edtVaras->setValue(4);  // runs the tare calculation
    EXPECT_EQ(f->estado.vTaraTotalVara, Peso::Kg(1.4));
    EXPECT_EQ(f->estado.vTaraTotalRecipiente, Peso::Kg(19.9));
    EXPECT_EQ(f->lblTaraRecipiente->text(), QStringLiteral("18.500"));
    EXPECT_EQ(f->lblTaraVara->text(), QStringLiteral("1.400"));
    // Alt+F6 puts the focus on the container choice.
    QTest::keyClick(f, Qt::Key_F6, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), f->cmbRecipienteIndustrial);
    // setCurrentIndex does not emit activated, so the test emits it itself. With the 1.4 kg of
    // rods still counted, the 13.4 kg total leaves 12.0 kg for the second container.
    f->cmbRecipienteIndustrial->setCurrentIndex(1);
    Q_EMIT f->cmbRecipienteIndustrial->activated(1);
    EXPECT_EQ(f->estado.vTaraTotalRecipiente, Peso::Kg(13.4));
    // The suggestion: the container and rods of the product's last box of the production day on the line.
    exec(QStringLiteral("INSERT INTO zorva_pcp.lote_entrada (id_lote_entrada, numero_caixa, "
                        "sequencial_produto, peso, id_tabela_pcp, "
                        "data_producao, id_recipiente_industrial, qtde_vara) VALUES (990001, 'R1', 4, 50, "
                        "101, '%1 00:00:00', 1, 7)")
             .arg(RegrasOrdem::DiaProducaoAtual(1).toString(Qt::ISODate)));
    // The suggestion is run with 3001 typed in the product field.
    f->Edit2->setEnabled(true);
    f->Edit2->setText(QStringLiteral("3001"));
    f->SugereRecipienteIndustrial();
    EXPECT_EQ(f->edtVaras->value(), 7);
    EXPECT_EQ(f->cmbRecipienteIndustrial->currentText(), QStringLiteral("CARRINHO INOX"));
    // A product without a container hides the panel. After recalculation, the container tare and
    // the rod count are zero.
    f->ConfiguraRecipienteIndustrial(QStringLiteral("1001"));
    f->CalculaTaraRecipiente();
    EXPECT_FALSE(f->pnlTaraRecipienteIndustrial->isVisible());
    EXPECT_EQ(f->estado.vTaraTotalRecipiente, Peso::Kg(0));
    EXPECT_EQ(f->edtVaras->value(), 0);
    // Enter in the rods moves to the container.
    f->ConfiguraRecipienteIndustrial(QStringLiteral("3001"));
    f->edtVaras->setFocus();
    QTest::keyClick(f->edtVaras, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), f->cmbRecipienteIndustrial);
}

// Closing the station while a label run prints: the run is waited for to its last label (every box it was
// asked for is finished, none dropped); nothing it reports to is freed under it.
TEST_P(Estacao, ClosingTheStationWaitsForARunThatIsPrinting) {
    configuraEstacao();
    TF_ImpressaoEtiquetas* f = abreEstacao(1);
    // The confirmation flash is shortened to 300 ms for this test only; the variable is unset at
    // the end.
    qputenv("ZORVA_STATION_CONFIRMATION_FLASH_MS", "300");
    // An empty displayer keeps label messages from showing anything during the run.
    MensagensEtiqueta::DefinirExibidor([](const QString&, int, bool) {});
    // The panel counts its Mostrar calls, which the test compares with the number of lote_entrada
    // rows written.
    class Painel final : public IPainel {
    public:
        int vezes = 0;
        void Mostrar() override { ++vezes; }
        void Ocultar() override {}
    } painel;
    // Ten labels with geraLoteEntrada set, so each label should add one lote_entrada row.
    TEtiqueta e;
    e.sequencialProduto = 3;
    e.codigoProduto = QStringLiteral("2001");
    e.pesoLiquido = 20.5;
    e.qtdPC = 12;
    e.dataProducao = QDateTime::currentDateTime();
    e.dataValidade = e.dataProducao.addDays(30);
    e.numeroLote = 4711;
    e.idLinhaProducao = 1;
    e.idTabelaPcp = zdb::Value(101.0);
    e.codigoEmpresa = zdb::Value(1.0);
    e.geraLoteEntrada = true;
    e.imprimeTesteira = false;
    e.qtdEtiquetas = 10;
    e.pnlConfirmaPesagem = &painel;
    // The QPointer becomes null once the run object is destroyed, which is how the test sees that
    // the run ended.
    QPointer<TGeraEtiquetaTesteira> run = TGeraEtiquetaTesteira::CriarEtq(e, false);
    ASSERT_TRUE(run);
    QElapsedTimer t;
    t.start();
    while (painel.vezes < 1 && t.elapsed() < 20000) QApplication::processEvents(QEventLoop::AllEvents, 5);
    f->B_Sair->click();
    EXPECT_TRUE(run.isNull()) << "the run ended before the station closed";
    EXPECT_EQ(RegistroExecucoes::Ativas(), 0);
    EXPECT_FALSE(f->isVisible());
    zdb::Query q(&DataModule_Library->Database1);
    q.SetSQL(QStringLiteral("SELECT count(*) FROM zorva_pcp.lote_entrada"));
    q.Open();
    // The ten rows match qtdEtiquetas: no label was dropped by the close.
    EXPECT_EQ(q.Fields(0).AsInteger(), 10) << "every label of the run made";
    EXPECT_EQ(q.Fields(0).AsInteger(), painel.vezes) << "every box recorded was finished";
    // The displayer and the environment are restored so later tests see the defaults.
    MensagensEtiqueta::DefinirExibidor({});
    qunsetenv("ZORVA_STATION_CONFIRMATION_FLASH_MS");
}

// The instantiation gives each TEST_P in the suite one run per backend.
INSTANTIATE_BOTH_BACKENDS(Estacao);
