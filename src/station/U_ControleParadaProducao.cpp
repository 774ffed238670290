// The stop screen: the stop row opened and closed, the idle monitor, the stopwatch, the category and reason
// tiles.

#include "U_ControleParadaProducao.h"

#include "DataModule.h"
#include "Mensagens.h"
#include "ModuleErrors.h"
#include "RegrasOrdem.h"
#include "Sessao.h"
#include "U_ImpressaoEtiquetas.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

using RegrasParada::TPrograma;

namespace {

// The tiles' colours: pale red at rest (blue CE, green CE, red FF), the workspace grey while pressed, yellow
// once chosen.
const char* kRepouso = "#FFCECE";
// PintaBlocos chooses only between kEscolhido and kRepouso. kPressionado is used only by
// efeitoBotoes.
const char* kPressionado = "#ABABAB";
const char* kEscolhido = "#FFFF00";
// How long a pressed tile shows it was pressed.
constexpr int kEfeitoMs = 150;

// A function-local static holds the application-ending callback, shared by every instance. It is
// empty until DefineEncerramentoAplicacao sets it.
std::function<void()>& encerramento() {
    static std::function<void()> f;
    return f;
}

// Sets the size in pixels, not points. Bold is set either way, so `negrito` false clears any
// inherited bold.
void fonte(QWidget* w, int pixels, bool negrito = false) {
    QFont f = w->font();
    f.setPixelSize(pixels);
    f.setBold(negrito);
    w->setFont(f);
}

// Puts a caption and a value on one grid row (caption in column 0, value in column 1). It returns
// the value label for MostraDados to fill.
QLabel* dado(QWidget* pai, QGridLayout* g, int linha, const QString& titulo, const char* nome) {
    auto* t = new QLabel(titulo, pai);
    fonte(t, 16);
    auto* v = new QLabel(pai);
    v->setObjectName(QString::fromLatin1(nome));
    fonte(v, 18, true);
    g->addWidget(t, linha, 0);
    g->addWidget(v, linha, 1);
    return v;
}

// The whole style sheet is replaced on each call, so the last colour set wins. Every tile keeps
// black text, a grey border and padding.
void cor(QPushButton* b, const char* fundo) {
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: black; border: 1px solid #808080; "
                                    "padding: 8px; }")
                         .arg(QString::fromLatin1(fundo)));
}

}  // namespace

void TF_ControleParadaProducao::DefineEncerramentoAplicacao(std::function<void()> encerra) {
    // Any earlier callback is replaced. EncerraAplicacao calls the one set here.
    encerramento() = std::move(encerra);
}

