#pragma once

#include "db/Database.h"

#include <QString>

// Shelf storage of the boxes a station weighs: before each production label the station decides whether the
// box goes on a shelf and on which kind (the product's own shelves, or a loose-box shelf when the product's
// are full); the label run then takes the position.
namespace prateleiras {

struct Decisao {
    bool controla = false;  // the box is placed on a shelf
    QString tipo;           // "P": a shelf of the product; "A": a loose-box shelf; empty when not placed
};

// Shelf storage applies to the line: deboning ('D') and processed ('E') lines of a company that stores its
// production, offal lines ('M') of one that stores its offal.
bool Aplica(const QString& origemLinha, bool estocagemProducao, bool estocagemMiudos);

// The decision for a box of the product (by its sequence number) on a line where storage applies: no shelf
// of the product, nothing placed; a free position on one of its shelves, "P"; all taken, "A".
Decisao Decide(zdb::Database& db, double sequencialProduto);

// Both in one: nothing placed when storage does not apply to the line.
Decisao VerificaPrateleira(zdb::Database& db, const QString& origemLinha, bool estocagemProducao,
                           bool estocagemMiudos, double sequencialProduto);

}  // namespace prateleiras
