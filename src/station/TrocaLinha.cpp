// The station screen's line and process change and its product search.

#include "TrocaLinha.h"

#include "Balancas.h"
#include "C_PesquisaGlobal5.h"
#include "Controles.h"
#include "DataModule.h"
#include "EntradaProduto.h"
#include "FocoCampo.h"
#include "Indicadores.h"
#include "Lotes.h"
#include "Mensagens.h"
#include "ModuleErrors.h"
#include "Ordens.h"
#include "RegrasTrocaLinha.h"
#include "Sessao.h"
#include "U_ControleParadaProducao.h"
#include "U_ImpressaoEtiquetas.h"
#include "U_ImpressaoEtiquetasLogin.h"
#include "U_ImpressaoEtiquetasMensagem.h"
#include "U_MensagemPadrao.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

using zdb::Value;

// Each handler runs inside Guarded with the form. The boxes react to `activated`, which Qt emits
// only when the user picks an item, so the `setCurrentIndex` calls made from code never start a
// line or process change.
TrocaLinhaEstacao::TrocaLinhaEstacao(TF_ImpressaoEtiquetas& form) : form_(form) {
    connect(form_.DBLookupComboBox2, &QComboBox::activated, this,
            [this](int) { Guarded(&form_, [this] { DBLookupComboBox2CloseUp(); }); });
    connect(form_.cmbProcessoDetalhe, &QComboBox::activated, this,
            [this](int) { Guarded(&form_, [this] { cmbProcessoDetalheCloseUp(); }); });
    connect(form_.SpeedButton1, &QPushButton::clicked, this,
            [this] { Guarded(&form_, [this] { SpeedButton1Click(); }); });
    // Both boxes are watched for focus-in: entering either one empties the product code in Edit2.
    form_.DBLookupComboBox2->installEventFilter(this);
    form_.cmbProcessoDetalhe->installEventFilter(this);
}

// Returns false in every case, so each event still reaches its box. The filter only watches.
bool TrocaLinhaEstacao::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        if (watched == form_.DBLookupComboBox2)
            DBLookupComboBox2Enter();
        else if (watched == form_.cmbProcessoDetalhe)
            cmbProcessoDetalheEnter();
    }
    return false;
}

void TrocaLinhaEstacao::PreencheLinhas() {
    // The blocker holds back the box's own signals while the list is cleared and rebuilt,
    // current-index changes among them.
    const QSignalBlocker bloqueio(form_.DBLookupComboBox2);
    form_.DBLookupComboBox2->clear();
    for (const TF_ImpressaoEtiquetasLogin::LinhaUsuario& l : form_.Login()->LinhasDoUsuario()) {
        // Each item keeps the line id as its data and the line's company under Qt::UserRole + 1.
        // DBLookupComboBox2CloseUp reads both back from these same two roles.
        form_.DBLookupComboBox2->addItem(l.descricao, l.id);
        form_.DBLookupComboBox2->setItemData(form_.DBLookupComboBox2->count() - 1, l.empresa,
                                             Qt::UserRole + 1);
    }
    MostraLinhaAtual();
}

void TrocaLinhaEstacao::MostraLinhaAtual() {
    const QSignalBlocker bloqueio(form_.DBLookupComboBox2);
    const double linha = form_.Login()->IdLinha();
    // `findData` gives -1 when the login's line is not among the items.
    int i = form_.DBLookupComboBox2->findData(linha);
    if (i < 0 && linha != 0) {
        // The line in force is always offered, whatever the list says now.
        form_.DBLookupComboBox2->addItem(form_.Linha(QStringLiteral("DESCRICAO")).toString(), linha);
        i = form_.DBLookupComboBox2->count() - 1;
        form_.DBLookupComboBox2->setItemData(i, form_.Login()->EmpresaLinha(), Qt::UserRole + 1);
    }
    form_.DBLookupComboBox2->setCurrentIndex(i);
}

void TrocaLinhaEstacao::DBLookupComboBox2Enter() {
    form_.Edit2->clear();
}

void TrocaLinhaEstacao::cmbProcessoDetalheEnter() {
    form_.Edit2->clear();
}

// ---- the line change --------------------------------------------------------------------------------------

