// The station screen: creation, start-up, the line layout, closing.

#include "U_ImpressaoEtiquetas.h"

#include <QApplication>

#include "Balancas.h"
#include "ConexaoBanco.h"
#include "Confirmacao.h"
#include "DataModule.h"
#include "EntradaProduto.h"
#include "Estorno.h"
#include "FocoCampo.h"
#include "Formato.h"
#include "Indicadores.h"
#include "Lotes.h"
#include "Mensagens.h"
#include "ModuleErrors.h"
#include "MonitorImpressora.h"
#include "Ordens.h"
#include "PreEtiquetas.h"
#include "Pallet.h"
#include "PecasDatas.h"
#include "PortaSerial.h"
#include "PreviaEstacao.h"
#include "RecipienteIndustrial.h"
#include "RegistroExecucoes.h"
#include "Reimpressao.h"
#include "SaidaImpressora.h"
#include "Sessao.h"
#include "TaraPesoPadrao.h"
#include "TrocaLinha.h"
#include "RegrasTrocaLinha.h"
#include "U_ControleParadaProducao.h"
#include "U_ImpressaoEtiquetasLogin.h"
#include "U_ImpressaoEtiquetasMensagem.h"
#include "U_ImpressaoEtiquetasPendentes.h"
#include "U_MensagemPadrao.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>

using zdb::Query;
using zdb::Value;

// All six queries are bound to the module database. The screen first builds its widgets and hides
// the actions that are not available, then creates the helpers that each receive the screen.
TF_ImpressaoEtiquetas::TF_ImpressaoEtiquetas(TF_ImpressaoEtiquetasLogin* login)
    : TF_Single_Form5(login),
      Q_Parametros(&ModuleDatabase()),
      Q_ParametroNumeroEtiqueta(&ModuleDatabase()),
      Q_DetalhesProduto(&ModuleDatabase()),
      Q_Tara(&ModuleDatabase()),
      Q_BuscaLote(&ModuleDatabase()),
      Q_BuscaLoteOP(&ModuleDatabase()),
      login_(login) {
    setObjectName(QStringLiteral("F_ImpressaoEtiquetas"));
    MontaTela();
    EscondeAcoesIndisponiveis();
    balancas_ = std::make_unique<BalancasEstacao>(*this);
    ordens_ = std::make_unique<OrdensEstacao>(*this);
    lotes_ = std::make_unique<LotesEstacao>(*this);
    recipiente_ = std::make_unique<RecipienteIndustrial>(*this);
    entrada_ = std::make_unique<EntradaProduto>(*this);
    // taraPeso_ and pecasDatas_ take a reference to *entrada_, so entrada_ has to be created
    // before them.
    taraPeso_ = std::make_unique<TaraPesoPadrao>(*this, *entrada_);
    pecasDatas_ = std::make_unique<PecasDatas>(*this, *entrada_);
    confirmacao_ = std::make_unique<ConfirmacaoPesagem>(*this);
    reimpressao_ = std::make_unique<ReimpressaoEstacao>(*this);
    estorno_ = std::make_unique<EstornoEstacao>(*this);
    pallet_ = std::make_unique<PalletEstacao>(*this);
    trocaLinha_ = std::make_unique<TrocaLinhaEstacao>(*this);
    estado.vPreEtiquetasID = 0;
    estado.gerandoCaixaEmLoteEspecificadoPeloUsuario = false;
    F_MensagemPadrao = new TF_MensagemPadrao(this);
    // The shared message window is created only when none exists yet; an existing one is kept.
    if (!F_ImpressaoEtiquetasMensagem) F_ImpressaoEtiquetasMensagem = new TF_ImpressaoEtiquetasMensagem(this);
    CriaDialogosProducao();
    F_ControleParadaProducao = new TF_ControleParadaProducao(this);
    // While the station screen exists the module writes numbers with "." and ",".
    FormatoNumerico::Define(FormatoNumerico::kEstacao);
    // Reads the company's production parameters. hora_transacao comes from the server's clock;
    // habilitado_ue falls back to 0 when the company has no row in the other parameters table;
    // limite_tempo_estorno_etiqueta falls back to 5. :codigo_empresa is bound in AbreParametros.
    Q_Parametros.SetSQL(QStringLiteral(
        "SELECT /*PRG# 4902*/ t.producao, t.reprocessamento, t.reclassificacao, t.miudos, t.desossa, "
        "t.hora_inicio_dia,"
        "       to_char(sysdate(), 'HH24:MI') AS hora_transacao, t.atualiza_tara_embalagem, "
        "t.informar_layout_reprocesso,"
        "       t.impressao_automatica_producao, t.impressao_automatica_miudos, "
        "t.impressao_automatica_tendal,"
        "       t.utiliza_estocagem_producao, t.utiliza_estocagem_miudos, t.tipo_mov_industrializado, "
        "t.tara_carretilha,"
        "       t.tara_gancheira, t.desmontar_pallet_ler_etq_exp,"
        "       COALESCE((SELECT pp.habilitado_ue FROM zorva_pec.parametros pp WHERE pp.codigo_empresa = "
        "t.codigo_empresa), 0)"
        "         AS habilitado_ue,"
        "       t.imprime_lote_abate_testeira, t.utiliza_controle_paradas, t.id_motivo_estorno,"
        "       COALESCE(t.limite_tempo_estorno_etiqueta, 5) AS limite_tempo_estorno_etiqueta, "
        "t.utiliza_coleta_amostra_lote,"
        "       t.quantidade_segunda_via, t.confirmar_produto_saida_prod"
        "  FROM zorva_pcp.parametros t WHERE t.codigo_empresa = :codigo_empresa"));
    Q_ParametroNumeroEtiqueta.SetSQL(
        QStringLiteral("SELECT /*PRG# 4902*/ p.*, e.sif, p.imprime_empresa"
                       "  FROM zorva_pcp.parametro_numero_etiqueta p JOIN zorva_fis.empresa e ON "
                       "p.codigo_empresa = e.codigo_empresa"
                       " WHERE e.codigo_empresa = :codigo_empresa"));
    // The lot queries' SQL texts are kept as they stand at this point.
    sqlBuscaLoteOP = Q_BuscaLoteOP.SQLText();
    sqlBuscaLote = Q_BuscaLote.SQLText();
    LigaEventos();
    // Refreshes the device status line every second.
    auto* relogio = new QTimer(this);
    relogio->setObjectName(QStringLiteral("TimerDispositivos"));
    connect(relogio, &QTimer::timeout, this, [this] { Guarded(this, [this] { AtualizaStatusDispositivos(); }); });
    relogio->start(1000);
    // A network printer's own state, asked while no label run is under way (a run asks it itself): what it
    // reports is the printer's latest news, as a label's outcome is.
    monitorImpressora_ = new MonitorImpressora(this);
    // The monitor counts the printer as busy while any registered run is active, so it does not
    // query the printer during a run.
    monitorImpressora_->DefineOcupada([] { return RegistroExecucoes::Ativas() > 0; });
    // A label's own failure on this printer says more than the printer's word that it is still not ready:
    // that stays in sight until the printer reports ready or another fault.
    auto registrada = std::make_shared<SituacaoImpressora::Situacao>();
    connect(monitorImpressora_, &MonitorImpressora::Mudou, this,
            [this, registrada](const MonitorImpressora::Leitura& l) {
                // Unknown readings change nothing.
                if (l.situacao == MonitorImpressora::Situacao::Desconhecida) return;
                const bool falhou = l.situacao != MonitorImpressora::Situacao::Pronta;
                const SituacaoImpressora::Situacao ultima = SituacaoImpressora::Ultima();
                // daEtiqueta: the last failure on this port came from a label, not from the
                // monitor. For example, a label fails on port P with some reason, and then the
                // monitor reads NaoAtende on P. registrada holds no entry for P with that reason,
                // so the reading is dropped and the label's reason stays. A later Pronta reading
                // is recorded.
                const bool daEtiqueta =
                    ultima.porta == l.porta && ultima.falhou &&
                    !(registrada->porta == l.porta && registrada->motivo == ultima.motivo);
                if (falhou && daEtiqueta && l.situacao == MonitorImpressora::Situacao::NaoAtende) return;
                SituacaoImpressora::Registra(l.porta, falhou, l.motivo);
                *registrada = SituacaoImpressora::Situacao{l.porta, falhou, falhou ? l.motivo : QString()};
                Guarded(this, [this] { AtualizaStatusDispositivos(); });
            });
}

