// The database layer on both backends: binds, values, result sets, the row cache, errors, transactions
// and the shared connection.

#include "PlantDbTest.h"

#include "db/Error.h"
#include "db/Query.h"
#include "db/Schemas.h"
#include "db/sqlite/SqliteConnection.h"

#include <sqlite3.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>

#include <atomic>
#include <functional>
#include <set>
#include <thread>

using testsupport::BothBackends;
using zdb::Error;
using zdb::Query;
using zdb::Value;

namespace {

qint64 count(zdb::Database& db, const QString& sql) {
    Query q(&db);
    q.SetSQL(sql);
    q.Open();
    return q.Fields(0).AsInteger();
}

}  // namespace

// The layer's behaviour on the plant's tables: the test's session is the owner's (what a station may write is
// the business of AccessTest); sessions of the station are opened where a test needs them.
class DbLayer : public BothBackends {
protected:
    void SetUp() override {
        BothBackends::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        database_->DetachHandle();
        conn_ = db_->connectOwner();
        database_->AttachHandle(conn_.get());
    }
};

// One row per kind of value: what goes in through a typed bind comes back out the same.
TEST_P(DbLayer, TypedBindsRoundTrip) {
    struct Case {
        const char* what;
        QString descricao;
        Value prioridade;
        QDateTime programacao;
    };
    const QDateTime when(QDate(2026, 12, 15), QTime(13, 45, 59));
    const std::vector<Case> cases = {
        {"plain values", QStringLiteral("OP 1"), Value(3.0), when},
        {"accents and multi-byte text", QStringLiteral("Ação — 北京 🐂 ñ çÃÕ"), Value(1.0), when},
        {"null number and date", QStringLiteral("vazia"), Value(), QDateTime()},
        {"midnight", QStringLiteral("meia-noite"), Value(2.0), QDateTime(QDate(2026, 1, 31), QTime(0, 0))},
        {"fraction of a second is dropped", QStringLiteral("fração"), Value(7.0),
         QDateTime(QDate(2026, 2, 28), QTime(23, 59, 59, 700))},
        {"apostrophe and colon in text", QStringLiteral("d'água :x ::y"), Value(4.0), when},
    };
    int id = 5000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++id;
        Query ins(&database());
        ins.SetSQL(QStringList{
            QStringLiteral("INSERT INTO zorva_pcp.tabela_pcp (id_tabela_pcp, id_linha_producao, descricao, prioridade, "
                           "data_programacao)"),
            QStringLiteral("VALUES (:id, :linha, :descricao, :prioridade, :programacao)")});
        ins.ParamByName(QStringLiteral("id")).SetAsFloat(id);
        ins.ParamByName(QStringLiteral("linha")).SetAsInteger(1);
        ins.ParamByName(QStringLiteral("descricao")).SetAsString(c.descricao);
        ins.ParamByName(QStringLiteral("prioridade")).SetDataType(zdb::DataType::Float);
        ins.ParamByName(QStringLiteral("prioridade")).SetValue(c.prioridade);
        ins.ParamByName(QStringLiteral("programacao")).SetDataType(zdb::DataType::DateTime);
        ins.ParamByName(QStringLiteral("programacao")).SetValue(Value(c.programacao));
        ins.ExecSQL();
        EXPECT_EQ(ins.RowsAffected(), 1);

        Query sel(&database());
        sel.SetSQL(QStringLiteral("SELECT descricao, prioridade, data_programacao FROM zorva_pcp.tabela_pcp "
                                  "WHERE id_tabela_pcp = :id"));
        sel.ParamByName(QStringLiteral("id")).SetAsFloat(id);
        sel.Open();
        ASSERT_EQ(sel.RecordCount(), 1);
        EXPECT_EQ(sel.FieldByName(QStringLiteral("DESCRICAO")).AsString(), c.descricao);
        EXPECT_EQ(sel.FieldByName(QStringLiteral("prioridade")).IsNull(), c.prioridade.isNull());
        if (!c.prioridade.isNull()) {
            EXPECT_DOUBLE_EQ(sel.FieldByName(QStringLiteral("prioridade")).AsFloat(), c.prioridade.toDouble());
        }
        const zdb::Field& dt = sel.FieldByName(QStringLiteral("data_programacao"));
        EXPECT_EQ(dt.IsNull(), !c.programacao.isValid());
        if (c.programacao.isValid()) {
            EXPECT_EQ(dt.GetValue().kind(), Value::Kind::DateTime);
            EXPECT_EQ(dt.AsDateTime().toString(Qt::ISODate),
                      QDateTime(c.programacao.date(), QTime(c.programacao.time().hour(), c.programacao.time().minute(),
                                                            c.programacao.time().second()))
                          .toString(Qt::ISODate));
        }
    }
}

TEST_P(DbLayer, NullBindMatchesNothingAndNvlReplacesIt) {
    Query q(&database());
    q.SetSQL(QStringLiteral("SELECT nvl(:x, 'vazio') AS r, count(*) AS n FROM zorva_ven.produto WHERE descricao = :x"));
    q.ParamByName(QStringLiteral("x")).SetDataType(zdb::DataType::String);
    q.ParamByName(QStringLiteral("x")).Clear();
    q.Open();
    EXPECT_EQ(q.FieldByName(QStringLiteral("r")).AsString(), QStringLiteral("vazio"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("n")).AsInteger(), 0);

    // A null keeps its declared type: a date function over it still resolves.
    Query d(&database());
    d.SetSQL(QStringLiteral("SELECT trunc(:d) AS t, nvl(:n, 0) + 1 AS n FROM dual"));
    d.ParamByName(QStringLiteral("d")).SetDataType(zdb::DataType::DateTime);
    d.ParamByName(QStringLiteral("d")).Clear();
    d.ParamByName(QStringLiteral("n")).SetDataType(zdb::DataType::Float);
    d.ParamByName(QStringLiteral("n")).Clear();
    d.Open();
    EXPECT_TRUE(d.FieldByName(QStringLiteral("t")).IsNull());
    EXPECT_EQ(d.FieldByName(QStringLiteral("n")).AsInteger(), 1);
}

