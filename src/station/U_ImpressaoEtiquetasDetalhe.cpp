/*
 * Dialog that identifies one produced box for a reversal or a second copy: from a barcode read by
 * the reader, a typed label or pre-label number, or a product code whose box is then looked up.
 * Every path ends in AbreEtiqueta, which fills Q_Etiqueta, then MostraDetalhes and ConfereCaixa;
 * ConfereCaixa applies the reversal time limit and the open-order rule and, when both pass,
 * remembers the box and enables OK. Any edit of the three number fields calls Invalida and
 * disables OK again. The reason fields are checked on OK, and ocupado_ keeps focus-outs caused by
 * the dialog's own messages and searches from starting a look-up.
 */
#include "U_ImpressaoEtiquetasDetalhe.h"

#include "C_PesquisaGlobal5.h"
#include "DataModule.h"
#include "FocoCampo.h"
#include "IdentificacaoCaixa.h"
#include "Indicadores.h"
#include "Mensagens.h"
#include "ModuleErrors.h"
#include "PortaSerial.h"
#include "Sessao.h"
#include "Som.h"
#include "U_ImpressaoEtiquetas.h"
#include "U_ImpressaoEtiquetasMensagem.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTimer>
#include <QToolBar>

using zdb::Query;
using zdb::Value;
namespace IC = IdentificacaoCaixa;

namespace {

// Builds a widget with the given arguments followed by the parent, so T needs a constructor taking
// the parent last, and names it so it can be found by object name.
template <typename T, typename... A>
T* cria(QWidget* pai, const char* nome, A&&... args) {
    T* w = new T(std::forward<A>(args)..., pai);
    w->setObjectName(QString::fromLatin1(nome));
    return w;
}

// A fixed 32 px search button that never takes the focus, so clicking it leaves the field in focus
// and causes no focus-out look-up; autoDefault off keeps Enter from pressing it.
QPushButton* pesquisa(QWidget* pai, const char* nome) {
    auto* b = cria<QPushButton>(pai, nome, QStringLiteral("..."));
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedWidth(32);
    return b;
}

// A field the operator may type in (white), or only read (greyed unless said otherwise).
void editavel(QLineEdit* e, bool sim, bool branco = false) {
    // branco keeps a read-only field white, as reader mode does for the number fields the reader
    // writes into.
    e->setReadOnly(!sim);
    FundoCampo(e, !sim && !branco);
}

// A missing field or a null value gives an empty text.
QString texto(const zdb::Field* f) {
    return f && !f->IsNull() ? f->AsString() : QString();
}

// Three decimals, e.g. 12.5 shows 12.500; a missing or null field shows 0.0, the text
// LimpaDetalhes uses.
QString peso(const zdb::Field* f) {
    return f && !f->IsNull() ? QString::number(f->AsFloat(), 'f', 3) : QStringLiteral("0.0");
}

}  // namespace

// The three queries use the module database and get their SQL once here; AbreEtiqueta,
// LeituraLeitor and Edit1Exit only rebind and reopen them. The reader's port and packet splitter
// belong to the dialog, and each packet goes to LeituraLeitor through Guarded.
TF_ImpressaoEtiquetasDetalhe::TF_ImpressaoEtiquetasDetalhe(TF_ImpressaoEtiquetas* estacao)
    : TFilter5(estacao),
      Q_Etiqueta(&ModuleDatabase()),
      Q_Produto(&ModuleDatabase()),
      Q_ParametoCodigoBarras(&ModuleDatabase()),
      estacao_(estacao) {
    setObjectName(QStringLiteral("F_ImpressaoEtiquetasDetalhe"));
    setWindowTitle(QStringLiteral("Informe o Número da Etiqueta...."));
    // The current company is the default; the other constructor replaces it with the station
    // line's company.
    empresaLinha = EmpresaAtual();
    MontaTela();
    Q_Etiqueta.SetSQL(IC::SqlEtiqueta());
    Q_Produto.SetSQL(IC::SqlProduto());
    Q_ParametoCodigoBarras.SetSQL(IC::SqlParametroCodigoBarras());
    ComPortLeitor = new TComPort(this);
    ComPortLeitor->setObjectName(QStringLiteral("ComPortLeitor"));
    DataPacketLeitor = new TComDataPacket(this);
    DataPacketLeitor->setObjectName(QStringLiteral("DataPacketLeitor"));
    connect(DataPacketLeitor, &TComDataPacket::Packet, this,
            [this](const QString& t) { Guarded(this, [this, t] { LeituraLeitor(t); }); });
}

TF_ImpressaoEtiquetasDetalhe::TF_ImpressaoEtiquetasDetalhe(TF_ImpressaoEtiquetas& estacao,
                                                           const QString& titulo, const QString& origem)
    : TF_ImpressaoEtiquetasDetalhe(&estacao) {
    setWindowTitle(titulo);
    origemChamada = origem;
    empresaLinha = estacao.Linha(QStringLiteral("CODIGO_EMPRESA"));
}

TF_ImpressaoEtiquetasDetalhe::~TF_ImpressaoEtiquetasDetalhe() {
    // The reader port is closed when the dialog goes, whether or not showEvent opened it.
    FecharDispositivo(ComPortLeitor);
}

