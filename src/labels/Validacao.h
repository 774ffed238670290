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
// sound) and sets validouEtq to false.
void ValidarEtiqueta(ExecucaoEtiqueta& run);

// What the order item says of the box about to be written.
struct ReservaItem {
    bool grava = true;             // the box's row may be written
    QString mensagem;              // why not (font size 35, error sound)
    bool encerraExecucao = false;  // the run ends (a raw-material return past its item)
    bool itemEncerrado = false;    // this box closed the item
};
// Runs inside the transaction that writes the box's row, before it: locks the order item's row (on the
// server; the embedded database's write transaction already serialises the stations), reads its situation
// again ("Item em Pausa!", "Item já concluído!") and, for a scheduled order (OrdemProducaoGenerica), closes
// the item when this box takes the production past its planned quantity with its tolerance; reversed and
// cancelled boxes are no production. The lock holds until the box's row is committed, so two stations
// never both pass a closing item.
ReservaItem ReservaItemOrdem(zdb::Database& db, const TEtiqueta& etiqueta);
