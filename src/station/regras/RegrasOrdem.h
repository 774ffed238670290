#pragma once

#include "db/Query.h"
#include "db/Value.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <functional>
#include <vector>

// The production order and order item that the station's next boxes belong to, chosen for the product the
// operator enters; the order list behind the order combo; closing an item when its planned quantity is
// produced; the production summary and the product grid of a process station. No widget: the station form
// reads its controls, calls these, shows what they return. Statements run on the module's database.
namespace RegrasOrdem {

// The texts the station shows for orders.
namespace Textos {
// "Não existe Ordem de Produção ativa para o Produto " + code + "!" (OK only).
QString SemOrdemAtiva(const QString& codigoProduto);
// "A Ordem de Produção escolhida como padrão (" + combo text + ") está Inativa! " (OK only).
QString OrdemInativa(const QString& textoCombo);
// "Produto encerrado e não existente em outra Ordem de Produção!" (OK only).
QString ProdutoEncerrado();
}  // namespace Textos

// ---- production day -----------------------------------------------------------------------------

// A time of day written "HH24:MI" (or "H:MI", with or without seconds); invalid when it is none.
QTime HoraDoDia(const QString& texto);
// The day a box made at `agora` belongs to: before the company's day starts (`horaInicioDia`, "HH24:MI",
// compared as a time of day with the time of `agora`) it is the day before; with no start time (or one that
// is no time), the day itself.
QDate DiaProducao(const QDateTime& agora, const QString& horaInicioDia);
// The company's start of the production day (zorva_pcp.parametros.hora_inicio_dia); empty when not set.
QString HoraInicioDia(double codigoEmpresa);
// The production day now, by the database server's clock (Relogio::Servidor) and the company's start of the
// day.
QDate DiaProducaoAtual(double codigoEmpresa);

// ---- the line and the state the order search works with -----------------------------------------

// The station's line (the login's current line row) and the process it works on.
struct LinhaProducao {
    double idLinhaProducao = 0;
    double codigoEmpresa = 0;
    QString tipoProcesso;            // 'I' never uses the default-order query
    zdb::Value permiteSelecionarOp;  // 1: the operator chooses among the orders; 0: only the first item
    double idProcesso = 0;           // the chosen process when the station works by process, else 0
};

// The station's fields that the order search reads and writes (real names of the station form).
struct EstadoOrdem {
    QString codigo_produto_new;                        // product just entered (trimmed)
    QString codigo_produto_old = QStringLiteral("0");  // product when the product field was entered
    QString id_item_tabela_pcp_new;                    // first item of the order list after its last rebuild
    QString id_item_tabela_pcp_old;
    double vIdTabelaPcP = -1;                      // first candidate order found; -1 while none
    double generica = 1;                           // 1: that order is generic (no scheduled day)
    bool data_etiqueta_informada_op = false;       // the order item carries its own label date
    bool v_imprime_data_abate_reprocesso = false;  // the slaughter-date panel is in use
};

// What the station reads of its controls for an order search.
struct EntradaOrdem {
    LinhaProducao linha;
    QString textoProduto;           // Edit2, trimmed
    QDate diaProducao;              // DiaProducaoAtual
    bool comboHabilitado = false;   // cmbPrioridadeOP enabled before the search
    bool permiteDataAbate = false;  // v_permite_data_abate_impres_etq
    QString nomeTerminal;           // the summary's terminal
};

// LocalizaProximaOrdem's database part: the product of Edit2 (an EAN code resolved to its product) in the
// next order that has it.
struct ProximaOrdem {
    bool encontrada = false;
    QString codigoProduto;  // the resolved product code
    double idTabelaPcp = 0;
    double idItemTabelaPcp = 0;
};

enum class PainelDataAbate { Manter, Mostrar, Esconder };

// What LocalizaOrdemProducao leaves for the form to show.
struct ResultadoOrdem {
    bool reconstruiu = false;    // the candidate orders were rebuilt
    bool buscouProxima = false;  // LocalizaProximaOrdem ran (neither query found the product)
    ProximaOrdem proxima;
    QString mensagem;                   // OK-only text for the station message dialog; empty: none
    bool desabilitaBotoes = false;      // Habilita_Desabilita_Botoes(false)
    bool desabilitaEstornos = false;    // B_SegundaVia, B_Estorno, b_EstornaUltimaEtiqueta disabled
    bool limpaEtiquetaInterna = false;  // codigoProtudoEtiquetaInterna cleared
    PainelDataAbate painelDataAbate = PainelDataAbate::Manter;  // pnlDataAbate
    zdb::Value dataAbate;                                       // for cxDataAbateRep; null: leave it
    zdb::Value chaveCombo;         // key of cmbPrioridadeOP (the current order); null when the list is empty
    bool comboHabilitado = false;  // cmbPrioridadeOP enabled
    double idTabelaPcp = 0;        // current order of the list (0: none); the summary shows its boxes
    QString operacao;              // the current order's operation
};

// The database part of VerificaQuantidadeProduzida.
struct ItemProduzido {
    bool verificado = false;         // the product field had a product
    double quantidadeProduzir = 0;   // the item's planned quantity (kilograms, or boxes for 'U')
    double quantidadeProduzida = 0;  // summed weight, or count, of its production boxes
    bool itemEncerrado = false;      // the item was closed now
    bool ordemVerificada = false;    // the order-closing routine ran
};

// The production summary holds this terminal's newest boxes of the order, up to this many (the grid shows
// 26; an order's whole history would be read again after every label).
constexpr int kLinhasResumo = 500;

// The product grid's sort orders, in the order of cmbClassificar's items.
enum class TOrdemProdutosProcesso { DESCRICAO, CODIGO_PRODUTO, MAIS_PRODUZIDO };

// The order concern's queries and routines. The form binds the order combo to Q_OrdemProducao, the
// summary grid to Q_Resumo and the product grid to Q_SaldoProducao; all code reads the current order and
// item from the current row of Q_OrdemProducao.
class OrdensProducao final {
public:
    OrdensProducao();
    OrdensProducao(const OrdensProducao&) = delete;
    OrdensProducao& operator=(const OrdensProducao&) = delete;

