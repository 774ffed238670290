/*
 * PalletEstacao runs the station's pallet panel for the current order item.
 * Q_OrdemProducaoAfterOpen decides whether the item is palletised and has a usable layout.
 * habilitarPallet then finds or opens this terminal's pallet through Q_BuscaPallet and
 * pallets::Pallets, keeping its id in estado.nId_Pallet and a previous pallet that can be reopened
 * in nId_PalletAnterior. Each reopening of Q_BuscaPallet refreshes the counts and the reopen
 * button through the listener. Before each box, AntesDaCaixa closes a full pallet and prints its
 * label, and PreparaEtiqueta gives the label run the pallet and a callback for pallets the run
 * closes. VerificaPrateleira separately sets the station's shelf control from the parameters and
 * the details' product.
 */
#include "Pallet.h"

#include "DataModule.h"
#include "Formato.h"
#include "GeradorEtiqueta.h"
#include "Mensagens.h"
#include "ModuleErrors.h"
#include "OperacaoCaixa.h"
#include "Ordens.h"
#include "Pallets.h"
#include "Prateleiras.h"
#include "U_ImpressaoEtiquetas.h"
#include "U_ImpressaoEtiquetasLogin.h"
#include "U_MensagemPadrao.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

using zdb::Query;
using zdb::Value;

namespace {
// Whole number text, rounded: 12.0 gives "12".
QString inteiro(double v) {
    return QString::number(v, 'f', 0);
}
}  // namespace

PalletEstacao::PalletEstacao(TF_ImpressaoEtiquetas& form) : Q_BuscaPallet(&ModuleDatabase()), form_(form) {
    Q_BuscaPallet.SetSQL(pallets::SqlBuscaPallet());
    // Only an open refreshes the panel. A failure there is logged as a warning instead of escaping
    // from the query's open.
    Q_BuscaPallet.SetListener([this](Query::Change c) {
        if (c != Query::Change::Opened) return;
        try {
            Q_BuscaPalletAfterOpen();
        } catch (const std::exception& ex) {
            qWarning("pallet panel: %s", ex.what());
        }
    });
    connect(form_.b_pallet, &QPushButton::clicked, this,
            [this] { Guarded(&form_, [this] { b_palletClick(); }); });
    connect(form_.b_reabrirpallet, &QPushButton::clicked, this,
            [this] { Guarded(&form_, [this] { b_reabrirpalletClick(); }); });
}

PalletEstacao::~PalletEstacao() {
    // The listener captures this object, so it is dropped before the members go.
    Q_BuscaPallet.SetListener({});
}

Value PalletEstacao::CampoOrdem(const char* coluna) {
    Query& op = form_.Ordens().Q_OrdemProducao;
    // Null when the order list is closed or empty, or has no such column.
    if (!op.Active() || op.IsEmpty()) return {};
    const zdb::Field* f = op.FindField(QString::fromLatin1(coluna));
    return f ? f->GetValue() : Value();
}

double PalletEstacao::ItemAtual() {
    return CampoOrdem("ID_ITEM_TABELA_PCP").toDouble();
}

bool PalletEstacao::Ativo() const {
    return !form_.PnlPallet->isHidden();
}

bool PalletEstacao::PorCaixas() {
    // A pallet counted in boxes ("Cx") shows whole quantities.
    return CampoOrdem("UNIDADE_PRODUZIDA_PALLET").toString() == u"Cx";
}

QString PalletEstacao::Quantidade(double v) {
    // Boxes show as whole numbers (12 gives "12"); any other unit shows three decimals, so 12.5
    // shows as "12.500".
    return PorCaixas() ? inteiro(v) : FormatarNumero(QStringLiteral(",0.000"), v);
}