TF_ImpressaoEtiquetas::~TF_ImpressaoEtiquetas() {
    // No stop is started while the station goes.
    F_ControleParadaProducao->Monitor().Para();
    // Runs report to this screen: none may outlive it, and every box confirmed here ends labelled or
    // cancelled with its reason.
    RegistroExecucoes::AguardarTodas(RegistroExecucoes::Modo::Concluir);
    // Devices are closed only after every run has finished, and the number format then goes back
    // to regional.
    balancas_->FechaTudo();
    FormatoNumerico::Define(FormatoNumerico::kRegional);
}

void TF_ImpressaoEtiquetas::LigaEventos() {
    // The plant database out of reach: no weighing is confirmed until it answers again; then the scale's
    // readings are taken afresh.
    connect(&ConexaoBanco::Instancia(), &ConexaoBanco::Caiu, this, [this] {
        BitBtn3->setEnabled(false);
        LedConfirma->Ligar(false);
        AtualizaStatusDispositivos();
    });
    connect(&ConexaoBanco::Instancia(), &ConexaoBanco::Voltou, this, [this] {
        balancas_->LimpaBuffersBalanca();
        AtualizaStatusDispositivos();
    });
    connect(B_Producao, &QPushButton::clicked, this,
            [this] { Guarded(this, [this] { B_ProducaoClick(); }); });
    connect(BitBtn3, &QPushButton::clicked, this,
            [this] { Guarded(this, [this] { BitBtn31Click(false); }); });
    PreEtiquetas::Liga(*this);
    connect(B_SaldoProducao, &QPushButton::clicked, this,
            [this] { Guarded(this, [this] { B_SaldoProducaoClick(); }); });
    connect(btnCarregarGRF, &QPushButton::clicked, this,
            [this] { Guarded(this, [this] { btnCarregarGRFClick(); }); });
    connect(B_UltimaEtiqueta, &QPushButton::clicked, this,
            [this] { Guarded(this, [this] { reimpressao_->B_UltimaEtiquetaClick(); }); });
    connect(B_VerEtiqueta, &QPushButton::clicked, this,
            [this] { Guarded(this, [this] { MostrarUltimaEtiqueta(this); }); });
    connect(B_SegundaVia, &QPushButton::clicked, this,
            [this] { Guarded(this, [this] { reimpressao_->B_SegundaViaClick(); }); });
    connect(B_Estorno, &QPushButton::clicked, this, [this] { Guarded(this, [this] { estorno_->B_EstornoClick(); }); });
    connect(b_EstornaUltimaEtiqueta, &QPushButton::clicked, this,
            [this] { Guarded(this, [this] { estorno_->b_EstornaUltimaEtiquetaClick(); }); });
    // Checking b_Liga switches the scale on and unchecking switches it off. Unchecking and
    // rechecking it elsewhere, as DisparaConfirmacaoPesagem does, therefore goes through here.
    connect(b_Liga, &QCheckBox::toggled, this, [this](bool ligado) {
        Guarded(this, [this, ligado] { ligado ? balancas_->Liga() : balancas_->Desliga(); });
    });
    connect(cmbBalanca, &QComboBox::activated, this, [this](int) { Guarded(this, [this] { balancas_->cmbBalancaClick(); }); });
    // estado.replicar takes 1 or 0 from the checkbox.
    connect(CheckBox1, &QCheckBox::toggled, this,
            [this](bool) { estado.replicar = CheckBox1->isChecked() ? 1 : 0; });
    // The focus moves to Edit2 only when the field is enabled, visible and not already focused.
    connect(btnProduto, &QPushButton::clicked, this, [this] {
        if (Edit2->isEnabled() && Edit2->isVisible() && !Edit2->hasFocus()) Edit2->setFocus();
    });
    connect(B_Tara, &QPushButton::clicked, this, [this] {
        if (cmbRecipienteIndustrial->isEnabled() && cmbRecipienteIndustrial->isVisible())
            cmbRecipienteIndustrial->setFocus();
    });
    connect(edtVaras, &QSpinBox::valueChanged, this,
            [this](int) { Guarded(this, [this] { CalculaTaraRecipiente(); }); });
    connect(cmbRecipienteIndustrial, &QComboBox::activated, this,
            [this](int) { Guarded(this, [this] { CalculaTaraRecipiente(); }); });
    // Events of the product grid and of edtVaras go first to this screen's eventFilter.
    ctrlProdutos->installEventFilter(this);
    edtVaras->installEventFilter(this);
    // Production stops: F12 stops the line for the order in the list; the logoff from the stop screen closes
    // the station in order (its label runs finish, its devices close) before the application ends.
    connect(b_parar, &QPushButton::clicked, this, [this] {
        Guarded(this, [this] {
            // Ignored while pnlParar is hidden; FormShow shows it only when stops are in use.
            if (!pnlParar->isVisible()) return;
            F_ControleParadaProducao->setIdTabelaPCP(ordens_->IdTabelaPcp());
            F_ControleParadaProducao->ativaParadaProducao();
        });
    });
    // The order matters: reject closes the screen, and done waits there for the runs to finish;
    // the devices close next, and the application ends last.
    connect(F_ControleParadaProducao, &TF_ControleParadaProducao::LogoffConfirmado, this, [this] {
        reject();
        balancas_->FechaTudo();
        TF_ControleParadaProducao::EncerraAplicacao();
    });
}

