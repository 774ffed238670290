#pragma once

#include "FocoCampo.h"
#include "RegrasProduto.h"

#include <QObject>
#include <QString>

class EntradaProduto;
class TF_ImpressaoEtiquetas;

// The tare of the box in force (packaging, trolley, hanger, industrial container) and the standard weight:
// the check boxes of the product's standard-weight case, the standard-weight editor and the weights it puts
// on screen and records. The rules are plain functions (RegrasProduto); this class reads the controls and
// the product's rows, asks them, and shows the answer.
class TaraPesoPadrao final : public QObject {
    Q_OBJECT
public:
    TaraPesoPadrao(TF_ImpressaoEtiquetas& form, EntradaProduto& entrada);

    void Atualiza_Tara();
    void AtualizaPesoPadrao();
    // `aposEntradaProduto`: called as a product is entered.
    void ConfiguraPesoPadrao(bool aposEntradaProduto);
    void CheckBox5Click();
    void ndtPesoPadraoEnter();
    void ndtPesoPadraoExit();
    void ndtPesoPadraoKeyPress(QChar tecla);
    // The product's nominal net weight; 0 when it has none or it cannot be read.
    Peso PesoLiquidoProduto(const QString& codigoProduto);
    // A fixed standard weight replaces the scale by itself: the lot takes leftover production.
    bool PermitePesoPadraoAutomatico();
    // The standard weight of the product in force could not be set: no weighing may be confirmed with it.
    bool PesoPadraoRecusado() const { return recusado_; }

    // The company's automatic-printing parameters.
    RegrasProduto::ImpressaoAutomatica ParametrosImpressao();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool UsuarioUsaPesoPadrao();
    double Parametro(const QString& coluna);

    TF_ImpressaoEtiquetas& form_;
    EntradaProduto& entrada_;
    FocoCampo foco_;
    bool recusado_ = false;
    QString recusaMostrada_;  // the product whose refusal the operator was told of
};
