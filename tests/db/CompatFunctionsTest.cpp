// The compatibility functions give the same text on both backends.

#include "PlantDbTest.h"

#include "db/Error.h"
#include "db/Query.h"

using testsupport::BothBackends;
using zdb::Value;

namespace {

// One row of the table-driven test: an SQL expression, the values for its binds, and the exact
// text that column r must read as on every backend.
struct Case {
    const char* expression;  // selected from dual; binds :a and :b
    // Bound to :a only when the expression has that bind; an empty {} is a null Value.
    Value a;
    Value b;
    // Compared with AsString() of the result, so it pins padding, the decimal comma and rounding,
    // e.g. 2.675 with 'FM990D00' must read "2,68".
    const char* expected;
};

// Fixed moment for the date cases: 'DDMMYY' gives 040326, and add_days by 1.5 adds one day and
// twelve hours, so 05:06:07 becomes 17:06:07 the next day.
const QDateTime kWhen(QDate(2026, 3, 4), QTime(5, 6, 7));

// The list is built on the first call and shared by the runs on each backend.
const std::vector<Case>& cases() {
    static const std::vector<Case> list = {
        // Numbers: the plant's decimal comma and thousands point for D and G.
        {"to_char(:a, 'FM999G990D0')", Value(1234.56), {}, "1.234,6"},
        {"to_char(:a, 'FM999G990D0')", Value(0.04), {}, "0,0"},
        {"to_char(:a, 'FM999G990D0')", Value(-1234.0), {}, "-1.234,0"},
        {"to_char(:a, 'FM999G990D0')", Value(qint64(98)), {}, "98,0"},
        {"to_char(:a, '000000000')", Value(qint64(1234)), {}, " 000001234"},
        {"to_char(:a, '000000000')", Value(1234.0), {}, " 000001234"},
        {"to_char(:a, 'FM000000000')", Value(qint64(42)), {}, "000000042"},
        {"to_char(:a, '9999D99')", Value(1234.5), {}, " 1234,50"},
        {"to_char(:a, 'FM9999D99')", Value(0.5), {}, ",5"},
        {"to_char(:a, 'FM990D000')", Value(12.3456), {}, "12,346"},
        {"to_char(:a, 'FM990D00')", Value(2.675), {}, "2,68"},
        {"to_char(:a, 'FM990D000')", Value(0.0), {}, "0,000"},
        {"to_char(:a, '999')", Value(qint64(12345)), {}, " ###"},
        {"to_char(:a, '99G999')", Value(qint64(12)), {}, "     12"},
        {"to_char(:a, 'FM999G999G990D000', 'NLS_NUMERIC_CHARACTERS=''.,''')", Value(1234567.5), {}, "1,234,567.500"},
        {"to_char(:a, 'FM999G990D00', 'NLS_NUMERIC_CHARACTERS='',.''')", Value(1234.5), {}, "1.234,50"},
        {"to_char(:a, 'FM999,990.00')", Value(1234.5), {}, "1,234.50"},
        // Dates.
        {"to_char(:a, 'dd/mm/yyyy')", Value(kWhen), {}, "04/03/2026"},
        {"to_char(:a, 'HH24:MI')", Value(kWhen), {}, "05:06"},
        {"to_char(:a, 'DD/MM/YYYY HH24:MI:SS')", Value(kWhen), {}, "04/03/2026 05:06:07"},
        {"to_char(:a, 'YYYYMMDD')", Value(kWhen), {}, "20260304"},
        {"to_char(:a, 'DDMMYY')", Value(kWhen), {}, "040326"},
        {"to_char(:a, 'FMDD/FMMM/YYYY')", Value(kWhen), {}, "4/3/2026"},
        {"to_char(trunc(:a), 'DD/MM/YYYY HH24:MI:SS')", Value(kWhen), {}, "04/03/2026 00:00:00"},
        {"to_char(add_days(:a, 1.5), 'DD/MM/YYYY HH24:MI:SS')", Value(kWhen), {}, "05/03/2026 17:06:07"},
        {"to_char(add_days(trunc(:a), -1), 'DD/MM/YYYY')", Value(kWhen), {}, "03/03/2026"},
        {"days_between(:a, :b)", Value(QDateTime(QDate(2026, 3, 5), QTime(17, 6, 7))), Value(kWhen), "1.5"},
        // Nulls and padding.
        {"nvl(:a, 'vazio')", Value(), {}, "vazio"},
        {"nvl(:a, 'vazio')", Value(QStringLiteral("cheio")), {}, "cheio"},
        {"nvl(:a, 0)", Value(), {}, "0"},
        {"rpad(:a, 6)", Value(QStringLiteral("abc")), {}, "abc   "},
        {"rpad(:a, 2)", Value(QStringLiteral("abc")), {}, "ab"},
        {"rpad(:a, 6, '*')", Value(QStringLiteral("ação")), {}, "ação**"},
        {"lpad(:a, 6, '0')", Value(QStringLiteral("12")), {}, "000012"},
        {"lpad(:a, :b, '0')", Value(QStringLiteral("12")), Value(qint64(4)), "0012"},
        {"greatest(:a, :b)", Value(qint64(3)), Value(qint64(7)), "7"},
        {"least(:a, :b)", Value(qint64(3)), Value(qint64(7)), "3"},
        {"instr(:a, 'BDE')", Value(QStringLiteral("*BDE*LANGUAGE")), {}, "2"},
        {"trunc(:a)", Value(12.9), {}, "12"},
    };
    return list;
}

}  // namespace

