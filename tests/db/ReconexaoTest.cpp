// A PostgreSQL server restarted or stopped under an open session (a plant's maintenance): the session is
// found lost before the next statement goes out and made again with what it had been given; a transaction
// the restart cut leaves nothing; while the server is down statements fail at once as "unreachable", and
// work again once it is back.

#include "PlantDbTest.h"
#include "ServidorPostgres.h"

#include "db/Error.h"
#include "db/Query.h"

#include <QElapsedTimer>
#include <QThread>

using testsupport::FreshPlantDb;
using testsupport::ServidorPostgres;
using zdb::Value;

namespace {

class ConexaoPostgres : public ::testing::Test {
protected:
    void SetUp() override {
        servidor_ = std::make_unique<ServidorPostgres>();
        if (!servidor_->ok()) {
            if (!qEnvironmentVariableIsEmpty("ZORVA_TEST_REQUIRE_PG"))
                FAIL() << servidor_->why().toStdString();
            GTEST_SKIP() << servidor_->why().toStdString();
        }
        db_ = std::make_unique<FreshPlantDb>(*servidor_);
    }
    QString texto(zdb::Connection& c, const QString& sql) {
        return c.execute(sql, {}).rows.at(0).at(0).toString();
    }
    // The statement once the server answers again (the session is made again with a back-off).
    QString quandoVoltar(zdb::Connection& c, const QString& sql) {
        QElapsedTimer t;
        t.start();
        for (;;) {
            try {
                return texto(c, sql);
            } catch (const std::exception& e) {
                if (!zdb::isConnectionLost(e) || t.elapsed() > 60000) throw;
            }
            QThread::msleep(100);
        }
    }

    std::unique_ptr<ServidorPostgres> servidor_;
    std::unique_ptr<FreshPlantDb> db_;
};

}  // namespace

// The station's session after a restart: its next statement works at once, as the same user, with the
// company and the package variables it had been given.
TEST_F(ConexaoPostgres, ARestartedServerIsReachedAgainWithTheSessionsSettings) {
    auto c = db_->connect();
    c->callRoutine(QStringLiteral("zorva.pkg_zorva.set_empresa"), {Value(7.0)});
    c->setSessionVariable(QStringLiteral("pkg_lote_entrada.v_motivo_nao_impressao"),
                          QStringLiteral("motivo"));
    const QString pid = texto(*c, QStringLiteral("SELECT pg_backend_pid()"));
    for (int vez = 1; vez <= 2; ++vez) {
        SCOPED_TRACE(vez);
        ASSERT_TRUE(servidor_->reinicia());
        std::optional<QString> empresa;
        try {
            empresa = texto(*c, QStringLiteral("SELECT pkg_zorva__get_empresa()"));
        } catch (const std::exception& e) {
            ADD_FAILURE() << "the first statement after the restart failed: " << e.what();
        }
        EXPECT_EQ(empresa.value_or(QString()), QStringLiteral("7"));
        EXPECT_NE(quandoVoltar(*c, QStringLiteral("SELECT pg_backend_pid()")), pid) << "a new session";
        EXPECT_EQ(quandoVoltar(*c, QStringLiteral("SELECT upper(session_user)")), QStringLiteral("OPERADOR"));
        EXPECT_EQ(c->sessionVariable(QStringLiteral("pkg_lote_entrada.v_motivo_nao_impressao")),
                  QStringLiteral("motivo"));
        EXPECT_EQ(quandoVoltar(*c, QStringLiteral("SELECT pkg_zorva__get_empresa()")), QStringLiteral("7"));
    }
}

// A transaction the restart cut: its statement fails as a lost session, nothing of it stays, and the next
// statement (outside it) works on a new session.
TEST_F(ConexaoPostgres, ATransactionCutByARestartLeavesNothing) {
    auto dono = db_->connectOwner();
    dono->executeScript(QStringLiteral("CREATE TABLE public.caixa_teste (n integer)"));
    {
        zdb::Transaction t(*dono);
        dono->execute(QStringLiteral("INSERT INTO public.caixa_teste VALUES (1)"), {});
        ASSERT_TRUE(servidor_->reinicia());
        try {
            dono->execute(QStringLiteral("INSERT INTO public.caixa_teste VALUES (2)"), {});
            ADD_FAILURE() << "a statement of the cut transaction went through";
        } catch (const std::exception& e) {
            EXPECT_TRUE(zdb::isConnectionLost(e)) << e.what();
        }
        try {
            t.commit();
            ADD_FAILURE() << "the cut transaction was committed";
        } catch (const std::exception& e) {
            EXPECT_TRUE(zdb::isConnectionLost(e)) << e.what();
        }
    }
    EXPECT_EQ(dono->transactionDepth(), 0);
    EXPECT_EQ(quandoVoltar(*dono, QStringLiteral("SELECT count(*) FROM public.caixa_teste")),
              QStringLiteral("0"));
}

// While the server is down a statement fails at once as "unreachable" (never the driver's bare text and
// never a wait on a dead socket), and the same session object works again once the server is back.
TEST_F(ConexaoPostgres, WhileTheServerIsDownStatementsFailAsUnreachableAndWorkOnceItIsBack) {
    auto c = db_->connect();
    ASSERT_EQ(texto(*c, QStringLiteral("SELECT 1")), QStringLiteral("1"));
    ASSERT_TRUE(servidor_->para());
    for (int i = 0; i < 3; ++i) {
        try {
            texto(*c, QStringLiteral("SELECT 1"));
            ADD_FAILURE() << "a statement went through with the server down";
        } catch (const std::exception& e) {
            EXPECT_TRUE(zdb::isConnectionLost(e)) << e.what();
        }
    }
    ASSERT_TRUE(servidor_->inicia());
    EXPECT_EQ(quandoVoltar(*c, QStringLiteral("SELECT 1")), QStringLiteral("1"));
    EXPECT_EQ(quandoVoltar(*c, QStringLiteral("SELECT upper(session_user)")), QStringLiteral("OPERADOR"));
}
