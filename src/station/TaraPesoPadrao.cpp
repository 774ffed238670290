/*
 * Keeps the station's tare and standard-weight controls consistent. Atualiza_Tara queries Q_Tara
 * again for the product and order item in force. It lets RegrasProduto::CalculaTara combine that
 * row with the container total and stores the parts in form_.estado. It ends with
 * AtualizaPesoPadrao, which rebuilds the editor's gross weight from the nominal net weight (or the
 * portioned label's) plus that tare. ConfiguraPesoPadrao sets four checkboxes from the user, the
 * product and the company print parameters. CheckBox5Click switches between standard weight and
 * scale weighing. The editor's Enter key and focus events, caught by eventFilter, lead to
 * ndtPesoPadraoExit, which decides whether confirmation is enabled. Q_Parametros is opened on
 * first use by Parametro.
 */
#include "TaraPesoPadrao.h"

#include "Balancas.h"
#include "ConsultasProduto.h"
#include "DataModule.h"
#include "EntradaProduto.h"
#include "FocoCampo.h"
#include "Indicadores.h"
#include "Mensagens.h"
#include "ModuleErrors.h"
#include "Sessao.h"
#include "U_ImpressaoEtiquetas.h"
#include "U_ImpressaoEtiquetasLogin.h"
#include "U_MensagemPadrao.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

using zdb::Query;
using zdb::Value;

namespace {

// Each optional member is applied only when set. An unset one leaves that property of the checkbox
// unchanged.
void aplica(QCheckBox* c, const RegrasProduto::EstadoCaixa& e) {
    if (e.marcada) c->setChecked(*e.marcada);
    if (e.visivel) c->setVisible(*e.visivel);
    if (e.habilitada) c->setEnabled(*e.habilitada);
}

}  // namespace

TaraPesoPadrao::TaraPesoPadrao(TF_ImpressaoEtiquetas& form, EntradaProduto& entrada)
    : form_(form), entrada_(entrada) {
    form.Q_Tara.SetSQL(ConsultasProduto::SqlTara());
    // Without a pieces editor in use the tare counts the pieces given last: none at first.
    form.Q_Tara.ParamByName(QStringLiteral("p_qtd_pc")).SetAsInteger(0);
    // Both toggles run the same CheckBox5Click, whichever box changed. That handler acts on
    // CheckBox5's state.
    auto clique = [this](bool) { Guarded(&form_, [this] { CheckBox5Click(); }); };
    connect(form.CheckBox5, &QCheckBox::toggled, this, clique);
    connect(form.cbPesoPadraoVariavel, &QCheckBox::toggled, this, clique);
    form.ndtPesoPadrao->installEventFilter(this);
}

bool TaraPesoPadrao::eventFilter(QObject* watched, QEvent* event) {
    if (watched != form_.ndtPesoPadrao) return false;
    switch (event->type()) {
        case QEvent::KeyPress: {
            auto* k = static_cast<QKeyEvent*>(event);
            // Only Return and Enter are consumed (returning true keeps them from the editor).
            // Every other key reaches it.
            if (k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter) return false;
            Guarded(&form_, [this] { ndtPesoPadraoKeyPress(u'\r'); });
            return true;
        }
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            // Focus changes go to foco_, which gets the enter and exit actions. The event is still
            // delivered to the editor.
            foco_.Despacha(
                event, form_.ndtPesoPadrao, &form_, [this] { ndtPesoPadraoEnter(); },
                [this] { ndtPesoPadraoExit(); });
            return false;
        default:
            return false;
    }
}

// The company is bound only when the query is first opened. A column missing from the result reads
// as 0, so an absent flag counts as off.
double TaraPesoPadrao::Parametro(const QString& coluna) {
    Query& p = form_.Q_Parametros;
    if (!p.Active()) {
        const Value empresa = form_.Linha(QStringLiteral("CODIGO_EMPRESA"));
        p.ParamByName(QStringLiteral("codigo_empresa"))
            .SetAsFloat(empresa.isNull() ? EmpresaAtual().toDouble() : empresa.toDouble());
        p.Open();
    }
    const zdb::Field* f = p.FindField(coluna);
    return f ? f->GetValue().toDouble() : 0;
}

