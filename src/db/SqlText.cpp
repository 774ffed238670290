#include "SqlText.h"

#include "Schemas.h"

#include <QSet>

#include <optional>
#include <vector>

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

QString withoutRowLock(const QString& sql) {
    // The words of the statement outside literals and comments, with where each begins and ends.
    struct Palavra {
        qsizetype inicio, fim;
    };
    std::vector<Palavra> palavras;
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n;) {
        if (const qsizetype fim = endOfQuotedOrComment(sql, i); fim >= 0) {
            palavras.push_back({i, fim});  // a literal or comment counts as a word that is neither
            i = fim;
        } else if (isNameChar(sql[i])) {
            qsizetype j = i + 1;
            while (j < n && isNameChar(sql[j])) ++j;
            palavras.push_back({i, j});
            i = j;
        } else if (!sql[i].isSpace() && sql[i] != u';') {
            palavras.push_back({i, i + 1});
            ++i;
        } else {
            ++i;
        }
    }
    // Comments at the end are no words of the statement.
    auto comentario = [&](const Palavra& p) {
        return sql[p.inicio] == u'-' || (sql[p.inicio] == u'/' && p.fim - p.inicio > 1);
    };
    while (!palavras.empty() && comentario(palavras.back())) palavras.pop_back();
    if (palavras.size() < 2) return sql;
    const Palavra ultima = palavras[palavras.size() - 1];
    const Palavra penultima = palavras[palavras.size() - 2];
    auto e = [&](const Palavra& p, QLatin1String w) {
        return QStringView(sql).mid(p.inicio, p.fim - p.inicio).compare(w, Qt::CaseInsensitive) == 0;
    };
    if (!e(penultima, QLatin1String("FOR")) || !e(ultima, QLatin1String("UPDATE"))) return sql;
    return sql.left(penultima.inicio) + sql.mid(ultima.fim);
}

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
    qsizetype fim = 0;  // one past the token in the text
    QString texto;      // the name itself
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
        return Nome{fim, sql.mid(i + 1, fim - i - 2).replace(QStringLiteral("\"\""), QStringLiteral("\"")), true};
    }
    if (!comecaNome(sql[i])) return std::nullopt;
    qsizetype j = i + 1;
    while (j < n && isNameChar(sql[j])) ++j;
    return Nome{j, sql.mid(i, j - i), false};
}

qsizetype depoisDeEspacos(const QString& sql, qsizetype j) {
    while (j < sql.size() && sql[j].isSpace()) ++j;
    return j;
}

QString escrito(const QString& nome, bool aspas) {
    return aspas ? u'"' + QString(nome).replace(u'"', QStringLiteral("\"\"")) + u'"' : nome;
}

// Whether the name that ends at `depois` has a name of its own (an alias) after it.
bool temApelido(const QString& sql, qsizetype depois) {
    const auto seguinte = nomeEm(sql, depoisDeEspacos(sql, depois));
    if (!seguinte) return false;
    if (seguinte->aspas) return true;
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
    return !palavras.contains(seguinte->texto.toUpper());
}

}  // namespace

