#include "SaldoProducao.h"

#include "DataModule.h"
#include "Formato.h"

using zdb::DataType;
using zdb::Query;
using zdb::Value;

namespace SaldoProducao {

namespace {

// Each item of the order that holds the product, with what its boxes produced: an item counted in units
// counts its boxes, one counted by weight sums their weights (an item without a unit is counted in units, as
// the product details read it). The order's contract and the contract's customer may be missing.
const char* const kSaldo = R"(
SELECT /*PRG# 4902*/ s.id_tabela_pcp, s.contrato, s.cliente,
       SUM(s.quantidade_produzir) AS quantidade_produzir,
       SUM(s.unidades) + SUM(s.peso) AS quantidade_produzida,
       SUM(s.quantidade_produzir) - (SUM(s.unidades) + SUM(s.peso)) AS falta_produzir
  FROM (SELECT t.id_tabela_pcp,
               CASE WHEN c.id_contrato IS NULL THEN NULL
                    ELSE c.id_contrato || ' - ' || COALESCE(c.descricao, '') END AS contrato,
               CASE WHEN cl.codigo_cliente IS NULL THEN NULL
                    ELSE cl.codigo_cliente || ' - ' || cl.razao_social END AS cliente,
               COALESCE(i.quantidade_produzir, 0) AS quantidade_produzir,
               CASE WHEN COALESCE(i.tipo_unidade_medida, 'U') = 'U' THEN
                      (SELECT COUNT(*) FROM zorva_pcp.lote_entrada le
                        WHERE le.producao = 1 AND le.sequencial_produto = i.sequencial_produto
                          AND le.id_tabela_pcp = i.id_tabela_pcp
                          AND le.id_item_tabela_pcp = i.id_item_tabela_pcp)
                    ELSE 0 END AS unidades,
               CASE WHEN i.tipo_unidade_medida = 'P' THEN
                      (SELECT COALESCE(SUM(le.peso), 0) FROM zorva_pcp.lote_entrada le
                        WHERE le.producao = 1 AND le.sequencial_produto = i.sequencial_produto
                          AND le.id_tabela_pcp = i.id_tabela_pcp
                          AND le.id_item_tabela_pcp = i.id_item_tabela_pcp)
                    ELSE 0 END AS peso
          FROM zorva_pcp.tabela_pcp t
          JOIN zorva_pcp.item_tabela_pcp i ON i.id_tabela_pcp = t.id_tabela_pcp
          LEFT JOIN zorva_pcp.contrato c ON c.id_contrato = t.id_contrato
          LEFT JOIN zorva_fin.cliente cl ON cl.codigo_cliente = c.codigo_cliente
         WHERE t.id_tabela_pcp = :id_tabela_pcp
           AND i.sequencial_produto = :sequencial_produto) s
 GROUP BY s.id_tabela_pcp, s.contrato, s.cliente
)";

}  // namespace

ConsultaSaldo::ConsultaSaldo() : Q_SaldoProducao(&ModuleDatabase()) {
    Q_SaldoProducao.SetSQL(QString::fromUtf8(kSaldo).trimmed().split(u'\n'));
}

std::optional<Saldo> ConsultaSaldo::Atualiza(double idTabelaPcp, double sequencialProduto) {
    Q_SaldoProducao.Close();
    Q_SaldoProducao.Bind(QStringLiteral("ID_TABELA_PCP"), DataType::Float, Value(idTabelaPcp));
    Q_SaldoProducao.Bind(QStringLiteral("SEQUENCIAL_PRODUTO"), DataType::Float, Value(sequencialProduto));
    Q_SaldoProducao.Open();
    if (Q_SaldoProducao.IsEmpty()) return std::nullopt;
    auto campo = [this](const char* nome) { return Q_SaldoProducao.FieldByName(QString::fromLatin1(nome)); };
    Saldo s;
    s.idTabelaPcp = campo("ID_TABELA_PCP").AsFloat();
    s.contrato = campo("CONTRATO").AsString();
    s.cliente = campo("CLIENTE").AsString();
    s.quantidadeProduzir = campo("QUANTIDADE_PRODUZIR").AsFloat();
    s.quantidadeProduzida = campo("QUANTIDADE_PRODUZIDA").AsFloat();
    s.faltaProduzir = campo("FALTA_PRODUZIR").AsFloat();
    return s;
}

QString FormataQuantidade(double valor) {
    return FormatarNumero(QStringLiteral("###,###,###,##0.000"), valor);
}

int QuantidadeMaximaEtiquetasMultiplas(double codigoEmpresa) {
    Query q(&ModuleDatabase());
    q.SetSQL(QStringList{QStringLiteral("SELECT /* 6447 */ P.QUANTIDADE_MAX_ETIQ_MULTIPLA"),
                         QStringLiteral("  FROM ZORVA_PCP.PARAMETROS P"),
                         QStringLiteral(" WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA")});
    q.Bind(QStringLiteral("CODIGO_EMPRESA"), DataType::Integer, Value(static_cast<qint64>(codigoEmpresa)));
    q.Open();
    if (q.IsEmpty() || q.Fields(0).IsNull()) return 0;
    return static_cast<int>(q.Fields(0).AsInteger());
}

QString ExcessoQuantidade(int quantidade, int maximo) {
    if (maximo == 0 || quantidade <= maximo) return {};
    return QStringLiteral("A quantidade máxima de etiquetas múltiplas não pode exceder o valor de ") +
           QString::number(maximo) + QStringLiteral("!") + QStringLiteral("\r") +
           QStringLiteral("Este parâmetro está definido na guia Etiquetas.");
}

}  // namespace SaldoProducao
