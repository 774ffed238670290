// The production balance of an order for a product (planned, produced, still to produce, with the order's
// contract and customer) and the company's limit of identical labels from one weighing: on the demo plant, on
// both backends.

#include "ModuleFixture.h"

#include "SaldoProducao.h"

#include <optional>

using SaldoProducao::ConsultaSaldo;
using SaldoProducao::Saldo;

class SaldoProducaoTest : public ModuleFixture {
protected:
    void SetUp() override {
        ModuleFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        DataModule_Library->SetEmpresa(1);
    }
    // A box row of the order item given; `producao` 0 is no production (it does not count).
    void caixa(int id, double seqProduto, double peso, double ordem, double item, int producao = 1) {
        exec(QStringLiteral(
                 "INSERT INTO zorva_pcp.lote_entrada (id_lote_entrada, numero_caixa, sequencial_produto, "
                 "peso, id_tabela_pcp, id_item_tabela_pcp, producao) VALUES (%1, 'S%1', %2, %3, %4, %5, %6)")
                 .arg(id)
                 .arg(seqProduto)
                 .arg(peso)
                 .arg(ordem)
                 .arg(item)
                 .arg(producao));
    }
};

// Order 112 counts product 1 in units (item 13, 200 planned), order 111 by weight (item 11, 20,000 kg
// planned). A unit item counts its boxes, a weight item sums their kilograms; boxes that are no production,
// or of another item or order, do not count. An order with both kinds for the product adds boxes and
// kilograms; an order without an item of the product has no balance.
TEST_P(SaldoProducaoTest, UnitItemsCountBoxesWeightItemsSumKilograms) {
    caixa(1, 1, 10.0, 112, 13);
    caixa(2, 1, 11.0, 112, 13);
    caixa(3, 1, 12.0, 112, 13);
    caixa(4, 1, 13.0, 112, 13, 0);
    caixa(5, 1, 10.5, 111, 11);
    caixa(6, 1, 20.25, 111, 11);
    caixa(7, 2, 99.0, 111, 12);
    caixa(8, 1, 50.0, 101, 1);
    struct Caso {
        const char* nome;
        double ordem;
        double produto;
        std::optional<double> planejado, produzido, falta;
    };
    const auto verifica = [](const std::vector<Caso>& casos) {
        ConsultaSaldo consulta;
        for (const Caso& c : casos) {
            SCOPED_TRACE(c.nome);
            const std::optional<Saldo> s = consulta.Atualiza(c.ordem, c.produto);
            ASSERT_EQ(s.has_value(), c.planejado.has_value());
            if (!s) {
                EXPECT_TRUE(consulta.Q_SaldoProducao.IsEmpty());
                continue;
            }
            EXPECT_EQ(s->idTabelaPcp, c.ordem);
            EXPECT_DOUBLE_EQ(s->quantidadeProduzir, *c.planejado);
            EXPECT_DOUBLE_EQ(s->quantidadeProduzida, *c.produzido);
            EXPECT_DOUBLE_EQ(s->faltaProduzir, *c.falta);
        }
    };
    verifica({
        {"units", 112, 1, 200.0, 3.0, 197.0},
        {"weight", 111, 1, 20000.0, 30.75, 19969.25},
        {"the other product of the weight order", 111, 2, 10000.0, 99.0, 9901.0},
        {"no item of the product", 111, 4, std::nullopt, std::nullopt, std::nullopt},
        {"no such order", 999, 1, std::nullopt, std::nullopt, std::nullopt},
    });
    // A second item of product 1 in order 111, counted in units: its two boxes add to the kilograms.
    exec(QStringLiteral(
        "INSERT INTO zorva_pcp.item_tabela_pcp (id_item_tabela_pcp, id_tabela_pcp, sequencial_produto, "
        "situacao, quantidade_produzir, tipo_unidade_medida) VALUES (90, 111, 1, 'A', 100, 'U')"));
    caixa(9, 1, 7.0, 111, 90);
    caixa(10, 1, 8.0, 111, 90);
    verifica({{"both kinds", 111, 1, 20100.0, 32.75, 20067.25}});
}

// The order's contract and the contract's customer, as "id - description"; an order for stock shows none.
TEST_P(SaldoProducaoTest, TheOrdersContractAndCustomerAreShownWhenItHasThem) {
    ConsultaSaldo consulta;
    std::optional<Saldo> s = consulta.Atualiza(101, 1);
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->contrato, QStringLiteral("31 - CONTRATO CORTES 2026"));
    EXPECT_EQ(s->cliente, QStringLiteral("501 - FRIGORÍFICO CLIENTE EXEMPLO LTDA"));
    s = consulta.Atualiza(111, 1);
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->contrato, QString());
    EXPECT_EQ(s->cliente, QString());
    // A contract without a customer.
    exec(QStringLiteral("INSERT INTO zorva_pcp.contrato (id_contrato, descricao) VALUES (32, 'ESTOQUE')"));
    exec(QStringLiteral("UPDATE zorva_pcp.tabela_pcp SET id_contrato = 32 WHERE id_tabela_pcp = 111"));
    s = consulta.Atualiza(111, 1);
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->contrato, QStringLiteral("32 - ESTOQUE"));
    EXPECT_EQ(s->cliente, QString());
}

// The company's limit: the demo company's 50; none (0) when it is 0, not set, or the company has no
// parameters.
TEST_P(SaldoProducaoTest, TheLimitOfMultipleLabelsIsZeroWhenNotSet) {
    EXPECT_EQ(SaldoProducao::QuantidadeMaximaEtiquetasMultiplas(1), 50);
    EXPECT_EQ(SaldoProducao::QuantidadeMaximaEtiquetasMultiplas(987), 0) << "no parameters row";
    exec(QStringLiteral(
        "UPDATE zorva_pcp.parametros SET quantidade_max_etiq_multipla = NULL WHERE codigo_empresa = 1"));
    EXPECT_EQ(SaldoProducao::QuantidadeMaximaEtiquetasMultiplas(1), 0);
    exec(QStringLiteral(
        "UPDATE zorva_pcp.parametros SET quantidade_max_etiq_multipla = 0 WHERE codigo_empresa = 1"));
    EXPECT_EQ(SaldoProducao::QuantidadeMaximaEtiquetasMultiplas(1), 0);
}

INSTANTIATE_BOTH_BACKENDS(SaldoProducaoTest);

// A quantity equal to the limit is accepted, one more is refused with the limit in the message; a limit of 0
// is none.
TEST(QuantidadeEtiquetasMultiplas, AQuantityAboveTheLimitIsRefused) {
    const QString acima = QStringLiteral(
        "A quantidade máxima de etiquetas múltiplas não pode exceder o valor de 20!\r"
        "Este parâmetro está definido na guia Etiquetas.");
    struct Caso {
        int quantidade, maximo;
        QString mensagem;
    };
    for (const Caso& c : {Caso{20, 20, {}}, Caso{21, 20, acima}, Caso{1, 20, {}}, Caso{0, 20, {}},
                          Caso{100000, 0, {}}, Caso{1, 0, {}}}) {
        SCOPED_TRACE(QStringLiteral("%1 of %2").arg(c.quantidade).arg(c.maximo).toStdString());
        EXPECT_EQ(SaldoProducao::ExcessoQuantidade(c.quantidade, c.maximo), c.mensagem);
    }
}