QString TF_ImpressaoEtiquetas::TipoProcesso() {
    return login_->v_origem;
}

Value TF_ImpressaoEtiquetas::Linha(const QString& coluna) {
    return login_->Linha(coluna);
}

// Every field of estado goes back to its default except parametroPeriferico, which survives the
// reset.
void TF_ImpressaoEtiquetas::ResetaEstado() {
    const TParametrizacaoPeriferico periferico = estado.parametroPeriferico;
    estado = EstadoEstacao();
    estado.parametroPeriferico = periferico;
}

// Returns false when the parameters or the factory code fail their checks, or when a SilentAbort
// is thrown anywhere inside; other exceptions pass up to the caller. The steps run in the numbered
// order because later ones read what earlier ones set, such as Q_Parametros and
// estado.parametroPeriferico.
bool TF_ImpressaoEtiquetas::FormShow() {
    try {
        // 1-3. The state, the product field and the date.
        ResetaEstado();
        gbRastreabilidadePc->hide();
        Label22->clear();
        Edit2->clear();
        Label5->clear();
        AdrockDateTimeEdit1->setDate(Relogio::Servidor().date());
        Label14->setText(UsuarioAtual());
        Edit2->setEnabled(false);
        FundoCampo(Edit2, true);
        AdrockSpinEdit1->setEnabled(false);
        FundoCampo(AdrockSpinEdit1, true);
        SpeedButton1->setEnabled(false);
        Checkbox_Data->setEnabled(false);
        cbDataFixa->setEnabled(false);
        AdrockDateTimeEdit1->setEnabled(Checkbox_Data->isChecked());
        // 4. Installation settings.
        const Value rendimento = LeConfiguracao(QStringLiteral("utiliza_rendimento"));
        // A null setting becomes 0.0.
        estado.utiliza_rendimento = rendimento.isNull() ? Value(0.0) : rendimento;
        // Only a setting of exactly 1 allows the date of slaughter to be chosen.
        estado.v_permite_data_abate_impres_etq =
            LeConfiguracao(QStringLiteral("permite_data_abate_impres_etq")).toDouble() == 1;
        // 5. The line.
        trocaLinha_->PreencheLinhas();
        balancas_->LimpaBuffersBalanca();
        // 6. The company's production parameters.
        if (!CarregaParametros()) return false;
        // 8-12. The station's scales.
        const double empresa = Linha(QStringLiteral("CODIGO_EMPRESA")).toDouble();
        ConfiguraBalancas(empresa);
        // 13-14. The weighing confirmation.
        if (!RegrasEstacao::ConfirmacaoSempreHabilitada(TipoProcesso())) {
            BitBtn3->setEnabled(false);
            LedConfirma->Ligar(false);
        }
        // For the Prix protocol, when standard weight is off and a product is already in Edit2,
        // the confirm button is live and the display waits for a weighing.
        if (estado.parametroPeriferico.protocoloBalancaPrix == 1 && !CheckBox5->isChecked() &&
            !Edit2->text().trimmed().isEmpty()) {
            BitBtn3->setEnabled(true);
            LedConfirma->Ligar(true);
            lblPesoBruto->setText(QStringLiteral("Aguardando pesagem..."));
            lblPesoLiq->setText(QStringLiteral("0.000"));
        }
        // 15. The line's process type.
        const RegrasEstacao::OrigemLinha origem = RegrasEstacao::OrigemDoTipoProcesso(TipoProcesso());
        // Only a known process type sets the label, the origin, and the second-copy and last-label
        // buttons.
        if (origem.conhecida) {
            Label15->setText(origem.rotulo);
            estado.Origem = origem.origem;
            B_Producao->setText(QStringLiteral("<F1> Pr&odução"));
            B_SegundaVia->setEnabled(true);
            B_UltimaEtiqueta->setEnabled(true);
            AplicaRegraEstorno();
        }
        // 16.
        if (!Q_Parametros.IsEmpty() && !Q_Parametros.FieldByName(QStringLiteral("PRODUCAO")).IsNull())
            estado.tipo_movimento = Q_Parametros.FieldByName(QStringLiteral("PRODUCAO")).AsFloat();
        // 17. The standard-weight box, by the user's right.
        ConfiguraPesoPadraoUsuario();
        // 18. The plant code the numbering prints.
        if (!ConfiguraEmpresaEtiqueta(empresa)) return false;
        // 19-20.
        AplicaRegraEstorno();
        ordens_->AbreOrdens();
        estado.nomeTerminal = NomeEstacao();
        AtualizaPainelLoteAbate();
        PreparaLoteAbateOrdem(0);
        edtEtiqueta->setEnabled(false);
        FundoCampo(edtEtiqueta, true);
        // 21. Production stops.
        pnlParar->setVisible(
            Q_Parametros.FieldByName(QStringLiteral("UTILIZA_CONTROLE_PARADAS")).AsInteger() == 1 &&
            RegrasEstacao::AcaoDisponivel(RegrasEstacao::Acao::Parar));
        if (!pnlParar->isHidden())
            F_ControleParadaProducao->gerenciarParada(RegrasParada::TPrograma::SaidaProducao,
                                                      Linha(QStringLiteral("ID_LINHA_PRODUCAO")).toDouble());
        // 22. The process product grid.
        if (!pnlProcesso->isHidden()) {
            txtPercentual->setGeometry(0, 3, cxDBProgressBarProducao->width(),
                                       cxDBProgressBarProducao->height());
            Query q(&ModuleDatabase());
            q.SetSQL(QStringLiteral(
                "SELECT /*PRG# 4902*/ count(*) FROM zorva_pcp.linha_proc_terminal_produto ltp"
                "  JOIN zorva_pcp.linha_producao_proc_terminal lt"
                "    ON lt.id_linha_producao_proc_term = ltp.id_linha_producao_proc_term"
                "  JOIN zorva_pcp.parametro_balanca p ON p.id_parametro_balanca = lt.id_parametro_balanca"
                " WHERE lt.tipo = 'S' AND p.estacao = :estacao"));
            q.ParamByName(QStringLiteral("estacao")).SetAsString(estado.nomeTerminal);
            q.Open();
            // Item 1 when the terminal has any products linked to 'S' type processes, otherwise
            // item 0.
            cmbItens->setCurrentIndex(q.Fields(0).AsInteger() > 0 ? 1 : 0);
            atualizarGridProdutosProcessos();
        }
        // 23. The weighing-done banner.
        lblConfirmaPesagem->setAlignment(Qt::AlignCenter);
        lblConfirmaPesagem->setWordWrap(true);
        lblConfirmaPesagem->setText(QStringLiteral("Pesagem\nRealizada"));
        // 24. The container tare of the product in the field.
        ConfiguraRecipienteIndustrial(Edit2->text());
        SugereRecipienteIndustrial();
        CalculaTaraRecipiente();
        AtualizaBotaoPreEtiqueta();
        // 26.
        estado.vAumomatizarLeituraPreEtiquetaSaidaProducao = false;
        BuscaResumoProducao();
        AtualizaStatusDispositivos();
        // Once the form shows: a stop left open is closed first (the station cannot be used before), then the
        // boxes left without their label when the station last stopped.
        QTimer::singleShot(0, this, [this] {
            Guarded(this, [this] {
                if (!fechado_) F_ControleParadaProducao->ExibeParadaPendente();
                ConfereCaixasSemEtiqueta();
            });
        });
        return true;
    } catch (const SilentAbort&) {
        return false;
    }
}

