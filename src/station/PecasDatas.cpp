/*
 * Handles the piece count (AdrockSpinEdit1) and the print and production date controls of the
 * label station form. The constructor connects value changes, date changes and the date checkbox
 * to their handlers, each run through Guarded with the form. An event filter turns key presses and
 * focus changes on the two editors into the Enter, Exit, KeyDown and KeyPress handlers. Editing
 * the pieces or the date switches weighing off and empties the scale buffers. Leaving either field
 * re-arms weighing only when the login has no scale file. DefineDataProducao and
 * ConfiguraDataImpressao gather line, user, order-item and clock inputs, pass them to the
 * RegrasProduto rules and apply the results to the widgets and the station state.
 */
#include "PecasDatas.h"

#include "Balancas.h"
#include "ConsultasProduto.h"
#include "DataModule.h"
#include "EntradaProduto.h"
#include "FocoCampo.h"
#include "Indicadores.h"
#include "Mensagens.h"
#include "ModuleErrors.h"
#include "RegrasOrdem.h"
#include "RegrasProduto.h"
#include "Sessao.h"
#include "U_ImpressaoEtiquetas.h"
#include "U_ImpressaoEtiquetasLogin.h"
#include "U_MensagemPadrao.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

using zdb::Query;
using zdb::Value;

namespace {

// A null column gives an invalid QDate, so the rules can tell an order item without that date from
// a real one; a non-null value keeps only its date part.
QDate data(const Value& v) {
    return v.isNull() ? QDate() : v.toDateTime().date();
}

}  // namespace

PecasDatas::PecasDatas(TF_ImpressaoEtiquetas& form, EntradaProduto& entrada)
    : form_(form), entrada_(entrada) {
    // The signal arguments are dropped because each handler reads the widgets again itself.
    connect(form.AdrockSpinEdit1, &QSpinBox::valueChanged, this,
            [this](int) { Guarded(&form_, [this] { AdrockSpinEdit1Change(); }); });
    connect(form.AdrockDateTimeEdit1, &QDateEdit::dateChanged, this,
            [this](QDate) { Guarded(&form_, [this] { AdrockDateTimeEdit1PropertiesChange(); }); });
    connect(form.Checkbox_Data, &QCheckBox::toggled, this,
            [this](bool) { Guarded(&form_, [this] { Checkbox_DataClick(); }); });
    // eventFilter below sees the key and focus events of both editors before the widgets do.
    form.AdrockSpinEdit1->installEventFilter(this);
    form.AdrockDateTimeEdit1->installEventFilter(this);
}

QDate PecasDatas::Hoje() {
    return Relogio::Servidor().date();
}

bool PecasDatas::eventFilter(QObject* watched, QEvent* event) {
    if (watched == form_.AdrockSpinEdit1) {
        switch (event->type()) {
            // Every key goes to KeyDown, and only a key that is not Enter and carries text goes to
            // KeyPress, with its first character. Enter is consumed (returns true) once KeyDown
            // has moved focus to Edit2, so the spin box never handles it.
            case QEvent::KeyPress: {
                auto* k = static_cast<QKeyEvent*>(event);
                const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
                Guarded(&form_, [&] {
                    AdrockSpinEdit1KeyDown(k->key());
                    if (!enter && !k->text().isEmpty()) AdrockSpinEdit1KeyPress(k->text().at(0));
                });
                return enter;
            }
            case QEvent::FocusIn:
            case QEvent::FocusOut:
                // focoPecas_ gets the focus event together with the Enter and Exit handlers; the
                // event still reaches the widget.
                focoPecas_.Despacha(
                    event, form_.AdrockSpinEdit1, &form_, [this] { AdrockSpinEdit1Enter(); },
                    [this] { AdrockSpinEdit1Exit(); });
                return false;
            default:
                return false;
        }
    }
    // For the date editor only leaving the field matters: the Exit handler runs when focoData_
    // reports Saiu, and every event still goes on to the widget.
    if (watched == form_.AdrockDateTimeEdit1 &&
        focoData_.Evento(event, form_.AdrockDateTimeEdit1, &form_) == FocoCampo::Mudanca::Saiu)
        Guarded(&form_, [this] { AdrockDateTimeEdit1Exit(); });
    return false;
}

// ---- pieces
// -------------------------------------------------------------------------------------------------------

