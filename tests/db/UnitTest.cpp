// Pieces of the database layer that need no database: bind parsing, values, masks, script rewriting.

#include "PlantDb.h"
#include "db/Compat.h"
#include "db/Connection.h"
#include "db/Error.h"
#include "db/SqlText.h"
#include "db/Value.h"

#include <gtest/gtest.h>

using zdb::Value;

// parseSql turns each distinct bind name into the text the callback gives for its index. Indexes
// start at 1. ":A" reuses the number of ":a", so names compare case-insensitively. Literals,
// quoted identifiers and comments are skipped. ":=" is not a bind, "::" becomes a single colon,
// and numeric names are allowed.
TEST(SqlText, BindsOutsideLiteralsAndComments) {
    struct Case {
        const char* sql;
        const char* names;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"select :a, :b, :A from dual", "a,b", "select $1, $2, $1 from dual"},
        {"select ':x', \"y:z\" from t -- :c\n/* :d */ where a = :e", "e",
         "select ':x', \"y:z\" from t -- :c\n/* :d */ where a = $1"},
        {"select 'it''s :x' , :y", "y", "select 'it''s :x' , $1"},
        {"begin v := :p; end;", "p", "begin v := $1; end;"},
        {"select a::int, :1 from dual", "1", "select a:int, $1 from dual"},
        {"/*SEC(R) x = ::id SEC(R)*/ select 1", "", "/*SEC(R) x = ::id SEC(R)*/ select 1"},
        {"select 1", "", "select 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        // The callback makes the i-th name "$i", as one backend's placeholders look.
        const auto parsed = zdb::parseSql(QString::fromUtf8(c.sql), [](int i) { return QStringLiteral("$%1").arg(i); });
        // The names are listed in first-seen order; with no binds the list is empty.
        EXPECT_EQ(parsed.names.join(u',').toStdString(), std::string(c.names));
        EXPECT_EQ(parsed.text.toStdString(), std::string(c.text));
    }
}