RegrasProduto::ImpressaoAutomatica TaraPesoPadrao::ParametrosImpressao() {
    // Each flag is on only when its parameter is exactly 1.
    return {Parametro(QStringLiteral("impressao_automatica_producao")) == 1,
            Parametro(QStringLiteral("impressao_automatica_miudos")) == 1,
            Parametro(QStringLiteral("impressao_automatica_tendal")) == 1};
}

// ---- tare
// ---------------------------------------------------------------------------------------------------------

void TaraPesoPadrao::Atualiza_Tara() {
    EstadoEstacao& s = form_.estado;
    std::optional<RegrasProduto::LinhaTara> linha;
    // Without product details the tare row stays empty, and CalculaTara works from the container
    // total alone.
    if (entrada_.DetalhesAbertos()) {
        Query& t = form_.Q_Tara;
        t.Close();
        if (form_.AdrockSpinEdit1->isEnabled())
            t.ParamByName(QStringLiteral("p_qtd_pc")).SetAsInteger(form_.AdrockSpinEdit1->value());
        t.ParamByName(QStringLiteral("ID_ITEM_TABELA_PCP")).SetAsFloat(entrada_.ItemOrdemEmVigor());
        // The product code is passed as text, converted from the detail's numeric value.
        t.ParamByName(QStringLiteral("CODIGO_PRODUTO"))
            .SetAsString(zdb::floatToText(entrada_.Detalhe(QStringLiteral("CODIGO_PRODUTO")).toDouble()));
        t.Open();
        linha = ConsultasProduto::LinhaTaraDe(t, form_.Q_DetalhesProduto,
                                              Peso::Kg(Parametro(QStringLiteral("tara_carretilha"))),
                                              Peso::Kg(Parametro(QStringLiteral("tara_gancheira"))));
    }
    const RegrasProduto::Tara t = RegrasProduto::CalculaTara(linha, s.vTaraTotalRecipiente);
    s.p_tara = t.tara;
    s.p_pesoCarretilha = t.carretilha;
    s.p_pesoGancheira = t.gancheira;
    s.peso_embalagem_externa = t.pesoEmbalagemExterna;
    s.tara_embalagem = t.taraEmbalagem;
    s.peso_embalagem_agregado = t.pesoEmbalagemAgregado;
    s.taraAgregada = t.taraAgregada;
    if (t.utilizaEmbalagemPlastica) s.vUtilizaEmbalagemPlastica = *t.utilizaEmbalagemPlastica == 1;
    form_.lblCarretilha->setText(t.lblCarretilha);
    form_.lblGancheira->setText(t.lblGancheira);
    form_.lblTara->setText(t.lblTara);
    // An invalid tare also throws SilentAbort after the warning. AtualizaPesoPadrao is then not
    // reached, and callers such as CheckBox5Click stop before changing any control.
    if (!t.valida) {
        // The tare shown is the tare used (none): no box is confirmed until the packaging is put right.
        form_.BitBtn3->setEnabled(false);
        form_.LedConfirma->Ligar(false);
        Mensagens::Aviso(&form_, t.erro.texto);
        throw SilentAbort();
    }
    // A standard weight follows its tare: the gross weight is the nominal net weight plus the tare in force.
    AtualizaPesoPadrao();
}

// ---- standard weight
// -----------------------------------------------------------------------------------------------

bool TaraPesoPadrao::UsuarioUsaPesoPadrao() {
    Query q(&ModuleDatabase());
    // Any row means the current user has UTILIZA_PESO_PADRAO = 1. The usernames are compared
    // without regard to case.
    q.SetSQL(QStringList{QStringLiteral("SELECT /*PRG# 4902*/ UTILIZA_PESO_PADRAO FROM ZORVA_RH.FUNCIONARIO"),
                         QStringLiteral("WHERE UPPER(USERNAME) = UPPER(:USERNAME)"),
                         QStringLiteral("  AND UTILIZA_PESO_PADRAO = 1 ")});
    q.ParamByName(QStringLiteral("USERNAME")).SetAsString(UsuarioAtual());
    q.Open();
    return !q.IsEmpty();
}

bool TaraPesoPadrao::PermitePesoPadraoAutomatico() {
    // All four must hold: details open, standard weight permitted, type "A", and loteSobra equal
    // to 1.
    return entrada_.DetalhesAbertos() &&
           entrada_.Detalhe(QStringLiteral("PERMITE_PESO_PADRAO")).toDouble() == 1 &&
           entrada_.Detalhe(QStringLiteral("TIPO_PESO_PADRAO")).toString() == u"A" &&
           form_.estado.loteSobra == 1;
}

