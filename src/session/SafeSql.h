#pragma once

#include <QString>

// Checks for the names and expressions that routines such as BuscaValor splice into SQL text. They come
// from the module's own code; anything else (a quote left open, a comment, a second statement, a
// sub-select) is refused with zdb::Error before any SQL runs.
namespace SafeSql {

// "name" or "schema.name"
QString tabela(const QString& text);
// a plain column name
QString coluna(const QString& text);
// a key column: a column name, or one function applied to it (upper(ESTACAO))
QString chave(const QString& text);
// a simple expression: names, numbers, quoted literals, operators, parentheses and function calls,
// and (for conditions) AND, OR, NOT, IS, NULL, IN, LIKE, BETWEEN.
QString expressao(const QString& text);

}  // namespace SafeSql
