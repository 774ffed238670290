/*
 * Reverses printed boxes from the station screen in two ways. F11 reverses any box the
 * identification dialog checks, with an optional typed reason. Alt+F11 reverses the newest box
 * this station made for the order in force, with the reason from the production parameters. Both
 * handlers suspend the weighing through an OperacaoCaixa, call Habilita_Desabilita_Botoes(false)
 * and hold a scope guard, so Fim puts the screen back in production mode on every later return or
 * exception. Each handler then reloads the box into Q_Produto by number and checks its id against
 * the dialog's. It runs ConfereCaixa and then Estorna, and calls AtualizaTela whether the reversal
 * succeeded or failed.
 */
#include "Estorno.h"

#include "DataModule.h"
#include "FocoCampo.h"
#include "Indicadores.h"
#include "Mensagens.h"
#include "ModuleErrors.h"
#include "OperacaoCaixa.h"
#include "Ordens.h"
#include "Pallet.h"
#include "RegrasEstorno.h"
#include "Sessao.h"
#include "U_ImpressaoEtiquetas.h"
#include "U_ImpressaoEtiquetasDetalhe.h"
#include "U_ImpressaoEtiquetasLogin.h"
#include "U_MensagemPadrao.h"
#include "db/Error.h"

#include <QCheckBox>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSpinBox>

using zdb::Query;
using zdb::Value;

EstornoEstacao::EstornoEstacao(TF_ImpressaoEtiquetas& form)
    : Q_Produto(&ModuleDatabase()), Q_UltimaEtiqueta(&ModuleDatabase()), form_(form) {
    // Both queries keep these SQL texts for the object's whole life; the handlers only close,
    // rebind and reopen them.
    Q_Produto.SetSQL(RegrasEstorno::SqlCaixa());
    Q_UltimaEtiqueta.SetSQL(RegrasEstorno::SqlUltimaEtiqueta());
}

QString EstornoEstacao::FormaLeitura() {
    const zdb::Query& q = form_.Login()->Q_DireitosUsuarioEstorno;
    // A closed or empty rights query reads as an empty form, which FormaLeituraConfigurada treats
    // as not configured.
    if (!q.Active() || q.IsEmpty()) return {};
    return form_.Login()
        ->Q_DireitosUsuarioEstorno.FieldByName(QStringLiteral("FORMA_LEITURA"))
        .AsString()
        .trimmed();
}

bool EstornoEstacao::FormaLeituraConfigurada() {
    if (!FormaLeitura().isEmpty()) return true;
    MensagensCaixa::Atencao(
        form_, QStringLiteral("ATENÇÃO: É necessário configurar a permissão de Estorno Produção "
                              "para o usuário: em Parâmetros Módulo Produção -> Aba Permissões -> "
                              "Aba Estorno Produção."));
    return false;
}

void EstornoEstacao::Fim(bool atualizaDatas) {
    // Leaves reversal mode for production mode. The handlers' scope guards call this, so it also
    // runs when a handler returns early or throws.
    form_.estado.Estorno = false;
    form_.estado.producao = true;
    OperacaoCaixa::RestauraTela(form_);
    // The label dates are left alone when the operation ended on a declined pallet prompt or on a
    // missing newest box (datas set to false).
    if (atualizaDatas) form_.ConfiguraDataImpressao();
}

void EstornoEstacao::AtualizaTela() {
    // The pallet panel while the reversal is still in progress: the pallet just closed that this reversal made
    // incomplete again is the open one again.
    if (form_.Pallet().Ativo()) form_.Pallet().habilitarPallet(1);
    form_.BuscaResumoProducao();
    // The products/processes grid is refreshed only while its panel is shown.
    if (!form_.pnlProcesso->isHidden()) form_.atualizarGridProdutosProcessos();
}

EstornoEstacao::Pallet EstornoEstacao::PerguntaPallet(const QString& numero) {
    Pallet r;
    // With pallet control off, the default answer goes on with no pallet label to print again.
    if (!form_.Pallet().Ativo()) return r;
    Query q(&ModuleDatabase());
    q.SetSQL(RegrasEstorno::SqlPalletDaCaixa());
    q.ParamByName(QStringLiteral("numero_caixa")).SetAsString(numero);
    q.Open();
    // There is nothing to ask when the box has no pallet row, when its pallet's situacao is "I",
    // or when the pallet holds at most this box (qtde <= 1).
    if (q.IsEmpty() || q.FieldByName(QStringLiteral("situacao")).AsString() == u"I" ||
        q.FieldByName(QStringLiteral("qtde")).AsInteger() <= 1)
        return r;
    const double id = q.FieldByName(QStringLiteral("id_pallet")).AsFloat();
    if (!MensagensCaixa::Pergunta(form_, QStringLiteral("Atenção! Essa etiqueta pertence ao Pallet ") +
                                             QString::number(id, 'f', 0) +
                                             QStringLiteral(" já finalizado, caso confirme a operação uma nova "
                                                            "Etiqueta de Pallet será impressa!"))) {
        // No: the caller ends the operation without touching the box and without refreshing the
        // label dates.
        r.continua = false;
        return r;
    }
    // Yes: the pallet id is kept, so its label is printed only after the reversal succeeds.
    r.reimprimir = id;
    return r;
}

