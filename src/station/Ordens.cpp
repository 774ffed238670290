/*
 * OrdensEstacao ties the station screen to the order rules in RegrasOrdem::OrdensProducao, which
 * owns the three queries referenced here. The constructor makes the order list drive the priority
 * combo through a listener, builds two grids: the summary over Q_Resumo and the process products
 * over Q_SaldoProducao. It also wires the combo and grid signals to the handlers. Each search
 * copies the station's state into an EstadoOrdem, lets the rules change it, writes it back and
 * then applies the ResultadoOrdem to the screen. Boxes still being made are kept in provisorias_
 * and re-inserted on top of the summary each time it opens, until CaixaTerminada drops them.
 */
#include "Ordens.h"

#include "ConsultasProduto.h"
#include "DataModule.h"
#include "Formato.h"
#include "GradeConsulta.h"
#include "Indicadores.h"
#include "Lotes.h"
#include "Pallet.h"
#include "ModuleErrors.h"
#include "RegrasOrdem.h"
#include "Sessao.h"
#include "U_ImpressaoEtiquetas.h"
#include "U_ImpressaoEtiquetaQuantidade.h"
#include "U_ImpressaoEtiquetasLogin.h"
#include "U_ImpressaoEtiquetasMensagem.h"

#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableView>

using RegrasOrdem::TOrdemProdutosProcesso;
using zdb::DataType;
using zdb::Query;
using zdb::Value;

namespace {

// A null value gives an empty string; any other value is rounded to no decimals, so 1234.6 gives
// "1235".
QString numeroTexto(const Value& v) {
    return v.isNull() ? QString() : QString::number(v.toDouble(), 'f', 0);
}

}  // namespace

OrdensEstacao::OrdensEstacao(TF_ImpressaoEtiquetas& form)
    : regras_(std::make_unique<RegrasOrdem::OrdensProducao>()),
      Q_OrdemProducao(regras_->Q_OrdemProducao),
      Q_Resumo(regras_->Q_Resumo),
      Q_SaldoProducao(regras_->Q_SaldoProducao),
      form_(form) {
    // The combo lists the order list's rows and shows its current row, whoever moves it.
    Q_OrdemProducao.SetListener([this](Query::Change c) {
        // Only a scroll keeps the same rows, so it just moves the selection; any other change
        // (open, close, refresh) may change the rows, so the combo's items are rebuilt.
        if (c == Query::Change::Scrolled)
            MostraOrdemAtual();
        else
            PreencheCombo();
    });
    // The summary: label, weight, time, product; newest first.
    resumo_ = std::make_unique<GradeConsulta>(
        Q_Resumo,
        std::vector<GradeConsulta::Coluna>{
            {QStringLiteral("NUMERO_CAIXA"), QStringLiteral("Etiqueta"), {}},
            {QStringLiteral("PESO"), QStringLiteral("Peso"),
             [](const Value& v) {
                 // A null weight shows blank; any other weight shows three decimals with a leading
                 // digit, so 0.5 shows as "0.500".
                 return v.isNull() ? QString()
                                   : FormatarNumero(QStringLiteral("###,###,###,##0.000"), v.toDouble());
             },
             Qt::AlignRight | Qt::AlignVCenter},
            {QStringLiteral("HORA"), QString(), {}},
            {QStringLiteral("CODIGO_PRODUTO"), QStringLiteral("Produto"), {}}},
        form_.DBCtrlGrid1);
    // On each move in the summary, the lots concern refreshes itself for the new current row.
    resumo_->AoRolar = [this] { form_.Lotes().Q_ResumoAfterScroll(); };
    // On open, the provisional boxes go on top first, so the lots concern sees the row that ends
    // up current after they are inserted.
    resumo_->AoAbrir = [this] {
        MostraProvisorias();
        form_.Lotes().Q_ResumoAfterScroll();
    };
    // The process grid: product, code, boxes and progress.
    produtos_ = std::make_unique<GradeConsulta>(
        Q_SaldoProducao,
        std::vector<GradeConsulta::Coluna>{
            {QStringLiteral("DESCRICAO"), QStringLiteral("Produto"), {}},
            {QStringLiteral("CODIGO_PRODUTO"), QStringLiteral("Código"), {}},
            {QStringLiteral("CAIXAS"), QStringLiteral("Caixas"),
             [](const Value& v) {
                 // A null count shows as zero, so the cell reads "0 CX"; 12 boxes read "12 CX".
                 return QString::number(v.isNull() ? 0 : v.toDouble(), 'f', 0) + QStringLiteral(" CX");
             },
             Qt::AlignRight | Qt::AlignVCenter},
            {QStringLiteral("DESCRICAO_PERCENTUAL"),
             QStringLiteral("Produzido"),
             {},
             Qt::AlignCenter,
             QStringLiteral("PERCENTUAL_PRODUZIDO")}},
        form_.ctrlProdutos);
    // The progress bar follows the grid's current row both when it moves and when the grid is
    // opened.
    produtos_->AoRolar = [this] { MostraProgresso(); };
    produtos_->AoAbrir = [this] { MostraProgresso(); };

    // Combo index i is record i+1, because PreencheCombo adds one item per row in row order. An
    // empty list or an index out of range leaves the list where it was. The click handler then
    // runs before the close-up handler, so the details are reopened for the chosen order before
    // the process grid and the pallet panel follow it.
    connect(form_.cmbPrioridadeOP, &QComboBox::activated, this, [this](int i) {
        Guarded(&form_, [this, i] {
            // RecNo is 1-based, so index 0 selects the first record.
            if (Q_OrdemProducao.HasRows() && i >= 0 && i < Q_OrdemProducao.RecordCount())
                Q_OrdemProducao.SetRecNo(i + 1);
            cmbPrioridadeOPClick();
            cmbPrioridadeOPCloseUp();
        });
    });
    connect(form_.cmbItens, &QComboBox::activated, this,
            [this](int) { Guarded(&form_, [this] { cmbItensCloseUp(); }); });
    connect(form_.cmbClassificar, &QComboBox::activated, this,
            [this](int) { Guarded(&form_, [this] { cmbClassificarCloseUp(); }); });
    connect(form_.ctrlProdutos, &QTableView::clicked, this,
            [this](const QModelIndex&) { Guarded(&form_, [this] { ctrlProdutosClick(); }); });
    // Focus-in on the combo is caught here so the order shown can be saved before the operator
    // changes it.
    form_.cmbPrioridadeOP->installEventFilter(this);
}