bool PalletEstacao::Q_OrdemProducaoAfterOpen() {
    // The pallet label button is shown only when the item's flag is exactly 1.
    form_.btnEtqPallet->setVisible(CampoOrdem("IMPRIME_ETIQUETA_PALLET").toDouble() == 1);
    // An item without pallets hides the panel, clears the pallet id and still returns true, so
    // boxes go on without a pallet.
    if (CampoOrdem("IMPRIME_ETIQUETA_PALLET").toDouble() != 1) {
        habilitarPallet(0);
        form_.estado.nId_Pallet = 0;
        return true;
    }
    // An item with its own pallet layout needs no further check.
    if (!CampoOrdem("ID_LAYOUT_ETIQUETA_PALLET").isNull()) {
        habilitarPallet(1);
        return true;
    }
    Query l(&ModuleDatabase());
    l.SetSQL(QStringLiteral(
        "SELECT p.layout_pallet_homogeneo, lh.ativo AS ativo_homogeneo FROM zorva_pcp.parametros p "
        "LEFT JOIN zorva_ven.layout_exp lh ON lh.id_layout_exp = p.layout_pallet_homogeneo "
        "WHERE p.codigo_empresa = :codigo_empresa"));
    l.ParamByName(QStringLiteral("codigo_empresa"))
        .SetAsFloat(form_.Linha(QStringLiteral("CODIGO_EMPRESA")).toDouble());
    l.Open();
    // Otherwise the company's homogeneous pallet layout is used. The layout and its active flag
    // must both be non-null and the flag non-zero.
    if (!l.IsEmpty() && !l.Fields(0).IsNull() && !l.Fields(1).IsNull() && l.Fields(1).AsInteger() != 0) {
        habilitarPallet(1);
        return true;
    }
    // With no usable layout the panel is switched off and the buttons disabled. Returning false
    // makes AntesDaCaixa stop the box.
    MensagemPadrao(
        QStringLiteral("Não existe Layout Pallet Homogêneo configurado nos parametros de produção ou o "
                       "mesmo encontra-se Inativo!"),
        15, false);
    habilitarPallet(0);
    form_.estado.nId_Pallet = 0;
    form_.Habilita_Desabilita_Botoes(false);
    return false;
}

// The warehouse of new pallets: the process's, else the line's production warehouse, else the item's.
Value PalletEstacao::Almoxarifado() {
    // At a process station, the process's warehouse is used only when it is positive.
    if (!form_.pnlProcesso->isHidden()) {
        Query& p = form_.Login()->Q_Processo;
        if (p.Active() && !p.IsEmpty())
            if (const zdb::Field* f = p.FindField(QStringLiteral("CODIGO_ALMOXARIFADO"));
                f && f->AsFloat() > 0)
                return f->GetValue();
    }
    const Value linha = form_.Linha(QStringLiteral("CODIGO_ALMOXARIFADO_PRODUCAO"));
    if (!linha.isNull()) return linha;
    return CampoOrdem("CODIGO_ALMOXARIFADO");
}

void PalletEstacao::MostraReabrir(double anterior) {
    form_.b_reabrirpallet->setText(QStringLiteral("<F6> Reabrir ") + inteiro(anterior));
}

void PalletEstacao::habilitarPallet(int ativa) {
    EstadoEstacao& s = form_.estado;
    // Any value other than 1 only hides the panel; callers clear the pallet id themselves.
    if (ativa != 1) {
        form_.PnlPallet->hide();
        return;
    }
    form_.PnlPallet->show();
    const QString unidade = CampoOrdem("UNIDADE_PRODUZIDA_PALLET").toString();
    for (QLabel* l : {form_.lb_UndProgramado, form_.lb_UndProduzido, form_.lb_UndSaldo}) l->setText(unidade);
    form_.lb_Programado->setText(Quantidade(CampoOrdem("QUANTIDADE_PRODUZIDA_PALLET").toDouble()));
    const Value almoxarifado = Almoxarifado();
    const double item = ItemAtual();
    // The previous pallet is forgotten before the search and set again only where a reopen is
    // offered.
    s.nId_PalletAnterior = 0;
    pallets::Pallets p(ModuleDatabase());
    Q_BuscaPallet.Close();
    Q_BuscaPallet.ParamByName(QStringLiteral("id_item_tabela_pcp")).SetAsFloat(item);
    Q_BuscaPallet.ParamByName(QStringLiteral("nome_terminal")).SetAsString(s.nomeTerminal);
    Q_BuscaPallet.Open();
    // A pallet found open for this item and terminal becomes the station's pallet.
    if (!Q_BuscaPallet.IsEmpty()) {
        s.nId_Pallet = Q_BuscaPallet.FieldByName(QStringLiteral("id_pallet")).AsFloat();
        const double produzido = Q_BuscaPallet.FieldByName(QStringLiteral("quantidade_produzida")).AsFloat();
        // A pallet that already holds boxes offers no reopen.
        if (produzido != 0) {
            form_.b_reabrirpallet->hide();
        } else if (const auto anterior = p.PalletAnterior(s.nId_Pallet, item, s.nomeTerminal)) {
            const double programado =
                Q_BuscaPallet.FieldByName(QStringLiteral("quantidade_programada")).AsFloat();
            MostraReabrir(anterior->id);
            // A reversal took a box off the pallet closed just before this empty one: that pallet is the
            // open one again, and the empty one is discarded (one open pallet for the item).
            if (s.Estorno && programado > anterior->produzido &&
                p.ReabrirAnterior(s.nId_Pallet, anterior->id)) {
                s.nId_Pallet = anterior->id;
                s.nId_PalletAnterior = 0;
                Q_BuscaPallet.Close();
                Q_BuscaPallet.Open();
            } else {
                // Otherwise the empty pallet stays, and the one before it is offered for
                // reopening.
                s.nId_PalletAnterior = anterior->id;
                form_.b_reabrirpallet->show();
            }
        }
    } else if (!s.codigo_produto_new.trimmed().isEmpty()) {
        // With no open pallet and a product entered, a pallet is opened. The id is then taken from
        // the re-read so that it matches the query.
        s.nId_Pallet = AbrePallet(s.codigo_produto_new, almoxarifado, item);
        Q_BuscaPallet.Close();
        Q_BuscaPallet.Open();  // the pallet just opened (or the one another station opened meanwhile)
        if (!Q_BuscaPallet.IsEmpty())
            s.nId_Pallet = Q_BuscaPallet.FieldByName(QStringLiteral("id_pallet")).AsFloat();
    } else {
        s.nId_Pallet = 0;  // no product yet: the pallet opens with the first product entered
    }
    // The label shows 0 when there is no pallet.
    form_.lb_Pallet->setText(inteiro(s.nId_Pallet));
}

