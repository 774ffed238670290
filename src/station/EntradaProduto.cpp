#include "EntradaProduto.h"

#include "Balancas.h"
#include "ConsultasProduto.h"
#include "DataModule.h"
#include "FocoCampo.h"
#include "Indicadores.h"
#include "Mensagens.h"
#include "ModuleErrors.h"
#include "Ordens.h"
#include "RegrasProduto.h"
#include "Sessao.h"
#include "U_ImpressaoEtiquetas.h"
#include "U_ImpressaoEtiquetasLogin.h"
#include "U_ImpressaoEtiquetaConferencia.h"
#include "U_ImpressaoEtiquetasMensagem.h"
#include "U_MensagemPadrao.h"
#include "Validacao.h"
#include "db/Error.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

using zdb::Query;
using zdb::Value;

namespace {

// Product codes are numbers; anything else names no product and is not looked up.
bool codigoNumerico(const QString& codigo) {
    bool ok = false;
    codigo.trimmed().toLongLong(&ok);
    return ok;
}

QString textoNumero(const Value& v) {
    return v.isNull() ? QString() : zdb::floatToText(v.toDouble());
}

}  // namespace

int MensagemEstacao(TF_ImpressaoEtiquetas& form, const QString& texto, int tamanho) {
    TF_ImpressaoEtiquetasMensagem* m = form.F_ImpressaoEtiquetasMensagem;
    m->Label1->clear();
    return m->Aviso(texto, tamanho);
}

EntradaProduto::EntradaProduto(TF_ImpressaoEtiquetas& form)
    : TimerLeitorUSB(new QTimer(&form)), Q_Rastreabilidade(&ModuleDatabase()), form_(form) {
    form.Q_DetalhesProduto.SetSQL(ConsultasProduto::SqlDetalhesProduto());
    Q_Rastreabilidade.SetSQL(SqlPecasRestantes());
    TimerLeitorUSB->setObjectName(QStringLiteral("TimerLeitorUSB"));
    TimerLeitorUSB->setInterval(200);
    TimerLeitorUSB->setSingleShot(true);
    connect(TimerLeitorUSB, &QTimer::timeout, this,
            [this] { Guarded(&form_, [this] { TimerLeitorUSBTimer(); }); });
    connect(form.Edit2, &QLineEdit::textChanged, this,
            [this] { Guarded(&form_, [this] { Edit2Change(); }); });
    form.Edit2->installEventFilter(this);
    // The piece balance of the order item, shown while the destination controls pieces.
    auto* rastreio = new QVBoxLayout(form.gbRastreabilidadePc);
    rastreio->setContentsMargins(6, 2, 6, 2);
    lblPecasRestantes_ = new QLabel(form.gbRastreabilidadePc);
    lblPecasRestantes_->setObjectName(QStringLiteral("lblPecasRestantes"));
    rastreio->addWidget(lblPecasRestantes_);
}

// ---- the order and the product details in force
// -------------------------------------------------------------------------------------------------

double EntradaProduto::OrdemEmVigor() {
    return form_.Ordens().IdTabelaPcp();
}

double EntradaProduto::ItemOrdemEmVigor() {
    Query& q = form_.Ordens().Q_OrdemProducao;
    if (!q.Active() || q.IsEmpty()) return 0;
    // The order list may not carry the item: then the order has none in force.
    const zdb::Field* f = q.FindField(QStringLiteral("ID_ITEM_TABELA_PCP"));
    return f && !f->IsNull() ? f->AsFloat() : 0;
}

bool EntradaProduto::DetalhesAbertos() {
    return form_.Q_DetalhesProduto.Active() && !form_.Q_DetalhesProduto.IsEmpty();
}

Value EntradaProduto::Detalhe(const QString& coluna) {
    if (!DetalhesAbertos()) return {};
    const zdb::Field* f = form_.Q_DetalhesProduto.FindField(coluna);
    return f ? f->GetValue() : Value();
}

void EntradaProduto::AbreDetalhes() {
    EstadoEstacao& s = form_.estado;
    Query& d = form_.Q_DetalhesProduto;
    d.Close();
    d.ParamByName(QStringLiteral("ORDEM_PRODUCAO")).SetAsFloat(OrdemEmVigor());
    d.ParamByName(QStringLiteral("ID_ITEM_TABELA_PCP")).SetAsFloat(ItemOrdemEmVigor());
    d.ParamByName(QStringLiteral("CODIGO_PRODUTO")).SetAsString(s.codigo_produto_new);
    d.ParamByName(QStringLiteral("ORIGEM")).SetAsString(s.Origem);
    if (codigoNumerico(s.codigo_produto_new)) d.Open();
    s.detalhesProdutoAbertos = DetalhesAbertos();
    s.limite_peso = Peso::Kg(Detalhe(QStringLiteral("limite_peso")).toDouble());
}