void PecasDatas::AdrockSpinEdit1Enter() {
    // If the pieces field is entered before a product code is typed in Edit2, the standard message
    // is shown and focus goes back to Edit2, when Edit2 can take it.
    if (!form_.Edit2->text().trimmed().isEmpty()) return;
    MensagemPadrao(RegrasProduto::MensagemPecasSemProduto(), RegrasProduto::kTamanhoMensagemPecasSemProduto,
                   false);
    if (FocoCampo::PodeFocar(form_.Edit2)) form_.Edit2->setFocus();
}

void PecasDatas::AdrockSpinEdit1Change() {
    // A changed count drops any weighing in progress: weighing is switched off, BitBtn3 is
    // disabled, the scale buffers are emptied and the order item details are reopened.
    form_.estado.pesagemAtiva = false;
    form_.BitBtn3->setEnabled(false);
    form_.Balancas().LimpaBuffersBalanca();
    entrada_.ReabreDetalhes();
}

void PecasDatas::AdrockSpinEdit1KeyDown(int tecla) {
    // Every key is recorded in the station state, and Enter or Return also moves focus to the
    // product code.
    form_.estado.teclaPressionada = tecla;
    if ((tecla == Qt::Key_Return || tecla == Qt::Key_Enter) && FocoCampo::PodeFocar(form_.Edit2))
        form_.Edit2->setFocus();
}

void PecasDatas::AdrockSpinEdit1KeyPress(QChar tecla) {
    // KeyPress does the same for a carriage return or line feed that arrives as a character.
    if ((tecla == u'\r' || tecla == u'\n') && FocoCampo::PodeFocar(form_.Edit2)) form_.Edit2->setFocus();
}

void PecasDatas::AdrockSpinEdit1Exit() {
    EstadoEstacao& s = form_.estado;
    // Nothing is checked until there is a product code.
    if (form_.Edit2->text().trimmed().isEmpty()) return;
    form_.Atualiza_Tara();
    // A blank spin box counts as 0 pieces. That passes the range test below but still goes to
    // ConferePecas.
    const int pecas =
        form_.AdrockSpinEdit1->cleanText().trimmed().isEmpty() ? 0 : form_.AdrockSpinEdit1->value();
    // The limits are truncated to int. For example, 4.0 and 6.0 give the range 4..6: 5 pieces
    // refreshes the captions, while 7 skips them.
    const int minimo = static_cast<int>(entrada_.Detalhe(QStringLiteral("qtd_minima_pecas")).toDouble());
    const int maximo = static_cast<int>(entrada_.Detalhe(QStringLiteral("qtd_maxima_pecas")).toDouble());
    if (pecas == 0 || (minimo <= pecas && pecas <= maximo)) {
        // The standard weight's captions for the box as it now is.
        if (form_.CheckBox5->isChecked() && !form_.PesoPadraoRecusado()) {
            // A portion label that was read supplies both weights. Otherwise the gross weight is
            // the standard weight and the net weight is that minus the tare: a 10 kg standard
            // weight and a 0.5 kg tare show 10 and 9.5.
            if (s.leituraEtiquetaPorcionado) {
                form_.lblPesoBruto->setText(RegrasProduto::FormataPeso(s.etiquetaPorcionado.pesoBruto));
                form_.lblPesoLiq->setText(RegrasProduto::FormataPeso(s.etiquetaPorcionado.pesoLiquido));
            } else {
                const Peso valor = Peso::Kg(form_.ndtPesoPadrao->value());
                form_.lblPesoBruto->setText(RegrasProduto::FormataPeso(valor));
                form_.lblPesoLiq->setText(RegrasProduto::FormataPeso(valor - s.p_tara));
            }
        }
        if (form_.CheckBox2->isChecked() && !s.parametrizado) form_.b_Liga->setChecked(true);
    }
    // The rule decides whether the count is accepted, whether or not the range test above passed.
    // It is told to check pieces when valida_qtde_peca is 1, and it is told about the slaughter
    // lot when LOTE_ABATE_ETIQUETA in the details is 1.
    const RegrasProduto::ConferenciaPecas c =
        RegrasProduto::ConferePecas(pecas, minimo, maximo, s.valida_qtde_peca == 1,
                                    entrada_.Detalhe(QStringLiteral("LOTE_ABATE_ETIQUETA")).toDouble() == 1);
    if (!c.aceita) {
        MensagemEstacao(form_, c.mensagem.texto, c.mensagem.tamanho);
        // On refusal, weighing is not re-armed. Resetting a non-zero count to 0 fires
        // valueChanged, and that runs AdrockSpinEdit1Change.
        if (c.zerarPecas)
            form_.AdrockSpinEdit1->setValue(0);
        else if (c.focarPecas && FocoCampo::PodeFocar(form_.AdrockSpinEdit1))
            form_.AdrockSpinEdit1->setFocus();
        return;
    }
    // Without a scale file in the login, weighing is armed here.
    if (form_.Login()->arquivo_balanca.isEmpty()) s.pesagemAtiva = true;
}

