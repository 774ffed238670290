/*
 * Lists the boxes this station recorded whose label the printer never confirmed, and lets the
 * operator reprint or cancel them. Pendentes is static, so a caller can fetch the boxes before
 * building the dialog. The constructor builds the controls and fills the grid through Preenche.
 * Each button runs Reimprime or Cancela inside Guarded, on the selected rows or on all of them.
 * Both actions end in Atualiza, which reads the boxes again, refills the grid and accepts the
 * dialog once no box is left and no print run started here is still alive.
 */
#include "U_ImpressaoEtiquetasPendentes.h"

#include "DataModule.h"
#include "GeradorEtiqueta.h"
#include "Mensagens.h"
#include "ModuleErrors.h"
#include "OperacaoCaixa.h"
#include "Reimpressao.h"
#include "Sessao.h"
#include "Settings.h"
#include "U_ImpressaoEtiquetas.h"
#include "U_VerificaSenha.h"
#include "db/Error.h"
#include "db/Query.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <set>

using zdb::Value;

namespace {

// The buttons have autoDefault off, so a focused button does not become the default that Enter
// would press while the operator is typing the reason.
QPushButton* botao(QWidget* pai, const char* nome, const QString& texto) {
    auto* b = new QPushButton(texto, pai);
    b->setObjectName(QString::fromLatin1(nome));
    b->setAutoDefault(false);
    b->setMinimumHeight(40);
    return b;
}

// Returns true only when the query finds a row and its SUPERVISOR_PRODUCAO is non-null and equal
// to 1. An unknown user or a null flag gives false, so the cancellation is refused.
bool supervisor(const QString& usuario) {
    zdb::Query q(&ModuleDatabase());
    q.SetSQL(
        QStringLiteral("SELECT /*PRG# 4902*/ SUPERVISOR_PRODUCAO FROM ZORVA_RH.FUNCIONARIO "
                       "WHERE USERNAME = :USUARIO"));
    // The name is trimmed and uppercased here as well as in Cancela, so this lookup works whatever
    // the caller passes in.
    q.Bind(QStringLiteral("USUARIO"), zdb::DataType::String, Value(usuario.trimmed().toUpper()));
    q.Open();
    return !q.IsEmpty() && !q.Fields(0).IsNull() && q.Fields(0).AsInteger() == 1;
}

}  // namespace

// The days setting falls back to 7 when it is absent. The station name limits the list to this
// station's boxes.
std::vector<RegrasEstorno::CaixaSemEtiqueta> TF_ImpressaoEtiquetasPendentes::Pendentes() {
    return RegrasEstorno::CaixasSemEtiqueta(
        ModuleDatabase(), NomeEstacao(),
        Settings::intValue(QStringLiteral("station/unlabelled_box_days"), 7));
}

