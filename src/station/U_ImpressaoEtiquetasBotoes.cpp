// The station screen's button states, production start and keys.

#include "Balancas.h"
#include "FocoCampo.h"
#include "Indicadores.h"
#include "ModuleErrors.h"
#include "PortaSerial.h"
#include "RotinasBalanca.h"
#include "Sessao.h"
#include "U_ImpressaoEtiquetas.h"
#include "U_ImpressaoEtiquetasLogin.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableView>

using RegrasEstacao::Acao;

// Reads the user's reversal permission type only when the login's rights query is open and has a
// row; otherwise an empty type goes to RegraEstorno. The two reversal buttons take the two flags
// it returns, and this runs each time the ready state is applied.
void TF_ImpressaoEtiquetas::AplicaRegraEstorno() {
    const zdb::Query& q = login_->Q_DireitosUsuarioEstorno;
    QString tipo;
    if (q.Active() && !q.IsEmpty())
        tipo =
            login_->Q_DireitosUsuarioEstorno.FieldByName(QStringLiteral("TIPO_PERMISSAO_ESTORNO")).AsString();
    const RegrasEstacao::PermissaoEstorno p = RegrasEstacao::RegraEstorno(tipo);
    B_Estorno->setEnabled(p.estorno);
    b_EstornaUltimaEtiqueta->setEnabled(p.estornoUltima);
}

// True puts the screen in its ready state for a product entry; false clears the entry, disables
// the product, pieces, lot and reversal controls and leaves only production start and the label
// field usable. AbortaProcesso ends as the opposite of situacao.
void TF_ImpressaoEtiquetas::Habilita_Desabilita_Botoes(bool situacao) {
    if (situacao) {
        AdrockDateTimeEdit1->setEnabled(Checkbox_Data->isChecked());
        Edit2->setEnabled(true);
        SpeedButton1->setEnabled(true);
        // Pieces are typed only when the line's INFORMAR_QTDE_PECAS is 1 and the product does not
        // demand a label read; otherwise the spin box is disabled and greyed.
        const bool pecas = Linha(QStringLiteral("INFORMAR_QTDE_PECAS")).toDouble() == 1 &&
                           !estado.vProdutoExigeLeituraEtiqueta;
        AdrockSpinEdit1->setEnabled(pecas);
        FundoCampo(AdrockSpinEdit1, !pecas);
        BitBtn3->setEnabled(true);
        B_Lote->setEnabled(true);
        AplicaRegraEstorno();
        // The product field's background follows IdentificaProdutoCodigoBarra, set after the
        // reversal rules are applied.
        FundoCampo(Edit2, IdentificaProdutoCodigoBarra());
        B_UltimaEtiqueta->setEnabled(true);
        estado.AbortaProcesso = false;
        return;
    }
    Edit2->clear();
    AdrockSpinEdit1->setValue(0);
    Label5->clear();
    AdrockDateTimeEdit1->setEnabled(Checkbox_Data->isChecked());
    Edit2->setEnabled(false);
    SpeedButton1->setEnabled(false);
    AdrockSpinEdit1->setEnabled(false);
    // The confirmation button and its LED are left as they were while replicar is non-zero or the
    // process type keeps confirmation enabled.
    if (estado.replicar == 0 && !RegrasEstacao::ConfirmacaoSempreHabilitada(TipoProcesso())) {
        BitBtn3->setEnabled(false);
        LedConfirma->Ligar(false);
    }
    B_Lote->setEnabled(false);
    B_Estorno->setEnabled(false);
    b_EstornaUltimaEtiqueta->setEnabled(false);
    B_UltimaEtiqueta->setEnabled(false);
    FundoCampo(Edit2, true);
    FundoCampo(AdrockSpinEdit1, true);
    // The idle state keeps production start enabled, so B_ProducaoClick can bring the screen back
    // to work.
    B_Producao->setEnabled(true);
    edtEtiqueta->setEnabled(true);
    FundoCampo(edtEtiqueta, false);
    estado.AbortaProcesso = true;
}

