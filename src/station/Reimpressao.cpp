/*
 * Carries out the two reprint operations of the station form: the last label and a second copy.
 * Both handlers follow the same path. They open the password dialog (VerificaSenha) and check a
 * per-user right read from the employee row by direito. They then open the box row in Q_Produto
 * through AbreCaixa, check its status columns, and build a TEtiqueta from that row with
 * RegistroDaCaixa. Finally they mark the label as a copy with a reason and pass it to Imprime,
 * which starts a TGeraEtiquetaTesteira run held in run_. A second copy takes its box and reason
 * from the detail dialog and is held to a copy limit. The last label finds its box through
 * Q_UltimaEtiqueta and takes its reason from the company parameters.
 */
#include "Reimpressao.h"

#include "Confirmacao.h"
#include "DataModule.h"
#include "FocoCampo.h"
#include "Indicadores.h"
#include "Mensagens.h"
#include "ModuleErrors.h"
#include "OperacaoCaixa.h"
#include "Ordens.h"
#include "RegrasEstorno.h"
#include "Sessao.h"
#include "U_ImpressaoEtiquetas.h"
#include "U_ImpressaoEtiquetasDetalhe.h"
#include "U_ImpressaoEtiquetasLogin.h"
#include "U_MensagemPadrao.h"
#include "U_VerificaSenha.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>

using zdb::Query;
using zdb::Value;

namespace {

// The username is bound trimmed and upper-cased. The right holds only when a row exists and the
// column is non-null and equal to 1. A missing user, a null or a value such as 2 all deny.
bool direito(const char* coluna, const QString& usuario) {
    Query q(&ModuleDatabase());
    q.SetSQL(QStringList{QStringLiteral("SELECT /*PRG #6312*/ %1").arg(QString::fromLatin1(coluna)),
                         QStringLiteral("  FROM ZORVA_RH.FUNCIONARIO"),
                         QStringLiteral(" WHERE USERNAME = :USUARIO")});
    q.Bind(QStringLiteral("USUARIO"), zdb::DataType::String, Value(usuario.trimmed().toUpper()));
    q.Open();
    return !q.IsEmpty() && !q.Fields(0).IsNull() && q.Fields(0).AsInteger() == 1;
}

}  // namespace

// Both SQL texts come from RegrasEstorno. Q_Produto is bound per box in AbreCaixa, and
// Q_UltimaEtiqueta gets four bindings in B_UltimaEtiquetaClick.
ReimpressaoEstacao::ReimpressaoEstacao(TF_ImpressaoEtiquetas& form)
    : Q_Produto(&ModuleDatabase()), Q_UltimaEtiqueta(&ModuleDatabase()), form_(form) {
    Q_Produto.SetSQL(RegrasEstorno::SqlCaixa());
    Q_UltimaEtiqueta.SetSQL(RegrasEstorno::SqlUltimaEtiqueta());
}

bool ReimpressaoEstacao::PermiteSegundaVia(const QString& usuario) {
    return direito("PERMITE_IMPRESSAO_2_VIA", usuario);
}

bool ReimpressaoEstacao::PermiteReimpressao(const QString& usuario) {
    return direito("PERMITE_REIMPRESSAO_ETIQUETAS", usuario);
}

std::optional<QString> ReimpressaoEstacao::VerificaSenha(const QString& usuario) {
    TF_VerificaSenha senha(&form_);
    // The name is only preset. The user may change it in the dialog, so the result is the name in
    // the field when the dialog closed, upper-cased.
    if (!usuario.trimmed().isEmpty()) senha.Usuario->setText(usuario.trimmed().toUpper());
    senha.exec();
    // Conectou false means the dialog did not authenticate. Callers stop on the empty result.
    if (!senha.Conectou) return std::nullopt;
    return senha.Usuario->text().trimmed().toUpper();
}

Value ReimpressaoEstacao::MotivoReimpressao() {
    Query q(&ModuleDatabase());
    q.SetSQL(
        QStringLiteral("SELECT /*PRG# 4902*/ id_motivo_reimpressao FROM zorva_pcp.parametros "
                       "WHERE codigo_empresa = :codigo_empresa"));
    // The company comes from the station's line, and the first row's reason is used. No row gives
    // a null Value, which B_UltimaEtiquetaClick refuses, as it does 0.
    q.Bind(QStringLiteral("codigo_empresa"), zdb::DataType::Float,
           Value(form_.Linha(QStringLiteral("CODIGO_EMPRESA")).toDouble()));
    q.Open();
    return q.IsEmpty() ? Value() : q.Fields(0).GetValue();
}

