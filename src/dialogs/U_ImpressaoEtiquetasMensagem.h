#pragma once

#include <QDialog>

class QAction;
class QLabel;
class QPushButton;

// The station's message box: wide, borderless, dark red text; a notice with "&OK" or a question with "&Sim"
// and "&Não". Every show sounds the error. It keeps what the last caller set, so each caller sets the text,
// sizes and buttons it wants before showing it.
class TF_ImpressaoEtiquetasMensagem final : public QDialog {
    Q_OBJECT
public:
    explicit TF_ImpressaoEtiquetasMensagem(QWidget* parent = nullptr);

    QLabel* Panel1;              // the message
    QLabel* Label1;              // optional upper line
    QPushButton* SpeedButton2;   // &Sim  -> OK
    QPushButton* SpeedButton1;   // &OK   -> OK
    QPushButton* SpeedButton3;   // &Não  -> Cancel (also Esc)
    QAction* No2;

    // Shows it modally; mrOk for "&OK" and "&Sim", mrCancel for "&Não" and Esc.
    int Mostra();

    // A notice with only "&OK", or a question with "&Sim" and "&Não".
    int Aviso(const QString& texto);
    // A notice in the given font size (points), as the station's messages ask for.
    int Aviso(const QString& texto, int tamanhoFonte);
    bool Pergunta(const QString& texto);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void leaveFocusedControl();
};
