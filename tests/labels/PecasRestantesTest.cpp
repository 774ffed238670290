// The remaining pieces of a traced order (heads that entered against pieces already boxed), on both backends:
// a box taken out of production (reversed, or cancelled) no longer holds the pieces it had, so the operator
// can box them again.

#include "GeradorFixture.h"

#include "Validacao.h"

class PecasRestantes : public Gerador {};

TEST_P(PecasRestantes, ReversedAndCancelledBoxesGiveTheirPiecesBack) {
    // Ten heads weighed at deboning for the order, eight pieces boxed and still produced (factor 1): two
    // remain. Two more boxes of five pieces each were boxed and then taken out: one reversed, one cancelled.
    // The order's heads are these, not the demo's.
    exec(QStringLiteral("DELETE FROM zorva_pec.pesagem_desossa"));
    for (int i = 1; i <= 10; ++i)
        exec(QStringLiteral("INSERT INTO zorva_pec.pesagem_desossa (id_pesagem_desossa, id_ordem_producao, "
                            "sequencial_produto, peso) VALUES (%1, 1, 9, 80)")
                 .arg(100 + i));
    exec(QStringLiteral(
        "INSERT INTO zorva_pcp.lote_entrada (id_lote_entrada, numero_caixa, sequencial_produto, "
        "peso, id_tabela_pcp, id_item_tabela_pcp, quantidade) VALUES (810001, 'Q1', 1, 20, 101, 1, 8)"));
    exec(QStringLiteral(
        "INSERT INTO zorva_pcp.lote_entrada (id_lote_entrada, numero_caixa, sequencial_produto, "
        "peso, id_tabela_pcp, id_item_tabela_pcp, quantidade, estorno, cancelado) "
        "VALUES (810002, 'Q2', 1, 20, 101, 1, 5, 1, 1)"));
    exec(QStringLiteral(
        "INSERT INTO zorva_pcp.lote_entrada (id_lote_entrada, numero_caixa, sequencial_produto, "
        "peso, id_tabela_pcp, id_item_tabela_pcp, quantidade, cancelado) "
        "VALUES (810003, 'Q3', 1, 20, 101, 1, 5, 1)"));
    TEtiqueta e = caixa(1, 10);
    e.idItemTabelaPcp = Value(1.0);
    e.validaPcPrdRastreabilidade = true;
    e.qtdPC = 2;
    RunDeTeste cabe(e);
    ValidarEtiqueta(cabe);
    EXPECT_TRUE(cabe.validouEtq) << (cabe.mensagens.empty() ? "" : qPrintable(cabe.mensagens[0].texto));
    e.qtdPC = 3;
    RunDeTeste passa(e);
    ValidarEtiqueta(passa);
    ASSERT_EQ(passa.mensagens.size(), 1u);
    EXPECT_EQ(passa.mensagens[0].texto.toStdString(),
              QStringLiteral(
                  "Rastreabilidade Ativada para esta OP!\r\rQuantidade de Peças informada (3) ultrapassou a "
                  "quantidade restante possível(2) em Relação a Matéria Prima que Entrou na Produção!")
                  .toStdString());
}

INSTANTIATE_BOTH_BACKENDS(PecasRestantes);