// Returns whether any scale is configured. Without one, B_Producao is disabled after a warning,
// but the selected item's peripheral settings are still loaded.
bool TF_ImpressaoEtiquetas::ConfiguraBalancas(double empresa) {
    const bool temBalanca = balancas_->AbreLista(empresa, NomeEstacao());
    if (temBalanca) {
        B_Producao->setEnabled(true);
    } else {
        Mensagens::Aviso(this,
                         QStringLiteral("ATENÇÃO! Não existem balanças parametrizadas. Por favor verifique."));
        B_Producao->setEnabled(false);
    }
    ExibeSelecaoBalanca();
    // The selected scale item's configuration.
    estado.parametroPeriferico = CarregarParametrizacaoPeriferico(
        static_cast<int>(empresa), NomeEstacao(), static_cast<int>(balancas_->ItemSelecionado()));
    balancas_->ConfiguraBalanca();
    balancas_->ConfiguraProtocolo();
    // Serial devices.
    if (estado.parametroPeriferico.TerminalSemPortaSerial != 0) {
        b_Liga->hide();
        estado.parametrizado = false;
    } else {
        ConectaLeitor();
        // The on/off box appears only when the login supplied a scale file.
        b_Liga->setVisible(!login_->arquivo_balanca.isEmpty());
        estado.parametrizado = true;
        MontaListaBalancas();
    }
    return temBalanca;
}

