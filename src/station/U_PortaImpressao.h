#pragma once

#include "C_Form5.h"

class QComboBox;
class QGroupBox;
class QToolButton;

// The printer port dialog: the port chosen here is kept in PORT.INI in the module's private working folder.
// Only a port of an accepted form is kept.
class TF_PortaImpressao final : public TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_PortaImpressao(QWidget* parent = nullptr);

    QGroupBox* GroupBox1;  // "Porta"
    QComboBox* ComboBox1;
    QToolButton* b_OK;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Confirma();
};