TF_ControleParadaProducao::TF_ControleParadaProducao(QWidget* estacao)
    : TF_Single_Form5(estacao), regras_(ModuleDatabase()), monitor_(this) {
    setObjectName(QStringLiteral("F_ControleParadaProducao"));
    setWindowTitle(QStringLiteral("Controle Parada Produção"));
    // A frameless modal dialog. Exibe makes it full screen each time it is shown.
    setWindowFlag(Qt::FramelessWindowHint, true);
    setModal(true);
    // With B_Sair hidden, the screen closes only through Voltar (close, which reaches `done`) or
    // Logoff.
    B_Sair->hide();
    B_Logoff = new QPushButton(QStringLiteral("&Logoff"), ToolBar1);
    B_Logoff->setObjectName(QStringLiteral("B_Logoff"));
    B_Logoff->setToolTip(QStringLiteral("Logoff na aplicação"));
    B_Logoff->setAutoDefault(false);
    ToolBar1->addWidget(B_Logoff);
    SpeedButton1 = new QPushButton(QStringLiteral("&Voltar"), ToolBar1);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setToolTip(QStringLiteral("Fechar a tela"));
    SpeedButton1->setAutoDefault(false);
    ToolBar1->addWidget(SpeedButton1);

    auto* titulo = new QLabel(QStringLiteral("Estação de Trabalho Parada"), Corpo);
    titulo->setObjectName(QStringLiteral("pnlTitulo"));
    titulo->setAlignment(Qt::AlignCenter);
    titulo->setStyleSheet(QStringLiteral("QLabel { background: #C62828; color: white; padding: 8px; }"));
    fonte(titulo, 28, true);
    CorpoLayout->addWidget(titulo);

    auto* dados = new QFrame(Corpo);
    dados->setObjectName(QStringLiteral("pnlDados"));
    dados->setFrameShape(QFrame::StyledPanel);
    auto* g = new QGridLayout(dados);
    lblOperador = dado(dados, g, 0, QStringLiteral("Operador"), "lblOperador");
    lblEstacao = dado(dados, g, 1, QStringLiteral("Estação de Trabalho"), "lblEstacao");
    lblLinha = dado(dados, g, 2, QStringLiteral("Linha de Produção"), "lblLinha");
    lblParadoDesde = dado(dados, g, 3, QStringLiteral("Parado desde"), "lblParadoDesde");
    lblCronometro = new QLabel(QStringLiteral("00:00:00"), dados);
    lblCronometro->setObjectName(QStringLiteral("lblCronometro"));
    lblCronometro->setAlignment(Qt::AlignCenter);
    fonte(lblCronometro, 48, true);
    // The stopwatch spans the four data rows in column 2. Column 1, the values, takes the spare
    // width.
    g->addWidget(lblCronometro, 0, 2, 4, 1);
    g->setColumnStretch(1, 1);
    CorpoLayout->addWidget(dados);

    auto* grades = new QHBoxLayout;
    auto* rolagem1 = new QScrollArea(Corpo);
    rolagem1->setWidgetResizable(true);
    DBCtrlGrid1 = new QWidget(rolagem1);
    DBCtrlGrid1->setObjectName(QStringLiteral("DBCtrlGrid1"));
    layoutCategorias_ = new QVBoxLayout(DBCtrlGrid1);
    rolagem1->setWidget(DBCtrlGrid1);
    auto* rolagem2 = new QScrollArea(Corpo);
    rolagem2->setWidgetResizable(true);
    DBCtrlGrid2 = new QWidget(rolagem2);
    DBCtrlGrid2->setObjectName(QStringLiteral("DBCtrlGrid2"));
    layoutMotivos_ = new QGridLayout(DBCtrlGrid2);
    rolagem2->setWidget(DBCtrlGrid2);
    grades->addWidget(rolagem1, 1);
    // Categories get one quarter of the width and reasons three quarters (stretch 1:3).
    grades->addWidget(rolagem2, 3);
    CorpoLayout->addLayout(grades, 1);

    cronoTimer = new QTimer(this);
    cronoTimer->setObjectName(QStringLiteral("cronoTimer"));
    // The timer ticks each second while the screen is shown. showEvent starts it; hideEvent and
    // `done` stop it.
    cronoTimer->setInterval(1000);
    connect(cronoTimer, &QTimer::timeout, this, [this] { cronoTimerTimer(); });
    connect(&monitor_, &MonitorOcioso::Ocioso, this,
            [this] { Guarded(this, [this] { TimerOciosoTimer(); }); });
    // For a visible dialog, `close()` goes through reject to the overridden `done`, so Voltar is
    // held to the same reason check.
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { close(); });
    connect(B_Logoff, &QPushButton::clicked, this, [this] { Guarded(this, [this] { B_LogoffClick(); }); });
}

TF_ControleParadaProducao::~TF_ControleParadaProducao() {
    // The idle monitor is stopped when the screen is destroyed.
    monitor_.Para();
}

// ---- what the station calls
// ---------------------------------------------------------------------------------------------

void TF_ControleParadaProducao::gerenciarParada(TPrograma programa, double linhaProducaoDefault) {
    // The trimmed name is the key for every stop looked up or recorded for this terminal.
    nomeTerminal = NomeEstacao().trimmed();
    programaAtivo = programa;
    vIdLinhaProducaoAtiva = linhaProducaoDefault;
    monitor_.DefineIntervalo(regras_.IntervaloOcioso(EmpresaAtual().toDouble()));
    // The company's idle interval is set and the monitor started on every call.
    monitor_.Inicia();
    std::optional<RegrasParada::Parada> aberta = regras_.ParadaAberta(nomeTerminal);
    if (!aberta) return;
    // A stop left open: the operator now at the station answers for it.
    regras_.Adota(*aberta, UsuarioAtual());
    parada_ = aberta;
    dataInicial = aberta->inicio;
    pendente_ = true;
}

bool TF_ControleParadaProducao::ExibeParadaPendente() {
    // The flag is cleared before `parada_` is checked, so the pending stop is offered once: a
    // second call returns false.
    if (!pendente_) return false;
    pendente_ = false;
    if (!parada_) return false;
    Exibe();
    return true;
}

void TF_ControleParadaProducao::ativaParadaProducao() {
    // Ignored while the screen is already up. A manual stop is dated now, while an idle stop is
    // backdated.
    if (mostrando_) return;
    dataInicial = Relogio::Servidor();
    registraParada(true);
}

