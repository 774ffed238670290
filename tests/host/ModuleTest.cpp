// The module's life cycle, its entry points and its exception handler, on both backends.

#include "ModuleFixture.h"

#include "GuiTest.h"
#include "C_PesquisaGlobal5.h"
#include "ModuleErrors.h"
#include "U_Erro.h"
#include "U_ProcessarContabilizacaoInconsistencia.h"
#include "db/Error.h"
#include "db/Query.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>

#include <memory>

using testsupport::MessageLog;
using testsupport::OnNextModal;
using zdb::Query;
using zdb::Value;

// Test fixture for the module's life cycle. It adds a counting helper to the fixture that loads
// the module and attaches Database1 to the test's connection.
class ModuleLife : public ModuleFixture {
protected:
    // Runs the statement through the module's own Database1, so it sees whatever connection the
    // module is on, and reads the first field of the first row as an integer; it assumes a query
    // that returns exactly one row, such as a count.
    qint64 count(const QString& sql) {
        Query q(&DataModule_Library->Database1);
        q.SetSQL(sql);
        q.Open();
        return q.Fields(0).AsInteger();
    }
};

// TearDown calls Module::Unload again after this test has already unloaded, so a second Unload on
// an unloaded module must be harmless.
TEST_P(ModuleLife, LoadCreatesAndLibExitFreesTheModuleObjects) {
    EXPECT_TRUE(F_PesquisaGlobal && F_PesquisaGlobal2 && F_PesquisaGlobal5 && F_PesquisaGlobal5Report && F_Erro &&
                DataModule_Library);
    // Loading also sets the process locale, so short dates format as day, month and four-digit
    // year.
    EXPECT_EQ(QLocale().dateFormat(QLocale::ShortFormat), QStringLiteral("dd/MM/yyyy"));
    Module::Unload();
    EXPECT_FALSE(F_PesquisaGlobal || F_PesquisaGlobal2 || F_PesquisaGlobal5 || F_PesquisaGlobal5Report || F_Erro ||
                 DataModule_Library);
    // Unload also removes the exception handler, not only the form and data module globals.
    EXPECT_FALSE(ModuleErrors::HandlerInstalled());
}