bool EstornoEstacao::ConfereCaixa(const QString& numero, bool ultima) {
    Query& q = Q_Produto;
    // Null integer columns read as 0, so a null flag counts as not set.
    auto inteiro = [&q](const char* c) {
        const zdb::Field& f = q.FieldByName(QString::fromLatin1(c));
        return f.IsNull() ? 0 : f.AsInteger();
    };
    const QColor vermelho(Qt::red);
    if (!ultima) {
        // 1.
        if (!q.FieldByName(QStringLiteral("ativo")).IsNull() && inteiro("ativo") == 0) {
            MensagensCaixa::Advertencia(
                form_, QStringLiteral("Layout (") +
                           q.FieldByName(QStringLiteral("id_layout_exp")).AsString() +
                           QStringLiteral(
                               ") encontra-se Inativo! Alterar o layout do Produto Origem para prosseguir "
                               "com a cópia! [") +
                           numero + QStringLiteral("]"));
            return false;
        }
        // 3.
        form_.estado.vUtilizaPrePesagem = inteiro("utiliza_pre_pesagem") == 1;
    } else if (inteiro("possui_pre_etiqueta") == 1) {
        MensagemPadrao(
            QStringLiteral("Operação não permitida! Última etiqueta gerada através da Pré-Etiqueta. "
                           "Utilize o botão \"Estorno\" !"),
            15, true);
        return false;
    }
    // 2. A blocked box is reversed by neither operation.
    if (inteiro("bloqueado") == 1) {
        MensagensCaixa::Advertencia(form_,
                                    QStringLiteral("A Etiqueda informada [") + numero +
                                        QStringLiteral("] encontra-se BLOQUEADA! Não é possível efetuar o "
                                                       "estorno!"));
        return false;
    }
    // 4.
    const QString origem = q.FieldByName(QStringLiteral("origem")).AsString().trimmed();
    // A box of another origin is always refused. The message shows only when both the box's origin
    // and the text built for it are non-empty.
    if (origem != form_.estado.Origem) {
        const QString texto = RegrasEstorno::MensagemOutraOrigem(origem, numero);
        if (!origem.isEmpty() && !texto.isEmpty()) MensagensCaixa::Aviso(form_, texto, 20);
        return false;
    }
    // 5.
    if (inteiro("estorno") != 0) {
        // Any non-zero estorno flag means the box was reversed already, so a second reversal is
        // refused.
        MensagensCaixa::Aviso(
            form_, QStringLiteral("A Etiqueta ") + numero + QStringLiteral(" já passou pelo Estorno!"), 20,
            vermelho);
        return false;
    }
    // 6.
    if (inteiro("expedido") != 0) {
        MensagensCaixa::Aviso(form_,
                              QStringLiteral("A Etiqueta ") + numero + QStringLiteral(" já foi Expedida!"),
                              20, vermelho);
        return false;
    }
    return true;
}

bool EstornoEstacao::Estorna(const QString& numero, const Value& id, const Value& motivo,
                             bool producaoAutomatica) {
    // Any std::exception from the reversal is logged with the box number and shown with its error
    // text. Nothing is rethrown, so callers see only false and still refresh the screen.
    try {
        RegrasEstorno::Estorna(ModuleDatabase(), {id, motivo, producaoAutomatica});
        return true;
    } catch (const std::exception& ex) {
        qWarning("reversal of box %s rolled back: %s", qPrintable(numero), ex.what());
        MensagemPadrao(QStringLiteral("Não foi possível estornar a Etiqueta ") + numero +
                           QStringLiteral("! Nada foi alterado.\r") + zdb::errorText(ex),
                       18, true);
        return false;
    }
}

// ---- any box (F11)
// ----------------------------------------------------------------------------------------------