bool TF_ImpressaoEtiquetas::CarregaParametros() {
    AbreParametros();
    // CarregaParametros fails with a message when the company has no parameter row or its PRODUCAO
    // movement type is null.
    if (Q_Parametros.IsEmpty() || Q_Parametros.FieldByName(QStringLiteral("PRODUCAO")).IsNull()) {
        Mensagens::Erro(
            this,
            QStringLiteral(
                "É necessário configurar a especie de movimentação da produção nos Parâmetros de Produção!"));
        return false;
    }
    return true;
}

void TF_ImpressaoEtiquetas::AbreParametros() {
    Q_Parametros.Close();
    Q_Parametros.ParamByName(QStringLiteral("codigo_empresa"))
        .SetAsFloat(Linha(QStringLiteral("CODIGO_EMPRESA")).toDouble());
    Q_Parametros.Open();
    // With no row, the estado fields keep the values ResetaEstado left.
    if (Q_Parametros.IsEmpty()) return;
    estado.vHabilitado_UE = Q_Parametros.FieldByName(QStringLiteral("habilitado_ue")).AsInteger() == 1;
    // A null movement type gives an empty species; otherwise its CODIGO_ESPECIE is looked up in
    // ZORVA_MAT.TIPO_MOVIMENTACAO.
    auto especie = [](const Value& tipo) -> QString {
        if (tipo.isNull()) return {};
        return BuscaValor(QStringLiteral("ZORVA_MAT.TIPO_MOVIMENTACAO"), QStringLiteral("CODIGO_ESPECIE"),
                          QStringLiteral("CODIGO_TIPO_MOVIMENTACAO"), QString(), tipo)
            .toString();
    };
    estado.v_especieMovimento = especie(Q_Parametros.FieldByName(QStringLiteral("PRODUCAO")).GetValue());
    estado.v_especieReprocessamento =
        especie(Q_Parametros.FieldByName(QStringLiteral("REPROCESSAMENTO")).GetValue());
    estado.v_especieReclassificacao =
        especie(Q_Parametros.FieldByName(QStringLiteral("RECLASSIFICACAO")).GetValue());
}

void TF_ImpressaoEtiquetas::ConfiguraPesoPadraoUsuario() {
    // The checkbox starts disabled and the weight field hidden. A user row decides the checkbox's
    // visibility; with no row, its visibility is left as it was.
    CheckBox5->setEnabled(false);
    ndtPesoPadrao->hide();
    Query q(&ModuleDatabase());
    q.SetSQL(QStringList{QStringLiteral("SELECT /*PRG# 4902*/ UTILIZA_PESO_PADRAO FROM ZORVA_RH.FUNCIONARIO"),
                         QStringLiteral("WHERE UPPER(USERNAME) = UPPER(:USERNAME)")});
    q.ParamByName(QStringLiteral("USERNAME")).SetAsString(UsuarioAtual());
    q.Open();
    if (!q.IsEmpty()) CheckBox5->setVisible(q.Fields(0).AsInteger() == 1);
}

