#pragma once

#include "db/Query.h"

#include <QString>

#include <optional>

// The production balance of the order in force for one product: how much of the order's items of that product
// was planned, how much is produced (boxes for items counted in units, kilograms for items counted by weight)
// and how much is still to produce, with the order's contract and the contract's customer. No widget: the
// balance window shows what it reads. Statements run on the module's database.
namespace SaldoProducao {

struct Saldo {
    double idTabelaPcp = 0;
    QString contrato;  // "id - description"; empty when the order has no contract
    QString cliente;   // "code - name"; empty when the contract has no customer
    double quantidadeProduzir = 0;
    double quantidadeProduzida = 0;
    double faltaProduzir = 0;
};

// The balance query of the window (Q_SaldoProducao), closed, bound and opened again on each reading.
class ConsultaSaldo final {
public:
    ConsultaSaldo();
    // Reads the balance of the order and product given; none when the order has no item of the product.
    std::optional<Saldo> Atualiza(double idTabelaPcp, double sequencialProduto);
    // The query as last opened (its columns ID_TABELA_PCP, CONTRATO, CLIENTE, QUANTIDADE_PRODUZIR,
    // QUANTIDADE_PRODUZIDA, FALTA_PRODUZIR).
    zdb::Query Q_SaldoProducao;
};

// The display of the three quantities: "###,###,###,##0.000" with the module's separators.
QString FormataQuantidade(double valor);

// The company's limit of identical labels from one weighing (zorva_pcp.parametros); 0 (no limit) when the
// company has no parameters row or no limit.
int QuantidadeMaximaEtiquetasMultiplas(double codigoEmpresa);

// The check of a quantity of identical labels against the company's limit: the operator's message when it is
// above the limit (a limit of 0 is none), empty when it is accepted.
QString ExcessoQuantidade(int quantidade, int maximo);

}  // namespace SaldoProducao