void TF_ControleParadaProducao::atualizaLinhaProducao(double novaLinha) {
    vIdLinhaProducaoAtiva = novaLinha;
    // A line change counts as activity, so the idle period starts again.
    monitor_.Atividade();
}

void TF_ControleParadaProducao::setIdTabelaPCP(double idTabelaPCP) {
    vIdTabelaPCP = idTabelaPCP;
}

bool TF_ControleParadaProducao::PodeParar() const {
    const auto* estacao = qobject_cast<const TF_ImpressaoEtiquetas*>(parentWidget());
    // With no station as parent, stops are always allowed. While the station is closing, none are.
    return !estacao || !estacao->Fechando();
}

// The station stood idle for a whole interval: a stop dated from the start of the idle period, recorded only
// when the terminal has an order to record it against (silently otherwise).
void TF_ControleParadaProducao::TimerOciosoTimer() {
    if (mostrando_ || !PodeParar()) return;
    // The interval is in milliseconds. Example: an interval of 300000 ms that runs out at 10:05:00
    // dates the stop 10:00:00.
    dataInicial = Relogio::Servidor().addMSecs(-monitor_.Intervalo());
    registraParada(false);
}

void TF_ControleParadaProducao::registraParada(bool avisaSemOrdem) {
    // Checked here as well because ativaParadaProducao calls this without checking first.
    if (!PodeParar()) return;
    // "Today" is the production day: after midnight, before the company's day starts, the boxes of the night
    // belong to the day before.
    const std::optional<RegrasParada::OrdemAtiva> ordem =
        regras_.OrdemAtivaDoTerminal(programaAtivo, nomeTerminal, vIdLinhaProducaoAtiva, vIdTabelaPCP,
                                     RegrasOrdem::DiaProducaoAtual(EmpresaAtual().toDouble()));
    if (!ordem) {
        // The operator is warned only for a manual stop. The idle timer passes false.
        if (avisaSemOrdem)
            Mensagens::Aviso(parentWidget() ? parentWidget() : this,
                             QStringLiteral("ATENÇÃO! Não existe Ordem de Produção Ativa."));
        return;
    }
    try {
        // A stop of this station still open (closed without its reason being recorded) is the one shown: a
        // station has one stop open at a time.
        if (std::optional<RegrasParada::Parada> aberta = regras_.ParadaAberta(nomeTerminal)) {
            parada_ = aberta;
            dataInicial = aberta->inicio;
        } else {
            // A new row is recorded only when no stop is open. It is dated with the `dataInicial`
            // set by the caller.
            parada_ = regras_.Registra(programaAtivo, nomeTerminal, *ordem, dataInicial, UsuarioAtual(),
                                       EmpresaAtual().toDouble());
        }
    } catch (const std::exception& e) {
        // Any std::exception from the lookup or the insert is logged and the operator told. The
        // screen is not shown.
        qWarning("stop not recorded: %s", e.what());
        Mensagens::Aviso(parentWidget() ? parentWidget() : this,
                         QStringLiteral("Erro na inserção da Parada!"));
        return;
    }
    Exibe();
}

void TF_ControleParadaProducao::Exibe() {
    // The choices are cleared on each showing, so every stop needs its own category and reason.
    vUltimaCategoriaParadaSelecionada = 0;
    vUltimoMotivoParadaSelecioado = 0;
    categoriaMostrada_ = 0;
    fechamentoForcado_ = false;
    logoff_ = false;
    MostraDados();
    MontaCategorias();
    MontaMotivos();
    mostrando_ = true;
    setWindowState(windowState() | Qt::WindowFullScreen);
    // `exec` blocks until `done` closes the dialog. Meanwhile `mostrando_` makes a manual stop or
    // an idle timeout do nothing.
    exec();
    mostrando_ = false;
    // The idle period starts when the stop ends.
    monitor_.Atividade();
    // LogoffConfirmado is emitted only after the dialog has closed.
    if (logoff_) Q_EMIT LogoffConfirmado();
}

