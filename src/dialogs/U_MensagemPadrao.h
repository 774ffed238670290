#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

// The standard message: one text in large red letters with an OK button, read from a distance at the line.
class TF_MensagemPadrao final : public QDialog {
    Q_OBJECT
public:
    explicit TF_MensagemPadrao(QWidget* parent = nullptr);

    QFrame* pnlMsg;
    QLabel* lblMsg;
    QPushButton* btnOk;   // "Ok", default
    QPushButton* btnSim;  // "&Sim"
    QPushButton* btnNao;  // "&Não"
    bool DisparaSomErro = false;

protected:
    void showEvent(QShowEvent* event) override;
};

// Shows the trimmed text at the font size (its "\r", "\r\n" and "\n" break the line), sounding the error when
// asked; returns when the operator closes it. From another thread it runs on the user-interface thread, which
// it waits for.
void MensagemPadrao(const QString& texto, int tamanhoFonte, bool somErro);
