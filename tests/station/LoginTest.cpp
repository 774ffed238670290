// The station's login, driven by keys and clicks on its named controls, on both backends.

#include "EstacaoFixture.h"

#include "U_LoginLiberacaoPesagemDesossa.h"
#include "U_VerificaSenha.h"

#include <QTemporaryDir>

using testsupport::MessageLog;
using testsupport::OnNextModal;

// Fixture for the login tests. entra submits a password the way an operator would, and
// portaGravada reads back the port stored in the station's row, so each test can compare it with
// what the login box showed before the attempt.
class Login : public EstacaoFixture {
protected:
    // Types the password into the login and presses Enter.
    void entra(const QString& senha) {
        // Focus first, then clear, so the keystrokes land in the password field and never append
        // to text left there by an earlier try.
        login().Edit2->setFocus();
        login().Edit2->clear();
        QTest::keyClicks(login().Edit2, senha);
        QTest::keyClick(login().Edit2, Qt::Key_Return);
    }
    // Reads porta_impressora_1 of the station row with id 50 through the module's database and
    // returns the first row's value, so a test sees what was stored rather than what the box
    // shows.
    QString portaGravada() {
        zdb::Query q(&DataModule_Library->Database1);
        q.SetSQL(QStringLiteral(
            "SELECT porta_impressora_1 FROM zorva_pcp.parametro_balanca WHERE id_parametro_balanca = 50"));
        q.Open();
        return q.Fields(0).AsString();
    }
};

TEST_P(Login, AWrongPasswordStoresNoPort) {
    configuraEstacao();
    mostraLogin();
    // Before any key is pressed, the login already shows the user and the last port stored for the
    // station.
    EXPECT_EQ(login().Edit1->text(), QStringLiteral("OPERADOR"));
    EXPECT_EQ(login().ComboBox1->currentText(), QStringLiteral("127.0.0.1:1"))
        << "the station's last port";
    // setEditText puts the port into the editable box without picking a list item; this is the
    // text that a right password would store.
    login().ComboBox1->setEditText(QStringLiteral("LPT2"));
    MessageLog log;
    entra(QStringLiteral("errada"));
    // Exactly one Error message. The form stays open, nothing is stored and the focus returns to
    // the password field for another try.
    ASSERT_EQ(log.shown.size(), 1u);
    EXPECT_EQ(log.shown[0].kind, MessageRequest::Kind::Error);
    EXPECT_EQ(log.shown[0].text, QStringLiteral("Senha e usuário não combinam !"));
    EXPECT_FALSE(login().conectou);
    EXPECT_TRUE(login().isVisible()) << "the login stays for another try";
    EXPECT_EQ(portaGravada(), QStringLiteral("127.0.0.1:1")) << "nothing is stored without the password";
    EXPECT_EQ(QApplication::focusWidget(), login().Edit2);
}

// The port is stored once the password was right, even when the login goes no further (here: no active
// order on the line).
TEST_P(Login, TheRightPasswordStoresThePort) {
    configuraEstacao();
    exec(QStringLiteral(
        "UPDATE zorva_pcp.historico_horas_tabela_pcp SET data_fim = sysdate() WHERE id_tabela_pcp = 101"));
    mostraLogin(1);
    login().ComboBox1->setEditText(QStringLiteral("LPT2"));
    MessageLog log;
    entra(QStringLiteral("operador"));
    EXPECT_TRUE(login().conectou);
    EXPECT_EQ(portaGravada(), QStringLiteral("LPT2"));
}