// Takes all of its setup from BothBackends; the parameter picks the backend.
class CompatFunctions : public BothBackends {};

TEST_P(CompatFunctions, SameTextOnEveryBackend) {
    for (const Case& c : cases()) {
        // Labels any failure with the expression, since every case runs inside one test.
        SCOPED_TRACE(c.expression);
        zdb::Query q(&database());
        // The expression is spliced into a single-row select from dual and read back by the alias
        // r.
        q.SetSQL(QStringLiteral("SELECT %1 AS r FROM dual").arg(QString::fromUtf8(c.expression)));
        // FindParam gives null when the statement has no such bind, so an expression without :b
        // never gets a value for it.
        if (zdb::Param* p = q.FindParam(QStringLiteral("a"))) p->SetValue(c.a);
        if (zdb::Param* p = q.FindParam(QStringLiteral("b"))) p->SetValue(c.b);
        // A database error counts as a failure of this case only; the loop goes on, so one broken
        // function does not hide the others.
        try {
            q.Open();
            // Converted to std::string so a mismatch prints both texts.
            EXPECT_EQ(q.FieldByName(QStringLiteral("r")).AsString().toStdString(), std::string(c.expected));
        } catch (const zdb::Error& e) {
            ADD_FAILURE() << qPrintable(e.message());
        }
    }
}

// A session variable set on one connection must be seen by that session, in code and through SQL,
// and stay unset for another session.
TEST_P(CompatFunctions, SessionVariablesArePrivateToTheSession) {
    // Opens a second, separate session under another user.
    auto other = db().connect(QStringLiteral("SUPERVISOR"), QStringLiteral("supervisor"));
    conn().setSessionVariable(QStringLiteral("pkg_lote_entrada.v_motivo_nao_impressao"), QStringLiteral("04-Falha"));
    EXPECT_EQ(conn().sessionVariable(QStringLiteral("pkg_lote_entrada.v_motivo_nao_impressao")), QStringLiteral("04-Falha"));
    // An unset variable reads as a null QString, not as the other session's value.
    EXPECT_EQ(other->sessionVariable(QStringLiteral("pkg_lote_entrada.v_motivo_nao_impressao")), QString());
    zdb::Query q(&database());
    // session_get in SQL is expected to return the value set through conn().
    q.SetSQL(QStringLiteral("SELECT session_get('pkg_lote_entrada.v_motivo_nao_impressao') AS v FROM dual"));
    q.Open();
    EXPECT_EQ(q.FieldByName(QStringLiteral("v")).AsString(), QStringLiteral("04-Falha"));
}

// Runs every test of this fixture once per backend.
INSTANTIATE_BOTH_BACKENDS(CompatFunctions);