void TrocaLinhaEstacao::DBLookupComboBox2CloseUp() {
    // The index is -1 when the box is empty, and then nothing changes.
    const int i = form_.DBLookupComboBox2->currentIndex();
    if (i < 0) return;
    const double idLinha = form_.DBLookupComboBox2->itemData(i).toDouble();
    const double empresa = form_.DBLookupComboBox2->itemData(i, Qt::UserRole + 1).toDouble();
    TF_ImpressaoEtiquetasLogin& login = *form_.Login();
    // The station reads its line from the login's line list: it moves there first (the layout follows).
    if (!login.TrocaLinha(idLinha, empresa)) {
        // The login refused the change, so the box goes back to the line still in force and never
        // shows a line the station is not on.
        MostraLinhaAtual();
        return;
    }
    // The steps run in this order. Step 3 compares against LinhaLembrada before it is overwritten
    // with the new line. Steps 8 and 11 return early and leave every later step undone.
    EstadoEstacao& s = form_.estado;
    // 1. The stops are recorded against the new line.
    if (form_.pnlParar->isVisible()) form_.F_ControleParadaProducao->atualizaLinhaProducao(idLinha);
    // 2. The company's parameters.
    form_.AbreParametros();
    // 3-4. The order choice, when the line is not the one of the last change.
    if (RegrasTrocaLinha::ReiniciaEscolhaOrdem(idLinha, DataModule_Library->LinhaLembrada))
        ReiniciaEscolhaOrdem();
    // Set after the comparison, so the next line change is compared against this line.
    DataModule_Library->LinhaLembrada = idLinha;
    // 5-6.
    AplicaPesagemAutomatica();
    // `completo` is true here: the confirmation button and the standard-weight box are reset too,
    // which a process change does not do.
    ReiniciaPesagem(true);
    // 7.
    AplicaOrigem();
    // 8. Without the company's movement types nothing is weighed: the form stays disabled but for Sair.
    if (!ConfereTiposMovimento()) return;
    // 9. The scales of the line's company.
    s.pesagemAtiva = false;
    ConfereBalancas();
    // 10. The standard-weight box, by the user's right.
    form_.ConfiguraPesoPadraoUsuario();
    // 11. The plant code the numbering prints.
    if (!form_.ConfiguraEmpresaEtiqueta(empresa)) return;
    // 12-13.
    form_.AplicaRegraEstorno();
    form_.AtualizaPainelLoteAbate();
    // After every successful line change the label field is left disabled, with its background set
    // by FundoCampo.
    form_.edtEtiqueta->setEnabled(false);
    FundoCampo(form_.edtEtiqueta, true);
    if (!form_.pnlProcesso->isHidden()) form_.atualizarGridProdutosProcessos();
    form_.AtualizaBotaoPreEtiqueta();
    form_.AtualizaStatusDispositivos();
}

// A line change calls this only when RegrasTrocaLinha::ReiniciaEscolhaOrdem says so; a process
// change calls it every time.
void TrocaLinhaEstacao::ReiniciaEscolhaOrdem() {
    EstadoEstacao& s = form_.estado;
    form_.cmbPrioridadeOP->setCurrentIndex(-1);
    form_.cmbPrioridadeOP->setEnabled(false);
    LimpaClausulaIn(9);
    // The next product entered builds the candidates of the new line again, even the same product.
    s.codigo_produto_old.clear();
    s.vIdTabelaPcP = -1;
    form_.Ordens().AbreOrdens();
    form_.F_ControleParadaProducao->setIdTabelaPCP(0);
    // The login's origin is taken from the TIPO_PROCESSO column of the line in force.
    form_.Login()->v_origem = form_.Linha(QStringLiteral("TIPO_PROCESSO")).toString();
    // No order chosen: no graphic packages to offer until a product gives one.
    form_.AtualizaBotaoGrf();
}

void TrocaLinhaEstacao::AplicaPesagemAutomatica() {
    // With the Prix scale protocol set to 1, the automatic-weighing box keeps whatever state it
    // had.
    if (form_.estado.parametroPeriferico.protocoloBalancaPrix == 1) return;
    zdb::Query& p = form_.Q_Parametros;
    // Each flag is 0 when the parameters query has no row, so missing parameters count as three
    // flags off.
    auto flag = [&p](const char* coluna) {
        return p.IsEmpty() ? 0 : static_cast<int>(p.FieldByName(QString::fromLatin1(coluna)).AsInteger());
    };
    form_.CheckBox2->setChecked(RegrasTrocaLinha::PesagemAutomatica(
        form_.TipoProcesso(), flag("impressao_automatica_producao"), flag("impressao_automatica_miudos"),
        flag("impressao_automatica_tendal")));
}