void TF_ImpressaoEtiquetas::B_ProducaoClick() {
    // Disabled means production already started (it is disabled near the end of this method); a
    // key or call reaching here then does nothing.
    if (!B_Producao->isEnabled()) return;
    BalancasEstacao& b = *balancas_;
    // The scale's packets wait while production starts; whatever happens, the confirmation waits for a
    // product and the packets flow again.
    b.ComDataPacketBalanca->SetComPort(nullptr);
    // Runs on every exit, an exception included: the confirmation goes disabled, and the packet
    // handler gets the scale port back only if the port ended open.
    const auto fim = qScopeGuard([this, &b] {
        BitBtn3->setEnabled(false);
        if (b.ComPortBalanca->isOpen()) b.ComDataPacketBalanca->SetComPort(b.ComPortBalanca);
    });
    // With CheckBox2 unchecked, b_Liga is enabled and switched on.
    if (!CheckBox2->isChecked()) {
        b_Liga->setEnabled(true);
        b_Liga->setChecked(true);
    }
    // PR operation, production on, and the new product and order ids cleared before the lot and
    // the scale list are loaded.
    estado.Operacao = QStringLiteral("PR");
    estado.producao = true;
    estado.codigo_produto_new.clear();
    estado.id_item_tabela_pcp_new.clear();
    BuscaLote();
    MontaListaBalancas();
    const double empresa = Linha(QStringLiteral("CODIGO_EMPRESA")).toDouble();
    // The peripheral parameters come from the line's company, the station name and the selected
    // scale item, both numbers cut to int, and are loaded before the protocol is configured and
    // the ports are opened below.
    estado.parametroPeriferico = CarregarParametrizacaoPeriferico(static_cast<int>(empresa), NomeEstacao(),
                                                                  static_cast<int>(b.ItemSelecionado()));
    b.ConfiguraProtocolo();
    // Only a terminal with serial ports opens the scale and the reader, each only if not open yet;
    // routine type G configures the scale before it is opened.
    if (estado.parametroPeriferico.TerminalSemPortaSerial == 0) {
        if (estado.parametroPeriferico.TipoRotinaBalanca == u"G") b.ConfiguraBalanca();
        if (!b.PortaBalancaAberta()) b.AbreBalancaSelecionada();
        if (!b.PortaLeitorAberta()) ConectaLeitor();
    }
    estado.pesagem.Nova_Pesagem = true;
    estado.pesagemAtiva = true;
    // Production starts in the ready state, whatever an idle reset (a product without order, an inactive
    // order) left: the product field, the pieces, the lot button and the reversals as the ready state has
    // them, and the station no longer idle, so that a product entry that finds no order says so.
    if (RegrasEstacao::TipoProcessoDaEstacao(TipoProcesso())) {
        // This also clears AbortaProcesso, since the ready state sets it false.
        Habilita_Desabilita_Botoes(true);
        B_SegundaVia->setEnabled(true);
    }
    if (FocoCampo::PodeFocar(Edit2)) Edit2->setFocus();
    // Disabled after start; the guard at the top then makes a repeated click or key do nothing.
    B_Producao->setEnabled(false);
    edtEtiqueta->setEnabled(true);
    FundoCampo(edtEtiqueta, false);
    if (!pnlProcesso->isHidden()) atualizarGridProdutosProcessos();
    // With the Prix protocol, CheckBox5 unchecked and a product already in Edit2, the LED lights
    // and the weight labels are reset to wait for the scale.
    if (estado.parametroPeriferico.protocoloBalancaPrix == 1 && !CheckBox5->isChecked() &&
        !Edit2->text().trimmed().isEmpty()) {
        LedConfirma->Ligar(true);
        lblPesoBruto->setText(QStringLiteral("Aguardando pesagem..."));
        lblPesoLiq->setText(QStringLiteral("0.000"));
    }
    AtualizaBotaoPreEtiqueta();
    AtualizaStatusDispositivos();
}

