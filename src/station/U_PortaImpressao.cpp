/*
 * Lets the user pick or type a printer port and stores it through GravaPortaImpressaoIni.
 * showEvent prefills the combo box from the stored file when it exists, and Confirma checks the
 * port before writing it. The window closes only after the write has succeeded.
 */
#include "U_PortaImpressao.h"

#include "Mensagens.h"
#include "ModuleErrors.h"
#include "PortaImpressora.h"
#include "SaidaImpressora.h"

#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

TF_PortaImpressao::TF_PortaImpressao(QWidget* parent) : TF_Single_Form5(parent) {
    setObjectName(QStringLiteral("F_PortaImpressao"));
    setWindowTitle(QStringLiteral("Porta Impressão"));
    b_OK = new QToolButton(ToolBar1);
    b_OK->setObjectName(QStringLiteral("b_OK"));
    b_OK->setText(QStringLiteral("&OK"));
    b_OK->setToolTip(QStringLiteral("Confirma a Porta de Impressão"));
    // The OK button goes before the toolbar's first action; with no actions, value(0) returns null
    // and the button is appended.
    ToolBar1->insertWidget(ToolBar1->actions().value(0), b_OK);
    GroupBox1 = new QGroupBox(QStringLiteral("Porta"), Corpo);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* g = new QVBoxLayout(GroupBox1);
    ComboBox1 = new QComboBox(GroupBox1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    // The box is editable, so any port name may be typed; the listed names are only suggestions.
    ComboBox1->setEditable(true);
    ComboBox1->addItems({QStringLiteral("PRN"), QStringLiteral("TSPRN"), QStringLiteral("GENERIC"),
                         QStringLiteral("LPT1"), QStringLiteral("LPT2"), QStringLiteral("LPT3"),
                         QStringLiteral("LPT4"), QStringLiteral("COM1"), QStringLiteral("COM2"),
                         QStringLiteral("COM3"), QStringLiteral("COM4")});
    // No item is preselected, so a port is chosen only from the stored file or by the user.
    ComboBox1->setCurrentIndex(-1);
    ComboBox1->setEditText(QString());
    g->addWidget(ComboBox1);
    CorpoLayout->addWidget(GroupBox1);
    connect(b_OK, &QToolButton::clicked, this, [this] { Guarded(this, [this] { Confirma(); }); });
}

void TF_PortaImpressao::showEvent(QShowEvent* event) {
    TF_Single_Form5::showEvent(event);
    const QString ini = CaminhoPortaImpressaoIni();
    // The stored port is read only when the file path is known and the file exists; otherwise the
    // box stays blank.
    if (!ini.isEmpty() && QFile::exists(ini)) ComboBox1->setEditText(LePortaImpressaoIni());
}

void TF_PortaImpressao::Confirma() {
    const QString porta = ComboBox1->currentText();
    // Three checks run in order (blank, form refused by PortaImpressoraAceita, write failed), and
    // each shows its own error and keeps the window open.
    if (porta.isEmpty()) {
        Mensagens::Erro(this, QStringLiteral("A porta de impressão não foi selecionada!"));
        return;
    }
    if (!PortaImpressoraAceita(porta)) {
        Mensagens::Erro(this, MensagemPortaRecusada(porta));
        return;
    }
    if (!GravaPortaImpressaoIni(porta)) {
        Mensagens::Erro(this,
                        QStringLiteral("Não foi possível gravar o arquivo PORT.INI na pasta de trabalho."));
        return;
    }
    close();
}