void TrocaLinhaEstacao::ReiniciaPesagem(bool completo) {
    EstadoEstacao& s = form_.estado;
    // The part above the `completo` test runs for both line and process changes.
    s.idioma = 0;
    form_.CheckBox1->setChecked(false);
    s.replicar = 0;
    s.pesagem.contador_botao = 0;
    form_.Label22->clear();
    form_.Edit2->clear();
    form_.Label5->clear();
    form_.B_SaldoProducao->setEnabled(false);
    form_.AdrockDateTimeEdit1->setDate(Relogio::Servidor().date());
    form_.Label14->setText(UsuarioAtual());
    s.Operacao = QStringLiteral("PR");
    s.ler_peso = false;
    s.reimpressao = false;
    s.reprocessa = false;
    s.reclassifica = false;
    s.producao = false;
    s.Estorno = false;
    s.pesagemAtiva = false;
    s.verifica_tara = false;
    s.numero_caixa.clear();
    form_.Edit2->setEnabled(false);
    FundoCampo(form_.Edit2, true);
    form_.SpeedButton1->setEnabled(false);
    form_.AdrockSpinEdit1->setEnabled(false);
    FundoCampo(form_.AdrockSpinEdit1, true);
    // When the line does not ask for a piece count, the quantity is fixed at 1. Otherwise the
    // disabled spin box keeps its last value.
    if (form_.Linha(QStringLiteral("INFORMAR_QTDE_PECAS")).toDouble() == 0)
        form_.AdrockSpinEdit1->setValue(1);
    if (!completo) return;
    // `replicar` was set to 0 above, so only the process type decides this test. Unless
    // ConfirmacaoSempreHabilitada holds for it, the confirm button and its LED go off.
    if (s.replicar == 0 && !RegrasEstacao::ConfirmacaoSempreHabilitada(form_.TipoProcesso())) {
        form_.BitBtn3->setEnabled(false);
        form_.LedConfirma->Ligar(false);
    }
    // A standard weight in use is dropped. The editor is emptied and its exit handler run on the
    // empty value, the three weight labels are zeroed, and the box is unchecked last.
    if (form_.CheckBox5->isChecked()) {
        form_.b_Liga->setChecked(false);
        form_.LedConfirma->Ligar(false);
        form_.BitBtn3->setEnabled(false);
        form_.ndtPesoPadrao->clear();
        form_.ndtPesoPadraoExit();
        for (QLabel* l : {form_.lblPesoBruto, form_.lblTara, form_.lblPesoLiq})
            l->setText(QStringLiteral("0.000"));
        form_.CheckBox5->setChecked(false);
    }
}

void TrocaLinhaEstacao::AplicaOrigem() {
    // When the process type is not known, the origin, its caption and the production button's text
    // keep their earlier values. The reprint and last-label buttons are enabled in either case.
    const RegrasEstacao::OrigemLinha origem = RegrasEstacao::OrigemDoTipoProcesso(form_.TipoProcesso());
    if (origem.conhecida) {
        form_.estado.Origem = origem.origem;
        form_.Label15->setText(origem.rotulo);
        // Origin "E" labels the production button F1-Embutidos. Any other known origin labels it
        // Produção with the F1 hint.
        form_.B_Producao->setText(origem.origem == u"E" ? QStringLiteral("F1-Embutidos")
                                                        : QStringLiteral("<F1> Pr&odução"));
    }
    form_.B_SegundaVia->setEnabled(true);
    form_.B_UltimaEtiqueta->setEnabled(true);
    form_.AplicaRegraEstorno();
}

bool TrocaLinhaEstacao::ConfereTiposMovimento() {
    zdb::Query& p = form_.Q_Parametros;
    // A null PRODUCAO column is handled the same as a parameters query with no row.
    if (!p.IsEmpty() && !p.FieldByName(QStringLiteral("PRODUCAO")).IsNull()) {
        form_.estado.tipo_movimento = p.FieldByName(QStringLiteral("PRODUCAO")).AsFloat();
        return true;
    }
    form_.F_ImpressaoEtiquetasMensagem->Aviso(RegrasTrocaLinha::Textos::TiposMovimentoNaoInformados(), 9);
    // Every control is disabled, then Sair alone is enabled again so the operator can still leave.
    HabilitaControles(&form_, false);
    form_.B_Sair->setEnabled(true);
    return false;
}