// A port the station would not print to (a path, here a file of the station's own machine) is refused
// before the password is checked: the operator is told, nothing is stored, nothing is written.
TEST_P(Login, ARefusedPortIsNeitherStoredNorUsed) {
    // A file with known contents lets the test prove afterwards that a refused port was never
    // opened for writing.
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("importante.txt"));
    {
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("conteudo");
    }
    // The station's row holds the file path as its port, so the refused value comes from the
    // database and not from typing.
    configuraEstacao(arquivo);
    mostraLogin(1);
    EXPECT_EQ(login().ComboBox1->currentText(), arquivo) << "what the station's row holds is shown";
    // Should the station open all the same, it is closed at once (and the test fails below).
    bool abriu = false;
    // Should a modal open, the callback records it and clicks B_Sair so the test goes on. The long
    // timeout keeps the watcher armed for the whole attempt.
    OnNextModal fecha(
        [&](QWidget* w) {
            abriu = true;
            if (auto* sair = w->findChild<QPushButton*>(QStringLiteral("B_Sair"))) sair->click();
        },
        24 * 3600 * 1000);
    MessageLog log;
    entra(QStringLiteral("operador"));
    EXPECT_FALSE(abriu) << "the station opened on a refused port";
    ASSERT_EQ(log.shown.size(), 1u);
    EXPECT_EQ(log.shown[0].kind, MessageRequest::Kind::Error);
    // The text lists every accepted port form; the \r splits it into two lines of the message.
    EXPECT_EQ(log.shown[0].text,
              QStringLiteral("A porta de impressão \"") + arquivo +
                  QStringLiteral("\" não é aceita nesta estação!\rUse TSPRN, GENERIC, PRN, LPT1 a LPT99, COM1 a "
                                 "COM99, um endereço de rede (servidor:porta) ou o nome de um arquivo da pasta de "
                                 "impressão da instalação."));
    EXPECT_FALSE(login().conectou) << "the password is not checked";
    EXPECT_TRUE(login().isVisible());
    EXPECT_EQ(F_ImpressaoEtiquetas, nullptr);
    // The focus goes to the port box, the field the operator has to correct, not to the password.
    EXPECT_EQ(QApplication::focusWidget(), login().ComboBox1);

    // A second refused path. Its message makes two in the log, the stored port is still the file's
    // path, and the file still reads "conteudo".
    login().ComboBox1->setEditText(QStringLiteral("/dev/null"));
    entra(QStringLiteral("operador"));
    EXPECT_EQ(log.shown.size(), 2u);
    EXPECT_EQ(portaGravada(), arquivo) << "the refused ports are not stored";
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("conteudo"));
}

TEST_P(Login, NoStoredPortLeavesThePortBoxEmpty) {
    // A null port in the row leaves the box empty, although TSPRN is the first of its nine list
    // items.
    configuraEstacao(QString());
    mostraLogin();
    EXPECT_EQ(login().ComboBox1->currentText(), QString()) << "not TSPRN";
    EXPECT_EQ(login().ComboBox1->itemText(0), QStringLiteral("TSPRN"));
    EXPECT_EQ(login().ComboBox1->count(), 9);
}

TEST_P(Login, AUserWithoutLabelRightsSeesNoLineAndIsRefusedAfterACorrectPassword) {
    configuraEstacao();
    // Run as the owner: removing all three label rights leaves OPERADOR with no line to choose.
    // The password still checks (conectou), but a Warning stops the login before any station
    // opens.
    comoDono(QStringLiteral(
        "UPDATE zorva_rh.funcionario SET imprimir_etiqueta_desossa = 0, imprimir_etiqueta_miudos = 0, "
        "imprimir_etiqueta_tendal = 0 WHERE username = 'OPERADOR';"));
    mostraLogin();
    EXPECT_EQ(login().DBLookupComboBox2->count(), 0);
    MessageLog log;
    entra(QStringLiteral("OPERADOR"));
    EXPECT_TRUE(login().conectou) << "the password was right";
    ASSERT_EQ(log.shown.size(), 1u);
    EXPECT_EQ(log.shown[0].kind, MessageRequest::Kind::Warning);
    EXPECT_EQ(log.shown[0].text, QStringLiteral("O Usuário sem permissão para esta operação ! "));
    EXPECT_TRUE(login().isVisible());
    EXPECT_EQ(F_ImpressaoEtiquetas, nullptr);
}

