#pragma once

#include "C_Form5.h"
#include "EstadoEstacao.h"
#include "RegrasEstacao.h"
#include "db/Query.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QStatusBar;
class QTableView;
class Interruptor;
class Lampada;
class TF_ImpressaoEtiquetasLogin;
class TF_ImpressaoEtiquetasMensagem;
class TF_MensagemPadrao;
class TF_ImpressaoEtiquetaSaldoProducao;
class TF_ImpressaoEtiquetaQuantidade;
class BalancasEstacao;
class OrdensEstacao;
class LotesEstacao;
class RecipienteIndustrial;
class EntradaProduto;
class TaraPesoPadrao;
class PecasDatas;
class ConfirmacaoPesagem;
class ReimpressaoEstacao;
class EstornoEstacao;
class PalletEstacao;
class MonitorImpressora;
class TF_ControleParadaProducao;
class TrocaLinhaEstacao;

// The station screen, "Saída da Produção": the operator's working screen at a production line. The form
// owns the station's state (EstadoEstacao) and the controls, and coordinates the concerns that do the
// work (scales and readers, orders and summary, lots, the industrial container tare, ...), each a class
// of its own. It is created and shown modally by the login, which stays behind it: the line, process,
// printer port and rights come from there.
class TF_ImpressaoEtiquetas final : public TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_ImpressaoEtiquetas(TF_ImpressaoEtiquetasLogin* login);
    ~TF_ImpressaoEtiquetas() override;

    TF_ImpressaoEtiquetasLogin* Login() const { return login_; }
    EstadoEstacao estado;

    // ---- header: line, process type, user, production date, scale, device status
    QLabel* Label15;                 // the line's process type ("Desossa", ...)
    QComboBox* DBLookupComboBox2;    // the line
    QLabel* Label14;                 // the user
    QDateEdit* AdrockDateTimeEdit1;  // production date
    QCheckBox* Checkbox_Data;
    QCheckBox* cbDataFixa;
    QComboBox* cmbBalanca;  // the station's scale items
    Lampada* LampadaBalanca;
    QLabel* lblStatusBalanca;
    Lampada* LampadaImpressora;  // off while the printer's state is unknown
    QLabel* lblImpressora;
    QLabel* lblBancoDados;

    // ---- product, pieces, lot
    QLineEdit* Edit2;           // product code or bar code
    QPushButton* SpeedButton1;  // product search
    QLabel* Label5;             // product description
    QSpinBox* AdrockSpinEdit1;  // pieces
    QLabel* Label22;            // lot number
    QLabel* Label16;            // lot description
    QLabel* Label17;
    QCheckBox* CheckBox5;  // standard weight
    QDoubleSpinBox* ndtPesoPadrao;
    QCheckBox* cbPesoPadraoVariavel;  // "&Peso Padrão Variável"
    QCheckBox* CheckBox1;             // "&Múltiplas Etiquetas"
    QGroupBox* gbRastreabilidadePc;
    QComboBox* cmbPrioridadeOP;  // the order (and item) the next boxes belong to, over Q_OrdemProducao
    QFrame* pnlDataAbate;        // the slaughter date printed on reprocessed labels
    QDateEdit* cxDataAbateRep;

    // ---- weights and confirmation
    QLabel* lblPesoBruto;
    QLabel* lblTara;
    QLabel* lblPesoLiq;
    QLabel* lblCarretilha;
    QLabel* lblGancheira;
    Lampada* LedConfirma;
    QPushButton* BitBtn3;  // "<F5> Confirma"
    QFrame* pnlConfirmaPesagem;
    QLabel* lblConfirmaPesagem;
    QCheckBox* CheckBox2;  // automatic weighing
    Interruptor* b_Liga;   // weighing from the weight file

    // ---- side panels
    QFrame* Panel3;
    QFrame* pnlEtiqueta;
    QLineEdit* edtEtiqueta;
    QFrame* pnlProcesso;
    QComboBox* cmbProcessoDetalhe;
    QProgressBar* cxDBProgressBarProducao;
    QLabel* txtPercentual;
    QFrame* pnlProdutosProcessos;
    QTableView* ctrlProdutos;
    QComboBox* cmbItens;
    QComboBox* cmbClassificar;
    QFrame* pnlLoteAbate;    // the slaughter lots of the next box
    QGroupBox* GroupBox3;    // the lot group: entering it proposes the last box's lots
    QTableView* DBCtrlGrid3;  // the lots typed (Q_LoteAbate)
    QLineEdit* dbeNumeroLote;       // the current lot row: the lot ("Número Lote")
    QLineEdit* dbeQuantidadePecas;  // and its pieces ("Qtd de peças")
    QPushButton* b_confirmaLote;    // "Confirma (F5)"
    QFrame* PnlResumo;         // the boxes of the order printed here
    QTableView* DBCtrlGrid1;   // over Q_Resumo
    QFrame* pnlResumoLote;     // the slaughter lots of the box chosen in the summary
    QTableView* DBCtrlGrid2;   // over Q_ResumoLote
    QFrame* PnlPallet;
    QLabel* lb_Pallet;  // the current pallet
    QLabel* lb_Programado;
    QLabel* lb_Produzido;
    QLabel* lb_Saldo;
    QLabel* lb_UndProgramado;
    QLabel* lb_UndProduzido;
    QLabel* lb_UndSaldo;
    QPushButton* b_pallet;         // "<F4>Encerrar"
    QPushButton* b_reabrirpallet;  // "<F6> Reabrir " and the previous pallet
    QPushButton* btnEtqPallet;     // shown for an order item with pallets; no action
    QFrame* pnlParar;
    QPushButton* b_parar;
    QGroupBox* GroupBox2;  // "Taras"
    QFrame* pnlTaraRecipienteIndustrial;
    QComboBox* cmbRecipienteIndustrial;
    QSpinBox* edtVaras;
    QLabel* lblTaraRecipiente;
    QLabel* lblTaraVara;

    // ---- actions
    QPushButton* B_Producao;               // "<F1> Pr&odução"
    QPushButton* btnProduto;               // "<F2> Produto"
    QPushButton* B_Tara;                   // "<Alt+F6>Tara"
    QPushButton* B_UltimaEtiqueta;         // "<F8> Última Etiq."
    QPushButton* B_VerEtiqueta = nullptr;  // "<Alt+F8> Ver Etiq.": the last label printed, drawn
    QPushButton* B_Lote;                   // "<Alt+F9> Lote"
    QPushButton* btnLerPreEtiqueta;        // "<F9> Pré-Etiqueta"
    QPushButton* B_SegundaVia;             // "<F10> 2ª Via"
    QPushButton* B_Estorno;                // "<F11>&Estorno"
    QPushButton* b_EstornaUltimaEtiqueta;  // "<Alt+F11>&Est. Última"
    QPushButton* B_SaldoProducao;
    QPushButton* btnCarregarGRF;  // "&Carregar GRF": shown when the order's layouts need graphic packages
    QStatusBar* StatusBar1;
    QProgressBar* BarraProgresso;

    // ---- queries
    zdb::Query Q_Parametros;
    zdb::Query Q_ParametroNumeroEtiqueta;
    zdb::Query Q_DetalhesProduto;  // the product in force (product entry)
    zdb::Query Q_Tara;
    zdb::Query Q_BuscaLote;
    zdb::Query Q_BuscaLoteOP;
    QString sqlBuscaLote;
    QString sqlBuscaLoteOP;

    // ---- owned dialogs
    TF_MensagemPadrao* F_MensagemPadrao = nullptr;
    TF_ImpressaoEtiquetasMensagem* F_ImpressaoEtiquetasMensagem = nullptr;
    TF_ImpressaoEtiquetaSaldoProducao* F_SaldoProducao = nullptr;               // "Saldo Produção"
    TF_ImpressaoEtiquetaQuantidade* F_ImpressaoEtiquetaQuantidade = nullptr;  // multiple labels
    TF_ControleParadaProducao* F_ControleParadaProducao = nullptr;  // production stops

    // Start-up, as the login shows the form: false when the station must not open (the message was shown).
    bool FormShow();
    // The ready (true) or idle (false) state of the controls.
    void Habilita_Desabilita_Botoes(bool situacao);
    // The reversal buttons by the user's reversal permission.
    void AplicaRegraEstorno();
    void B_ProducaoClick();
    // Shows the production balance of the product in force (not waited for), unless it is showing.
    void B_SaldoProducaoClick();
    void AtualizaBotaoPreEtiqueta();
    // Graphic packages: the button shown exactly when the order in force prints with layouts that need
    // packages; its click opens the package screen for that order's layouts.
    void AtualizaBotaoGrf();
    void btnCarregarGRFClick();
    // Runs the action of a key of the station's map; false when the action is unavailable now (an action
    // the station does not have says so on the status bar).
    bool ExecutaAcao(RegrasEstacao::Acao acao);
    // The button of an action (null for an action without one).
    QPushButton* BotaoDaAcao(RegrasEstacao::Acao acao) const;
    // Rows the process product grid shows for its height.
    int LinhasVisiveisProdutos() const { return linhasProdutos_; }
    // The station is closing: no box is confirmed any more.
    bool Fechando() const { return fechado_; }
    // The scale's and the printer's state in the status bar (the labels still to come too).
    void AtualizaStatusDispositivos();
    // The boxes this station recorded whose label never reached the printer, listed for the operator to
    // reprint or cancel (after the form is shown at start-up).
    void ConfereCaixasSemEtiqueta();

    // The line layout, as the login applies it.
    void LayoutSemEtapas();
    void LayoutComEtapas(double idProcesso);
    void LayoutPaineis(bool mostraEtiqueta);

    // The company's production parameters (Q_Parametros) for the line's company, and what the station takes
    // from them at once (the movement species, the UE flag); nothing is said when they are missing.
    void AbreParametros();
    // The standard-weight box shown by the user's right (its state left as it is without a row).
    void ConfiguraPesoPadraoUsuario();
    // The line's plant code for the numbering and the company's numbering parameters; false (the error shown)
    // when the company prints a plant code the line lacks.
    bool ConfiguraEmpresaEtiqueta(double empresa);

    // The line's process type and columns, from the login.
    QString TipoProcesso();
    zdb::Value Linha(const QString& coluna);

    // Routines of the concerns, by the names the station uses.
    void MontaListaBalancas();
    // The station's scales for a company, as at start-up: the list of its scale items, the selected item's
    // configuration and the serial devices. Without scale items the operator is told and production stays
    // disabled (false).
    bool ConfiguraBalancas(double empresa);
    void ExibeSelecaoBalanca();
    void ConectaLeitor();
    bool IdentificaProdutoCodigoBarra();
    // The order and item for the product entered (codigo_produto_new), or for the product given.
    void LocalizaOrdemProducao();
    void LocalizaOrdemProducao(const QString& codigo_produto);
    void LocalizaProximaOrdem();
    // The summary of the order in force, or of the order given (NomeUser is not used: the terminal decides).
    void BuscaResumoProducao();
    void BuscaResumoProducao(const QString& NomeUser, double vIdOp);
    void atualizarGridProdutosProcessos();
    // Closes the order item when its planned quantity is produced; the database decides on the order.
    void VerificaQuantidadeProduzida();
    // The product field got the focus: the order search for the product whose details are open.
    void Edit2Enter();
    void BuscaLote();
    void AplicaLoteProducao();
    void AtualizaPainelLoteAbate();
    void PreparaLoteAbateOrdem(double idTabelaPcp);
    void ConfiguraRecipienteIndustrial(const QString& codigoProduto);
    void SugereRecipienteIndustrial();
    void CalculaTaraRecipiente();
    void Desliga();
    void LocalizaProdutoEAN(const QString& codigo);
    // Product entry, tare and standard weight, pieces and dates.
    void Edit2Exit();
    bool ConfereEtiquetasInternas(bool abrir);
    void AbreRastreabilidadePecas(const QString& codigoProduto, double idItemTabelaPcp);
    void Atualiza_Tara();
    void AtualizaPesoPadrao();
    void ConfiguraPesoPadrao(bool aposEntradaProduto);
    void ndtPesoPadraoExit();
    Peso PesoLiquidoProduto(const QString& codigoProduto);
    bool PermitePesoPadraoAutomatico();
    bool PesoPadraoRecusado();
    void AdrockSpinEdit1Exit();
    // The production day and the print date, as product entry sets them.
    void DefineDataProducao();
    void ConfiguraDataImpressao();
    // A reading asked for the weighing's confirmation (automatic weighing, a polled scale's answer).
    void DisparaConfirmacaoPesagem(bool doPacote = false);
    // The weighing's confirmation and the label (BitBtn3, F5).
    void BitBtn31Click(bool doPacote = false);
    QString ImprimeEtiqueta(int qtdEtq, const QString& numeroCaixa, bool somenteImpressao);

    BalancasEstacao& Balancas() { return *balancas_; }
    OrdensEstacao& Ordens() { return *ordens_; }
    LotesEstacao& Lotes() { return *lotes_; }
    EntradaProduto& Entrada() { return *entrada_; }
    ConfirmacaoPesagem& Confirmacao() { return *confirmacao_; }
    ReimpressaoEstacao& Reimpressao() { return *reimpressao_; }
    EstornoEstacao& Estorno() { return *estorno_; }
    PalletEstacao& Pallet() { return *pallet_; }
    TrocaLinhaEstacao& TrocaLinha() { return *trocaLinha_; }
    // The network printer's state, asked while the station is idle.
    MonitorImpressora& StatusImpressora() { return *monitorImpressora_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int r) override;

