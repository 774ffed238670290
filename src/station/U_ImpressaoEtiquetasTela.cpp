// The station screen's controls and their places. A production-line screen: the weights and the product in
// large type, the keys on the buttons, the devices' state always in sight.

#include "Indicadores.h"
#include "RegrasLote.h"
#include "U_ImpressaoEtiquetas.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Builds a T with the extra arguments followed by the parent, so T needs a constructor that takes
// the parent last. For example, cria<QCheckBox>(f, "x", texto) becomes new QCheckBox(texto, f).
// The object name is set from the given name, so each control can be found by name.
template <typename T, typename... A>
T* cria(QWidget* pai, const char* nome, A&&... args) {
    T* w = new T(std::forward<A>(args)..., pai);
    w->setObjectName(QString::fromLatin1(nome));
    return w;
}

// A frame with the styled panel shape, which sets the screen's blocks apart.
QFrame* painel(QWidget* pai, const char* nome) {
    auto* f = cria<QFrame>(pai, nome);
    f->setFrameShape(QFrame::StyledPanel);
    return f;
}

// Sizes are in pixels, not points. The bold flag is always set, so a call with the default false
// also clears bold inherited from the parent's font.
void fonte(QWidget* w, int pixels, bool negrito = false) {
    QFont f = w->font();
    f.setPixelSize(pixels);
    f.setBold(negrito);
    w->setFont(f);
}

// Unnamed captions, 14 px by default; they are not stored in any member.
QLabel* rotulo(QWidget* pai, const QString& texto, int pixels = 14) {
    auto* l = new QLabel(texto, pai);
    fonte(l, pixels);
    return l;
}

// This screen's buttons: no autoDefault, at least 44 px tall, 15 px bold text. Callers may enlarge
// them or shrink their text afterwards.
QPushButton* botao(QWidget* pai, const char* nome, const QString& texto) {
    auto* b = cria<QPushButton>(pai, nome, texto);
    b->setAutoDefault(false);
    b->setMinimumHeight(44);
    fonte(b, 15, true);
    return b;
}

// A weight shown from afar: big digits on a dark field.
QLabel* peso(QWidget* pai, const char* nome, int pixels) {
    // Starts at "0.000" until a weight is written. Right alignment keeps the digits in place as
    // the value changes.
    auto* l = cria<QLabel>(pai, nome, QStringLiteral("0.000"));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setStyleSheet(QStringLiteral("QLabel { background: #101010; color: #39ff14; padding: 4px 12px; }"));
    fonte(l, pixels, true);
    return l;
}

}  // namespace

// Builds the whole window: the header on top, and a middle row with the product and weights
// column, the side column and the process products column. The button grid and the status bar come
// last. The order matters: MontaCabecalho creates the lamps and labels placed in the status bar
// below, and MontaLateral creates pnlProdutosProcessos.
void TF_ImpressaoEtiquetas::MontaTela() {
    setWindowTitle(QStringLiteral("Saída da Produção"));
    resize(1023, 720);
    auto* corpo = new QVBoxLayout;
    corpo->setContentsMargins(6, 6, 6, 6);
    corpo->setSpacing(6);
    corpo->addWidget(MontaCabecalho());
    auto* meio = new QHBoxLayout;
    auto* esquerda = new QVBoxLayout;
    esquerda->addWidget(MontaProduto());
    esquerda->addWidget(MontaPesos(), 1);
    meio->addLayout(esquerda, 1);
    meio->addWidget(MontaLateral());
    // The process products: a column of its own at the right, only on lines with production steps.
    meio->addWidget(pnlProdutosProcessos);
    corpo->addLayout(meio, 1);
    corpo->addWidget(MontaBotoes());
    // The status bar is a child of Corpo and is placed in the body layout at the end, not as a
    // main window's status bar.
    StatusBar1 = cria<QStatusBar>(Corpo, "StatusBar1");
    StatusBar1->setSizeGripEnabled(false);
    fonte(StatusBar1, 14);
    // The progress bar is 220 px wide at most and stays at the right as a permanent widget, while
    // the other widgets flow from the left.
    BarraProgresso = cria<QProgressBar>(StatusBar1, "BarraProgresso");
    BarraProgresso->setMaximumWidth(220);
    BarraProgresso->setValue(0);
    // Both lamps and the three state labels come from MontaCabecalho, which creates them without
    // placing them in its grid.
    StatusBar1->addWidget(LampadaBalanca);
    StatusBar1->addWidget(lblStatusBalanca);
    StatusBar1->addWidget(LampadaImpressora);
    // The printer's text takes the room left and never widens the window (a fault's text is long).
    StatusBar1->addWidget(lblImpressora, 1);
    StatusBar1->addWidget(lblBancoDados);
    StatusBar1->addPermanentWidget(BarraProgresso);
    corpo->addWidget(StatusBar1);
    // The outer layout has no margins, since the inner layout already supplies 6 px on every side.
    CorpoLayout->setContentsMargins(0, 0, 0, 0);
    CorpoLayout->addLayout(corpo);
}