void EntradaProduto::ReabreDetalhes() {
    Query& d = form_.Q_DetalhesProduto;
    if (!d.Active()) return;
    d.Close();
    d.Open();
    form_.estado.detalhesProdutoAbertos = DetalhesAbertos();
    form_.estado.limite_peso = Peso::Kg(Detalhe(QStringLiteral("limite_peso")).toDouble());
}

QString EntradaProduto::MensagemOrdemSubstituida(const QString& ordem) {
    return QStringLiteral("Item da Ordem de Produção concluído! O produto passou para a Ordem de Produção ") +
           ordem + QStringLiteral(". Confirme a pesagem novamente.");
}

bool EntradaProduto::OrdemContinuaEmVigor() {
    if (!DetalhesAbertos()) return false;
    const Value item = Detalhe(QStringLiteral("ID_ITEM_TABELA_PCP"));
    if (item.isNull()) return true;
    Query q(&ModuleDatabase());
    q.SetSQL(
        QStringLiteral("SELECT /*PRG# 4902*/ situacao FROM zorva_pcp.item_tabela_pcp "
                       "WHERE id_item_tabela_pcp = :id_item_tabela_pcp"));
    q.ParamByName(QStringLiteral("id_item_tabela_pcp")).SetAsFloat(item.toDouble());
    q.Open();
    if (!q.IsEmpty() && q.Fields(0).AsString() == u"A") return true;
    // The product is entered again, as if typed anew: the order search leaves the closed item behind.
    qInfo("order item %s no longer active at confirmation: product %s entered again",
          qPrintable(zdb::floatToText(item.toDouble())), qPrintable(form_.estado.codigo_produto_new));
    form_.estado.codigo_produto_old.clear();
    Edit2Exit();
    if (DetalhesAbertos() && OrdemEmVigor() != 0)
        MensagemEstacao(form_, MensagemOrdemSubstituida(form_.cmbPrioridadeOP->currentText()), 15);
    return false;
}

// ---- the product field's events
// ------------------------------------------------------------------------------------------------

bool EntradaProduto::eventFilter(QObject* watched, QEvent* event) {
    if (watched != form_.Edit2) return false;
    switch (event->type()) {
        case QEvent::KeyPress: {
            auto* k = static_cast<QKeyEvent*>(event);
            const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
            // Enter is the field's own: it never reaches the line edit.
            bool engolir = enter;
            Guarded(&form_, [&] {
                Edit2KeyDown(k->key());
                const QChar c = enter ? QChar(u'\r') : (k->text().isEmpty() ? QChar() : k->text().at(0));
                if (!c.isNull()) engolir = Edit2KeyPress(c) || enter;
            });
            return engolir;
        }
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            // Leaving the field while its exit runs (a refusal focuses another control) is no new exit.
            foco_.Despacha(
                event, form_.Edit2, &form_, [this] { Edit2Enter(); },
                [this] {
                    if (saindo_ == 0) Edit2Exit();
                });
            return false;
        default:
            return false;
    }
}

void EntradaProduto::Edit2Enter() {
    EstadoEstacao& s = form_.estado;
    s.codigoEAN13Lido.clear();
    s.v_lerQRCODE = false;
    leitor_.LimpaEAN13();
    LimpaEtiquetaInterna();
    const QString texto = form_.Edit2->text().trimmed();
    s.codigo_produto_old = texto.isEmpty() ? QStringLiteral("0") : texto;
    s.codigo_produto_old_pecas = s.codigo_produto_old;
    if (DetalhesAbertos() && !Detalhe(QStringLiteral("codigo_produto")).isNull() && s.Origem != u"T")
        form_.LocalizaOrdemProducao();
}

void EntradaProduto::Edit2Change() {
    EstadoEstacao& s = form_.estado;
    s.pesagemAtiva = false;
    form_.cbDataFixa->setChecked(false);
    if (s.parametroPeriferico.trocarProdBalancaZerada == 1) {
        form_.BitBtn3->setEnabled(false);
        form_.LedConfirma->Ligar(false);
        s.pesagem.Nova_Pesagem = false;
    }
    form_.Balancas().LimpaBuffersBalanca();
    if (form_.IdentificaProdutoCodigoBarra() && !TimerLeitorUSB->isActive()) TimerLeitorUSB->start();
}

