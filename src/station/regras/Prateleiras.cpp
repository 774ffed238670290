/*
 * Decides whether a weighed box goes on a shelf. Aplica checks the line's origin against the
 * company's two storage flags. Only when it passes does Decide count the product's shelf positions
 * in the database. VerificaPrateleira chains the two.
 */
#include "Prateleiras.h"

#include "db/Query.h"

namespace prateleiras {

bool Aplica(const QString& origemLinha, bool estocagemProducao, bool estocagemMiudos) {
    return ((origemLinha == u"D" || origemLinha == u"E") && estocagemProducao) ||
           (origemLinha == u"M" && estocagemMiudos);
}

Decisao Decide(zdb::Database& db, double sequencialProduto) {
    // The positions of the product's shelves, and how many of them hold no box.
    zdb::Query q(&db);
    q.SetSQL(QStringLiteral(
        "SELECT count(*), COALESCE(sum(CASE WHEN i.id_lote_entrada IS NULL THEN 1 ELSE 0 END), 0) "
        "  FROM zorva_pcp.prateleira pa JOIN zorva_pcp.item_prateleira i ON i.id_prateleira = "
        "pa.id_prateleira "
        " WHERE pa.sequencial_produto = :sequencial_produto"));
    q.ParamByName(QStringLiteral("sequencial_produto")).SetAsFloat(sequencialProduto);
    q.Open();
    Decisao d;
    // No positions leaves the default: not placed, empty type. The inner join means a shelf with
    // no position rows adds nothing to the count.
    if (q.IsEmpty() || q.Fields(0).AsInteger() == 0) return d;
    d.controla = true;
    // Example: 10 positions with 3 holding no box gives "P"; 10 positions all holding boxes gives
    // "A".
    d.tipo = q.Fields(1).AsInteger() > 0 ? QStringLiteral("P") : QStringLiteral("A");
    return d;
}

Decisao VerificaPrateleira(zdb::Database& db, const QString& origemLinha, bool estocagemProducao,
                           bool estocagemMiudos, double sequencialProduto) {
    if (!Aplica(origemLinha, estocagemProducao, estocagemMiudos)) return {};
    return Decide(db, sequencialProduto);
}

}  // namespace prateleiras