void TF_ImpressaoEtiquetasDetalhe::MontaTela() {
    SpeedButton2->setText(QStringLiteral("<F5> &OK"));
    SpeedButton1->setText(QStringLiteral("<F4> &Cancel"));
    B_ConfigScanner = cria<QPushButton>(ToolBar1, "B_ConfigScanner", QStringLiteral("<F8> Configurar"));
    B_ConfigScanner->setAutoDefault(false);
    ToolBar1->addWidget(B_ConfigScanner);
    // Red and on at first; showEvent and the reader set-up turn it green when the port is open.
    ComLed3 = new Lampada(QColor(229, 57, 53), ToolBar1);
    ComLed3->setObjectName(QStringLiteral("ComLed3"));
    ComLed3->Ligar(true);
    ToolBar1->addWidget(ComLed3);

    auto* entrada = new QHBoxLayout;
    Label2 = cria<QLabel>(Corpo, "Label2", QStringLiteral("Forma de Entrada"));
    entrada->addWidget(Label2);
    AdrockRadioButton1 = cria<QRadioButton>(Corpo, "AdrockRadioButton1", QStringLiteral("Leitor"));
    AdrockRadioButton2 = cria<QRadioButton>(Corpo, "AdrockRadioButton2", QStringLiteral("Manual"));
    // Reader entry and the label box are the defaults; showEvent may switch to manual entry.
    AdrockRadioButton1->setChecked(true);
    entrada->addWidget(AdrockRadioButton1);
    entrada->addWidget(AdrockRadioButton2);
    entrada->addStretch(1);
    CorpoLayout->addLayout(entrada);

    auto* numeros = new QGridLayout;
    CheckBox1 = cria<QCheckBox>(Corpo, "CheckBox1", QStringLiteral("Etiqueta"));
    CheckBox1->setChecked(true);
    Edit1 = cria<QLineEdit>(Corpo, "Edit1");
    QFont grande = Edit1->font();
    grande.setPointSize(16);
    grande.setBold(true);
    Edit1->setFont(grande);
    SpeedButton4 = pesquisa(Corpo, "SpeedButton4");
    numeros->addWidget(CheckBox1, 0, 0);
    numeros->addWidget(Edit1, 0, 1);
    numeros->addWidget(SpeedButton4, 0, 2);
    pnlPreEtiqueta = cria<QFrame>(Corpo, "pnlPreEtiqueta");
    auto* pre = new QHBoxLayout(pnlPreEtiqueta);
    pre->setContentsMargins(0, 0, 0, 0);
    CheckBox3 = cria<QCheckBox>(pnlPreEtiqueta, "CheckBox3", QStringLiteral("Pré-Etiqueta"));
    Edit4 = cria<QLineEdit>(pnlPreEtiqueta, "Edit4");
    Edit4->setFont(grande);
    SpeedButton3 = pesquisa(pnlPreEtiqueta, "SpeedButton3");
    pre->addWidget(CheckBox3);
    pre->addWidget(Edit4, 1);
    pre->addWidget(SpeedButton3);
    // Shown by showEvent only for pre-weighing or an automated conveyor.
    pnlPreEtiqueta->hide();
    numeros->addWidget(pnlPreEtiqueta, 1, 0, 1, 3);
    CheckBox2 = cria<QCheckBox>(Corpo, "CheckBox2", QStringLiteral("Produto"));
    Edit2 = cria<QLineEdit>(Corpo, "Edit2");
    SpeedButton5 = pesquisa(Corpo, "SpeedButton5");
    numeros->addWidget(CheckBox2, 2, 0);
    numeros->addWidget(Edit2, 2, 1);
    numeros->addWidget(SpeedButton5, 2, 2);
    Label1 = cria<QLabel>(Corpo, "Label1", QStringLiteral("-"));
    numeros->addWidget(Label1, 3, 1, 1, 2);
    numeros->setColumnStretch(1, 1);
    CorpoLayout->addLayout(numeros);

    GroupBox1 = cria<QGroupBox>(Corpo, "GroupBox1", QStringLiteral("Detalhes da Etiqueta"));
    auto* det = new QGridLayout(GroupBox1);
    int linha = 0;
    // Puts the caption in column coluna*2 and the value label next to it, on the current row;
    // linha is taken by reference, so each ++linha moves the following pairs down a row.
    auto detalhe = [&](const char* nome, const QString& rotulo, int coluna) {
        auto* l = cria<QLabel>(GroupBox1, nome);
        det->addWidget(new QLabel(rotulo, GroupBox1), linha, coluna * 2);
        det->addWidget(l, linha, coluna * 2 + 1);
        return l;
    };
    Label4 = detalhe("Label4", QStringLiteral("Produto"), 0);
    ++linha;
    Label18 = detalhe("Label18", QStringLiteral("Lote"), 0);
    Label6 = detalhe("Label6", QStringLiteral("Data de Produção"), 1);
    ++linha;
    Label8 = detalhe("Label8", QStringLiteral("Quantidade"), 0);
    Label10 = detalhe("Label10", QStringLiteral("Número de Série"), 1);
    ++linha;
    Label14 = detalhe("Label14", QStringLiteral("Peso Bruto"), 0);
    Label15 = detalhe("Label15", QStringLiteral("Tara"), 1);
    ++linha;
    Label16 = detalhe("Label16", QStringLiteral("Peso Líquido"), 0);
    Label20 = detalhe("Label20", QStringLiteral("Usuário"), 1);
    ++linha;
    // Spans all four columns; ConfereCaixa shows it only when the box has a pre-label id.
    pnlIDPreEtiqueta = cria<QFrame>(GroupBox1, "pnlIDPreEtiqueta");
    auto* idPre = new QHBoxLayout(pnlIDPreEtiqueta);
    idPre->setContentsMargins(0, 0, 0, 0);
    idPre->addWidget(new QLabel(QStringLiteral("ID Pré-Etiqueta"), pnlIDPreEtiqueta));
    Label33 = cria<QLabel>(pnlIDPreEtiqueta, "Label33");
    idPre->addWidget(Label33, 1);
    pnlIDPreEtiqueta->hide();
    det->addWidget(pnlIDPreEtiqueta, linha, 0, 1, 4);
    CorpoLayout->addWidget(GroupBox1);

    // Builds one reason row (caption, code field at most 90 px wide, search button, description
    // "-") and hands its widgets back through the reference parameters.
    auto motivo = [&](const char* painel, const QString& titulo, const char* campo, const char* botao,
                      const char* descricao, QFrame*& p, QLineEdit*& e, QPushButton*& b, QLabel*& d) {
        p = cria<QFrame>(Corpo, painel);
        auto* h = new QHBoxLayout(p);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(new QLabel(titulo, p));
        e = cria<QLineEdit>(p, campo);
        e->setMaximumWidth(90);
        h->addWidget(e);
        b = pesquisa(p, botao);
        h->addWidget(b);
        d = cria<QLabel>(p, descricao, QStringLiteral("-"));
        h->addWidget(d, 1);
        CorpoLayout->addWidget(p);
    };
    motivo("pnlMotivoEstorno", QStringLiteral("Motivo Estorno"), "edtMotivoEstorno", "btnMotivoEstorno",
           "lblMotivoEstorno", pnlMotivoEstorno, edtMotivoEstorno, btnMotivoEstorno, lblMotivoEstorno);
    motivo("pnlMotivoSegundaVia", QStringLiteral("Motivo"), "Edit3", "SpeedButton6", "Label21",
           pnlMotivoSegundaVia, Edit3, SpeedButton6, Label21);

    // Ok and Cancela are hidden, so the menu offers only the look-up and the reader set-up; it
    // opens where the dialog, Edit1 or Edit4 is right-clicked.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Ok1 = PopupMenu1->addAction(QStringLiteral("Ok"));
    Ok1->setObjectName(QStringLiteral("Ok1"));
    Ok1->setVisible(false);
    Cancela1 = PopupMenu1->addAction(QStringLiteral("Cancela"));
    Cancela1->setObjectName(QStringLiteral("Cancela1"));
    Cancela1->setVisible(false);
    ExecutaPesquisa1 = PopupMenu1->addAction(QStringLiteral("&Executa Pesquisa"));
    ExecutaPesquisa1->setObjectName(QStringLiteral("ExecutaPesquisa1"));
    Configurar1 = PopupMenu1->addAction(QStringLiteral("Configurar"));
    Configurar1->setObjectName(QStringLiteral("Configurar1"));
    for (QWidget* w : std::initializer_list<QWidget*>{this, Edit1, Edit4}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this,
                [this, w](const QPoint& p) { PopupMenu1->popup(w->mapToGlobal(p)); });
    }
    connect(ExecutaPesquisa1, &QAction::triggered, this, [this] { Guarded(this, [this] { Edit1Exit(); }); });
    connect(Configurar1, &QAction::triggered, this,
            [this] { Guarded(this, [this] { B_ConfigScannerClick(); }); });
    connect(Ok1, &QAction::triggered, this, [this] { Guarded(this, [this] { ConfirmaClick(); }); });
    connect(Cancela1, &QAction::triggered, this, [this] { Guarded(this, [this] { CancelClick(); }); });

    connect(AdrockRadioButton1, &QRadioButton::clicked, this,
            [this] { Guarded(this, [this] { AdrockRadioButton1Click(); }); });
    connect(AdrockRadioButton2, &QRadioButton::clicked, this,
            [this] { Guarded(this, [this] { AdrockRadioButton2Click(); }); });
    // The three boxes work as a radio group through MarcaCaixa.
    for (QCheckBox* c : {CheckBox1, CheckBox3, CheckBox2})
        connect(c, &QCheckBox::clicked, this, [this, c] { Guarded(this, [this, c] { MarcaCaixa(c); }); });
    // Both number search buttons run the look-up of the number typed, not a search dialog.
    for (QPushButton* b : {SpeedButton4, SpeedButton3})
        connect(b, &QPushButton::clicked, this, [this] { Guarded(this, [this] { Edit1Exit(); }); });
    connect(SpeedButton5, &QPushButton::clicked, this, [this] {
        Guarded(this, [this] {
            // Searching products is allowed only in product mode with the field editable.
            if (!CheckBox2->isChecked() || Edit2->isReadOnly()) return;
            Pesquisa(Edit2, QStringLiteral("SELECT /*PRG# 4903*/ p.codigo_produto \"Código\", p.descricao "
                                           "\"Descrição\" FROM zorva_ven.produto p "));
        });
    });
    connect(btnMotivoEstorno, &QPushButton::clicked, this, [this] {
        Guarded(this, [this] {
            Pesquisa(edtMotivoEstorno,
                     QStringLiteral("SELECT /*PRG# 4903*/ M.ID_MOTIVO_ESTORNO \"Código\", M.DESCRICAO "
                                    "\"Descrição\" FROM ZORVA_PCP.MOTIVO_ESTORNO_PRODUCAO M "));
        });
    });
    connect(SpeedButton6, &QPushButton::clicked, this, [this] {
        Guarded(this, [this] {
            Pesquisa(Edit3,
                     QStringLiteral("SELECT /*PRG# 4903*/ M.ID_MOTIVO_SEGUNDA_VIA \"Código\", M.DESCRICAO "
                                    "\"Descrição\" FROM ZORVA_PCP.MOTIVO_SEGUNDA_VIA M "));
        });
    });
    connect(B_ConfigScanner, &QPushButton::clicked, this,
            [this] { Guarded(this, [this] { B_ConfigScannerClick(); }); });
    // A changed number or product is no longer the box checked: OK waits for its look-up.
    for (QLineEdit* e : {Edit1, Edit4, Edit2})
        connect(e, &QLineEdit::textEdited, this, [this] { Invalida(); });
    // The tool bar's buttons do not take the focus: OK leaves the field itself, so its look-up runs before
    // OK decides, and Cancel is pressed without leaving the field.
    for (QPushButton* b : {SpeedButton2, SpeedButton1, B_ConfigScanner}) b->setFocusPolicy(Qt::NoFocus);
    // OK starts disabled; only a passing ConfereCaixa enables it.
    SpeedButton2->setEnabled(false);
    resize(620, 460);
}

