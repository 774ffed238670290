#pragma once

#include "C_Filter5.h"
#include "GeradorEtiqueta.h"

#include <QPointer>

#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QStatusBar;
class IBarraProgresso;
class IBarraStatus;

// "Informe a Quantidade de Etiquetas.....": how many identical labels one weighing prints, and the progress
// of their run. Print (Enter) starts the run through the station; Cancel (Esc) asks it to stop before its
// next label; Sair closes. The dialog never waits for the run: closing it while the run prints asks the run
// to stop and closes when the run says it ended (its Terminou signal), so the labels printed so far are
// recorded and the rest are not, and the run never reports to a dialog that is gone.
class TF_ImpressaoEtiquetaQuantidade final : public TFilter5 {
    Q_OBJECT
public:
    // What the dialog needs of the station.
    struct Estacao {
        // The station's last run (v_gera_etiqueta): a new request waits while it prints.
        std::function<TGeraEtiquetaTesteira*()> execucaoAtual;
        // Starts the run of `quantidade` labels of the weighing (ImprimeEtiqueta); the run, or null when none
        // was started.
        std::function<TGeraEtiquetaTesteira*(int quantidade)> imprime;
        // The company whose limit of identical labels applies.
        std::function<double()> codigoEmpresa;
    };

    TF_ImpressaoEtiquetaQuantidade(Estacao estacao, QWidget* parent = nullptr);
    ~TF_ImpressaoEtiquetaQuantidade() override;

    QLabel* Label1;        // "Quantidade"
    QSpinBox* nedQtdEtq;   // the number of labels
    QLabel* Label2;        // status text
    QProgressBar* Gauge1;  // the run's progress
    QStatusBar* BarEtiquetas;
    QPushButton* B_Sair;  // "&Sair"

    // The number of labels of the last print request.
    int qtde_etiquetas = 0;
    // The company's limit read when the dialog was shown (0: none).
    int QuantidadeMaxima() const { return maximo_; }

    // The run's progress and status bar, for the label record of a replication.
    IBarraProgresso* Progresso() const;
    IBarraStatus* Status() const;
    // The run this dialog started, while it prints (null once it ended).
    TGeraEtiquetaTesteira* Execucao() const { return run_.data(); }
    // Closing was asked while the run printed: the dialog closes when the run ends.
    bool Encerrando() const { return encerrando_; }

    // Shows the dialog modally and returns when it closed (after the run it started ended).
    int Executa();

    // Print (SpeedButton2, Enter) and cancel (SpeedButton1, Esc).
    void Imprime();
    void Cancela();
    // Cancel and then Sair, as the station does when the weighing's product has no further order: the dialog
    // closes once its run (if any) ended.
    void Encerra();

protected:
    void OkClick() override;
    void CancelClick() override;
    void done(int r) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The quantity against the company's limit: false (after the message, the focus back in the field) when
    // it is above it.
    bool ConfereMaximo();
    void RunTerminou();

    Estacao estacao_;
    int maximo_ = 0;
    QPointer<TGeraEtiquetaTesteira> run_;
    bool encerrando_ = false;
    int resultadoFechamento_ = 0;
    bool avisoPendente_ = false;
    class Barras;
    std::unique_ptr<Barras> barras_;
};
