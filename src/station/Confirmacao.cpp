/*
 * Confirms a weighing at a label station and turns it into a label run. BitBtn31Click checks the
 * station's shared state (form_.estado) against several conditions: the product, the order in
 * force, internal labels, slaughter lots, the print-date window and the weight to record.
 * ImprimeEtiqueta then fills a TEtiqueta from that state, the product details query and the
 * database, and hands it to TGeraEtiquetaTesteira::CriarEtq. Every confirmation ends through Sai
 * or Fim, which drop the scale's buffers, mark the weighing active and start a single-shot timer
 * that re-arms a polled scale 4 s later. When a run ends, the device status is refreshed and the
 * provisional summary row is dropped.
 */
#include "Confirmacao.h"

#include "Balancas.h"
#include "DataModule.h"
#include "EntradaProduto.h"
#include "Formato.h"
#include "GeradorEtiqueta.h"
#include "Indicadores.h"
#include "Lotes.h"
#include "Mensagens.h"
#include "PreEtiquetas.h"
#include "ModuleErrors.h"
#include "Ordens.h"
#include "Pallet.h"
#include "PortaSerial.h"
#include "RegrasConfirmacao.h"
#include "RegrasProduto.h"
#include "Sessao.h"
#include "MonitorOcioso.h"
#include "U_ControleParadaProducao.h"
#include "U_ImpressaoEtiquetas.h"
#include "U_ImpressaoEtiquetaQuantidade.h"
#include "U_ImpressaoEtiquetasLogin.h"
#include "U_ImpressaoEtiquetasMensagem.h"
#include "U_MensagemPadrao.h"
#include "db/Query.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTime>

using zdb::Query;
using zdb::Value;

// The weighing-done banner, as the label run flashes it after each good label.
class ConfirmacaoPesagem::PainelConfirmacao final : public IPainel {
public:
    // The frame is held through a QPointer, so both banner calls do nothing once the frame has
    // been destroyed.
    explicit PainelConfirmacao(QFrame* f) : f_(f) {}
    // Shows the banner, raises it above sibling widgets and repaints it immediately instead of
    // waiting for the event loop to schedule a paint.
    void Mostrar() override {
        if (!f_) return;
        f_->show();
        f_->raise();
        f_->repaint();
    }
    void Ocultar() override {
        if (f_) f_->hide();
    }

private:
    QPointer<QFrame> f_;
};

namespace {
// Milliseconds Sai waits before the re-arm timer calls AguardaPesagemConsultada. A new Sai within
// that time restarts the 4000 ms count instead of adding a second re-arm.
constexpr int kEsperaEtiquetaLida = 4000;  // the polled scale is asked again after the label was read

// Parses a number from an id or caption text, ignoring surrounding blanks. Text that does not
// parse gives 0: " 57 " gives 57, while "" or "abc" give 0.
double numeroDe(const QString& texto) {
    bool ok = false;
    const double v = texto.trimmed().toDouble(&ok);
    return ok ? v : 0;
}
// A weight caption, read once at the edge: 0 when it is not a number.
Peso pesoDe(const QLabel* caption) {
    return Peso::DeTexto(caption->text()).value_or(Peso());
}
}  // namespace

// The banner object is created once here and lent to every label run as a raw pointer, so it lives
// exactly as long as this object.
ConfirmacaoPesagem::ConfirmacaoPesagem(TF_ImpressaoEtiquetas& form)
    : form_(form), painel_(std::make_unique<PainelConfirmacao>(form.pnlConfirmaPesagem)) {
    rearme_.setSingleShot(true);
    // The form is the connection's context object, so the lambda is disconnected when the form is
    // destroyed.
    QObject::connect(&rearme_, &QTimer::timeout, &form, [this] {
        // Re-arm of a polled scale (as product entry does): the lamp and the waiting captions.
        Guarded(&form_, [this] { form_.Balancas().AguardaPesagemConsultada(); });
    });
}

ConfirmacaoPesagem::~ConfirmacaoPesagem() = default;

// A column of the current product details row. It is a null Value when the query is closed or
// empty or has no such column, so every caller must allow for a null detail.
Value ConfirmacaoPesagem::Detalhe(const char* coluna) {
    zdb::Query& q = form_.Q_DetalhesProduto;
    if (!q.Active() || q.IsEmpty()) return {};
    const zdb::Field* f = q.FindField(QString::fromLatin1(coluna));
    return f ? f->GetValue() : Value();
}

void ConfirmacaoPesagem::CheckBox1Click() {
    // The replication switch: 1 makes the next valid confirmation go to ReplicaPesagem instead of
    // printing a single run.
    form_.estado.replicar = form_.CheckBox1->isChecked() ? 1 : 0;
}

// The common end of every confirmation: drops what the scale sent so far, restarts the
// polled-scale re-arm wait and marks the weighing active again.
void ConfirmacaoPesagem::Sai() {
    BalancasEstacao& b = form_.Balancas();
    b.LimpaBuffersBalanca();
    rearme_.start(kEsperaEtiquetaLida);
    form_.estado.pesagemAtiva = true;
}

// The end of a confirmation that ran to the end or had nothing to confirm. After Sai, a
// CONFIRMAR_PRODUTO_SAIDA_PROD of 1 empties the product field, so the next box's product must be
// entered again.
void ConfirmacaoPesagem::Fim() {
    Sai();
    if (form_.Q_Parametros.Active() && !form_.Q_Parametros.IsEmpty() &&
        form_.Q_Parametros.FieldByName(QStringLiteral("CONFIRMAR_PRODUTO_SAIDA_PROD")).AsInteger() == 1)
        form_.Edit2->clear();
    // A line that works from pre-labels reads the next box's pre-label.
    if (form_.estado.vAumomatizarLeituraPreEtiquetaSaidaProducao) PreEtiquetas::LeProximaDepois(form_);
}