OrdensEstacao::~OrdensEstacao() {
    // The listener captures this object, so it is cleared before the members go; later changes to
    // the list then no longer touch this object's combo.
    Q_OrdemProducao.SetListener({});
}

bool OrdensEstacao::eventFilter(QObject* watched, QEvent* event) {
    // Always returns false, so the focus event still reaches the combo itself.
    if (watched == form_.cmbPrioridadeOP && event->type() == QEvent::FocusIn) cmbPrioridadeOPEnter();
    return false;
}

bool OrdensEstacao::PorProcesso() const {
    // A station counts as a process station exactly when its process panel is visible.
    return !form_.pnlProcesso->isHidden();
}

double OrdensEstacao::IdProcesso() const {
    // Outside a process station the process id is 0.
    return PorProcesso() ? form_.Login()->IdProcesso() : 0.0;
}

// ---- the order list and the combo ---------------------------------------------------------------

void OrdensEstacao::AbreOrdens() {
    // The order on screen is read before Close, which loses the current row. After reopening, the
    // rules move back onto it; 0 means none was shown. For example, with order 17 shown, a new
    // product's list is reopened and EscolheOrdem(17) is called.
    const double mostrada = IdTabelaPcp();
    Q_OrdemProducao.Close();
    zdb::Param& p = Q_OrdemProducao.ParamByName(QStringLiteral("CODIGO_PRODUTO"));
    p.SetDataType(DataType::Float);
    p.SetValue(RegrasOrdem::CodigoProdutoValor(form_.estado.codigo_produto_new));
    Q_OrdemProducao.Open();
    if (mostrada != 0) regras_->EscolheOrdem(mostrada);
    // With an empty list, id_item_tabela_pcp_new keeps its previous value.
    if (Q_OrdemProducao.HasRows())
        form_.estado.id_item_tabela_pcp_new = numeroTexto(Value(IdItemTabelaPcp()));
}