// The boxes are moved in, and the dialog owns its copy from here on. The station window is the
// dialog's Qt parent and is kept by reference, to reach its Reimpressao and to parent the
// warnings.
TF_ImpressaoEtiquetasPendentes::TF_ImpressaoEtiquetasPendentes(
    TF_ImpressaoEtiquetas& estacao, std::vector<RegrasEstorno::CaixaSemEtiqueta> caixas)
    : QDialog(&estacao), estacao_(estacao), caixas_(std::move(caixas)) {
    setObjectName(QStringLiteral("F_ImpressaoEtiquetasPendentes"));
    setWindowTitle(QStringLiteral("Caixas sem Etiqueta"));
    resize(820, 460);
    auto* v = new QVBoxLayout(this);
    lblExplicacao = new QLabel(
        QStringLiteral(
            "As caixas abaixo foram gravadas por esta estação, mas a impressora não confirmou a etiqueta "
            "(a estação parou entre a gravação e a impressão). A etiqueta pode ter saído na impressora antes "
            "da parada: confira cada caixa na impressora antes de reimprimir. Reimprima a etiqueta que faltar "
            "ou cancele a caixa com o motivo e a senha do supervisor."),
        this);
    lblExplicacao->setObjectName(QStringLiteral("lblExplicacao"));
    lblExplicacao->setWordWrap(true);
    QFont f = lblExplicacao->font();
    f.setPointSize(12);
    f.setBold(true);
    lblExplicacao->setFont(f);
    v->addWidget(lblExplicacao);
    grdCaixas = new QTableWidget(this);
    grdCaixas->setObjectName(QStringLiteral("grdCaixas"));
    grdCaixas->setColumnCount(6);
    grdCaixas->setHorizontalHeaderLabels({QStringLiteral("Caixa"), QStringLiteral("Produto"),
                                          QStringLiteral("Descrição"), QStringLiteral("Peso"),
                                          QStringLiteral("Gravada em"), QStringLiteral("OP")});
    grdCaixas->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Extended selection lets Reimprimir and Cancelar Caixa act on several rows at once.
    grdCaixas->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grdCaixas->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdCaixas->verticalHeader()->hide();
    grdCaixas->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    v->addWidget(grdCaixas, 1);
    auto* motivo = new QHBoxLayout;
    motivo->addWidget(new QLabel(QStringLiteral("Motivo do cancelamento"), this));
    edtMotivo = new QLineEdit(this);
    edtMotivo->setObjectName(QStringLiteral("edtMotivo"));
    edtMotivo->setMaxLength(200);
    motivo->addWidget(edtMotivo, 1);
    v->addLayout(motivo);
    auto* botoes = new QHBoxLayout;
    btnReimprimir = botao(this, "btnReimprimir", QStringLiteral("Reimprimir"));
    btnReimprimirTodas = botao(this, "btnReimprimirTodas", QStringLiteral("Reimprimir Todas"));
    btnCancelar = botao(this, "btnCancelar", QStringLiteral("Cancelar Caixa"));
    btnCancelarTodas = botao(this, "btnCancelarTodas", QStringLiteral("Cancelar Todas"));
    btnFechar = botao(this, "btnFechar", QStringLiteral("Fechar"));
    for (QPushButton* b : {btnReimprimir, btnReimprimirTodas, btnCancelar, btnCancelarTodas, btnFechar})
        botoes->addWidget(b);
    v->addLayout(botoes);
    // Each action runs through Guarded with this dialog as context; the row list is computed at
    // click time from the current grid.
    connect(btnReimprimir, &QPushButton::clicked, this,
            [this] { Guarded(this, [this] { Reimprime(Selecionadas()); }); });
    connect(btnReimprimirTodas, &QPushButton::clicked, this,
            [this] { Guarded(this, [this] { Reimprime(Todas()); }); });
    connect(btnCancelar, &QPushButton::clicked, this,
            [this] { Guarded(this, [this] { Cancela(Selecionadas()); }); });
    connect(btnCancelarTodas, &QPushButton::clicked, this,
            [this] { Guarded(this, [this] { Cancela(Todas()); }); });
    // Closing only rejects the dialog: no box is touched, and the database still holds the boxes
    // as unlabelled.
    connect(btnFechar, &QPushButton::clicked, this, [this] { reject(); });
    // Preenche runs last because it enables or disables the buttons created above.
    Preenche();
}

TF_ImpressaoEtiquetasPendentes::~TF_ImpressaoEtiquetasPendentes() = default;

// Rebuilds the grid from caixas_. Row i shows caixas_[i], so the row numbers from Selecionadas and
// Todas index caixas_ directly. For example, a weight of 12.5 shows as "12.500", and a null
// idTabelaPcp leaves the OP cell empty.
void TF_ImpressaoEtiquetasPendentes::Preenche() {
    grdCaixas->setRowCount(static_cast<int>(caixas_.size()));
    for (int i = 0; i < static_cast<int>(caixas_.size()); ++i) {
        const RegrasEstorno::CaixaSemEtiqueta& c = caixas_[static_cast<size_t>(i)];
        const QStringList celulas = {
            c.numeroCaixa,
            c.codigoProduto,
            c.descricao,
            QString::number(c.peso, 'f', 3),
            c.dataEtiqueta.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")),
            c.idTabelaPcp.isNull() ? QString() : zdb::floatToText(c.idTabelaPcp.toDouble())};
        for (int j = 0; j < celulas.size(); ++j) grdCaixas->setItem(i, j, new QTableWidgetItem(celulas[j]));
    }
    // The first row is selected only when nothing is selected yet, so Reimprimir works at once
    // when only one box is listed.
    if (!caixas_.empty() && grdCaixas->selectedItems().isEmpty()) grdCaixas->selectRow(0);
    // With no boxes, all four action buttons are disabled and only Fechar is left.
    const bool ha = !caixas_.empty();
    for (QPushButton* b : {btnReimprimir, btnReimprimirTodas, btnCancelar, btnCancelarTodas})
        b->setEnabled(ha);
}

// Replaces caixas_ with a fresh query, so boxes settled elsewhere or by a finished run drop out,
// and row numbers can shift.
void TF_ImpressaoEtiquetasPendentes::Atualiza() {
    caixas_ = Pendentes();
    Preenche();
    // Every box settled: nothing is left to say.
    if (caixas_.empty() && ImpressoesEmAndamento() == 0 && isVisible()) accept();
}

// The set sorts and removes duplicate rows. With no selected row, the current row is used, and
// with neither the result is empty.
std::vector<int> TF_ImpressaoEtiquetasPendentes::Selecionadas() const {
    std::set<int> linhas;
    for (const QModelIndex& i : grdCaixas->selectionModel()->selectedRows()) linhas.insert(i.row());
    if (linhas.empty() && grdCaixas->currentRow() >= 0) linhas.insert(grdCaixas->currentRow());
    return {linhas.begin(), linhas.end()};
}