// ---- dates
// --------------------------------------------------------------------------------------------------------

bool PecasDatas::LinhaPermiteAlterarData() {
    return form_.Linha(QStringLiteral("PERMITE_ALT_DT_IMPRES_SD_PRD")).toDouble() != 0;
}

bool PecasDatas::UsuarioPodeAlterarData() {
    // The user may change the date only when the query returns a row whose first column is 1; no
    // row means not allowed.
    Query q(&ModuleDatabase());
    q.SetSQL(ConsultasProduto::SqlPermiteAlterarDataImpressa());
    q.ParamByName(QStringLiteral("USERNAME")).SetAsString(UsuarioAtual());
    q.Open();
    return !q.IsEmpty() && q.Fields(0).AsInteger() == 1;
}

void PecasDatas::DefineDataProducao() {
    EstadoEstacao& s = form_.estado;
    // Tendal lines (process "T") always keep the date boxes. Other lines show them only when the
    // line allows changing the date.
    const bool tendal = form_.TipoProcesso() == u"T";
    // 1. The print-date boxes, where the line lets the date be changed.
    RegrasProduto::EntradaDataProducao e;
    e.linhaTendal = tendal;
    e.permiteAlterarDataLinha = LinhaPermiteAlterarData();
    if (!tendal && !e.permiteAlterarDataLinha) {
        form_.Checkbox_Data->setChecked(false);
        form_.Checkbox_Data->setEnabled(false);
        form_.Checkbox_Data->hide();
        form_.AdrockDateTimeEdit1->setEnabled(false);
        form_.cbDataFixa->setChecked(false);
        form_.cbDataFixa->setEnabled(false);
        form_.cbDataFixa->hide();
    } else {
        // cbDataFixa is enabled again only when Checkbox_Data already is, as in
        // Checkbox_DataClick.
        if (form_.Checkbox_Data->isEnabled()) form_.cbDataFixa->setEnabled(true);
        form_.Checkbox_Data->show();
        form_.cbDataFixa->show();
    }
    // 2-3. The production day by the module clock and the company's day start.
    Query& p = form_.Q_Parametros;
    // The shared parameter query is reopened with the line's company, falling back to the session
    // company when the line has none.
    p.Close();
    const Value empresa = form_.Linha(QStringLiteral("CODIGO_EMPRESA"));
    p.ParamByName(QStringLiteral("codigo_empresa"))
        .SetAsFloat(empresa.isNull() ? EmpresaAtual().toDouble() : empresa.toDouble());
    p.Open();
    // A missing hora_inicio_dia column or an empty result passes an empty start string to
    // DiaProducao.
    const zdb::Field* inicio = p.FindField(QStringLiteral("hora_inicio_dia"));
    e.diaProducao = RegrasOrdem::DiaProducao(Relogio::Servidor(),
                                             inicio && !p.IsEmpty() ? inicio->AsString() : QString());
    // 4-5. The order item's dates; the date editor unless the date is fixed.
    e.detalhesAbertos = entrada_.DetalhesAbertos();
    e.dataProducaoDetalhes = data(entrada_.Detalhe(QStringLiteral("data_producao")));
    e.dataEtiquetaDetalhes = data(entrada_.Detalhe(QStringLiteral("data_etiqueta")));
    e.dataAbateDetalhes = data(entrada_.Detalhe(QStringLiteral("DATA_ABATE")));
    e.dataProducaoDataAbate = s.DataProducaoDataAbate;
    e.dataFixa = form_.cbDataFixa->isChecked();
    const RegrasProduto::DataProducao r = RegrasProduto::DefineDataProducao(e);
    // The production date is stored at midnight. The editor changes only when the rule returns a
    // date for it.
    s.data_producao = Value(QDateTime(r.dataProducao, QTime(0, 0)));
    if (r.dataEditor) form_.AdrockDateTimeEdit1->setDate(*r.dataEditor);
    // 6.
    s.p_data = QDateTime(form_.AdrockDateTimeEdit1->date(), QTime(0, 0));
}

