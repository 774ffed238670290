#pragma once

#include "db/Connection.h"
#include "db/Value.h"

#include <QString>
#include <QStringList>

// The statement of a search dialog, kept as lines: the caller's statement wrapped as a derived table, then
// the search condition after the line "/* Clausula WHERE */" and the order after "/* Clausula ORDER BY */".
// The search word is always a bound value (parameter PESQUISA_VALOR), never part of the text.
enum class CaixaPesquisa { Maiusculas, Minusculas, Identico };

struct TPredicado {
    QString condicao;  // e.g. "LIKE :PESQUISA_VALOR"
    QString valor;     // the value to bind, wildcards included
};

class PesquisaSql final {
public:
    static const QString MarcaWhere;
    static const QString MarcaOrderBy;
    static const QString Parametro;

    // "Iniciado", "Finalizado", "Contendo", "=", "<", "<=", ">", ">=", "<>"
    static const QStringList& Operadores();
    // The comparison for an operator, with the value trimmed; an unknown operator compares with "=".
    static TPredicado Predicado(const QString& operador, const QString& valor);
    // A column name as a quoted identifier (embedded double quotes doubled).
    static QString Coluna(const QString& campo);

    // The text the grid shows for a column of this type (QueryModel::Texto), built in SQL the same way on
    // every backend: dates through to_char with dd/mm/yyyy (and the time when it is not midnight),
    // decimals through to_char with the grid's mask, logical values as 1 and 0, the rest cast to text.
    static QString ExpressaoTexto(const QString& coluna, zdb::DataType tipo);

    void Montar(const QString& instrucao, const QString& campoOrdem = {});
    // Replaces the search condition: the word is compared with the column's text as the grid shows it. A
    // numeric column compared with a number (case option "Idêntico") compares as numbers.
    void DefinirCondicao(const QString& campo, CaixaPesquisa caixa, const QString& operador,
                         const QString& palavra, zdb::DataType tipo = zdb::DataType::String);
    // Replaces the order; the condition stays.
    void DefinirOrdem(const QString& campo);

    const QStringList& Linhas() const { return linhas_; }
    bool TemCondicao() const { return temCondicao_; }
    const zdb::Value& ValorLigado() const { return valor_; }

private:
    void removerBloco(const QString& marca);

    QStringList linhas_;
    bool temCondicao_ = false;
    zdb::Value valor_;
};
