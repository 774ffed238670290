#pragma once

#include "db/Query.h"
#include "db/Value.h"

#include <QString>

#include <utility>
#include <vector>

// The lots of a box: the production lot (chosen for the order item and operation, or by the operator) and
// the slaughter lots whose pieces make up the box, checked against the order's raw material. No widget:
// the station form reads its controls, calls these, shows what they return. Statements run on the
// module's database, every value bound.
namespace RegrasLote {

// The texts the station shows for lots.
namespace Textos {
// Station message dialog, upper label, OK only.
QString LoteNaoCadastrado();
// Red, OK only.
QString LoteInvalido();
// Lot dialog: red, OK only.
QString LoteInvalidoOuNaoPermitido();
// 13 points, OK only: "O usuário "NAME" não possui permissão para alterar o lote!".
QString UsuarioSemPermissao(const QString& usuario);
// 15 points, OK only.
QString LoteNaoDefinitivo();
// Upper label, OK only.
QString LoteInexistente();
// MensagemPadrao, 15 points.
QString LoteAbateNaoInformado(const QString& sequencia);
QString InformarQuantidadePecas();
QString InformarLoteAbateEPecas();
// Captions of B_Lote: the automatic lot, and the operator's lot in force. Both name the key that presses it
// (Alt+F9; F9 is the pre-label's).
QString BotaoLote();
QString BotaoVoltarLote();
}  // namespace Textos

// ---- production lot -----------------------------------------------------------------------------

// How Label22, Label16 and B_Lote are painted: the automatic lot (blue labels, navy button) or the
// operator's lot (all red).
enum class CorLote { Automatico, Operador };

// What BuscaLote reads of the station.
struct EntradaBuscaLote {
    double codigoEmpresa = 0;  // the line's company
    QString origem;            // the station's Origem
    QString operacao;          // the station's Operacao ("PR")
    QString usuario;           // the current database user
    bool gerandoCaixaEmLoteEspecificadoPeloUsuario = false;
    double idTabelaPcpAtual = 0;     // current order of the order list (0: none)
    bool detalhesAbertos = false;    // the product details are open
    QString textoProduto;            // Edit2
    zdb::Value idTabelaPcpDetalhes;  // the product details' order and item
    zdb::Value idItemTabelaPcpDetalhes;
};

// BuscaLote's choice.
struct LoteEscolhido {
    CorLote cor = CorLote::Automatico;
    bool buscou = false;  // false: the operator's lot stays in force, only the colours change
    bool doItemDaOrdem =
        false;  // the order item's lot was looked for (a scheduled order), else the operation's
    bool encontrado = false;
    QString numeroLote;  // Label22 (cleared when none)
    QString descricao;   // Label16
    QString operacao_lote;
    QString mensagem;  // station message dialog, upper label, OK only; empty: none
};
LoteEscolhido BuscaLote(const EntradaBuscaLote& entrada);

// AplicaLoteProducao: the rules of the lot whose number Label22 shows.
struct RegrasLoteProducao {
    bool aplicado = false;  // a lot was found and its rules are to be taken
    double parametro_lote = 0;
    double valida_qtde_peca = 0;
    bool validaPesoMinimoMaximo = false;
    QString operacao_lote;
    QString descricao;  // Label16
    double loteSobra = 0;
    bool reclassifica = false;  // the lot reclassifies ("RC"): set the station's flag
    QString mensagem;           // red, OK only; empty: none
};
// Nothing (not aplicado, no message) when the number is empty or "0".
RegrasLoteProducao AplicaLoteProducao(const QString& numeroLote, double codigoEmpresa);

// Changing the lot: the right of the station's user (ZORVA_RH.FUNCIONARIO by user name); only a right given
// (PERMITE_ALTERAR_LOTE_IMP_EQTA = 1) allows it, an empty one refuses.
enum class PermissaoLote {
    SemFuncionario,  // the user is no employee: B_Lote does nothing
    Recusada,        // message UsuarioSemPermissao
    Permitida,
    PedeSenha,  // the release login decides (UsuarioPodeAlterarLote for the user who logs in there)
};
PermissaoLote PermissaoAlterarLote(const QString& usuario);
bool UsuarioPodeAlterarLote(const QString& usuario);

// The lot dialog's check of a typed number: a lot of the company, the station's origin and operation, that
// the user may use. An empty number reads as "0".
struct LoteDigitado {
    bool valido = false;
    double parametro_lote = 0;
    double valida_qtde_peca = 0;
    QString numeroLote;  // Label22
    QString descricao;   // Label16 (the station's and the dialog's)
    QString mensagem;    // LoteInvalidoOuNaoPermitido when not valid
};
LoteDigitado ValidaLoteDigitado(const QString& numero, double empresaAtual, const QString& origem,
                                const QString& operacao, const QString& usuario);

// The lot dialog's search (F3): the lots of the company, origin and operation that the user may use. The
// values are binds of the statement, never part of its text.
struct PesquisaLote {
    QString sql;
    std::vector<std::pair<QString, zdb::Value>> parametros;
};
PesquisaLote SqlPesquisaLote(double empresaAtual, const QString& origem, const QString& operacao,
                             const QString& usuario);

// After OK in the lot dialog.
struct AlteracaoLote {
    bool valido = false;          // the lot is allowed for the user
    bool aplica = false;          // Label22 := the typed number, then AplicaLoteProducao
    bool gravadoNaOrdem = false;  // written into the order item for good
    bool loteDoOperador = false;  // the operator's lot is now in force for the next boxes
    QString mensagem;             // OK only (LoteNaoDefinitivo 15 points, LoteInexistente upper label)
};
AlteracaoLote ConfirmaAlteracaoLote(const QString& usuario, double parametroLote,
                                    const QString& numeroDigitado, bool definitivo, double idTabelaPcpAtual,
                                    const zdb::Value& sequencialProduto);

// ---- slaughter lots -----------------------------------------------------------------------------

// Whether the destination of a sales order wants the slaughter lot on the label; without a sales order or
// destination, the domestic destination's setting.
bool DestinoExigeLoteAbate(const zdb::Value& idOrdemVenda);
// Whether the slaughter-lot panels are shown: the order asks for lots and, when the line follows the
// destination, the destination wants them. False hides pnlLoteAbate and pnlResumoLote.
bool LoteAbateExigido(bool detalhesAbertos, const zdb::Value& loteAbateEtiqueta,
                      const zdb::Value& loteAbateEtiquetaOpDestino, const zdb::Value& idOrdemVenda);
// Whether the pieces field is read-only with the panel hidden (with it shown it always is).
bool PecasSomenteLeitura(bool painelVisivel, const zdb::Value& informarQtdePecas, bool exigeLeituraEtiqueta);

// The pieces field when a lot row is stored: an existing row whose quantity changed replaces its old share;
// otherwise the row's quantity is added.
double PecasAoGravar(double pecas, bool linhaExistente, double quantidadeAnterior, double quantidade);

// The slaughter lots being typed for the next box (Q_LoteAbate: rows only in memory) and the lots of a
// printed box (Q_ResumoLote).
class LotesAbate final {
public:
    LotesAbate();
    LotesAbate(const LotesAbate&) = delete;
    LotesAbate& operator=(const LotesAbate&) = delete;