TEST_P(DbLayer, RepeatedColumnNamesAreRenamed) {
    Query q(&database());
    q.SetSQL(QStringLiteral("SELECT p.descricao, m.descricao, p.codigo_produto, m.descricao FROM zorva_ven.produto p "
                            "JOIN zorva_mat.material m ON m.codigo_material = p.codigo_material "
                            "WHERE p.codigo_produto = :codigo"));
    q.ParamByName(QStringLiteral("codigo")).SetAsFloat(2001);
    q.Open();
    EXPECT_EQ(q.FieldNames().join(u',').toUpper(), QStringLiteral("DESCRICAO,DESCRICAO_1,CODIGO_PRODUTO,DESCRICAO_2"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("descricao")).AsString(), QStringLiteral("FÍGADO BOVINO CONGELADO"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("DESCRICAO_1")).AsString(), QStringLiteral("MIÚDOS BOVINOS"));
}

TEST_P(DbLayer, NavigationAndLocate) {
    Query q(&database());
    q.SetSQL(QStringLiteral("SELECT codigo_produto, descricao FROM zorva_ven.produto ORDER BY codigo_produto"));
    q.Open();
    ASSERT_EQ(q.RecordCount(), 8);
    EXPECT_FALSE(q.Eof());
    QStringList seen;
    while (!q.Eof()) {
        seen << q.FieldByName(QStringLiteral("codigo_produto")).AsString();
        q.Next();
    }
    EXPECT_EQ(seen.join(u' '), QStringLiteral("1001 1002 1005 1006 1007 2001 3001 9001"));

    EXPECT_TRUE(q.Locate(QStringLiteral("codigo_produto"), {Value(2001)}));
    EXPECT_EQ(q.RecNo(), 6);
    EXPECT_TRUE(q.Locate(QStringLiteral("DESCRICAO"), {Value(QStringLiteral("linguiça"))},
                         static_cast<int>(zdb::LocateOption::CaseInsensitive) |
                             static_cast<int>(zdb::LocateOption::PartialKey)));
    EXPECT_EQ(q.FieldByName(QStringLiteral("codigo_produto")).AsInteger(), 3001);
    EXPECT_FALSE(q.Locate(QStringLiteral("codigo_produto"), {Value(9999)}));
    EXPECT_EQ(q.FieldByName(QStringLiteral("codigo_produto")).AsInteger(), 3001) << "a failed Locate keeps the row";
    EXPECT_TRUE(q.Locate(QStringLiteral("codigo_produto;descricao"), {Value(QStringLiteral("1002")),
                                                                      Value(QStringLiteral("CONTRAFILÉ BOVINO RESFRIADO"))}));
    EXPECT_EQ(q.RecNo(), 2);
}

TEST_P(DbLayer, CachedRowsAreNeverWrittenBack) {
    const qint64 before = count(database(), QStringLiteral("SELECT count(*) FROM zorva_ven.produto"));
    Query q(&database());
    q.SetSQL(QStringLiteral("SELECT codigo_produto, descricao FROM zorva_ven.produto ORDER BY codigo_produto"));
    q.Open();
    q.Edit();
    q.FieldByName(QStringLiteral("descricao")).SetAsString(QStringLiteral("ALTERADO"));
    q.Post();
    q.Insert();  // before the current (first) row
    q.FieldByName(QStringLiteral("codigo_produto")).SetAsInteger(7);
    q.FieldByName(QStringLiteral("descricao")).SetAsString(QStringLiteral("NOVO"));
    q.Post();
    q.Last();
    q.Delete();
    q.Append();
    q.FieldByName(QStringLiteral("codigo_produto")).SetAsInteger(8);
    q.Post();
    q.First();
    EXPECT_EQ(q.FieldByName(QStringLiteral("descricao")).AsString(), QStringLiteral("NOVO"));
    q.Next();
    EXPECT_EQ(q.FieldByName(QStringLiteral("descricao")).AsString(), QStringLiteral("ALTERADO"));
    EXPECT_EQ(q.RecordCount(), before + 1) << "one row inserted, one appended, one deleted";

    // An empty result keeps its columns and takes local rows (a grid typed by the operator).
    Query local(&database());
    local.SetSQL(QStringLiteral("SELECT 0 AS numero_lote, 0 AS quantidade_peca FROM dual WHERE 1 = 2"));
    local.Open();
    EXPECT_TRUE(local.IsEmpty());
    local.Append();
    local.FieldByName(QStringLiteral("numero_lote")).SetAsInteger(12);
    local.Post();
    EXPECT_EQ(local.RecordCount(), 1);

    EXPECT_EQ(count(database(), QStringLiteral("SELECT count(*) FROM zorva_ven.produto")), before);
    EXPECT_EQ(count(database(), QStringLiteral("SELECT count(*) FROM zorva_ven.produto WHERE descricao = 'ALTERADO'")), 0);
    EXPECT_THROW(q.FieldByName(QStringLiteral("descricao")).SetAsString(QStringLiteral("x")), Error)
        << "fields change only in edit or insert state";
}

// A grid bound to a query hears every change of its rows and of the current row, also those made by code
// that knows nothing of the grid (a label run reopening the summary).
TEST_P(DbLayer, AListenerHearsOpeningsRowChangesAndScrolling) {
    using C = Query::Change;
    Query q(&database());
    std::vector<C> heard;
    q.SetListener([&heard](C c) { heard.push_back(c); });
    q.SetSQL(QStringLiteral("SELECT codigo_produto FROM zorva_ven.produto ORDER BY codigo_produto"));
    q.Open();
    EXPECT_EQ(heard, (std::vector<C>{C::Opened}));
    heard.clear();
    q.Next();
    q.Locate(QStringLiteral("codigo_produto"), {Value(3001)});
    q.Locate(QStringLiteral("codigo_produto"), {Value(9999)});
    q.Last();
    q.Next();  // already at the end: nothing moved
    EXPECT_EQ(heard, (std::vector<C>{C::Scrolled, C::Scrolled, C::Scrolled}));
    heard.clear();
    q.Edit();
    q.FieldByName(QStringLiteral("codigo_produto")).SetAsInteger(1);
    q.First();  // posts the edit, then moves
    q.Append();
    q.Cancel();
    q.Delete();
    EXPECT_EQ(heard, (std::vector<C>{C::RowsChanged, C::Scrolled, C::RowsChanged, C::RowsChanged}));
    heard.clear();
    q.Open();  // reopening drops the rows, then reads them
    q.Close();
    q.Close();  // already closed
    EXPECT_EQ(heard, (std::vector<C>{C::Closed, C::Opened, C::Closed}));
}

