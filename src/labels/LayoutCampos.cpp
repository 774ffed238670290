/*
 * Builds the SELECT list that fetches a label layout's fields. Each call reads the current row of
 * a field query, turns it into one SQL expression aliased X plus the row's ordem_registro, and
 * appends it to selectList. Fixed text becomes a quoted literal. "V" and "U" fields name a column
 * of the data query, formatted by its type with TO_CHAR, TRIM or RPAD. A caller runs it once per
 * field row on the same selectList and adds the rest of the statement itself.
 */
#include "LayoutCampos.h"

#include "db/Error.h"
#include "db/Query.h"

namespace {

// This makes an SQL string literal, doubling embedded quotes: O'Neil becomes 'O''Neil'.
QString literal(const QString& s) {
    QString q = s;
    q.replace(u'\'', QStringLiteral("''"));
    return u'\'' + q + u'\'';
}

// This makes a quoted identifier with doubled double quotes, so the column is named with the
// server's exact case.
QString identificador(const QString& s) {
    QString q = s;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

}  // namespace

// An all-lower-case name is upper-cased, while a name containing capitals stays as it is: "peso"
// becomes "PESO", but "Peso" stays "Peso".
QString NomeColunaCanonico(const QString& reportado) {
    return reportado == reportado.toLower() ? reportado.toUpper() : reportado;
}

void MontarColunaCampo(zdb::Query& campo, zdb::Query& dados, QString& selectList, bool& impressaodll) {
    const QString tipo = campo.FieldByName(QStringLiteral("TIPO")).AsString();
    const QString conteudo = campo.FieldByName(QStringLiteral("CONTEUDO")).AsString();
    const QString q = literal(conteudo);
    const QString f = literal(campo.FieldByName(QStringLiteral("FORMATO")).AsString());
    const QString t = campo.FieldByName(QStringLiteral("TAMANHO")).AsString();
    const QString o = campo.FieldByName(QStringLiteral("ordem_registro")).AsString();
    // FIXO and ELIMINA_ESPACO_VAZIO count only when exactly 1.
    const bool fixo = campo.FieldByName(QStringLiteral("FIXO")).AsInteger() == 1;
    const bool elimina = campo.FieldByName(QStringLiteral("ELIMINA_ESPACO_VAZIO")).AsInteger() == 1;

    QString expr;
    // For literal text, trimming wins over padding. RPAD pads to TAMANHO, which goes into the SQL
    // unquoted.
    if (tipo != u"V" && tipo != u"U") {
        if (fixo)
            expr = elimina ? QStringLiteral(" TRIM(%1) AS X%2").arg(q, o)
                           : QStringLiteral(" RPAD(%1, %2) AS X%3").arg(q, t, o);
        else
            expr = elimina ? QStringLiteral(" TRIM(%1) AS X%2").arg(q, o)
                           : QStringLiteral("%1 AS X%2").arg(q, o);
    } else {
        QString s;
        // A "U" field sets impressaodll for the caller and suffixes the alias: ordem_registro 3
        // gives X3UNICODE.
        if (tipo == u"U") {
            s = QStringLiteral("UNICODE");
            impressaodll = true;
        }
        // The named column of the data query, matched exactly as the server names it.
        const zdb::Field* coluna = nullptr;
        for (int i = 0; i < dados.FieldCount(); ++i) {
            // CONTEUDO must equal the canonical name exactly, with case; the first match wins.
            if (NomeColunaCanonico(dados.Fields(i).FieldName()) == conteudo) {
                coluna = &dados.Fields(i);
                break;
            }
        }
        if (!coluna) throw zdb::Error(QStringLiteral("Field '%1' not found").arg(conteudo));
        const QString c = identificador(coluna->FieldName());
        // This argument makes TO_CHAR write ',' as the decimal separator and '.' as the group
        // separator.
        const QString nls = QStringLiteral("'NLS_NUMERIC_CHARACTERS='',.'''");
        switch (coluna->GetDataType()) {
            case zdb::DataType::Integer:
            case zdb::DataType::Float:
                if (fixo && elimina)
                    expr = QStringLiteral(" TRIM(TO_CHAR(%1, %2, %3)) AS X%4%5").arg(c, f, nls, o, s);
                else if (fixo)
                    expr = QStringLiteral(" RPAD(TRIM(TO_CHAR(%1, %2, %3)), %4) AS X%5%6")
                               .arg(c, f, nls, t, o, s);
                else if (elimina)
                    expr = QStringLiteral(" TRIM( TO_CHAR(%1, %2, %3)) AS X%4%5").arg(c, f, nls, o, s);
                else
                    expr = QStringLiteral(" TO_CHAR(%1, %2, %3) AS X%4%5").arg(c, f, nls, o, s);
                break;
            case zdb::DataType::DateTime:
                if (fixo && elimina)
                    expr = QStringLiteral(" TRIM(TO_CHAR(%1 , %2)) AS X%3%4").arg(c, f, o, s);
                else if (fixo)
                    expr = QStringLiteral(" RPAD(TO_CHAR(%1 , %2), %3) AS X%4%5").arg(c, f, t, o, s);
                else if (elimina)
                    expr = QStringLiteral(" TRIM( TO_CHAR(%1 , %2)) AS X%3%4").arg(c, f, o, s);
                else
                    expr = QStringLiteral(" TO_CHAR(%1 , %2) AS X%3%4").arg(c, f, o, s);
                break;
            // As with literals, trimming wins over padding for text columns.
            case zdb::DataType::String:
            case zdb::DataType::Unknown:
                if (elimina)
                    expr = QStringLiteral(" TRIM(%1) AS X%2%3").arg(c, o, s);
                else if (fixo)
                    expr = QStringLiteral(" RPAD(%1, %2) AS X%3%4").arg(c, t, o, s);
                else
                    expr = QStringLiteral(" %1 AS X%2%3").arg(c, o, s);
                break;
            default:
                return;  // a column of another type is left out of the label
        }
    }
    if (expr.trimmed().isEmpty()) return;
    // The first expression opens the list with "SELECT "; each later one is joined by a comma and
    // a carriage return.
    if (selectList.isEmpty())
        selectList = QStringLiteral("SELECT ") + expr;
    else
        selectList += QStringLiteral(", ") + QChar(13) + expr;
}