bool TF_ImpressaoEtiquetas::ConfiguraEmpresaEtiqueta(double empresa) {
    const Value fabrica = Linha(QStringLiteral("CODIGO_FABRICA"));
    estado.vEmpresaEtiqueta = fabrica.isNull() ? QString() : fabrica.toString();
    Q_ParametroNumeroEtiqueta.Close();
    Q_ParametroNumeroEtiqueta.ParamByName(QStringLiteral("codigo_empresa")).SetAsFloat(empresa);
    Q_ParametroNumeroEtiqueta.Open();
    // Fails only when no factory code is set and the company prints that code on its labels
    // (imprime_empresa 1).
    if (estado.vEmpresaEtiqueta.isEmpty() && !Q_ParametroNumeroEtiqueta.IsEmpty() &&
        Q_ParametroNumeroEtiqueta.FieldByName(QStringLiteral("imprime_empresa")).AsInteger() == 1) {
        Mensagens::Erro(this, RegrasTrocaLinha::Textos::CodigoFabricaNaoInformado());
        return false;
    }
    return true;
}

// ---- the line layout
// ------------------------------------------------------------------------------------------------

void TF_ImpressaoEtiquetas::LayoutSemEtapas() {
    pnlProcesso->hide();
    pnlProdutosProcessos->hide();
    B_SaldoProducao->setVisible(RegrasEstacao::AcaoDisponivel(RegrasEstacao::Acao::SaldoProducao));
    // The window narrows by the product panel's width; for example, a 300-pixel panel gives a
    // width of 735.
    resize(1035 - pnlProdutosProcessos->width(), height());
}

void TF_ImpressaoEtiquetas::LayoutComEtapas(double idProcesso) {
    pnlProcesso->show();
    pnlProdutosProcessos->show();
    B_SaldoProducao->hide();
    {
        // The blocker keeps the combo's change signals from firing while it is refilled.
        const QSignalBlocker bloqueio(cmbProcessoDetalhe);
        cmbProcessoDetalhe->clear();
        zdb::Query& q = login_->Q_Processo;
        // The login's Q_Processo cursor is walked here and then put back on the row it was on,
        // when it was on one.
        const int atual = q.RecNo();
        for (q.First(); !q.Eof(); q.Next())
            cmbProcessoDetalhe->addItem(q.FieldByName(QStringLiteral("DESCRICAO_PROCESSO")).AsString(),
                                        q.FieldByName(QStringLiteral("ID_PROCESSO")).AsFloat());
        if (atual > 0) q.SetRecNo(atual);
        // findData returns -1 for an unknown process, which leaves the combo with no selection.
        cmbProcessoDetalhe->setCurrentIndex(cmbProcessoDetalhe->findData(idProcesso));
    }
    resize(1023, height());
}

void TF_ImpressaoEtiquetas::LayoutPaineis(bool mostraEtiqueta) {
    pnlEtiqueta->setVisible(mostraEtiqueta);
    // 195 minus the height of each hidden panel. For example, a hidden 60-pixel pnlEtiqueta and a
    // shown pnlProcesso give 135; qMax keeps the result at 0 or above.
    int altura = 195;
    if (pnlEtiqueta->isHidden()) altura -= pnlEtiqueta->height();
    if (pnlProcesso->isHidden()) altura -= pnlProcesso->height();
    Panel3->setFixedHeight(qMax(altura, 0));
    // With neither of its panels there is nothing to frame.
    Panel3->setVisible(!pnlEtiqueta->isHidden() || !pnlProcesso->isHidden());
}

// ---- closing
// ----------------------------------------------------------------------------------------------------------

void TF_ImpressaoEtiquetas::FormClose() {
    // Runs once: fechado_ makes later calls, such as the one from done, return at once.
    if (fechado_) return;
    fechado_ = true;
    // No box is confirmed from here on.
    estado.pesagemAtiva = false;
    BitBtn3->setEnabled(false);
    LedConfirma->Ligar(false);
    // The reader is closed only when TipoLeitor is "S".
    if (estado.parametroPeriferico.TipoLeitor == u"S") balancas_->FechaLeitor();
}

void TF_ImpressaoEtiquetas::ConfereCaixasSemEtiqueta() {
    // Nothing is asked once the screen is closed or hidden, nor when no box is pending.
    if (fechado_ || !isVisible()) return;
    std::vector<RegrasEstorno::CaixaSemEtiqueta> caixas = TF_ImpressaoEtiquetasPendentes::Pendentes();
    if (caixas.empty()) return;
    TF_ImpressaoEtiquetasPendentes pendentes(*this, std::move(caixas));
    pendentes.exec();
    // The list had the keyboard; the station's window takes it back (a station without a window manager
    // never gives it back by itself).
    if (isVisible() && !fechado_ && QApplication::activeWindow() != this) activateWindow();
}

void TF_ImpressaoEtiquetas::closeEvent(QCloseEvent* event) {
    TF_Single_Form5::closeEvent(event);
}

void TF_ImpressaoEtiquetas::done(int r) {
    // FormClose runs first, so no new box can be confirmed while the runs are awaited.
    FormClose();
    // The boxes confirmed here are finished before the screen they report to goes: each labelled, or
    // cancelled with its reason. The operator sees how many labels are still to come.
    if (RegistroExecucoes::Ativas() > 0) {
        RegistroExecucoes::AguardarTodas(RegistroExecucoes::Modo::Concluir, [this](int, int etiquetas) {
            StatusBar1->showMessage(
                QStringLiteral("Aguardando a impressão das caixas confirmadas: %1 etiqueta(s) a imprimir...")
                    .arg(etiquetas));
            // repaint draws the count at once instead of waiting for the event loop.
            StatusBar1->repaint();
        });
        StatusBar1->clearMessage();
    }
    TF_Single_Form5::done(r);
}