    zdb::Query Q_LoteAbate;  // SEQUENCIA (typed lot), QUANTIDADE_PECA, ID_LOTE_ABATE, NUMERO_LOTE
    zdb::Query Q_LoteAbateOrdemProducao;  // the order's raw-material lots, highest number first
    zdb::Query Q_UltimoLoteInformado;     // the lots of the last box of a product in an order
    zdb::Query Q_ResumoLote;              // the lots of a printed box, newest first

    double pecas = 0;         // the pieces field (AdrockSpinEdit1)
    int qtdePecaLoteOld = 0;  // quantity of the current row before it was edited

    // Storing a row (the current row being edited or inserted).
    enum class Foco { Nenhum, Numero, Pecas };
    struct Gravacao {
        bool gravado = false;
        QString mensagem;  // MensagemPadrao, 15 points
        Foco foco = Foco::Nenhum;
    };

    // Empties the rows being typed and loads the order's raw-material lots (none for order 0).
    void PreparaLoteAbateOrdem(double idTabelaPcp);
    // Checks the current row against the order's raw material and stores it; the pieces field follows.
    // A refused row stays being edited, its values kept.
    Gravacao Grava(double idTabelaPcp);
    // Stores the current row, then starts a new one at the end.
    Gravacao NovaLinha(double idTabelaPcp);
    void Exclui();
    // The current row moved: its quantity is the one an edit replaces.
    void AoRolar();
    // Proposes the lots of the last box of the same product and order when no row is typed; removes an
    // empty current row first. Database errors are ignored; a refused row ends the proposal.
    Gravacao CarregaUltimoLoteAbate(const QString& codigoProduto, double idTabelaPcp);
    // Confirms the rows (F5): needs at least one; stores the row being edited and leaves a new empty row.
    Gravacao Confirma(double idTabelaPcp);
    // The pieces field: the sum of the rows' quantities.
    double SomaPecasLoteAbate();
    // The lots of a printed box.
    void AbreResumoLote(double idLoteEntrada);

    // A lot of the box being confirmed, as typed and checked.
    struct LoteDaCaixa {
        zdb::Value numeroLote, idLoteAbate, sequencia;
        double quantidadePeca = 0;
    };
    // The box's lots when its weighing is confirmed: a row still being typed is dropped, the rows without
    // pieces (the empty row the lots' confirmation leaves, a lot of 0 pieces) are deleted, and the pieces
    // field becomes the sum of the others. Empty when no lot with pieces was given.
    std::vector<LoteDaCaixa> LotesDaCaixa();
    // The box's lots were handed to its label run: they go to the lot summary (rows of the summary's own,
    // until the run has recorded the box) and the next box starts with no lot and no pieces.
    void LotesEntregues(const std::vector<LoteDaCaixa>& lotes, double idTabelaPcp);

    // ValidaLoteOP: the row's lot among the order's raw-material lots (the highest number when the typed
    // lot is registered more than once). Rows with no pieces pass unchecked.
    Gravacao ValidaLoteOP(double idTabelaPcp);

private:
    bool editando() const;
};

}  // namespace RegrasLote