double OrdensEstacao::IdTabelaPcp() {
    return regras_->IdTabelaPcpAtual();
}

double OrdensEstacao::IdItemTabelaPcp() {
    return regras_->IdItemTabelaPcpAtual();
}

void OrdensEstacao::PreencheCombo() {
    QComboBox* c = form_.cmbPrioridadeOP;
    // No signal of the combo fires while it is cleared and refilled.
    const QSignalBlocker bloqueio(c);
    c->clear();
    if (Q_OrdemProducao.HasRows()) {
        const int descricao = Q_OrdemProducao.FieldByName(QStringLiteral("DESCRICAO")).Index();
        const int id = Q_OrdemProducao.FieldByName(QStringLiteral("ID_TABELA_PCP")).Index();
        // One item per row in row order, with the order id as the item's data; this is what makes
        // index i map to RecNo i+1.
        for (int i = 0; i < Q_OrdemProducao.RecordCount(); ++i)
            c->addItem(Q_OrdemProducao.RowValue(i, descricao).toString(),
                       Q_OrdemProducao.RowValue(i, id).toDouble());
    }
    // After the refill, the selection is set from the list's current row.
    MostraOrdemAtual();
}

void OrdensEstacao::MostraOrdemAtual() {
    QComboBox* c = form_.cmbPrioridadeOP;
    const QSignalBlocker bloqueio(c);
    // The index is RecNo-1. When the list is empty, or RecNo is past the items the combo holds,
    // nothing is selected: RecNo 3 with two items gives -1.
    c->setCurrentIndex(Q_OrdemProducao.HasRows() && Q_OrdemProducao.RecNo() <= c->count()
                           ? Q_OrdemProducao.RecNo() - 1
                           : -1);
}

// ---- the order search ---------------------------------------------------------------------------

RegrasOrdem::EntradaOrdem OrdensEstacao::Entrada() {
    // The search input comes from the line's row, the product typed in Edit2, the combo's enabled
    // state and the station state.
    RegrasOrdem::EntradaOrdem e;
    e.linha.idLinhaProducao = form_.Linha(QStringLiteral("ID_LINHA_PRODUCAO")).toDouble();
    e.linha.codigoEmpresa = form_.Linha(QStringLiteral("CODIGO_EMPRESA")).toDouble();
    e.linha.tipoProcesso = form_.Linha(QStringLiteral("TIPO_PROCESSO")).toString();
    e.linha.permiteSelecionarOp = form_.Linha(QStringLiteral("PERMITE_SELECIONAR_OP"));
    e.linha.idProcesso = IdProcesso();
    e.textoProduto = form_.Edit2->text().trimmed();
    // The production day is computed per company.
    e.diaProducao = RegrasOrdem::DiaProducaoAtual(e.linha.codigoEmpresa);
    e.comboHabilitado = form_.cmbPrioridadeOP->isEnabled();
    e.permiteDataAbate = form_.estado.v_permite_data_abate_impres_etq;
    e.nomeTerminal = form_.estado.nomeTerminal;
    return e;
}

RegrasOrdem::EstadoOrdem OrdensEstacao::EstadoRegras() const {
    const EstadoEstacao& s = form_.estado;
    RegrasOrdem::EstadoOrdem e;
    e.codigo_produto_new = s.codigo_produto_new;
    e.codigo_produto_old = s.codigo_produto_old;
    e.id_item_tabela_pcp_new = s.id_item_tabela_pcp_new;
    e.id_item_tabela_pcp_old = s.id_item_tabela_pcp_old;
    e.vIdTabelaPcP = s.vIdTabelaPcP;
    e.generica = s.generica;
    e.data_etiqueta_informada_op = s.data_etiqueta_informada_op;
    e.v_imprime_data_abate_reprocesso = s.v_imprime_data_abate_reprocesso;
    return e;
}