// In the header grid, Label15 spans both rows of column 0. Row 0 holds the lookup combo, Label14
// and the date with its two checkboxes. Row 1 holds the scale combo, spanning columns 1 to 3.
// Column 1 takes the extra width.
QWidget* TF_ImpressaoEtiquetas::MontaCabecalho() {
    auto* f = painel(Corpo, "pnlCabecalho");
    auto* g = new QGridLayout(f);
    g->setContentsMargins(6, 4, 6, 4);
    Label15 = cria<QLabel>(f, "Label15");
    fonte(Label15, 26, true);
    g->addWidget(Label15, 0, 0, 2, 1);
    DBLookupComboBox2 = cria<QComboBox>(f, "DBLookupComboBox2");
    DBLookupComboBox2->setEnabled(false);
    // The combo's width follows 14 characters, not its longest item, so a long entry does not push
    // the header wider.
    DBLookupComboBox2->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    DBLookupComboBox2->setMinimumContentsLength(14);
    fonte(DBLookupComboBox2, 16, true);
    g->addWidget(DBLookupComboBox2, 0, 1);
    Label14 = cria<QLabel>(f, "Label14");
    fonte(Label14, 16, true);
    g->addWidget(Label14, 0, 2);
    auto* datas = new QHBoxLayout;
    AdrockDateTimeEdit1 = cria<QDateEdit>(f, "AdrockDateTimeEdit1");
    AdrockDateTimeEdit1->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    AdrockDateTimeEdit1->setCalendarPopup(true);
    fonte(AdrockDateTimeEdit1, 16);
    datas->addWidget(AdrockDateTimeEdit1);
    Checkbox_Data = cria<QCheckBox>(f, "Checkbox_Data", QStringLiteral("Alterar"));
    datas->addWidget(Checkbox_Data);
    cbDataFixa = cria<QCheckBox>(f, "cbDataFixa", QStringLiteral("Fixa"));
    datas->addWidget(cbDataFixa);
    g->addLayout(datas, 0, 3);
    cmbBalanca = cria<QComboBox>(f, "cmbBalanca");
    g->addWidget(cmbBalanca, 1, 1, 1, 3);
    // The devices' state: in the status bar, always in sight.
    LampadaBalanca = new Lampada(QColor(46, 204, 64));
    LampadaBalanca->setObjectName(QStringLiteral("LampadaBalanca"));
    lblStatusBalanca = new QLabel;
    lblStatusBalanca->setObjectName(QStringLiteral("lblStatusBalanca"));
    fonte(lblStatusBalanca, 14, true);
    LampadaImpressora = new Lampada(QColor(46, 204, 64));
    LampadaImpressora->setObjectName(QStringLiteral("LampadaImpressora"));
    LampadaImpressora->Ligar(false);
    lblImpressora = new QLabel;
    lblImpressora->setObjectName(QStringLiteral("lblImpressora"));
    // With an ignored horizontal policy, the layout disregards the label's text width; together
    // with the stretch in MontaTela, this keeps long printer messages from resizing the window.
    lblImpressora->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    fonte(lblImpressora, 14, true);
    lblBancoDados = new QLabel;
    lblBancoDados->setObjectName(QStringLiteral("lblBancoDados"));
    fonte(lblBancoDados, 14, true);
    g->setColumnStretch(1, 1);
    return f;
}