bool ReimpressaoEstacao::AbreCaixa(const QString& numeroCaixa) {
    // Close comes before the new binding so Open runs the query for this box.
    Q_Produto.Close();
    Q_Produto.Bind(QStringLiteral("numero_caixa"), zdb::DataType::String, Value(numeroCaixa));
    Q_Produto.Open();
    return !Q_Produto.IsEmpty();
}

TEtiqueta ReimpressaoEstacao::RegistroDaCaixa() {
    Query& q = Q_Produto;
    // The helpers are v for the raw value (nulls kept), n for a float, and data for a date, where
    // a null column gives an invalid QDateTime.
    auto v = [&q](const char* c) { return q.FieldByName(QString::fromLatin1(c)).GetValue(); };
    auto n = [&q](const char* c) { return q.FieldByName(QString::fromLatin1(c)).AsFloat(); };
    auto data = [&q](const char* c) {
        const zdb::Field& f = q.FieldByName(QString::fromLatin1(c));
        return f.IsNull() ? QDateTime() : f.AsDateTime();
    };
    const EstadoEstacao& s = form_.estado;
    TEtiqueta e;
    // A reprint creates no entry lot, skips these checks and the shelf update, bypasses the spool
    // and prints one label.
    e.geraLoteEntrada = false;
    e.validaTesteira = false;
    e.atualizaPrateleira = false;
    e.usaSpoolImpressora = false;
    e.qtdEtiquetas = 1;
    const QString codigoProduto = q.FieldByName(QStringLiteral("codigo_produto")).AsString();
    // Whether the extra label prints follows the product's current confirmation settings, not the
    // box row.
    e.imprimeTesteira = form_.Confirmacao().ImprimirEtiqueta(codigoProduto);
    e.numeroCaixa = q.FieldByName(QStringLiteral("numero_caixa")).AsString().trimmed();
    // The printer port is the one chosen on the login form at the time of the reprint.
    e.portaImpressora = form_.Login()->ComboBox1->currentText().trimmed();
    // The box's own export layout pair is used when set. Otherwise both layouts are chosen now by
    // the confirmation logic.
    if (!v("id_layout_exp").isNull()) {
        e.idLayoutImpressao = n("id_layout_exp");
        e.idLayoutImpressaoSecundaria = n("id_layout_exp_secundario");
    } else {
        e.idLayoutImpressao = form_.Confirmacao().EscolheLayoutImpressao();
        e.idLayoutImpressaoSecundaria = form_.Confirmacao().buscaLayoutImpressaoSecundario();
    }
    // The station's language wins when it is nonzero, then the box's. If both are unset, the
    // station's value (0) is kept.
    if (s.idioma != 0)
        e.idIdioma = Value(s.idioma);
    else if (!v("id_idioma").isNull())
        e.idIdioma = v("id_idioma");
    else
        e.idIdioma = Value(s.idioma);
    // Every reprint names its box, and the run records the copy with the box, its reason and the station.
    e.idLoteEntrada = v("id_lote_entrada");
    e.nomeTerminal = s.nomeTerminal.isEmpty() ? NomeEstacao() : s.nomeTerminal;
    // The values the box's label was made with: the reprint prints the label the box had.
    e.sequencialProduto = n("sequencial_produto");
    e.codigoProduto = codigoProduto;
    e.pesoLiquido = n("peso");
    e.tara = n("tara_total");
    // Gross weight is derived, not read. For example, a net of 10.000 plus a total tare of 0.850
    // gives 10.850.
    e.pesoBruto = e.pesoLiquido + e.tara;
    e.taraEmbalagem = n("tara_embalagem");
    e.taraCaixa = n("tara_caixa");
    // The piece count is truncated to an integer.
    e.qtdPC = static_cast<int>(n("quantidade"));
    e.dataProducao = data("data_producao");
    e.dataImpressa = data("data_impressa");
    e.dataValidade = data("data_validade");
    e.dataAbate = v("data_abate");
    e.dataCongelamento = v("data_congelamento");
    e.sexo = v("sexo");
    e.codigoSif = q.FieldByName(QStringLiteral("codigo_sif")).AsString();
    e.idLinhaProducao = n("id_linha_producao");
    e.numeroLote = n("numero_lote");
    e.idParametroLote = n("id_parametro_lote");
    e.codigoFabricaCodBar = q.FieldByName(QStringLiteral("codigo_fabrica")).AsString();
    e.codigoEmpresa = v("codigo_empresa");
    e.idTabelaPcp = v("id_tabela_pcp");
    e.idItemTabelaPcp = v("id_item_tabela_pcp");
    e.idPallet = v("id_pallet");
    e.tipoMovimento = n("tipo_movimento");
    e.especieMovimento = q.FieldByName(QStringLiteral("especie_movimento")).AsString();
    e.idOrdemVenda = v("id_ordem_venda");
    e.sequencialPedido = v("sequencial_pedido");
    e.idLocalProducao = v("id_local_producao");
    e.producao = 1;
    return e;
}