TEST_P(DbLayer, ErrorsCarryTheDatabaseTextAndLeaveTheConnectionUsable) {
    struct Case {
        const char* what;
        std::function<void()> run;
        QString expectInMessage;  // case-insensitive
    };
    Query q(&database());
    const std::vector<Case> cases = {
        {"missing table", [&] { q.SetSQL(QStringLiteral("SELECT * FROM zorva.nao_existe")); q.Open(); },
         QStringLiteral("nao_existe")},
        {"duplicate key",
         [&] {
             q.SetSQL(QStringLiteral("INSERT INTO zorva_mat.material (codigo_material, descricao) VALUES (1, 'dup')"));
             q.ExecSQL();
         },
         QStringLiteral("unique")},
        {"bind the statement does not have", [&] { q.SetSQL(QStringLiteral("SELECT 1 FROM dual")); q.ParamByName(QStringLiteral("x")); },
         QStringLiteral("Parameter 'x' not found")},
        {"field the result does not have",
         [&] { q.SetSQL(QStringLiteral("SELECT 1 AS um FROM dual")); q.Open(); q.FieldByName(QStringLiteral("dois")); },
         QStringLiteral("Field 'dois' not found")},
        {"bind without a value", [&] { q.SetSQL(QStringLiteral("SELECT :sem_valor FROM dual")); q.Open(); },
         QStringLiteral("No value for parameter 'sem_valor'")},
        {"two statements in one text",
         [&] {
             q.SetSQL(QStringLiteral("DELETE FROM zorva_mat.material WHERE 1 = 0; DELETE FROM zorva_mat.material"));
             q.ExecSQL();
         },
         QString()},
        {"text that is not a number, bound as a number",
         [&] { q.SetSQL(QStringLiteral("SELECT :n FROM dual")); q.ParamByName(QStringLiteral("n")).SetDataType(zdb::DataType::Float);
               q.ParamByName(QStringLiteral("n")).SetValue(Value(QStringLiteral("doze"))); },
         QStringLiteral("not a valid floating point value")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.run();
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            if (!c.expectInMessage.isEmpty()) {
                EXPECT_TRUE(e.message().contains(c.expectInMessage, Qt::CaseInsensitive)) << qPrintable(e.message());
            }
        }
        EXPECT_EQ(count(database(), QStringLiteral("SELECT count(*) FROM zorva_mat.material")), 4)
            << "connection usable and nothing changed";
    }
}

TEST_P(DbLayer, TransactionsRollBackAndNestWithSavepoints) {
    auto insertLayout = [&](int id) {
        Query q(&database());
        q.SetSQL(QStringLiteral("INSERT INTO zorva_ven.layout_exp (id_layout_exp, descricao) VALUES (:id, 'T')"));
        q.ParamByName(QStringLiteral("id")).SetAsFloat(id);
        q.ExecSQL();
    };
    {
        zdb::Transaction t(database());
        insertLayout(100);
        {
            zdb::Transaction inner(database());
            insertLayout(101);
        }  // rolled back: only the savepoint
        insertLayout(102);
        t.commit();
    }
    {
        zdb::Transaction t(database());
        insertLayout(103);
        EXPECT_THROW(insertLayout(100), Error);
    }  // the failure rolls the whole transaction back
    EXPECT_EQ(count(database(), QStringLiteral("SELECT count(*) FROM zorva_ven.layout_exp WHERE id_layout_exp >= 100")), 2);
    EXPECT_EQ(count(database(), QStringLiteral("SELECT count(*) FROM zorva_ven.layout_exp WHERE id_layout_exp IN (100, 102)")), 2);
    EXPECT_EQ(conn().transactionDepth(), 0);
}

// Two threads share the connection: the statement of one must not land inside the other's transaction
// (it would be rolled back with it), so it waits until that transaction ends.
TEST_P(DbLayer, AStatementOfAnotherThreadNeverRunsInsideATransaction) {
    std::atomic<bool> inTransaction{false};
    std::atomic<bool> begun{false};  // stays set: the other thread starts even if it missed the window
    std::atomic<bool> otherRanDuringTransaction{false};
    std::thread holder([&] {
        zdb::Database db;
        db.AttachHandle(&conn());
        zdb::Transaction t(db);
        Query q(&db);
        q.SetSQL(QStringLiteral("INSERT INTO zorva_ven.layout_exp (id_layout_exp, descricao) VALUES (200, 'desfeito')"));
        q.ExecSQL();
        inTransaction = true;
        begun = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        inTransaction = false;
        t.rollback();
    });
    std::thread other([&] {
        while (!begun) std::this_thread::yield();
        zdb::Database db;
        db.AttachHandle(&conn());
        Query q(&db);
        q.SetSQL(QStringLiteral("INSERT INTO zorva_ven.layout_exp (id_layout_exp, descricao) VALUES (201, 'mantido')"));
        q.ExecSQL();
        if (inTransaction) otherRanDuringTransaction = true;
    });
    holder.join();
    other.join();
    EXPECT_FALSE(otherRanDuringTransaction);
    EXPECT_EQ(count(database(), QStringLiteral("SELECT count(*) FROM zorva_ven.layout_exp WHERE id_layout_exp = 200")), 0);
    EXPECT_EQ(count(database(), QStringLiteral("SELECT count(*) FROM zorva_ven.layout_exp WHERE id_layout_exp = 201")), 1);
}

