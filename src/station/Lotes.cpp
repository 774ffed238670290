#include "Lotes.h"

#include "U_ImpressaoEtiquetas.h"

#include <QFrame>
#include <QLabel>

void LotesEstacao::BuscaLote() {
    form_.Label22->clear();
}

void LotesEstacao::AtualizaPainelLoteAbate() {
    form_.pnlLoteAbate->hide();
}

void LotesEstacao::PreparaLoteAbateOrdem(double) {}