TEST_P(Login, LinesAndTheProcessBox) {
    configuraEstacao();
    mostraLogin();
    // The lines are read from the box in the order shown.
    QStringList linhas;
    for (int i = 0; i < login().DBLookupComboBox2->count(); ++i)
        linhas << login().DBLookupComboBox2->itemText(i);
    EXPECT_EQ(linhas, (QStringList{QStringLiteral("DESOSSA 01"), QStringLiteral("DESOSSA ETAPAS"),
                                   QStringLiteral("MIÚDOS 01"), QStringLiteral("TENDAL 01")}))
        << "the operator's lines of the types he may label, by description";
    // The process box stays hidden until a line with production steps is chosen.
    EXPECT_FALSE(login().cmbProcessos->isVisible());
    // Choosing the line with production steps: the first manually weighed process, in sequence order.
    login().DBLookupComboBox2->setFocus();
    // setCurrentIndex alone does not emit activated in Qt, so the test emits it as a user's choice
    // would. Index 1 is DESOSSA ETAPAS, line id 6.
    login().DBLookupComboBox2->setCurrentIndex(1);
    Q_EMIT login().DBLookupComboBox2->activated(1);
    EXPECT_EQ(login().IdLinha(), 6);
    EXPECT_TRUE(login().cmbProcessos->isVisible());
    EXPECT_TRUE(login().lblProcessos->isVisible());
    // Of that line's processes only the two weighed by hand are offered. CORTE comes first in
    // sequence order and becomes process 1, with origin "D".
    EXPECT_EQ(login().cmbProcessos->count(), 2) << "the automatically weighed process is not offered";
    EXPECT_EQ(login().cmbProcessos->currentText(), QStringLiteral("CORTE"));
    EXPECT_EQ(login().IdProcesso(), 1);
    EXPECT_EQ(login().v_origem, QStringLiteral("D"));
}

// The process the operator chose is the station's process; a double Enter opens one station.
TEST_P(Login, TheChosenProcessAndADoubleEnter) {
    configuraEstacao();
    mostraLogin(6);
    login().cmbProcessos->setCurrentIndex(1);
    ASSERT_EQ(login().cmbProcessos->currentText(), QStringLiteral("EMBALAGEM"));
    login().DBLookupComboBox2->setFocus();
    // Focus enters and leaves the line box without a change, so the chosen process (id 2) must
    // survive the focus change.
    login().Edit2->setFocus();  // leaving the line box with the line unchanged keeps the process
    EXPECT_EQ(login().IdProcesso(), 2);
    MessageLog log;
    int estacoes = 0;
    // Runs once, when the station opens modally. It checks the station took EMBALAGEM, presses
    // Enter on the login while the station is up, then closes the station.
    OnNextModal acao([&](QWidget* w) {
        ++estacoes;
        auto* f = qobject_cast<TF_ImpressaoEtiquetas*>(w);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->cmbProcessoDetalhe->currentText(), QStringLiteral("EMBALAGEM"));
        EXPECT_EQ(login().IdProcesso(), 2);
        // Enter again on the login while the station is up: nothing more opens.
        QTest::keyClick(login().Edit2, Qt::Key_Return);
        f->B_Sair->click();
    });
    login().Edit2->clear();
    QTest::keyClicks(login().Edit2, QStringLiteral("operador"));
    // Two Enters in a row; estacoes counts the stations that open, and one is expected. Afterwards
    // the login is hidden.
    QTest::keyClick(login().Edit2, Qt::Key_Return);
    QTest::keyClick(login().Edit2, Qt::Key_Return);
    EXPECT_EQ(estacoes, 1);
    EXPECT_FALSE(login().isVisible());
}

TEST_P(Login, ALineWithoutAnActiveOrder) {
    configuraEstacao();
    exec(QStringLiteral(
        "UPDATE zorva_pcp.historico_horas_tabela_pcp SET data_fim = sysdate() WHERE id_tabela_pcp = 101"));
    mostraLogin(1);
    MessageLog log;
    entra(QStringLiteral("operador"));
    ASSERT_EQ(log.shown.size(), 1u);
    // A Standard message at font size 27 with the "Erro" sound. It names the line as id and
    // description, here "1 - DESOSSA 01".
    EXPECT_EQ(log.shown[0].kind, MessageRequest::Kind::Standard);
    EXPECT_EQ(log.shown[0].fontSize, 27);
    EXPECT_EQ(log.shown[0].sound, QStringLiteral("Erro"));
    EXPECT_EQ(log.shown[0].text, QStringLiteral("Não é possível iniciar a pesagem! \rNão existe Ordem de "
                                                "Produção ativa  para a linha 1 - DESOSSA 01 !"));
    EXPECT_TRUE(login().isVisible());
}