void OrdensEstacao::GuardaEstado(const RegrasOrdem::EstadoOrdem& e) {
    EstadoEstacao& s = form_.estado;
    s.codigo_produto_new = e.codigo_produto_new;
    s.codigo_produto_old = e.codigo_produto_old;
    s.id_item_tabela_pcp_new = e.id_item_tabela_pcp_new;
    s.id_item_tabela_pcp_old = e.id_item_tabela_pcp_old;
    s.vIdTabelaPcP = e.vIdTabelaPcP;
    s.generica = e.generica;
    s.data_etiqueta_informada_op = e.data_etiqueta_informada_op;
    s.v_imprime_data_abate_reprocesso = e.v_imprime_data_abate_reprocesso;
}

void OrdensEstacao::LocalizaOrdemProducao(const QString& codigo_produto) {
    // The rules receive this copy of the station state by reference and change it as the search
    // goes.
    RegrasOrdem::EstadoOrdem e = EstadoRegras();
    const RegrasOrdem::EntradaOrdem entrada = Entrada();
    // The next order is looked for with the state as the search left it so far.
    ultima_ = regras_->LocalizaOrdemProducao(codigo_produto, entrada, e,
                                             [this, &e](const RegrasOrdem::ProximaOrdem& p) {
                                                 // Each time the rules find a next order mid-search,
                                                 // the state so far is written to the station first,
                                                 // so ProximaEncontrada and what it calls (Edit2Exit)
                                                 // see it. The state is then read back, because those
                                                 // calls may change the station state in turn.
                                                 GuardaEstado(e);
                                                 ProximaEncontrada(p);
                                                 e = EstadoRegras();
                                             });
    // The search's final state becomes the station's.
    GuardaEstado(e);
    // ultima_ keeps the outcome for UltimaBusca; r is only a shorter name for it.
    const RegrasOrdem::ResultadoOrdem& r = ultima_;
    // 7. The inactive order, the slaughter-date panel.
    switch (r.painelDataAbate) {
        case RegrasOrdem::PainelDataAbate::Mostrar:
            // The date is set only when the rules give one; otherwise the panel shows the date it
            // already had.
            if (!r.dataAbate.isNull()) form_.cxDataAbateRep->setDate(r.dataAbate.toDateTime().date());
            form_.pnlDataAbate->show();
            break;
        case RegrasOrdem::PainelDataAbate::Esconder:
            form_.pnlDataAbate->hide();
            break;
        case RegrasOrdem::PainelDataAbate::Manter:
            break;
    }
    // For an inactive order the rules' message is shown and every button is disabled, including
    // second copy, reversal and last-label reversal.
    const bool inativa = r.desabilitaEstornos;
    if (inativa) {
        form_.F_ImpressaoEtiquetasMensagem->Aviso(r.mensagem);
        form_.Habilita_Desabilita_Botoes(false);
        form_.B_SegundaVia->setEnabled(false);
        form_.B_Estorno->setEnabled(false);
        form_.b_EstornaUltimaEtiqueta->setEnabled(false);
    }
    // 8. The combo shows the current order (it follows the list); the operator chooses where the line lets.
    MostraOrdemAtual();
    // The rules decide whether the operator may pick another order in the combo.
    form_.cmbPrioridadeOP->setEnabled(r.comboHabilitado);
    // 9. The slaughter lots of the order.
    form_.AtualizaPainelLoteAbate();
    // The slaughter lot is prepared for whichever order is current after the search.
    form_.PreparaLoteAbateOrdem(IdTabelaPcp());
    // 10. No order for the product.
    if (!inativa && !r.mensagem.isEmpty()) {
        form_.F_ImpressaoEtiquetasMensagem->Aviso(r.mensagem);
        if (r.desabilitaBotoes) form_.Habilita_Desabilita_Botoes(false);
    }
    if (r.limpaEtiquetaInterna) form_.estado.codigoProtudoEtiquetaInterna.clear();
    // 11. The pallet mode of the order item found.
    form_.Pallet().Q_OrdemProducaoAfterOpen();
}

// The same copy, search and write-back pattern as LocalizaOrdemProducao, without the mid-search
// callback; the screen then follows the next order found.
void OrdensEstacao::LocalizaProximaOrdem() {
    RegrasOrdem::EstadoOrdem e = EstadoRegras();
    const RegrasOrdem::ProximaOrdem p = regras_->LocalizaProximaOrdem(Entrada(), e);
    GuardaEstado(e);
    ProximaEncontrada(p);
}

