/*
 * Checks names and simple expressions before they are spliced into SQL text. Each function returns
 * the trimmed text or throws zdb::Error through refuse. Table, column and key names are matched by
 * anchored regular expressions. Expressions are scanned character by character, rejecting listed
 * keywords, comments, unterminated literals, unbalanced parentheses and any character outside a
 * small set.
 */
#include "SafeSql.h"

#include "db/Error.h"

#include <QRegularExpression>
#include <QSet>

namespace SafeSql {

namespace {

[[noreturn]] void refuse(const QString& what, const QString& text) {
    throw zdb::Error(QStringLiteral("%1 not accepted in SQL: %2").arg(what, text));
}

bool isIdentStart(QChar c) { return c.isLetter() || c == u'_'; }
bool isIdentChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#'; }

}  // namespace

QString tabela(const QString& text) {
    // One name or schema.name, with whitespace around it: " ZORVA.CONFIG " passes and returns
    // "ZORVA.CONFIG", while "a.b.c" or "a b" is refused.
    static const QRegularExpression re(QStringLiteral("^\\s*([A-Za-z_][A-Za-z0-9_$#]*)(\\.[A-Za-z_][A-Za-z0-9_$#]*)?\\s*$"));
    if (!re.match(text).hasMatch()) refuse(QStringLiteral("table name"), text);
    return text.trimmed();
}

QString coluna(const QString& text) {
    static const QRegularExpression re(QStringLiteral("^\\s*[A-Za-z_][A-Za-z0-9_$#]*\\s*$"));
    if (!re.match(text).hasMatch()) refuse(QStringLiteral("column name"), text);
    return text.trimmed();
}

QString chave(const QString& text) {
    static const QRegularExpression re(QStringLiteral(
        "^\\s*(?:[A-Za-z_][A-Za-z0-9_$#]*\\s*\\(\\s*[A-Za-z_][A-Za-z0-9_$#.]*\\s*\\)|[A-Za-z_][A-Za-z0-9_$#.]*)\\s*$"));
    if (!re.match(text).hasMatch()) refuse(QStringLiteral("key column"), text);
    return text.trimmed();
}

QString expressao(const QString& text) {
    // Words that would start another statement or a sub-select.
    static const QSet<QString> forbidden{
        QStringLiteral("SELECT"), QStringLiteral("FROM"),   QStringLiteral("UNION"),  QStringLiteral("INSERT"),
        QStringLiteral("UPDATE"), QStringLiteral("DELETE"), QStringLiteral("DROP"),   QStringLiteral("ALTER"),
        QStringLiteral("CREATE"), QStringLiteral("GRANT"),  QStringLiteral("EXEC"),   QStringLiteral("EXECUTE"),
        QStringLiteral("INTO"),   QStringLiteral("WHERE"),  QStringLiteral("HAVING"), QStringLiteral("ATTACH"),
        QStringLiteral("PRAGMA"), QStringLiteral("TRUNCATE"), QStringLiteral("CALL"), QStringLiteral("COPY")};
    const QString t = text.trimmed();
    if (t.isEmpty()) refuse(QStringLiteral("empty expression"), text);
    int depth = 0;
    for (qsizetype i = 0; i < t.size();) {
        const QChar c = t[i];
        if (c.isSpace()) {
            ++i;
        } else if (isIdentStart(c)) {
            qsizetype j = i;
            while (j < t.size() && isIdentChar(t[j])) ++j;
            // Words are compared upper-cased, so "select" and "Select" are refused too; AND, OR
            // and function names pass because they are not in the set.
            if (forbidden.contains(t.mid(i, j - i).toUpper())) refuse(QStringLiteral("expression"), text);
            i = j;
        } else if (c.isDigit()) {
            while (i < t.size() && (t[i].isDigit() || t[i] == u'.')) ++i;
        } else if (c == u'\'') {
            // A literal, with '' for a quote inside; it must close.
            qsizetype j = i + 1;
            // Scans to the closing quote. A doubled quote counts as an escaped one, so 'O''Brien'
            // ends at its last quote, and reaching the end of the text refuses it.
            for (;;) {
                if (j >= t.size()) refuse(QStringLiteral("unterminated literal in expression"), text);
                if (t[j] == u'\'') {
                    if (j + 1 < t.size() && t[j + 1] == u'\'') {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            i = j + 1;
        } else if (c == u'(') {
            ++depth;
            ++i;
        } else if (c == u')') {
            // A closing parenthesis with none open is refused at once, as in "a) (b"; parentheses
            // left open are caught after the loop.
            if (--depth < 0) refuse(QStringLiteral("expression"), text);
            ++i;
        } else if (c == u'-' && i + 1 < t.size() && t[i + 1] == u'-') {
            // Only the two-character comment starts are refused; a lone '-' or '/' reaches the
            // operator set below.
            refuse(QStringLiteral("comment in expression"), text);
        } else if (c == u'/' && i + 1 < t.size() && t[i + 1] == u'*') {
            refuse(QStringLiteral("comment in expression"), text);
        } else if (QStringLiteral(",.*+-/|=<>!").contains(c)) {
            ++i;
        } else {
            // Any other character, such as ';' or a double quote, refuses the whole text.
            refuse(QStringLiteral("expression"), text);
        }
    }
    if (depth != 0) refuse(QStringLiteral("unbalanced parentheses in expression"), text);
    return t;
}

}  // namespace SafeSql