TEST_P(Login, ACorrectLoginOpensTheStationModallyAndClosesWithIt) {
    configuraEstacao();
    mostraLogin(1);
    MessageLog log;
    bool viu = false;
    // Checks made while the station is open: its name and title, the global pointer to it, the
    // login still behind it. Inside the station 1234.5 formats as "1,234.500".
    OnNextModal acao([&](QWidget* w) {
        viu = true;
        EXPECT_EQ(w->objectName(), QStringLiteral("F_ImpressaoEtiquetas"));
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Saída da Produção"));
        EXPECT_EQ(F_ImpressaoEtiquetas, w);
        EXPECT_TRUE(login().isVisible()) << "the login stays behind the station";
        EXPECT_EQ(FormatarNumero(QStringLiteral("#,##0.000"), 1234.5), QStringLiteral("1,234.500"));
        auto* sair = w->findChild<QPushButton*>(QStringLiteral("B_Sair"));
        ASSERT_NE(sair, nullptr);
        sair->click();
    });
    entra(QStringLiteral("OPERADOR"));
    EXPECT_TRUE(viu);
    EXPECT_TRUE(login().conectou);
    EXPECT_EQ(login().current_user, QStringLiteral("OPERADOR"));
    EXPECT_GT(login().codigo_user, 0);
    // Once the station closes, its global pointer is null, the login is closed with Accepted and
    // the number format is the plant's again ("1.234,500").
    EXPECT_EQ(F_ImpressaoEtiquetas, nullptr) << "the station form is freed";
    EXPECT_FALSE(login().isVisible()) << "the login closes with the station";
    EXPECT_EQ(login().result(), QDialog::Accepted);
    EXPECT_EQ(FormatarNumero(QStringLiteral("#,##0.000"), 1234.5), QStringLiteral("1.234,500"))
        << "the plant's format again";
    // Any message shown during a correct login fails the test.
    for (const MessageRequest& m : log.shown) ADD_FAILURE() << "unexpected message: " << m.text.toStdString();
}

// Start-up aborts: the message, no station, the login closed.
TEST_P(Login, EveryAbortOfTheStationStartUpClosesTheLogin) {
    // Each case pairs the owner's SQL that breaks one start-up setting with the kind and text of
    // the message the aborted start-up shows.
    struct Caso {
        const char* causa;
        QString sql;  // run as the owner
        MessageRequest::Kind tipo;
        QString mensagem;
    };
    const std::vector<Caso> casos = {
        {"no production movement type", QStringLiteral("UPDATE zorva_pcp.parametros SET producao = NULL;"),
         MessageRequest::Kind::Error,
         QStringLiteral(
             "É necessário configurar a especie de movimentação da produção nos Parâmetros de Produção!")},
        {"no plant code while the numbering prints it",
         QStringLiteral(
             "UPDATE zorva_pcp.parametro_numero_etiqueta SET imprime_empresa = 1; "
             "UPDATE zorva_pcp.linha_producao SET codigo_fabrica = NULL WHERE id_linha_producao = 1;"),
         MessageRequest::Kind::Error,
         QStringLiteral("É necessário preencher o Código de Fábrica no Cadastro de Linhas de Produção!")},
        {"production per place without the user's place",
         QStringLiteral("UPDATE zorva_pcp.parametros SET producao_por_local = 1;"),
         MessageRequest::Kind::Error,
         QStringLiteral("Nenhhum \"Local de Produção\" cadastrado para o usuário OPERADOR.\r Informe o Local "
                        "de Produção nos "
                        "Parâmetros para continuar !")},
    };
    configuraEstacao();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.causa);
        const QString antes = QStringLiteral(
            "UPDATE zorva_pcp.parametros SET producao = 10, producao_por_local = 0; "
            "UPDATE zorva_pcp.parametro_numero_etiqueta SET imprime_empresa = 0;");
        comoDono(antes + c.sql);
        // A fresh login for each case, since the abort closed the previous one.
        login_.reset();
        mostraLogin(1);
        MessageLog log;
        entra(QStringLiteral("operador"));
        ASSERT_EQ(log.shown.size(), 1u);
        EXPECT_EQ(log.shown[0].kind, c.tipo);
        EXPECT_EQ(log.shown[0].text, c.mensagem);
        EXPECT_EQ(F_ImpressaoEtiquetas, nullptr);
        EXPECT_FALSE(login().isVisible()) << "the login closes";
        // After the abort, numbers are back in the plant's format: 1.5 with "0.000" gives "1,500".
        EXPECT_EQ(FormatarNumero(QStringLiteral("0.000"), 1.5), QStringLiteral("1,500"));
    }
}