double PalletEstacao::AbrePallet(const QString& codigoProduto, const Value& almoxarifado, double idItem) {
    pallets::Abertura a;
    a.idItem = idItem;
    a.terminal = form_.estado.nomeTerminal;
    a.codigoProduto = codigoProduto;
    a.almoxarifado = almoxarifado;
    const Query& par = form_.Q_Parametros;
    // The automatic dismantling option is passed only when the parameters have a row and that
    // field.
    if (par.Active() && !par.IsEmpty())
        if (const zdb::Field* f =
                form_.Q_Parametros.FindField(QStringLiteral("DESMONTAR_PALLET_LER_ETQ_EXP")))
            a.desmontarAutomatico = f->GetValue();
    return pallets::Pallets(ModuleDatabase()).Abrir(a);
}

void PalletEstacao::Q_BuscaPalletAfterOpen() {
    EstadoEstacao& s = form_.estado;
    // An empty result leaves the panel as it was.
    if (Q_BuscaPallet.IsEmpty()) return;
    const double id = Q_BuscaPallet.FieldByName(QStringLiteral("id_pallet")).AsFloat();
    const double produzido = Q_BuscaPallet.FieldByName(QStringLiteral("quantidade_produzida")).AsFloat();
    form_.lb_Produzido->setText(Quantidade(produzido));
    form_.lb_Saldo->setText(Quantidade(Q_BuscaPallet.FieldByName(QStringLiteral("saldo")).AsFloat()));
    form_.lb_Pallet->setText(inteiro(id));
    const auto anterior = pallets::Pallets(ModuleDatabase()).PalletAnterior(id, ItemAtual(), s.nomeTerminal);
    // Reopen is offered only for an empty current pallet that has a previous one; any produced
    // quantity hides it.
    if (!anterior || produzido != 0) {
        s.nId_PalletAnterior = 0;
        form_.b_reabrirpallet->hide();
    } else {
        s.nId_PalletAnterior = anterior->id;
        MostraReabrir(anterior->id);
        form_.b_reabrirpallet->show();
    }
}

bool PalletEstacao::ConcluirPallet(double nId_Pallet) {
    return pallets::Pallets(ModuleDatabase()).Encerrar(nId_Pallet);
}

