#include "SqlText.h"

#include "Schemas.h"

namespace zdb {

namespace {

bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#'; }

// Where the string literal, quoted identifier or comment starting at `i` ends (one past it), or -1 when
// none starts there. A doubled quote stays inside; an unterminated one runs to the end.
qsizetype endOfQuotedOrComment(const QString& sql, qsizetype i) {
    const qsizetype n = sql.size();
    const QChar c = sql[i];
    if (c == u'\'' || c == u'"') {
        qsizetype j = i + 1;
        while (j < n) {
            if (sql[j] == c) {
                if (j + 1 < n && sql[j + 1] == c) {
                    j += 2;
                    continue;
                }
                break;
            }
            ++j;
        }
        return qMin(j + 1, n);
    }
    if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
        const qsizetype j = sql.indexOf(u'\n', i);
        return j < 0 ? n : j;
    }
    if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
        const qsizetype j = sql.indexOf(QStringLiteral("*/"), i + 2);
        return j < 0 ? n : j + 2;
    }
    return -1;
}

}  // namespace

ParsedSql parseSql(const QString& sql, const PlaceholderFn& placeholder) {
    ParsedSql out;
    out.text.reserve(sql.size() + 16);
    const qsizetype n = sql.size();
    qsizetype i = 0;
    auto copyUntil = [&](qsizetype end) {
        out.text += QStringView(sql).mid(i, end - i);
        i = end;
    };
    while (i < n) {
        const QChar c = sql[i];
        if (const qsizetype fim = endOfQuotedOrComment(sql, i); fim >= 0) {
            copyUntil(fim);
        } else if (c == u':') {
            if (i + 1 < n && sql[i + 1] == u':') {
                out.text += u':';
                i += 2;
            } else if (i + 1 < n && isNameChar(sql[i + 1])) {
                qsizetype j = i + 1;
                while (j < n && isNameChar(sql[j])) ++j;
                const QString name = sql.mid(i + 1, j - i - 1);
                int index = -1;
                for (int k = 0; k < out.names.size(); ++k) {
                    if (out.names[k].compare(name, Qt::CaseInsensitive) == 0) {
                        index = k;
                        break;
                    }
                }
                if (index < 0) {
                    out.names.append(name);
                    index = static_cast<int>(out.names.size()) - 1;
                }
                out.occurrences.push_back(index);
                out.text += placeholder ? placeholder(index + 1) : QStringLiteral("?");
                i = j;
            } else {
                out.text += c;
                ++i;
            }
        } else {
            out.text += c;
            ++i;
        }
    }
    return out;
}

QStringList bindNames(const QString& sql) { return parseSql(sql, {}).names; }

QString embeddedName(const QString& schema, const QString& name) {
    // Every schema defines its sequences in a table of its own name, and two schemas have a table of
    // parameters; the first schema in lookup order keeps the plain name, so a name written without schema
    // finds the same table as on the server.
    const QString s = schema.toLower();
    const QString n = name.toLower();
    if (n == u"zorva_sequencias" || (n == u"parametros" && s == u"zorva_pec"))
        return s + QStringLiteral("__") + n;
    return name;
}

QString withEmbeddedNames(const QString& sql, const QString& bareSchema) {
    const qsizetype n = sql.size();
    QString out;
    out.reserve(n);
    qsizetype i = 0;
    auto isStart = [](QChar c) { return c.isLetter() || c == u'_'; };
    auto skipSpaces = [&](qsizetype j) {
        while (j < n && sql[j].isSpace()) ++j;
        return j;
    };
    while (i < n) {
        const QChar c = sql[i];
        if (const qsizetype fim = endOfQuotedOrComment(sql, i); fim >= 0) {
            out += QStringView(sql).mid(i, fim - i);
            i = fim;
        } else if (isStart(c)) {
            qsizetype j = i + 1;
            while (j < n && isNameChar(sql[j])) ++j;
            const QStringView word = QStringView(sql).mid(i, j - i);
            // A schema is a name of its own (not the part after a dot) followed by a dot and a name.
            bool after = false;
            for (qsizetype k = i - 1; k >= 0; --k) {
                if (sql[k].isSpace()) continue;
                after = sql[k] == u'.';
                break;
            }
            const qsizetype dot = skipSpaces(j);
            if (!after && dot < n && sql[dot] == u'.' && isPlantSchema(word.toString())) {
                const qsizetype start = skipSpaces(dot + 1);
                if (start < n && isStart(sql[start])) {
                    qsizetype end = start + 1;
                    while (end < n && isNameChar(sql[end])) ++end;
                    out += embeddedName(word.toString(), sql.mid(start, end - start));
                    i = end;
                    continue;
                }
            }
            if (!after && !bareSchema.isEmpty() && !(dot < n && sql[dot] == u'.'))
                out += embeddedName(bareSchema, word.toString());
            else
                out += word;
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

}  // namespace zdb