void EntradaProduto::Edit2KeyDown(int tecla) {
    EstadoEstacao& s = form_.estado;
    s.teclaPressionada = tecla;
    if (!form_.IdentificaProdutoCodigoBarra() || (tecla != Qt::Key_Return && tecla != Qt::Key_Enter)) return;
    const auto para = qScopeGuard([this] {
        TimerLeitorUSB->stop();
        leitor_.LimpaEAN13();
    });
    form_.LocalizaProdutoEAN(s.codigoEAN13Lido);
}

bool EntradaProduto::Edit2KeyPress(QChar tecla) {
    EstadoEstacao& s = form_.estado;
    const CodigoBarras::LeitorCampoProduto::Resultado r =
        leitor_.Tecla(tecla, form_.IdentificaProdutoCodigoBarra());
    s.codigoEAN13Lido = leitor_.EAN13Lido();
    s.codigoProtudoEtiquetaInterna = leitor_.Pendente();
    s.v_lerQRCODE = leitor_.LendoQRCode();
    s.v_utilizaQRCODE = leitor_.UtilizaQRCode();
    using Efeito = CodigoBarras::LeitorCampoProduto::Efeito;
    switch (r.efeito) {
        case Efeito::Nenhum:
            return false;
        case Efeito::Engolir:
            return true;
        case Efeito::EtiquetaInterna: {
            const auto limpa = qScopeGuard([this] { LimpaEtiquetaInterna(); });
            if (!s.etiquetaInterna.empty()) {
                const QString primeiro = zdb::floatToText(s.etiquetaInterna.front().CODIGO_PRODUTO);
                if (r.codigoProduto != primeiro) {
                    MensagemPadrao(CodigoBarras::MensagemEtiquetaOutroProduto(r.codigoProduto),
                                   CodigoBarras::kTamanhoMensagemEtiquetaOutroProduto, false);
                    form_.Edit2->setText(primeiro);
                    return true;
                }
            }
            // The label's product is entered while its code is still pending: the entry knows a label was
            // read.
            form_.Edit2->setText(r.codigoProduto);
            Edit2Exit();
            return true;
        }
        case Efeito::Enter:
            if (FocoCampo::PodeFocar(form_.AdrockSpinEdit1))
                form_.AdrockSpinEdit1->setFocus();
            else
                Edit2Exit();
            return true;
    }
    return false;
}

void EntradaProduto::TimerLeitorUSBTimer() {
    EstadoEstacao& s = form_.estado;
    if (form_.IdentificaProdutoCodigoBarra()) {
        s.codigo_produto_old.clear();
        s.codigoEAN13LidoOld.clear();
        form_.Edit2->clear();
    }
    TimerLeitorUSB->stop();
}

void EntradaProduto::Desliga() {
    form_.b_Liga->setChecked(false);
}

void EntradaProduto::LimpaEtiquetaInterna() {
    leitor_.Limpa();
    EstadoEstacao& s = form_.estado;
    s.codigoProtudoEtiquetaInterna.clear();
    s.v_lerQRCODE = false;
    s.v_utilizaQRCODE = false;
}

void EntradaProduto::FocaEdit2() {
    if (form_.Edit2->isEnabled() && form_.Edit2->isVisible()) form_.Edit2->setFocus();
}

// Nothing of a product stays in force for a weighing: its details closed, the confirmation off, its
// description gone. A product refused at entry leaves the station with no product, never with the one before
// (whose details a confirmation would otherwise record under the code just refused).
void EntradaProduto::DescarregaProduto() {
    EstadoEstacao& s = form_.estado;
    form_.Q_DetalhesProduto.Close();
    s.detalhesProdutoAbertos = false;
    s.limite_peso = Peso();
    s.vProdutoExigeLeituraEtiqueta = false;
    s.etiquetaInterna.clear();
    form_.BitBtn3->setEnabled(false);
    form_.LedConfirma->Ligar(false);
    form_.Label5->clear();
}

void EntradaProduto::RecusaProduto(const QString& texto, int tamanho) {
    DescarregaProduto();
    Recusa(texto, tamanho);
}

void EntradaProduto::Recusa(const QString& texto, int tamanho) {
    Desliga();
    MensagemEstacao(form_, texto, tamanho);
    form_.Label17->clear();
    form_.Label22->clear();
    form_.Label16->clear();
    FocaEdit2();
    form_.estado.codigo_produto_old.clear();
}

// A portioned bar code too short to hold its fields, or whose fields do not decode (letters in a number, no
// such day).
void EntradaProduto::RecusaPorcionado() {
    RecusaProduto(CodigoBarras::MensagemPorcionadoInvalido(),
                  CodigoBarras::kTamanhoMensagemPorcionadoInvalido);
}