void PalletEstacao::ImprimeEtiquetaPallet(double id_pallet) {
    Value layout = CampoOrdem("ID_LAYOUT_ETIQUETA_PALLET");
    // With no item layout, the company's homogeneous pallet layout is used instead.
    if (layout.isNull()) {
        Query l(&ModuleDatabase());
        l.SetSQL(
            QStringLiteral("SELECT layout_pallet_homogeneo FROM zorva_pcp.parametros "
                           "WHERE codigo_empresa = :codigo_empresa"));
        l.ParamByName(QStringLiteral("codigo_empresa"))
            .SetAsFloat(form_.Linha(QStringLiteral("CODIGO_EMPRESA")).toDouble());
        l.Open();
        if (!l.IsEmpty()) layout = l.Fields(0).GetValue();
    }
    Query a(&ModuleDatabase());
    a.SetSQL(QStringLiteral(
        "SELECT l.id_layout_exp, l.descricao, l.prefixo, l.extensao, l.tipo, l.id_idioma, l.ativo "
        "FROM zorva_ven.layout_exp l WHERE l.id_layout_exp = :id_layout"));
    a.ParamByName(QStringLiteral("id_layout")).SetAsFloat(layout.toDouble());
    a.Open();
    // A missing layout, or one whose active flag is 0, stops the print with an error; a null flag
    // counts as active.
    if (a.IsEmpty() || (!a.FieldByName(QStringLiteral("ativo")).IsNull() &&
                        a.FieldByName(QStringLiteral("ativo")).AsInteger() == 0)) {
        Mensagens::Erro(&form_, QStringLiteral("O Layout (") + inteiro(layout.toDouble()) +
                                    QStringLiteral(") encontra-se inativo! Por favor, verifique! "));
        return;
    }
    // One label is printed for the pallet: no entry lot, box number "ISENTO", on the printer
    // chosen in the login combo.
    TEtiqueta e;
    e.imprimeTesteira = true;
    e.geraLoteEntrada = false;
    e.validaTesteira = false;
    e.qtdEtiquetas = 1;
    e.portaImpressora = form_.Login()->ComboBox1->currentText().trimmed();
    e.idLinhaProducao = form_.Linha(QStringLiteral("ID_LINHA_PRODUCAO")).toDouble();
    e.idLayoutImpressao = layout.toDouble();
    e.idPallet = Value(id_pallet);
    e.codigoEmpresa = form_.Linha(QStringLiteral("CODIGO_EMPRESA"));
    e.numeroCaixa = QStringLiteral("ISENTO");
    e.nomeTerminal = form_.estado.nomeTerminal;
    if (!TGeraEtiquetaTesteira::CriarEtq(e, false))
        MensagemPadrao(QStringLiteral("A etiqueta do Pallet ") + inteiro(id_pallet) +
                           QStringLiteral(" não foi impressa: a estação está encerrando a impressão!"),
                       18, true);
}

void PalletEstacao::b_palletClick() {
    // With the panel hidden the button does nothing.
    if (!Ativo()) return;
    // Re-read so the produced quantity is current before deciding.
    Q_BuscaPallet.Close();
    Q_BuscaPallet.Open();
    // An empty pallet, or one with zero or less produced, cannot be closed.
    if (Q_BuscaPallet.IsEmpty() ||
        Q_BuscaPallet.FieldByName(QStringLiteral("quantidade_produzida")).AsFloat() <= 0) {
        MensagemPadrao(
            QStringLiteral(
                "Atenção! Não é possível encerrar um pallet que ainda não começou a ser produzido!"),
            15, false);
        return;
    }
    const double id = Q_BuscaPallet.FieldByName(QStringLiteral("id_pallet")).AsFloat();
    if (!MensagensCaixa::Pergunta(form_, QStringLiteral("Deseja encerrar o Pallet: ") +
                                             form_.lb_Pallet->text() +
                                             QStringLiteral(" e emitir a etiqueta do mesmo?")))
        return;
    // Another station may have closed it meanwhile (and printed its label): then only the panel follows.
    if (ConcluirPallet(id)) ImprimeEtiquetaPallet(id);
    // The panel is refreshed whatever happened, which finds or opens the next pallet.
    habilitarPallet(1);
}

void PalletEstacao::b_reabrirpalletClick() {
    EstadoEstacao& s = form_.estado;
    // Nothing happens without a panel or without a previous pallet to reopen.
    if (!Ativo() || s.nId_PalletAnterior <= 0) return;
    if (!MensagensCaixa::Pergunta(form_, QStringLiteral("Deseja reabrir o Pallet: ") +
                                             inteiro(s.nId_PalletAnterior) + QStringLiteral(" ?")))
        return;
    // Refused when the new pallet got a box meanwhile (from another station): the panel shows why.
    if (pallets::Pallets(ModuleDatabase()).ReabrirAnterior(s.nId_Pallet, s.nId_PalletAnterior)) {
        form_.lb_Pallet->setText(inteiro(s.nId_PalletAnterior));
        s.nId_Pallet = s.nId_PalletAnterior;
    }
    // Re-read in every case, so the station's pallet id follows what the query shows.
    Q_BuscaPallet.Close();
    Q_BuscaPallet.Open();
    if (!Q_BuscaPallet.IsEmpty())
        s.nId_Pallet = Q_BuscaPallet.FieldByName(QStringLiteral("id_pallet")).AsFloat();
}