void EstornoEstacao::B_EstornoClick() {
    // The handler may be called while the button is disabled; then it only refreshes the label
    // dates and does nothing else.
    if (!form_.B_Estorno->isEnabled()) {
        form_.ConfiguraDataImpressao();
        return;
    }
    // 1.
    if (!FormaLeituraConfigurada()) return;
    // 2.
    OperacaoCaixa operacao(form_, OperacaoCaixa::Tipo::Estorno);
    operacao.SuspendePesagem();
    form_.Habilita_Desabilita_Botoes(false);
    bool datas = true;
    // The guard is declared after operacao, so Fim runs before operacao is destroyed, on every
    // return or exception from here on.
    const auto fim = qScopeGuard([this, &datas] { Fim(datas); });
    // 3.
    TF_ImpressaoEtiquetasDetalhe dialogo(form_, QStringLiteral("Estorno de Etiqueta"), QStringLiteral("ESTORNO_PRODUCAO"));
    // FORMA_LEITURA "M" gives manual entry only (the reader button is disabled and unchecked, the
    // manual one checked). "L" gives reader only. Any other value enables both, with the reader
    // checked.
    const QString forma = FormaLeitura().toUpper();
    const bool leitor = forma != u"M";
    const bool manual = forma != u"L";
    dialogo.AdrockRadioButton2->setEnabled(manual);
    dialogo.AdrockRadioButton1->setEnabled(leitor);
    dialogo.AdrockRadioButton2->setChecked(!leitor);
    dialogo.AdrockRadioButton1->setChecked(leitor);
    // Cancelling the dialog ends here, and Fim still refreshes the dates.
    if (dialogo.exec() != QDialog::Accepted) return;
    // 4. The box the dialog checked, by its id.
    const QString numero = dialogo.NumeroCaixaConferido();
    const Value id = dialogo.IdLoteEntradaConferido();
    // An empty number or a null id means the dialog checked no box.
    if (numero.isEmpty() || id.isNull()) return;
    form_.estado.numero_caixa = numero;
    Q_Produto.Close();
    Q_Produto.Bind(QStringLiteral("numero_caixa"), zdb::DataType::String, Value(numero));
    Q_Produto.Open();
    // The row reloaded by number must carry the dialog's id_lote_entrada. A missing row or a row
    // with another id is reported as nonexistent, so only the box the dialog checked can be
    // reversed.
    if (Q_Produto.IsEmpty() ||
        Q_Produto.FieldByName(QStringLiteral("id_lote_entrada")).AsFloat() != id.toDouble()) {
        MensagensCaixa::Aviso(
            form_, QStringLiteral("Número de Etiqueta inexistente! [") + numero + QStringLiteral("]"), 0,
            QColor(Qt::red));
        return;
    }
    // 5.
    if (!ConfereCaixa(numero, false)) return;
    // The pallet question comes only after every check has passed, so a refused box never prompts
    // about its pallet.
    const Pallet pallet = PerguntaPallet(numero);
    if (!pallet.continua) {
        datas = false;
        return;
    }
    // 6. All or nothing.
    const bool automatica = form_.Linha(QStringLiteral("UTILIZA_ESTEIRA_AUTOMATIZADA")).toDouble() == 1 ||
                            form_.estado.vUtilizaPrePesagem;
    const QString motivoTexto = dialogo.edtMotivoEstorno->text().trimmed();
    const Value motivo = motivoTexto.isEmpty() ? Value() : Value(motivoTexto.toDouble());
    if (!Estorna(numero, id, motivo, automatica)) {
        AtualizaTela();
        return;
    }
    // The pallet label is printed again only after a successful reversal.
    if (pallet.reimprimir) form_.Pallet().ImprimeEtiquetaPallet(*pallet.reimprimir);
    const Value wf = LeConfiguracao(QStringLiteral("UTILIZA_WF_PRODUCAO"));
    // A null UTILIZA_WF_PRODUCAO counts as workflow on. Only an explicit 0 reports the reversal as
    // done rather than sent for approval.
    if (wf.isNull() || wf.toDouble() != 0)
        MensagensCaixa::Aviso(form_, QStringLiteral("Estorno encaminhado para aprovação!"), 0,
                              QColor(Qt::blue));
    else
        MensagensCaixa::Aviso(form_, QStringLiteral("Estorno de Etiqueta realizado com sucesso!"), 0,
                              QColor(Qt::blue));
    AtualizaTela();
}

// ---- the station's newest box (Alt+F11)
// ---------------------------------------------------------------------------