void TF_ImpressaoEtiquetas::resizeEvent(QResizeEvent* event) {
    TF_Single_Form5::resizeEvent(event);
    // The product grid's row count follows its height on each resize.
    linhasProdutos_ = RegrasEstacao::LinhasGradeProdutos(ctrlProdutos->height());
}

// ---- device state in sight
// --------------------------------------------------------------------------------------------

void TF_ImpressaoEtiquetas::AtualizaStatusDispositivos() {
    bool bom = false;
    lblStatusBalanca->setText(balancas_->Situacao(&bom));
    LampadaBalanca->DefinirCor(bom ? QColor(46, 204, 64) : QColor(229, 57, 53));
    LampadaBalanca->Ligar(true);
    const QString porta = login_->ComboBox1->currentText().trimmed();
    // The port is handed to the monitor on each refresh, so the monitor follows the login's
    // printer choice.
    if (monitorImpressora_) monitorImpressora_->DefinePorta(porta);
    // The last label to this port tells how the printer is: a failure stays in sight until a label goes.
    const SituacaoImpressora::Situacao ultima = SituacaoImpressora::Ultima();
    // Only a label on this same port counts. After the port is changed, the lamp is off and the
    // text shows just the port.
    const bool conhecida = !porta.isEmpty() && ultima.porta == porta;
    QString texto = QStringLiteral("Impressora: ") + (porta.isEmpty() ? QStringLiteral("não informada") : porta);
    if (conhecida)
        texto += ultima.falhou ? QStringLiteral(" com falha: ") + ultima.motivo : QStringLiteral(" pronta");
    // Labels confirmed and not yet out (a slow or failing printer) are in sight too.
    const int pendentes = RegistroExecucoes::EtiquetasPendentes();
    if (pendentes > 0) texto += QStringLiteral(" - imprimindo %1 etiqueta(s)").arg(pendentes);
    // Red only for a known failure; green when the printer is known to be ready.
    LampadaImpressora->DefinirCor(conhecida && ultima.falhou ? QColor(229, 57, 53) : QColor(46, 204, 64));
    LampadaImpressora->Ligar(conhecida);
    lblImpressora->setText(texto);
    lblImpressora->setToolTip(texto);
    lblImpressora->setStyleSheet(conhecida && ultima.falhou ? QStringLiteral("color: rgb(229, 57, 53);")
                                                            : QString());
    // The database line turns red while the connection is down.
    const bool banco = ConexaoBanco::Disponivel();
    lblBancoDados->setText(banco ? QStringLiteral("Banco de dados: conectado")
                                 : QStringLiteral("Banco de dados: sem conexão, tentando novamente..."));
    lblBancoDados->setStyleSheet(banco ? QString() : QStringLiteral("color: rgb(229, 57, 53);"));
}

// ---- the concerns' routines
// ---------------------------------------------------------------------------------------------

void TF_ImpressaoEtiquetas::MontaListaBalancas() {
    balancas_->MontaListaBalancas();
}
void TF_ImpressaoEtiquetas::ExibeSelecaoBalanca() {
    balancas_->ExibeSelecaoBalanca();
}
void TF_ImpressaoEtiquetas::ConectaLeitor() {
    balancas_->ConectaLeitor();
}
bool TF_ImpressaoEtiquetas::IdentificaProdutoCodigoBarra() {
    return balancas_->IdentificaProdutoCodigoBarra();
}
void TF_ImpressaoEtiquetas::LocalizaOrdemProducao() {
    // Uses the product code held in estado.codigo_produto_new.
    LocalizaOrdemProducao(estado.codigo_produto_new);
}
void TF_ImpressaoEtiquetas::LocalizaOrdemProducao(const QString& codigo_produto) {
    ordens_->LocalizaOrdemProducao(codigo_produto);
    // The stops are recorded against the order found.
    F_ControleParadaProducao->setIdTabelaPCP(estado.vIdTabelaPcP);
}
void TF_ImpressaoEtiquetas::LocalizaProximaOrdem() {
    ordens_->LocalizaProximaOrdem();
}
void TF_ImpressaoEtiquetas::BuscaResumoProducao() {
    // Summarises for the current user and the order currently held by ordens_.
    ordens_->BuscaResumoProducao(UsuarioAtual(), ordens_->IdTabelaPcp());
}
void TF_ImpressaoEtiquetas::BuscaResumoProducao(const QString& NomeUser, double vIdOp) {
    ordens_->BuscaResumoProducao(NomeUser, vIdOp);
}
void TF_ImpressaoEtiquetas::VerificaQuantidadeProduzida() {
    ordens_->VerificaQuantidadeProduzida();
}
void TF_ImpressaoEtiquetas::Edit2Enter() {
    entrada_->Edit2Enter();
}
void TF_ImpressaoEtiquetas::AplicaLoteProducao() {
    lotes_->AplicaLoteProducao();
}
void TF_ImpressaoEtiquetas::atualizarGridProdutosProcessos() {
    ordens_->atualizarGridProdutosProcessos();
}
void TF_ImpressaoEtiquetas::BuscaLote() {
    lotes_->BuscaLote();
}
void TF_ImpressaoEtiquetas::AtualizaPainelLoteAbate() {
    lotes_->AtualizaPainelLoteAbate();
}
void TF_ImpressaoEtiquetas::PreparaLoteAbateOrdem(double idTabelaPcp) {
    lotes_->PreparaLoteAbateOrdem(idTabelaPcp);
}
void TF_ImpressaoEtiquetas::ConfiguraRecipienteIndustrial(const QString& codigo) {
    recipiente_->ConfiguraRecipienteIndustrial(codigo);
}
void TF_ImpressaoEtiquetas::SugereRecipienteIndustrial() {
    recipiente_->SugereRecipienteIndustrial();
}
void TF_ImpressaoEtiquetas::CalculaTaraRecipiente() {
    recipiente_->CalculaTaraRecipiente();
}

