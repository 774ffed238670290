/*
 * Keeps a search dialog's statement as a list of lines. Montar wraps the caller's statement in a
 * derived table followed by the WHERE and ORDER BY marker lines and clears the condition.
 * DefinirCondicao and DefinirOrdem each replace the block under their own marker, found by
 * removerBloco. The search word is never put in the text: it is kept in valor_ and bound as
 * PESQUISA_VALOR, with temCondicao_ telling whether a WHERE line exists. Montar must run before
 * the other two.
 */
#include "PesquisaSql.h"

#include "QueryModel.h"

const QString PesquisaSql::MarcaWhere = QStringLiteral("/* Clausula WHERE */");
const QString PesquisaSql::MarcaOrderBy = QStringLiteral("/* Clausula ORDER BY */");
const QString PesquisaSql::Parametro = QStringLiteral("PESQUISA_VALOR");

const QStringList& PesquisaSql::Operadores() {
    static const QStringList ops{QStringLiteral("Iniciado"), QStringLiteral("Finalizado"), QStringLiteral("Contendo"),
                                 QStringLiteral("="),        QStringLiteral("<"),          QStringLiteral("<="),
                                 QStringLiteral(">"),        QStringLiteral(">="),         QStringLiteral("<>")};
    return ops;
}

TPredicado PesquisaSql::Predicado(const QString& operador, const QString& valor) {
    // Wildcards go around the trimmed word: "Contendo" with "  ab " binds "%ab%", "Iniciado" binds
    // "ab%".
    const QString v = valor.trimmed();
    const QString p = u':' + Parametro;
    if (operador == u"Contendo") return {QStringLiteral("LIKE ") + p, u'%' + v + u'%'};
    if (operador == u"Iniciado") return {QStringLiteral("LIKE ") + p, v + u'%'};
    if (operador == u"Finalizado") return {QStringLiteral("LIKE ") + p, u'%' + v};
    static const QStringList comparacoes{QStringLiteral("="),  QStringLiteral("<"),  QStringLiteral("<="),
                                         QStringLiteral(">"),  QStringLiteral(">="), QStringLiteral("<>")};
    // Anything not in the list, such as an empty operator, compares with "=".
    const QString op = comparacoes.contains(operador) ? operador : QStringLiteral("=");
    return {op + u' ' + p, v};
}

QString PesquisaSql::Coluna(const QString& campo) {
    QString c = campo.trimmed();
    // Embedded quotes are doubled, so the name a"b becomes "a""b".
    c.replace(u'"', QStringLiteral("\"\""));
    return u'"' + c + u'"';
}

QString PesquisaSql::ExpressaoTexto(const QString& coluna, zdb::DataType tipo) {
    switch (tipo) {
        case zdb::DataType::DateTime:
            // A midnight value shows only the date; any other shows date and time, matching the
            // grid's text.
            return QStringLiteral(
                       "CASE WHEN to_char(%1, 'HH24:MI:SS') = '00:00:00' THEN to_char(%1, 'DD/MM/YYYY') "
                       "ELSE to_char(%1, 'DD/MM/YYYY HH24:MI:SS') END")
                .arg(coluna);
        case zdb::DataType::Float:
            // When the mask leaves a trailing point, as for a whole number, rtrim drops it, just
            // as QueryModel::Texto does.
            return QStringLiteral("rtrim(to_char(%1, '%2'), '.')").arg(coluna, QueryModel::MascaraDecimal);
        case zdb::DataType::Boolean:
            // NULL stays NULL, so it matches no search word.
            return QStringLiteral("CASE WHEN %1 IS NULL THEN NULL WHEN %1 THEN '1' ELSE '0' END").arg(coluna);
        default:
            return QStringLiteral("CAST(%1 AS VARCHAR(4000))").arg(coluna);
    }
}

void PesquisaSql::Montar(const QString& instrucao, const QString& campoOrdem) {
    // The derived table needs a name on PostgreSQL.
    linhas_ = QStringList{QStringLiteral("SELECT * FROM (")} + instrucao.split(u'\n') +
              QStringList{QStringLiteral(") PESQUISA"), MarcaWhere, MarcaOrderBy};
    temCondicao_ = false;
    valor_ = zdb::Value();
    // This ORDER BY line follows the ORDER BY marker, so DefinirOrdem's removerBloco finds and
    // replaces it.
    if (!campoOrdem.trimmed().isEmpty()) linhas_ << QStringLiteral("ORDER BY ") + Coluna(campoOrdem);
}

void PesquisaSql::removerBloco(const QString& marca) {
    // The last occurrence is taken because the markers Montar adds come after the caller's
    // statement, which could hold the same text.
    const qsizetype i = linhas_.lastIndexOf(marca);
    if (i < 0) return;
    qsizetype fim = i + 1;
    while (fim < linhas_.size() && linhas_.at(fim) != MarcaWhere && linhas_.at(fim) != MarcaOrderBy) ++fim;
    linhas_.remove(i, fim - i);
}

void PesquisaSql::DefinirCondicao(const QString& campo, CaixaPesquisa caixa, const QString& operador,
                                  const QString& palavra, zdb::DataType tipo) {
    removerBloco(MarcaWhere);
    const QString coluna = Coluna(campo);
    const QString texto = ExpressaoTexto(coluna, tipo);
    const bool colunaNumerica = tipo == zdb::DataType::Integer || tipo == zdb::DataType::Float;
    QString expressao;
    QString p = palavra;
    bool comoNumero = false;
    double numero = 0;
    switch (caixa) {
        case CaixaPesquisa::Maiusculas:
            expressao = QStringLiteral("Upper(%1)").arg(texto);
            p = p.toUpper();
            break;
        case CaixaPesquisa::Minusculas:
            expressao = QStringLiteral("Lower(%1)").arg(texto);
            p = p.toLower();
            break;
        case CaixaPesquisa::Identico: {
            // Under "Idêntico" the word is tried as a number: first as written, then with "," read
            // as ".", so "3,5" gives 3.5.
            const bool like = operador == u"Contendo" || operador == u"Iniciado" || operador == u"Finalizado";
            bool ok = false;
            numero = palavra.trimmed().toDouble(&ok);
            if (!ok) numero = QString(palavra.trimmed()).replace(u',', u'.').toDouble(&ok);
            // Compared as numbers only for an Integer or Float column, a non-LIKE operator and a
            // word that parsed; otherwise the grid's text is compared.
            comoNumero = colunaNumerica && !like && ok;
            expressao = comoNumero ? coluna : texto;
            break;
        }
    }
    // p carries the case change of the chosen option, so both sides of the comparison are upper-
    // or lower-case.
    const TPredicado pr = Predicado(operador, p);
    // A numeric comparison binds the parsed number; otherwise the text with its wildcards is
    // bound.
    valor_ = comoNumero ? zdb::Value(numero) : zdb::Value(pr.valor);
    qsizetype ordem = linhas_.lastIndexOf(MarcaOrderBy);
    // Without an ORDER BY marker the condition goes at the end.
    if (ordem < 0) ordem = linhas_.size();
    linhas_.insert(ordem, QStringLiteral("WHERE ") + expressao + u' ' + pr.condicao);
    // Inserted at the same index after the WHERE line, so the marker ends up just above it.
    linhas_.insert(ordem, MarcaWhere);
    temCondicao_ = true;
}

void PesquisaSql::DefinirOrdem(const QString& campo) {
    removerBloco(MarcaOrderBy);
    // The marker and its order go back at the end, so the order block always follows the
    // condition.
    linhas_ << MarcaOrderBy << QStringLiteral("ORDER BY ") + Coluna(campo);
}
