#pragma once

#include "CodigoBarras.h"
#include "Peso.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

// Rules of the product in force at the station that need no widget: its gross weight window, the tare of
// its box, the standard-weight mode and the weight to record, the pieces and the print date. The form reads
// its controls and the product's rows, asks these, and shows the answer; weight captions come formatted
// "###0.000" with the module's number format in force. Every weight is a Peso (whole grams): the callers
// convert at the edge (a column, a field, a frame).
namespace RegrasProduto {

// A message for the operator: its text, the font size it is shown in and whether the error sound plays.
struct Mensagem {
    QString texto;
    int tamanho = 0;
    bool som = false;
    bool vazia() const { return texto.isEmpty(); }
};

// "###0.000", as the weight captions show weights.
QString FormataPeso(Peso peso);

// ---- product entry ----------------------------------------------------------------------------------------

// Font size of the product description: 24 up to 30 characters, 21 up to 40, 18 above.
int TamanhoFonteDescricao(const QString& descricao);

// Gross weight window of the product (`peso_minimo`, `peso_maximo`). Carcass lines ("T"): the product's gross
// weight × 0.9 to × 1.9. Other lines: the order item's limits when above zero, else gross × 0.7 and × 1.7.
// The window is to the gram (halves away from zero), so the limits compared are the limits shown.
struct JanelaPeso {
    Peso minimo;
    Peso maximo;
};
JanelaPeso JanelaPesoBruto(bool linhaTendal, Peso pesoBruto, Peso limiteMinimoPeso, Peso limiteMaximoPeso);

// The weight under which a scale reading does not count as a box (`limite_peso` of the product details): 0
// without a gross weight; on carcass origins 10 % of it; with an order item, the item's minimum weight when
// above zero, else the gross weight less the item's packaging variation percent; without one, 30 % of it.
Peso LimitePeso(Peso pesoBruto, bool origemTendal, bool comItem, Peso limiteMinimoItem,
                double percentualVariacaoItem);

// ---- tare
// ------------------------------------------------------------------------------------------------------

// The tare row of the product (Q_Tara), with the product's carcass settings and the company's trolley and
// hanger tares.
struct LinhaTara {
    int utilizaEmbalagemPlastica = 0;
    Peso pesoEmbalagemPlastica;  // inner (plastic) packaging
    Peso pesoEmbalagem;          // outer packaging: the order's tare, else the packaging's weight
    Peso taraEmbalagemPrg;       // order item's packaging tare + order tare
    Peso taraTotal;              // the product's gross weight of an empty box for the pieces
    Peso taraEmbalagem;
    QString tipoClassificacao;  // "CCO": carcass with bone (trolley, and hanger when used)
    Peso taraCarretilhaProduto;
    int utilizaGancheira = 0;
    Peso taraGancheiraProduto;
    Peso taraCarretilhaParametro;
    Peso taraGancheiraParametro;
};

struct Tara {
    // False when the tare came out below zero: the weighing must not go on with this product; every part is
    // then 0 and the captions show 0.000, so what is shown is what is used.
    bool valida = true;
    Mensagem erro;
    Peso tara;  // p_tara: what is deducted from the scale's gross weight
    Peso carretilha;
    Peso gancheira;
    Peso pesoEmbalagemExterna;   // peso_embalagem_externa
    Peso taraEmbalagem;          // tara_embalagem
    Peso pesoEmbalagemAgregado;  // plastic packaging: the inner packaging
    Peso taraAgregada;           // plastic packaging: the outer packaging added to the gross weight
    // vUtilizaEmbalagemPlastica; unset when the product details are not open (the form keeps its value).
    std::optional<int> utilizaEmbalagemPlastica;
    QString lblTara, lblCarretilha, lblGancheira;
};

// The tare of the box in force. `linha` is empty when the product details are not open: then only the
// container's tare counts. `taraRecipiente`: the industrial container and its rods.
Tara CalculaTara(const std::optional<LinhaTara>& linha, Peso taraRecipiente);

QString MensagemTaraNegativa();

// ---- standard weight
// ---------------------------------------------------------------------------------------

// A: a fixed standard weight replaces the scale; V: the scale weighs, the nominal net weight is recorded when
// the weight falls in its variation window; N: no standard weight.
enum class CasoPesoPadrao { A, V, N };
CasoPesoPadrao CasoDoPesoPadrao(bool usuarioUsaPesoPadrao, bool detalhesAbertos,
                                bool permitePesoPadraoAutomatico, int permitePesoPadrao,
                                const QString& tipoPesoPadrao);

// The company's automatic-printing parameters.
struct ImpressaoAutomatica {
    bool producao = false;  // impressao_automatica_producao = 1 ("D", "E")
    bool miudos = false;    // impressao_automatica_miudos = 1 ("M", "I")
    bool tendal = false;    // impressao_automatica_tendal = 1 ("T")
};
// Whether automatic weighing starts checked: by the line's process type; on "I" lines in case V only after a
// product entry.
bool PesagemAutomatica(const QString& tipoProcesso, const ImpressaoAutomatica& parametros,
                       CasoPesoPadrao caso, bool aposEntradaProduto);

// A check box's new state; an unset value leaves the box as it is.
struct EstadoCaixa {
    std::optional<bool> marcada;
    std::optional<bool> visivel;
    std::optional<bool> habilitada;
};
struct ControlesPesoPadrao {
    EstadoCaixa checkBox5;             // "Peso Padrão"
    EstadoCaixa checkBox2;             // "&Pesagem Automática"
    EstadoCaixa checkBox1;             // "&Múltiplas Etiquetas"
    EstadoCaixa cbPesoPadraoVariavel;  // "&Peso Padrão Variável"
};
// The check boxes for the product in force (ConfiguraPesoPadrao). `pesagemAutomatica` from PesagemAutomatica;
// `produtoOuItemMudou`: the product or the order item changed and the product field is enabled.
ControlesPesoPadrao ConfiguraPesoPadrao(CasoPesoPadrao caso, bool porcionado, bool protocoloBalancaPrix,
                                        bool pesagemAutomatica, bool produtoOuItemMudou);

// The standard-weight editor and captions with "Peso Padrão" checked (AtualizaPesoPadrao). A portioned label
// brings its own net weight (its gross weight becomes net + tare, the editor is hidden); otherwise the editor
// takes the product's nominal net weight + tare. `pesoLiquidoNominal` is empty when it could not be read.
struct PesoPadrao {
    // False when the nominal net weight is missing or not above zero: the weighing is refused (editor 0,
    // captions 0.000, no confirmation) and `erro` says why.
    bool valido = true;
    Mensagem erro;
    Peso valorEditor;  // ndtPesoPadrao
    bool editorVisivel = true;
    QString lblPesoBruto, lblPesoLiq;
    std::optional<Peso> pesoBrutoPorcionado;  // the portion's new gross weight
    Peso pesoLiquido;                         // what the box records: the nominal or the portion's net weight
};
PesoPadrao AtualizaPesoPadrao(const std::optional<CodigoBarras::EtiquetaPorcionado>& porcionado,
                              std::optional<Peso> pesoLiquidoNominal, Peso tara);

QString MensagemPesoPadraoSemPesoLiquido();

// Leaving the standard-weight editor (ndtPesoPadraoExit). `valor`: the editor's value. `recusado`: the last
// AtualizaPesoPadrao refused the weighing.
struct EntradaEditorPesoPadrao {
    Peso valor;
    bool pesoPadraoMarcado = false;  // CheckBox5
    bool recusado = false;
    Peso tara;
    int utilizaEmbalagemPlastica = 0;
    Peso pesoEmbalagemAgregado;
    Peso taraAgregada;
};
struct SaidaEditorPesoPadrao {
    bool confirmacao = false;          // LedConfirma on and BitBtn3 enabled
    std::optional<Peso> pesoGravar;    // Peso_Gravar, when it changes
    QString lblPesoBruto, lblPesoLiq;  // empty: unchanged
};
SaidaEditorPesoPadrao SaiEditorPesoPadrao(const EntradaEditorPesoPadrao& e);

// The weight to record when a weighing is confirmed. `pesoLiquido`: the net weight shown (scale or editor
// less the tare). With the variable standard weight it must lie between the details' net weight less the
// minimum variation and plus the maximum one, both limits included; then the nominal net weight is recorded
// and the weighed one kept as the real weight. With the fixed standard weight the nominal net weight is
// recorded whatever the editor holds. A negative net weight is refused whatever the case.
struct EntradaPesoGravar {
    Peso pesoLiquido;
    bool pesoPadraoVariavel = false;  // cbPesoPadraoVariavel checked
    Peso pesoLiquidoDetalhes;
    Peso variacaoMinima;
    Peso variacaoMaxima;
    std::optional<Peso> pesoLiquidoNominal;  // PesoLiquidoProduto; empty when it could not be read
    bool pesoPadraoFixo = false;  // CheckBox5 checked (not a portioned label: it brings its own weight)
};
struct PesoGravar {
    bool valido = true;
    Mensagem erro;
    bool focarPesoPadrao = false;  // outside the window: focus the standard-weight editor when it is usable
    Peso pesoGravar;
    std::optional<Peso> pesoPadraoReal;  // vPesoPadraoReal
};
PesoGravar PesoAGravar(const EntradaPesoGravar& e);

// ---- pieces
// -------------------------------------------------------------------------------------------------------

struct PecasPadrao {
    int pecas = 0;
    bool editavel = false;  // the editor takes typing (read-only otherwise)
    bool cinza = false;     // greyed
};
// The pieces a new product starts with. `pecasPorcionado`: a portioned label's pieces; `loteAbateComPainel`:
// the details require slaughter lots and their panel is shown; `qtdMinima`/`qtdMaxima`: the order item's
// piece range (null as 0).
PecasPadrao PecasPadraoDoProduto(bool linhaTendal, bool exigeEtiquetaInterna,
                                 std::optional<int> pecasPorcionado, bool loteAbateComPainel,
                                 bool informarQtdePecas, int quantidadeEmbalagem, int qtdMinima,
                                 int qtdMaxima);

// Leaving the pieces editor: 0 pieces, or a count within the order item's range, pass; any other count is
// refused when the lot checks pieces. A refusal zeroes the pieces when the details require slaughter lots,
// otherwise it puts the focus back on the editor.
struct ConferenciaPecas {
    bool aceita = true;
    Mensagem mensagem;
    bool zerarPecas = false;
    bool focarPecas = false;
};
ConferenciaPecas ConferePecas(int pecas, int qtdMinima, int qtdMaxima, bool loteValidaPecas,
                              bool exigeLoteAbate);

QString MensagemPecasForaIntervalo(int qtdMinima, int qtdMaxima);
QString MensagemPecasSemProduto();  // pieces typed before a product
inline constexpr int kTamanhoMensagemPecasSemProduto = 15;

// ---- dates
// ---------------------------------------------------------------------------------------------------------

// The print-date controls when a product's date is set up (DefineDataProducao without the production day,
// which comes from the order rules as `diaProducao`).
struct EntradaDataProducao {
    bool linhaTendal = false;
    bool permiteAlterarDataLinha = false;  // the line's PERMITE_ALT_DT_IMPRES_SD_PRD
    QDate diaProducao;                     // the production day of the clock
    bool detalhesAbertos = false;
    QDate dataProducaoDetalhes, dataEtiquetaDetalhes, dataAbateDetalhes;  // invalid: null
    bool dataProducaoDataAbate = false;
    bool dataFixa = false;  // cbDataFixa checked
};
struct DataProducao {
    // Checkbox_Data, cbDataFixa and lblFixar shown (with lblDataImpressao at top 117), or all three hidden,
    // unchecked and disabled with the date editor disabled (lblDataImpressao at top 125).
    bool controlesVisiveis = false;
    int topoLblDataImpressao = 125;
    QDate dataProducao;               // data_producao
    std::optional<QDate> dataEditor;  // the print date editor's new date (unset while the date is fixed)
};
DataProducao DefineDataProducao(const EntradaDataProducao& e);

// Whether the operator may change the print date, and the date a portioned label or a slaughter-date
// destination imposes (ConfiguraDataImpressao).
struct EntradaDataImpressao {
    bool linhaTendal = false;
    bool permiteAlterarDataLinha = false;
    bool dataInformadaOrdem = false;  // the order fixed the date
    bool usuarioPodeAlterar = false;  // the user's PERMITE_ALTERAR_DATA_IMPRESSA
    bool dataProducaoDataAbate = false;
    std::optional<QDate> dataProducaoPorcionado;  // a portioned label's production date
    QDate dataAbateDetalhes;                      // invalid: null
    QDate dataServidor;
};
struct DataImpressao {
    bool checkboxDataHabilitado = false;
    bool checkboxDataMarcado = false;
    std::optional<QDate> dataEditor;
    std::optional<bool> editorHabilitado;  // unset: unchanged
    bool marcarDataFixa = false;           // check cbDataFixa
};
DataImpressao ConfiguraDataImpressao(const EntradaDataImpressao& e);

// Leaving the print-date editor: a date after the server's day is refused and the editor goes back to the
// server's day.
struct ConferenciaDataImpressao {
    bool aceita = true;
    QString erro;
    QDate data;  // the date to keep in the editor
};
ConferenciaDataImpressao ConfereDataImpressao(const QDate& data, const QDate& dataServidor);

QString MensagemDataFutura();

}  // namespace RegrasProduto