// ---- leaving the product field
// --------------------------------------------------------------------------------------------------

void EntradaProduto::Edit2Exit() {
    ++saindo_;
    const auto fim = qScopeGuard([this] { --saindo_; });
    SaiCampo();
}

void EntradaProduto::SaiCampo() {
    EstadoEstacao& s = form_.estado;
    // 1.
    const QString texto = form_.Edit2->text().trimmed();
    s.codigo_produto_new = texto;
    s.codigo_produto_new_pecas = texto;
    // 2. Blank or zero enters no product.
    if (CodigoBarras::InterpretaCodigo(texto).tipo == CodigoBarras::Tipo::Nenhum) {
        form_.Label5->clear();
        form_.AdrockSpinEdit1->setValue(0);
        form_.B_SaldoProducao->setEnabled(false);
        form_.CheckBox5->setEnabled(false);
        PassosFinais();
        return;
    }
    // A keyboard reader on a line that takes product codes: an EAN-13 code (its check digit right; no product
    // code has 13 digits) is looked up among the products' EAN codes, which enter the product found.
    if (!form_.IdentificaProdutoCodigoBarra()) {
        const CodigoBarras::CodigoLido lido = CodigoBarras::InterpretaCodigo(texto);
        if (lido.tipo == CodigoBarras::Tipo::EAN13 && lido.digitoVerificadorConfere) {
            form_.LocalizaProdutoEAN(lido.codigo);
            return;
        }
    }
    // 3. Internal labels read for the box go with the product they were read for.
    const bool lendoEtiqueta = s.codigoProtudoEtiquetaInterna.size() == CodigoBarras::kTamanhoEtiquetaInterna;
    if (texto != s.codigo_produto_old && !lendoEtiqueta && !s.etiquetaInterna.empty()) {
        const int r = Mensagens::Show(
            {MessageRequest::Kind::Confirmation,
             QStringLiteral("Confirmação"),
             QStringLiteral("Essa operação cancela todas as etiqueta lidas, deseja continuar?"),
             0,
             {},
             {QStringLiteral("&Sim"), QStringLiteral("&Não")},
             &form_});
        if (r != mrYes) {
            s.codigo_produto_new = s.codigo_produto_old;
            form_.Edit2->setText(s.codigo_produto_old);
            return;
        }
        form_.AdrockSpinEdit1->setValue(0);
        s.etiquetaInterna.clear();
    }
    // 4-5. The order in force for the product (a portion's, for its bar code). A portion's order is searched
    // by the product its bar code holds, so a bar code that does not decode is refused before any order is
    // searched: it names no product to search for. The order search takes the product entered as the previous
    // one: what changed is judged against the product and item before it.
    QString produtoOrdem = texto;
    if (CodigoBarras::CodigoPorcionado(texto)) {
        const std::optional<CodigoBarras::EtiquetaPorcionado> p = CodigoBarras::DecodificaPorcionado(texto);
        if (!p) {
            RecusaPorcionado();
            return;
        }
        produtoOrdem = QString::number(p->codigoProduto);
    }
    const QString produtoAnterior = s.codigo_produto_old;
    const QString itemAnterior = s.id_item_tabela_pcp_new;
    s.codigo_produto_new = produtoOrdem;
    form_.LocalizaOrdemProducao();
    s.codigo_produto_new = texto;
    s.id_tabela_pcp_new = OrdemEmVigor() == 0 ? QString() : zdb::floatToText(OrdemEmVigor());
    if (OrdemEmVigor() == 0) {
        DescarregaProduto();
        if (!s.AbortaProcesso)
            Mensagens::Erro(&form_,
                            QStringLiteral("Não existe OP ativa ou usuário não tem permissão no turno da "
                                           "linha de produção ! Por Favor verifique!"));
        return;
    }
    // 6.
    if (!form_.pnlProcesso->isHidden()) form_.atualizarGridProdutosProcessos();
    // 7-8. The product, its order item or its EAN code changed, or an internal label is being read.
    if (s.codigoEAN13Lido.isEmpty()) s.codigoEAN13Lido = s.codigoEAN13LidoOld;
    const bool mudou = s.codigo_produto_new != produtoAnterior || s.id_item_tabela_pcp_new != itemAnterior ||
                       s.codigoEAN13Lido != s.codigoEAN13LidoOld || lendoEtiqueta;
    if (mudou && form_.Edit2->isEnabled() && !ProdutoAlterado()) return;
    PassosFinais();
}