// Five is used when there is no station, the parameters are closed or empty, or the field is
// missing or null; ConfereCaixa compares the result with limite_segundos_etiqueta through
// DentroDoLimiteEstorno.
double TF_ImpressaoEtiquetasDetalhe::LimiteTempoEstorno() const {
    if (!estacao_) return 5;
    zdb::Query& p = estacao_->Q_Parametros;
    if (!p.Active() || p.IsEmpty()) return 5;
    const zdb::Field* f = p.FindField(QStringLiteral("LIMITE_TEMPO_ESTORNO_ETIQUETA"));
    return f && !f->IsNull() ? f->AsFloat() : 5;
}

// ---- showing
// --------------------------------------------------------------------------------------------------

void TF_ImpressaoEtiquetasDetalhe::showEvent(QShowEvent* event) {
    TFilter5::showEvent(event);
    // Each showing starts not cancelled and reloads the peripheral parameters for the company and
    // station.
    cancelou = false;
    parametroPeriferico = CarregarParametrizacaoPadrao(empresaLinha.toInt(), NomeEstacao());
    // ESTORNO_PRODUCAO shows the reversal reason, NORMAL the second-copy reason; any other origin
    // shows neither.
    pnlMotivoEstorno->setVisible(origemChamada == u"ESTORNO_PRODUCAO");
    pnlMotivoSegundaVia->setVisible(origemChamada == u"NORMAL");
    bool pre = false;
    if (estacao_) {
        pre = estacao_->estado.vUtilizaPrePesagem ||
              estacao_->Linha(QStringLiteral("UTILIZA_ESTEIRA_AUTOMATIZADA")).toDouble() == 1;
    }
    pnlPreEtiqueta->setVisible(pre);
    const bool serial = parametroPeriferico.TipoLeitor == u"S";
    // A terminal without serial ports hides the reader set-up. A serial reader is opened with a
    // copy of the parameters, so parametroPeriferico keeps its own start and end strings.
    if (parametroPeriferico.TerminalSemPortaSerial != 0) {
        B_ConfigScanner->hide();
    } else if (serial) {
        // The reader's packets end with CR LF.
        TParametrizacaoPeriferico p = parametroPeriferico;
        p.StringInicioLeitor.clear();
        p.StringFimLeitor = QStringLiteral("\r\n");
        AbrirLeitorSerial(ComPortLeitor, DataPacketLeitor, p);
    }
    // Green when the port opened, red otherwise.
    ComLed3->DefinirCor(ComPortLeitor->isOpen() ? QColor(46, 204, 64) : QColor(229, 57, 53));
    LimpaDetalhes(true);
    // Reader mode is reset on each show: boxes, fields, details and the pre-label id cleared.
    if (AdrockRadioButton1->isChecked()) AdrockRadioButton1Click();
    // Without a serial reader, reader entry is disabled and manual chosen; while that radio stays
    // disabled, later shows skip this branch. With a serial reader, the enabled mode takes the
    // focus, reader first.
    if (!serial) {
        if (AdrockRadioButton1->isEnabled()) {
            AdrockRadioButton1->setEnabled(false);
            AdrockRadioButton2->setEnabled(true);
            AdrockRadioButton2->setFocus();
            AdrockRadioButton2->setChecked(true);
            AplicaEstadoCaixas();
            Edit1->setFocus();
        }
    } else if (AdrockRadioButton1->isEnabled()) {
        AdrockRadioButton1->setFocus();
        AdrockRadioButton1->setChecked(true);
    } else if (AdrockRadioButton2->isEnabled()) {
        AdrockRadioButton2->setFocus();
        AdrockRadioButton2->setChecked(true);
        AplicaEstadoCaixas();
        Edit1->setFocus();
    }
    // Manual mode gets its field states, and each show ends with OK disabled.
    if (AdrockRadioButton2->isChecked() && !AdrockRadioButton1->isChecked()) AplicaEstadoCaixas();
    Invalida();
}