Peso TaraPesoPadrao::PesoLiquidoProduto(const QString& codigoProduto) {
    return ConsultasProduto::PesoLiquidoProduto(ModuleDatabase(), codigoProduto).value_or(Peso());
}

void TaraPesoPadrao::ConfiguraPesoPadrao(bool aposEntradaProduto) {
    const EstadoEstacao& s = form_.estado;
    // After a new product entry, the refusal message may be shown again for the same product.
    if (aposEntradaProduto) recusaMostrada_.clear();
    const RegrasProduto::CasoPesoPadrao caso = RegrasProduto::CasoDoPesoPadrao(
        UsuarioUsaPesoPadrao(), entrada_.DetalhesAbertos(), PermitePesoPadraoAutomatico(),
        static_cast<int>(entrada_.Detalhe(QStringLiteral("PERMITE_PESO_PADRAO")).toDouble()),
        entrada_.Detalhe(QStringLiteral("TIPO_PESO_PADRAO")).toString());
    const bool automatica = RegrasProduto::PesagemAutomatica(form_.TipoProcesso(), ParametrosImpressao(),
                                                             caso, aposEntradaProduto);
    // A change of product or order item counts only while the product field is editable.
    const bool mudou = (s.codigo_produto_new != s.codigo_produto_old ||
                        s.id_item_tabela_pcp_new != s.id_item_tabela_pcp_old) &&
                       form_.Edit2->isEnabled();
    const RegrasProduto::ControlesPesoPadrao c = RegrasProduto::ConfiguraPesoPadrao(
        caso, s.leituraEtiquetaPorcionado, s.parametroPeriferico.protocoloBalancaPrix == 1, automatica,
        mudou);
    aplica(form_.CheckBox5, c.checkBox5);
    aplica(form_.CheckBox2, c.checkBox2);
    aplica(form_.CheckBox1, c.checkBox1);
    aplica(form_.cbPesoPadraoVariavel, c.cbPesoPadraoVariavel);
}

void TaraPesoPadrao::CheckBox5Click() {
    EstadoEstacao& s = form_.estado;
    const bool arquivo = !form_.Login()->arquivo_balanca.isEmpty();
    const bool prix = s.parametroPeriferico.protocoloBalancaPrix == 1;
    Atualiza_Tara();
    // Checked: the editor is shown and the scale and confirmation are switched off. Weighing stops
    // only when readings do not come from a weight file.
    if (form_.CheckBox5->isChecked()) {
        form_.ndtPesoPadrao->show();
        form_.BitBtn3->setEnabled(false);
        form_.b_Liga->setChecked(false);
        form_.b_Liga->setEnabled(false);
        form_.LedConfirma->Ligar(false);
        form_.CheckBox2->setEnabled(false);
        form_.CheckBox2->setChecked(false);
        AtualizaPesoPadrao();
        if (!arquivo) s.pesagemAtiva = false;
        if (FocoCampo::PodeFocar(form_.ndtPesoPadrao)) form_.ndtPesoPadrao->setFocus();
        return;
    }
    form_.lblPesoBruto->show();
    form_.ndtPesoPadrao->hide();
    form_.ndtPesoPadrao->setValue(0);
    form_.lblPesoBruto->setText(QStringLiteral("0.000"));
    form_.lblPesoLiq->setText(QStringLiteral("0.000"));
    form_.b_Liga->setChecked(true);
    form_.b_Liga->setEnabled(true);
    form_.CheckBox2->setEnabled(!prix);
    form_.BitBtn3->setEnabled(false);
    form_.LedConfirma->Ligar(false);
    // Unchecked: the scale is switched back on. Without a weight file, weighing resumes and
    // buffered readings are cleared so old values are not taken.
    if (!arquivo) {
        s.pesagemAtiva = true;
        form_.Balancas().LimpaBuffersBalanca();
    }
    // With the Prix protocol, automatic weighing is unchecked and, as set above, disabled.
    // Otherwise it follows PesagemAutomatica for case N.
    if (prix)
        form_.CheckBox2->setChecked(false);
    else
        form_.CheckBox2->setChecked(RegrasProduto::PesagemAutomatica(
            form_.TipoProcesso(), ParametrosImpressao(), RegrasProduto::CasoPesoPadrao::N, true));
}

