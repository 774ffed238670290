#pragma once

#include "PreEtiqueta.h"
#include "RotinasBalanca.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class QTimer;
class TComDataPacket;
class TComPort;
class TF_ImpressaoEtiquetas;

// "Leitura de Pré-Etiqueta": the pre-label read for the next box (typed, or sent by the station's serial
// reader, which the dialog reads while it is open) and its piece count. A pre-label is checked before
// anything of it reaches the station: it exists for its product, its sample was collected when the plant
// asks for that, it is of the order in force, and no box was produced from it. Then its product is entered at
// the station and the dialog confirms (or waits for the piece count).
class TF_LeituraPreEtiqueta final : public QDialog {
    Q_OBJECT
public:
    explicit TF_LeituraPreEtiqueta(TF_ImpressaoEtiquetas& estacao);
    ~TF_LeituraPreEtiqueta() override;

    QLineEdit* edtEtiqueta;   // "Pré-Etiqueta"
    QLineEdit* edtQtdePecas;  // "Quantidade Peças"
    QPushButton* btnConfirmar;
    QPushButton* btnCancelar;
    TComPort* ComPortLeitor;
    TComDataPacket* DataPacketLeitor;

    QString FNumeroCaixa;
    QString FProduto;
    QString FQtdePecas;
    double vID_PreEtiqueta = 0;

    // The pieces field read-only (filled from the pre-label) for a product weighed from pre-labels.
    void habilitaCamposPrePesagem(bool habilita);
    // Reads the code in edtEtiqueta (its exit handler). A code arriving while a reading shows its message is
    // not read.
    void edtEtiquetaExit();
    void edtQtdePecasExit();
    void btnConfirmarClick();
    void btnCancelarClick();
    void DataPacketLeitorPacket(const QString& pacote);
    bool LeitorAberto() const;
    // A reading is going on (its messages may be showing).
    bool Lendo() const { return lendo_; }

protected:
    void showEvent(QShowEvent* event) override;
    void done(int r) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LeCodigo();
    void AtualizaConfirmar();
    void Mensagem(const QString& texto);
    zdb::Value Linha(const char* coluna) const;
    void FechaLeitor();

    TF_ImpressaoEtiquetas& estacao_;
    bool lendo_ = false;
    bool fechando_ = false;
};