// Validates the weighing on screen and prints it. Without doPacote and without a standard weight
// (CheckBox5), a polled scale is only asked for a reading and the method returns. Once the scope
// guard exists, every exit ends in Sai, or in Fim when fimCompleto was set.
void ConfirmacaoPesagem::BitBtn31Click(bool doPacote) {
    EstadoEstacao& s = form_.estado;
    BalancasEstacao& b = form_.Balancas();
    // A station that is closing confirms nothing more (it waits for the boxes already confirmed); nor does a
    // stopped one.
    if (form_.Fechando()) return;
    if (form_.F_ControleParadaProducao && form_.F_ControleParadaProducao->Mostrando()) return;
    // A polled scale: the confirmation asks for a reading; its answer confirms.
    if (s.parametroPeriferico.protocoloBalancaPrix == 1 && !doPacote && !form_.CheckBox5->isChecked()) {
        const QByteArray pedido = b.protocolos.PedidoLeituraPrt1();
        if (b.ComPortBalanca->isOpen()) b.ComPortBalanca->write(pedido);
        return;
    }
    // A weighing confirmed is the operator's activity: the stop control's idle period starts again.
    if (form_.pnlParar->isVisible())
        QCoreApplication::postEvent(&form_, new QEvent(MonitorOcioso::kEventoPesagem));
    // Whatever happens, the weighing is on again afterwards.
    bool fimCompleto = false;
    // Runs on every exit below, including exceptions thrown by the queries, so the weighing is
    // re-armed even when a check fails.
    const auto saida = qScopeGuard([this, &fimCompleto] { fimCompleto ? Fim() : Sai(); });
    // Shared refusal: shows the message with its size and sound, clears validou and puts focus
    // back on the product field when it is editable.
    auto falha = [&](const QString& texto, int tamanho) {
        MensagemPadrao(texto, tamanho, true);
        s.validou = false;
        if (form_.Edit2->isEnabled()) form_.Edit2->setFocus();
    };
    // Reset so a previous box's real standard weight never reaches this label; only the variable
    // standard-weight rule below sets it again.
    s.vPesoPadraoReal = Peso();
    // A pending lot confirmation turns the confirm button off, so the next check ends the call
    // through Fim without confirming anything.
    if (form_.b_confirmaLote->isVisible() && form_.b_confirmaLote->isEnabled())
        form_.BitBtn3->setEnabled(false);
    if (!form_.BitBtn3->isEnabled() || form_.Edit2->text().trimmed().isEmpty()) {
        fimCompleto = true;
        return;
    }
    // A standard-weight product whose nominal weight could not be read has no weight to record.
    if (form_.CheckBox5->isChecked() && form_.PesoPadraoRecusado()) {
        falha(RegrasProduto::MensagemPesoPadraoSemPesoLiquido(), 15);
        return;
    }
    // A weighing records the product in force in the order item that has it now: an item closed since the
    // product was entered (here or at another station) makes the product be entered again, and this weighing
    // be confirmed again, in the order that has it now.
    if (!form_.Entrada().OrdemContinuaEmVigor()) return;
    // The order in force, as product entry found it.
    form_.Ordens().AbreOrdens();
    // When the order query has a row, its ID_ITEM_TABELA_PCP becomes the new item id.
    zdb::Query& op = form_.Ordens().Q_OrdemProducao;
    if (op.Active() && !op.IsEmpty())
        if (const zdb::Field* f = op.FindField(QStringLiteral("ID_ITEM_TABELA_PCP")))
            s.id_item_tabela_pcp_new = f->AsString();
    // A product that requires internal labels needs at least one read for this box; the list is
    // emptied after each run is created.
    if (Detalhe("EXIGE_ETIQUETA_INTERNA").toDouble() == 1 && s.etiquetaInterna.empty()) {
        falha(QStringLiteral("É necessário informar as etiquetas Internas <F3> "), 18);
        return;
    }
    // The box's slaughter lots must have been confirmed in the lot panel; its pieces are their sum.
    if (form_.Lotes().LotesExigidos() && form_.Lotes().LotesDaCaixa().empty()) {
        falha(QStringLiteral("É necessário confirmar os Lotes <F3> "), 18);
        return;
    }
    // The concluded check runs only when one of the two item ids is missing, and it looks up the
    // previous item id. An item in situation C refuses the box.
    if (s.id_item_tabela_pcp_new.isEmpty() || s.id_item_tabela_pcp_old.isEmpty()) {
        Query q(&ModuleDatabase());
        q.SetSQL(QStringLiteral(
            "SELECT /*PRG# 4902*/ i.situacao, i.quantidade_produzida FROM zorva_pcp.item_tabela_pcp i "
            "JOIN zorva_ven.produto p ON p.sequencial_produto = i.sequencial_produto "
            "WHERE i.id_item_tabela_pcp = :id_item_tabela_pcp"));
        q.ParamByName(QStringLiteral("id_item_tabela_pcp")).SetAsFloat(numeroDe(s.id_item_tabela_pcp_old));
        q.Open();
        if (!q.IsEmpty() && q.Fields(0).AsString() == u"C") {
            falha(QStringLiteral("Item já concluído!"), 18);
            return;
        }
    }
    // The order falls back in three steps and the first positive value wins: the station's id,
    // then the product detail's ID_TABELA_PCP, then the order module's. For example 0, 0 and 57
    // give 57, which is kept in vIdTabelaPcP for the next box.
    double ordem = s.vIdTabelaPcP;
    if (ordem <= 0) ordem = Detalhe("ID_TABELA_PCP").toDouble();
    if (ordem <= 0) ordem = form_.Ordens().IdTabelaPcp();
    if (ordem <= 0) {
        falha(QStringLiteral("Ordem de Produção inválida!\rVerifique se a OP existe e foi iniciada pelo "
                             "controle de Produção"),
              18);
        return;
    }
    s.vIdTabelaPcP = ordem;
    // From here validou stays true unless a later check clears it. The confirm button stays off
    // unless the process-T or standard-weight branches below turn it on again.
    s.validou = true;
    form_.BitBtn3->setEnabled(false);
    form_.Pallet().VerificaPrateleira();
    // The print-date window.
    {
        // dias_limite_producao of the line's company. A missing row or a 0 means the window is not
        // configured, and no box can be confirmed until it is set.
        Query q(&ModuleDatabase());
        q.SetSQL(
            QStringLiteral("SELECT /*PRG# 4902*/ COALESCE(dias_limite_producao, 0) FROM zorva_pcp.parametros "
                           "WHERE codigo_empresa = :codigo_empresa"));
        q.ParamByName(QStringLiteral("codigo_empresa"))
            .SetAsFloat(form_.Linha(QStringLiteral("CODIGO_EMPRESA")).toDouble());
        q.Open();
        const int dias = q.IsEmpty() ? 0 : static_cast<int>(q.Fields(0).AsInteger());
        if (dias == 0) {
            Mensagens::Aviso(
                &form_,
                QStringLiteral(
                    "É necessário parametrizar \"Dias Limite de Produção\" no cadastro de parâmetro de "
                    "produção, aba Pesagem Desossa"));
            if (form_.AdrockDateTimeEdit1->isEnabled()) form_.AdrockDateTimeEdit1->setFocus();
            s.validou = false;
            return;
        }
        const QDate hoje = Relogio::Servidor().date();
        // A print date outside the window clears validou but does not return. Nothing is printed,
        // yet BuscaLote and the portioned reset still run and the call ends through Fim.
        if (!RegrasConfirmacao::DataImpressaoPermitida(form_.AdrockDateTimeEdit1->date(), hoje, dias)) {
            Mensagens::Aviso(&form_, RegrasConfirmacao::MensagemDataImpressao(hoje, dias));
            if (form_.AdrockDateTimeEdit1->isEnabled()) form_.AdrockDateTimeEdit1->setFocus();
            s.validou = false;
        }
    }
    // The label's print date is the date field at midnight.
    s.p_data = QDateTime(form_.AdrockDateTimeEdit1->date(), QTime(0, 0));
    s.p_quantidade = form_.AdrockSpinEdit1->value();
    s.Peso_Gravar = pesoDe(form_.lblPesoLiq);
    // A negative net weight refuses the box, and Sai runs through the guard.
    if (s.Peso_Gravar < Peso()) {
        MensagemPadrao(QStringLiteral("Peso Líquido inválido!\rVerifique o peso para não ser negativo"), 18,
                       true);
        return;
    }
    // A pre-weighing line needs a pre-label read first. vPreEtiquetasID returns to 0 after every
    // run, so each box needs its own pre-label.
    if (s.vUtilizaPrePesagem && s.vPreEtiquetasID == 0) {
        MensagemPadrao(QStringLiteral("É Necessário ler a Pré-Etiqueta!"), 18, true);
        return;
    }
    s.p_tara = pesoDe(form_.lblTara);
    // Variable standard weight: PesoAGravar decides what to record from the scale's net weight,
    // the product's net weight and its minimum and maximum variation. The nominal weight is passed
    // only when the product's net weight is above zero.
    if (form_.cbPesoPadraoVariavel->isChecked()) {
        RegrasProduto::EntradaPesoGravar e;
        e.pesoLiquido = s.Peso_Gravar;
        e.pesoPadraoVariavel = true;
        e.pesoLiquidoDetalhes = Peso::Kg(Detalhe("PESO_LIQUIDO").toDouble());
        e.variacaoMinima = Peso::Kg(Detalhe("VARIACAO_PESO_PADRAO_MINIMO").toDouble());
        e.variacaoMaxima = Peso::Kg(Detalhe("VARIACAO_PESO_PADRAO_MAXIMO").toDouble());
        e.pesoLiquidoNominal =
            e.pesoLiquidoDetalhes > Peso() ? std::optional<Peso>(e.pesoLiquidoDetalhes) : std::nullopt;
        const RegrasProduto::PesoGravar r = RegrasProduto::PesoAGravar(e);
        // A refused weight leaves Peso_Gravar at the scale weight but clears validou, so nothing
        // is printed. Focus moves to the standard-weight field only when its checkbox is enabled,
        // visible and checked.
        if (!r.valido) {
            MensagemPadrao(r.erro.texto, r.erro.tamanho, r.erro.som);
            s.validou = false;
            if (r.focarPesoPadrao && form_.CheckBox5->isEnabled() && form_.CheckBox5->isVisible() &&
                form_.CheckBox5->isChecked())
                form_.ndtPesoPadrao->setFocus();
        } else {
            s.Peso_Gravar = r.pesoGravar;
            if (r.pesoPadraoReal) s.vPesoPadraoReal = *r.pesoPadraoReal;
        }
    }
    if (s.validou) {
        // Only a parametrised station tells the scale protocol that the weighing was used.
        if (s.parametrizado) b.protocolos.PesagemConfirmada();
        // Process T keeps the confirm button and its lamp on after each confirmation.
        if (form_.TipoProcesso() == u"T") {
            form_.BitBtn3->setEnabled(true);
            form_.LedConfirma->Ligar(true);
        }
        // Replication prints through ReplicaPesagem, and this return ends in Sai rather than Fim.
        if (s.replicar == 1) {
            ReplicaPesagem();
            return;
        }
        // An item with pallets: a full pallet is closed before this box, which goes on the open one.
        if (!form_.Pallet().AntesDaCaixa()) {
            s.validou = false;
            return;
        }
        // Prints one label per piece when EtiquetaPorPeca allows it, and one label otherwise. For
        // example, 4 pieces give either 4 labels or 1.
        const int pecas = form_.AdrockSpinEdit1->value();
        ImprimeEtiqueta(EtiquetaPorPeca(pecas) ? pecas : 1, QString(), false);
        // Unless CheckBox2 or the standard weight is checked, the weighing switch is turned off
        // and on, so its toggle handling runs again for the next box.
        if (!form_.CheckBox2->isChecked() && !form_.CheckBox5->isChecked()) {
            // A new weighing starts.
            form_.b_Liga->setChecked(false);
            form_.b_Liga->setChecked(true);
        }
        // A LIDER scale that has no weight file and is not on standard weight must give a new
        // weight. Its buffers are dropped (unless CheckBox2 is checked), and the button and lamp
        // go off.
        if (b.ModeloSelecionado().trimmed().toUpper() == u"LIDER" &&
            form_.Login()->arquivo_balanca.isEmpty() && !form_.CheckBox5->isChecked()) {
            if (!form_.CheckBox2->isChecked()) b.LimpaBuffersBalanca();
            form_.BitBtn3->setEnabled(false);
            form_.LedConfirma->Ligar(false);
        }
        // A parametrised standard weight leaves everything armed, so the next box can be confirmed
        // without a new reading.
        if (form_.CheckBox5->isChecked() && s.parametrizado) {
            form_.b_Liga->setChecked(true);
            form_.LedConfirma->Ligar(true);
            form_.BitBtn3->setEnabled(true);
        } else if (form_.Edit2->isEnabled()) {
            form_.Edit2->setFocus();
        }
    }
    // Reached by valid boxes and by refusals that do not return, such as the print-date refusal.
    form_.BuscaLote();
    // Portioned label reading: the product, pieces, weights and dates are reset so the next label
    // read starts a fresh box.
    if (s.leituraEtiquetaPorcionado) {
        form_.Edit2->setFocus();
        form_.Edit2->clear();
        form_.AdrockSpinEdit1->setValue(0);
        s.codigo_produto_old.clear();
        s.codigo_produto_new.clear();
        s.id_item_tabela_pcp_new.clear();
        form_.AdrockSpinEdit1->setReadOnly(false);
        form_.Checkbox_Data->setEnabled(true);
        form_.Checkbox_Data->setChecked(false);
        for (QLabel* l : {form_.lblPesoBruto, form_.lblTara, form_.lblPesoLiq})
            l->setText(QStringLiteral("0.000"));
        form_.BuscaResumoProducao();
        form_.cbDataFixa->setChecked(false);
    }
    // Only a path that reaches this line ends through Fim.
    fimCompleto = true;
}

