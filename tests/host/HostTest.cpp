// The module inside its host: DBSync takes over the session parameters; the host program runs the
// three entry points headless and fails with a clear line and a non-zero code.

#include "PlantDbTest.h"

#include "DataModule.h"
#include "Module.h"
#include "db/Query.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using testsupport::BothBackends;
using zdb::Query;

namespace {

void addSessionRow(zdb::Database& db, const QString& name, const QString& value, double order) {
    Query q(&db);
    q.SetSQL(QStringLiteral("INSERT INTO zorva.zorva_session (name, c_value, n_value) VALUES (:n, :c, :o)"));
    q.ParamByName(QStringLiteral("n")).SetAsString(name);
    q.ParamByName(QStringLiteral("c")).SetAsString(value);
    q.ParamByName(QStringLiteral("o")).SetAsFloat(order);
    q.ExecSQL();
}

qint64 sessionRows(zdb::Database& db, const QString& like) {
    Query q(&db);
    q.SetSQL(QStringLiteral("SELECT count(*) FROM zorva.zorva_session WHERE name LIKE :l"));
    q.ParamByName(QStringLiteral("l")).SetAsString(like);
    q.Open();
    return q.Fields(0).AsInteger();
}

}  // namespace

class DBSyncTest : public BothBackends {
protected:
    void TearDown() override {
        Module::Unload();
        BothBackends::TearDown();
    }
};

TEST_P(DBSyncTest, TakesOverTheSessionRowsInOrderAndConsumesThem) {
    addSessionRow(database(), QStringLiteral("*BDE*LANGUAGE"), QStringLiteral("3"), 2);
    addSessionRow(database(), QStringLiteral("*BDE*DEFAULT COMPANY"), QStringLiteral("1"), 1);
    addSessionRow(database(), QStringLiteral("*BDE*SERVER NAME*BDE*"), QStringLiteral("x"), 3);
    addSessionRow(database(), QStringLiteral("OUTRO"), QStringLiteral("fica"), 0);

    Module::DBSync(&conn());
    zdb::Database& db1 = DataModule_Library->Database1;
    EXPECT_EQ(db1.Params().join(u'|'), QStringLiteral("DEFAULT COMPANY=1|LANGUAGE=3|SERVER NAME=x"));
    EXPECT_EQ(DataModule_Library->ActiveLanguage, 3);
    EXPECT_TRUE(db1.HandleAttached());
    EXPECT_EQ(sessionRows(database(), QStringLiteral("*BDE*%")), 0);
    EXPECT_EQ(sessionRows(database(), QStringLiteral("OUTRO")), 1);

    // Again without new rows: an empty list, language 1, and the borrowed connection still works.
    Module::DBSync(&conn());
    EXPECT_TRUE(db1.Params().isEmpty());
    EXPECT_EQ(DataModule_Library->ActiveLanguage, 1);
    Query q(&db1);
    q.SetSQL(QStringLiteral("SELECT user_name() FROM dual"));
    q.Open();
    EXPECT_EQ(q.Fields(0).AsString(), QStringLiteral("OPERADOR"));
}

TEST_P(DBSyncTest, LanguageThatIsNotANumberIs1) {
    addSessionRow(database(), QStringLiteral("*BDE*LANGUAGE"), QStringLiteral("ingles"), 1);
    Module::DBSync(&conn());
    EXPECT_EQ(DataModule_Library->ActiveLanguage, 1);
}

INSTANTIATE_BOTH_BACKENDS(DBSyncTest);

// ---- the host program ----------------------------------------------------------------------------------