void TF_ImpressaoEtiquetasDetalhe::LimpaDetalhes(bool usuario) {
    // usuario false keeps the user label as it was.
    for (QLabel* l : {Label4, Label6, Label8, Label10, Label18}) l->clear();
    for (QLabel* l : {Label14, Label15, Label16}) l->setText(QStringLiteral("0.0"));
    if (usuario) Label20->clear();
}

void TF_ImpressaoEtiquetasDetalhe::MostraDetalhes(zdb::Query& q, bool usuario) {
    // Fields are found by name, so a query without one of them shows it empty; Q_Etiqueta and
    // Q_Produto both go through here.
    Label4->setText(texto(q.FindField(QStringLiteral("codigo_produto"))) + QStringLiteral(" - ") +
                    texto(q.FindField(QStringLiteral("descricao"))));
    Label18->setText(texto(q.FindField(QStringLiteral("numero_lote"))));
    const zdb::Field* d = q.FindField(QStringLiteral("data_producao"));
    Label6->setText(d && !d->IsNull() ? d->AsDateTime().toString(QStringLiteral("dd/MM/yyyy")) : QString());
    Label8->setText(texto(q.FindField(QStringLiteral("quantidade"))));
    Label10->setText(texto(q.FindField(QStringLiteral("numero_caixa"))));
    Label14->setText(peso(q.FindField(QStringLiteral("peso_bruto"))));
    Label15->setText(peso(q.FindField(QStringLiteral("tara_total"))));
    Label16->setText(peso(q.FindField(QStringLiteral("peso_liquido"))));
    if (usuario) Label20->setText(texto(q.FindField(QStringLiteral("usuario_criacao"))));
}

// No box checked: OK waits for a look-up that passes.
void TF_ImpressaoEtiquetasDetalhe::Invalida() {
    // Both the number and the id are dropped, so no box checked earlier can stand for the one now
    // typed.
    numeroConferido_.clear();
    idConferido_ = Value();
    SpeedButton2->setEnabled(false);
}

// ---- entry modes
// ----------------------------------------------------------------------------------------------

void TF_ImpressaoEtiquetasDetalhe::AdrockRadioButton1Click() {
    // Reader mode: only the label box checked and all three fields cleared; the two number fields
    // read-only but white, since the reader writes into them, with Edit4 still taking the focus;
    // the product field greyed, out of the tab order, its search off.
    for (QCheckBox* c : {CheckBox1, CheckBox3, CheckBox2}) c->setChecked(c == CheckBox1);
    for (QLineEdit* e : {Edit1, Edit4, Edit2}) e->clear();
    editavel(Edit1, false, true);
    editavel(Edit4, false, true);
    Edit4->setFocusPolicy(Qt::StrongFocus);
    editavel(Edit2, false);
    Edit2->setFocusPolicy(Qt::NoFocus);
    SpeedButton5->setEnabled(false);
    LimpaDetalhes(true);
    Label33->clear();
    Invalida();
}

void TF_ImpressaoEtiquetasDetalhe::AdrockRadioButton2Click() {
    // Field states are applied again after the focus move, and Edit1 takes the focus only when the
    // dialog is the active window.
    AplicaEstadoCaixas();
    LimpaDetalhes(true);
    if (isActiveWindow() && FocoCampo::PodeFocar(Edit1)) Edit1->setFocus();
    AplicaEstadoCaixas();
}