// The embedded backend drops a final row lock only: the words FOR UPDATE anywhere else stay as written.
TEST(SqlText, OnlyAFinalRowLockIsDropped) {
    struct Case {
        const char* sql;
        const char* text;
    };
    // The whitespace before FOR is kept, and so is anything after UPDATE that is not code, such as
    // a semicolon or comment. FOR UPDATE inside a literal, a comment or a quoted identifier, or as
    // part of a name, is left alone.
    const std::vector<Case> cases = {
        {"SELECT a FROM t WHERE id = :id FOR UPDATE", "SELECT a FROM t WHERE id = :id "},
        {"select a from t\n   for  update ;  -- the item\n", "select a from t\n    ;  -- the item\n"},
        {"SELECT a FROM t FOR UPDATE /* locked */", "SELECT a FROM t  /* locked */"},
        {"SELECT 'FOR UPDATE' FROM t", "SELECT 'FOR UPDATE' FROM t"},
        {"SELECT a FROM t -- FOR UPDATE", "SELECT a FROM t -- FOR UPDATE"},
        {"SELECT \"for\" update FROM t", "SELECT \"for\" update FROM t"},
        {"SELECT a AS for_update FROM t", "SELECT a AS for_update FROM t"},
        {"SELECT a FROM t WHERE b = 'x' FOR UPDATE", "SELECT a FROM t WHERE b = 'x' "},
        {"UPDATE t SET a = 1", "UPDATE t SET a = 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(zdb::withoutRowLock(QString::fromUtf8(c.sql)).toStdString(), std::string(c.text));
    }
}

TEST(Values, ConversionsAsTheStationReadsThem) {
    EXPECT_EQ(Value(5.0).toString(), QStringLiteral("5"));
    EXPECT_EQ(Value(12.345).toString(), QStringLiteral("12.345"));
    EXPECT_EQ(Value().toString(), QString());
    EXPECT_EQ(Value(QDateTime(QDate(2026, 12, 15), QTime(0, 0))).toString(), QStringLiteral("15/12/2026"));
    EXPECT_EQ(Value(QDateTime(QDate(2026, 12, 15), QTime(8, 5, 3))).toString(), QStringLiteral("15/12/2026 08:05:03"));
    EXPECT_EQ(Value(QStringLiteral(" 12,5 ")).toDouble(), 12.5);
    EXPECT_EQ(Value(2.5).toInt(), 2) << "halves round to even";
    EXPECT_EQ(Value(3.5).toInt(), 4);
    EXPECT_THROW(Value(QStringLiteral("abc")).toDouble(), zdb::Error);
    EXPECT_THROW(Value(QStringLiteral("31/02/2026")).toDateTime(), zdb::Error);
    EXPECT_EQ(Value(QStringLiteral("15/12/2026 10:11")).toDateTime(), QDateTime(QDate(2026, 12, 15), QTime(10, 11)));
    EXPECT_EQ(Value(QStringLiteral("2026-12-15T10:11:12.5")).toDateTime(),
              QDateTime(QDate(2026, 12, 15), QTime(10, 11, 12, 500)));
    // Comparison crosses kinds: an integer, a double and numeric text of 5 are equal. A null
    // equals no number, not even 0.
    EXPECT_TRUE(Value(qint64(5)) == Value(5.0));
    EXPECT_TRUE(Value(QStringLiteral("5")) == Value(5.0));
    EXPECT_FALSE(Value() == Value(0));
    // Day counts: 30/12/1899 is day 0, noon is half a day.
    EXPECT_DOUBLE_EQ(zdb::dateTimeToDays(QDateTime(QDate(1900, 1, 1), QTime(12, 0))), 2.5);
    // The .25 is a quarter of a day, which is 06:00.
    EXPECT_EQ(zdb::daysToDateTime(46006.25), QDateTime(QDate(2025, 12, 15), QTime(6, 0)));
}

// Overflow fills every digit with '#', and D prints as ','. For example, 99.99 rounds to 100.0,
// which needs three integer digits, so "99D9" prints as " ##,#". 999.995 rounds to 1000.00 and
// overflows "990D00". 0.995 rounds to 1.00, and FM trims it to "1,". -0.001 rounds to zero and
// prints with no sign and a blank integer digit.
TEST(Masks, OverflowAndRoundingAtTheEdges) {
    EXPECT_EQ(zdb::compat::formatNumber(99.99, QStringLiteral("99D9")), QStringLiteral(" ##,#"));
    EXPECT_EQ(zdb::compat::formatNumber(999.995, QStringLiteral("FM990D00")), QStringLiteral("###,##"));
    EXPECT_EQ(zdb::compat::formatNumber(0.995, QStringLiteral("FM0D99")), QStringLiteral("1,"));
    EXPECT_EQ(zdb::compat::formatNumber(-0.001, QStringLiteral("9D99")), QStringLiteral("  ,00"));
    // The 20-digit value is passed as text and must come out exactly, beyond what a double could
    // hold.
    EXPECT_EQ(zdb::compat::formatNumber(QStringLiteral("12345678901234567890"), QStringLiteral("FM99999999999999999999")),
              QStringLiteral("12345678901234567890"));
    // decimalText prints the shortest decimal form: 0.3 rather than the double's full expansion,
    // and 1e-7 without an exponent.
    EXPECT_EQ(zdb::compat::decimalText(0.1 + 0.2), QStringLiteral("0.3"));
    EXPECT_EQ(zdb::compat::decimalText(1e-7), QStringLiteral("0.0000001"));
}

// scriptFor keeps the lines after "@pg" or "@sqlite" only for that backend; "@all" starts shared
// lines again.
TEST(PlantDbScripts, SectionsAndEmbeddedRewrites) {
    const QString text = QStringLiteral(
        "CREATE TABLE zorva.a (x INTEGER);\n-- @pg\nCREATE FUNCTION f();\n-- @sqlite\nCREATE VIEW v;\n-- @all\n"
        "CREATE SEQUENCE zorva_pcp.sq_x START WITH 1000;\nCREATE UNIQUE INDEX a_ix ON zorva.a (x);\n");
    const QString pg = plantdb::scriptFor(zdb::Backend::PostgreSQL, text);
    const QString lite = plantdb::scriptFor(zdb::Backend::SQLite, text);
    EXPECT_TRUE(pg.contains(QStringLiteral("CREATE FUNCTION")));
    EXPECT_FALSE(pg.contains(QStringLiteral("CREATE VIEW")));
    EXPECT_TRUE(pg.contains(QStringLiteral("CREATE SEQUENCE zorva_pcp.sq_x")));
    EXPECT_FALSE(lite.contains(QStringLiteral("CREATE FUNCTION")));
    EXPECT_TRUE(lite.contains(QStringLiteral("CREATE VIEW")));
    // On SQLite the sequence becomes a row in zorva_sequencias holding 999, one less than START
    // WITH 1000, with increment 1.
    EXPECT_TRUE(lite.contains(QStringLiteral("INSERT INTO zorva_pcp.zorva_sequencias (nome, valor, incremento) VALUES ('sq_x', 999, 1);")));
    EXPECT_TRUE(lite.contains(QStringLiteral("CREATE UNIQUE INDEX a_ix ON zorva.a (x)")));
}

// The embedded backend's one file: "schema.name" becomes the name the object has there, outside literals,
// quoted identifiers and comments; a name after a dot (a column) or a schema that is not the plant's stays.
TEST(SqlText, EmbeddedNamesOfPlantSchemas) {
    struct Case {
        const char* sql;
        const char* text;
    };
    // zorva_pcp, ZORVA_VEN and zorva lose their schema. zorva_pec and zorva_fin names become
    // schema__name. A renamed table without a written alias gets its own name as alias, unless
    // another table of its name appears. A trigger body's changed tables get no alias, while a
    // SELECT's FROM does. Quotes are kept and other schemas stay.
    const std::vector<Case> cases = {
        {"SELECT l.peso FROM zorva_pcp.lote_entrada l JOIN ZORVA_VEN . produto p ON p.x = l.x",
         "SELECT l.peso FROM lote_entrada l JOIN produto p ON p.x = l.x"},
        {"SELECT zorva_pcp.lote_entrada.peso FROM zorva_pcp.lote_entrada",
         "SELECT lote_entrada.peso FROM lote_entrada"},
        {"INSERT INTO zorva_pcp.t (a) VALUES ('zorva_pcp.t', \"zorva.x\") -- zorva.y\n/* zorva.z */",
         "INSERT INTO t (a) VALUES ('zorva_pcp.t', \"zorva.x\") -- zorva.y\n/* zorva.z */"},
        {"SELECT * FROM zorva_pec.parametros pp, zorva_pcp.parametros, zorva_fin.zorva_sequencias AS s",
         "SELECT * FROM zorva_pec__parametros pp, parametros, zorva_fin__zorva_sequencias AS s"},
        // A table kept under another name gets its own name as alias where none is written, so qualifiers
        // written with its name still find it.
        {"SELECT parametros.habilitado_ue FROM zorva_pec.parametros WHERE parametros.codigo_empresa = 1",
         "SELECT parametros.habilitado_ue FROM zorva_pec__parametros AS parametros WHERE "
         "parametros.codigo_empresa = 1"},
        {"SELECT 1 FROM t JOIN zorva_pec.parametros ON parametros.id = t.id",
         "SELECT 1 FROM t JOIN zorva_pec__parametros AS parametros ON parametros.id = t.id"},
        {"SELECT 1 FROM /* c */ zorva_pec.parametros --\n WHERE parametros.id = 1",
         "SELECT 1 FROM /* c */ zorva_pec__parametros AS parametros --\n WHERE parametros.id = 1"},
        // Named with schema and table, it may meet the other table of its name: it keeps its name in the
        // file.
        {"SELECT 1 FROM zorva_pec.parametros WHERE EXISTS (SELECT 1 FROM zorva_pcp.parametros WHERE "
         "zorva_pcp.parametros.id = zorva_pec.parametros.id)",
         "SELECT 1 FROM zorva_pec__parametros WHERE EXISTS (SELECT 1 FROM parametros WHERE "
         "parametros.id = zorva_pec__parametros.id)"},
        {"SELECT 1 FROM t, zorva_pec.parametros", "SELECT 1 FROM t, zorva_pec__parametros AS parametros"},
        {"UPDATE zorva_pec.parametros SET habilitado_ue = 1",
         "UPDATE zorva_pec__parametros AS parametros SET habilitado_ue = 1"},
        {"DELETE FROM zorva_pec.parametros WHERE id = 1",
         "DELETE FROM zorva_pec__parametros AS parametros WHERE id = 1"},
        {"INSERT INTO zorva_pec.parametros (id) VALUES (1)",
         "INSERT INTO zorva_pec__parametros AS parametros (id) VALUES (1)"},
        // A trigger's body: the table a statement changes has no alias there; CASE ... END is not its end.
        {"CREATE TRIGGER g AFTER INSERT ON zorva_pcp.t BEGIN UPDATE zorva_pec.parametros SET a = CASE WHEN 1 "
         "THEN 1 END; DELETE FROM zorva_pec.parametros; INSERT INTO zorva_pec.parametros SELECT * FROM "
         "zorva_pec.parametros; END; UPDATE zorva_pec.parametros SET a = 1",
         "CREATE TRIGGER g AFTER INSERT ON t BEGIN UPDATE zorva_pec__parametros SET a = CASE WHEN 1 "
         "THEN 1 END; DELETE FROM zorva_pec__parametros; INSERT INTO zorva_pec__parametros SELECT * FROM "
         "zorva_pec__parametros AS parametros; END; UPDATE zorva_pec__parametros AS parametros SET a = 1"},
        // Quoted schemas and names.
        {"SELECT * FROM \"zorva_pcp\".lote_entrada, zorva_pcp.\"lote_entrada\" l, "
         "\"ZORVA_PEC\".\"parametros\" p",
         "SELECT * FROM lote_entrada, \"lote_entrada\" l, \"zorva_pec__parametros\" p"},
        {"CREATE UNIQUE INDEX ux ON zorva_pec.parametros (codigo_empresa)",
         "CREATE UNIQUE INDEX ux ON zorva_pec__parametros (codigo_empresa)"},
        {"SELECT a.zorva.b, outro.t, zorva_pcp.f(1) FROM x", "SELECT a.zorva.b, outro.t, f(1) FROM x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        // Called with no schema argument, so only schema-qualified names change.
        EXPECT_EQ(zdb::withEmbeddedNames(QString::fromUtf8(c.sql)).toStdString(), std::string(c.text));
    }
    // A schema file of the former layout names its own objects without schema.
    EXPECT_EQ(zdb::withEmbeddedNames(QStringLiteral("CREATE INDEX ux ON parametros (a)"),
                                     QStringLiteral("zorva_pec")),
              QStringLiteral("CREATE INDEX ux ON zorva_pec__parametros (a)"));
    // Given zorva_pcp, the bare name stays bare, since that schema's objects carry no prefix.
    EXPECT_EQ(zdb::withEmbeddedNames(QStringLiteral("CREATE INDEX ux ON parametros (a)"),
                                     QStringLiteral("zorva_pcp")),
              QStringLiteral("CREATE INDEX ux ON parametros (a)"));
}

// The optional lines of a database component's parameter list reach the session; a missing or bad number
// leaves the backend's default.
TEST(ConnectionParams, OptionalLinesReadFromTheList) {
    struct Case {
        QStringList lines;
        int sequenceCache;
        int busyTimeoutMs;
    };
    // The first case has no optional lines, giving the defaults of 20 and 0. Keys match regardless
    // of case and spaces around '='. A non-numeric value leaves the default.
    const std::vector<Case> cases = {
        {{QStringLiteral("DRIVER=SQLITE"), QStringLiteral("SERVER NAME=/x")}, 20, 0},
        {{QStringLiteral("SERVER NAME=/x"), QStringLiteral("sequence cache = 5"), QStringLiteral("BUSY TIMEOUT=250")},
         5,
         250},
        {{QStringLiteral("SERVER NAME=/x"), QStringLiteral("BUSY TIMEOUT=abc")}, 20, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.join(u';').toStdString());
        const zdb::ConnectionParams p = zdb::ConnectionParams::fromList(c.lines);
        EXPECT_EQ(p.sequenceCache, c.sequenceCache);
        EXPECT_EQ(p.busyTimeoutMs, c.busyTimeoutMs);
    }
}