bool ReimpressaoEstacao::Imprime(const TEtiqueta& e) {
    // run_ is a QPointer, so it turns null by itself if the run object is destroyed. A null result
    // here means no run started.
    run_ = TGeraEtiquetaTesteira::CriarEtq(e, false);
    if (run_) return true;
    MensagemPadrao(QStringLiteral("A etiqueta ") + e.numeroCaixa +
                       QStringLiteral(" não foi impressa: a estação está encerrando a impressão!"),
                   18, true);
    return false;
}

void ReimpressaoEstacao::RestauraTela() { OperacaoCaixa::RestauraTela(form_); }

// ---- the second copy (F10)
// --------------------------------------------------------------------------------------

void ReimpressaoEstacao::B_SegundaViaClick() {
    // A disabled button ends the handler at once, so the operation cannot start in a state the
    // form has closed off.
    if (!form_.B_SegundaVia->isEnabled()) return;
    OperacaoCaixa operacao(form_, OperacaoCaixa::Tipo::SegundaVia);
    // 1.
    operacao.SuspendePesagem();
    // Weighing is already suspended, so the scale stays stopped during authentication. An empty
    // user opens the dialog with no preset name.
    const std::optional<QString> usuario = VerificaSenha();
    if (!usuario) return;
    // 2.
    if (!PermiteSegundaVia(*usuario)) {
        MensagensCaixa::Aviso(
            form_,
            QStringLiteral("Usuário sem permissão para emitir segunda via de etiqueta! Verifique as "
                           "permissões no cadastro de funcionário!"),
            0, {}, true);
        return;
    }
    // 3.
    form_.Habilita_Desabilita_Botoes(false);
    // From here on, every return restores the screen through the guard: a cancelled dialog, each
    // refusal below and the end after printing. Earlier returns need no restore because the
    // buttons were not yet disabled.
    const auto fim = qScopeGuard([this] { RestauraTela(); });
    TF_ImpressaoEtiquetasDetalhe dialogo(form_, QStringLiteral("Segunda Via"), QStringLiteral("NORMAL"));
    if (dialogo.exec() != QDialog::Accepted) return;
    // 4. The box the dialog checked.
    const QString numero = dialogo.NumeroCaixaConferido();
    if (numero.isEmpty()) return;
    // The number is stored before the lookup, so it stays in the state even when no such box
    // exists.
    form_.estado.numero_caixa = numero;
    // 5.
    if (!AbreCaixa(numero)) {
        MensagensCaixa::Aviso(form_, QStringLiteral("Número de Etiqueta inexistente!"));
        return;
    }
    // A box reversed or cancelled is out of production: a copy would be a live label for a box that the
    // counts and the stock no longer hold.
    if (Q_Produto.FieldByName(QStringLiteral("estorno")).AsInteger() == 1 ||
        Q_Produto.FieldByName(QStringLiteral("cancelado")).AsInteger() == 1) {
        MensagensCaixa::Aviso(form_, QStringLiteral("Etiqueta está Cancelada!"));
        return;
    }
    // A null ativo passes. Only an explicit 0 refuses.
    if (!Q_Produto.FieldByName(QStringLiteral("ativo")).IsNull() &&
        Q_Produto.FieldByName(QStringLiteral("ativo")).AsInteger() == 0) {
        MensagensCaixa::Advertencia(form_,
                                    QStringLiteral("Operação não permitida! Tipo Etiqueta não informado no "
                                                   "cadastro de Materiais, na Aba Geral!"));
        return;
    }
    // 6. The limit of second copies.
    {
        // This counts the copies already made for the box's entry lot. The limit comes from
        // Q_Parametros and is null when the parameters are not loaded. ConfereLimiteSegundaVia may
        // warn without refusing, and printing then goes on.
        Query c(&ModuleDatabase());
        c.SetSQL(RegrasEstorno::SqlQuantidadeSegundaVia());
        c.Bind(QStringLiteral("id_lote_entrada"), zdb::DataType::Float,
               Q_Produto.FieldByName(QStringLiteral("id_lote_entrada")).GetValue());
        c.Open();
        const zdb::Query& p = form_.Q_Parametros;
        const Value limite =
            p.Active() && !p.IsEmpty()
                ? form_.Q_Parametros.FieldByName(QStringLiteral("QUANTIDADE_SEGUNDA_VIA")).GetValue()
                : Value();
        const RegrasEstorno::LimiteSegundaVia l = RegrasEstorno::ConfereLimiteSegundaVia(
            numero, limite, c.Fields(0).AsInteger(),
            Q_Produto.FieldByName(QStringLiteral("segunda_via")).AsInteger() != 0);
        if (l.atingido) MensagensCaixa::Aviso(form_, l.mensagem, 15);
        if (l.recusa) return;
    }
    // 7.
    TEtiqueta e = RegistroDaCaixa();
    e.seta2ViaImpressa = true;
    e.idMotivoSegundaVia = Value(dialogo.Edit3->text().trimmed().toDouble());
    // The result of Imprime is not tested. The scope guard restores the screen either way.
    Imprime(e);
}