void TF_ImpressaoEtiquetasDetalhe::MarcaCaixa(QCheckBox* marcada) {
    // One of the three at a time; the one checked stays checked when clicked again.
    for (QCheckBox* c : {CheckBox1, CheckBox3, CheckBox2}) c->setChecked(c == marcada);
    // Any change of kind drops the box checked.
    AplicaEstadoCaixas();
    Invalida();
}

// In manual mode the checked kind's field becomes editable and the others read-only: label and
// pre-label clear each other's field but keep it white, while product mode greys both number
// fields without clearing them. Only the label and product kinds hide the pre-label id. Reader
// mode returns at once and keeps its own states.
void TF_ImpressaoEtiquetasDetalhe::AplicaEstadoCaixas() {
    if (!AdrockRadioButton2->isChecked()) return;
    if (CheckBox1->isChecked()) {
        editavel(Edit1, true);
        editavel(Edit4, false, true);
        Edit4->clear();
        editavel(Edit2, false);
        Edit2->setFocusPolicy(Qt::NoFocus);
        pnlIDPreEtiqueta->hide();
        SpeedButton5->setEnabled(false);
    } else if (CheckBox3->isChecked()) {
        editavel(Edit1, false, true);
        Edit1->clear();
        editavel(Edit4, true);
        editavel(Edit2, false);
        Edit2->setFocusPolicy(Qt::NoFocus);
        SpeedButton5->setEnabled(false);
    } else if (CheckBox2->isChecked()) {
        editavel(Edit1, false);
        editavel(Edit4, false);
        editavel(Edit2, true);
        Edit2->setFocusPolicy(Qt::StrongFocus);
        pnlIDPreEtiqueta->hide();
        SpeedButton5->setEnabled(true);
    }
}

// ---- finding the box
// -----------------------------------------------------------------------------------------

void TF_ImpressaoEtiquetasDetalhe::Mensagem(const QString& t) {
    // ocupado_ is on while the message is open, so the focus-out its window causes starts no
    // look-up; the earlier value comes back afterwards, so a message shown inside Edit1Exit leaves
    // it on.
    const bool antes = ocupado_;
    ocupado_ = true;
    const auto fim = qScopeGuard([this, antes] { ocupado_ = antes; });
    TF_ImpressaoEtiquetasMensagem m(this);
    m.Aviso(t);
}

// Reopens Q_Etiqueta for one number, bound as text for numero_caixa and as a number for
// id_pre_etiqueta: "00123" binds 123, "A12" binds -1. PRE_ETIQUETA is 1 for a pre-label look-up.
// True when a row came back.
bool TF_ImpressaoEtiquetasDetalhe::AbreEtiqueta(const QString& numero, bool preEtiqueta) {
    Q_Etiqueta.Close();
    Q_Etiqueta.Bind(QStringLiteral("numero_caixa"), zdb::DataType::String, Value(numero));
    Q_Etiqueta.Bind(QStringLiteral("PRE_ETIQUETA"), zdb::DataType::Integer, Value(preEtiqueta ? 1 : 0));
    bool ok = false;
    const double pre = numero.toDouble(&ok);
    Q_Etiqueta.Bind(QStringLiteral("id_pre_etiqueta"), zdb::DataType::Float, Value(ok ? pre : -1.0));
    Q_Etiqueta.Open();
    return !Q_Etiqueta.IsEmpty();
}

bool TF_ImpressaoEtiquetasDetalhe::ConfereCaixa() {
    // Only the first row is checked.
    Q_Etiqueta.First();
    // From the last-label origin, a box past the time limit is refused with its label date, and
    // SilentAbort is thrown instead of returning false, so nothing after the call in the caller
    // runs.
    if (v_OrigemEstorno == u"ULTIMA_ETIQUETA") {
        const double limite = LimiteTempoEstorno();
        const double idade = Q_Etiqueta.FieldByName(QStringLiteral("limite_segundos_etiqueta")).AsFloat();
        if (!IC::DentroDoLimiteEstorno(idade, limite)) {
            Invalida();
            const zdb::Field& d = Q_Etiqueta.FieldByName(QStringLiteral("DATA_ETIQUETA"));
            // The warning is shown with ocupado_ on, so the focus its window takes starts no
            // look-up.
            ocupado_ = true;
            Mensagens::Show(
                {MessageRequest::Kind::Warning,
                 QStringLiteral("Atenção"),
                 IC::MensagemLimiteEstorno(
                     limite,
                     d.IsNull() ? QString() : d.AsDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))),
                 0,
                 {},
                 {QStringLiteral("OK")},
                 this});
            ocupado_ = false;
            throw SilentAbort();
        }
    }
    const zdb::Field& pre = Q_Etiqueta.FieldByName(QStringLiteral("id_pre_etiqueta"));
    if (!pre.IsNull()) {
        Label33->setText(pre.AsString());
        pnlIDPreEtiqueta->show();
    } else {
        pnlIDPreEtiqueta->hide();
    }
    // The box's language becomes the station's default language.
    if (estacao_)
        estacao_->estado.idioma_padrao = Q_Etiqueta.FieldByName(QStringLiteral("id_idioma")).GetValue();
    // For a reversal the box's order must exist with situation A; otherwise the box is refused
    // with the order number (empty when null).
    if (origemChamada == u"ESTORNO_PRODUCAO") {
        const Value ordem = Q_Etiqueta.FieldByName(QStringLiteral("id_tabela_pcp")).GetValue();
        Query s(&ModuleDatabase());
        s.SetSQL(IC::SqlSituacaoOrdem());
        s.Bind(QStringLiteral("id_tabela_pcp"), zdb::DataType::Float, ordem);
        s.Open();
        if (s.IsEmpty() || s.Fields(0).AsString() != u"A") {
            Invalida();
            Mensagem(
                IC::MensagemOrdemEncerrada(ordem.isNull() ? QString() : zdb::floatToText(ordem.toDouble())));
            return false;
        }
    }
    // Passed: the trimmed box number and id_lote_entrada are kept and OK is enabled; Invalida
    // clears them on the next edit.
    numeroConferido_ = Q_Etiqueta.FieldByName(QStringLiteral("numero_caixa")).AsString().trimmed();
    idConferido_ = Q_Etiqueta.FieldByName(QStringLiteral("id_lote_entrada")).GetValue();
    SpeedButton2->setEnabled(true);
    return true;
}