// Tables kept under another name than their own: where one stands in FROM, JOIN, UPDATE, INSERT INTO or a
// list of tables without an alias, its own name is given as alias, so "parametros.coluna" still finds it, and
// "schema.tabela.coluna" becomes "tabela.coluna" likewise. A text that names such a table's columns with
// schema and table ("zorva_pec.parametros.coluna") may also hold the other table of that name, so there the
// table keeps the name it has in the file, for its columns too, and gets no alias. Inside a trigger's body,
// where the table an UPDATE, DELETE or INSERT changes cannot have an alias, none is given.
QString withEmbeddedNames(const QString& sql, const QString& bareSchema) {
    const qsizetype n = sql.size();
    QSet<QString> porExtenso;  // renamed tables whose columns are named with schema and table
    QString out;
    auto percorre = [&](bool escreve) {
        out.clear();
        out.reserve(n + 32);
        QString ultimo, penultimo;  // the last two tokens before the current one (words in upper case)
        auto marca = [&](const QString& t) {
            penultimo = ultimo;
            ultimo = t;
        };
        int gatilho = 0;  // 1: in a CREATE TRIGGER before its body; 2: in its body
        int casos = 0;
        auto tabela = [&](const QString& schema, const Nome& nome) {
            const QString local = embeddedName(schema, nome.texto);
            const bool renomeado = local.compare(nome.texto, Qt::CaseInsensitive) != 0;
            const qsizetype seguinte = depoisDeEspacos(sql, nome.fim);
            const bool coluna = seguinte < n && sql[seguinte] == u'.';
            if (renomeado && coluna && !escreve) porExtenso.insert(local.toLower());
            const bool apelido = renomeado && !porExtenso.contains(local.toLower());
            if (renomeado && coluna) {
                out += escrito(apelido ? nome.texto : local, nome.aspas);
                return;
            }
            out += escrito(local, nome.aspas);
            static const QStringList lugares{QStringLiteral("FROM"), QStringLiteral("JOIN"),
                                             QStringLiteral("UPDATE"), QStringLiteral("INTO"),
                                             QStringLiteral(",")};
            const bool alvoEmGatilho = gatilho == 2 && (ultimo == u"UPDATE" || ultimo == u"INTO" ||
                                                        (ultimo == u"FROM" && penultimo == u"DELETE"));
            if (apelido && lugares.contains(ultimo) && !alvoEmGatilho && !temApelido(sql, nome.fim))
                out += QStringLiteral(" AS ") + escrito(nome.texto, nome.aspas);
        };
        qsizetype i = 0;
        while (i < n) {
            const auto palavra = nomeEm(sql, i);
            if (!palavra) {
                const qsizetype fim = endOfQuotedOrComment(sql, i);
                if (fim >= 0) {
                    if (sql[i] == u'\'') marca(QStringLiteral("'"));
                    out += QStringView(sql).mid(i, fim - i);
                    i = fim;
                } else {
                    if (!sql[i].isSpace()) marca(QString(sql[i]));
                    out += sql[i];
                    ++i;
                }
                continue;
            }
            // A schema is a name of its own (not the part after a dot) followed by a dot and a name.
            const bool depoisDePonto = ultimo == u".";
            const qsizetype ponto = depoisDeEspacos(sql, palavra->fim);
            const bool qualifica = ponto < n && sql[ponto] == u'.';
            if (!depoisDePonto && qualifica && isPlantSchema(palavra->texto)) {
                if (const auto nome = nomeEm(sql, depoisDeEspacos(sql, ponto + 1))) {
                    tabela(palavra->texto, *nome);
                    marca(nome->texto.toUpper());
                    i = nome->fim;
                    continue;
                }
            }
            if (!depoisDePonto && !qualifica && !bareSchema.isEmpty())
                tabela(bareSchema, *palavra);
            else
                out += QStringView(sql).mid(i, palavra->fim - i);
            const QString maiusculas = palavra->aspas ? QString() : palavra->texto.toUpper();
            if (maiusculas == u"TRIGGER" &&
                (ultimo == u"CREATE" || ultimo == u"TEMP" || ultimo == u"TEMPORARY")) {
                gatilho = 1;
            } else if (gatilho == 1 && maiusculas == u"BEGIN") {
                gatilho = 2;
                casos = 0;
            } else if (gatilho == 2 && maiusculas == u"CASE") {
                ++casos;
            } else if (gatilho == 2 && maiusculas == u"END") {
                if (casos > 0)
                    --casos;
                else
                    gatilho = 0;
            }
            marca(palavra->aspas ? palavra->texto : maiusculas);
            i = palavra->fim;
        }
    };
    percorre(false);  // finds the tables whose columns are named with schema and table
    percorre(true);
    return out;
}

}  // namespace zdb