void TF_ImpressaoEtiquetas::AtualizaBotaoPreEtiqueta() {
    // A hidden pre-label button is not touched; a shown one is usable only while weighing is
    // active.
    if (!btnLerPreEtiqueta->isHidden()) btnLerPreEtiqueta->setEnabled(estado.pesagemAtiva);
    // The pieces of a product read from its internal labels are the labels read.
    AdrockSpinEdit1->setReadOnly(estado.vUtilizaPrePesagem || estado.vProdutoExigeLeituraEtiqueta);
}

// Maps an action to its button; the four actions without a button of their own, and any value
// outside the enumerators (the return after the switch), give nullptr, which callers test.
QPushButton* TF_ImpressaoEtiquetas::BotaoDaAcao(Acao acao) const {
    switch (acao) {
        case Acao::Producao:
            return B_Producao;
        case Acao::Produto:
            return btnProduto;
        case Acao::FecharPallet:
            return b_pallet;
        case Acao::Tara:
            return B_Tara;
        case Acao::ReabrirPallet:
            return b_reabrirpallet;
        case Acao::UltimaEtiqueta:
            return B_UltimaEtiqueta;
        case Acao::VerEtiqueta:
            return B_VerEtiqueta;
        case Acao::Lote:
            return B_Lote;
        case Acao::LerPreEtiqueta:
            return btnLerPreEtiqueta;
        case Acao::SegundaVia:
            return B_SegundaVia;
        case Acao::EstornoUltima:
            return b_EstornaUltimaEtiqueta;
        case Acao::Estorno:
            return B_Estorno;
        case Acao::Parar:
            return b_parar;
        case Acao::SaldoProducao:
            return B_SaldoProducao;
        case Acao::PesquisaProduto:
            return SpeedButton1;
        case Acao::Nenhuma:
        case Acao::PecasOuLoteAbate:
        case Acao::Confirmar:
        case Acao::Etiqueta:
            return nullptr;
    }
    return nullptr;
}

// The buttons of the actions the station does not have yet are never shown (an enabled button that does
// nothing would be taken for a fault); their keys say so.
void TF_ImpressaoEtiquetas::EscondeAcoesIndisponiveis() {
    // Only these actions can be hidden; an action with no button is skipped, and an available one
    // keeps its button as it is.
    for (const Acao a :
         {Acao::UltimaEtiqueta, Acao::LerPreEtiqueta, Acao::SegundaVia, Acao::EstornoUltima, Acao::Estorno,
          Acao::Parar, Acao::FecharPallet, Acao::ReabrirPallet, Acao::SaldoProducao, Acao::PesquisaProduto})
        if (QPushButton* b = BotaoDaAcao(a); b && !RegrasEstacao::AcaoDisponivel(a)) b->hide();
}