// ---- the last label (F8)
// ----------------------------------------------------------------------------------------

void ReimpressaoEstacao::B_UltimaEtiquetaClick() {
    if (!form_.B_UltimaEtiqueta->isEnabled()) return;
    OperacaoCaixa operacao(form_, OperacaoCaixa::Tipo::UltimaEtiqueta);
    operacao.MantemFlags();
    // 1.
    const std::optional<QString> usuario = VerificaSenha(form_.Login()->Edit1->text());
    if (!usuario) return;
    if (!PermiteReimpressao(*usuario)) {
        MensagemPadrao(
            QStringLiteral("Usuário sem permissão para Reimprimir Etiquetas! Verificar permissões no "
                           "cadastro de Funcionários, aba \"Produção\"!"),
            24, true);
        return;
    }
    // Every reprint is recorded with its reason: the last label's is the company's.
    const Value motivo = MotivoReimpressao();
    // The reason is checked before weighing is suspended and the buttons disabled, so these early
    // returns leave nothing to restore.
    if (motivo.isNull() || motivo.toDouble() == 0) {
        MensagensCaixa::Atencao(
            form_,
            QStringLiteral(
                "ATENÇÃO: É necessário configurar nos parâmetros da produção o motivo da reimpressão!"));
        return;
    }
    // 2.
    operacao.SuspendePesagem();
    // From here, each failure path re-enables B_Producao itself. RestauraTela runs only after the
    // print attempt.
    form_.Habilita_Desabilita_Botoes(false);
    // 3. The station's newest box of the order.
    Q_UltimaEtiqueta.Close();
    // The newest box is looked up by the line's company, the current order
    // (Ordens().IdTabelaPcp()), this station's name and the state's origin.
    Q_UltimaEtiqueta.Bind(QStringLiteral("CODIGO_EMPRESA"), zdb::DataType::Float,
                          Value(form_.Linha(QStringLiteral("CODIGO_EMPRESA")).toDouble()));
    Q_UltimaEtiqueta.Bind(QStringLiteral("ID_TABELA_PCP"), zdb::DataType::Float,
                          Value(form_.Ordens().IdTabelaPcp()));
    Q_UltimaEtiqueta.Bind(QStringLiteral("NOME_TERMINAL"), zdb::DataType::String, Value(NomeEstacao()));
    Q_UltimaEtiqueta.Bind(QStringLiteral("ORIGEM"), zdb::DataType::String, Value(form_.estado.Origem));
    Q_UltimaEtiqueta.Open();
    // An empty result gives an empty number, which is handled below as no label.
    const QString numero =
        Q_UltimaEtiqueta.IsEmpty()
            ? QString()
            : Q_UltimaEtiqueta.FieldByName(QStringLiteral("ULTIMA_ETIQUETA")).AsString().trimmed();
    form_.estado.numero_caixa = numero;
    // 4.
    if (numero.isEmpty()) {
        MensagensCaixa::Aviso(form_, QStringLiteral("Etiqueta Inexistente!"));
        form_.B_Producao->setEnabled(true);
        return;
    }
    // 5.
    if (!AbreCaixa(numero)) {
        MensagemPadrao(QStringLiteral("Etiqueta \"") + numero + QStringLiteral("\" não localizada !"), 24,
                       true);
        form_.B_Producao->setEnabled(true);
        return;
    }
    if (!Q_Produto.FieldByName(QStringLiteral("ativo")).IsNull() &&
        Q_Produto.FieldByName(QStringLiteral("ativo")).AsInteger() == 0) {
        MensagensCaixa::Advertencia(form_,
                                    QStringLiteral("Layout (") +
                                        Q_Produto.FieldByName(QStringLiteral("id_layout_exp")).AsString() +
                                        QStringLiteral(") encontra-se Inativo! Alterar o layout do Produto "
                                                       "Origem para prosseguir com a copia!"));
        form_.B_Producao->setEnabled(true);
        return;
    }
    TEtiqueta e = RegistroDaCaixa();
    e.seta2ViaImpressa = true;
    // The recorded reason is the company parameter read above, not anything typed by the user.
    e.idMotivoSegundaVia = Value(motivo.toDouble());
    Imprime(e);
    // The screen is restored whether or not Imprime started a run.
    RestauraTela();
}