void TF_ControleParadaProducao::MostraDados() {
    if (!parada_) return;
    lblOperador->setText(parada_->operador);
    // Shows the station's description, or the terminal's name when there is none.
    lblEstacao->setText(parada_->descricaoEstacao.isEmpty() ? parada_->estacaoTrabalho
                                                            : parada_->descricaoEstacao);
    lblLinha->setText(parada_->descricaoLinha);
    lblParadoDesde->setText(parada_->inicio.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
}

// ---- the tiles
// ---------------------------------------------------------------------------------------------------------

void TF_ControleParadaProducao::MontaCategorias() {
    // The old tiles go through deleteLater, so they are deleted once control is back in the event
    // loop.
    for (QPushButton* b : blocosCategoria_) b->deleteLater();
    blocosCategoria_.clear();
    categorias_ = regras_.Categorias();
    bool mostradaExiste = false;
    bool escolhidaExiste = false;
    for (const RegrasParada::Item& c : categorias_) {
        auto* b = new QPushButton(c.descricao, DBCtrlGrid1);
        b->setObjectName(QStringLiteral("lblDescricaoCategoriaParada"));
        b->setProperty("id", c.id);
        b->setAutoDefault(false);
        b->setMinimumHeight(56);
        fonte(b, 18, true);
        layoutCategorias_->addWidget(b);
        blocosCategoria_.push_back(b);
        const double id = c.id;
        connect(b, &QPushButton::clicked, this, [this, b, id] {
            efeitoBotoes(b);
            EscolheCategoria(id);
        });
        // Notes whether the category shown and the one chosen are still in the new list.
        mostradaExiste = mostradaExiste || id == categoriaMostrada_;
        escolhidaExiste = escolhidaExiste || id == vUltimaCategoriaParadaSelecionada;
    }
    // The category gone from the list is no longer a choice; the reasons shown are those of the one chosen,
    // else of the first.
    if (!escolhidaExiste) {
        vUltimaCategoriaParadaSelecionada = 0;
        vUltimoMotivoParadaSelecioado = 0;
    }
    // Example: nothing chosen and category 4 shown and still listed, so 4 stays. If 4 is gone, the
    // first category is shown. With an empty list, 0 is shown.
    if (vUltimaCategoriaParadaSelecionada != 0)
        categoriaMostrada_ = vUltimaCategoriaParadaSelecionada;
    else if (!mostradaExiste)
        categoriaMostrada_ = categorias_.empty() ? 0 : categorias_.front().id;
    PintaBlocos();
}

void TF_ControleParadaProducao::MontaMotivos() {
    for (QPushButton* b : blocosMotivo_) b->deleteLater();
    blocosMotivo_.clear();
    motivos_ =
        categoriaMostrada_ != 0 ? regras_.Motivos(categoriaMostrada_) : std::vector<RegrasParada::Item>{};
    bool escolhidoExiste = false;
    int i = 0;
    for (const RegrasParada::Item& m : motivos_) {
        auto* b = new QPushButton(m.descricao, DBCtrlGrid2);
        b->setObjectName(QStringLiteral("lblDescricaoMotivo"));
        b->setProperty("id", m.id);
        b->setAutoDefault(false);
        b->setMinimumHeight(56);
        fonte(b, 16, true);
        // Three tiles per row: the fifth reason (i = 4) goes to row 1, column 1.
        layoutMotivos_->addWidget(b, i / 3, i % 3);
        ++i;
        blocosMotivo_.push_back(b);
        const double id = m.id;
        connect(b, &QPushButton::clicked, this, [this, b, id] {
            efeitoBotoes(b);
            EscolheMotivo(id);
        });
        escolhidoExiste = escolhidoExiste || id == vUltimoMotivoParadaSelecioado;
    }
    // A chosen reason missing from the new list is no longer a choice.
    if (!escolhidoExiste) vUltimoMotivoParadaSelecioado = 0;
    PintaBlocos();
}

void TF_ControleParadaProducao::AtualizaListas() {
    MontaCategorias();
    MontaMotivos();
}

void TF_ControleParadaProducao::EscolheCategoria(double id) {
    // Picking another category drops the chosen reason. Clicking the same category again keeps it.
    if (id != vUltimaCategoriaParadaSelecionada) vUltimoMotivoParadaSelecioado = 0;
    vUltimaCategoriaParadaSelecionada = id;
    // The reason tiles are rebuilt only when the category shown changes.
    if (categoriaMostrada_ != id) {
        categoriaMostrada_ = id;
        MontaMotivos();
    }
    PintaBlocos();
}

// A reason is one of the category whose reasons are shown: choosing it chooses that category too.
void TF_ControleParadaProducao::EscolheMotivo(double id) {
    vUltimaCategoriaParadaSelecionada = categoriaMostrada_;
    vUltimoMotivoParadaSelecioado = id;
    PintaBlocos();
}

void TF_ControleParadaProducao::PintaBlocos() {
    for (QPushButton* b : blocosCategoria_)
        cor(b, b->property("id").toDouble() == vUltimaCategoriaParadaSelecionada &&
                       vUltimaCategoriaParadaSelecionada != 0
                   ? kEscolhido
                   : kRepouso);
    for (QPushButton* b : blocosMotivo_)
        cor(b, b->property("id").toDouble() == vUltimoMotivoParadaSelecioado &&
                       vUltimoMotivoParadaSelecioado != 0
                   ? kEscolhido
                   : kRepouso);
}

// The press effect: the tile shows grey for a moment, then the colours of the choice. A timer, never a wait.
void TF_ControleParadaProducao::efeitoBotoes(QPushButton* bloco) {
    cor(bloco, kPressionado);
    // After 150 ms every tile is repainted from the choice, which replaces the grey. The timer is
    // tied to `this`, so it does not fire once the screen is gone.
    QTimer::singleShot(kEfeitoMs, this, [this] { PintaBlocos(); });
}

// ---- the stopwatch
// -----------------------------------------------------------------------------------------------------

void TF_ControleParadaProducao::cronoTimerTimer() {
    try {
        // Example: a stop from 10:00:00 read at 10:01:05 passes 65 seconds to Cronometro.
        lblCronometro->setText(RegrasParada::Cronometro(dataInicial.secsTo(Relogio::Servidor())));
    } catch (const std::exception& e) {
        // The database out of reach: the stopwatch stands until it answers again.
        qWarning("stopwatch: %s", e.what());
    }
}

void TF_ControleParadaProducao::showEvent(QShowEvent* event) {
    TF_Single_Form5::showEvent(event);
    // Filled at once, so the first second does not show the old reading.
    cronoTimerTimer();
    cronoTimer->start();
}

void TF_ControleParadaProducao::hideEvent(QHideEvent* event) {
    cronoTimer->stop();
    TF_Single_Form5::hideEvent(event);
}

// ---- closing
// ---------------------------------------------------------------------------------------------------------

void TF_ControleParadaProducao::done(int r) {
    // A forced close (logoff) skips the reason check and does not close the stop here.
    if (!fechamentoForcado_) {
        if (vUltimaCategoriaParadaSelecionada == 0 || vUltimoMotivoParadaSelecioado == 0) {
            Mensagens::Aviso(this, QStringLiteral("ATENÇÃO! É obrigatório informar o motivo da parada!"));
            // Returns without calling the base `done`, so the dialog stays open.
            return;
        }
        if (parada_) {
            try {
                regras_.Encerra(*parada_, UsuarioAtual(), Relogio::Servidor(), vUltimoMotivoParadaSelecioado);
                // Reset only on success. On an error the dialog still closes below.
                parada_.reset();
            } catch (const std::exception& e) {
                // The stop stays open in the database: it is shown again when the station next starts.
                qWarning("stop not closed: %s", e.what());
                Mensagens::Erro(this, QStringLiteral("Erro ao gravar o motivo da parada!"));
            }
        }
    }
    cronoTimer->stop();
    // The base `done` closes the dialog and ends the `exec` in Exibe.
    TF_Single_Form5::done(r);
}

// Logoff: the stop is closed with its reason when one was chosen (otherwise it stays open and is shown at the
// next start), the screen closes, and the station closes in order before the application ends.
void TF_ControleParadaProducao::B_LogoffClick() {
    const int resposta = Mensagens::Show({MessageRequest::Kind::Confirmation,
                                          QStringLiteral("Confirmação"),
                                          QStringLiteral("Confirma o Logoff da Aplicação?"),
                                          0,
                                          {},
                                          {QStringLiteral("Sim"), QStringLiteral("Não")},
                                          this});
    // Any answer other than Sim leaves the screen as it is.
    if (resposta != mrYes) return;
    // Without both a category and a reason, the stop stays open.
    if (parada_ && vUltimaCategoriaParadaSelecionada != 0 && vUltimoMotivoParadaSelecioado != 0) {
        try {
            regras_.Encerra(*parada_, UsuarioAtual(), Relogio::Servidor(), vUltimoMotivoParadaSelecioado);
            parada_.reset();
        } catch (const std::exception& e) {
            qWarning("stop not closed: %s", e.what());
            Mensagens::Erro(this, QStringLiteral("Erro ao gravar o motivo da parada!"));
        }
    }
    logoff_ = true;
    fechamentoForcado_ = true;
    // Calls the base `done` directly, skipping the override's reason check. Exibe then emits
    // LogoffConfirmado.
    TF_Single_Form5::done(QDialog::Rejected);
}

void TF_ControleParadaProducao::EncerraAplicacao() {
    // When a callback is set, it alone ends the application.
    if (encerramento()) {
        encerramento()();
        return;
    }
    // Otherwise `quit` is queued with a zero-delay timer, so it runs from the event loop.
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
}