// The product grid has captions in row 0 and entries in row 1. The description (Label5) sits in
// row 2 across four columns, the standard weight options in row 3, and the production order row in
// row 4 across five columns. Column 0, the product entry, takes the extra width.
QWidget* TF_ImpressaoEtiquetas::MontaProduto() {
    auto* f = painel(Corpo, "pnlProduto");
    auto* g = new QGridLayout(f);
    g->addWidget(rotulo(f, QStringLiteral("Produto / Código de Barras"), 15), 0, 0, 1, 2);
    Edit2 = cria<QLineEdit>(f, "Edit2");
    fonte(Edit2, 30, true);
    // The product or barcode field takes at most 44 characters.
    Edit2->setMaxLength(44);
    g->addWidget(Edit2, 1, 0);
    SpeedButton1 = cria<QPushButton>(f, "SpeedButton1", QStringLiteral("..."));
    SpeedButton1->setAutoDefault(false);
    SpeedButton1->setFixedWidth(48);
    SpeedButton1->setMinimumHeight(44);
    g->addWidget(SpeedButton1, 1, 1);
    g->addWidget(rotulo(f, QStringLiteral("Peças"), 15), 0, 2);
    AdrockSpinEdit1 = cria<QSpinBox>(f, "AdrockSpinEdit1");
    // The piece count runs from 0 to 99999.
    AdrockSpinEdit1->setRange(0, 99999);
    fonte(AdrockSpinEdit1, 30, true);
    g->addWidget(AdrockSpinEdit1, 1, 2);
    g->addWidget(rotulo(f, QStringLiteral("Lote"), 15), 0, 3);
    Label22 = cria<QLabel>(f, "Label22");
    fonte(Label22, 26, true);
    g->addWidget(Label22, 1, 3);
    Label16 = cria<QLabel>(f, "Label16");
    // Label16 and Label5 ignore their text width, so long text wraps or is cut instead of widening
    // the panel. Label5 keeps a minimum height of 48 px for its wrapped lines.
    Label16->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    g->addWidget(Label16, 0, 4);
    Label17 = cria<QLabel>(f, "Label17");
    g->addWidget(Label17, 1, 4);
    Label5 = cria<QLabel>(f, "Label5");
    fonte(Label5, 32, true);
    Label5->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    Label5->setWordWrap(true);
    Label5->setMinimumHeight(48);
    g->addWidget(Label5, 2, 0, 1, 4);
    auto* padrao = new QHBoxLayout;
    CheckBox5 = cria<QCheckBox>(f, "CheckBox5", QStringLiteral("Peso Padrão"));
    padrao->addWidget(CheckBox5);
    ndtPesoPadrao = cria<QDoubleSpinBox>(f, "ndtPesoPadrao");
    ndtPesoPadrao->setDecimals(3);
    ndtPesoPadrao->setRange(0, 99999);
    padrao->addWidget(ndtPesoPadrao);
    cbPesoPadraoVariavel =
        cria<QCheckBox>(f, "cbPesoPadraoVariavel", QStringLiteral("&Peso Padrão Variável"));
    padrao->addWidget(cbPesoPadraoVariavel);
    CheckBox1 = cria<QCheckBox>(f, "CheckBox1", QStringLiteral("&Múltiplas Etiquetas"));
    padrao->addWidget(CheckBox1);
    gbRastreabilidadePc =
        cria<QGroupBox>(f, "gbRastreabilidadePc", QStringLiteral("Rastreabilidade de Peças"));
    padrao->addWidget(gbRastreabilidadePc);
    padrao->addStretch(1);
    g->addLayout(padrao, 3, 0, 1, 4);
    // The order in force: the operator chooses it only where the line allows it.
    auto* ordem = new QHBoxLayout;
    ordem->addWidget(rotulo(f, QStringLiteral("Ordem de Produção"), 15));
    cmbPrioridadeOP = cria<QComboBox>(f, "cmbPrioridadeOP");
    cmbPrioridadeOP->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cmbPrioridadeOP->setMinimumContentsLength(16);
    cmbPrioridadeOP->setEnabled(false);
    fonte(cmbPrioridadeOP, 16, true);
    ordem->addWidget(cmbPrioridadeOP, 1);
    pnlDataAbate = cria<QFrame>(f, "pnlDataAbate");
    auto* abate = new QHBoxLayout(pnlDataAbate);
    abate->setContentsMargins(0, 0, 0, 0);
    abate->addWidget(rotulo(pnlDataAbate, QStringLiteral("Data Abate"), 15));
    cxDataAbateRep = cria<QDateEdit>(pnlDataAbate, "cxDataAbateRep");
    cxDataAbateRep->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    cxDataAbateRep->setCalendarPopup(true);
    abate->addWidget(cxDataAbateRep);
    // The slaughter-date panel is hidden when built.
    pnlDataAbate->hide();
    ordem->addWidget(pnlDataAbate);
    g->addLayout(ordem, 4, 0, 1, 5);
    g->setColumnStretch(0, 1);
    return f;
}