// The screen's part of the next order: in replication the details of the product in that order; otherwise
// the product entered again. Without a next order only a replicated multiple-label run is stopped.
void OrdensEstacao::ProximaEncontrada(const RegrasOrdem::ProximaOrdem& p) {
    // This guard blocks re-entry. Edit2Exit can start a new search that finds a next order again,
    // and that nested call returns at once. The scope guard clears the flag on every exit,
    // including exceptions.
    if (buscandoProxima_) return;
    buscandoProxima_ = true;
    const auto fim = qScopeGuard([this] { buscandoProxima_ = false; });
    EstadoEstacao& s = form_.estado;
    if (p.encontrada) {
        // Any nonzero replicar reads the details for the next order's item; the SQL is set only
        // the first time the query is used.
        if (s.replicar != 0) {
            Query& d = form_.Q_DetalhesProduto;
            d.Close();
            if (d.SQLText().isEmpty()) d.SetSQL(ConsultasProduto::SqlDetalhesProduto());
            d.ParamByName(QStringLiteral("ORDEM_PRODUCAO")).SetAsFloat(IdTabelaPcp());
            d.ParamByName(QStringLiteral("ID_ITEM_TABELA_PCP")).SetAsFloat(p.idItemTabelaPcp);
            d.ParamByName(QStringLiteral("CODIGO_PRODUTO")).SetAsString(p.codigoProduto);
            d.ParamByName(QStringLiteral("ORIGEM")).SetAsString(s.Origem);
            d.Open();
            if (!d.IsEmpty()) {
                const QString descricao = d.FieldByName(QStringLiteral("DESCRICAO")).AsString();
                form_.Label5->setText(descricao);
                // Descriptions of up to 30 characters are set to 24 points; longer ones keep the
                // label's current font.
                if (descricao.size() <= 30) {
                    QFont f = form_.Label5->font();
                    f.setPointSize(24);
                    form_.Label5->setFont(f);
                }
            } else {
                // With no details row, the next product is treated as closed: the confirm lamp
                // goes off and the operator is warned.
                form_.LedConfirma->Ligar(false);
                form_.F_ImpressaoEtiquetasMensagem->Aviso(RegrasOrdem::Textos::ProdutoEncerrado());
            }
        } else {
            // When not replicating, the product code is entered again as if typed, and Edit2's
            // exit handler runs the entry anew.
            form_.Edit2->setText(p.codigoProduto);
            form_.Edit2Exit();
        }
    } else if (s.replicar == 1 && s.multiplas_etiquetas) {
        // The multiple-label dialog stops its run and closes (once the run ended).
        if (form_.F_ImpressaoEtiquetaQuantidade) form_.F_ImpressaoEtiquetaQuantidade->Encerra();
        // Everything the operator sees about the product is reset: entry, description, pieces and
        // the three weights.
        form_.LedConfirma->Ligar(false);
        form_.Edit2->clear();
        form_.Label5->clear();
        form_.AdrockSpinEdit1->setValue(0);
        for (QLabel* l : {form_.lblPesoBruto, form_.lblTara, form_.lblPesoLiq})
            l->setText(QStringLiteral("0.000"));
        if (form_.Edit2->isEnabled()) form_.Edit2->setFocus();
        form_.F_ImpressaoEtiquetasMensagem->Aviso(RegrasOrdem::Textos::ProdutoEncerrado());
    }
}

// ---- the order combo ----------------------------------------------------------------------------

void OrdensEstacao::cmbPrioridadeOPEnter() {
    // The order shown when the combo gains focus is saved as text with no decimals, for example 17
    // gives "17".
    form_.estado.id_tabela_pcp_old = numeroTexto(Value(IdTabelaPcp()));
}

void OrdensEstacao::cmbPrioridadeOPClick() {
    // Order of steps: product entry, then product details, slaughter lot and print date, all for
    // the order now current.
    form_.Edit2Enter();
    ReabreDetalhes();
    form_.PreparaLoteAbateOrdem(IdTabelaPcp());
    form_.ConfiguraDataImpressao();
}

