#pragma once

#include "FocoCampo.h"

#include <QDate>
#include <QObject>

class EntradaProduto;
class TF_ImpressaoEtiquetas;

// The pieces of the box (AdrockSpinEdit1: checked against the order item's range when the lot asks) and the
// print and production dates (the production day, who may change the print date, a fixed date kept from
// box to box, a print date after today refused). Dates read the module clock.
class PecasDatas final : public QObject {
    Q_OBJECT
public:
    PecasDatas(TF_ImpressaoEtiquetas& form, EntradaProduto& entrada);

    void AdrockSpinEdit1Enter();
    void AdrockSpinEdit1Exit();
    void AdrockSpinEdit1Change();
    void AdrockSpinEdit1KeyDown(int tecla);
    void AdrockSpinEdit1KeyPress(QChar tecla);

    void DefineDataProducao();
    void ConfiguraDataImpressao();
    void Checkbox_DataClick();
    void lblDataImpressaoClick();
    void lblFixarClick();
    void AdrockDateTimeEdit1PropertiesChange();
    void AdrockDateTimeEdit1Exit();

    // Today, by the module clock.
    static QDate Hoje();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool LinhaPermiteAlterarData();
    bool UsuarioPodeAlterarData();

    TF_ImpressaoEtiquetas& form_;
    EntradaProduto& entrada_;
    FocoCampo focoPecas_;
    FocoCampo focoData_;
};