TEST_P(DbLayer, SequencesAndRoutines) {
    EXPECT_EQ(conn().nextSequenceValue(QStringLiteral("zorva_pcp.sq_tabela_pcp")), 1000.0);
    EXPECT_EQ(conn().nextSequenceValue(QStringLiteral(" ZORVA_PCP.SQ_TABELA_PCP ")), 1001.0);
    EXPECT_EQ(count(database(), QStringLiteral("SELECT nextval('zorva_pcp.sq_tabela_pcp') FROM dual")), 1002);
    EXPECT_THROW(conn().nextSequenceValue(QStringLiteral("zorva_pcp.sq_nao_existe")), Error);
    EXPECT_THROW(conn().nextSequenceValue(QStringLiteral("zorva_pcp.sq_x; drop table y")), Error);

    conn().callRoutine(QStringLiteral("zorva.pkg_zorva.set_empresa"), {Value(1.0)});
    EXPECT_EQ(conn().callRoutine(QStringLiteral("ZORVA.PKG_ZORVA.GET_EMPRESA"), {}).toInt(), 1);
    EXPECT_EQ(count(database(), QStringLiteral("SELECT pkg_zorva__get_empresa() FROM dual")), 1);
    EXPECT_EQ(count(database(), QStringLiteral("SELECT permissao_empresa(1) FROM dual")), 1);
    EXPECT_EQ(count(database(), QStringLiteral("SELECT permissao_empresa(99) FROM dual")), 0);

    Query q(&database());
    q.SetSQL(QStringLiteral("SELECT pkg_erro__mensagem_erro(:1) AS mensagem FROM dual"));
    q.ParamByName(QStringLiteral("1")).SetAsString(QStringLiteral("duplicate key value violates unique constraint \"x\""));
    q.Open();
    EXPECT_EQ(q.FieldByName(QStringLiteral("mensagem")).AsString(), QStringLiteral("Registro já cadastrado."));
    q.Close();
    q.ParamByName(QStringLiteral("1")).SetAsString(QStringLiteral("algo inesperado"));
    q.Open();
    EXPECT_EQ(q.FieldByName(QStringLiteral("mensagem")).AsString(), QStringLiteral("algo inesperado"));

    EXPECT_THROW(conn().callRoutine(QStringLiteral("zorva.nao_existe"), {}), Error);
    EXPECT_THROW(conn().callRoutine(QStringLiteral("zorva.x(1);--"), {}), Error);
}

// Sessions may reserve sequence values ahead; two sessions still never get the same number, also when
// one of them takes numbers inside a transaction that is rolled back.
TEST_P(DbLayer, SequenceValuesAreUniqueAcrossSessions) {
    auto other = db().connect(QStringLiteral("SUPERVISOR"), QStringLiteral("supervisor"));
    std::set<qint64> seen;
    auto take = [&](zdb::Connection& c) {
        const auto v = static_cast<qint64>(c.nextSequenceValue(QStringLiteral("zorva_pcp.sq_numero_caixa")));
        EXPECT_TRUE(seen.insert(v).second) << "number " << v << " handed out twice";
    };
    for (int i = 0; i < 30; ++i) {
        take(conn());
        take(*other);
    }
    {
        zdb::Transaction t(*other);
        for (int i = 0; i < 5; ++i) take(*other);
        t.rollback();
    }
    for (int i = 0; i < 30; ++i) {
        take(*other);
        take(conn());
    }
    auto third = db().connect();
    for (int i = 0; i < 10; ++i) take(*third);
    EXPECT_EQ(seen.size(), 135u);
}

