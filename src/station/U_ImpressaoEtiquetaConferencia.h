#pragma once

#include "C_Filter5.h"
#include "ConferenciaEtiquetas.h"
#include "RotinasBalanca.h"

#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QTimer;
class TComDataPacket;
class TComPort;

// "Etiquetas Lidas": the internal labels of the pieces that go into a box, read one by one into
// edtCodBarManual (by a serial reader on the form's own port, a keyboard reader, or typed on a terminal
// without serial port). F5 confirms the list; Esc closes without it; the Cancel button asks before it drops
// the labels read. The list is the station's: it comes in with the labels confirmed before and goes out as
// the box's labels when confirmed.
class TF_ImpressaoEtiquetaConferencia final : public TFilter5 {
    Q_OBJECT
public:
    // The order item being produced, the labels confirmed before, the station's device settings and what
    // the Cancel button does to the station when the operator drops the labels read (its pieces to 0).
    TF_ImpressaoEtiquetaConferencia(double idItemTabelaPcp, std::vector<ConferenciaEtiquetas::Etiqueta> lidas,
                                    const TParametrizacaoPeriferico& periferico,
                                    std::function<void()> zeraPecas, QWidget* parent = nullptr);
    ~TF_ImpressaoEtiquetaConferencia() override;

    QLineEdit* edtCodBarManual;
    QListWidget* grdEtq;  // "Código de Barras"
    QLabel* lblLidas;
    TComPort* ComPortLeitor;
    TComDataPacket* DataPacketLeitor;
    QTimer* TimerLeitorUSB;

    // The list was confirmed (F5 or the OK button).
    bool vConfirmado = false;
    const ConferenciaEtiquetas::Lista& Lista() const { return lista_; }
    // Reads the code in the field (its exit handler).
    void edtCodBarManualExit();
    // A packet of the serial reader.
    void DataPacketLeitorPacket(const QString& pacote);
    // The serial reader's port is open.
    bool LeitorAberto() const;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int r) override;
    void OkClick() override;
    void CancelClick() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool LeitorSerial() const;
    void AtualizaContagem();
    void FechaLeitor();
    ConferenciaEtiquetas::EtiquetaCadastrada Consulta(const QString& codigo);

    ConferenciaEtiquetas::Lista lista_;
    ConferenciaEtiquetas::LeitorTeclado teclado_;
    TParametrizacaoPeriferico periferico_;
    std::function<void()> zeraPecas_;
    bool lendo_ = false;  // a code is being read (its messages are showing)
};
