#pragma once

#include <QDialog>

#include <exception>

class QAction;
class QMenu;
class QPlainTextEdit;
class QPushButton;

// The error form: shows the operator's text for a database error (translated by the database) and keeps
// the technical text for copying. Its Translate is the module's exception handler.
class TF_Erro final : public QDialog {
    Q_OBJECT
public:
    explicit TF_Erro(QWidget* parent = nullptr);

    QPlainTextEdit* Memo1;
    QPushButton* SpeedButton1;  // &OK
    QMenu* PopupMenu1;
    QAction* Copiarinformaestcnicas1;
    QAction* Fechar1;
    QString sMensagemTecnica;

    void Translate(QObject* sender, const std::exception& e);

    // The text "Copiar informações técnicas" puts on the clipboard.
    QString InformacoesTecnicas() const;

private:
    void TratarCtbOnline();
};

// Module-wide error form, created when the library loads and freed by LibExit.
extern TF_Erro* F_Erro;