// Every row index, 0 to size-1, in order; the result is empty when no box is listed.
std::vector<int> TF_ImpressaoEtiquetasPendentes::Todas() const {
    std::vector<int> r;
    for (int i = 0; i < static_cast<int>(caixas_.size()); ++i) r.push_back(i);
    return r;
}

// A QPointer reads null once its object is destroyed, so only runs whose object still exists are
// counted, however many entries runs_ holds.
int TF_ImpressaoEtiquetasPendentes::ImpressoesEmAndamento() const {
    int n = 0;
    for (const auto& r : runs_) n += r.isNull() ? 0 : 1;
    return n;
}

// For each row, this checks the box in the database again, opens it in the station's reprint,
// prints its own record and tracks the run. It then refreshes the list at once; each run refreshes
// it again when it ends.
void TF_ImpressaoEtiquetasPendentes::Reimprime(const std::vector<int>& linhas) {
    ReimpressaoEstacao& reimpressao = estacao_.Reimpressao();
    for (int linha : linhas) {
        // Row numbers outside caixas_ are skipped rather than indexed.
        if (linha < 0 || linha >= static_cast<int>(caixas_.size())) continue;
        const RegrasEstorno::CaixaSemEtiqueta& c = caixas_[static_cast<size_t>(linha)];
        // Settled meanwhile (another run printed it, or it was cancelled): nothing to print.
        if (!RegrasEstorno::AindaSemEtiqueta(ModuleDatabase(), c.idLoteEntrada)) continue;
        // A box the reprint cannot open is skipped, and the remaining rows are still tried.
        if (!reimpressao.AbreCaixa(c.numeroCaixa)) continue;
        // The box's own label, as it was to be printed: no copy mark, no copy recorded.
        TEtiqueta e = reimpressao.RegistroDaCaixa();
        e.seta2ViaImpressa = false;
        e.imprimeTesteira = true;
        // A failed print stops the loop, so later rows are not tried; Atualiza below still
        // refreshes the list.
        if (!reimpressao.Imprime(e)) break;
        // Kept as a QPointer, so a destroyed run object reads null in ImpressoesEmAndamento
        // instead of dangling.
        QPointer<TGeraEtiquetaTesteira> run(reimpressao.v_gera_etiqueta());
        runs_.push_back(run);
        // Atualiza is queued on the event loop rather than called in the signal. If Terminou fired
        // during this loop, a direct call would replace caixas_ while c still refers into it.
        connect(run.data(), &TGeraEtiquetaTesteira::Terminou, this,
                [this] { QTimer::singleShot(0, this, [this] { Guarded(this, [this] { Atualiza(); }); }); });
    }
    Atualiza();
}

// Steps run in order: non-empty rows, a typed reason, the password dialog, then the supervisor
// check. Any step that fails returns false with nothing cancelled. Once past them, the result is
// true even if some boxes fail to cancel.
bool TF_ImpressaoEtiquetasPendentes::Cancela(const std::vector<int>& linhas) {
    if (linhas.empty()) return false;
    const QString motivo = edtMotivo->text().trimmed();
    if (motivo.isEmpty()) {
        MensagensCaixa::Aviso(estacao_, QStringLiteral("É necessário informar o motivo do cancelamento!"));
        edtMotivo->setFocus();
        return false;
    }
    // A production supervisor authorises it.
    TF_VerificaSenha senha(this);
    // Modal: the method waits here until the password dialog closes.
    senha.exec();
    // A password dialog that did not connect aborts silently, with no message.
    if (!senha.Conectou) return false;
    const QString usuario = senha.Usuario->text().trimmed().toUpper();
    if (!supervisor(usuario)) {
        MensagensCaixa::Aviso(estacao_,
                              QStringLiteral("Usuário ") + usuario +
                                  QStringLiteral(" sem permissão para cancelar caixas sem etiqueta! Somente "
                                                 "um supervisor de produção pode cancelá-las."));
        return false;
    }
    // Each box is cancelled on its own. A failure is shown for that box, saying nothing was
    // changed for it, and the loop goes on with the next.
    for (int linha : linhas) {
        if (linha < 0 || linha >= static_cast<int>(caixas_.size())) continue;
        const RegrasEstorno::CaixaSemEtiqueta& c = caixas_[static_cast<size_t>(linha)];
        try {
            RegrasEstorno::CancelaCaixaSemEtiqueta(ModuleDatabase(), c.idLoteEntrada,
                                                   RegrasEstorno::MotivoCancelamento(usuario, motivo));
        } catch (const std::exception& ex) {
            MensagensCaixa::Aviso(estacao_, QStringLiteral("Não foi possível cancelar a caixa ") +
                                                c.numeroCaixa + QStringLiteral("! Nada foi alterado.\r") +
                                                zdb::errorText(ex));
        }
    }
    // The reason is cleared only after all rows, so every box in this call gets the same reason.
    edtMotivo->clear();
    Atualiza();
    return true;
}
