#pragma once

#include "ExecucaoEtiqueta.h"

#include <QDateTime>
#include <QString>

// The balance of one traced raw-material receipt item.
struct TRastreioOrigem {
    double idOrdemRecebimento = 0;
    QDateTime dataRecebimento;
    double idRastreioOrigem = 0;
    double pesoRecepcionado = 0;
    double pesoProduzido = 0;
    double saldoProduzir = 0;
    QString unidadeMedida;
};

// Fills the record from the traced item's receipt and the boxes made from it (zeros when there is none).
void SaldoMateriaPrima(TRastreioOrigem& rastreio, double idRastreioOrigem);

// The remaining pieces of an order item: pieces of raw material traced into its order, converted to pieces of
// the product, less the pieces already boxed (QUANTIDADE_PC_RESTANTE). Binds CODIGO_PRODUTO (text) and
// ID_ITEM_TABELA_PCP (number).
QString SqlPecasRestantes();

// The pre-print checks of the current label, in order; a failed check shows its message (with the error
// sound) and sets validouEtq to false. When the order is a scheduled one (OrdemProducaoGenerica), an order
// item whose planned quantity is exceeded is closed.
void ValidarEtiqueta(ExecucaoEtiqueta& run);