// The weights grid has captions in row 0, gross and tare in row 1, and the net caption and value
// in rows 2 and 3 across both columns. The confirm row is row 4 and the carretilha and gancheira
// parts are row 5. Grid positions, not insertion order, decide the rows, which is why row 5 is
// added first.
QWidget* TF_ImpressaoEtiquetas::MontaPesos() {
    auto* f = painel(Corpo, "pnlPesos");
    auto* g = new QGridLayout(f);
    g->addWidget(rotulo(f, QStringLiteral("Peso Bruto"), 18), 0, 0);
    lblPesoBruto = peso(f, "lblPesoBruto", 56);
    g->addWidget(lblPesoBruto, 1, 0);
    g->addWidget(rotulo(f, QStringLiteral("Tara"), 18), 0, 1);
    lblTara = peso(f, "lblTara", 40);
    g->addWidget(lblTara, 1, 1);
    auto* partes = new QHBoxLayout;
    partes->addWidget(rotulo(f, QStringLiteral("Carretilha")));
    lblCarretilha = cria<QLabel>(f, "lblCarretilha", QStringLiteral("0.000"));
    partes->addWidget(lblCarretilha);
    partes->addWidget(rotulo(f, QStringLiteral("Gancheira")));
    lblGancheira = cria<QLabel>(f, "lblGancheira", QStringLiteral("0.000"));
    partes->addWidget(lblGancheira);
    partes->addStretch(1);
    g->addLayout(partes, 5, 0, 1, 2);
    g->addWidget(rotulo(f, QStringLiteral("Peso Líquido"), 22), 2, 0, 1, 2);
    // The net weight has the largest digits on the screen, at 96 px, against 56 for gross and 40
    // for tare.
    lblPesoLiq = peso(f, "lblPesoLiq", 96);
    g->addWidget(lblPesoLiq, 3, 0, 1, 2);
    auto* confirma = new QHBoxLayout;
    LedConfirma = cria<Lampada>(f, "LedConfirma", QColor(46, 204, 64));
    LedConfirma->setMinimumSize(44, 44);
    confirma->addWidget(LedConfirma);
    // The confirm button overrides the shared button size, at 64 px tall with 22 px text, for the
    // screen's main action.
    BitBtn3 = botao(f, "BitBtn3", QStringLiteral("<F5> Confirma"));
    BitBtn3->setMinimumHeight(64);
    fonte(BitBtn3, 22, true);
    confirma->addWidget(BitBtn3, 1);
    auto* automatico = new QVBoxLayout;
    CheckBox2 = cria<QCheckBox>(f, "CheckBox2", QStringLiteral("Pesagem automática"));
    fonte(CheckBox2, 15);
    automatico->addWidget(CheckBox2);
    b_Liga = cria<Interruptor>(f, "b_Liga", QStringLiteral("Liga"));
    automatico->addWidget(b_Liga);
    confirma->addLayout(automatico);
    g->addLayout(confirma, 4, 0, 1, 2);
    // The weighing-done banner covers the weights for a moment after each good label.
    pnlConfirmaPesagem = cria<QFrame>(f, "pnlConfirmaPesagem");
    pnlConfirmaPesagem->setStyleSheet(QStringLiteral("QFrame { background: #2e7d32; }"));
    auto* banner = new QVBoxLayout(pnlConfirmaPesagem);
    lblConfirmaPesagem = cria<QLabel>(pnlConfirmaPesagem, "lblConfirmaPesagem");
    lblConfirmaPesagem->setStyleSheet(QStringLiteral("QLabel { color: white; }"));
    fonte(lblConfirmaPesagem, 64, true);
    banner->addWidget(lblConfirmaPesagem);
    // The banner takes the same cells as rows 0 to 4 across both columns. It was created after the
    // weight labels, so it draws above them when shown and leaves only the parts row visible. It
    // starts hidden.
    g->addWidget(pnlConfirmaPesagem, 0, 0, 5, 2);
    pnlConfirmaPesagem->hide();
    // Columns 0 and 1 take extra width in a 3 to 2 ratio, favouring gross weight over tare.
    g->setColumnStretch(0, 3);
    g->setColumnStretch(1, 2);
    return f;
}