// A sequence value is outside every transaction, as on the server: once handed out, it is never handed out
// again, by this session or another one, whatever becomes of the work that took it. Each case takes more
// values than a session reserves at a time, so that reservations happen inside the work that is undone.
TEST_P(DbLayer, SequenceValuesTakenByUndoneWorkAreNeverHandedOutAgain) {
    const QString seq = QStringLiteral("zorva_pcp.sq_numero_caixa");
    std::set<qint64> seen;
    auto take = [&](zdb::Connection& c) {
        const auto v = static_cast<qint64>(c.nextSequenceValue(seq));
        EXPECT_TRUE(seen.insert(v).second) << "number " << v << " handed out twice";
    };
    auto takeBySql = [&](zdb::Database& d) {
        Query q(&d);
        q.SetSQL(QStringLiteral("SELECT nextval('zorva_pcp.sq_numero_caixa') AS v FROM dual"));
        q.Open();
        const qint64 v = q.Fields(0).AsInteger();
        EXPECT_TRUE(seen.insert(v).second) << "number " << v << " handed out twice (nextval in SQL)";
    };
    struct Case {
        const char* what;
        std::function<void(zdb::Connection&, zdb::Database&)> undoneWork;
    };
    const std::vector<Case> cases = {
        {"a transaction rolled back",
         [&](zdb::Connection& c, zdb::Database& d) {
             zdb::Transaction t(c);
             for (int i = 0; i < 25; ++i) take(c);
             for (int i = 0; i < 5; ++i) takeBySql(d);
             t.rollback();
         }},
        {"a savepoint rolled back inside a committed transaction",
         [&](zdb::Connection& c, zdb::Database& d) {
             zdb::Transaction outer(c);
             {
                 zdb::Transaction inner(c);
                 for (int i = 0; i < 25; ++i) take(c);
                 takeBySql(d);
                 inner.rollback();
             }
             take(c);
             outer.commit();
         }},
        {"a statement that fails after taking a value",
         [&](zdb::Connection&, zdb::Database& d) {
             Query q(&d);
             q.SetSQL(
                 QStringLiteral("INSERT INTO zorva_pcp.segunda_via (id_lote_entrada, id_motivo_segunda_via) "
                                "VALUES (NULL, nextval('zorva_pcp.sq_numero_caixa'))"));
             EXPECT_THROW(q.ExecSQL(), Error) << "a second copy names its box";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Five values at a time: after the first five, the undone work starts with a reservation.
        zdb::ConnectionParams p = db().params();
        p.sequenceCache = 5;
        auto mine = zdb::openConnection(p);
        zdb::Database mineDb;
        mineDb.AttachHandle(mine.get());
        auto other = db().connect(QStringLiteral("SUPERVISOR"), QStringLiteral("supervisor"));
        for (int i = 0; i < 5; ++i) take(*mine);
        c.undoneWork(*mine, mineDb);
        for (int i = 0; i < 25; ++i) take(*mine);
        for (int i = 0; i < 25; ++i) take(*other);
        for (int i = 0; i < 25; ++i) take(*mine);
    }
}

// Taking a sequence value never waits for another session's open transaction, as on the server.
TEST_P(DbLayer, SequenceValuesDoNotWaitForAnotherSessionsTransaction) {
    zdb::ConnectionParams p = db().params();
    p.sequenceCache = 1;
    auto mine = zdb::openConnection(p);
    const auto first = static_cast<qint64>(mine->nextSequenceValue(QStringLiteral("zorva_pcp.sq_numero_caixa")));
    auto other = db().connectOwner();
    zdb::Transaction t(*other);
    other->execute(QStringLiteral("INSERT INTO zorva_pcp.tabela_pcp (id_tabela_pcp, id_linha_producao, descricao) "
                                  "VALUES (7001, 1, 'EM ABERTO')"),
                   {});
    other->nextSequenceValue(QStringLiteral("zorva_pcp.sq_numero_caixa"));
    qint64 last = first;
    for (int i = 0; i < 3; ++i) {
        const auto v = static_cast<qint64>(mine->nextSequenceValue(QStringLiteral("zorva_pcp.sq_numero_caixa")));
        EXPECT_GT(v, last);
        last = v;
    }
    t.rollback();
}

// Another session keeping a sequence locked past the busy timeout makes taking a value an error (with the
// database's text), never a made-up value; once the lock is gone, numbering carries on without repeating.
TEST_P(DbLayer, SequenceLockedPastTheBusyTimeoutIsAnErrorNeverAValue) {
    const QString seq = QStringLiteral("zorva_pcp.sq_numero_caixa");
    zdb::ConnectionParams p = db().params();
    p.sequenceCache = 1;
    p.busyTimeoutMs = 200;
    auto mine = zdb::openConnection(p);
    zdb::Database mineDb;
    mineDb.AttachHandle(mine.get());
    const auto antes = static_cast<qint64>(mine->nextSequenceValue(seq));
    auto dono = db().connectOwner();
    if (backend() == zdb::Backend::SQLite)
        dono->execute(QStringLiteral("ATTACH DATABASE ?1 AS valores_sequencias"),
                      {Value(zdb::sqliteSequenceFile(p.server))});
    {
        // SQLite: a write transaction holds every file the session has attached, the sequences' store included.
        zdb::Transaction trava(*dono);
        if (backend() == zdb::Backend::PostgreSQL)
            dono->execute(QStringLiteral("ALTER SEQUENCE zorva_pcp.sq_numero_caixa INCREMENT BY 1"), {});
        try {
            const double v = mine->nextSequenceValue(seq);
            ADD_FAILURE() << "got " << v << " while the sequence was locked";
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("lock"), Qt::CaseInsensitive)) << e.message().toStdString();
        }
        Query q(&mineDb);
        q.SetSQL(QStringLiteral("SELECT nextval('zorva_pcp.sq_numero_caixa') AS v FROM dual"));
        EXPECT_THROW(q.Open(), Error);
    }
    const auto depois = static_cast<qint64>(mine->nextSequenceValue(seq));
    EXPECT_GT(depois, antes);
}

// A sequence continues from the value its definition holds, whether or not values were taken before (a
// database from before the sequences' store, or one whose sequence was moved forward by hand).
TEST_P(DbLayer, SequenceContinuesFromTheValueItWasSetTo) {
    auto dono = db().connectOwner();
    auto adianta = [&](qint64 valor) {
        if (backend() == zdb::Backend::PostgreSQL)
            dono->execute(QStringLiteral("SELECT setval('zorva_pcp.sq_numero_caixa', $1)"), {Value(valor)});
        else
            dono->execute(QStringLiteral("UPDATE zorva_pcp.zorva_sequencias SET valor = ?1 WHERE nome = 'sq_numero_caixa'"),
                          {Value(valor)});
    };
    adianta(5000);
    EXPECT_EQ(db().connect()->nextSequenceValue(QStringLiteral("zorva_pcp.sq_numero_caixa")), 5001.0);
    adianta(9000);
    EXPECT_EQ(db().connect()->nextSequenceValue(QStringLiteral("zorva_pcp.sq_numero_caixa")), 9001.0);
}

TEST_P(DbLayer, SessionUserAndServerDate) {
    auto estacao = db().connect();
    zdb::Database d;
    d.AttachHandle(estacao.get());
    Query q(&d);
    q.SetSQL(QStringLiteral("SELECT user_name() AS usuario, sysdate() AS agora, trunc(sysdate()) AS hoje FROM dual"));
    q.Open();
    EXPECT_EQ(q.FieldByName(QStringLiteral("usuario")).AsString(), QStringLiteral("OPERADOR"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("agora")).GetValue().kind(), Value::Kind::DateTime);
    EXPECT_EQ(q.FieldByName(QStringLiteral("hoje")).AsDateTime().time(), QTime(0, 0));
    EXPECT_EQ(q.FieldByName(QStringLiteral("hoje")).AsDateTime().date(), q.FieldByName(QStringLiteral("agora")).AsDateTime().date());
}