bool PalletEstacao::AntesDaCaixa() {
    // The panel follows the order item in force (it may have changed since the product was entered).
    if (!Q_OrdemProducaoAfterOpen()) return false;
    // With no panel, the box goes on without a pallet.
    if (!Ativo()) return true;
    EstadoEstacao& s = form_.estado;
    // A pallet that closes here because it is full gets its label, and the panel then finds or
    // opens the next one.
    if (s.nId_Pallet > 0 && pallets::Pallets(ModuleDatabase()).EncerrarSeCheio(s.nId_Pallet)) {
        ImprimeEtiquetaPallet(s.nId_Pallet);
        habilitarPallet(1);
    }
    // A box is allowed only with a pallet: with no product yet the id is 0 and the box is stopped.
    return s.nId_Pallet > 0;
}

void PalletEstacao::PreparaEtiqueta(TEtiqueta& e) {
    // Without an active panel and a pallet, the label carries no pallet.
    if (!Ativo() || form_.estado.nId_Pallet <= 0) return;
    e.idPallet = Value(form_.estado.nId_Pallet);
    e.Q_BuscaPallet = &Q_BuscaPallet;
    // The run may end after the screen is gone: then nothing is shown.
    QPointer<PalletEstacao> eu(this);
    e.AtualizarPallet = [eu](const std::vector<double>& ids) {
        if (eu) eu->PalletsEncerrados(ids);
    };
}

void PalletEstacao::PalletsEncerrados(const std::vector<double>& ids) {
    // Each pallet the run closed gets its label; the panel is refreshed once, and only when it is
    // still shown.
    for (const double id : ids) ImprimeEtiquetaPallet(id);
    if (!ids.empty() && Ativo()) habilitarPallet(1);
}

void PalletEstacao::VerificaPrateleira() {
    EstadoEstacao& s = form_.estado;
    // The flags are reset first, so every early return leaves shelf control off.
    s.controla_prateleira = false;
    s.tipo_prateleira.clear();
    Query& par = form_.Q_Parametros;
    if (!par.Active() || par.IsEmpty()) return;
    const bool producao = par.FieldByName(QStringLiteral("UTILIZA_ESTOCAGEM_PRODUCAO")).AsInteger() == 1;
    const bool miudos = par.FieldByName(QStringLiteral("UTILIZA_ESTOCAGEM_MIUDOS")).AsInteger() == 1;
    const QString origem = form_.TipoProcesso();
    // Whether shelves apply is decided from the process type and the two storage parameters.
    if (!prateleiras::Aplica(origem, producao, miudos)) return;
    // The product the label run records (and places): the details' product.
    Query& det = form_.Q_DetalhesProduto;
    if (!det.Active() || det.IsEmpty()) return;
    const zdb::Field* seq = det.FindField(QStringLiteral("SEQUENCIAL_PRODUTO"));
    double sequencial = seq ? seq->AsFloat() : 0;
    // The product's sequence is taken from the details; when it is missing or not positive, it is
    // looked up by product code.
    if (sequencial <= 0) {
        const zdb::Field* codigo = det.FindField(QStringLiteral("CODIGO_PRODUTO"));
        if (!codigo || codigo->IsNull()) return;
        Query q(&ModuleDatabase());
        q.SetSQL(QStringLiteral(
            "SELECT sequencial_produto FROM zorva_ven.produto WHERE codigo_produto = :codigo_produto"));
        q.ParamByName(QStringLiteral("codigo_produto")).SetAsFloat(codigo->AsFloat());
        q.Open();
        if (q.IsEmpty()) return;
        sequencial = q.Fields(0).AsFloat();
    }
    // The shelf decision for that sequence sets both station fields.
    const prateleiras::Decisao d = prateleiras::Decide(ModuleDatabase(), sequencial);
    s.controla_prateleira = d.controla;
    s.tipo_prateleira = d.tipo;
}