// Steps 9 to 18: a new product. False when the entry stops.
bool EntradaProduto::ProdutoAlterado() {
    EstadoEstacao& s = form_.estado;
    // 9. The container tare; weighing from the weight file.
    form_.ConfiguraRecipienteIndustrial(s.codigo_produto_new);
    s.codigoProtudoEtiquetaInternaOLD = s.codigoProtudoEtiquetaInterna;
    form_.SugereRecipienteIndustrial();
    form_.CalculaTaraRecipiente();
    s.qtdePecaLoteOld = 0;
    if (form_.CheckBox2->isChecked() && s.parametrizado && !form_.Login()->arquivo_balanca.isEmpty()) {
        form_.b_Liga->setEnabled(true);
        form_.b_Liga->setChecked(true);
    }
    form_.B_SaldoProducao->setEnabled(form_.TipoProcesso() != u"T");
    // 10-12.
    if (!ConfiguraPorcionado() || !ConferePrePesagem() || !ConfereBloqueio()) return false;
    // 13. The product's details for the order in force.
    form_.LocalizaOrdemProducao();
    AbreDetalhes();
    form_.AtualizaPainelLoteAbate();
    form_.PreparaLoteAbateOrdem(Detalhe(QStringLiteral("id_tabela_pcp")).toDouble());
    form_.ConfiguraPesoPadrao(true);
    s.idioma_padrao = Detalhe(QStringLiteral("id_idioma"));
    // 14. A station without serial ports weighs only by standard weight.
    if (s.parametroPeriferico.TerminalSemPortaSerial == 1 &&
        Detalhe(QStringLiteral("permite_peso_padrao")).toDouble() == 0)
        Recusa(QStringLiteral(
                   "Este terminal está configurado para não usar porta serial. É necessário informar um "
                   "produto que permita peso padrão!!!"),
               10);
    // 15-16.
    if (DetalhesAbertos())
        AplicaDetalhes();
    else
        SemDetalhes();
    // 17.
    form_.BuscaLote();
    return true;
}

bool EntradaProduto::ConfiguraPorcionado() {
    EstadoEstacao& s = form_.estado;
    if (!CodigoBarras::CodigoPorcionado(s.codigo_produto_new)) {
        s.leituraEtiquetaPorcionado = false;
        return true;
    }
    // A code with all its 32 characters that still does not decode (letters in a number, no such day) is
    // refused as a short one is.
    std::optional<CodigoBarras::EtiquetaPorcionado> e;
    if (s.codigo_produto_new.size() >= CodigoBarras::kTamanhoPorcionado)
        e = CodigoBarras::DecodificaPorcionado(s.codigo_produto_new);
    if (!e) {
        RecusaPorcionado();
        return false;
    }
    s.leituraEtiquetaPorcionado = true;
    s.etiquetaPorcionado = *e;
    s.codigo_produto_new = QString::number(e->codigoProduto);
    return true;
}

bool EntradaProduto::ConferePrePesagem() {
    EstadoEstacao& s = form_.estado;
    Query q(&ModuleDatabase());
    q.SetSQL(ConsultasProduto::SqlPrePesagem());
    q.ParamByName(QStringLiteral("CODIGO_PRODUTO")).SetAsString(s.codigo_produto_new);
    if (codigoNumerico(s.codigo_produto_new)) q.Open();
    if (!q.Active() || q.IsEmpty()) {
        RecusaProduto(QStringLiteral("É necessário configurar o código EAN no Cadastro de Produto!"), 15);
        return false;
    }
    s.vUtilizaPrePesagem = q.FieldByName(QStringLiteral("UTILIZA_PRE_PESAGEM")).AsInteger() == 1;
    return true;
}

bool EntradaProduto::ConfereBloqueio() {
    Query q(&ModuleDatabase());
    q.SetSQL(ConsultasProduto::SqlBloqueioMaterial());
    q.ParamByName(QStringLiteral("CODIGO_PRODUTO")).SetAsString(form_.estado.codigo_produto_new);
    q.Open();
    if (!q.IsEmpty() && q.Fields(0).AsString() == u"B") {
        RecusaProduto(QStringLiteral("O Produto informado está bloqueado. Verifique!"), 15);
        return false;
    }
    return true;
}