// Tables named with their schema the ways SQL allows, on both backends alike: qualifiers written with the
// table's own name, quoted schemas and names, a table that two schemas have, in queries and changes.
TEST_P(DbLayer, SchemaQualifiedNamesAsWritten) {
    auto conn = db().connectOwner();
    // A company with no production parameters (zorva_pcp) has these (zorva_pec).
    conn->execute(
        QStringLiteral("INSERT INTO zorva_pec.parametros (id_parametros, codigo_empresa, habilitado_ue) "
                       "VALUES (3, 99, 0)"),
        {});
    const char* consultas[] = {
        "SELECT parametros.habilitado_ue FROM zorva_pec.parametros WHERE parametros.codigo_empresa = 1",
        "SELECT zorva_pec.parametros.habilitado_ue FROM zorva.dual JOIN zorva_pec.parametros ON 1 = 1",
        "SELECT p.habilitado_ue FROM \"zorva_pec\".\"parametros\" p, zorva.dual",
        "SELECT count(*) - 1 FROM \"zorva_ven\".produto, zorva.dual WHERE produto.sequencial_produto = 1",
        "SELECT count(*) - 1 FROM /* comentário */ zorva_pec.parametros WHERE parametros.codigo_empresa = 1",
        // Both tables of the name in one statement, each named with its schema: each column from its own.
        "SELECT count(*) - 1 FROM zorva_pec.parametros WHERE EXISTS (SELECT 1 FROM zorva_pcp.parametros "
        "WHERE "
        "zorva_pcp.parametros.codigo_empresa = zorva_pec.parametros.codigo_empresa)",
    };
    for (const char* sql : consultas)
        EXPECT_EQ(conn->execute(QString::fromLatin1(sql), {}).rows.at(0).at(0).toInt(), 0) << sql;
    conn->execute(
        QStringLiteral(
            "UPDATE zorva_pec.parametros SET habilitado_ue = 1 WHERE parametros.codigo_empresa = 1"),
        {});
    conn->execute(
        QStringLiteral("INSERT INTO zorva_pec.parametros (id_parametros, codigo_empresa, habilitado_ue) "
                       "VALUES (2, 1, 0) ON CONFLICT (codigo_empresa) DO UPDATE SET "
                       "habilitado_ue = parametros.habilitado_ue + 1"),
        {});
    EXPECT_EQ(
        conn->execute(
                QStringLiteral("SELECT habilitado_ue FROM zorva_pec.parametros WHERE codigo_empresa = 1"), {})
            .rows.at(0)
            .at(0)
            .toInt(),
        2);
}

INSTANTIATE_BOTH_BACKENDS(DbLayer);

// The embedded backend keeps every schema in one file: a transaction over two schemas commits or rolls back
// whole, and the folder holds nothing but that file (with its log) and the sequences' store.
TEST(EmbeddedFile, OneFileForEverySchema) {
    testsupport::FreshPlantDb db(zdb::Backend::SQLite);
    auto conn = db.connect();
    const QString folder = db.params().server;
    auto insereEmDoisEsquemas = [&](int id, bool confirma) {
        zdb::Transaction t(*conn);
        conn->execute(QStringLiteral("INSERT INTO zorva_ven.layout_exp (id_layout_exp, descricao) VALUES (?1, 'J')"),
                      {Value(id)});
        conn->execute(QStringLiteral("INSERT INTO zorva_pcp.tabela_pcp (id_tabela_pcp, id_linha_producao, descricao) "
                                     "VALUES (?1, 1, 'J')"),
                      {Value(id)});
        if (confirma)
            t.commit();
        else
            t.rollback();
    };
    insereEmDoisEsquemas(9001, true);
    insereEmDoisEsquemas(9002, false);
    insereEmDoisEsquemas(9003, true);
    conn->nextSequenceValue(QStringLiteral("zorva_pcp.sq_numero_caixa"));
    auto outra = db.connect();
    for (const char* sql : {"SELECT count(*) FROM zorva_ven.layout_exp WHERE id_layout_exp > 9000",
                            "SELECT count(*) FROM zorva_pcp.tabela_pcp WHERE id_tabela_pcp > 9000"})
        EXPECT_EQ(outra->execute(QString::fromLatin1(sql), {}).rows.at(0).at(0).toInt(), 2) << sql;
    const QStringList esperados{QStringLiteral("planta.db"),         QStringLiteral("planta.db-wal"),
                                QStringLiteral("planta.db-shm"),     QStringLiteral("sequencias.db"),
                                QStringLiteral("sequencias.db-wal"), QStringLiteral("sequencias.db-shm")};
    for (const QString& f : QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot))
        EXPECT_TRUE(esperados.contains(f)) << f.toStdString();
}

// Writes, until killed, pairs of rows in two schemas, one transaction a pair: what the next test kills.
TEST(EmbeddedFile, WritesPairsUntilKilled) {
    const QString folder = qEnvironmentVariable("ZORVA_TEST_PARES");
    if (folder.isEmpty()) GTEST_SKIP() << "run by EmbeddedFile.KilledWhileWritingLeavesWholeTransactions";
    zdb::ConnectionParams p;
    p.backend = zdb::Backend::SQLite;
    p.server = folder;
    p.administrator = true;
    auto conn = zdb::openConnection(p);
    const auto desde =
        conn->execute(QStringLiteral("SELECT max(id_layout_exp) FROM zorva_ven.layout_exp"), {});
    for (qint64 id = std::max<qint64>(100000, desde.rows.at(0).at(0).toInt() + 1);; ++id) {
        zdb::Transaction t(*conn);
        conn->execute(
            QStringLiteral("INSERT INTO zorva_ven.layout_exp (id_layout_exp, descricao) VALUES (?1, 'P')"),
            {Value(id)});
        conn->execute(
            QStringLiteral("INSERT INTO zorva_pcp.tabela_pcp (id_tabela_pcp, id_linha_producao, descricao) "
                           "VALUES (?1, 1, 'P')"),
            {Value(id)});
        t.commit();
    }
}