// The lot's raw-material-return flag is looked up only for a parameter lot with more than one
// piece; otherwise it stays false. RegrasConfirmacao::EtiquetaPorPeca makes the choice from that
// flag, the product detail's flag and the piece count.
bool ConfirmacaoPesagem::EtiquetaPorPeca(int pecas) {
    bool loteRetorno = false;
    const Value lote = form_.estado.parametro_lote;
    if (!lote.isNull() && pecas > 1) {
        Query q(&ModuleDatabase());
        q.SetSQL(QStringLiteral(
            "SELECT /*PRG# 4902*/ COALESCE(retorno_materia_prima, 0) FROM zorva_pcp.parametro_lote "
            "WHERE id_parametro_lote = :id"));
        q.ParamByName(QStringLiteral("id")).SetAsFloat(lote.toDouble());
        q.Open();
        loteRetorno = !q.IsEmpty() && q.Fields(0).AsInteger() == 1;
    }
    return RegrasConfirmacao::EtiquetaPorPeca(Detalhe("RETORNO_MP_ETIQUETA_POR_PECA").toDouble() == 1,
                                              loteRetorno, pecas);
}

QString ConfirmacaoPesagem::NumeroEtiqueta(const QString& numeroCaixa) {
    // A number given by the caller is returned unchanged, and no value is drawn from the sequence.
    if (!numeroCaixa.isEmpty()) return numeroCaixa;
    // The parameter query is reopened for the line's company, or the current company when the line
    // has none, and left open, because ImprimeEtiqueta reads its imprime_empresa and sif
    // afterwards. When a number was given, the query keeps whatever it held before.
    zdb::Query& p = form_.Q_ParametroNumeroEtiqueta;
    const Value linha = form_.Linha(QStringLiteral("CODIGO_EMPRESA"));
    p.Close();
    p.ParamByName(QStringLiteral("codigo_empresa"))
        .SetAsFloat(linha.isNull() ? EmpresaAtual().toDouble() : linha.toDouble());
    p.Open();
    const QString formato =
        p.IsEmpty() ? QString() : p.FieldByName(QStringLiteral("formato_numero_caixa")).AsString();
    const bool imprimeEmpresa =
        !p.IsEmpty() && p.FieldByName(QStringLiteral("imprime_empresa")).AsInteger() == 1;
    // Each call that gets here draws one value of ZORVA_PCP.SQ_NUMERO_CAIXA, even when the
    // formatted result ends up empty. An empty result makes the caller refuse the box.
    const double n = ProximoSequencial(QStringLiteral("ZORVA_PCP.SQ_NUMERO_CAIXA"));
    return RegrasConfirmacao::NumeroPrimeiraEtiqueta(formato, n, imprimeEmpresa,
                                                     form_.estado.vEmpresaEtiqueta);
}