// Queried on each read; true only when the company has a row whose value is 1. The result goes to
// DecodificaNumero.
bool TF_ImpressaoEtiquetasDetalhe::ImprimeEmpresa() {
    Query q(&ModuleDatabase());
    q.SetSQL(
        QStringLiteral("SELECT /*PRG# 4903*/ imprime_empresa FROM zorva_pcp.parametro_numero_etiqueta "
                       "WHERE codigo_empresa = :codigo_empresa"));
    q.Bind(QStringLiteral("codigo_empresa"), zdb::DataType::Float, Value(empresaLinha.toDouble()));
    q.Open();
    return !q.IsEmpty() && q.Fields(0).AsInteger() == 1;
}

// Decodes one reader text into a box number and looks that box up.
void TF_ImpressaoEtiquetasDetalhe::LeituraLeitor(const QString& lido) {
    const bool serial = parametroPeriferico.TipoLeitor == u"S";
    // On every exit, even a throw from ConfereCaixa: an open serial port gets its buffers cleared
    // and null discarding off, any error there ignored, and the raw text is dropped.
    const auto fim = qScopeGuard([this, serial] {
        if (serial && ComPortLeitor->isOpen()) {
            try {
                ComPortLeitor->LimparBuffers();
                ComPortLeitor->SetDescartaNulos(false);
            } catch (...) {
            }
        }
        DadosEntrada.clear();
    });
    // The fields, details and box checked are cleared first, so a failed read leaves nothing to
    // confirm.
    Edit1->clear();
    Edit4->clear();
    LimpaDetalhes(true);
    Invalida();
    DadosEntrada = lido.trimmed();
    Q_ParametoCodigoBarras.Close();
    // The barcode layout is chosen by the length of the read: an 18-character read binds 18.
    Q_ParametoCodigoBarras.Bind(QStringLiteral("campo_chave"), zdb::DataType::Float,
                                Value(static_cast<double>(DadosEntrada.size())));
    Q_ParametoCodigoBarras.Bind(QStringLiteral("coluna_relacionada"), zdb::DataType::String,
                                Value(QString()));
    Q_ParametoCodigoBarras.Open();
    std::vector<IC::ItemCodigoBarras> itens;
    for (Q_ParametoCodigoBarras.First(); !Q_ParametoCodigoBarras.Eof(); Q_ParametoCodigoBarras.Next())
        itens.push_back(
            {Q_ParametoCodigoBarras.FieldByName(QStringLiteral("coluna_relacionada")).AsString(),
             static_cast<int>(Q_ParametoCodigoBarras.FieldByName(QStringLiteral("posicao")).AsInteger()),
             static_cast<int>(
                 Q_ParametoCodigoBarras.FieldByName(QStringLiteral("qtd_digitos")).AsInteger())});
    // No layout for that length: nothing is said and the fields stay cleared.
    if (itens.empty()) return;
    // Nulls are discarded from here until the guard turns it off.
    if (serial) ComPortLeitor->SetDescartaNulos(true);
    const IC::NumeroLido n = IC::DecodificaNumero(DadosEntrada, itens, ImprimeEmpresa());
    if (n.situacao == IC::NumeroLido::Situacao::Invalido) {
        Mensagem(QStringLiteral("Código de barra inválido !"));
        return;
    }
    // Situations other than Lido and Invalido end silently.
    if (n.situacao != IC::NumeroLido::Situacao::Lido) return;
    const QString numero = n.numero.trimmed();
    if (!AbreEtiqueta(numero, CheckBox3->isChecked())) {
        Mensagem(QStringLiteral("Número de Etiqueta inexistente !"));
        return;
    }
    (CheckBox3->isChecked() ? Edit4 : Edit1)->setText(numero);
    MostraDetalhes(Q_Etiqueta, false);
    // The same checks as a number typed.
    if (!ConfereCaixa()) return;
    Som::Tocar(Som::Tipo::Ok);
}

// Looks up what was typed. Skipped after Cancel or while busy, and busy itself for the whole run,
// so its own messages and focus moves do not call it again.
void TF_ImpressaoEtiquetasDetalhe::Edit1Exit() {
    if (cancelou || ocupado_) return;
    ocupado_ = true;
    const auto fim = qScopeGuard([this] { ocupado_ = false; });
    const bool pre = CheckBox3->isChecked();
    const QString digitado = (pre ? Edit4 : Edit1)->text().trimmed();
    // Manual label or pre-label entry; an empty field only clears the details and the box checked.
    if (AdrockRadioButton2->isChecked() && (CheckBox1->isChecked() || pre)) {
        LimpaDetalhes(true);
        Invalida();
        if (digitado.isEmpty()) return;
        // With reader type L the typed text is also decoded as a barcode; that read clears and
        // refills the number fields, and its details are cleared again, but the look-up below
        // still uses the text as typed.
        if (parametroPeriferico.TipoLeitor == u"L") {
            LeituraLeitor(digitado);
            LimpaDetalhes(true);
            Invalida();
        }
        if (!AbreEtiqueta(digitado, pre)) {
            Mensagem(
                pre ? QStringLiteral("Pré-etiqueta não possui produção relacionada.!")
                    : QStringLiteral("Número de Etiqueta inexistente ou já expedida!\rCaso a etiqueta for "
                                     "expedida, utilize a reimpressão."));
            return;
        }
        MostraDetalhes(Q_Etiqueta, true);
        ConfereCaixa();
        return;
    }
    // Otherwise (product mode, or reader mode) the product code is used; an empty one does
    // nothing.
    const QString produto = Edit2->text().trimmed();
    if (produto.isEmpty()) return;
    Invalida();
    LimpaDetalhes(true);
    bool numero = false;
    const double codigo = produto.toDouble(&numero);
    Q_Produto.Close();
    // A code that is not a number binds -1.
    Q_Produto.Bind(QStringLiteral("codigo_produto"), zdb::DataType::Float, Value(numero ? codigo : -1.0));
    Q_Produto.Open();
    const QString recusa = QStringLiteral(
        "Produto inválido ou com caixas já expedidas!\rCaso as caixas forem expedidas, utilize a "
        "reimpressão.");
    if (Q_Produto.IsEmpty()) {
        Mensagem(recusa);
        return;
    }
    MostraDetalhes(Q_Produto, false);
    // The box found is looked up as its number would be, with the same checks: the operation acts on it.
    const QString caixa = Q_Produto.FieldByName(QStringLiteral("numero_caixa")).AsString().trimmed();
    if (!AbreEtiqueta(caixa, false)) {
        Mensagem(recusa);
        return;
    }
    // The box number found is shown in the label field.
    Edit1->setText(caixa);
    ConfereCaixa();
}