// Builds the 240 px side column, with panels stacked top to bottom: label and process, slaughter
// lot, pallet, tares, box summary, lot summary and stop. Several panels start hidden. The process
// products panel is also created here, but it has Corpo as parent and MontaTela places it as its
// own column.
QWidget* TF_ImpressaoEtiquetas::MontaLateral() {
    auto* lateral = new QWidget(Corpo);
    lateral->setObjectName(QStringLiteral("pnlLateral"));
    lateral->setFixedWidth(240);
    auto* v = new QVBoxLayout(lateral);
    v->setContentsMargins(0, 0, 0, 0);

    Panel3 = painel(lateral, "Panel3");
    auto* p3 = new QVBoxLayout(Panel3);
    pnlEtiqueta = painel(Panel3, "pnlEtiqueta");
    auto* et = new QHBoxLayout(pnlEtiqueta);
    et->addWidget(rotulo(pnlEtiqueta, QStringLiteral("<F7> Etiqueta OP")));
    edtEtiqueta = cria<QLineEdit>(pnlEtiqueta, "edtEtiqueta");
    et->addWidget(edtEtiqueta, 1);
    pnlEtiqueta->setFixedHeight(50);
    p3->addWidget(pnlEtiqueta);
    pnlProcesso = painel(Panel3, "pnlProcesso");
    auto* pr = new QVBoxLayout(pnlProcesso);
    pr->addWidget(rotulo(pnlProcesso, QStringLiteral("Processo")));
    cmbProcessoDetalhe = cria<QComboBox>(pnlProcesso, "cmbProcessoDetalhe");
    pr->addWidget(cmbProcessoDetalhe);
    cxDBProgressBarProducao = cria<QProgressBar>(pnlProcesso, "cxDBProgressBarProducao");
    cxDBProgressBarProducao->setTextVisible(false);
    pr->addWidget(cxDBProgressBarProducao);
    // The percentage label is a child of the progress bar with no layout, so it lies over the bar.
    // The bar's own text is turned off above, leaving this label to show the value.
    txtPercentual = cria<QLabel>(cxDBProgressBarProducao, "txtPercentual");
    txtPercentual->setAlignment(Qt::AlignCenter);
    txtPercentual->setAttribute(Qt::WA_TranslucentBackground);
    pnlProcesso->setFixedHeight(135);
    p3->addWidget(pnlProcesso);
    v->addWidget(Panel3);

    pnlProdutosProcessos = painel(Corpo, "pnlProdutosProcessos");
    pnlProdutosProcessos->setFixedWidth(300);
    auto* pp = new QVBoxLayout(pnlProdutosProcessos);
    auto* filtros = new QHBoxLayout;
    cmbItens = cria<QComboBox>(pnlProdutosProcessos, "cmbItens");
    cmbItens->addItems({QStringLiteral("Todos"), QStringLiteral("Minha Estação")});
    filtros->addWidget(cmbItens);
    cmbClassificar = cria<QComboBox>(pnlProdutosProcessos, "cmbClassificar");
    // In the order of the sort sections of the product grid.
    cmbClassificar->addItems(
        {QStringLiteral("Descrição"), QStringLiteral("Código Produto"), QStringLiteral("Mais Produzido")});
    filtros->addWidget(cmbClassificar);
    pp->addLayout(filtros);
    ctrlProdutos = cria<QTableView>(pnlProdutosProcessos, "ctrlProdutos");
    // Rows are 50 px tall, so the product grid is easy to touch.
    ctrlProdutos->verticalHeader()->setDefaultSectionSize(50);
    pp->addWidget(ctrlProdutos, 1);

    // The slaughter lots of the next box: the rows typed, the row being typed, the confirmation.
    pnlLoteAbate = painel(lateral, "pnlLoteAbate");
    auto* la = new QVBoxLayout(pnlLoteAbate);
    la->setContentsMargins(2, 2, 2, 2);
    GroupBox3 = cria<QGroupBox>(pnlLoteAbate, "GroupBox3", QStringLiteral("Lote Abate"));
    auto* gl = new QGridLayout(GroupBox3);
    gl->setContentsMargins(4, 4, 4, 4);
    DBCtrlGrid3 = cria<QTableView>(GroupBox3, "DBCtrlGrid3");
    DBCtrlGrid3->setFocusPolicy(Qt::NoFocus);
    DBCtrlGrid3->setSelectionMode(QAbstractItemView::NoSelection);
    DBCtrlGrid3->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBCtrlGrid3->verticalHeader()->hide();
    DBCtrlGrid3->verticalHeader()->setDefaultSectionSize(20);
    DBCtrlGrid3->horizontalHeader()->setStretchLastSection(true);
    // 4 × 20 + 24 = 104 px: four rows at the 20 px height set above, plus 24 px.
    DBCtrlGrid3->setFixedHeight(4 * 20 + 24);  // four rows
    gl->addWidget(DBCtrlGrid3, 0, 0, 1, 2);
    gl->addWidget(rotulo(GroupBox3, QStringLiteral("Número Lote"), 12), 1, 0);
    gl->addWidget(rotulo(GroupBox3, QStringLiteral("Qtd de peças"), 12), 1, 1);
    dbeNumeroLote = cria<QLineEdit>(GroupBox3, "dbeNumeroLote");
    fonte(dbeNumeroLote, 16, true);
    gl->addWidget(dbeNumeroLote, 2, 0);
    dbeQuantidadePecas = cria<QLineEdit>(GroupBox3, "dbeQuantidadePecas");
    fonte(dbeQuantidadePecas, 16, true);
    gl->addWidget(dbeQuantidadePecas, 2, 1);
    la->addWidget(GroupBox3);
    b_confirmaLote = botao(pnlLoteAbate, "b_confirmaLote", QStringLiteral("Confirma (F5)"));
    // The lot confirmation button starts disabled.
    b_confirmaLote->setEnabled(false);
    la->addWidget(b_confirmaLote);
    v->addWidget(pnlLoteAbate);
    pnlLoteAbate->hide();

    // The open pallet: its number, planned, produced and balance, in boxes or kilograms.
    PnlPallet = painel(lateral, "PnlPallet");
    auto* pa = new QGridLayout(PnlPallet);
    pa->addWidget(rotulo(PnlPallet, QStringLiteral("Pallet"), 16), 0, 0);
    lb_Pallet = cria<QLabel>(PnlPallet, "lb_Pallet");
    fonte(lb_Pallet, 18, true);
    pa->addWidget(lb_Pallet, 0, 1, 1, 2);
    // Each entry holds the caption, the value label's object name and the unit label's object
    // name. valores and unidades point at the member fields, so the loop assigns the members
    // themselves. Entry i goes to grid row i + 1, below the pallet number in row 0, and each unit
    // starts as "Cx".
    const char* const linhas[][3] = {{"Programado", "lb_Programado", "lb_UndProgramado"},
                                     {"Produzido", "lb_Produzido", "lb_UndProduzido"},
                                     {"Saldo", "lb_Saldo", "lb_UndSaldo"}};
    QLabel** valores[] = {&lb_Programado, &lb_Produzido, &lb_Saldo};
    QLabel** unidades[] = {&lb_UndProgramado, &lb_UndProduzido, &lb_UndSaldo};
    for (int i = 0; i < 3; ++i) {
        pa->addWidget(rotulo(PnlPallet, QString::fromLatin1(linhas[i][0]), 14), i + 1, 0);
        *valores[i] = cria<QLabel>(PnlPallet, linhas[i][1]);
        fonte(*valores[i], 16, true);
        (*valores[i])->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        pa->addWidget(*valores[i], i + 1, 1);
        *unidades[i] = cria<QLabel>(PnlPallet, linhas[i][2], QStringLiteral("Cx"));
        fonte(*unidades[i], 14);
        pa->addWidget(*unidades[i], i + 1, 2);
    }
    // The close button fills row 4 and the reopen button row 5, both across all three columns; the
    // reopen button starts hidden, and so does the whole pallet panel.
    b_pallet = botao(PnlPallet, "b_pallet", QStringLiteral("<F4>Encerrar"));
    pa->addWidget(b_pallet, 4, 0, 1, 3);
    b_reabrirpallet = botao(PnlPallet, "b_reabrirpallet", QStringLiteral("<F6> Reabrir "));
    pa->addWidget(b_reabrirpallet, 5, 0, 1, 3);
    b_reabrirpallet->hide();
    v->addWidget(PnlPallet);
    PnlPallet->hide();

    GroupBox2 = cria<QGroupBox>(lateral, "GroupBox2", QStringLiteral("Taras"));
    auto* tg = new QVBoxLayout(GroupBox2);
    pnlTaraRecipienteIndustrial = cria<QFrame>(GroupBox2, "pnlTaraRecipienteIndustrial");
    auto* tr = new QGridLayout(pnlTaraRecipienteIndustrial);
    tr->setContentsMargins(0, 0, 0, 0);
    tr->addWidget(rotulo(pnlTaraRecipienteIndustrial, QStringLiteral("Recipiente")), 0, 0);
    cmbRecipienteIndustrial = cria<QComboBox>(pnlTaraRecipienteIndustrial, "cmbRecipienteIndustrial");
    tr->addWidget(cmbRecipienteIndustrial, 0, 1);
    lblTaraRecipiente =
        cria<QLabel>(pnlTaraRecipienteIndustrial, "lblTaraRecipiente", QStringLiteral("0.000"));
    tr->addWidget(lblTaraRecipiente, 0, 2);
    tr->addWidget(rotulo(pnlTaraRecipienteIndustrial, QStringLiteral("Varas")), 1, 0);
    edtVaras = cria<QSpinBox>(pnlTaraRecipienteIndustrial, "edtVaras");
    edtVaras->setRange(0, 999);
    tr->addWidget(edtVaras, 1, 1);
    lblTaraVara = cria<QLabel>(pnlTaraRecipienteIndustrial, "lblTaraVara", QStringLiteral("0.000"));
    tr->addWidget(lblTaraVara, 1, 2);
    tg->addWidget(pnlTaraRecipienteIndustrial);
    B_Tara = botao(GroupBox2, "B_Tara", QStringLiteral("<Alt+F6>Tara"));
    tg->addWidget(B_Tara);
    tg->addStretch(1);
    // The tares box is fixed at 144 px tall, so the summary below it gets the rest of the column.
    GroupBox2->setFixedHeight(144);
    v->addWidget(GroupBox2);

    // The boxes of the order printed here, newest first, and the slaughter lots of the one chosen.
    PnlResumo = painel(lateral, "PnlResumo");
    auto* re = new QVBoxLayout(PnlResumo);
    re->setContentsMargins(2, 2, 2, 2);
    DBCtrlGrid1 = cria<QTableView>(PnlResumo, "DBCtrlGrid1");
    DBCtrlGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBCtrlGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBCtrlGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBCtrlGrid1->verticalHeader()->hide();
    DBCtrlGrid1->verticalHeader()->setDefaultSectionSize(18);
    DBCtrlGrid1->horizontalHeader()->setStretchLastSection(true);
    fonte(DBCtrlGrid1, 12);
    re->addWidget(DBCtrlGrid1, 1);
    // A stretch of 1 gives the box summary all height the fixed-size panels leave in the column.
    v->addWidget(PnlResumo, 1);
    pnlResumoLote = painel(lateral, "pnlResumoLote");
    auto* rl = new QVBoxLayout(pnlResumoLote);
    rl->setContentsMargins(2, 2, 2, 2);
    DBCtrlGrid2 = cria<QTableView>(pnlResumoLote, "DBCtrlGrid2");
    DBCtrlGrid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBCtrlGrid2->setSelectionMode(QAbstractItemView::NoSelection);
    DBCtrlGrid2->setFocusPolicy(Qt::NoFocus);
    DBCtrlGrid2->verticalHeader()->hide();
    DBCtrlGrid2->verticalHeader()->setDefaultSectionSize(18);
    DBCtrlGrid2->horizontalHeader()->setStretchLastSection(true);
    // 5 × 18 + 22 = 112 px: five rows at the 18 px height set above, plus 22 px.
    DBCtrlGrid2->setFixedHeight(5 * 18 + 22);  // five rows
    fonte(DBCtrlGrid2, 12);
    rl->addWidget(DBCtrlGrid2);
    v->addWidget(pnlResumoLote);
    pnlResumoLote->hide();

    // The stop panel is built hidden, like the lot summary above it.
    pnlParar = painel(lateral, "pnlParar");
    auto* pp2 = new QHBoxLayout(pnlParar);
    b_parar = botao(pnlParar, "b_parar", QStringLiteral("<F12> Parada"));
    pp2->addWidget(b_parar);
    v->addWidget(pnlParar);
    pnlParar->hide();
    return lateral;
}