namespace {

struct HostRun {
    int code = -1;
    QString out;
    QString err;
};

HostRun runHost(const QStringList& args, const QMap<QString, QString>& env = {}) {
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.remove(QStringLiteral("ZORVA_PASSWORD"));
    e.remove(QStringLiteral("DISPLAY"));
    for (auto it = env.cbegin(); it != env.cend(); ++it) e.insert(it.key(), it.value());
    p.setProcessEnvironment(e);
    p.start(QStringLiteral(ESTACAO_BIN), args);
    p.closeWriteChannel();
    if (!p.waitForFinished(120000)) {
        p.kill();
        return {};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

}  // namespace

TEST(HostProgram, MainJobOnTheEmbeddedDemoDatabase) {
    QTemporaryDir home;
    const QMap<QString, QString> env{{QStringLiteral("ZORVA_HOME"), home.path()}};
    for (int run = 1; run <= 2; ++run) {  // the first run creates the demo database, the second reuses it
        SCOPED_TRACE(run);
        const HostRun r = runHost({QStringLiteral("--headless")}, env);
        EXPECT_EQ(r.code, 0) << qPrintable(r.err);
        EXPECT_TRUE(r.out.contains(QStringLiteral("DBSync done")));
        EXPECT_TRUE(r.out.contains(QStringLiteral("session rows left after DBSync: 0")));
        EXPECT_TRUE(r.out.contains(QStringLiteral("window F_ImpressaoEtiquetasLogin \"Login\" opened")));
        EXPECT_TRUE(r.out.contains(QStringLiteral("LibExit done")));
        EXPECT_EQ(r.err.contains(QStringLiteral("creating the demo plant database")), run == 1);
    }
}

TEST(HostProgram, FailuresAreOneClearLineAndANonZeroCode) {
    QTemporaryDir home;
    struct Case {
        const char* what;
        QStringList args;
        QMap<QString, QString> env;
        int code;
        QString message;
    };
    const QMap<QString, QString> base{{QStringLiteral("ZORVA_HOME"), home.path()}};
    auto with = [&](const QString& k, const QString& v) {
        auto m = base;
        m.insert(k, v);
        return m;
    };
    const std::vector<Case> cases = {
        {"wrong password", {QStringLiteral("--headless")}, with(QStringLiteral("ZORVA_PASSWORD"), QStringLiteral("errada")), 2,
         QStringLiteral("invalid user name or password for OPERADOR")},
        {"missing database", {QStringLiteral("--headless"), QStringLiteral("--data"), home.filePath(QStringLiteral("nada"))},
         with(QStringLiteral("ZORVA_PASSWORD"), QStringLiteral("x")), 2, QStringLiteral("plant database not found")},
        {"missing plug-in", {QStringLiteral("--headless"), QStringLiteral("--plugin"), home.filePath(QStringLiteral("x.so"))},
         base, 3, QStringLiteral("plug-in not found")},
        {"unknown option", {QStringLiteral("--headless"), QStringLiteral("--nada")}, base, 2, QStringLiteral("usage:")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const HostRun r = runHost(c.args, c.env);
        EXPECT_EQ(r.code, c.code) << qPrintable(r.err);
        EXPECT_TRUE(r.err.contains(c.message)) << qPrintable(r.err);
        EXPECT_FALSE(r.err.contains(QStringLiteral("errada"))) << "the password is never shown";
    }
}

TEST(HostProgram, MainJobOnPostgreSQL) {
    if (!testsupport::postgresAvailable()) GTEST_SKIP() << "no PostgreSQL test server (run scripts/test)";
    testsupport::FreshPlantDb db(zdb::Backend::PostgreSQL);
    const zdb::ConnectionParams p = db.params();
    const HostRun r = runHost({QStringLiteral("--headless"), QStringLiteral("--pg"), p.server},
                          {{QStringLiteral("ZORVA_PASSWORD"), QStringLiteral("operador")}});
    EXPECT_EQ(r.code, 0) << qPrintable(r.err);
    EXPECT_TRUE(r.out.contains(QStringLiteral("session rows left after DBSync: 0")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("window F_ImpressaoEtiquetasLogin \"Login\" opened")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("LibExit done")));
}

TEST(HostProgram, TranslationFileReplacesStandardTexts) {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("traducaodevexpress.ini"));
    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[1]\nCancel=Cancelar\n[2]\nCancel=Cancelar (es)\n");
    }
    EXPECT_FALSE(Module::CarregaTraducao(dir.filePath(QStringLiteral("nada.ini"))));
    ASSERT_TRUE(Module::CarregaTraducao(ini));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancelar"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "OK"), QStringLiteral("OK"));
    Module::Load();
    Module::Unload();  // removes the translation again
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
}
