/*
 * Sends graphic package files to the label printer, in two modal dialogs. The package dialog loads
 * every package, pre-marks the ones the order's layouts use, and lists those layouts. Its
 * "Arquivos" button checks the printer port, collects the files of the checked packages and opens
 * the send dialog. The send dialog gives the checked files, with their row numbers, to grf::Envio
 * and updates each row and the progress bar on every Enviado signal until Terminou. On the station
 * form, the GRF button is visible only when the current order needs packages, and a click opens
 * the package dialog with that order's layouts.
 */
#include "U_ImpressaoEtiquetaInternaGRF.h"

#include "DataModule.h"
#include "Mensagens.h"
#include "ModuleErrors.h"
#include "Ordens.h"
#include "SaidaImpressora.h"
#include "Sessao.h"
#include "U_ImpressaoEtiquetas.h"
#include "U_PortaImpressao.h"

#include <QCloseEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton* botaoFerramenta(TF_Single_Form5* tela, const char* nome, const QString& texto,
                             const QString& dica) {
    // The button is only created, parented to the toolbar; the caller places it.
    auto* b = new QToolButton(tela->ToolBar1);
    b->setObjectName(QString::fromLatin1(nome));
    b->setText(texto);
    b->setToolTip(dica);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

QTableWidget* grade(QWidget* dono, const char* nome, const QStringList& colunas) {
    // The column count comes from the header list; rows are selected whole and never edited in
    // place.
    auto* g = new QTableWidget(0, static_cast<int>(colunas.size()), dono);
    g->setObjectName(QString::fromLatin1(nome));
    g->setHorizontalHeaderLabels(colunas);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->hide();
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

QTableWidgetItem* marca(bool marcado) {
    auto* i = new QTableWidgetItem;
    // The cell's only use is its checkbox: the user can toggle it but cannot edit any text.
    i->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    i->setCheckState(marcado ? Qt::Checked : Qt::Unchecked);
    return i;
}

QTableWidgetItem* texto(const QString& t) {
    auto* i = new QTableWidgetItem(t);
    i->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return i;
}

QString numero(double v) {
    // Ids are doubles shown without decimals, e.g. 42.0 becomes "42".
    return QString::number(v, 'f', 0);
}

}  // namespace

// ---- packages
// ----------------------------------------------------------------------------------------------------

TF_ImpressaoEtiquetaInternaGRF::TF_ImpressaoEtiquetaInternaGRF(std::vector<double> layouts, QWidget* parent)
    : TF_Single_Form5(parent), layouts_(std::move(layouts)) {
    setObjectName(QStringLiteral("F_ImpressaoEtiquetaInternaGRF"));
    setWindowTitle(QStringLiteral("Selecionar Pacotes GRF"));
    btnConfirmar = botaoFerramenta(this, "btnConfirmar", QStringLiteral("&Arquivos"),
                                   QStringLiteral("Envia .GRF para a Impressora"));
    btnPorta =
        botaoFerramenta(this, "btnPorta", QStringLiteral("&Porta"), QStringLiteral("Porta Impressora"));
    // The new buttons go in front of the toolbar's first existing action.
    QAction* antes = ToolBar1->actions().value(0);
    ToolBar1->insertWidget(antes, btnConfirmar);
    ToolBar1->insertWidget(antes, btnPorta);

    PageControl1 = new QTabWidget(Corpo);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    auto* abaPacotes = new QWidget(PageControl1);
    auto* v = new QVBoxLayout(abaPacotes);
    grdGRF = grade(abaPacotes, "grdGRF",
                   {QString(), QStringLiteral("Código Pacote"), QStringLiteral("Descrição Pacote")});
    v->addWidget(grdGRF);
    auto* botoes = new QHBoxLayout;
    b_SelecionarTodos = new QPushButton(QStringLiteral("Selecionar Todos"), abaPacotes);
    b_SelecionarTodos->setObjectName(QStringLiteral("b_SelecionarTodos"));
    b_DesmarcarTodos = new QPushButton(QStringLiteral("Desmarcar Todos"), abaPacotes);
    b_DesmarcarTodos->setObjectName(QStringLiteral("b_DesmarcarTodos"));
    b_InverterSelecao = new QPushButton(QStringLiteral("Inverter Seleção"), abaPacotes);
    b_InverterSelecao->setObjectName(QStringLiteral("b_InverterSelecao"));
    for (QPushButton* b : {b_SelecionarTodos, b_DesmarcarTodos, b_InverterSelecao}) botoes->addWidget(b);
    botoes->addStretch();
    v->addLayout(botoes);
    PageControl1->addTab(abaPacotes, QStringLiteral("Pacotes"));
    auto* abaLayouts = new QWidget(PageControl1);
    auto* vl = new QVBoxLayout(abaLayouts);
    grdLayout = grade(abaLayouts, "grdLayout", {QStringLiteral("Código"), QStringLiteral("Descrição")});
    vl->addWidget(grdLayout);
    PageControl1->addTab(abaLayouts, QStringLiteral("Layouts Utilizados"));
    CorpoLayout->addWidget(PageControl1);
    resize(640, 420);

    // Every bulk button first copies the checkboxes into pacotes_ so no click is lost, then
    // applies the grf function and redraws the grid.
    auto acao = [this](void (*f)(std::vector<grf::Pacote>&)) {
        return [this, f] {
            LePacotes();
            f(pacotes_);
            MostraPacotes();
        };
    };
    connect(b_SelecionarTodos, &QPushButton::clicked, this, acao(grf::SelecionaTodos));
    connect(b_DesmarcarTodos, &QPushButton::clicked, this, acao(grf::DesmarcaTodos));
    connect(b_InverterSelecao, &QPushButton::clicked, this, acao(grf::InverteSelecao));
    // Each toggle is copied into pacotes_ at once. MostraPacotes blocks this signal, so a redraw
    // does not feed back here.
    connect(grdGRF, &QTableWidget::itemChanged, this, [this](QTableWidgetItem*) { LePacotes(); });
    connect(btnPorta, &QToolButton::clicked, this, [this] {
        // The port dialog is modal; Confirma reads the chosen port from its ini file later.
        TF_PortaImpressao porta(this);
        porta.exec();
    });
    connect(btnConfirmar, &QToolButton::clicked, this, [this] { Guarded(this, [this] { Confirma(); }); });
}

void TF_ImpressaoEtiquetaInternaGRF::showEvent(QShowEvent* event) {
    TF_Single_Form5::showEvent(event);
    // Loading happens on the first show only, so showing the dialog again keeps the operator's
    // marks. Guarded runs Carrega and receives what it throws.
    if (carregado_) return;
    carregado_ = true;
    Guarded(this, [this] { Carrega(); });
}

void TF_ImpressaoEtiquetaInternaGRF::Carrega() {
    zdb::Database& db = ModuleDatabase();
    pacotes_ = grf::Pacotes(db);
    // The packages the order's layouts need come chosen.
    grf::PreMarca(pacotes_, grf::PacotesDosLayouts(db, layouts_));
    MostraPacotes();
    const std::vector<grf::Layout> layouts = grf::Layouts(db, layouts_);
    grdLayout->setRowCount(static_cast<int>(layouts.size()));
    for (int i = 0; i < static_cast<int>(layouts.size()); ++i) {
        grdLayout->setItem(i, 0, texto(numero(layouts[i].id)));
        grdLayout->setItem(i, 1, texto(layouts[i].descricao));
    }
    // With no packages at all, "Arquivos" stays disabled.
    btnConfirmar->setEnabled(!pacotes_.empty());
    PageControl1->setCurrentIndex(0);
}

void TF_ImpressaoEtiquetaInternaGRF::MostraPacotes() {
    // Without the blocker, each setItem would emit itemChanged and LePacotes would read a
    // half-built table.
    const QSignalBlocker bloqueio(grdGRF);
    grdGRF->setRowCount(static_cast<int>(pacotes_.size()));
    for (int i = 0; i < static_cast<int>(pacotes_.size()); ++i) {
        grdGRF->setItem(i, 0, marca(pacotes_[i].selecionado));
        grdGRF->setItem(i, 1, texto(numero(pacotes_[i].id)));
        grdGRF->setItem(i, 2, texto(pacotes_[i].descricao));
    }
}

void TF_ImpressaoEtiquetaInternaGRF::LePacotes() {
    // The loop stops at the shorter of the list and the grid.
    for (int i = 0; i < static_cast<int>(pacotes_.size()) && i < grdGRF->rowCount(); ++i)
        if (QTableWidgetItem* m = grdGRF->item(i, 0))
            pacotes_[i].selecionado = m->checkState() == Qt::Checked;
}

void TF_ImpressaoEtiquetaInternaGRF::Confirma() {
    LePacotes();
    const QString ini = CaminhoPortaImpressaoIni();
    // Sending needs the ini file written by the port dialog. With none, the operator sees an error
    // and nothing is sent.
    if (ini.isEmpty() || !QFile::exists(ini)) {
        Mensagens::Erro(this, QStringLiteral("A porta de impressão não foi selecionada!"));
        return;
    }
    const QString porta = LePortaImpressaoIni();
    // Checked packages that have no files add nothing, so checked packages can still give an empty
    // list here.
    std::vector<grf::Arquivo> arquivos = grf::ArquivosDosPacotes(ModuleDatabase(), grf::Escolhidos(pacotes_));
    if (arquivos.empty()) {
        Mensagens::Aviso(this, QStringLiteral("É Necessário selecionar ao menos um pacote com arquivo!"));
        return;
    }
    // The send dialog takes over the file list and runs modal until it is closed.
    TF_ImpressaoEtiquetaInternaGRF_Enviar envio(std::move(arquivos), porta, this);
    envio.exec();
}

// ---- files
// -------------------------------------------------------------------------------------------------------

TF_ImpressaoEtiquetaInternaGRF_Enviar::TF_ImpressaoEtiquetaInternaGRF_Enviar(
    std::vector<grf::Arquivo> arquivos, QString porta, QWidget* parent)
    : TF_Single_Form5(parent), arquivos_(std::move(arquivos)), porta_(std::move(porta)) {
    setObjectName(QStringLiteral("F_ImpressaoEtiquetaInternaGRF_Enviar"));
    setWindowTitle(QStringLiteral("Selecionar Arquivos"));
    btnConfirmar = botaoFerramenta(this, "btnConfirmar", QStringLiteral("&Enviar"),
                                   QStringLiteral("Envia os arquivos para a Impressora"));
    ToolBar1->insertWidget(ToolBar1->actions().value(0), btnConfirmar);
    grdGRFItem = grade(Corpo, "grdGRFItem",
                       {QString(), QStringLiteral("Arquivo GRF"), QStringLiteral("ID"),
                        QStringLiteral("Pacote"), QStringLiteral("Status")});
    CorpoLayout->addWidget(grdGRFItem, 3);
    Progresso = new QProgressBar(Corpo);
    Progresso->setObjectName(QStringLiteral("Progresso"));
    // The bar shows 0 of 1 until the first send sets the real range.
    Progresso->setRange(0, 1);
    Progresso->setValue(0);
    CorpoLayout->addWidget(Progresso);
    Memo1 = new QPlainTextEdit(Corpo);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    CorpoLayout->addWidget(Memo1, 2);
    resize(720, 480);
    // The grid is filled before its itemChanged is connected.
    Mostra();
    connect(grdGRFItem, &QTableWidget::itemChanged, this, [this](QTableWidgetItem*) { LeMarcas(); });
    connect(btnConfirmar, &QToolButton::clicked, this, [this] { Guarded(this, [this] { Envia(); }); });
}

TF_ImpressaoEtiquetaInternaGRF_Enviar::~TF_ImpressaoEtiquetaInternaGRF_Enviar() = default;

bool TF_ImpressaoEtiquetaInternaGRF_Enviar::Enviando() const {
    // Returns false before the first send, while envio_ is still null.
    return envio_ && envio_->Enviando();
}

void TF_ImpressaoEtiquetaInternaGRF_Enviar::Mostra() {
    const QSignalBlocker bloqueio(grdGRFItem);
    grdGRFItem->setRowCount(static_cast<int>(arquivos_.size()));
    for (int i = 0; i < static_cast<int>(arquivos_.size()); ++i) {
        const grf::Arquivo& a = arquivos_[i];
        grdGRFItem->setItem(i, 0, marca(a.selecionado));
        grdGRFItem->setItem(i, 1, texto(a.nome));
        grdGRFItem->setItem(i, 2, texto(numero(a.id)));
        grdGRFItem->setItem(i, 3, texto(a.descricaoPacote));
        grdGRFItem->setItem(i, 4, texto(a.status));
    }
}

void TF_ImpressaoEtiquetaInternaGRF_Enviar::LeMarcas() {
    // Marks are not read while sending; the grid is disabled then in any case.
    if (Enviando()) return;
    for (int i = 0; i < static_cast<int>(arquivos_.size()) && i < grdGRFItem->rowCount(); ++i)
        if (QTableWidgetItem* m = grdGRFItem->item(i, 0))
            arquivos_[i].selecionado = m->checkState() == Qt::Checked;
}

void TF_ImpressaoEtiquetaInternaGRF_Enviar::Envia() {
    if (Enviando()) return;
    LeMarcas();
    Memo1->clear();
    // Each chosen file keeps its row index so Enviado can update the right row. For example, with
    // rows 0 and 2 checked the list is {(0, a), (2, c)}.
    std::vector<std::pair<int, grf::Arquivo>> escolhidos;
    for (int i = 0; i < static_cast<int>(arquivos_.size()); ++i)
        if (arquivos_[i].selecionado) escolhidos.emplace_back(i, arquivos_[i]);
    if (escolhidos.empty()) {
        Mensagens::Aviso(this, QStringLiteral("É Necessário selecionar ao menos um arquivo!"));
        return;
    }
    // envio_ is created on the first send and reused afterwards, so its signals are connected only
    // once.
    if (!envio_) {
        envio_ = std::make_unique<grf::Envio>(ModuleDatabase(), porta_, NomeEstacao());
        connect(envio_.get(), &grf::Envio::Enviado, this,
                [this](int indice, const grf::Resultado& r, int feitos, int total) {
                    Enviado(indice, r, feitos, total);
                });
        connect(envio_.get(), &grf::Envio::Terminou, this, [this](int falhas) { Terminou(falhas); });
    }
    Progresso->setRange(0, static_cast<int>(escolhidos.size()));
    Progresso->setValue(0);
    btnConfirmar->setEnabled(false);
    // Sending, exiting and changing marks stay disabled until Terminou turns them back on.
    B_Sair->setEnabled(false);
    grdGRFItem->setEnabled(false);
    envio_->Inicia(std::move(escolhidos));
}

void TF_ImpressaoEtiquetaInternaGRF_Enviar::Enviado(int indice, const grf::Resultado& r, int feitos,
                                                    int total) {
    Memo1->appendPlainText(r.linha);
    // An index outside the list is ignored for the grid, but its line is still logged and the
    // progress bar still moves.
    if (indice >= 0 && indice < static_cast<int>(arquivos_.size())) {
        grf::Arquivo& a = arquivos_[indice];
        a.status = r.status;
        // A sent file is unchecked, so pressing "Enviar" again sends only the files still checked,
        // e.g. the one failure out of three.
        if (r.enviado) a.selecionado = false;
        const QSignalBlocker bloqueio(grdGRFItem);
        if (QTableWidgetItem* m = grdGRFItem->item(indice, 0))
            m->setCheckState(a.selecionado ? Qt::Checked : Qt::Unchecked);
        if (QTableWidgetItem* s = grdGRFItem->item(indice, 4)) s->setText(a.status);
    }
    // The range is set from each report's total, e.g. feitos 2 of total 5 shows 40%.
    Progresso->setRange(0, total);
    Progresso->setValue(feitos);
}

void TF_ImpressaoEtiquetaInternaGRF_Enviar::Terminou(int falhas) {
    btnConfirmar->setEnabled(true);
    B_Sair->setEnabled(true);
    grdGRFItem->setEnabled(true);
    if (grdGRFItem->rowCount() > 0) grdGRFItem->selectRow(0);
    if (falhas > 0)
        Mensagens::Aviso(this, QStringLiteral("Procedimento de Envio concluído com falhas, verifique e tente "
                                              "novamente!"));
    else
        Mensagens::Show({MessageRequest::Kind::Information,
                         QStringLiteral("Informação"),
                         QStringLiteral("Procedimento de Envio concluído!"),
                         0,
                         {},
                         {QStringLiteral("OK")},
                         this});
    // The signal is emitted only after the operator closes the message.
    Q_EMIT EnvioConcluido(falhas);
}

void TF_ImpressaoEtiquetaInternaGRF_Enviar::reject() {
    // Never closed while files are on their way: the send ends first.
    if (Enviando()) return;
    TF_Single_Form5::reject();
}

void TF_ImpressaoEtiquetaInternaGRF_Enviar::closeEvent(QCloseEvent* event) {
    // Closing through the title bar is refused in the same way while files are being sent.
    if (Enviando()) {
        event->ignore();
        return;
    }
    TF_Single_Form5::closeEvent(event);
}

// ---- the station form's button
// ---------------------------------------------------------------------------------

void TF_ImpressaoEtiquetas::AtualizaBotaoGrf() {
    // The button stays hidden when there is no order (id ≤ 0) or when the query throws; the error
    // is only logged.
    const double ordem = Ordens().IdTabelaPcp();
    bool precisa = false;
    if (ordem > 0) {
        try {
            precisa = grf::OrdemPrecisaPacotes(ModuleDatabase(), ordem,
                                               Linha(QStringLiteral("CODIGO_EMPRESA")).toDouble());
        } catch (const std::exception& ex) {
            qWarning("graphic packages of order %.0f: %s", ordem, ex.what());
        }
    }
    btnCarregarGRF->setVisible(precisa);
}

void TF_ImpressaoEtiquetas::btnCarregarGRFClick() {
    const double ordem = Ordens().IdTabelaPcp();
    // With no current order the click does nothing.
    if (ordem <= 0) return;
    // The dialog gets the order's layouts for the company in the station's CODIGO_EMPRESA and runs
    // modal.
    TF_ImpressaoEtiquetaInternaGRF tela(
        grf::LayoutsDaOrdem(ModuleDatabase(), ordem, Linha(QStringLiteral("CODIGO_EMPRESA")).toDouble()),
        this);
    tela.exec();
}