void TaraPesoPadrao::AtualizaPesoPadrao() {
    if (!form_.CheckBox5->isChecked() || !entrada_.DetalhesAbertos()) return;
    EstadoEstacao& s = form_.estado;
    const QString codigo = zdb::floatToText(entrada_.Detalhe(QStringLiteral("CODIGO_PRODUTO")).toDouble());
    std::optional<CodigoBarras::EtiquetaPorcionado> porcionado;
    std::optional<Peso> nominal;
    // A read portioned label supplies the weight. Otherwise the product's nominal net weight is
    // looked up.
    if (s.leituraEtiquetaPorcionado)
        porcionado = s.etiquetaPorcionado;
    else
        nominal = ConsultasProduto::PesoLiquidoProduto(ModuleDatabase(), codigo);
    const RegrasProduto::PesoPadrao r = RegrasProduto::AtualizaPesoPadrao(porcionado, nominal, s.p_tara);
    if (r.pesoBrutoPorcionado) s.etiquetaPorcionado.pesoBruto = *r.pesoBrutoPorcionado;
    if (r.valido) s.Peso_Gravar = r.pesoLiquido;
    form_.ndtPesoPadrao->setValue(r.valorEditor.kg());
    form_.ndtPesoPadrao->setVisible(r.editorVisivel);
    form_.lblPesoBruto->setText(r.lblPesoBruto);
    form_.lblPesoLiq->setText(r.lblPesoLiq);
    // ndtPesoPadraoExit reads this flag to refuse confirmation.
    recusado_ = !r.valido;
    if (r.valido) return;
    // Without its nominal net weight the product is not weighed by standard weight (it would record 0).
    form_.BitBtn3->setEnabled(false);
    form_.LedConfirma->Ligar(false);
    s.Peso_Gravar = Peso();
    // The message appears once per product code until a new product entry clears it. For example,
    // leaving the editor three times on one code shows it once.
    if (recusaMostrada_ == codigo) return;
    recusaMostrada_ = codigo;
    MensagemPadrao(r.erro.texto, r.erro.tamanho, r.erro.som);
}

void TaraPesoPadrao::ndtPesoPadraoEnter() {
    // Confirmation stays off while the editor has focus. ndtPesoPadraoExit decides it again.
    form_.BitBtn3->setEnabled(false);
    form_.LedConfirma->Ligar(false);
}

void TaraPesoPadrao::ndtPesoPadraoKeyPress(QChar tecla) {
    if (tecla == u'\r' || tecla == u'\n') ndtPesoPadraoExit();
}

void TaraPesoPadrao::ndtPesoPadraoExit() {
    EstadoEstacao& s = form_.estado;
    // A fixed standard weight records its nominal net weight: the editor holds it plus the tare in force,
    // whatever was typed or shown before the tare changed.
    AtualizaPesoPadrao();
    RegrasProduto::EntradaEditorPesoPadrao e;
    e.valor = Peso::Kg(form_.ndtPesoPadrao->value());
    e.pesoPadraoMarcado = form_.CheckBox5->isChecked();
    // A refusal counts only while standard weight is checked.
    e.recusado = recusado_ && e.pesoPadraoMarcado;
    e.tara = s.p_tara;
    e.utilizaEmbalagemPlastica = s.vUtilizaEmbalagemPlastica ? 1 : 0;
    e.pesoEmbalagemAgregado = s.peso_embalagem_agregado;
    e.taraAgregada = s.taraAgregada;
    const RegrasProduto::SaidaEditorPesoPadrao r = RegrasProduto::SaiEditorPesoPadrao(e);
    // The LED and the confirm button follow the rules' verdict together. An empty label text
    // leaves its label unchanged.
    form_.LedConfirma->Ligar(r.confirmacao);
    form_.BitBtn3->setEnabled(r.confirmacao);
    if (r.pesoGravar) s.Peso_Gravar = *r.pesoGravar;
    if (!r.lblPesoLiq.isEmpty()) form_.lblPesoLiq->setText(r.lblPesoLiq);
    if (!r.lblPesoBruto.isEmpty()) form_.lblPesoBruto->setText(r.lblPesoBruto);
}