// Places twelve buttons in a grid of five per row: the row is i / 5 and the column is i % 5. For
// example, B_SaldoProducao (i = 9) lands at row 1, column 4, and btnCarregarGRF (i = 11) at row 2,
// column 1. The third row holds only the last two buttons, and both start hidden.
QWidget* TF_ImpressaoEtiquetas::MontaBotoes() {
    auto* f = painel(Corpo, "pnlBotoes");
    auto* h = new QGridLayout(f);
    h->setSpacing(4);
    B_Producao = botao(f, "B_Producao", QStringLiteral("<F1> Pr&odução"));
    btnProduto = botao(f, "btnProduto", QStringLiteral("<F2> Produto"));
    B_UltimaEtiqueta = botao(f, "B_UltimaEtiqueta", QStringLiteral("<F8> Última Etiq."));
    B_VerEtiqueta = botao(f, "B_VerEtiqueta", QStringLiteral("<Alt+F8> Ver Etiq."));
    // The lot button's caption comes from RegrasLote::Textos instead of being fixed here.
    B_Lote = botao(f, "B_Lote", RegrasLote::Textos::BotaoLote());
    btnLerPreEtiqueta = botao(f, "btnLerPreEtiqueta", QStringLiteral("<F9> Pré-Etiqueta"));
    B_SegundaVia = botao(f, "B_SegundaVia", QStringLiteral("<F10> 2ª Via"));
    B_Estorno = botao(f, "B_Estorno", QStringLiteral("<F11>&Estorno"));
    b_EstornaUltimaEtiqueta = botao(f, "b_EstornaUltimaEtiqueta", QStringLiteral("<Alt+F11>&Est. Última"));
    B_SaldoProducao = botao(f, "B_SaldoProducao", QStringLiteral("Saldo Produção"));
    // Product entry enables it. (No Alt key: Alt+P is the variable standard weight's.)
    B_SaldoProducao->setEnabled(false);
    btnEtqPallet = botao(f, "btnEtqPallet", QStringLiteral("Etq. Pallet"));
    btnEtqPallet->setToolTip(QStringLiteral("Segunda via etiqueta pallet"));
    btnCarregarGRF = botao(f, "btnCarregarGRF", QStringLiteral("&Carregar GRF"));
    int i = 0;
    for (QPushButton* b : {B_Producao, btnProduto, B_UltimaEtiqueta, B_VerEtiqueta, B_Lote, btnLerPreEtiqueta,
                           B_SegundaVia, B_Estorno, b_EstornaUltimaEtiqueta, B_SaldoProducao, btnEtqPallet,
                           btnCarregarGRF}) {
        // These buttons override the shared 15 px text with 13 px, so the captions fit in five
        // columns.
        fonte(b, 13, true);
        // With an ignored horizontal policy, caption lengths do not set the grid's column widths,
        // so a long caption cannot widen the window.
        b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        h->addWidget(b, i / 5, i % 5);
        ++i;
    }
    btnLerPreEtiqueta->setToolTip(QStringLiteral("Ler Pré-Etiqueta"));
    btnEtqPallet->hide();
    btnCarregarGRF->hide();
    return f;
}
