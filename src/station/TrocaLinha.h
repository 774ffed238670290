#pragma once

#include <QObject>

class TF_ImpressaoEtiquetas;

// The line and process change of the station screen and its product search. Choosing another line in the
// line box (DBLookupComboBox2) or another process in the process box (cmbProcessoDetalhe) starts the
// weighing afresh: the order choice is emptied, the weighing state reset, the buttons set for the line; a
// line of another company brings that company's parameters and scales (the old scale closed, the new one
// opened). The product search ("...", SpeedButton1) offers the products the line may produce now.
class TrocaLinhaEstacao final : public QObject {
public:
    explicit TrocaLinhaEstacao(TF_ImpressaoEtiquetas& form);
    TrocaLinhaEstacao(const TrocaLinhaEstacao&) = delete;
    TrocaLinhaEstacao& operator=(const TrocaLinhaEstacao&) = delete;

    // The line box: the user's lines (of every company the user may work for), on the line in force.
    void PreencheLinhas();

    // Event handlers of the screen.
    void DBLookupComboBox2Enter();
    void DBLookupComboBox2CloseUp();
    void cmbProcessoDetalheEnter();
    void cmbProcessoDetalheCloseUp();
    void SpeedButton1Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The order list emptied: no order is chosen until a product is entered on the new line or process.
    void ReiniciaEscolhaOrdem();
    // The automatic weighing box by the line's type and the company's parameters.
    void AplicaPesagemAutomatica();
    // The weighing state as at start-up; with `completo` also the confirmation and the standard weight.
    void ReiniciaPesagem(bool completo);
    // The line's origin, its caption and the reprint and reversal buttons.
    void AplicaOrigem();
    // The company's movement types: false (told, the form disabled but for Sair) when they are missing.
    bool ConfereTiposMovimento();
    // The scales of the line's company: set up again when the list holds another company's.
    void ConfereBalancas();
    void MostraLinhaAtual();

    TF_ImpressaoEtiquetas& form_;
};