// The order item's layout wins when the item row and its layout exist, whether active or not.
// Otherwise the product's material layout is used, with a warning when it is marked inactive; that
// layout is still returned. The result is 0 when the product has no row.
double ConfirmacaoPesagem::EscolheLayoutImpressao() {
    const double item = Detalhe("ID_ITEM_TABELA_PCP").toDouble();
    {
        Query q(&ModuleDatabase());
        q.SetSQL(QStringLiteral(
            "SELECT /*PRG# 4902*/ i.id_layout_exp, i.id_idioma, le.ativo FROM zorva_pcp.item_tabela_pcp i "
            "JOIN zorva_ven.layout_exp le ON le.id_layout_exp = i.id_layout_exp "
            "WHERE i.id_item_tabela_pcp = :item AND i.id_tabela_pcp = :ordem"));
        q.ParamByName(QStringLiteral("item")).SetAsFloat(item);
        q.ParamByName(QStringLiteral("ordem")).SetAsFloat(Detalhe("ID_TABELA_PCP").toDouble());
        q.Open();
        if (!q.IsEmpty()) return q.Fields(0).AsFloat();
    }
    Query q(&ModuleDatabase());
    q.SetSQL(QStringLiteral(
        "SELECT /*PRG# 4902*/ m.id_layout_exp, le.id_idioma, le.ativo FROM zorva_ven.produto p "
        "JOIN zorva_mat.material m ON m.codigo_material = p.codigo_material "
        "LEFT JOIN zorva_ven.layout_exp le ON le.id_layout_exp = m.id_layout_exp "
        "WHERE p.codigo_produto = :codigo_produto"));
    q.ParamByName(QStringLiteral("codigo_produto")).SetAsFloat(numeroDe(form_.estado.codigo_produto_new));
    q.Open();
    if (q.IsEmpty()) return 0;
    const double layout = q.Fields(0).AsFloat();
    // A null ativo, meaning no layout row in the left join, gives no warning. Only an explicit 0
    // warns, and only while the message form exists.
    if (!q.Fields(2).IsNull() && q.Fields(2).AsInteger() == 0 && form_.F_ImpressaoEtiquetasMensagem)
        form_.F_ImpressaoEtiquetasMensagem->Aviso(
            QStringLiteral("Layout (") + zdb::floatToText(layout) +
            QStringLiteral(") encontra-se Inativo! Alterar o layout no Produto Origem para "
                           "prosseguir com a copia!"));
    return layout;
}

