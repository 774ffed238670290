#pragma once

class TF_ImpressaoEtiquetas;

// The production lot and the slaughter lots of the box: the lot in force, the slaughter-lot panel and its
// rows. Until the lot rules are in place the station works without a production lot and the slaughter-lot
// panel stays hidden.
class LotesEstacao final {
public:
    explicit LotesEstacao(TF_ImpressaoEtiquetas& form) : form_(form) {}

    void BuscaLote();
    void AtualizaPainelLoteAbate();
    void PreparaLoteAbateOrdem(double idTabelaPcp);

private:
    TF_ImpressaoEtiquetas& form_;
};