// The product details for the order chosen.
void OrdensEstacao::ReabreDetalhes() {
    // The details are read for the list's current order and item and for codigo_produto_new; the
    // SQL is set only on first use.
    Query& d = form_.Q_DetalhesProduto;
    d.Close();
    if (d.SQLText().isEmpty()) d.SetSQL(ConsultasProduto::SqlDetalhesProduto());
    d.ParamByName(QStringLiteral("ORDEM_PRODUCAO")).SetAsFloat(IdTabelaPcp());
    d.ParamByName(QStringLiteral("ID_ITEM_TABELA_PCP")).SetAsFloat(IdItemTabelaPcp());
    d.ParamByName(QStringLiteral("CODIGO_PRODUTO")).SetAsString(form_.estado.codigo_produto_new);
    d.ParamByName(QStringLiteral("ORIGEM")).SetAsString(form_.estado.Origem);
    d.Open();
}

void OrdensEstacao::cmbPrioridadeOPCloseUp() {
    // The process grid is refreshed only at a process station; the pallet panel follows the order
    // item in every case.
    if (PorProcesso()) atualizarGridProdutosProcessos();
    form_.Pallet().Q_OrdemProducaoAfterOpen();
}

// ---- summary ------------------------------------------------------------------------------------

void OrdensEstacao::BuscaResumoProducao(const QString&, double vIdOp) {
    // The process id passed is 0 unless this is a process station.
    regras_->BuscaResumoProducao(vIdOp, form_.estado.nomeTerminal, PorProcesso(), IdProcesso());
}

void OrdensEstacao::InsereResumoLocal(const Value& idLoteEntrada, const QString& codigoProduto,
                                      const QString& hora, const QString& numeroCaixa, double peso) {
    // With the summary closed, nothing is inserted. The row is inserted at the first position and
    // the cursor moved back there, so the new row is on top and current.
    if (!Q_Resumo.Active()) return;
    Q_Resumo.First();
    Q_Resumo.Insert();
    Q_Resumo.FieldByName(QStringLiteral("ID_LOTE_ENTRADA")).SetValue(idLoteEntrada);
    Q_Resumo.FieldByName(QStringLiteral("CODIGO_PRODUTO")).SetValue(Value(codigoProduto));
    Q_Resumo.FieldByName(QStringLiteral("HORA")).SetValue(Value(hora));
    Q_Resumo.FieldByName(QStringLiteral("NUMERO_CAIXA")).SetValue(Value(numeroCaixa));
    Q_Resumo.FieldByName(QStringLiteral("PESO")).SetValue(Value(peso));
    Q_Resumo.Post();
    Q_Resumo.First();
}

void OrdensEstacao::CaixaEmAndamento(double idTabelaPcp, const QString& numeroCaixa,
                                     const QString& codigoProduto, const QString& hora, double peso) {
    // Entries are appended, so the oldest stays first; the summary shows the new one at once.
    provisorias_.push_back({idTabelaPcp, numeroCaixa, codigoProduto, hora, peso});
    MostraProvisorias();
}

void OrdensEstacao::CaixaTerminada(const QString& numeroCaixa) {
    // Every pending entry with that box number is removed. Reopening the summary re-reads the
    // database, and its open handler then re-inserts only the boxes still pending.
    std::erase_if(provisorias_, [&](const CaixaProvisoria& c) { return c.numero == numeroCaixa; });
    // The summary as recorded: the box's own row when it was, nothing when it was refused or cancelled.
    if (Q_Resumo.Active()) {
        Q_Resumo.Close();
        Q_Resumo.Open();
    }
}

// The boxes of the summary's order still being made, on top, unless their row is already read.
void OrdensEstacao::MostraProvisorias() {
    // Nothing happens when the summary is closed or no box is pending.
    if (!Q_Resumo.Active() || provisorias_.empty()) return;
    // Only boxes of the order the summary was opened for (its id_tabela_pcp parameter) are shown.
    const double ordem = Q_Resumo.ParamByName(QStringLiteral("id_tabela_pcp")).GetValue().toDouble();
    for (const CaixaProvisoria& c : provisorias_) {
        if (c.idTabelaPcp != ordem) continue;
        // A box already read from the database is not shown twice.
        if (Q_Resumo.HasRows() && Q_Resumo.Locate(QStringLiteral("NUMERO_CAIXA"), {Value(c.numero)}))
            continue;
        // Pending boxes have no entry lot, so that field stays null. Each box is inserted on top
        // in oldest-first order, so the newest ends up highest: box A then box B leaves B above A.
        InsereResumoLocal(Value(), c.codigoProduto, c.hora, c.numero, c.peso);
    }
    if (Q_Resumo.HasRows()) Q_Resumo.First();
}

