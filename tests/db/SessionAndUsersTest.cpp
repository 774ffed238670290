// Session-private tables, users and passwords, and the plant database's versions, on both backends.

#include "PlantDbTest.h"

#include "PlantDb.h"
#include "db/Error.h"
#include "db/Query.h"

#include <QTemporaryDir>

using testsupport::BothBackends;
using zdb::Query;
using zdb::Value;

// Adds nothing to BothBackends; it exists to group these tests.
class SessionTables : public BothBackends {};

// Two stations fill the IN-list table under the same key at the same time; each sees only its own rows,
// and a value written as text filters a numeric column.
TEST_P(SessionTables, TwoStationsNeverSeeEachOthersRows) {
    // A second session under another user, wrapped in its own Database so Query can use it.
    auto second = db().connect(QStringLiteral("SUPERVISOR"), QStringLiteral("supervisor"));
    zdb::Database db2;
    db2.AttachHandle(second.get());
    // Deletes this session's key-9 rows and then inserts each value as text into NUMERO. An empty
    // list only deletes. The insert's SQL is passed as a list of pieces.
    auto fill = [](zdb::Database& d, const QStringList& values) {
        Query del(&d);
        del.SetSQL(QStringLiteral("DELETE FROM ZORVA.CLAUSULA_IN WHERE CHAVE = :Chave"));
        del.ParamByName(QStringLiteral("Chave")).SetAsInteger(9);
        del.ExecSQL();
        for (const QString& v : values) {
            Query ins(&d);
            ins.SetSQL(QStringList{QStringLiteral("INSERT INTO ZORVA.CLAUSULA_IN ( CHAVE , "), QStringLiteral("NUMERO ) "),
                                   QStringLiteral("VALUES ( :CHAVE , :DADOS )")});
            ins.ParamByName(QStringLiteral("CHAVE")).SetAsInteger(9);
            ins.ParamByName(QStringLiteral("DADOS")).SetAsString(v);
            ins.ExecSQL();
        }
    };
    // Returns the codes matched through the key-9 IN list, sorted and joined with commas; no match
    // gives an empty string.
    auto products = [](zdb::Database& d) {
        Query q(&d);
        q.SetSQL(QStringLiteral("SELECT codigo_produto FROM zorva_ven.produto WHERE codigo_produto IN "
                                "(SELECT numero FROM zorva.clausula_in WHERE chave = 9) ORDER BY codigo_produto"));
        q.Open();
        QStringList out;
        for (; !q.Eof(); q.Next()) out << q.Fields(0).AsString();
        return out.join(u',');
    };
    // Both sessions use key 9. Each must read back only what it wrote itself.
    fill(database(), {QStringLiteral("1001"), QStringLiteral("2001")});
    fill(db2, {QStringLiteral("3001")});
    EXPECT_EQ(products(database()), QStringLiteral("1001,2001"));
    EXPECT_EQ(products(db2), QStringLiteral("3001"));
    // db2 clears its own key 9, and the first session's rows must survive.
    fill(db2, {});
    EXPECT_EQ(products(database()), QStringLiteral("1001,2001")) << "clearing the other station's key leaves mine";

    // Dates and texts keep their kinds.
    Query ins(&database());
    // The date is bound as day/month/year text and must come back as a datetime at midnight; the
    // single letter stays text.
    ins.SetSQL(QStringLiteral("INSERT INTO zorva.clausula_in (chave, data, caracter) VALUES (3, :d, :c)"));
    ins.ParamByName(QStringLiteral("d")).SetAsString(QStringLiteral("15/12/2026"));
    ins.ParamByName(QStringLiteral("c")).SetAsString(QStringLiteral("D"));
    ins.ExecSQL();
    Query sel(&database());
    sel.SetSQL(QStringLiteral("SELECT data, caracter FROM zorva.clausula_in WHERE chave = 3"));
    sel.Open();
    EXPECT_EQ(sel.FieldByName(QStringLiteral("data")).AsDateTime(), QDateTime(QDate(2026, 12, 15), QTime(0, 0)));
    EXPECT_EQ(sel.FieldByName(QStringLiteral("caracter")).AsString(), QStringLiteral("D"));
}

TEST_P(SessionTables, SessionRowsBelongToTheirSession) {
    Query ins(&database());
    ins.SetSQL(QStringLiteral("INSERT INTO zorva.zorva_session (name, c_value, n_value) VALUES (:n, :c, :o)"));
    ins.ParamByName(QStringLiteral("n")).SetAsString(QStringLiteral("*BDE*LANGUAGE"));
    ins.ParamByName(QStringLiteral("c")).SetAsString(QStringLiteral("2"));
    // n_value is bound as a number, c_value as text.
    ins.ParamByName(QStringLiteral("o")).SetAsFloat(1);
    ins.ExecSQL();
    // connect() with no arguments opens a new session, and that session sees none of the first
    // session's rows.
    auto second = db().connect();
    zdb::Database db2;
    db2.AttachHandle(second.get());
    Query q(&db2);
    q.SetSQL(QStringLiteral("SELECT count(*) FROM zorva.zorva_session WHERE name LIKE '*BDE*%'"));
    q.Open();
    EXPECT_EQ(q.Fields(0).AsInteger(), 0);
    Query mine(&database());
    mine.SetSQL(QStringLiteral("SELECT count(*) FROM zorva.zorva_session WHERE name LIKE '*BDE*%'"));
    mine.Open();
    EXPECT_EQ(mine.Fields(0).AsInteger(), 1);
    // LIKE compares case-sensitively on both backends.
    Query lower(&database());
    lower.SetSQL(QStringLiteral("SELECT count(*) FROM zorva.zorva_session WHERE name LIKE '*bde*%'"));
    lower.Open();
    EXPECT_EQ(lower.Fields(0).AsInteger(), 0);
}