// Step 15: the product details have a row.
void EntradaProduto::AplicaDetalhes() {
    EstadoEstacao& s = form_.estado;
    const QString tipo = form_.TipoProcesso();
    // 1. Boxes need their packaging.
    if ((tipo == u"D" || tipo == u"E" || tipo == u"M" || tipo == u"I") &&
        Detalhe(QStringLiteral("ID_EMBALAGEM")).isNull()) {
        if (!form_.Login()->arquivo_balanca.isEmpty() && s.parametrizado) Desliga();
        MensagemEstacao(form_, QStringLiteral("Este produto não possui embalagem! Favor rever o cadastro!"),
                        13);
        form_.Label17->clear();
        form_.Label22->clear();
        form_.Label16->clear();
        FocaEdit2();
    }
    const Peso pesoBruto = Peso::Kg(Detalhe(QStringLiteral("peso_bruto")).toDouble());
    if (tipo != u"T") {
        // 2. The description, and the pieces a new product starts with.
        const QString descricao = Detalhe(QStringLiteral("DESCRICAO")).toString();
        QFont f = form_.Label5->font();
        f.setPointSize(RegrasProduto::TamanhoFonteDescricao(descricao));
        form_.Label5->setFont(f);
        form_.Label5->setText(descricao);
        if (s.codigo_produto_new != s.codigo_produto_old_pecas) AplicaPecasPadrao();
        // 3.
        AplicaLote();
        // 4. The gross weight window; the dates.
        const RegrasProduto::JanelaPeso j = RegrasProduto::JanelaPesoBruto(
            false, pesoBruto, Peso::Kg(Detalhe(QStringLiteral("limite_minimo_peso")).toDouble()),
            Peso::Kg(Detalhe(QStringLiteral("limite_maximo_peso")).toDouble()));
        s.peso_minimo = j.minimo;
        s.peso_maximo = j.maximo;
        form_.DefineDataProducao();
    } else if (Detalhe(QStringLiteral("ORIGEM")).toString() != u"T") {
        // 5. Carcass lines weigh carcass products only.
        MensagemEstacao(form_, QStringLiteral("Este Produto não pertence à Linha de Produto Carne com Osso!"),
                        11);
        FocaEdit2();
    } else {
        form_.Label5->setText(Detalhe(QStringLiteral("DESCRICAO")).toString());
        const RegrasProduto::PecasPadrao p = RegrasProduto::PecasPadraoDoProduto(
            true, Detalhe(QStringLiteral("EXIGE_ETIQUETA_INTERNA")).toDouble() == 1, std::nullopt, false,
            form_.Linha(QStringLiteral("INFORMAR_QTDE_PECAS")).toDouble() != 0,
            static_cast<int>(Detalhe(QStringLiteral("QUANTIDADE_EMBALAGEM")).toDouble()), 0, 0);
        form_.AdrockSpinEdit1->setValue(p.pecas);
        form_.AdrockSpinEdit1->setReadOnly(!p.editavel);
        FundoCampo(form_.AdrockSpinEdit1, p.cinza);
        const RegrasProduto::JanelaPeso j = RegrasProduto::JanelaPesoBruto(true, pesoBruto, Peso(), Peso());
        s.peso_minimo = j.minimo;
        s.peso_maximo = j.maximo;
    }
    // 6.
    s.vProdutoExigeLeituraEtiqueta = ConfereEtiquetasInternas(true);
}

void EntradaProduto::AplicaPecasPadrao() {
    const EstadoEstacao& s = form_.estado;
    const bool loteAbate =
        Detalhe(QStringLiteral("LOTE_ABATE_ETIQUETA")).toDouble() == 1 && !form_.pnlLoteAbate->isHidden();
    const RegrasProduto::PecasPadrao p = RegrasProduto::PecasPadraoDoProduto(
        false, Detalhe(QStringLiteral("EXIGE_ETIQUETA_INTERNA")).toDouble() == 1,
        s.leituraEtiquetaPorcionado ? std::optional<int>(s.etiquetaPorcionado.quantidadePeca) : std::nullopt,
        loteAbate, form_.Linha(QStringLiteral("INFORMAR_QTDE_PECAS")).toDouble() != 0,
        static_cast<int>(Detalhe(QStringLiteral("QUANTIDADE_EMBALAGEM")).toDouble()),
        static_cast<int>(Detalhe(QStringLiteral("qtd_minima_pecas")).toDouble()),
        static_cast<int>(Detalhe(QStringLiteral("qtd_maxima_pecas")).toDouble()));
    form_.AdrockSpinEdit1->setValue(p.pecas);
    form_.AdrockSpinEdit1->setReadOnly(!p.editavel);
    FundoCampo(form_.AdrockSpinEdit1, p.cinza);
}