    zdb::Query Q_OrdemProducaoDefault;  // the line's orders for the product: the production day's first
    zdb::Query Q_Prioridade_OP;         // the line's orders for the product by priority, generic ones too
    zdb::Query Q_OrdemProducao;         // the candidate orders' items of the product (order combo)
    zdb::Query Q_CodigoBarra;           // product of an EAN code
    zdb::Query Q_Resumo;                // boxes of the order printed here, newest first
    zdb::Query Q_SaldoProducao;         // items of the order and process with their progress

    // Chooses the order and item for a product (the order combo's list and current row), as the station
    // does when a product is entered. `aoBuscarProxima` runs at the point where the search falls back to
    // the next order with the product (the form's part of LocalizaProximaOrdem: replication, or entering
    // the resolved product again); it may be empty.
    ResultadoOrdem LocalizaOrdemProducao(
        const QString& codigoProduto, const EntradaOrdem& entrada, EstadoOrdem& estado,
        const std::function<void(const ProximaOrdem&)>& aoBuscarProxima = {});
    // The next order with the product of Edit2 (EAN codes resolved); takes generica, vIdTabelaPcP and
    // data_etiqueta_informada_op from it when found.
    ProximaOrdem LocalizaProximaOrdem(const EntradaOrdem& entrada, EstadoOrdem& estado);

    // The candidate orders under the session's IN-list key 9, replaced in one transaction (repeats kept).
    static void GravaCandidatas(const std::vector<double>& idsTabelaPcp);

    // Current row of the order list.
    double IdTabelaPcpAtual();
    double IdItemTabelaPcpAtual();
    // Positions the order list on an order (the combo's choice); false when it is not in the list.
    bool EscolheOrdem(double idTabelaPcp);

    // The production summary of this terminal for an order, newest first (kLinhasResumo boxes at most); on a
    // process station only its process.
    void BuscaResumoProducao(double vIdOp, const QString& nomeTerminal, bool porProcesso, double idProcesso);

    // Refreshes the product grid of a process station: keeps the product that was current, sorts as asked
    // and leaves the query closed when the order has no item to show.
    void atualizarGridProdutosProcessos(double idTabelaPcp, double idProcessoProducao,
                                        double filtraMinhaEstacao, const QString& vNomeTerminal,
                                        TOrdemProdutosProcesso ordenacao);

private:
    void abrePrioridade(const LinhaProducao& linha, const QString& codigoProduto);
    ResultadoOrdem verificaOrdem(const QString& codigoProduto, const EntradaOrdem& entrada,
                                 EstadoOrdem& estado);
};

// VerificaQuantidadeProduzida: closes the order item when its planned quantity has been produced (the
// summed weight of its production boxes, or their count when the item is planned in units 'U'; a box
// reversed or cancelled is not production), then asks the database to close the order when there is a
// current order. Nothing when the product field is empty.
ItemProduzido VerificaQuantidadeProduzida(const QString& textoProduto, const zdb::Value& idItemTabelaPcp,
                                          const QString& codigoProduto, const zdb::Value& sequencialProduto,
                                          const QString& tipoUnidadeMedida, double idTabelaPcpAtual);

// A product code as the statements bind it: the number, or null (matches nothing) when it is not one.
zdb::Value CodigoProdutoValor(const QString& codigoProduto);

}  // namespace RegrasOrdem