// The order item's secondary layout when it exists and is active; 0 otherwise.
double ConfirmacaoPesagem::buscaLayoutImpressaoSecundario() {
    Query q(&ModuleDatabase());
    q.SetSQL(
        QStringLiteral("SELECT /*PRG# 4902*/ i.id_layout_exp_secundario FROM zorva_pcp.item_tabela_pcp i "
                       "JOIN zorva_ven.layout_exp le ON le.id_layout_exp = i.id_layout_exp_secundario "
                       "WHERE i.id_item_tabela_pcp = :item AND le.ativo = 1"));
    q.ParamByName(QStringLiteral("item")).SetAsFloat(Detalhe("ID_ITEM_TABELA_PCP").toDouble());
    q.Open();
    return q.IsEmpty() ? 0 : q.Fields(0).AsFloat();
}

// Two gates. First, the product's IMPRIMIR_ETIQUETA_PRODUCAO must be 1, so a missing product
// prints nothing. Then, on a station showing its process panel, the line-process row decides, and
// a line with no row for this process prints.
bool ConfirmacaoPesagem::ImprimirEtiqueta(const QString& codigoProduto) {
    Query q(&ModuleDatabase());
    q.SetSQL(
        QStringList{QStringLiteral("SELECT /*PRG# 4902*/ IMPRIMIR_ETIQUETA_PRODUCAO FROM ZORVA_VEN.PRODUTO"),
                    QStringLiteral("WHERE CODIGO_PRODUTO = :CODIGO_PRODUTO")});
    q.ParamByName(QStringLiteral("CODIGO_PRODUTO")).SetAsFloat(numeroDe(codigoProduto));
    q.Open();
    if (q.IsEmpty() || q.Fields(0).AsInteger() != 1) return false;
    if (form_.pnlProcesso->isHidden()) return true;
    Query p(&ModuleDatabase());
    p.SetSQL(
        QStringLiteral("SELECT /*PRG# 4902*/ lp.imprimir_etiqueta FROM zorva_pcp.linha_producao_processo lp "
                       "WHERE lp.id_linha_producao = :linha AND lp.id_processo = :processo"));
    p.ParamByName(QStringLiteral("linha"))
        .SetAsFloat(form_.Linha(QStringLiteral("ID_LINHA_PRODUCAO")).toDouble());
    p.ParamByName(QStringLiteral("processo")).SetAsFloat(form_.Login()->IdProcesso());
    p.Open();
    return p.IsEmpty() || p.Fields(0).AsInteger() == 1;
}