// The order item's lot, unless the operator chose one.
void EntradaProduto::AplicaLote() {
    EstadoEstacao& s = form_.estado;
    const Value lote = Detalhe(QStringLiteral("id_parametro_lote"));
    if (lote.isNull() || s.gerandoCaixaEmLoteEspecificadoPeloUsuario) return;
    s.parametro_lote = lote;
    s.operacao_lote = Detalhe(QStringLiteral("operacao_lote")).toString();
    const Value numero = Detalhe(QStringLiteral("numero_lote"));
    form_.Label22->setText(textoNumero(numero));
    // The lot's description within the line's company (both values bound).
    Query q(&ModuleDatabase());
    q.SetSQL(QStringList{
        QStringLiteral("SELECT /*PRG# 4902*/ DESCRICAO FROM ZORVA_PCP.PARAMETRO_LOTE"),
        QStringLiteral(" WHERE NUMERO_LOTE = :NUMERO_LOTE AND CODIGO_EMPRESA = :CODIGO_EMPRESA")});
    q.ParamByName(QStringLiteral("NUMERO_LOTE")).SetAsFloat(numero.toDouble());
    q.ParamByName(QStringLiteral("CODIGO_EMPRESA"))
        .SetAsFloat(form_.Linha(QStringLiteral("CODIGO_EMPRESA")).toDouble());
    q.Open();
    if (q.IsEmpty() || q.Fields(0).IsNull()) {
        MensagemPadrao(
            QStringLiteral("Parametro Lote Inválido!\rVerifique se a Descrição esta informada no Lote: ") +
                textoNumero(numero),
            18, true);
        throw SilentAbort();
    }
    form_.Label16->setText(q.Fields(0).AsString());
}

// Step 16: the product is not made on this order.
void EntradaProduto::SemDetalhes() {
    EstadoEstacao& s = form_.estado;
    if (!form_.Login()->arquivo_balanca.isEmpty() && s.parametrizado) Desliga();
    DescarregaProduto();
    form_.AdrockSpinEdit1->setValue(0);
    form_.B_SaldoProducao->setEnabled(false);
    form_.CheckBox5->setEnabled(false);
    const int r = MensagemEstacao(
        form_, QStringLiteral("Produto Inexistente nesta Ordem de Produção! Deseja substituí-la?"), 13);
    if (r == mrOk)
        form_.LocalizaProximaOrdem();
    else
        FocaEdit2();
}

// Steps 19 to 22: what every entry refreshes.
void EntradaProduto::PassosFinais() {
    EstadoEstacao& s = form_.estado;
    const bool semProduto =
        CodigoBarras::InterpretaCodigo(form_.Edit2->text()).tipo == CodigoBarras::Tipo::Nenhum;
    // 19. Tare, standard weight and dates for the product.
    if (!semProduto) {
        form_.Atualiza_Tara();
        form_.AtualizaPesoPadrao();
        DestinoDaOrdem();
        form_.ConfiguraDataImpressao();
        if (s.leituraEtiquetaPorcionado) {
            form_.ndtPesoPadraoExit();
            // The portion's label is confirmed at once, after this handler.
            if (form_.CheckBox2->isChecked()) QTimer::singleShot(0, form_.BitBtn3, &QPushButton::click);
        }
        if (form_.Login()->arquivo_balanca.isEmpty()) s.pesagemAtiva = true;
    }
    // 20. Slaughter lots are given before the weighing.
    if (!form_.Edit2->text().trimmed().isEmpty() &&
        Detalhe(QStringLiteral("LOTE_ABATE_ETIQUETA")).toDouble() == 1 && !form_.pnlLoteAbate->isHidden() &&
        FocoCampo::PodeFocar(form_.dbeNumeroLote))
        form_.dbeNumeroLote->setFocus();
    // 21. A polled scale waits for the next weighing.
    form_.Balancas().AguardaPesagemConsultada();
    // 22.
    LimpaEtiquetaInterna();
    form_.AtualizaBotaoPreEtiqueta();
    form_.AtualizaBotaoGrf();
}