// ---- the process product grid -------------------------------------------------------------------

void OrdensEstacao::atualizarGridProdutosProcessos(double idTabelaPcp, double idProcessoProducao,
                                                   double filtraMinhaEstacao, const QString& vNomeTerminal,
                                                   TOrdemProdutosProcesso ordenacao) {
    // The grid repaints once, after the query is positioned again.
    form_.ctrlProdutos->setUpdatesEnabled(false);
    // The grid's updates are switched back on at every exit, including when the rules throw.
    const auto fim = qScopeGuard([this] { form_.ctrlProdutos->setUpdatesEnabled(true); });
    regras_->atualizarGridProdutosProcessos(idTabelaPcp, idProcessoProducao, filtraMinhaEstacao,
                                            vNomeTerminal, ordenacao);
}

void OrdensEstacao::atualizarGridProdutosProcessos() {
    // The sort index is clamped to 0..2 before the cast, so no selection (-1) sorts by 0. For the
    // same reason an unselected cmbItens filters with 0.
    const int ordem = qBound(0, form_.cmbClassificar->currentIndex(), 2);
    atualizarGridProdutosProcessos(IdTabelaPcp(), form_.Login()->IdProcesso(),
                                   qMax(0, form_.cmbItens->currentIndex()), form_.estado.nomeTerminal,
                                   static_cast<TOrdemProdutosProcesso>(ordem));
}

void OrdensEstacao::cmbItensCloseUp() {
    if (PorProcesso()) atualizarGridProdutosProcessos();
}

void OrdensEstacao::cmbClassificarCloseUp() {
    if (PorProcesso()) atualizarGridProdutosProcessos();
}

void OrdensEstacao::ctrlProdutosClick() {
    // Ignored while product entry is disabled or the grid has no rows. Otherwise the row's product
    // is entered as if typed and Edit2's exit handler runs.
    if (!form_.Edit2->isEnabled() || !Q_SaldoProducao.HasRows()) return;
    form_.Edit2->setText(Q_SaldoProducao.FieldByName(QStringLiteral("CODIGO_PRODUTO")).AsString());
    form_.Edit2Exit();
}

// The progress of the product chosen in the grid, over the process panel's bar.
void OrdensEstacao::MostraProgresso() {
    if (!Q_SaldoProducao.HasRows()) {
        form_.cxDBProgressBarProducao->setValue(0);
        form_.txtPercentual->clear();
        return;
    }
    const double p = Q_SaldoProducao.FieldByName(QStringLiteral("PERCENTUAL_PRODUZIDO")).AsFloat();
    // The percentage is truncated, then clamped to 0..100: 57.9 shows 57, 104.7 shows 100 and -3
    // shows 0.
    form_.cxDBProgressBarProducao->setValue(qBound(0, static_cast<int>(p), 100));
    form_.txtPercentual->setText(
        Q_SaldoProducao.FieldByName(QStringLiteral("DESCRICAO_PERCENTUAL")).AsString());
}

// ---- closing the item ---------------------------------------------------------------------------

RegrasOrdem::ItemProduzido OrdensEstacao::VerificaQuantidadeProduzida() {
    Query& d = form_.Q_DetalhesProduto;
    // A field yields null when the details have no row or lack that column.
    auto detalhe = [&d](const char* campo) -> Value {
        if (!d.HasRows()) return {};
        const zdb::Field* f = d.FindField(QString::fromLatin1(campo));
        return f ? f->GetValue() : Value();
    };
    // The product code is passed as text with no decimals.
    return RegrasOrdem::VerificaQuantidadeProduzida(
        form_.Edit2->text(), detalhe("ID_ITEM_TABELA_PCP"), numeroTexto(detalhe("CODIGO_PRODUTO")),
        detalhe("SEQUENCIAL_PRODUTO"), detalhe("TIPO_UNIDADE_MEDIDA").toString(), IdTabelaPcp());
}