// ---- the product and the reasons
// -------------------------------------------------------------------------------

void TF_ImpressaoEtiquetasDetalhe::Pesquisa(QLineEdit* campo, const QString& sql) {
    // ocupado_ is on during the search dialog and set off after, not restored. The field takes the
    // focus first; a cancelled search or a null choice changes nothing.
    ocupado_ = true;
    const auto fim = qScopeGuard([this] { ocupado_ = false; });
    if (FocoCampo::PodeFocar(campo)) campo->setFocus();
    TF_PesquisaGlobal5 dialogo(this);
    Value escolhido;
    if (!dialogo.Open(sql, 1, escolhido, {}, pgWordSearch, 3, 2) || escolhido.isNull()) return;
    // The code chosen is written as floatToText gives it, then the field's leave action runs; for
    // the product it also drops the box checked.
    campo->setText(zdb::floatToText(escolhido.toDouble()));
    if (campo == Edit2) {
        Invalida();
        SaiProduto();
    } else if (campo == edtMotivoEstorno) {
        SaiMotivo(edtMotivoEstorno, lblMotivoEstorno, QStringLiteral("ZORVA_PCP.MOTIVO_ESTORNO_PRODUCAO"),
                  QStringLiteral("ID_MOTIVO_ESTORNO"));
    } else {
        SaiMotivo(Edit3, Label21, QStringLiteral("ZORVA_PCP.MOTIVO_SEGUNDA_VIA"),
                  QStringLiteral("ID_MOTIVO_SEGUNDA_VIA"));
    }
}

void TF_ImpressaoEtiquetasDetalhe::SaiProduto() {
    // An empty read-only product field is left alone; a non-numeric or unknown code clears the
    // description.
    if (Edit2->text().trimmed().isEmpty() && Edit2->isReadOnly()) return;
    bool ok = false;
    const double codigo = Edit2->text().trimmed().toDouble(&ok);
    const Value d = ok ? BuscaValor(QStringLiteral("ZORVA_VEN.PRODUTO"), QStringLiteral("DESCRICAO"),
                                    QStringLiteral("CODIGO_PRODUTO"), QString(), Value(codigo))
                       : Value();
    Label1->setText(d.isNull() ? QString() : d.toString());
}

bool TF_ImpressaoEtiquetasDetalhe::MotivoExiste(const QString& tabela, const QString& coluna,
                                                const QString& codigo) {
    // A code that is not a number never exists; the column is both returned and searched, so any
    // row found counts.
    bool ok = false;
    const double n = codigo.trimmed().toDouble(&ok);
    if (!ok) return false;
    return !BuscaValor(tabela, coluna, coluna, QString(), Value(n)).isNull();
}

void TF_ImpressaoEtiquetasDetalhe::SaiMotivo(QLineEdit* campo, QLabel* descricao, const QString& tabela,
                                             const QString& coluna) {
    // Shows the reason's description, or clears it when the code is not a number or not found.
    bool ok = false;
    const double n = campo->text().trimmed().toDouble(&ok);
    const Value d =
        ok ? BuscaValor(tabela, QStringLiteral("DESCRICAO"), coluna, QString(), Value(n)) : Value();
    descricao->setText(d.isNull() ? QString() : d.toString());
}

// ---- OK, Cancel, the reader's set-up
// --------------------------------------------------------------------------

void TF_ImpressaoEtiquetasDetalhe::ConfirmaClick() {
    // Checks before closing, in this order: for a reversal, a cancelled box that no automatic
    // process generated; then a reason that must be given and exist, the reversal or the
    // second-copy one by origin. Other origins need no reason.
    const bool estorno = origemChamada == u"ESTORNO_PRODUCAO";
    // Shows the refusal and puts the focus on the field at fault, ignoring any error while
    // focusing.
    auto recusa = [this](const QString& t, QLineEdit* campo) {
        Mensagem(t);
        try {
            if (FocoCampo::PodeFocar(campo)) campo->setFocus();
        } catch (...) {
        }
    };
    if (estorno) {
        if (Q_Etiqueta.Active() && !Q_Etiqueta.IsEmpty() &&
            Q_Etiqueta.FieldByName(QStringLiteral("cancelado")).AsInteger() == 1 &&
            Q_Etiqueta.FieldByName(QStringLiteral("pesagem_gerada_processo_autom")).AsInteger() == 0) {
            Mensagem(QStringLiteral("Etiqueta está Cancelada!"));
            return;
        }
        const QString motivo = edtMotivoEstorno->text().trimmed();
        if (motivo.isEmpty()) {
            recusa(QStringLiteral("É necessário informar o motivo do Estorno!"), edtMotivoEstorno);
            return;
        }
        if (!MotivoExiste(QStringLiteral("ZORVA_PCP.MOTIVO_ESTORNO_PRODUCAO"),
                          QStringLiteral("ID_MOTIVO_ESTORNO"), motivo)) {
            recusa(QStringLiteral("O Motivo de Estorno informado(") + motivo +
                       QStringLiteral(") não foi encontrado!"),
                   edtMotivoEstorno);
            return;
        }
    } else if (origemChamada == u"NORMAL") {
        const QString motivo = Edit3->text().trimmed();
        if (motivo.isEmpty()) {
            recusa(QStringLiteral("É necessário informar o motivo!"), Edit3);
            return;
        }
        if (!MotivoExiste(QStringLiteral("ZORVA_PCP.MOTIVO_SEGUNDA_VIA"),
                          QStringLiteral("ID_MOTIVO_SEGUNDA_VIA"), motivo)) {
            recusa(QStringLiteral("O Motivo de Estorno informado(") + motivo +
                       QStringLiteral(") não foi encontrado!"),
                   Edit3);
            return;
        }
    }
    // Leaving the field runs its look-up again: OK closes only on a box that passed it just now.
    LeaveFocusedControl();
    // The look-up just run may have disabled OK; CaixaConferida must also agree before the dialog
    // accepts.
    if (!SpeedButton2->isEnabled() || !CaixaConferida()) return;
    accept();
}