TEST_P(Login, CancelClosesTheLogin) {
    configuraEstacao();
    mostraLogin();
    // Escape closes the login with Rejected.
    QTest::keyClick(login().Edit2, Qt::Key_Escape);
    EXPECT_FALSE(login().isVisible());
    EXPECT_EQ(login().result(), QDialog::Rejected);
}

// Re-authentication before a reprint: the password again, on a connection of its own.
TEST_P(Login, ReAuthentication) {
    // A wrong password, then the right one, in the same modal session. The wrong one shows the
    // mismatch message, leaves the dialog open and does not connect. The right one accepts it.
    TF_VerificaSenha d;
    MessageLog log;
    bool tentou = false;
    OnNextModal primeira([&](QWidget*) {
        EXPECT_EQ(d.Usuario->text(), QStringLiteral("OPERADOR"));
        QTest::keyClicks(d.Senha, QStringLiteral("errada"));
        QTest::keyClick(d.Senha, Qt::Key_Return);
        tentou = true;
        EXPECT_FALSE(d.Conectou);
        EXPECT_TRUE(d.isVisible()) << "a wrong password keeps the dialog";
        d.Senha->clear();
        QTest::keyClicks(d.Senha, QStringLiteral("OPERADOR"));
        QTest::keyClick(d.Senha, Qt::Key_Return);
    });
    EXPECT_EQ(d.exec(), QDialog::Accepted);
    EXPECT_TRUE(tentou);
    EXPECT_TRUE(d.Conectou);
    ASSERT_EQ(log.shown.size(), 1u);
    EXPECT_EQ(log.shown[0].text, QStringLiteral("Senha e usuário não combinam !"));
    // The password is checked without replacing the data module's own connection.
    EXPECT_EQ(&DataModule_Library->Database1.connection(), &conn()) << "the module's connection is untouched";

    // Another user typed in and Escape pressed: the dialog returns Rejected and stays unconnected.
    TF_VerificaSenha outro;
    outro.Usuario->setText(QStringLiteral("SUPERVISOR"));
    OnNextModal esc([&](QWidget*) { QTest::keyClick(outro.Senha, Qt::Key_Escape); });
    EXPECT_EQ(outro.exec(), QDialog::Rejected);
    EXPECT_FALSE(outro.Conectou);
}

// A supervisor's release: another user typed, who released is known.
TEST_P(Login, ReleaseByASupervisor) {
    // The release dialog starts with OPERADOR in the user field. Typing SUPERVISOR's name and
    // password fills Username and a positive UserCode, so the caller knows who released.
    TF_LoginLiberacaoPesagemDesossa d;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Login para Liberação"));
    OnNextModal acao([&](QWidget*) {
        EXPECT_EQ(d.Edit1->text(), QStringLiteral("OPERADOR"));
        d.Edit1->setText(QStringLiteral("SUPERVISOR"));
        QTest::keyClicks(d.Edit2, QStringLiteral("supervisor"));
        QTest::keyClick(d.Edit2, Qt::Key_Return);
    });
    d.exec();
    EXPECT_TRUE(d.Conected);
    EXPECT_EQ(d.Username, QStringLiteral("SUPERVISOR"));
    EXPECT_GT(d.UserCode, 0);
    TF_LoginLiberacaoPesagemDesossa errado;
    OnNextModal acao2([&](QWidget*) {
        // A wrong password closes the dialog unconnected.
        QTest::keyClicks(errado.Edit2, QStringLiteral("nada"));
        QTest::keyClick(errado.Edit2, Qt::Key_Return);
    });
    errado.exec();
    EXPECT_FALSE(errado.Conected) << "no message: the caller decides";
    EXPECT_FALSE(errado.isVisible());
}

INSTANTIATE_BOTH_BACKENDS(Login);