// Piece control and the slaughter date come with the destination of the order's sales order, or of the home
// market.
void EntradaProduto::DestinoDaOrdem() {
    EstadoEstacao& s = form_.estado;
    s.utilizaControlePC = false;
    s.DataProducaoDataAbate = false;
    if (Detalhe(QStringLiteral("OPERACAO")).toString() != u"P") return;
    try {
        Query q(&ModuleDatabase());
        const Value ordemVenda = Detalhe(QStringLiteral("ID_ORDEM_VENDA"));
        if (!ordemVenda.isNull()) {
            q.SetSQL(ConsultasProduto::SqlDestinoOrdemVenda());
            q.ParamByName(QStringLiteral("ID_ORDEM_VENDA")).SetAsFloat(ordemVenda.toDouble());
        } else {
            q.SetSQL(ConsultasProduto::SqlDestinoMercadoInterno());
        }
        q.Open();
        if (q.IsEmpty()) return;
        s.utilizaControlePC = q.FieldByName(QStringLiteral("UTILIZA_CONTROLE_PECA")).AsInteger() == 1 &&
                              form_.Linha(QStringLiteral("DESATIVAR_CONTROLE_PC_PRODUZ")).toDouble() == 0;
        s.DataProducaoDataAbate = q.FieldByName(QStringLiteral("DATA_PRODUCAO_DATA_ABATE")).AsInteger() == 1;
    } catch (const zdb::Error&) {
        s.utilizaControlePC = false;
        s.DataProducaoDataAbate = false;
    }
}

// ---- internal labels and piece traceability
// ----------------------------------------------------------------------------------------------

bool EntradaProduto::ConfereEtiquetasInternas(bool abrir) {
    EstadoEstacao& s = form_.estado;
    s.vProdutoExigeLeituraEtiqueta =
        DetalhesAbertos() && Detalhe(QStringLiteral("EXIGE_ETIQUETA_INTERNA")).toDouble() == 1;
    const QString pendente = s.codigoProtudoEtiquetaInterna;
    const bool etiquetaLida = pendente.size() == CodigoBarras::kTamanhoEtiquetaInterna;
    if (!s.vProdutoExigeLeituraEtiqueta || (!abrir && !etiquetaLida)) return s.vProdutoExigeLeituraEtiqueta;
    const bool leitorSerial = s.parametroPeriferico.TipoLeitor == u"S";
    std::vector<ConferenciaEtiquetas::Etiqueta> antes;
    for (const TEtiquetaInterna& e : s.etiquetaInterna)
        antes.push_back({e.ID, e.CODIGO_PRODUTO, e.CODIGO_BARRA});
    auto* conferencia = new TF_ImpressaoEtiquetaConferencia(
        ItemOrdemEmVigor(), std::move(antes), s.parametroPeriferico,
        [this] { form_.AdrockSpinEdit1->setValue(0); }, &form_);
    // Whatever the conference gives (also an error): the form goes, the pending code with it, the station's
    // reader takes its port back and the product field the focus.
    const auto fim = qScopeGuard([this, conferencia, leitorSerial] {
        delete conferencia;
        LimpaEtiquetaInterna();
        if (leitorSerial && !form_.Balancas().PortaLeitorAberta()) form_.ConectaLeitor();
        FocaEdit2();
    });
    // A label scanned into the product field is the conference's first reading.
    if (etiquetaLida) {
        conferencia->edtCodBarManual->setText(pendente);
        conferencia->edtCodBarManualExit();
    }
    s.pesagemAtiva = false;
    // The conference reads from the station's reader port with a reader of its own.
    if (leitorSerial) form_.Balancas().FechaLeitor();
    conferencia->exec();
    if (conferencia->vConfirmado) {
        const std::vector<ConferenciaEtiquetas::Etiqueta>& lidas = conferencia->Lista().Etiquetas();
        form_.AdrockSpinEdit1->setValue(static_cast<int>(lidas.size()));
        form_.AdrockSpinEdit1Exit();
        form_.AdrockSpinEdit1->setReadOnly(true);
        FundoCampo(form_.AdrockSpinEdit1, true);
        s.etiquetaInterna.clear();
        for (const ConferenciaEtiquetas::Etiqueta& e : lidas)
            s.etiquetaInterna.push_back({e.id, e.produto, e.codigo});
    } else {
        s.etiquetaInterna.clear();
    }
    return s.vProdutoExigeLeituraEtiqueta;
}

void EntradaProduto::AbreRastreabilidadePecas(const QString& codigoProduto, double idItemTabelaPcp) {
    lblPecasRestantes_->clear();
    try {
        Q_Rastreabilidade.Close();
        Q_Rastreabilidade.ParamByName(QStringLiteral("CODIGO_PRODUTO")).SetAsString(codigoProduto);
        Q_Rastreabilidade.ParamByName(QStringLiteral("ID_ITEM_TABELA_PCP")).SetAsFloat(idItemTabelaPcp);
        Q_Rastreabilidade.Open();
        if (!Q_Rastreabilidade.IsEmpty())
            lblPecasRestantes_->setText(QStringLiteral("Peças restantes: ") +
                                        textoNumero(Q_Rastreabilidade.Fields(0).GetValue()));
    } catch (const std::exception&) {
        // The balance is information only: the weighing goes on without it.
    }
}