void PecasDatas::ConfiguraDataImpressao() {
    EstadoEstacao& s = form_.estado;
    // 1. Piece traceability.
    form_.gbRastreabilidadePc->setVisible(s.utilizaControlePC);
    // Traceability is opened only when the order item details are open; the product code is passed
    // as text, together with the item id.
    if (s.utilizaControlePC && entrada_.DetalhesAbertos())
        entrada_.AbreRastreabilidadePecas(
            zdb::floatToText(entrada_.Detalhe(QStringLiteral("codigo_produto")).toDouble()),
            entrada_.Detalhe(QStringLiteral("id_item_tabela_pcp")).toDouble());
    // 2.
    s.permite_alterar_data_impressa = UsuarioPodeAlterarData();
    // 3-5. Who may change the print date, and the date a portion or the slaughter imposes. The order item
    // fixed the date when it carries its own label date.
    RegrasProduto::EntradaDataImpressao e;
    e.linhaTendal = form_.TipoProcesso() == u"T";
    e.permiteAlterarDataLinha = LinhaPermiteAlterarData();
    e.dataInformadaOrdem = !entrada_.Detalhe(QStringLiteral("data_etiqueta")).isNull();
    e.usuarioPodeAlterar = s.permite_alterar_data_impressa;
    e.dataProducaoDataAbate = s.DataProducaoDataAbate;
    // A portion label's production date is passed only when a portion label was read.
    if (s.leituraEtiquetaPorcionado) e.dataProducaoPorcionado = s.etiquetaPorcionado.dataProducao;
    e.dataAbateDetalhes = data(entrada_.Detalhe(QStringLiteral("DATA_ABATE")));
    e.dataServidor = Hoje();
    const RegrasProduto::DataImpressao r = RegrasProduto::ConfiguraDataImpressao(e);
    form_.Checkbox_Data->setEnabled(r.checkboxDataHabilitado);
    form_.Checkbox_Data->setChecked(r.checkboxDataMarcado);
    // When the rule returns nothing for an optional field, that widget is left as it was.
    // cbDataFixa can only be set here, never cleared.
    if (r.dataEditor) form_.AdrockDateTimeEdit1->setDate(*r.dataEditor);
    if (r.editorHabilitado) form_.AdrockDateTimeEdit1->setEnabled(*r.editorHabilitado);
    if (r.marcarDataFixa) form_.cbDataFixa->setChecked(true);
}

void PecasDatas::Checkbox_DataClick() {
    const bool marcado = form_.Checkbox_Data->isChecked();
    // The date editor and the fixed-date box follow the checkbox together.
    form_.AdrockDateTimeEdit1->setEnabled(marcado);
    form_.cbDataFixa->setEnabled(marcado);
}

void PecasDatas::lblDataImpressaoClick() {
    // Clicking the caption toggles the checkbox only when the user could toggle it; the toggle
    // then reaches Checkbox_DataClick through the toggled signal.
    if (form_.Checkbox_Data->isEnabled() && form_.Checkbox_Data->isVisible())
        form_.Checkbox_Data->setChecked(!form_.Checkbox_Data->isChecked());
}

void PecasDatas::lblFixarClick() {
    // The fixed-date caption follows the same rule for cbDataFixa.
    if (form_.cbDataFixa->isEnabled() && form_.cbDataFixa->isVisible())
        form_.cbDataFixa->setChecked(!form_.cbDataFixa->isChecked());
}

void PecasDatas::AdrockDateTimeEdit1PropertiesChange() {
    // A changed date drops weighing, just as a changed piece count does.
    form_.estado.pesagemAtiva = false;
    form_.Balancas().LimpaBuffersBalanca();
}

void PecasDatas::AdrockDateTimeEdit1Exit() {
    // Weighing is armed before the date is checked, so it stays armed even when the date is
    // refused.
    if (form_.Login()->arquivo_balanca.isEmpty()) {
        form_.estado.pesagemAtiva = true;
        form_.Balancas().LimpaBuffersBalanca();
    }
    // On refusal the error is shown and the editor gets the rule's date. When that date differs,
    // dateChanged runs AdrockDateTimeEdit1PropertiesChange, which switches weighing off again.
    // SilentAbort then ends the handler.
    const RegrasProduto::ConferenciaDataImpressao c =
        RegrasProduto::ConfereDataImpressao(form_.AdrockDateTimeEdit1->date(), Hoje());
    if (c.aceita) return;
    Mensagens::Erro(&form_, c.erro);
    form_.AdrockDateTimeEdit1->setDate(c.data);
    throw SilentAbort();
}