INSTANTIATE_BOTH_BACKENDS(SessionTables);

class UsersAndVersions : public BothBackends {};

// Each case says whether the login must succeed. The user name is matched regardless of case, and
// the password is matched exactly.
TEST_P(UsersAndVersions, PasswordsAreChecked) {
    struct Case {
        const char* user;
        const char* password;
        bool ok;
    };
    const std::vector<Case> cases = {
        {"OPERADOR", "operador", true},  {"operador", "operador", true}, {"OPERADOR", "OPERADOR", false},
        {"OPERADOR", "", false},         {"NINGUEM", "operador", false},   {"SUPERVISOR", "supervisor", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.user) + "/" + c.password);
        try {
            auto conn = db().connect(QString::fromUtf8(c.user), QString::fromUtf8(c.password));
            EXPECT_TRUE(c.ok);
            // The session reports its user in upper case, whatever case was typed.
            EXPECT_EQ(conn->userName(), QString::fromUtf8(c.user).toUpper());
        } catch (const zdb::Error& e) {
            EXPECT_FALSE(c.ok) << qPrintable(e.message());
            const QString pw = QString::fromUtf8(c.password);
            // The echo check is skipped for an empty password and for one equal to the user name,
            // since the message may rightly contain the name.
            if (!pw.isEmpty() && pw.compare(QString::fromUtf8(c.user), Qt::CaseInsensitive) != 0) {
                EXPECT_FALSE(e.message().contains(pw)) << "the password is never echoed";
            }
        }
    }
    // Both are called on the station's connection and must raise: a name containing ';' and
    // spaces, and an empty password.
    EXPECT_THROW(conn().createUser(QStringLiteral("x; drop table y"), QStringLiteral("p")), zdb::Error);
    EXPECT_THROW(conn().createUser(QStringLiteral("NOVO"), QString()), zdb::Error);
}

TEST_P(UsersAndVersions, NewUserLogsInAndAllUsersKnowsIt) {
    auto owner = db().connectOwner();
    // The owner creates a lower-case name. The password holds quotes and a space, so it must reach
    // the database intact.
    owner->createUser(QStringLiteral("balanceiro"), QStringLiteral("s3nh@ ' \" x"));
    // Logging in with the name in upper case must work.
    auto conn = db().connect(QStringLiteral("BALANCEIRO"), QStringLiteral("s3nh@ ' \" x"));
    zdb::Database d;
    d.AttachHandle(conn.get());
    Query q(&d);
    // The user must be listed under its upper-case name with a positive id.
    q.SetSQL(QStringList{QStringLiteral("SELECT user_id id FROM all_users"), QStringLiteral("WHERE  username = :usuario ")});
    q.ParamByName(QStringLiteral("usuario")).SetAsString(QStringLiteral("BALANCEIRO"));
    q.Open();
    EXPECT_EQ(q.RecordCount(), 1);
    EXPECT_GT(q.FieldByName(QStringLiteral("id")).AsInteger(), 0);
}

TEST_P(UsersAndVersions, UpgradeIsIdempotent) {
    auto owner = db().connectOwner();
    // The fixture's database is already at the latest version, so upgrade returns 0.
    EXPECT_EQ(plantdb::currentVersion(*owner), plantdb::latestVersion());
    EXPECT_EQ(plantdb::upgrade(*owner), 0);
    EXPECT_TRUE(plantdb::isDemo(*owner));
    // The fixture's database already holds the demo data, so seeding again must raise.
    EXPECT_THROW(plantdb::seedDemo(*owner), zdb::Error) << "demo data goes only into an empty database";
}

INSTANTIATE_BOTH_BACKENDS(UsersAndVersions);

// The embedded backend refuses a folder that is not a plant database, with a clear text.
TEST(EmbeddedDatabase, MissingOrIncompleteFolderIsAClearError) {
    // Two failures are checked: a path that does not exist, then an existing empty folder.
    QTemporaryDir dir;
    zdb::ConnectionParams p;
    p.backend = zdb::Backend::SQLite;
    p.administrator = true;
    p.server = dir.filePath(QStringLiteral("nada"));
    try {
        zdb::openConnection(p);
        // Reached only if the connection opened.
        FAIL();
    } catch (const zdb::Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("does not exist"))) << qPrintable(e.message());
    }
    // The temporary folder exists but is empty, which gives a different message.
    p.server = dir.path();
    try {
        zdb::openConnection(p);
        FAIL();
    } catch (const zdb::Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("is missing"))) << qPrintable(e.message());
    }
}