// Runs the action behind a key. An unavailable action only shows, for five seconds, a notice built
// from its button's text (empty when it has none). The result tells whether something was done: a
// click counts only on an enabled, visible button.
bool TF_ImpressaoEtiquetas::ExecutaAcao(Acao acao) {
    auto clica = [](QPushButton* b) {
        if (!b->isEnabled() || !b->isVisible()) return false;
        b->click();
        return true;
    };
    if (!RegrasEstacao::AcaoDisponivel(acao)) {
        const QPushButton* b = BotaoDaAcao(acao);
        StatusBar1->showMessage(RegrasEstacao::TextoAcaoIndisponivel(b ? b->text() : QString()), 5000);
        return false;
    }
    switch (acao) {
        case Acao::Nenhuma:
            return false;
        case Acao::Producao:
            return clica(B_Producao);
        case Acao::Produto:
            return clica(btnProduto);
        case Acao::PecasOuLoteAbate:
            // With the slaughter lot panel shown, the key toggles the focus between lot and
            // pieces, landing on the lot when neither has it.
            if (pnlLoteAbate->isVisible()) {
                if (dbeQuantidadePecas->hasFocus())
                    dbeNumeroLote->setFocus();
                else if (dbeNumeroLote->hasFocus())
                    dbeQuantidadePecas->setFocus();
                else
                    dbeNumeroLote->setFocus();
                return true;
            }
            // A product whose pieces come from internal labels opens their conference.
            if (ConfereEtiquetasInternas(true)) return true;
            if (!FocoCampo::PodeFocar(AdrockSpinEdit1)) return false;
            AdrockSpinEdit1->setFocus();
            return true;
        case Acao::FecharPallet:
            return PnlPallet->isVisible() && clica(b_pallet);
        case Acao::Confirmar:
            // A focusable lot confirmation button takes precedence over the normal confirmation.
            if (FocoCampo::PodeFocar(b_confirmaLote)) return clica(b_confirmaLote);
            return clica(BitBtn3);
        case Acao::Tara:
            return clica(B_Tara);
        case Acao::ReabrirPallet:
            return PnlPallet->isVisible() && clica(b_reabrirpallet);
        case Acao::Etiqueta:
            if (!pnlEtiqueta->isVisible() || !FocoCampo::PodeFocar(edtEtiqueta)) return false;
            edtEtiqueta->setFocus();
            return true;
        case Acao::UltimaEtiqueta:
            return clica(B_UltimaEtiqueta);
        case Acao::VerEtiqueta:
            return clica(B_VerEtiqueta);
        case Acao::Lote:
            return clica(B_Lote);
        case Acao::LerPreEtiqueta:
            return clica(btnLerPreEtiqueta);
        case Acao::SegundaVia:
            return clica(B_SegundaVia);
        case Acao::EstornoUltima:
            return clica(b_EstornaUltimaEtiqueta);
        case Acao::Estorno:
            return clica(B_Estorno);
        case Acao::Parar:
            // Stopping is refused while the operator is in a lot or pieces field, and while the
            // stop panel is hidden.
            if (dbeNumeroLote->hasFocus() || dbeQuantidadePecas->hasFocus() || !pnlParar->isVisible())
                return false;
            return clica(b_parar);
        case Acao::SaldoProducao:
            return clica(B_SaldoProducao);
        case Acao::PesquisaProduto:
            return clica(SpeedButton1);
    }
    return false;
}

bool TF_ImpressaoEtiquetas::eventFilter(QObject* watched, QEvent* event) {
    // A resize of the product grid recomputes how many rows fit from its new height, and is passed
    // on (false) so the grid still resizes.
    if (watched == ctrlProdutos && event->type() == QEvent::Resize) {
        linhasProdutos_ = RegrasEstacao::LinhasGradeProdutos(ctrlProdutos->height());
        return false;
    }
    if (event->type() != QEvent::KeyPress) return false;
    // Enter in edtVaras is handled before the action keys are mapped.
    if (watched == edtVaras) {
        const int k = static_cast<QKeyEvent*>(event)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            // Enter in the rods moves to the container, or leaves the field.
            if (FocoCampo::PodeFocar(cmbRecipienteIndustrial))
                cmbRecipienteIndustrial->setFocus();
            else
                Guarded(this, [this] { CalculaTaraRecipiente(); });
            return true;
        }
    }
    auto* w = qobject_cast<QWidget*>(watched);
    // Keys for widgets outside this window are not handled here.
    if (!w || (w != this && !isAncestorOf(w))) return false;
    auto* tecla = static_cast<QKeyEvent*>(event);
    // Every key in the window is recorded, whether it maps to an action or not.
    estado.teclaPressionada = tecla->key();
    const Acao acao = RegrasEstacao::AcaoDaTecla(tecla->key(), tecla->modifiers());
    if (acao != Acao::Nenhuma) {
        // A mapped key is consumed even when ExecutaAcao does nothing, so it never reaches the
        // focused field.
        Guarded(this, [this, acao] { ExecutaAcao(acao); });
        return true;
    }
    // Enter does not move the focus on this screen, and Esc does not close it: the operator leaves by Sair.
    if (tecla->key() == Qt::Key_Escape) return true;
    return false;
}