void EstornoEstacao::b_EstornaUltimaEtiquetaClick() {
    // 1.
    if (!form_.b_EstornaUltimaEtiqueta->isEnabled() ||
        !MensagensCaixa::Pergunta(form_, QStringLiteral("Deseja estornar a última pesagem?"))) {
        // A disabled button or a No answer ends before any permission check and only refreshes the
        // label dates.
        form_.ConfiguraDataImpressao();
        return;
    }
    // 2.
    if (!FormaLeituraConfigurada()) return;
    const zdb::Query& p = form_.Q_Parametros;
    const Value motivo = p.Active() && !p.IsEmpty()
                             ? form_.Q_Parametros.FieldByName(QStringLiteral("ID_MOTIVO_ESTORNO")).GetValue()
                             : Value();
    // A closed or empty parameters query, a null reason or a 0 stops here, before the weighing is
    // suspended, so Fim does not run.
    if (motivo.isNull() || motivo.toDouble() == 0) {
        MensagensCaixa::Atencao(
            form_, QStringLiteral("ATENÇÃO: É necessário configurar nos parâmetros da produção o motivo do "
                                  "estorno!"));
        return;
    }
    // 3.
    OperacaoCaixa operacao(form_, OperacaoCaixa::Tipo::Estorno);
    operacao.SuspendePesagem();
    form_.Habilita_Desabilita_Botoes(false);
    bool datas = true;
    const auto fim = qScopeGuard([this, &datas] { Fim(datas); });
    TF_ImpressaoEtiquetasDetalhe dialogo(form_, QStringLiteral("Estorno de Etiqueta"), QStringLiteral("ESTORNO_PRODUCAO"));
    // Puts the dialog in manual entry with CheckBox1 ticked before code drives its look-up. Any
    // exception from this setup is swallowed, so the look-up still runs.
    try {
        dialogo.AdrockRadioButton2->setChecked(true);
        dialogo.AdrockRadioButton2Click();
        dialogo.CheckBox1->setChecked(true);
        dialogo.AplicaEstadoCaixas();
    } catch (const std::exception&) {
    }
    // 4. The station's newest box for the order, found by its own query whatever the summary shows.
    Q_UltimaEtiqueta.Close();
    // Binds the line's company, the order in force (IdTabelaPcp), this station's name and the
    // line's origin.
    Q_UltimaEtiqueta.Bind(QStringLiteral("CODIGO_EMPRESA"), zdb::DataType::Float,
                          Value(form_.Linha(QStringLiteral("CODIGO_EMPRESA")).toDouble()));
    Q_UltimaEtiqueta.Bind(QStringLiteral("ID_TABELA_PCP"), zdb::DataType::Float,
                          Value(form_.Ordens().IdTabelaPcp()));
    Q_UltimaEtiqueta.Bind(QStringLiteral("NOME_TERMINAL"), zdb::DataType::String, Value(NomeEstacao()));
    Q_UltimaEtiqueta.Bind(QStringLiteral("ORIGEM"), zdb::DataType::String, Value(form_.estado.Origem));
    Q_UltimaEtiqueta.Open();
    if (Q_UltimaEtiqueta.IsEmpty()) {
        MensagensCaixa::Atencao(
            form_, QStringLiteral("ATENÇÃO: Não foi encontrada a última etiqueta para esta Estação "
                                  "de Trabalho ou esta O.P! "));
        // With no newest box, the screen is restored without refreshing the label dates.
        datas = false;
        return;
    }
    // 5. The dialog's look-up, with the label's age limit.
    const QString numero =
        Q_UltimaEtiqueta.FieldByName(QStringLiteral("ULTIMA_ETIQUETA")).AsString().trimmed();
    form_.estado.numero_caixa = numero;
    dialogo.Edit1->setText(numero);
    dialogo.v_OrigemEstorno = QStringLiteral("ULTIMA_ETIQUETA");
    dialogo.Edit1Exit();  // a label older than the limit ends here (SilentAbort, after its warning)
    // False when the dialog's look-up rejected the number; the guard still runs Fim.
    if (!dialogo.CaixaConferida()) return;
    const Value id = dialogo.IdLoteEntradaConferido();
    // 6.
    Q_Produto.Close();
    Q_Produto.Bind(QStringLiteral("numero_caixa"), zdb::DataType::String, Value(numero));
    Q_Produto.Open();
    if (Q_Produto.IsEmpty() ||
        Q_Produto.FieldByName(QStringLiteral("id_lote_entrada")).AsFloat() != id.toDouble()) {
        MensagensCaixa::Aviso(form_, QStringLiteral("Número de Etiqueta inexistente!"), 0, QColor(Qt::red));
        return;
    }
    // ultima=true skips the layout check and the pre-weighing flag, but refuses boxes made from a
    // pre-label.
    if (!ConfereCaixa(numero, true)) return;
    // 7.
    if (!Estorna(numero, id, Value(motivo.toDouble()), false)) {
        AtualizaTela();
        return;
    }
    AtualizaTela();
}
