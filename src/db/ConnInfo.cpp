/*
 * Removes password-type keywords from libpq connection strings, in URI form or keyword = value
 * form, and reports which keywords were taken out. conninfoValue reads a single keyword's value
 * through libpq's own parser and wipes the parsed values before freeing them. conninfoIsUri,
 * conninfoWithoutSecrets and conninfoNormalized all use uriPrefix on the trimmed text, whose
 * scheme check ignores case. The two message helpers mask quoted text, or given secret strings,
 * inside error messages.
 */
#include "ConnInfo.h"

#include <libpq-fe.h>

#include <QByteArray>

#include <algorithm>

namespace zdb {

namespace {

// Keywords of libpq whose values are secrets.
bool secretKeyword(const QString& key) {
    // Compared case-insensitively, so PASSWORD matches too.
    for (const char* s : {"password", "sslpassword", "oauth_client_secret"})
        if (key.compare(QLatin1String(s), Qt::CaseInsensitive) == 0) return true;
    return false;
}

qsizetype uriPrefix(const QString& s) {
    for (const char* p : {"postgresql://", "postgres://"})
        if (s.startsWith(QLatin1String(p), Qt::CaseInsensitive)) return static_cast<qsizetype>(qstrlen(p));
    return 0;
}

// postgresql://[user[:password]@][hosts][/dbname][?key=value&...], split the way libpq splits it: the user
// part ends at the first '@' met before any '/'.
QString uriWithoutSecrets(const QString& uri, qsizetype prefix, QStringList& removed) {
    QString out = uri.left(prefix);
    QString rest = uri.mid(prefix);
    qsizetype at = -1;
    for (qsizetype i = 0; i < rest.size() && rest[i] != u'/'; ++i)
        if (rest[i] == u'@') {
            at = i;
            break;
        }
    if (at >= 0) {
        const QString user = rest.left(at).section(u':', 0, 0);
        // Any colon in the user part counts as a password, even an empty one; an empty user name
        // drops the @ as well.
        if (rest.left(at).contains(u':')) removed << QStringLiteral("password");
        if (!user.isEmpty()) out += user + u'@';
        rest = rest.mid(at + 1);
    }
    const qsizetype question = rest.indexOf(u'?');
    if (question < 0) return out + rest;
    out += rest.left(question);
    QStringList kept;
    for (const QString& pair : rest.mid(question + 1).split(u'&')) {
        // Keys are percent-decoded before the check, so an encoded secret keyword is removed too;
        // kept pairs are copied without decoding.
        const QString key =
            QString::fromUtf8(QByteArray::fromPercentEncoding(pair.section(u'=', 0, 0).toUtf8()));
        if (secretKeyword(key.trimmed()))
            removed << key.trimmed().toLower();
        else
            kept << pair;
    }
    if (!kept.isEmpty()) out += u'?' + kept.join(u'&');
    return out;
}

// keyword = value pairs separated by blanks; a value is a word or a quoted text, with backslash escapes.
QString pairsWithoutSecrets(const QString& s, QStringList& removed) {
    // Stops at the first malformed pair, a keyword without = or an unterminated quote, and returns
    // only the pairs read before it. A well-formed string without secrets comes back unchanged;
    // otherwise the kept pairs, each an exact slice of the input, are joined with single blanks.
    QStringList kept;
    bool changed = false;
    const qsizetype n = s.size();
    qsizetype i = 0;
    for (;;) {
        while (i < n && s[i].isSpace()) ++i;
        if (i >= n) break;
        const qsizetype start = i;
        while (i < n && s[i] != u'=' && !s[i].isSpace()) ++i;
        const QString key = s.mid(start, i - start);
        while (i < n && s[i].isSpace()) ++i;
        if (i >= n || s[i] != u'=') {  // a keyword without "=": libpq refuses the string
            changed = true;
            break;
        }
        ++i;
        while (i < n && s[i].isSpace()) ++i;
        bool complete = true;
        if (i < n && s[i] == u'\'') {
            ++i;
            while (i < n && s[i] != u'\'') i += s[i] == u'\\' ? 2 : 1;
            complete = i < n;
            ++i;
        } else {
            while (i < n && !s[i].isSpace()) i += s[i] == u'\\' ? 2 : 1;
        }
        i = qMin(i, n);
        if (!complete) {  // an unterminated quoted value
            changed = true;
            break;
        }
        if (secretKeyword(key)) {
            removed << key.toLower();
            changed = true;
        } else {
            kept << s.mid(start, i - start);
        }
    }
    return changed ? kept.join(u' ') : s;
}

}  // namespace

bool conninfoIsUri(const QString& conninfo) {
    return uriPrefix(conninfo.trimmed()) > 0;
}

QString conninfoWithoutSecrets(const QString& conninfo, QStringList* removed) {
    QStringList found;
    const qsizetype prefix = uriPrefix(conninfo.trimmed());
    const QString clean = prefix > 0 ? uriWithoutSecrets(conninfo.trimmed(), prefix, found)
                                     : pairsWithoutSecrets(conninfo, found);
    if (removed) *removed += found;
    // A URI with nothing removed is returned exactly as given, untrimmed. removed is appended to
    // rather than cleared, and may be null.
    return prefix > 0 && found.isEmpty() ? conninfo : clean;
}

QString conninfoNormalized(const QString& conninfo) {
    const QString t = conninfo.trimmed();
    const qsizetype prefix = uriPrefix(t);
    // Only the URI scheme is lower-cased and the text is trimmed; keyword = value text comes back
    // unchanged.
    if (prefix == 0) return conninfo;
    return t.left(prefix).toLower() + t.mid(prefix);
}

QString conninfoValue(const QString& conninfo, const char* keyword) {
    const QByteArray text = conninfoNormalized(conninfo).toUtf8();
    char* err = nullptr;
    // A parse failure frees libpq's error message and returns an empty string; an absent or unset
    // keyword also gives an empty string.
    PQconninfoOption* opts = PQconninfoParse(text.constData(), &err);
    if (err) PQfreemem(err);
    if (!opts) return {};
    QString value;
    for (PQconninfoOption* o = opts; o->keyword; ++o)
        if (qstrcmp(o->keyword, keyword) == 0 && o->val) value = QString::fromUtf8(o->val);
    // The parsed options hold the secrets too: wiped before they are freed.
    for (PQconninfoOption* o = opts; o->keyword; ++o)
        if (o->val) std::fill(o->val, o->val + qstrlen(o->val), '\0');
    PQconninfoFree(opts);
    return value;
}

QString withoutQuotedParts(const QString& message) {
    // Everything from the first quote to the last: a quoted secret may itself hold quotes.
    const qsizetype first = message.indexOf(u'"');
    if (first < 0) return message;
    const qsizetype last = message.lastIndexOf(u'"');
    return message.left(first) + QStringLiteral("\"...\"") +
           (last > first ? message.mid(last + 1) : QString());
}

QString withoutSecrets(const QString& message, const QStringList& secrets) {
    QString out = message;
    for (const QString& s : secrets)
        if (!s.isEmpty()) out.replace(s, QStringLiteral("***"));
    return out;
}

}  // namespace zdb