private:
    void MontaTela();
    QWidget* MontaCabecalho();
    QWidget* MontaProduto();
    QWidget* MontaPesos();
    QWidget* MontaLateral();
    QWidget* MontaBotoes();
    void LigaEventos();
    // The balance window and the multiple-label dialog, which live as long as the form.
    void CriaDialogosProducao();
    void ResetaEstado();
    void EscondeAcoesIndisponiveis();
    bool CarregaParametros();
    void FormClose();

    TF_ImpressaoEtiquetasLogin* login_;
    std::unique_ptr<EntradaProduto> entrada_;
    std::unique_ptr<BalancasEstacao> balancas_;
    std::unique_ptr<OrdensEstacao> ordens_;
    std::unique_ptr<LotesEstacao> lotes_;
    std::unique_ptr<RecipienteIndustrial> recipiente_;
    std::unique_ptr<TaraPesoPadrao> taraPeso_;
    std::unique_ptr<PecasDatas> pecasDatas_;
    std::unique_ptr<ConfirmacaoPesagem> confirmacao_;
    std::unique_ptr<ReimpressaoEstacao> reimpressao_;
    std::unique_ptr<EstornoEstacao> estorno_;
    std::unique_ptr<PalletEstacao> pallet_;
    std::unique_ptr<TrocaLinhaEstacao> trocaLinha_;
    MonitorImpressora* monitorImpressora_ = nullptr;  // a child of the form
    int linhasProdutos_ = 0;
    bool fechado_ = false;
};
