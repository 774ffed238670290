// Shelf storage through the real station form, on both backends, with the scale simulator and the capture
// printer: the box of a product with free positions on its shelves is placed on them, the box of a product
// whose shelves are full goes to a loose-box shelf, a product without shelves (or a company that does not
// store its production) places nothing, and reversing a box frees its position.

#include "CaixasFixture.h"

using caixas::identifica;
using caixas::Modais;
using caixas::tecla;
using testsupport::MessageLog;

namespace {

class PrateleirasNaEstacao : public CaixasFixture {
protected:
    void SetUp() override {
        CaixasFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        comoDono(
            QStringLiteral("UPDATE zorva_pcp.parametro_usuario_estorno SET tipo_permissao_estorno = 'T', "
                           "forma_leitura = 'E' WHERE usuario = 'OPERADOR';"));
        // A loose-box shelf with two positions (no product).
        comoDono(
            QStringLiteral("INSERT INTO zorva_pcp.prateleira (id_prateleira, numero_prateleira, corredor, "
                           "sequencial_produto) "
                           "VALUES (9, 9, 9, NULL); "
                           "INSERT INTO zorva_pcp.item_prateleira (id_item_prateleira, id_prateleira, ordem, "
                           "id_lote_entrada) "
                           "VALUES (91, 9, 1, NULL), (92, 9, 2, NULL);"));
    }
    // The company stores (or not) its production on shelves; the demo line is a deboning line.
    void estocagem(int ativa) {
        comoDono(QStringLiteral("UPDATE zorva_pcp.parametros SET utiliza_estocagem_producao = %1 "
                                "WHERE codigo_empresa = 1;")
                     .arg(ativa));
    }
    // A shelf of the demo product 1001 with two positions; `ocupadas` of them already hold another box.
    void prateleiraDoProduto(int ocupadas) {
        comoDono(
            QStringLiteral("INSERT INTO zorva_pcp.prateleira (id_prateleira, numero_prateleira, corredor, "
                           "sequencial_produto) SELECT 1, 1, 1, sequencial_produto FROM zorva_ven.produto "
                           "WHERE codigo_produto = 1001; "
                           "INSERT INTO zorva_pcp.item_prateleira (id_item_prateleira, id_prateleira, ordem, "
                           "id_lote_entrada) VALUES (11, 1, 1, %1), (12, 1, 2, %2);")
                .arg(ocupadas >= 1 ? QStringLiteral("900001") : QStringLiteral("NULL"),
                     ocupadas >= 2 ? QStringLiteral("900002") : QStringLiteral("NULL")));
    }
    TF_ImpressaoEtiquetas* estacao(testsupport::CapturePrinter& impressora) {
        TF_ImpressaoEtiquetas* f = producao(impressora.address());
        if (f && !produto(f, QStringLiteral("1001"))) ADD_FAILURE() << "no product";
        return f;
    }
    // The positions holding this box ("" when none).
    QString posicoesDa(const QString& numero) {
        zdb::Query q(&DataModule_Library->Database1);
        q.SetSQL(QStringLiteral(
            "SELECT ip.id_item_prateleira FROM zorva_pcp.item_prateleira ip JOIN zorva_pcp.lote_entrada l "
            "ON l.id_lote_entrada = ip.id_lote_entrada WHERE l.numero_caixa = :n ORDER BY 1"));
        q.ParamByName(QStringLiteral("n")).SetAsString(numero);
        q.Open();
        QStringList r;
        for (; !q.Eof(); q.Next()) r << QString::number(q.Fields(0).AsInteger());
        return r.join(u',');
    }
    void nadaColocado() {
        testsupport::CapturePrinter impressora;
        TF_ImpressaoEtiquetas* f = estacao(impressora);
        ASSERT_NE(f, nullptr);
        const QString caixa = pesa(f, QStringLiteral("20.340"));
        ASSERT_FALSE(caixa.isEmpty());
        EXPECT_FALSE(f->estado.controla_prateleira);
        EXPECT_EQ(posicoesDa(caixa), QString());
        EXPECT_EQ(ocupadas(), 0);
    }
    qint64 ocupadas() {
        return contar(
            QStringLiteral("SELECT count(*) FROM zorva_pcp.item_prateleira WHERE id_lote_entrada IS NOT "
                           "NULL AND id_lote_entrada < 900000"));
    }
};

// Each box on its product's shelf, position after position; reversing one frees its position (the other
// box stays), and the next box takes the free position again.
TEST_P(PrateleirasNaEstacao, ACaixaVaiParaAPrateleiraDoProdutoEOEstornoLiberaAPosicao) {
    estocagem(1);
    prateleiraDoProduto(0);
    testsupport::CapturePrinter impressora;
    MessageLog log;
    TF_ImpressaoEtiquetas* f = estacao(impressora);
    ASSERT_NE(f, nullptr);
    const QString primeira = pesa(f, QStringLiteral("20.340"));
    ASSERT_FALSE(primeira.isEmpty());
    EXPECT_TRUE(f->estado.controla_prateleira);
    EXPECT_EQ(f->estado.tipo_prateleira, QStringLiteral("P"));
    EXPECT_EQ(posicoesDa(primeira), QStringLiteral("11"));
    const QString segunda = pesa(f, QStringLiteral("21.110"));
    ASSERT_FALSE(segunda.isEmpty());
    EXPECT_EQ(posicoesDa(segunda), QStringLiteral("12"));
    EXPECT_EQ(ocupadas(), 2) << "nothing on the loose-box shelf";
    for (const MessageRequest& r : log.shown) ADD_FAILURE() << "message: " << r.text.toStdString();
    log.shown.clear();
    {
        Modais m({identifica(primeira, QStringLiteral("2"))});
        tecla(f, Qt::Key_F11);
    }
    ASSERT_EQ(log.shown.size(), 1u);
    EXPECT_EQ(log.shown[0].text, QStringLiteral("Estorno de Etiqueta realizado com sucesso!"));
    EXPECT_EQ(posicoesDa(primeira), QString()) << "the reversed box left its position";
    EXPECT_TRUE(
        valor(QStringLiteral(
                  "SELECT id_lote_entrada FROM zorva_pcp.item_prateleira WHERE id_item_prateleira = 11"))
            .isNull());
    EXPECT_EQ(posicoesDa(segunda), QStringLiteral("12"));
    inicia(f);
    ASSERT_TRUE(produto(f, QStringLiteral("1001")));
    const QString terceira = pesa(f, QStringLiteral("19.870"));
    ASSERT_FALSE(terceira.isEmpty());
    EXPECT_EQ(posicoesDa(terceira), QStringLiteral("11")) << "the freed position is taken again";
}

// The product's shelves are full: the box goes to the loose-box shelf.
TEST_P(PrateleirasNaEstacao, ComAsPrateleirasDoProdutoCheiasACaixaVaiParaUmaPrateleiraAvulsa) {
    estocagem(1);
    prateleiraDoProduto(2);
    testsupport::CapturePrinter impressora;
    TF_ImpressaoEtiquetas* f = estacao(impressora);
    ASSERT_NE(f, nullptr);
    const QString caixa = pesa(f, QStringLiteral("20.340"));
    ASSERT_FALSE(caixa.isEmpty());
    EXPECT_EQ(f->estado.tipo_prateleira, QStringLiteral("A"));
    EXPECT_EQ(posicoesDa(caixa), QStringLiteral("91"));
    EXPECT_EQ(valor(QStringLiteral("SELECT id_lote_entrada FROM zorva_pcp.item_prateleira WHERE "
                                   "id_item_prateleira = 12"))
                  .toInt(),
              900002)
        << "the product's positions are as they were";
}

// No shelf of the product, or a company that does not store its production: nothing is placed, not even on
// the loose-box shelf.
TEST_P(PrateleirasNaEstacao, SemPrateleiraDoProdutoNadaEColocado) {
    estocagem(1);
    nadaColocado();
}

TEST_P(PrateleirasNaEstacao, SemEstocagemDaProducaoNadaEColocado) {
    estocagem(0);
    prateleiraDoProduto(0);
    nadaColocado();
}

}  // namespace

INSTANTIATE_BOTH_BACKENDS(PrateleirasNaEstacao);