void TrocaLinhaEstacao::ConfereBalancas() {
    BalancasEstacao& b = form_.Balancas();
    const double empresa = form_.Linha(QStringLiteral("CODIGO_EMPRESA")).toDouble();
    // When the scale list already belongs to the line's company, the open scale is kept and only
    // the production button is enabled.
    if (b.EmpresaLista() == empresa) {
        form_.B_Producao->setEnabled(true);
        return;
    }
    // Another company's scales: the old scale and reader closed, the new company's list and configuration
    // as at start-up; the scale that was in use is replaced by the new company's at once.
    const bool emUso = b.BalancaEmUso();
    b.FechaTudo();
    form_.ConfiguraBalancas(empresa);
    // A scale is opened again only when one was in use, the terminal has a serial port
    // (TerminalSemPortaSerial is 0) and the new company has at least one scale.
    if (emUso && form_.estado.parametroPeriferico.TerminalSemPortaSerial == 0 && b.QuantidadeBalancas() > 0)
        b.AbreBalancaSelecionada();
}

// ---- the process change -----------------------------------------------------------------------------------

void TrocaLinhaEstacao::cmbProcessoDetalheCloseUp() {
    const int i = form_.cmbProcessoDetalhe->currentIndex();
    if (i < 0) return;
    TF_ImpressaoEtiquetasLogin& login = *form_.Login();
    // The station reads the process from the login's process list.
    login.Q_Processo.Locate(QStringLiteral("ID_PROCESSO"),
                            {form_.cmbProcessoDetalhe->itemData(i).toDouble()});
    ReiniciaEscolhaOrdem();
    // LinhaLembrada follows the line in force, just as after a line change.
    DataModule_Library->LinhaLembrada = login.IdLinha();
    AplicaPesagemAutomatica();
    // With `completo` false, the confirmation and standard-weight state are left alone. The
    // company, movement-type and scale checks are skipped because the line stays the same.
    ReiniciaPesagem(false);
    form_.B_Producao->setEnabled(true);
    form_.Q_DetalhesProduto.Close();
    form_.estado.detalhesProdutoAbertos = false;
    form_.edtEtiqueta->setEnabled(false);
    FundoCampo(form_.edtEtiqueta, true);
    if (!form_.pnlProcesso->isHidden()) form_.atualizarGridProdutosProcessos();
}

// ---- the product search -----------------------------------------------------------------------------------

void TrocaLinhaEstacao::SpeedButton1Click() {
    EstadoEstacao& s = form_.estado;
    // A pre-label in progress (id above 0) fixes the product, so the search is refused with a
    // message.
    if (s.vPreEtiquetasID > 0) {
        MensagemPadrao(RegrasTrocaLinha::Textos::ProdutoDaPreEtiqueta(), 15, false);
        return;
    }
    if (FocoCampo::PodeFocar(form_.Edit2)) form_.Edit2->setFocus();
    // The process narrows the search only while the process panel is visible; otherwise 0 is
    // passed.
    const double idProcesso = form_.pnlProcesso->isHidden() ? 0.0 : form_.Login()->IdProcesso();
    const RegrasTrocaLinha::PesquisaProduto pesquisa = RegrasTrocaLinha::SqlPesquisaProduto(
        form_.Linha(QStringLiteral("CODIGO_EMPRESA")).toDouble(),
        form_.Linha(QStringLiteral("ID_LINHA_PRODUCAO")).toDouble(), idProcesso);
    TF_PesquisaGlobal5 dialogo(&form_);
    Value escolhido;
    // A cancelled dialog or a null choice returns and leaves Edit2 as it was.
    if (!dialogo.Open(pesquisa.sql, 1, escolhido, {}, pgWordSearch, 3, 2, pesquisa.parametros)) return;
    if (escolhido.isNull()) return;
    // A numeric code is written without decimals, so 1234.0 becomes "1234". A text code is
    // trimmed.
    form_.Edit2->setText(escolhido.isNumber() ? QString::number(escolhido.toDouble(), 'f', 0)
                                              : escolhido.toString().trimmed());
    // The USB reader's timer is stopped before Edit2Exit handles the code as if the operator had
    // left the field.
    if (form_.Entrada().TimerLeitorUSB->isActive()) form_.Entrada().TimerLeitorUSB->stop();
    form_.Edit2Exit();
}
