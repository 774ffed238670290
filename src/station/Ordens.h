#pragma once

#include "db/Query.h"

class TF_ImpressaoEtiquetas;

// Production orders of the line, the process product grid and the production summary. The order in force
// is the line's active order (the first by priority); choosing among orders, the grid's sections and the
// summary rows come with the order rules.
class OrdensEstacao final {
public:
    explicit OrdensEstacao(TF_ImpressaoEtiquetas& form);

    zdb::Query Q_OrdemProducao;  // the line's active orders, the one in force current

    void AbreOrdens();
    double IdTabelaPcp();
    void LocalizaOrdemProducao();
    void BuscaResumoProducao();
    void atualizarGridProdutosProcessos();

private:
    TF_ImpressaoEtiquetas& form_;
};