// ShowLogin(true) compares the server's time with the clock Relogio provides before opening the
// login modally; ShowLogin(false) skips that comparison.
TEST_P(ModuleLife, ModalLoginChecksTheClock) {
    // The factory replaces the real login dialog so the test can recognise it by object name; it
    // is reset at the end so later tests get the default login.
    Module::SetLoginFactory([] {
        auto* d = new QDialog;
        d->setObjectName(QStringLiteral("LoginDeTeste"));
        return d;
    });
    // The server time is read once, so each scenario's local clock is defined as an offset from
    // the same instant.
    const QDateTime servidor = DataServidor();
    {
        SCOPED_TRACE("clocks agree: the login opens");
        // A 60-second difference counts as agreeing clocks, so the dialog opens.
        Relogio::Define([&] { return servidor.addSecs(60); });
        MessageLog log;
        // Rejects the next modal window as soon as it appears, which lets the blocking ShowLogin
        // call return.
        OnNextModal close([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
        Module::ShowLogin(true);
        EXPECT_TRUE(close.ran());
        EXPECT_EQ(close.seenObjectName(), QStringLiteral("LoginDeTeste"));
        EXPECT_TRUE(log.shown.empty());
        EXPECT_EQ(Module::LoginForm(), nullptr) << "a modal login is freed on return";
    }
    {
        SCOPED_TRACE("four hours apart: a warning, no login");
        // At four hours apart, the only outcome is one warning, and no login form is shown.
        Relogio::Define([&] { return servidor.addSecs(4 * 3600); });
        MessageLog log;
        Module::ShowLogin(true);
        ASSERT_EQ(log.shown.size(), 1u);
        EXPECT_EQ(log.shown[0].text, QStringLiteral("Data/hora do servidor é muito diferente do computador local."));
        EXPECT_EQ(log.shown[0].kind, MessageRequest::Kind::Warning);
    }
    {
        SCOPED_TRACE("modeless: no comparison, the login stays");
        // Two days apart would fail the modal check, but the modeless path never compares the
        // clocks.
        Relogio::Define([&] { return servidor.addDays(2); });
        MessageLog log;
        Module::ShowLogin(false);
        EXPECT_TRUE(log.shown.empty());
        ASSERT_NE(Module::LoginForm(), nullptr);
        EXPECT_TRUE(Module::LoginForm()->isVisible());
        // A modeless login outlives ShowLogin and is not freed by the module, so the test deletes
        // it itself.
        delete Module::LoginForm();
    }
    Module::SetLoginFactory({});
}

// Guarded runs the lambda and hands any exception to the module's handler. A database error is
// translated into operator text, while the raw message is kept as the technical text.
TEST_P(ModuleLife, ErrorFormShowsTheOperatorTextAndKeepsTheTechnicalOne) {
    Module::DBSync(&conn());
    const QString raw = QStringLiteral("duplicate key value violates unique constraint \"produto_codigo_ux\"");
    QString memo, tecnica, clipboard;
    // The callback runs while the error form is modal. It reads the form's state, triggers the
    // copy action, and then closes the form with SpeedButton1.
    OnNextModal answer([&](QWidget* w) {
        auto* form = qobject_cast<TF_Erro*>(w);
        // A failing ASSERT inside the lambda only leaves the lambda, so the later EXPECTs still
        // run and report empty strings.
        ASSERT_NE(form, nullptr);
        memo = form->Memo1->toPlainText();
        tecnica = form->sMensagemTecnica;
        form->Copiarinformaestcnicas1->trigger();
        clipboard = QGuiApplication::clipboard()->text();
        form->SpeedButton1->click();
    });
    QObject sender;
    Guarded(&sender, [&] { throw zdb::Error(raw); });
    EXPECT_TRUE(answer.ran());
    EXPECT_EQ(memo, QStringLiteral("Registro já cadastrado."));
    EXPECT_EQ(tecnica, raw);
    // The copied text puts a heading line before each message, and a blank line separates the
    // displayed message from the technical one.
    EXPECT_EQ(clipboard, QStringLiteral("****** Mensagem Exibida ******\nRegistro já cadastrado.\n\n"
                                        "****** Mensagem Técnica ******\n") + raw);
    // A text the database does not know is shown as it is; a silent abort shows nothing.
    OnNextModal second([&](QWidget* w) {
        memo = static_cast<TF_Erro*>(w)->Memo1->toPlainText();
        static_cast<QDialog*>(w)->accept();
    });
    // Exceptions other than zdb::Error also reach the error form, showing their own what() text.
    Guarded(&sender, [] { throw std::runtime_error("Falha desconhecida"); });
    EXPECT_EQ(memo, QStringLiteral("Falha desconhecida"));
    // No modal answer is pending any more, so this call passing shows that SilentAbort opens no
    // form.
    Guarded(&sender, [] { throw SilentAbort(); });
}

// An error whose text contains CTB_ONLINE opens the inconsistency listing instead of the error
// form.
TEST_P(ModuleLife, CtbOnlineShowsTheInconsistenciesAndNeverTheErrorForm) {
    Module::DBSync(&conn());
    // Company 1 is the one whose name the listing's header is expected to show.
    DataModule_Library->SetEmpresa(1);
    zdb::Connection& c = conn();
    // Registers two inconsistencies on the test's own session; each description is padded with 300
    // characters to exercise long text in the grid and the report.
    for (int i = 1; i <= 2; ++i)
        c.callRoutine(QStringLiteral("zorva_fis.pkg_inconsistencia_contabil.registrar"),
                      {Value(1.0), Value(QDateTime(QDate(2026, 12, i), QTime(0, 0))), Value(QStringLiteral("NF %1").arg(i)),
                       Value(QStringLiteral("NFE")), Value(QStringLiteral("00%1").arg(i)),
                       Value(QStringLiteral("Conta contábil não encontrada ") + QString(300, u'x'))});
    int rows = -1;
    QString empresa, periodo, pdf;
    OnNextModal answer([&](QWidget* w) {
        auto* form = qobject_cast<TF_ProcessarContabilizacaoInconsistencia*>(w);
        ASSERT_NE(form, nullptr) << qPrintable(w->objectName());
        rows = form->Grade->model()->rowCount();
        empresa = form->sEmpresaContabil;
        periodo = form->sPeriodoContabil;
        // Imprime renders the listing and returns the path of the file it wrote, which is checked
        // below to be a PDF and then deleted.
        pdf = form->Imprime();
        form->B_Sair->click();
    });
    QObject sender;
    Guarded(&sender, [] { throw zdb::Error(QStringLiteral("ORA-20999: erro CTB_ONLINE na integração")); });
    EXPECT_EQ(answer.seenObjectName(), QStringLiteral("F_ProcessarContabilizacaoInconsistencia"));
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(empresa, QStringLiteral("FRIGORÍFICO MODELO LTDA"));
    const QString hoje = DataServidor().toString(QStringLiteral("dd/MM/yyyy"));
    // The period runs from the server's current date to that same date.
    EXPECT_EQ(periodo, hoje + QStringLiteral(" a ") + hoje);
    ASSERT_TRUE(pdf.endsWith(QStringLiteral(".pdf"))) << qPrintable(pdf);
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(4) == "%PDF");
    f.remove();
    // After the listing closes, both tables are empty, so showing the listing also consumes the
    // session's inconsistencies.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM zorva_fis.inconsistencia_contabilizacao")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM zorva_fis.inconsistencia_pendente")), 0);

    // Without inconsistencies nothing opens at all (the guard only closes a window that should not be there).
    bool opened = false;
    {
        OnNextModal guard([&](QWidget* w) {
            opened = true;
            static_cast<QDialog*>(w)->reject();
        });
        // A bare CTB_ONLINE text is enough to take the accounting path, and with nothing
        // registered that path opens no window.
        Guarded(&sender, [] { throw zdb::Error(QStringLiteral("CTB_ONLINE")); });
    }
    EXPECT_FALSE(opened);
}

// Two stations on the same plant database, each with its own session: station B's listing waits on its
// screen while station A meets an accounting error of its own.
class ModuleTwoStations : public ModuleLife {
protected:
    // Opens a second session on the same database with company 1, standing in for station B.
    void SetUp() override {
        ModuleLife::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        outra_ = db().connect();
        outra_->callRoutine(QStringLiteral("zorva.pkg_zorva.set_empresa"), {Value(1.0)});
    }
    // Unloading first means the module is gone before outra_, which DBSync may have handed to it,
    // is destroyed.
    void TearDown() override {
        Module::Unload();
        outra_.reset();
        ModuleLife::TearDown();
    }
    // Registers one inconsistency for company 1 on the given session; the document string serves
    // both as the number suffix and as the document column.
    static void registra(zdb::Connection& c, const QString& documento) {
        c.callRoutine(QStringLiteral("zorva_fis.pkg_inconsistencia_contabil.registrar"),
                      {Value(1.0), Value(QDateTime(QDate(2026, 12, 1), QTime(0, 0))),
                       Value(QStringLiteral("NF ") + documento), Value(QStringLiteral("NFE")),
                       Value(documento), Value(QStringLiteral("Conta contábil não encontrada"))});
    }
    // The table name is concatenated into the statement, so only fixed names from the tests are
    // passed.
    static qint64 conta(zdb::Connection& c, const QString& tabela) {
        return c.execute(QStringLiteral("SELECT count(*) FROM zorva_fis.") + tabela, {})
            .rows.at(0)
            .at(0)
            .toInt();
    }
    // The list is sorted so comparisons do not depend on row order.
    static QStringList documentos(zdb::Connection& c) {
        QStringList l;
        for (const auto& r :
             c.execute(QStringLiteral("SELECT documento FROM zorva_fis.inconsistencia_contabilizacao"), {})
                 .rows)
            l << r.at(0).toString();
        l.sort();
        return l;
    }
    // Station B's error: its inconsistencies went to its listing, which its operator has not closed yet.
    void listagemAbertaNaOutraEstacao() {
        // After these three calls, B-1 is expected to stay in inconsistencia_contabilizacao on
        // station B, which documentos(*outra_) checks later.
        registra(*outra_, QStringLiteral("B-1"));
        outra_->callRoutine(QStringLiteral("zorva_fis.pkg_inconsistencia_contabil.grava_inconsistencia"), {});
        outra_->callRoutine(QStringLiteral("zorva_fis.pkg_inconsistencia_contabil.zera_inconsistencia"), {});
    }
    // Raises an accounting error on the station whose connection the module uses; returns the documents
    // its listing showed (none when no listing opened).
    QStringList erroContabil() {
        QStringList vistos;
        OnNextModal answer([&](QWidget* w) {
            auto* form = qobject_cast<TF_ProcessarContabilizacaoInconsistencia*>(w);
            ASSERT_NE(form, nullptr) << qPrintable(w->objectName());
            const QAbstractItemModel* m = form->Grade->model();
            // Column 4 of the grid holds the document.
            for (int row = 0; row < m->rowCount(); ++row) vistos << m->data(m->index(row, 4)).toString();
            form->B_Sair->click();
        });
        QObject sender;
        Guarded(&sender,
                [] { throw zdb::Error(QStringLiteral("ORA-20999: erro CTB_ONLINE na integração")); });
        vistos.sort();
        return vistos;
    }

    std::unique_ptr<zdb::Connection> outra_;
};

// Station A's listing shows A-1 and A-2 but never B-1, and clearing it leaves B-1 in place.
TEST_P(ModuleTwoStations, EachStationListsAndClearsOnlyItsOwnInconsistencies) {
    listagemAbertaNaOutraEstacao();
    Module::DBSync(&conn());
    DataModule_Library->SetEmpresa(1);
    registra(conn(), QStringLiteral("A-1"));
    registra(conn(), QStringLiteral("A-2"));
    EXPECT_EQ(erroContabil(), (QStringList{QStringLiteral("A-1"), QStringLiteral("A-2")}));
    EXPECT_EQ(conta(conn(), QStringLiteral("inconsistencia_contabilizacao")), 0);
    EXPECT_EQ(conta(conn(), QStringLiteral("inconsistencia_pendente")), 0);
    EXPECT_EQ(documentos(*outra_), QStringList{QStringLiteral("B-1")})
        << "station A cleared station B's listing";

    // Station B's turn, with the module on its connection: it sees and clears its own row only.
    registra(conn(), QStringLiteral("A-3"));
    // A-3 is moved into station A's listing before the module switches sessions, so station B's
    // error must not show it or clear it.
    conn().callRoutine(QStringLiteral("zorva_fis.pkg_inconsistencia_contabil.grava_inconsistencia"), {});
    Module::DBSync(outra_.get());
    // The company is set again because SetEmpresa acts on whatever connection DBSync gave the
    // module.
    DataModule_Library->SetEmpresa(1);
    EXPECT_EQ(erroContabil(), QStringList{QStringLiteral("B-1")});
    EXPECT_EQ(conta(*outra_, QStringLiteral("inconsistencia_contabilizacao")), 0);
    EXPECT_EQ(documentos(conn()), QStringList{QStringLiteral("A-3")});
}

// When building the listing fails, no window opens, yet the session's inconsistencies are still
// cleared and the other station's rows are left alone.
TEST_P(ModuleTwoStations, ListingThatCannotBeBuiltStillClearsTheSessionsInconsistencies) {
    listagemAbertaNaOutraEstacao();
    Module::DBSync(&conn());
    DataModule_Library->SetEmpresa(1);
    registra(conn(), QStringLiteral("A-1"));
    // The listing's header needs the company's name: without its table the form cannot be built.
    db().connectOwner()->executeScript(
        QStringLiteral("ALTER TABLE zorva_fis.empresa RENAME TO empresa_fora"));
    bool opened = false;
    {
        OnNextModal guard([&](QWidget* w) {
            opened = true;
            static_cast<QDialog*>(w)->reject();
        });
        QObject sender;
        Guarded(&sender, [] { throw zdb::Error(QStringLiteral("CTB_ONLINE")); });
    }
    EXPECT_FALSE(opened);
    EXPECT_EQ(conta(conn(), QStringLiteral("inconsistencia_contabilizacao")), 0);
    EXPECT_EQ(conta(conn(), QStringLiteral("inconsistencia_pendente")), 0);
    EXPECT_EQ(documentos(*outra_), QStringList{QStringLiteral("B-1")});
}

// Runs every ModuleTwoStations test once for each backend.
INSTANTIATE_BOTH_BACKENDS(ModuleTwoStations);

// With the host handle detached, Database1 opens its own connection from the parameters, and after
// connecting a hook applies DEFAULT COMPANY.
TEST_P(ModuleLife, OwnConnectionRunsAfterConnectWithTheDefaultCompany) {
    zdb::Database& db1 = DataModule_Library->Database1;
    db1.DetachHandle();
    QStringList params = db().params().toList(true);
    db1.SetParams(params + QStringList{QStringLiteral("DEFAULT COMPANY=7")});
    EXPECT_EQ(EmpresaAtual().toInt(), 7) << "the first query opened a connection of its own and ran the hook";
    // Closing forces the next query to reconnect with the new parameters.
    db1.Close();
    db1.SetParams(params + QStringList{QStringLiteral("DEFAULT COMPANY=sete")});
    // A non-numeric DEFAULT COMPANY value leaves company 1 in effect on the new connection.
    EXPECT_EQ(EmpresaAtual().toInt(), 1);
    // Attached to the host's handle the hook does not run.
    db1.Close();
    db1.AttachHandle(&conn());
    // On the host's handle the company reads 0, which shows the hook's value did not carry over.
    EXPECT_EQ(EmpresaAtual().toInt(), 0);
}

// Runs every ModuleLife test once for each backend.
INSTANTIATE_BOTH_BACKENDS(ModuleLife);