// A session killed while it writes transactions over two schemas leaves each of them whole: the next session
// finds both rows of every pair or neither, and goes on writing.
TEST(EmbeddedFile, KilledWhileWritingLeavesWholeTransactions) {
    testsupport::FreshPlantDb db(zdb::Backend::SQLite);
    const QString folder = db.params().server;
    const char* pares =
        "SELECT count(*) FROM zorva_ven.layout_exp v JOIN zorva_pcp.tabela_pcp t "
        "ON t.id_tabela_pcp = v.id_layout_exp WHERE v.id_layout_exp >= 100000";
    const char* soltos =
        "SELECT (SELECT count(*) FROM zorva_ven.layout_exp WHERE id_layout_exp >= 100000) + "
        "(SELECT count(*) FROM zorva_pcp.tabela_pcp WHERE id_tabela_pcp >= 100000) FROM dual";
    qint64 antes = 0;
    for (const int ms : {150, 400, 900}) {
        SCOPED_TRACE(ms);
        QProcess filho;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZORVA_TEST_PARES"), folder);
        filho.setProcessEnvironment(env);
        filho.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=EmbeddedFile.WritesPairsUntilKilled")});
        ASSERT_TRUE(filho.waitForStarted(30000));
        // Killed once it has written more pairs than there were, some time after.
        QElapsedTimer relogio;
        relogio.start();
        qint64 agora = antes;
        while (agora <= antes && relogio.elapsed() < 60000) {
            QThread::msleep(20);
            try {
                agora = db.connect()->execute(QString::fromLatin1(pares), {}).rows.at(0).at(0).toInt();
            } catch (const Error&) {
            }
        }
        QThread::msleep(ms);
        ::kill(static_cast<pid_t>(filho.processId()), SIGKILL);
        filho.waitForFinished(30000);
        auto conn = db.connect();
        const qint64 n = conn->execute(QString::fromLatin1(pares), {}).rows.at(0).at(0).toInt();
        EXPECT_GT(n, antes);
        EXPECT_EQ(conn->execute(QString::fromLatin1(soltos), {}).rows.at(0).at(0).toInt(), 2 * n);
        EXPECT_EQ(conn->execute(QStringLiteral("PRAGMA integrity_check"), {}).rows.at(0).at(0).toString(),
                  QStringLiteral("ok"));
        antes = n;
    }
}

namespace {
zdb::ConnectionParams paramsDaPasta(const QString& folder);
}  // namespace

// Commits still only in the log when a session stopped: a session that finds the database file missing
// (moved aside for a moment) fails without touching the log, so the commits are there once the file is back;
// a database file made anew in a folder whose log lost its file never takes that log in, which is put aside.
TEST(EmbeddedFile, ALogWithoutItsFileIsKeptAndNeverAppliedToANewOne) {
    testsupport::FreshPlantDb db(zdb::Backend::SQLite);
    const QString folder = db.params().server;
    const QString file = zdb::sqliteMainFile(folder);
    {
        sqlite3* h = nullptr;
        ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &h), SQLITE_OK);
        sqlite3_db_config(h, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);  // as if killed: the log stays
        EXPECT_EQ(sqlite3_exec(h,
                               "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; "
                               "INSERT INTO layout_exp (id_layout_exp, descricao) VALUES (7777, 'NO LOG');",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(h);
    }
    ASSERT_TRUE(QFile::exists(file + QStringLiteral("-wal")));
    ASSERT_TRUE(QFile::rename(file, file + QStringLiteral(".aside")));
    EXPECT_THROW(zdb::openConnection(db.params()), Error);
    ASSERT_TRUE(QFile::rename(file + QStringLiteral(".aside"), file));
    const QString conta =
        QStringLiteral("SELECT count(*) FROM zorva_ven.layout_exp WHERE id_layout_exp = 7777");
    EXPECT_EQ(zdb::openConnection(db.params())->execute(conta, {}).rows.at(0).at(0).toInt(), 1);

    {
        sqlite3* h = nullptr;
        ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &h), SQLITE_OK);
        sqlite3_db_config(h, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        EXPECT_EQ(sqlite3_exec(h,
                               "PRAGMA wal_autocheckpoint=0; "
                               "INSERT INTO layout_exp (id_layout_exp, descricao) VALUES (7778, 'NO LOG');",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(h);
    }
    ASSERT_TRUE(QFile::remove(file));
    zdb::ConnectionParams p = paramsDaPasta(folder);
    p.create = true;
    auto nova = zdb::openConnection(p);
    EXPECT_EQ(
        nova->execute(QStringLiteral("SELECT count(*) FROM sqlite_master"), {}).rows.at(0).at(0).toInt(), 0);
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral("planta.db-wal.sem-banco-*")}, QDir::Files).size(), 1);
}

namespace {

// A plant database folder of the former layout, made as the former embedded backend made it: a file per
// schema attached to a main file, each schema's sequences in its own table, two tables of one name.
void criaLayoutAnterior(const QString& folder) {
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(QDir(folder).filePath(QStringLiteral("catalogo.db")).toUtf8().constData(), &h),
              SQLITE_OK);
    QString script;
    for (const QString& s : zdb::plantSchemas())
        script += QStringLiteral(
                      "ATTACH DATABASE '%1' AS %2; "
                      "CREATE TABLE %2.zorva_sequencias (nome VARCHAR(60) PRIMARY KEY, valor INTEGER, "
                      "incremento INTEGER NOT NULL DEFAULT 1);")
                      .arg(QDir(folder).filePath(s + QStringLiteral(".db")), s);
    script += QStringLiteral(
        "PRAGMA journal_mode=PERSIST;"
        "CREATE TABLE zorva.dual (dummy VARCHAR(1)); INSERT INTO zorva.dual VALUES ('X');"
        "INSERT INTO zorva_pcp.zorva_sequencias VALUES ('sq_numero_caixa', 41, 1);"
        "INSERT INTO zorva_pec.zorva_sequencias VALUES ('sq_numero_caixa', 7000, 1);"
        "CREATE TABLE zorva_pcp.parametros (id INTEGER, valor VARCHAR(10));"
        "INSERT INTO zorva_pcp.parametros VALUES (1, 'pcp');"
        "CREATE TABLE zorva_pec.parametros (id INTEGER, codigo_empresa INTEGER);"
        "INSERT INTO zorva_pec.parametros VALUES (1, 7);"
        "CREATE UNIQUE INDEX zorva_pec.pec_parametros_ux ON parametros (codigo_empresa);"
        "CREATE TABLE zorva_pcp.caixa (id INTEGER PRIMARY KEY, peso NUMERIC);"
        "CREATE TABLE zorva_pcp.caixa_registro (id INTEGER);"
        "CREATE TRIGGER zorva_pcp.caixa_criada AFTER INSERT ON caixa BEGIN "
        "INSERT INTO caixa_registro VALUES (NEW.id); END;"
        "CREATE VIEW zorva_pcp.caixa_pesada AS SELECT id FROM caixa WHERE peso > 25;"
        "CREATE VIEW zorva_pec.empresas AS SELECT parametros.codigo_empresa FROM parametros;"
        "INSERT INTO zorva_pcp.caixa VALUES (1, 20.5); INSERT INTO zorva_pcp.caixa VALUES (2, 26);");
    char* err = nullptr;
    const int rc = sqlite3_exec(h, script.toUtf8().constData(), nullptr, nullptr, &err);
    EXPECT_EQ(rc, SQLITE_OK) << (err ? err : "");
    sqlite3_free(err);
    sqlite3_close(h);
}

