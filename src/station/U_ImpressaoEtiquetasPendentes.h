#pragma once

#include "RegrasEstorno.h"

#include <QDialog>
#include <QPointer>

#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TF_ImpressaoEtiquetas;
class TGeraEtiquetaTesteira;

// "Caixas sem Etiqueta": shown when the station opens and finds boxes of its own, of the last days, that were
// recorded but whose label the printer never took (the station stopped between recording and printing: a
// crash, a power loss, a kill). For each box, or for all, the operator says what happened to it: the label is
// printed now (the box's own label, as it was to be), or the box is cancelled with a reason, which a
// production supervisor authorises with his password. Nothing is printed or cancelled without the operator's
// say; a box left as it is is listed again at the next start.
class TF_ImpressaoEtiquetasPendentes final : public QDialog {
    Q_OBJECT
public:
    TF_ImpressaoEtiquetasPendentes(TF_ImpressaoEtiquetas& estacao,
                                   std::vector<RegrasEstorno::CaixaSemEtiqueta> caixas);
    ~TF_ImpressaoEtiquetasPendentes() override;

    QLabel* lblExplicacao;
    QTableWidget* grdCaixas;
    QLineEdit* edtMotivo;  // the reason of a cancellation
    QPushButton* btnReimprimir;
    QPushButton* btnReimprimirTodas;
    QPushButton* btnCancelar;
    QPushButton* btnCancelarTodas;
    QPushButton* btnFechar;

    // The boxes still listed.
    const std::vector<RegrasEstorno::CaixaSemEtiqueta>& Caixas() const { return caixas_; }
    // Prints the labels of the boxes (rows of the list); they leave the list once the printer took them.
    void Reimprime(const std::vector<int>& linhas);
    // Cancels the boxes with the reason typed, after the supervisor's password; false when refused.
    bool Cancela(const std::vector<int>& linhas);
    // Runs started here and not yet ended.
    int ImpressoesEmAndamento() const;

    // The station's boxes without label of the last days (setting station/unlabelled_box_days, 7 by default).
    static std::vector<RegrasEstorno::CaixaSemEtiqueta> Pendentes();

private:
    void Preenche();
    void Atualiza();
    std::vector<int> Selecionadas() const;
    std::vector<int> Todas() const;

    TF_ImpressaoEtiquetas& estacao_;
    std::vector<RegrasEstorno::CaixaSemEtiqueta> caixas_;
    std::vector<QPointer<TGeraEtiquetaTesteira>> runs_;
};
