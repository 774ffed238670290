#pragma once

#include "db/Query.h"

#include <QObject>

#include <vector>

class TF_ImpressaoEtiquetas;
struct TEtiqueta;

// The pallet panel of the station (PnlPallet): for an order item that works with pallets, the open pallet
// (planned, produced, balance), its automatic close when full, F4 close, the pallet label, F6 reopening the
// previous pallet. The decisions that two stations could take at once (open, full, close, reopen) are the
// pallet logic's (pallets::Pallets), each in one locked transaction; this class shows them and asks.
class PalletEstacao final : public QObject {
public:
    explicit PalletEstacao(TF_ImpressaoEtiquetas& form);
    ~PalletEstacao() override;

    // The open pallet of the current order item and this station.
    zdb::Query Q_BuscaPallet;

    // The pallet mode of the current order row (the order list opened or moved): the panel shown and
    // refreshed, or hidden; false when the item asks for pallets without a usable layout (said, buttons off).
    bool Q_OrdemProducaoAfterOpen();
    // 1: show and refresh the panel for the current order item, opening a pallet when none is open;
    // otherwise hide it.
    void habilitarPallet(int ativa);
    void Q_BuscaPalletAfterOpen();
    // Closes the pallet (allocation and close in one transaction); false when it was no longer open.
    bool ConcluirPallet(double nId_Pallet);
    void ImprimeEtiquetaPallet(double id_pallet);
    void b_palletClick();
    void b_reabrirpalletClick();

    // The current order item works with pallets (its panel is shown).
    bool Ativo() const;
    // Before a production label: the panel for the order item in force, and a full current pallet closed,
    // labelled and the next one opened. False when the box must not be made (no pallet layout, said; or no
    // pallet could be opened).
    bool AntesDaCaixa();
    // The pallet part of a production label's record: the box's pallet, the query reread after each label and
    // what the station does with the pallets its box closed.
    void PreparaEtiqueta(TEtiqueta& e);
    // The pallets a label run closed: their labels printed, the next pallet opened and shown.
    void PalletsEncerrados(const std::vector<double>& ids);
    // Before each production label: whether the box of the product on screen goes on a shelf and on which
    // kind (the station's controla_prateleira and tipo_prateleira).
    void VerificaPrateleira();

private:
    double ItemAtual();
    zdb::Value CampoOrdem(const char* coluna);
    bool PorCaixas();
    QString Quantidade(double v);
    void MostraReabrir(double anterior);
    double AbrePallet(const QString& codigoProduto, const zdb::Value& almoxarifado, double idItem);
    zdb::Value Almoxarifado();

    TF_ImpressaoEtiquetas& form_;
};