zdb::ConnectionParams paramsDaPasta(const QString& folder) {
    zdb::ConnectionParams p;
    p.backend = zdb::Backend::SQLite;
    p.server = folder;
    p.administrator = true;
    p.sequenceCache = 1;
    return p;
}

}  // namespace

// A folder of the former layout (a file per schema, attached to a main file) is brought into the one file
// when first opened: rows, indexes, views and triggers (which do not fire again for the rows brought), the
// tables of the same name in two schemas kept apart, sequences carrying on; the former files are kept aside.
// The former main file held nothing: a folder that lost it is brought all the same, never left for a new
// empty database.
TEST(EmbeddedFile, FormerLayoutIsBroughtIntoOneFile) {
    for (const bool semCatalogo : {false, true}) {
        SCOPED_TRACE(semCatalogo ? "without catalogo.db" : "whole");
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString folder = dir.path();
        criaLayoutAnterior(folder);
        if (semCatalogo) {
            ASSERT_TRUE(QFile::remove(zdb::sqliteFormerMainFile(folder)));
        }
        zdb::ConnectionParams p = paramsDaPasta(folder);
        p.create = semCatalogo;              // as the plant-database tool and the demo open it
        for (int vez = 0; vez < 2; ++vez) {  // brought once, then opened as it is
            SCOPED_TRACE(vez);
            auto conn = zdb::openConnection(p);
            auto um = [&](const char* sql) {
                return conn->execute(QString::fromLatin1(sql), {}).rows.at(0).at(0);
            };
            EXPECT_EQ(um("SELECT count(*) FROM zorva_pcp.caixa_registro").toInt(), 2 + vez);
            EXPECT_EQ(um("SELECT sum(peso) FROM zorva_pcp.caixa").toDouble(), 46.5 + 3 * vez);
            EXPECT_EQ(um("SELECT count(*) FROM zorva_pcp.caixa_pesada").toInt(), 1);
            EXPECT_EQ(um("SELECT valor FROM zorva_pcp.parametros").toString(), QStringLiteral("pcp"));
            EXPECT_EQ(um("SELECT codigo_empresa FROM zorva_pec.parametros").toInt(), 7);
            EXPECT_EQ(um("SELECT codigo_empresa FROM zorva_pec.empresas").toInt(), 7);
            EXPECT_EQ(um("SELECT dummy FROM dual").toString(), QStringLiteral("X"));
            EXPECT_THROW(conn->execute(QStringLiteral("INSERT INTO zorva_pec.parametros VALUES (2, 7)"), {}),
                         Error);
            EXPECT_EQ(conn->nextSequenceValue(QStringLiteral("zorva_pcp.sq_numero_caixa")), 42.0 + vez);
            EXPECT_EQ(conn->nextSequenceValue(QStringLiteral("zorva_pec.sq_numero_caixa")), 7001.0 + vez);
            conn->execute(QStringLiteral("INSERT INTO zorva_pcp.caixa VALUES (?1, 3)"), {Value(3 + vez)});
            EXPECT_EQ(um("SELECT count(*) FROM zorva_pcp.caixa_registro").toInt(), 3 + vez);
        }
        EXPECT_TRUE(QFile::exists(zdb::sqliteMainFile(folder)));
        for (const QString& s : zdb::plantSchemas()) {
            EXPECT_FALSE(QFile::exists(QDir(folder).filePath(s + QStringLiteral(".db")))) << s.toStdString();
            EXPECT_TRUE(
                QFile::exists(QDir(folder).filePath(QStringLiteral("esquemas-anteriores/%1.db").arg(s))))
                << s.toStdString();
        }
        EXPECT_FALSE(QFile::exists(zdb::sqliteFormerMainFile(folder)));
    }
}

// A session of an earlier version still writing to a former schema file when the folder is brought into the
// one file: its commit is waited for and what it wrote is in the new file, never left behind in a file that
// is moved away.
TEST(EmbeddedFile, FormerLayoutWaitsForAWriterOfAnEarlierVersion) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path();
    criaLayoutAnterior(folder);
    sqlite3* antiga = nullptr;
    ASSERT_EQ(
        sqlite3_open(QDir(folder).filePath(QStringLiteral("zorva_pcp.db")).toUtf8().constData(), &antiga),
        SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(antiga, "BEGIN IMMEDIATE; INSERT INTO caixa VALUES (99, 30);", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    std::atomic<bool> aberta{false};
    std::string erro;
    std::thread abre([&] {
        try {
            zdb::openConnection(paramsDaPasta(folder));
        } catch (const Error& e) {
            erro = e.message().toStdString();
        }
        aberta = true;
    });
    QThread::msleep(400);
    const bool abriuAntes = aberta;
    EXPECT_EQ(sqlite3_exec(antiga, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    abre.join();
    sqlite3_close(antiga);
    EXPECT_FALSE(abriuAntes);
    EXPECT_EQ(erro, "");
    auto conn = zdb::openConnection(paramsDaPasta(folder));
    EXPECT_EQ(conn->execute(QStringLiteral("SELECT count(*) FROM zorva_pcp.caixa WHERE id = 99"), {})
                  .rows.at(0)
                  .at(0)
                  .toInt(),
              1);
    EXPECT_EQ(conn->execute(QStringLiteral("SELECT count(*) FROM zorva_pcp.caixa_registro WHERE id = 99"), {})
                  .rows.at(0)
                  .at(0)
                  .toInt(),
              1);
}
