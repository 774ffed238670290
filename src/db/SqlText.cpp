#include "SqlText.h"

#include "Schemas.h"

#include <optional>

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
    // Every schema defines its sequences in a table of this name, kept as "schema__zorva_sequencias"; of the
    // two tables of parameters, zorva_pcp's (first in lookup order) keeps the plain name, so a name written
    // without schema finds the same table as on the server, and zorva_pec's is "zorva_pec__parametros".
    const QString s = schema.toLower();
    const QString n = name.toLower();
    if (n == u"zorva_sequencias" || (n == u"parametros" && s == u"zorva_pec"))
        return s + QStringLiteral("__") + n;
    return name;
}

namespace {

// A name as SQL writes it: plain, or in double quotes.
struct Nome {
    qsizetype inicio = 0, fim = 0;  // the token in the text
    QString texto;                  // the name itself
    bool aspas = false;
};

bool comecaNome(QChar c) {
    return c.isLetter() || c == u'_';
}

std::optional<Nome> nomeEm(const QString& sql, qsizetype i) {
    const qsizetype n = sql.size();
    if (i >= n) return std::nullopt;
    if (sql[i] == u'"') {
        const qsizetype fim = endOfQuotedOrComment(sql, i);
        if (fim - i < 3 || sql[fim - 1] != u'"') return std::nullopt;
        return Nome{i, fim, sql.mid(i + 1, fim - i - 2).replace(QStringLiteral("\"\""), QStringLiteral("\"")),
                    true};
    }
    if (!comecaNome(sql[i])) return std::nullopt;
    qsizetype j = i + 1;
    while (j < n && isNameChar(sql[j])) ++j;
    return Nome{i, j, sql.mid(i, j - i), false};
}

qsizetype depoisDeEspacos(const QString& sql, qsizetype j) {
    while (j < sql.size() && sql[j].isSpace()) ++j;
    return j;
}

// The token before `i` that matters here: a dot, a comma or a word (upper case); empty for anything else.
QString anterior(const QString& sql, qsizetype i) {
    qsizetype k = i - 1;
    while (k >= 0 && sql[k].isSpace()) --k;
    if (k < 0) return {};
    if (sql[k] == u'.' || sql[k] == u',') return QString(sql[k]);
    qsizetype ini = k;
    while (ini >= 0 && isNameChar(sql[ini])) --ini;
    return sql.mid(ini + 1, k - ini).toUpper();
}

// A table kept under another name than its own, written where a table goes in FROM, JOIN or UPDATE without
// a name of its own (an alias) after it, gets its own name as alias, so "parametros.coluna" still finds it.
bool pedeApelido(const QString& sql, const QString& antes, qsizetype depois) {
    static const QStringList lugares{QStringLiteral("FROM"), QStringLiteral("JOIN"), QStringLiteral("UPDATE"),
                                     QStringLiteral(",")};
    if (!lugares.contains(antes)) return false;
    const auto seguinte = nomeEm(sql, depoisDeEspacos(sql, depois));
    if (!seguinte) return true;
    if (seguinte->aspas) return false;
    static const QStringList palavras{
        QStringLiteral("WHERE"),     QStringLiteral("JOIN"),    QStringLiteral("INNER"),
        QStringLiteral("LEFT"),      QStringLiteral("RIGHT"),   QStringLiteral("FULL"),
        QStringLiteral("CROSS"),     QStringLiteral("NATURAL"), QStringLiteral("OUTER"),
        QStringLiteral("ON"),        QStringLiteral("USING"),   QStringLiteral("GROUP"),
        QStringLiteral("ORDER"),     QStringLiteral("HAVING"),  QStringLiteral("LIMIT"),
        QStringLiteral("OFFSET"),    QStringLiteral("UNION"),   QStringLiteral("EXCEPT"),
        QStringLiteral("INTERSECT"), QStringLiteral("WINDOW"),  QStringLiteral("SET"),
        QStringLiteral("INDEXED"),   QStringLiteral("NOT"),     QStringLiteral("RETURNING"),
        QStringLiteral("VALUES"),    QStringLiteral("DEFAULT"), QStringLiteral("SELECT"),
        QStringLiteral("FOR"),       QStringLiteral("WITH"),    QStringLiteral("FROM"),
        QStringLiteral("END")};
    return palavras.contains(seguinte->texto.toUpper());
}

QString escrito(const QString& nome, bool aspas) {
    return aspas ? u'"' + QString(nome).replace(u'"', QStringLiteral("\"\"")) + u'"' : nome;
}

}  // namespace

QString withEmbeddedNames(const QString& sql, const QString& bareSchema) {
    const qsizetype n = sql.size();
    QString out;
    out.reserve(n);
    qsizetype i = 0;
    // The name `nome` of `schema`, written from `inicio` to `fim`: as the one file keeps it.
    auto escreve = [&](const QString& schema, const Nome& nome, qsizetype inicio, qsizetype fim) {
        const QString local = embeddedName(schema, nome.texto);
        const bool renomeado = local.compare(nome.texto, Qt::CaseInsensitive) != 0;
        const qsizetype seguinte = depoisDeEspacos(sql, fim);
        if (renomeado && seguinte < n && sql[seguinte] == u'.') {
            out += escrito(nome.texto, nome.aspas);  // qualifies a column: the table's alias, its own name
        } else {
            out += escrito(local, nome.aspas);
            if (renomeado && pedeApelido(sql, anterior(sql, inicio), fim))
                out += QStringLiteral(" AS ") + escrito(nome.texto, nome.aspas);
        }
    };
    while (i < n) {
        const auto palavra = nomeEm(sql, i);
        if (!palavra) {
            if (const qsizetype fim = endOfQuotedOrComment(sql, i); fim >= 0) {
                out += QStringView(sql).mid(i, fim - i);
                i = fim;
            } else {
                out += sql[i];
                ++i;
            }
            continue;
        }
        // A schema is a name of its own (not the part after a dot) followed by a dot and a name.
        const bool depoisDePonto = anterior(sql, i) == u".";
        const qsizetype ponto = depoisDeEspacos(sql, palavra->fim);
        const bool qualifica = ponto < n && sql[ponto] == u'.';
        if (!depoisDePonto && qualifica && isPlantSchema(palavra->texto)) {
            if (const auto nome = nomeEm(sql, depoisDeEspacos(sql, ponto + 1))) {
                escreve(palavra->texto, *nome, i, nome->fim);
                i = nome->fim;
                continue;
            }
        }
        if (!depoisDePonto && !qualifica && !bareSchema.isEmpty())
            escreve(bareSchema, *palavra, i, palavra->fim);
        else
            out += QStringView(sql).mid(i, palavra->fim - i);
        i = palavra->fim;
    }
    return out;
}

}  // namespace zdb