void TF_ImpressaoEtiquetasDetalhe::OkClick() {
    // Runs only with OK enabled, as F5 does.
    if (SpeedButton2->isEnabled()) ConfirmaClick();
}

void TF_ImpressaoEtiquetasDetalhe::CancelClick() {
    // cancelou is set before leaving the field, so the look-up that focus-out would run returns at
    // once.
    cancelou = true;
    LeaveFocusedControl();
    reject();
}

void TF_ImpressaoEtiquetasDetalhe::B_ConfigScannerClick() {
    // Opens only from an enabled, shown button with a serial reader.
    if (!B_ConfigScanner->isEnabled() || B_ConfigScanner->isHidden() ||
        parametroPeriferico.TipoLeitor != u"S")
        return;
    // The port stays closed while the set-up dialog is open.
    FecharDispositivo(ComPortLeitor);
    QDialog d(this);
    d.setObjectName(QStringLiteral("F_ConfiguraLeitor"));
    d.setWindowTitle(QStringLiteral("Configurar Leitor"));
    auto* form = new QFormLayout(&d);
    auto* porta = new QLineEdit(ComPortLeitor->Porta(), &d);
    porta->setObjectName(QStringLiteral("edtPorta"));
    auto* velocidade = new QComboBox(&d);
    velocidade->setObjectName(QStringLiteral("cmbVelocidade"));
    for (int v : {1200, 2400, 4800, 9600, 14400, 19200, 38400, 57600, 115200})
        velocidade->addItem(QString::number(v), v);
    // The current speed is preselected, e.g. 9600 picks index 3; a speed not in the list picks the
    // first.
    velocidade->setCurrentIndex(qMax(0, velocidade->findData(static_cast<int>(ComPortLeitor->baudRate()))));
    form->addRow(QStringLiteral("Porta"), porta);
    form->addRow(QStringLiteral("Velocidade"), velocidade);
    auto* botoes = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    form->addRow(botoes);
    connect(botoes, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    connect(botoes, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    if (d.exec() == QDialog::Accepted) {
        ComPortLeitor->SetPorta(porta->text().trimmed());
        ComPortLeitor->setBaudRate(velocidade->currentData().toInt());
        // Saved to PORT.INI only on OK; the port is reopened and the splitter reattached either
        // way.
        GravarConfiguracaoPorta(ComPortLeitor, QString(), QStringLiteral("PORT.INI"));
    }
    if (ComPortLeitor->Abrir()) ComPortLeitor->LimparBuffers();
    DataPacketLeitor->SetComPort(ComPortLeitor);
    ComLed3->DefinirCor(ComPortLeitor->isOpen() ? QColor(46, 204, 64) : QColor(229, 57, 53));
}

// ---- keys and leaving fields
// -----------------------------------------------------------------------------------

bool TF_ImpressaoEtiquetasDetalhe::eventFilter(QObject* watched, QEvent* event) {
    auto* w = qobject_cast<QWidget*>(watched);
    // Keys count only for this dialog and its children.
    const bool meu = w && (w == this || isAncestorOf(w));
    if (meu && event->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(event)->key();
        switch (k) {
            case Qt::Key_F5:
                // F5 is consumed even while OK is disabled.
                if (SpeedButton2->isEnabled()) Guarded(this, [this] { ConfirmaClick(); });
                return true;
            case Qt::Key_F4:
                Guarded(this, [this] { CancelClick(); });
                return true;
            case Qt::Key_F9:
                Guarded(this, [this] { Edit1Exit(); });
                return true;
            case Qt::Key_F8:
                Guarded(this, [this] { B_ConfigScannerClick(); });
                return true;
            // F3 opens the search of the product field (only when editable) or of a reason field;
            // in any other field the key passes on.
            case Qt::Key_F3:
                if (watched == Edit2 && !Edit2->isReadOnly()) {
                    SpeedButton5->click();
                    return true;
                }
                if (watched == edtMotivoEstorno) {
                    btnMotivoEstorno->click();
                    return true;
                }
                if (watched == Edit3) {
                    SpeedButton6->click();
                    return true;
                }
                break;
            default:
                break;
        }
    }
    if ((watched == AdrockRadioButton1 || watched == AdrockRadioButton2) &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        // The entry mode in focus is written in red.
        QPalette p = w->palette();
        p.setColor(QPalette::WindowText,
                   event->type() == QEvent::FocusIn ? QColor(Qt::red) : QColor(Qt::black));
        w->setPalette(p);
    }
    // A focus-out while busy is ignored, so messages and searches opened by a look-up do not start
    // another.
    if (event->type() == QEvent::FocusOut && meu && !ocupado_) {
        const Qt::FocusReason motivo = static_cast<QFocusEvent*>(event)->reason();
        // Another window taking the focus (a message, the search, a menu) is no leaving of the field.
        if (motivo != Qt::ActiveWindowFocusReason && motivo != Qt::PopupFocusReason) {
            // Leaving a number field runs its look-up; the product and reason fields only refresh
            // their description.
            if (watched == Edit1 || watched == Edit4) {
                Guarded(this, [this] { Edit1Exit(); });
            } else if (watched == Edit2) {
                Guarded(this, [this] { SaiProduto(); });
            } else if (watched == edtMotivoEstorno) {
                Guarded(this, [this] {
                    SaiMotivo(edtMotivoEstorno, lblMotivoEstorno,
                              QStringLiteral("ZORVA_PCP.MOTIVO_ESTORNO_PRODUCAO"),
                              QStringLiteral("ID_MOTIVO_ESTORNO"));
                });
            } else if (watched == Edit3) {
                Guarded(this, [this] {
                    SaiMotivo(Edit3, Label21, QStringLiteral("ZORVA_PCP.MOTIVO_SEGUNDA_VIA"),
                              QStringLiteral("ID_MOTIVO_SEGUNDA_VIA"));
                });
            }
        }
    }
    // Every event not consumed above goes on to the base filter.
    return TFilter5::eventFilter(watched, event);
}