// Builds and starts the label run for the confirmed box. Returns the first label's number, or an
// empty string when no run was started: no product, no number, or the module refused the run.
// somenteImpressao turns off the label validation and the shelf update.
QString ConfirmacaoPesagem::ImprimeEtiqueta(int qtdEtq, const QString& numeroCaixa, bool somenteImpressao) {
    EstadoEstacao& s = form_.estado;
    if (form_.Edit2->text().trimmed().isEmpty()) return {};
    // utiliza_rendimento is read once and cached in the station state. A missing setting is stored
    // as 0, so it is never read again.
    if (s.utiliza_rendimento.isNull()) {
        const Value r = LeConfiguracao(QStringLiteral("utiliza_rendimento"));
        s.utiliza_rendimento = r.isNull() ? Value(0.0) : r;
    }
    TEtiqueta e;
    e.geraLoteEntrada = true;
    // A read pre-label (id above 0) makes the run generate the production from it, using its
    // reading and its piece count.
    e.geraProducaoAutomatica = s.vPreEtiquetasID > 0;
    if (e.geraProducaoAutomatica) {
        e.PreEtiquetaID = s.vPreEtiquetasID;
        e.PreEtiquetasLeitura = s.vPreEtiquetasEtiqueta;
        e.PreEtiquetaQtdePecas = s.vPreEtiquetasQtdePecas;
    }
    e.validaTesteira = !somenteImpressao;
    // The product decoded from the field (a portioned code holds its product inside), not the field's text.
    e.imprimeTesteira = ImprimirEtiqueta(Detalhe("CODIGO_PRODUTO").isNull()
                                             ? s.codigo_produto_new
                                             : zdb::floatToText(Detalhe("CODIGO_PRODUTO").toDouble()));
    e.pesoPadraoReal = s.vPesoPadraoReal.kg();
    e.qtdEtiquetas = qtdEtq;
    // The weights of the box in grams; the record takes them in kilograms.
    Peso liquido = s.Peso_Gravar;
    // Gross is net plus the aggregate tare. The label's tare is composed by TaraEtiqueta from the
    // scale tare and the reel, hook, packing and aggregate weights.
    Peso bruto = s.Peso_Gravar + s.taraAgregada;
    Peso tara = RegrasConfirmacao::TaraEtiqueta(s.p_tara, s.p_pesoCarretilha, s.p_pesoGancheira,
                                                s.peso_embalagem_agregado, s.taraAgregada);
    Peso taraEmbalagem = s.tara_embalagem;
    Peso taraCaixa = s.peso_embalagem_externa;
    e.qtdPC = s.p_quantidade;
    const int pecas = form_.AdrockSpinEdit1->value();
    // The record is divided exactly when the run has one label per piece (never a replication's labels, which
    // are each the weighing confirmed, whatever their number).
    if (!replicada_ && qtdEtq == pecas && EtiquetaPorPeca(pecas)) {
        // One raw-material return label per piece: the box divided by its pieces.
        liquido = RegrasConfirmacao::PorPeca(liquido, pecas);
        bruto = RegrasConfirmacao::PorPeca(bruto, pecas);
        tara = RegrasConfirmacao::PorPeca(tara, pecas);
        taraEmbalagem = RegrasConfirmacao::PorPeca(taraEmbalagem, pecas);
        taraCaixa = RegrasConfirmacao::PorPeca(taraCaixa, pecas);
        e.qtdPC = 1;
        e.etiquetaRetornoMateriaPrima = true;
        // The return record keeps the whole box's net weight and the label count, while each label
        // carries one piece's share.
        e.pesoRetornoMateriaPrima = s.Peso_Gravar.kg();
        e.qtdeEtiquetaRetorno = qtdEtq;
    }
    e.pesoLiquido = liquido.kg();
    e.pesoBruto = bruto.kg();
    e.tara = tara.kg();
    e.taraEmbalagem = taraEmbalagem.kg();
    e.taraCaixa = taraCaixa.kg();
    // The first label's number; the run numbers the others.
    const QString numero = NumeroEtiqueta(numeroCaixa);
    // An empty number means the line's number parameters are missing, so the box is refused before
    // any run exists.
    if (numero.isEmpty()) {
        MensagemPadrao(
            QStringLiteral("É necessário preencher o Código de Fábrica no Cadastro de Linhas de Produção!"),
            18, true);
        return {};
    }
    e.numeroCaixa = numero;
    const QString tipo = form_.TipoProcesso();
    // The shelf is updated only for a new box, and only on a station that controls shelves. It
    // takes process D or E with production storage, or process M with offal storage.
    if (!somenteImpressao && form_.Q_Parametros.Active() && !form_.Q_Parametros.IsEmpty()) {
        const bool estocagem =
            ((tipo == u"D" || tipo == u"E") &&
             form_.Q_Parametros.FieldByName(QStringLiteral("UTILIZA_ESTOCAGEM_PRODUCAO")).AsInteger() == 1) ||
            (tipo == u"M" &&
             form_.Q_Parametros.FieldByName(QStringLiteral("UTILIZA_ESTOCAGEM_MIUDOS")).AsInteger() == 1);
        e.atualizaPrateleira = estocagem && s.controla_prateleira;
        e.tipoPrateleira = s.tipo_prateleira;
    }
    // Reads the query that NumeroEtiqueta just reopened, or left as it was when a number was
    // given.
    zdb::Query& num = form_.Q_ParametroNumeroEtiqueta;
    e.imprimeCodigoFabricaCodBar =
        num.Active() && !num.IsEmpty() && num.FieldByName(QStringLiteral("imprime_empresa")).AsInteger() == 1;
    e.codigoFabricaCodBar = s.vEmpresaEtiqueta;
    e.codigoSif =
        num.Active() && !num.IsEmpty() ? num.FieldByName(QStringLiteral("sif")).AsString() : QString();
    // The production date is fixed after the number is taken. The print date stays the one this weighing
    // was confirmed with (checked against the print-date window), also when the operator changed it without
    // fixing it: not fixing it only means the next box starts from the usual date again.
    const QDateTime dataConfirmada = s.p_data;
    form_.DefineDataProducao();
    if (dataConfirmada.isValid()) s.p_data = dataConfirmada;
    // The production date set by DefineDataProducao wins when it is not null; otherwise the print
    // date is used.
    e.dataProducao = s.data_producao.isNull() ? s.p_data : s.data_producao.toDateTime();
    e.dataImpressa = s.p_data;
    e.OrdemProducaoGenerica = s.generica == 0;
    e.utilizaRendimento = s.utiliza_rendimento.toDouble() == 1;
    e.origemProcessoLinha = form_.Login()->v_origem;
    e.operacaoProcessoTela = s.Operacao;
    // The lot number is parsed from its caption; a caption that is not a number gives 0.
    e.numeroLote = numeroDe(form_.Label22->text());
    e.validaPeso = true;
    e.validaTara = true;
    e.qtdPcMinima = static_cast<int>(Detalhe("QTD_MINIMA_PECAS").toDouble());
    e.qtdPcMaxima = static_cast<int>(Detalhe("QTD_MAXIMA_PECAS").toDouble());
    e.unidadeMedidaProduto = Detalhe("TIPO_UNIDADE_MEDIDA").toString();
    e.idIdioma = s.idioma_padrao;
    e.idLayoutImpressao = EscolheLayoutImpressao();
    e.idLayoutImpressaoSecundaria = buscaLayoutImpressaoSecundario();
    e.portaImpressora = form_.Login()->ComboBox1->currentText().trimmed();
    // A parameter lot's flags switch on the weight limits and the piece-count limits. A failing
    // lookup leaves e's defaults, and those are copied to the station state either way.
    if (!s.parametro_lote.isNull()) {
        Query q(&ModuleDatabase());
        q.SetSQL(
            QStringLiteral("SELECT /*PRG# 4902*/ COALESCE(valida_peso, 0), COALESCE(valida_qtde_peca, 0) "
                           "FROM zorva_pcp.parametro_lote "
                           "WHERE id_parametro_lote = :id"));
        q.ParamByName(QStringLiteral("id")).SetAsFloat(s.parametro_lote.toDouble());
        try {
            q.Open();
            if (!q.IsEmpty()) {
                e.validaPesoMinimoMaximo = q.Fields(0).AsInteger() == 1;
                e.validaQtdMinima = e.validaQtdMaxima = q.Fields(1).AsInteger() == 1;
            }
        } catch (const std::exception&) {
        }
        s.validaPesoMinimoMaximo = e.validaPesoMinimoMaximo;
    }
    e.pesoMinimo = s.peso_minimo.kg();
    e.pesoMaximo = s.peso_maximo.kg();
    e.idParametroLote = s.parametro_lote.toDouble();
    e.tipoEmbalagem = Value(1.0);
    const QString operacaoLote = s.operacao_lote;
    // A parameter column, or null when the parameters are closed or empty; a null falls back to
    // the station's own movement type.
    auto campoParametro = [&](const char* c) {
        return form_.Q_Parametros.Active() && !form_.Q_Parametros.IsEmpty()
                   ? form_.Q_Parametros.FieldByName(QString::fromLatin1(c)).GetValue()
                   : Value();
    };
    // RP (reprocessing) and RC or reclassifica take their parameter movement type and species,
    // with REP or RCL when no species is set. Any other operation uses the station's movement.
    if (operacaoLote == u"RP") {
        const Value t = campoParametro("REPROCESSAMENTO");
        e.tipoMovimento = t.isNull() ? s.tipo_movimento : t.toDouble();
        e.especieMovimento =
            s.v_especieReprocessamento.isEmpty() ? QStringLiteral("REP") : s.v_especieReprocessamento;
    } else if (s.reclassifica || operacaoLote == u"RC") {
        const Value t = campoParametro("RECLASSIFICACAO");
        e.tipoMovimento = t.isNull() ? s.tipo_movimento : t.toDouble();
        e.especieMovimento =
            s.v_especieReclassificacao.isEmpty() ? QStringLiteral("RCL") : s.v_especieReclassificacao;
    } else {
        e.tipoMovimento = s.tipo_movimento;
        e.especieMovimento = s.v_especieMovimento;
    }
    e.idLinhaProducao = form_.Linha(QStringLiteral("ID_LINHA_PRODUCAO")).toDouble();
    e.producao = 1;
    e.reclassificacao = s.reclassifica ? 1 : 0;
    // A T origin ignores the product's fixed validity date, its freezing date and its sex.
    const bool tendal = e.origemProcessoLinha == u"T";
    const Value validade = Detalhe("DATA_VALIDADE");
    const double diasValidade = Detalhe("DIAS_VALIDADE").toDouble();
    // Validity is the detail's date first. Otherwise it is the print date plus the detail's days
    // when these are positive or the origin is T, so T with 0 days expires on the print date.
    // Failing both, it uses the product table's DIAS_VALIDADE. Day 1 plus 30 days gives day 31.
    if (!tendal && !validade.isNull())
        e.dataValidade = validade.toDateTime();
    else if (diasValidade > 0 || tendal)
        e.dataValidade = s.p_data.addDays(static_cast<qint64>(diasValidade));
    else
        e.dataValidade = s.p_data.addDays(static_cast<qint64>(
            BuscaValor(QStringLiteral("ZORVA_VEN.PRODUTO"), QStringLiteral("DIAS_VALIDADE"),
                       QStringLiteral("CODIGO_PRODUTO"), QString(), Value(form_.estado.codigo_produto_new))
                .toDouble()));
    e.dataAbate = Detalhe("DATA_ABATE");
    const double diasCongelamento = Detalhe("DIAS_CONGELAMENTO").toDouble();
    // A freezing date is set only for a positive day count outside T.
    if (!tendal && diasCongelamento > 0)
        e.dataCongelamento = Value(s.p_data.addDays(static_cast<qint64>(diasCongelamento)));
    if (!tendal) e.sexo = Detalhe("SEXO");
    e.idOrdemVenda = Detalhe("ID_ORDEM_VENDA");
    e.sequencialPedido = Detalhe("SEQUENCIAL_PEDIDO");
    // When the details carry no order, the order validated in BitBtn31Click is used.
    e.idTabelaPcp = Detalhe("ID_TABELA_PCP").isNull() ? Value(s.vIdTabelaPcP) : Detalhe("ID_TABELA_PCP");
    e.idItemTabelaPcp = Detalhe("ID_ITEM_TABELA_PCP");
    form_.Pallet().PreparaEtiqueta(e);
    if (form_.Login()->UsandoLocalProducao)
        e.idLocalProducao = Value(static_cast<double>(form_.Login()->ID_Local_Producao));
    e.sequencialProduto = Detalhe("SEQUENCIAL_PRODUTO").toDouble();
    e.codigoProduto =
        Detalhe("CODIGO_PRODUTO").isNull() ? s.codigo_produto_new : Detalhe("CODIGO_PRODUTO").toString();
    e.validaPcPrdRastreabilidade = s.utilizaControlePC;
    e.nomeTerminal = s.nomeTerminal;
    // With the process panel shown, the run gets the login's process; a hidden panel leaves
    // idProcesso and the grouping unset.
    if (!form_.pnlProcesso->isHidden()) {
        e.idProcesso = form_.Login()->IdProcesso();
        // The grouping of the line's process row; the box is of a grouped production only when another of
        // the line's processes shares that grouping.
        Query p(&ModuleDatabase());
        p.SetSQL(QStringLiteral(
            "SELECT /*PRG# 4902*/ lp.agrupar, (SELECT count(*) FROM zorva_pcp.linha_producao_processo i "
            "WHERE i.id_linha_producao = lp.id_linha_producao AND i.agrupar = lp.agrupar) "
            "AS possui_processo_irmao FROM zorva_pcp.linha_producao_processo lp "
            "WHERE lp.id_linha_producao = :linha AND lp.id_processo = :processo"));
        p.ParamByName(QStringLiteral("linha"))
            .SetAsFloat(form_.Linha(QStringLiteral("ID_LINHA_PRODUCAO")).toDouble());
        p.ParamByName(QStringLiteral("processo")).SetAsFloat(e.idProcesso);
        p.Open();
        if (!p.IsEmpty()) {
            if (!p.Fields(0).IsNull()) e.agruparProcesso = QString::number(p.Fields(0).AsInteger());
            // The count includes this row, so more than 1 means a sibling process. For example,
            // two processes of the line with the same agrupar give 2, which makes a grouped
            // production.
            e.utilizaProcessoProducao = p.Fields(1).AsInteger() > 1;
        }
        form_.edtEtiqueta->clear();
    }
    // The run shows and hides the banner through this object, which stays owned here.
    e.pnlConfirmaPesagem = painel_.get();
    // A replication's run reports its progress to the quantity dialog.
    if (replicada_ && form_.F_ImpressaoEtiquetaQuantidade) {
        e.BarraProgressao = form_.F_ImpressaoEtiquetaQuantidade->Progresso();
        e.BarraStatus = form_.F_ImpressaoEtiquetaQuantidade->Status();
    }
    // The container tare is sent only while its panel is shown.
    if (!form_.pnlTaraRecipienteIndustrial->isHidden()) {
        e.idRecipienteIndustrial = s.idRecipienteIndustrial;
        e.pesoRecipiente = s.pesoRecipiente.kg();
    }
    // The raw-material receipt the line's orders must come from.
    if (form_.Linha(QStringLiteral("OBRIGA_ORDEM_RECEBIMENTO_OP")).toDouble() == 1) {
        Query q(&ModuleDatabase());
        q.SetSQL(QStringList{QStringLiteral("SELECT ID_RECEPCAO_PRODUTO , ID_RECEPCAO_ITEM_RASTREADO "),
                             QStringLiteral("  FROM ZORVA_PCP.ORDEM_PRODUCAO P  "),
                             QStringLiteral(" WHERE P.ID_TABELA_PCP = :ID_TABELA_PCP "),
                             QStringLiteral("   AND ID_RECEPCAO_PRODUTO IS NOT NULL  ")});
        q.ParamByName(QStringLiteral("ID_TABELA_PCP")).SetAsFloat(e.idTabelaPcp.toDouble());
        q.Open();
        // Uses the first receipt row found for the order; the tracked item is set only when it is
        // nonzero.
        if (!q.IsEmpty()) {
            e.idRecepcaoOrigem = q.Fields(0).GetValue();
            if (q.Fields(1).AsFloat() != 0) e.idRastreioOrigem = q.Fields(1).GetValue();
        }
    }
    e.taraTotalVara = s.vTaraTotalVara.kg();
    e.qtdeVara = form_.edtVaras->value();
    // The run's own copy of the internal labels read for this box.
    if (!s.etiquetaInterna.empty()) {
        auto ids = std::make_shared<std::vector<double>>();
        for (const TEtiquetaInterna& t : s.etiquetaInterna) ids->push_back(t.ID);
        e.etiquetasInternas = ids;
    }
    // The box's slaughter lots, written with its row by the run.
    std::vector<RegrasLote::LotesAbate::LoteDaCaixa> lotesAbate;
    // The lots are kept in lotesAbate so the same list is reported as delivered once the run
    // exists.
    if (form_.Lotes().LotesExigidos()) {
        lotesAbate = form_.Lotes().LotesDaCaixa();
        e.atualizaLoteAbate = 1;
        e.listaLoteAbate = std::make_shared<std::vector<TLoteAbate>>();
        for (const RegrasLote::LotesAbate::LoteDaCaixa& l : lotesAbate)
            e.listaLoteAbate->push_back({l.idLoteAbate, Value(l.quantidadePeca)});
    }
    // A pre-label box gives the product field back to editing, even when the run is refused below.
    if (s.vPreEtiquetasID > 0) form_.Edit2->setReadOnly(false);
    run_ = TGeraEtiquetaTesteira::CriarEtq(e, false);
    if (!run_) {
        // The module takes no new run while it closes or waits for its runs: the box is not recorded.
        MensagemPadrao(QStringLiteral("A caixa ") + numero +
                           QStringLiteral(" não foi gravada: a estação está encerrando a impressão!"),
                       18, true);
        return {};
    }
    // The status bar counts the labels to come from now until the run ends.
    QObject::connect(run_.data(), &TGeraEtiquetaTesteira::Terminou, &form_,
                     [f = QPointer<TF_ImpressaoEtiquetas>(&form_)] {
                         if (f) f->AtualizaStatusDispositivos();
                     });
    form_.AtualizaStatusDispositivos();
    s.vProdutoExigeLeituraEtiqueta = Detalhe("EXIGE_ETIQUETA_INTERNA").toDouble() == 1;
    // Internal labels and their product codes are cleared only for products that require them, so
    // the next such box must read new ones.
    if (s.vProdutoExigeLeituraEtiqueta) {
        s.etiquetaInterna.clear();
        s.codigoProtudoEtiquetaInterna.clear();
        s.codigoProtudoEtiquetaInternaOLD.clear();
    }
    // The summary with the box just confirmed on top until its run ends (a row of the summary's own; nothing
    // is written): then the summary shows what the run recorded, and a box it refused or cancelled goes.
    {
        OrdensEstacao& ordens = form_.Ordens();
        // The provisional row carries the order, number, product, the current time as HH:mm and
        // the net weight in kg.
        ordens.CaixaEmAndamento(e.idTabelaPcp.toDouble(), numero, e.codigoProduto,
                                QTime::currentTime().toString(QStringLiteral("HH:mm")), e.pesoLiquido);
        // Exceptions are caught because this slot runs from the run's signal, and nothing may be
        // thrown from it into the event loop.
        QObject::connect(run_, &TGeraEtiquetaTesteira::Terminou, &form_, [&ordens, numero] {
            try {
                ordens.CaixaTerminada(numero);
            } catch (const std::exception& ex) {
                qWarning("summary after box %s: %s", qPrintable(numero), ex.what());
            }
        });
    }
    // The summary of the box's order (the order in force).
    const double ordemDaCaixa = e.idTabelaPcp.toDouble();
    // A failed summary only warns, since the box is already with its run and its number must still
    // be returned.
    auto resumoProvisorio = [&] {
        try {
            form_.BuscaResumoProducao(QString(), ordemDaCaixa);
        } catch (const std::exception& ex) {
            qWarning("provisional summary line: %s", ex.what());
        }
    };
    resumoProvisorio();
    s.segunda_via = false;
    s.numero_caixa.clear();
    form_.LedConfirma->Ligar(false);
    if (form_.isVisible() && form_.Edit2->isEnabled()) form_.Edit2->setFocus();
    resumoProvisorio();
    // Lots are reported as delivered only when this run took them.
    if (e.atualizaLoteAbate == 1) form_.Lotes().LotesEntregues(lotesAbate);
    form_.ConfiguraDataImpressao();
    // Cleared so the next box needs its own pre-label, as BitBtn31Click checks on a pre-weighing
    // line.
    s.vPreEtiquetasID = 0;
    return numero;
}