// The confirmation of a weighing, asked for by the scale: as the confirm button, when it may be pressed; a
// polled scale's answer confirms whatever the button.
void TF_ImpressaoEtiquetas::DisparaConfirmacaoPesagem(bool doPacote) {
    // A confirmation from the package path skips the automatic-weighing handling and confirms
    // directly.
    if (doPacote) {
        BitBtn31Click(true);
        return;
    }
    // Automatic weighing switches the weighing off while it confirms, and on again afterwards.
    const bool automatica = CheckBox2->isChecked();
    // Unchecking b_Liga runs its toggled handler, which switches the scale off. Rechecking at the
    // end switches it on again only when parametrizado is set.
    if (automatica) b_Liga->setChecked(false);
    // A scheduled order's item closes once its planned quantity is produced.
    if (TipoProcesso() != u"T" && estado.generica == 0) VerificaQuantidadeProduzida();
    if (automatica) {
        if (BitBtn3->isEnabled()) BitBtn3->click();
        if (estado.parametrizado) b_Liga->setChecked(true);
    } else if (estado.pesagem.contador_botao == 1 && BitBtn3->isEnabled()) {
        BitBtn3->click();
    }
}

void TF_ImpressaoEtiquetas::Desliga() {
    entrada_->Desliga();
}
void TF_ImpressaoEtiquetas::LocalizaProdutoEAN(const QString& codigo) {
    balancas_->LocalizaProdutoEAN(codigo);
}
void TF_ImpressaoEtiquetas::Edit2Exit() {
    entrada_->Edit2Exit();
}
bool TF_ImpressaoEtiquetas::ConfereEtiquetasInternas(bool abrir) {
    return entrada_->ConfereEtiquetasInternas(abrir);
}
void TF_ImpressaoEtiquetas::AbreRastreabilidadePecas(const QString& codigoProduto, double idItemTabelaPcp) {
    entrada_->AbreRastreabilidadePecas(codigoProduto, idItemTabelaPcp);
}
void TF_ImpressaoEtiquetas::Atualiza_Tara() {
    taraPeso_->Atualiza_Tara();
}
void TF_ImpressaoEtiquetas::AtualizaPesoPadrao() {
    taraPeso_->AtualizaPesoPadrao();
}
void TF_ImpressaoEtiquetas::ConfiguraPesoPadrao(bool aposEntradaProduto) {
    taraPeso_->ConfiguraPesoPadrao(aposEntradaProduto);
}
void TF_ImpressaoEtiquetas::ndtPesoPadraoExit() {
    taraPeso_->ndtPesoPadraoExit();
}
Peso TF_ImpressaoEtiquetas::PesoLiquidoProduto(const QString& codigoProduto) {
    return taraPeso_->PesoLiquidoProduto(codigoProduto);
}
bool TF_ImpressaoEtiquetas::PermitePesoPadraoAutomatico() {
    return taraPeso_->PermitePesoPadraoAutomatico();
}
bool TF_ImpressaoEtiquetas::PesoPadraoRecusado() {
    return taraPeso_->PesoPadraoRecusado();
}
void TF_ImpressaoEtiquetas::AdrockSpinEdit1Exit() {
    pecasDatas_->AdrockSpinEdit1Exit();
}
void TF_ImpressaoEtiquetas::DefineDataProducao() {
    pecasDatas_->DefineDataProducao();
}
void TF_ImpressaoEtiquetas::ConfiguraDataImpressao() {
    pecasDatas_->ConfiguraDataImpressao();
}

void TF_ImpressaoEtiquetas::BitBtn31Click(bool doPacote) {
    try {
        confirmacao_->BitBtn31Click(doPacote);
    } catch (const std::exception& e) {
        // Only database-connection failures are handled here; any other exception is thrown again.
        if (!ConexaoBanco::Falha(e)) throw;
        // Confirmed while the database could not be reached: the box has no number yet; it is named by what
        // the operator sees.
        ConexaoBanco::Perdida(e, QStringLiteral("A caixa de %1 Kg do produto %2 não foi gravada nem impressa!")
                                     .arg(lblPesoLiq->text().trimmed(), Edit2->text().trimmed()));
    }
}

QString TF_ImpressaoEtiquetas::ImprimeEtiqueta(int qtdEtq, const QString& numeroCaixa,
                                               bool somenteImpressao) {
    // Returns whatever confirmacao_ returns for the request.
    return confirmacao_->ImprimeEtiqueta(qtdEtq, numeroCaixa, somenteImpressao);
}
