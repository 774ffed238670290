// The production order and item the station chooses for a product, the order list behind the order combo,
// closing an item when its planned quantity is produced, the production summary and the product grid of a
// process station: on the demo plant, on both backends.

#include "ModuleFixture.h"

#include "RegrasOrdem.h"
#include "db/Database.h"

#include <QThread>
#include <QVariant>

#include <atomic>
#include <cmath>
#include <set>
#include <thread>

using namespace RegrasOrdem;
using zdb::Query;
using zdb::Value;

namespace {

using Binds = std::vector<std::pair<QString, Value>>;

// Builds a timestamp on the local calendar date, not the server clock that Relogio::DefineServidor
// sets. The tests use it as a fixed server time and as box label times.
QDateTime hoje(int h, int m) {
    return QDateTime(QDate::currentDate(), QTime(h, m));
}

}  // namespace

// Fixture for the order search. Each test gets a fresh OrdensProducao and a default EstadoOrdem,
// with company 1 selected. INSTANTIATE_BOTH_BACKENDS runs every TEST_P once per database backend.
class Ordens : public ModuleFixture {
protected:
    void SetUp() override {
        ModuleFixture::SetUp();
        // When the base fixture skipped or failed, ordens_ stays null and the company is not set.
        if (IsSkipped() || HasFatalFailure()) return;
        // Company 1 is selected before OrdensProducao is constructed. The rows the helpers insert
        // also use codigo_empresa 1.
        DataModule_Library->SetEmpresa(1);
        ordens_ = std::make_unique<OrdensProducao>();
    }
    void TearDown() override {
        // The order object and its queries are destroyed before the base fixture's teardown runs.
        ordens_.reset();
        ModuleFixture::TearDown();
    }
    // Writes go through ownerDatabase(), while um, coluna's queries and the readers use
    // DataModule_Library->Database1. Each name/value pair is bound by parameter name before
    // executing.
    void executa(const QString& sql, const Binds& binds) {
        Query q(&ownerDatabase());
        q.SetSQL(sql);
        for (const auto& [n, v] : binds) q.ParamByName(n).SetValue(v);
        q.ExecSQL();
    }
    // Returns the first column of the first row, or a null Value when the query finds no row.
    // Callers then get "" or 0 from toString/toInt.
    Value um(const QString& sql, const Binds& binds = {}) {
        Query q(&DataModule_Library->Database1);
        q.SetSQL(sql);
        for (const auto& [n, v] : binds) q.ParamByName(n).SetValue(v);
        q.Open();
        return q.IsEmpty() ? Value() : q.Fields(0).GetValue();
    }
    // Reads the named column of every row as a double, looking the field up by name for each row.
    // A closed query gives an empty vector, which is how tests compare a list that was not opened.
    std::vector<double> coluna(Query& q, const char* nome) {
        std::vector<double> out;
        if (!q.Active()) return out;
        for (int i = 0; i < q.RecordCount(); ++i)
            out.push_back(q.RowValue(i, q.FieldByName(QString::fromLatin1(nome)).Index()).toDouble());
        return out;
    }
    // The candidate order ids that OrdensProducao::GravaCandidatas stores in zorva.clausula_in
    // under chave 9. They come back in ascending order, whatever order the list shows them in.
    std::vector<double> candidatasGravadas() {
        Query q(&DataModule_Library->Database1);
        q.SetSQL(QStringLiteral("SELECT numero FROM zorva.clausula_in WHERE chave = 9 ORDER BY numero"));
        q.Open();
        return coluna(q, "numero");
    }
    // An order of a line scheduled for a day (null: generic), active and started, with one item.
    void ordem(int id, int linha, const QVariant& dia, int prioridade, int item, int produto,
               double quantidade = 1000, const char* unidade = "P") {
        // Header row: situacao 'A', company 1, operation 'PR'. A null day binds a null
        // data_programacao, which is how a generic order is made. The day is stored at midnight.
        executa(
            QStringLiteral("INSERT INTO zorva_pcp.tabela_pcp (id_tabela_pcp, id_linha_producao, descricao, "
                           "data_programacao, situacao, prioridade, codigo_empresa, operacao) "
                           "VALUES (:id, :linha, :descricao, :dia, 'A', :prioridade, 1, 'PR')"),
            {{QStringLiteral("id"), Value(id)},
             {QStringLiteral("linha"), Value(linha)},
             {QStringLiteral("descricao"), Value(QStringLiteral("OP %1").arg(id))},
             {QStringLiteral("dia"), dia.isNull() ? Value() : Value(QDateTime(dia.toDate(), QTime(0, 0)))},
             {QStringLiteral("prioridade"), Value(prioridade)}});
        // The history row reuses the order id as its own id through the single :id bind. Its
        // data_inicio of now is what makes the order count as started when production control
        // filters on history rows.
        executa(
            QStringLiteral("INSERT INTO zorva_pcp.historico_horas_tabela_pcp (id_historico_horas_tabela_pcp, "
                           "id_tabela_pcp, situacao, data_inicio) VALUES (:id, :id, 'A', sysdate())"),
            {{QStringLiteral("id"), Value(id)}});
        // The order's single item gets item priority 1, distinct from the order priority passed
        // in.
        novoItem(item, id, produto, 1, quantidade, unidade);
    }
    // sequencial_produto is the product's sequence, not its code: the tests pair sequence 1 with
    // code 1001, 2 with 1002 and 4 with 3001. Unit "P" plans a weight and "U" plans a count. The
    // item is always active ('A').
    void novoItem(int item, int ordemId, int produto, int prioridade, double quantidade = 1000,
                  const char* unidade = "P") {
        executa(
            QStringLiteral(
                "INSERT INTO zorva_pcp.item_tabela_pcp (id_item_tabela_pcp, id_tabela_pcp, "
                "sequencial_produto, situacao, quantidade_produzir, prioridade_producao, "
                "tipo_unidade_medida) VALUES (:item, :ordem, :produto, 'A', :qtd, :prioridade, :unidade)"),
            {{QStringLiteral("item"), Value(item)},
             {QStringLiteral("ordem"), Value(ordemId)},
             {QStringLiteral("produto"), Value(produto)},
             {QStringLiteral("qtd"), Value(quantidade)},
             {QStringLiteral("prioridade"), Value(prioridade)},
             {QStringLiteral("unidade"), Value(QString::fromLatin1(unidade))}});
    }
    // The box number is the id zero-padded to nine digits, e.g. 401 gives "000000401". producao 0
    // marks a box that is not production output. A null processo leaves id_processo null.
    void caixa(int id, int produto, int ordemId, int item, double peso, int producao = 1,
               const QString& terminal = QStringLiteral("ESTACAO01"), const QDateTime& quando = QDateTime(),
               const Value& processo = Value()) {
        // Without an explicit time the label gets today 08:00 plus id % 1000 seconds. For example,
        // box 5001 is stamped 08:00:01 and 5002 is stamped 08:00:02, so successive boxes have
        // distinct ascending times.
        executa(QStringLiteral(
                    "INSERT INTO zorva_pcp.lote_entrada (id_lote_entrada, numero_caixa, sequencial_produto, "
                    "peso, id_tabela_pcp, id_item_tabela_pcp, producao, nome_terminal, data_etiqueta, "
                    "id_processo) VALUES (:id, :n, :produto, :peso, :ordem, :item, :producao, :terminal, "
                    ":quando, :processo)"),
                {{QStringLiteral("id"), Value(id)},
                 {QStringLiteral("n"), Value(QStringLiteral("%1").arg(id, 9, 10, QLatin1Char('0')))},
                 {QStringLiteral("produto"), Value(produto)},
                 {QStringLiteral("peso"), Value(peso)},
                 {QStringLiteral("ordem"), Value(ordemId)},
                 {QStringLiteral("item"), Value(item)},
                 {QStringLiteral("producao"), Value(producao)},
                 {QStringLiteral("terminal"), Value(terminal)},
                 {QStringLiteral("quando"),
                  quando.isValid() ? Value(quando) : Value(hoje(8, 0).addSecs(id % 1000))},
                 {QStringLiteral("processo"), processo}});
    }
    // The station on a demo line as the login's line row gives it.
    EntradaOrdem entrada(int linha, const QString& produto) {
        // Reads company, process type and permite_selecionar_op from the line row. The line must
        // exist, since the fields are read without checking for an empty result.
        EntradaOrdem e;
        Query q(&DataModule_Library->Database1);
        q.SetSQL(QStringLiteral(
            "SELECT codigo_empresa, tipo_processo, permite_selecionar_op FROM zorva_pcp.linha_producao "
            "WHERE id_linha_producao = :id"));
        q.ParamByName(QStringLiteral("id")).SetValue(Value(linha));
        q.Open();
        e.linha.idLinhaProducao = linha;
        e.linha.codigoEmpresa = q.Fields(0).AsFloat();
        e.linha.tipoProcesso = q.Fields(1).AsString();
        e.linha.permiteSelecionarOp = q.Fields(2).GetValue();
        e.textoProduto = produto;
        // The production day comes from DiaProducaoAtual for company 1, so it follows whatever
        // server clock the test installed before calling this.
        e.diaProducao = DiaProducaoAtual(1);
        // The order combo starts enabled only when permite_selecionar_op is exactly 1. A null or 0
        // leaves it disabled.
        e.comboHabilitado = e.linha.permiteSelecionarOp.toDouble() == 1;
        e.nomeTerminal = QStringLiteral("ESTACAO01");
        return e;
    }
    // Product entry: the product just entered, then the order search for it, twice (before and after the
    // product checks, as product entry runs it). Reports a rebuild made by either.
    ResultadoOrdem entra(EntradaOrdem& e, const QString& produto) {
        // Both the entry text and codigo_produto_new are set before searching. The second call's
        // combo flag feeds back from the first, as the form would.
        e.textoProduto = produto;
        estado_.codigo_produto_new = produto;
        const ResultadoOrdem r1 = ordens_->LocalizaOrdemProducao(produto, e, estado_);
        e.comboHabilitado = r1.comboHabilitado;
        ResultadoOrdem r2 = ordens_->LocalizaOrdemProducao(produto, e, estado_);
        e.comboHabilitado = r2.comboHabilitado;
        // A second search for the same product keeps the stored candidates. Without OR-ing the
        // flags, the rebuild made by the first call would be lost.
        r2.reconstruiu = r1.reconstruiu || r2.reconstruiu;
        return r2;
    }

    // Owns the queries the tests inspect (Q_OrdemProducao, Q_OrdemProducaoDefault, Q_Resumo,
    // Q_SaldoProducao). It is recreated per test.
    std::unique_ptr<OrdensProducao> ordens_;
    // Carries the chosen order, item and product between searches. Tests that loop reset it so one
    // case's choice does not leak into the next.
    EstadoOrdem estado_;
};

// Pure date rule, no database. With a 06:00 start, 05:30, 05:59:59 and 00:00 belong to the
// previous day, while 06:00 and 23:59 belong to the same day. An empty start means the calendar
// day, and a 22:00 start puts 21:00 on the previous day.
TEST(OrdensDia, TheProductionDayStartsAtTheCompanysHour) {
    const QDate d(2026, 3, 10);
    struct Caso {
        QTime hora;
        const char* inicio;
        QDate dia;
    };
    for (const Caso& c : {Caso{QTime(5, 30), "06:00", d.addDays(-1)}, Caso{QTime(6, 0), "06:00", d},
                          Caso{QTime(5, 59, 59), "06:00", d.addDays(-1)},
                          Caso{QTime(0, 0), "06:00", d.addDays(-1)}, Caso{QTime(23, 59), "06:00", d},
                          Caso{QTime(5, 30), "", d}, Caso{QTime(21, 0), "22:00", d.addDays(-1)}}) {
        SCOPED_TRACE(c.hora.toString().toStdString() + " / " + c.inicio);
        EXPECT_EQ(DiaProducao(QDateTime(d, c.hora), QString::fromLatin1(c.inicio)), c.dia);
    }
}

TEST_P(Ordens, HalfPastFiveUsesThePreviousDaysOrdersAndSixTheCurrentDays) {
    const QDate d = QDate::currentDate();
    ordem(201, 1, d.addDays(-1), 5, 2011, 1);  // yesterday's order, low priority
    ordem(202, 1, d, 4, 2021, 1);              // today's order, low priority
    struct Caso {
        QTime hora;
        QDate dia;
        double ordem;
    };
    for (const Caso& c : {Caso{QTime(5, 30), d.addDays(-1), 201}, Caso{QTime(6, 0), d, 202}}) {
        SCOPED_TRACE(c.hora.toString().toStdString());
        // Replaces the server clock with a fixed time on today's date. The expected production day
        // then follows the 06:00 rule checked above.
        Relogio::DefineServidor([d, hora = c.hora] { return QDateTime(d, hora); });
        EXPECT_EQ(DiaProducaoAtual(1), c.dia);
        EntradaOrdem e = entrada(1, QStringLiteral("1001"));
        // Reset per case so the first case's chosen order does not count as already chosen in the
        // second.
        estado_ = EstadoOrdem();
        entra(e, QStringLiteral("1001"));
        EXPECT_EQ(estado_.vIdTabelaPcP, c.ordem)
            << "the production day's order comes before the higher priorities";
        // The production day's order is returned as the first row of the default list, with
        // "ordem" 1.
        EXPECT_EQ(ordens_->Q_OrdemProducaoDefault.FieldByName(QStringLiteral("ordem")).AsInteger(), 1);
        EXPECT_EQ(estado_.generica, 0);
        // Then every other active order up to today, by priority: the demo order 101 (priority 1) first.
        EXPECT_EQ(coluna(ordens_->Q_OrdemProducaoDefault, "id_tabela_pcp").at(1), 101);
    }
}

// Each line gets one order for today at priority 8 and one from three days ago at priority 2. This
// separates "production day first" from "priority first".
TEST_P(Ordens, ALineOfTypeINeverUsesTheDefaultOrders) {
    const QDate d = QDate::currentDate();
    // On each line: an order for the production day with a low priority and an older one with a high one.
    ordem(211, 5, d, 8, 2111, 4);
    ordem(212, 5, d.addDays(-3), 2, 2121, 4);
    ordem(213, 1, d, 8, 2131, 4);
    ordem(214, 1, d.addDays(-3), 2, 2141, 4);
    // At noon, today is the production day whatever the company start hour.
    Relogio::DefineServidor([] { return hoje(12, 0); });
    struct Caso {
        int linha;
        double ordem;
        bool prioridade;
        double lista;  // the order list's first order: by priority
    };
    for (const Caso& c : {Caso{5, 212, true, 212}, Caso{1, 213, false, 214}}) {
        SCOPED_TRACE(c.linha);
        estado_ = EstadoOrdem();
        EntradaOrdem e = entrada(c.linha, QStringLiteral("3001"));
        const ResultadoOrdem r = entra(e, QStringLiteral("3001"));
        EXPECT_FALSE(ordens_->Q_OrdemProducaoDefault.IsEmpty()) << "the default orders found the product";
        EXPECT_EQ(ordens_->Q_Prioridade_OP.Active(), c.prioridade);
        EXPECT_EQ(estado_.vIdTabelaPcP, c.ordem);
        EXPECT_EQ(r.idTabelaPcp, c.lista);
        EXPECT_TRUE(r.mensagem.isEmpty()) << r.mensagem.toStdString();
    }
}

TEST_P(Ordens, AGenericOrderIsFoundByPriorityAndListed) {
    // Product 1001 only in the demo's generic order 111 once its scheduled items are closed.
    exec(QStringLiteral(
        "UPDATE zorva_pcp.item_tabela_pcp SET situacao = 'C' WHERE id_item_tabela_pcp IN (1, 13)"));
    // With the scheduled items closed, the default list is empty. The search falls back to the
    // generic order and flags generica = 1.
    EntradaOrdem e = entrada(1, QStringLiteral("1001"));
    const ResultadoOrdem r = entra(e, QStringLiteral("1001"));
    EXPECT_TRUE(ordens_->Q_OrdemProducaoDefault.IsEmpty());
    EXPECT_EQ(estado_.vIdTabelaPcP, 111);
    EXPECT_EQ(estado_.generica, 1);
    // The stored candidates, the combo list and the combo key all agree on the generic order.
    EXPECT_EQ(candidatasGravadas(), std::vector<double>{111});
    EXPECT_EQ(coluna(ordens_->Q_OrdemProducao, "id_tabela_pcp"), std::vector<double>{111})
        << "the list keeps orders scheduled up to today and generic ones";
    EXPECT_EQ(r.chaveCombo.toDouble(), 111);
    EXPECT_EQ(r.idTabelaPcp, 111);
    EXPECT_TRUE(r.mensagem.isEmpty()) << "an order was found";
    // buscouProxima stays false because an order was found, so no next-order search was run.
    EXPECT_FALSE(r.buscouProxima);
}

TEST_P(Ordens, ALineThatDoesNotLetChooseOffersOnlyTheFirstItem) {
    // Product 1002 on the deboning line: the demo orders 101 (priority 1), 113 (2) and 115 (4); order 101 has
    // a second item of the product with a later item priority, and a closed one before it.
    novoItem(2001, 101, 2, 3);
    // Item 2002 gets item priority 0 and is then closed. The check below confirms that a closed
    // item never enters the list, even with the best priority.
    novoItem(2002, 101, 2, 0);
    exec(QStringLiteral(
        "UPDATE zorva_pcp.item_tabela_pcp SET situacao = 'C' WHERE id_item_tabela_pcp = 2002"));
    struct Caso {
        int permite;
        std::vector<double> ordens, itens;
        bool combo;
    };
    // With selection off, only the first item (order 101, item 2) is listed and the combo is
    // disabled. With selection on, every active item is listed: order 101 twice, item 2 before
    // item 2001 by item priority, then 113 and 115 by order priority.
    for (const Caso& c :
         {Caso{0, {101}, {2}, false}, Caso{1, {101, 101, 113, 115}, {2, 2001, 14, 16}, true}}) {
        SCOPED_TRACE(c.permite);
        // The line row is updated before entrada() reads it, so the combo flag matches the case.
        exec(QStringLiteral(
                 "UPDATE zorva_pcp.linha_producao SET permite_selecionar_op = %1 WHERE id_linha_producao = 1")
                 .arg(c.permite));
        estado_ = EstadoOrdem();
        EntradaOrdem e = entrada(1, QStringLiteral("1002"));
        const ResultadoOrdem r = entra(e, QStringLiteral("1002"));
        EXPECT_EQ(coluna(ordens_->Q_OrdemProducao, "id_tabela_pcp"), c.ordens);
        EXPECT_EQ(coluna(ordens_->Q_OrdemProducao, "id_item_tabela_pcp"), c.itens);
        EXPECT_EQ(r.comboHabilitado, c.combo);
        EXPECT_EQ(r.chaveCombo.toDouble(), 101);
        // Either way the state takes the list's first item.
        EXPECT_EQ(estado_.id_item_tabela_pcp_new, QStringLiteral("2"));
        // The combo text is "<order id> - <description>".
        EXPECT_EQ(ordens_->Q_OrdemProducao.FieldByName(QStringLiteral("descricao")).AsString(),
                  QStringLiteral("101 - OP DESOSSA DIÁRIA"));
    }
}

TEST_P(Ordens, TheChosenOrderStaysChosenWhileItIsStillACandidate) {
    // Adding a rump-cap item (product 1) to order 113 makes 113 a candidate for both products.
    novoItem(2003, 113, 1, 2);  // the export order also makes the rump cap
    EntradaOrdem e = entrada(1, QStringLiteral("1002"));
    entra(e, QStringLiteral("1002"));
    EXPECT_EQ(coluna(ordens_->Q_OrdemProducao, "id_tabela_pcp"), (std::vector<double>{101, 113, 115}));
    // The operator chooses the export order; the rump cap is made in it too: it stays chosen.
    ASSERT_TRUE(ordens_->EscolheOrdem(113));
    ResultadoOrdem r = entra(e, QStringLiteral("1001"));
    EXPECT_TRUE(r.reconstruiu);
    // Entering 1001 rebuilds the list as 101, 113, 112, and the chosen 113 stays on the combo.
    // IdItemTabelaPcpAtual gives 113's own rump-cap item 2003, while the state keeps the list's
    // first item.
    EXPECT_EQ(coluna(ordens_->Q_OrdemProducao, "id_tabela_pcp"), (std::vector<double>{101, 113, 112}));
    EXPECT_EQ(r.chaveCombo.toDouble(), 113);
    EXPECT_EQ(ordens_->IdItemTabelaPcpAtual(), 2003);
    EXPECT_EQ(estado_.id_item_tabela_pcp_new, QStringLiteral("1")) << "the list's first item all the same";
    // An order that is no candidate for the next product: the first one.
    r = entra(e, QStringLiteral("1002"));
    ASSERT_TRUE(ordens_->EscolheOrdem(115));
    // 115 has no rump-cap item, so it is not a candidate for 1001 and the combo falls back to the
    // list's first order, 101.
    r = entra(e, QStringLiteral("1001"));
    EXPECT_EQ(r.chaveCombo.toDouble(), 101);
}

TEST_P(Ordens, TheSameProductTwiceKeepsTheCandidatesADifferentOneRebuildsThem) {
    EntradaOrdem e = entrada(1, QStringLiteral("1002"));
    ResultadoOrdem r = entra(e, QStringLiteral("1002"));
    // The first entry of a product always rebuilds. The candidates are stored ascending.
    EXPECT_TRUE(r.reconstruiu);
    EXPECT_EQ(candidatasGravadas(), (std::vector<double>{101, 113, 115}));
    // A new order for the product does not count until the product changes.
    ordem(221, 1, QDate(2026, 1, 1), 0, 2211, 2);
    // Same product again: no rebuild, so the stored candidates and the combo list stay as they
    // were. The fresh search still picks 221 (order priority 0) for the state.
    r = entra(e, QStringLiteral("1002"));
    EXPECT_FALSE(r.reconstruiu);
    EXPECT_EQ(candidatasGravadas(), (std::vector<double>{101, 113, 115}));
    EXPECT_EQ(coluna(ordens_->Q_OrdemProducao, "id_tabela_pcp"), (std::vector<double>{101, 113, 115}));
    EXPECT_EQ(estado_.vIdTabelaPcP, 221) << "the search itself sees it";
    // A product change rebuilds from scratch, giving 1001's candidates 101 and 112.
    r = entra(e, QStringLiteral("1001"));
    EXPECT_TRUE(r.reconstruiu);
    EXPECT_EQ(candidatasGravadas(), (std::vector<double>{101, 112}));
    // Back on 1002, the rebuild now includes 221. The list orders it first by priority, while the
    // stored candidates stay ascending.
    r = entra(e, QStringLiteral("1002"));
    EXPECT_TRUE(r.reconstruiu);
    EXPECT_EQ(candidatasGravadas(), (std::vector<double>{101, 113, 115, 221}));
    EXPECT_EQ(coluna(ordens_->Q_OrdemProducao, "id_tabela_pcp"), (std::vector<double>{221, 101, 113, 115}));
    // 101 was shown for 1001 and is still a candidate for 1002, so it stays selected rather than
    // jumping to 221.
    EXPECT_EQ(r.chaveCombo.toDouble(), 101) << "the order shown before is still a candidate";
}

TEST_P(Ordens, ProductionControlKeepsOnlyStartedOrders) {
    // The export order was started and is paused; 115 was never started.
    exec(
        QStringLiteral("INSERT INTO zorva_pcp.historico_horas_tabela_pcp (id_historico_horas_tabela_pcp, "
                       "id_tabela_pcp, situacao, data_inicio) VALUES (90, 113, 'S', '2026-01-01 06:00:00')"));
    // With production control off, every active order is kept. With it on, an order needs a
    // history row: 113's paused row counts, while 115, with none, is dropped.
    struct Caso {
        int controle;
        std::vector<double> ordens;
    };
    for (const Caso& c : {Caso{0, {101, 113, 115}}, Caso{1, {101, 113}}}) {
        SCOPED_TRACE(c.controle);
        // The parameter is updated before the search reads it, and estado_ is reset so each case
        // searches from scratch.
        exec(
            QStringLiteral("UPDATE zorva_pcp.parametros SET utiliza_controle_producao = %1").arg(c.controle));
        estado_ = EstadoOrdem();
        EntradaOrdem e = entrada(1, QStringLiteral("1002"));
        entra(e, QStringLiteral("1002"));
        EXPECT_EQ(coluna(ordens_->Q_OrdemProducaoDefault, "id_tabela_pcp"), c.ordens);
        // The default list and the stored candidates both follow the filter.
        EXPECT_EQ(candidatasGravadas(), c.ordens);
    }
}

TEST_P(Ordens, NoActiveOrderForTheProduct) {
    EntradaOrdem e = entrada(1, QStringLiteral("9001"));
    const ResultadoOrdem r = entra(e, QStringLiteral("9001"));
    EXPECT_EQ(r.mensagem, QStringLiteral("Não existe Ordem de Produção ativa para o Produto 9001!"));
    // On failure the search disables the buttons and clears the internal label, then runs the
    // next-order search, which also finds nothing. The state records -1, the combo key is null and
    // the result id is 0.
    EXPECT_TRUE(r.desabilitaBotoes);
    EXPECT_TRUE(r.limpaEtiquetaInterna);
    EXPECT_TRUE(r.buscouProxima);
    EXPECT_FALSE(r.proxima.encontrada);
    EXPECT_EQ(estado_.vIdTabelaPcP, -1);
    EXPECT_TRUE(r.chaveCombo.isNull());
    EXPECT_EQ(r.idTabelaPcp, 0);
}

TEST_P(Ordens, AnOrderMadeInactiveIsReportedWhenTheProductIsEnteredAgain) {
    EntradaOrdem e = entrada(1, QStringLiteral("1001"));
    ResultadoOrdem r = entra(e, QStringLiteral("1001"));
    EXPECT_TRUE(r.mensagem.isEmpty());
    EXPECT_FALSE(r.desabilitaEstornos);
    // The order is made inactive between two entries of the same product.
    exec(QStringLiteral("UPDATE zorva_pcp.tabela_pcp SET situacao = 'I' WHERE id_tabela_pcp = 101"));
    // No rebuild, yet the previously chosen default is re-checked and reported as inactive with
    // its combo text. The reversal buttons and the slaughter-date panel are disabled and hidden,
    // while the search itself moves on to the next active order, 112.
    r = entra(e, QStringLiteral("1001"));
    EXPECT_FALSE(r.reconstruiu);
    EXPECT_EQ(
        r.mensagem,
        QStringLiteral("A Ordem de Produção escolhida como padrão (101 - OP DESOSSA DIÁRIA) está Inativa! "));
    EXPECT_TRUE(r.desabilitaBotoes);
    EXPECT_TRUE(r.desabilitaEstornos);
    EXPECT_EQ(r.painelDataAbate, PainelDataAbate::Esconder);
    EXPECT_EQ(estado_.vIdTabelaPcP, 112) << "the search found the next active order";
}

TEST_P(Ordens, TheSlaughterDatePanelFollowsTheItemAndTheStartUpRight) {
    exec(
        QStringLiteral("UPDATE zorva_pcp.item_tabela_pcp SET data_abate = '2026-02-03 00:00:00' WHERE "
                       "id_item_tabela_pcp = 1"));
    // imprimir 1 shows the date only when the station allows it. Allowed or not, 1 never hides the
    // panel (Manter keeps it as it is). A value of 0 or null hides the panel. Only the Mostrar
    // case stores the flag and returns the item's date.
    struct Caso {
        Value imprimir;
        bool permite;
        PainelDataAbate painel;
        bool usa;
    };
    const std::vector<Caso> casos = {
        {Value(1), true, PainelDataAbate::Mostrar, true},
        {Value(1), false, PainelDataAbate::Manter, false},
        {Value(0), true, PainelDataAbate::Esconder, false},
        {Value(), true, PainelDataAbate::Esconder, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.imprimir.toString().toStdString() + (c.permite ? " allowed" : ""));
        // Bound as a Value so the null case writes SQL NULL rather than 0.
        executa(QStringLiteral("UPDATE zorva_pcp.item_tabela_pcp SET imprimir_data_abate_reprocesso = :v "
                               "WHERE id_item_tabela_pcp = 1"),
                {{QStringLiteral("v"), c.imprimir}});
        estado_ = EstadoOrdem();
        EntradaOrdem e = entrada(1, QStringLiteral("1001"));
        // Overrides the station's permission after entrada() builds it, since the line row does
        // not supply it.
        e.permiteDataAbate = c.permite;
        entra(e, QStringLiteral("1001"));
        // The product field entered again while it shows another product: the date goes to the panel.
        estado_.codigo_produto_new.clear();
        estado_.codigo_produto_old = QStringLiteral("1002");
        const ResultadoOrdem r = ordens_->LocalizaOrdemProducao(QStringLiteral("1001"), e, estado_);
        EXPECT_FALSE(r.reconstruiu);
        EXPECT_EQ(r.painelDataAbate, c.painel);
        EXPECT_EQ(estado_.v_imprime_data_abate_reprocesso, c.usa);
        EXPECT_EQ(r.dataAbate.isNull(), !c.usa);
        if (c.usa) {
            EXPECT_EQ(r.dataAbate.toDateTime(), QDateTime(QDate(2026, 2, 3), QTime(0, 0)));
        }
    }
}

TEST_P(Ordens, TheNextOrderOfAnEanCodeComesToTheForm) {
    // The supplier's EAN code of the rump cap, besides its own.
    exec(QStringLiteral(
        "INSERT INTO zorva_ven.produto_ean (id_produto_ean, sequencial_produto, codigo_empresa, padrao, "
        "codigo_ean) VALUES (60, 1, 1, '13', '7890000010016')"));
    // Records the next order passed to the callback and counts the calls.
    ProximaOrdem vista;
    int vezes = 0;
    EntradaOrdem e = entrada(1, QStringLiteral("7890000010016"));  // the supplier's code of the rump cap
    // The search is started with the EAN code rather than the product code, so it must resolve the
    // code to the product before searching.
    estado_.codigo_produto_new = QStringLiteral("7890000010016");
    const ResultadoOrdem r = ordens_->LocalizaOrdemProducao(QStringLiteral("7890000010016"), e, estado_,
                                                            [&](const ProximaOrdem& p) {
                                                                vista = p;
                                                                ++vezes;
                                                            });
    // The callback runs exactly once and receives order 101, item 1, with the product code 1001
    // rather than the EAN that was typed.
    EXPECT_EQ(vezes, 1);
    EXPECT_TRUE(r.buscouProxima);
    EXPECT_TRUE(vista.encontrada);
    EXPECT_EQ(vista.codigoProduto, QStringLiteral("1001"));
    EXPECT_EQ(vista.idTabelaPcp, 101);
    EXPECT_EQ(vista.idItemTabelaPcp, 1);
    EXPECT_EQ(estado_.vIdTabelaPcP, 101);
    // A product closed everywhere: nothing found, the form shows "Produto encerrado ...".
    exec(QStringLiteral("UPDATE zorva_pcp.item_tabela_pcp SET situacao = 'C' WHERE sequencial_produto = 1"));
    estado_ = EstadoOrdem();
    // Called directly after every item of product 1 is closed. It reports not found but still
    // resolves the product code, which the form shows next to the "closed" text.
    const ProximaOrdem p = ordens_->LocalizaProximaOrdem(e, estado_);
    EXPECT_FALSE(p.encontrada);
    EXPECT_EQ(p.codigoProduto, QStringLiteral("1001"));
    EXPECT_EQ(Textos::ProdutoEncerrado(),
              QStringLiteral("Produto encerrado e não existente em outra Ordem de Produção!"));
}

TEST_P(Ordens, AnItemClosesWhenItsPlannedWeightOrCountIsProduced) {
    // Each case adds an item on order 104 (100 kg or 3 units planned), writes its boxes, then
    // checks. The produced quantity sums only boxes with producao 1.
    struct Caso {
        const char* nome;
        int item, produto;
        const char* codigo;
        const char* unidade;
        std::vector<double> caixas;  // production boxes' weights; negative: a box not of production
        bool encerra;
        double produzida;
    };
    // Worked sums: 20.5 + 29.0 + 50.0 = 99.5 leaves the item open, while 20.5 + 29.5 + 50.0 = 100
    // closes it. With the non-production box, 50 + 49 = 99 (its 10 kg is ignored). The grams case
    // is 32.3 + 32.3 + 0.1 + 35.3 = 100.0 and closes. For units, 2 of 3 stays open and 3 of 3
    // closes.
    const std::vector<Caso> casos = {
        {"weight short", 301, 1, "1001", "P", {20.5, 29.0, 50.0}, false, 99.5},
        {"weight reached", 302, 1, "1001", "P", {20.5, 29.5, 50.0}, true, 100},
        {"weight with a non-production box", 303, 1, "1001", "P", {50, 49, -10}, false, 99},
        {"weight reached in grams", 306, 1, "1001", "P", {32.3, 32.3, 0.1, 35.3}, true, 100},
        {"units short", 304, 4, "3001", "U", {1, 1}, false, 2},
        {"units reached", 305, 4, "3001", "U", {1, 1, 1}, true, 3},
    };
    // Box ids start at 5001 and run across all cases, so every box has a distinct id, number and
    // label time.
    int caixaId = 5000;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const bool unidades = QLatin1String(c.unidade) == QLatin1String("U");
        novoItem(c.item, 104, c.produto, 5, unidades ? 3 : 100, c.unidade);
        // A negative weight is written as its absolute value with producao 0.
        for (double p : c.caixas) caixa(++caixaId, c.produto, 104, c.item, std::abs(p), p < 0 ? 0 : 1);
        // Arguments are the entered code, item id, product code, product sequence, unit and
        // current order id.
        const ItemProduzido r = VerificaQuantidadeProduzida(QString::fromLatin1(c.codigo), Value(c.item),
                                                            QString::fromLatin1(c.codigo), Value(c.produto),
                                                            QString::fromLatin1(c.unidade), 104);
        EXPECT_TRUE(r.verificado);
        EXPECT_DOUBLE_EQ(r.quantidadeProduzida, c.produzida);
        EXPECT_EQ(r.itemEncerrado, c.encerra);
        // The item row itself must move to 'C' when closed and stay 'A' otherwise.
        EXPECT_EQ(
            um(QStringLiteral("SELECT situacao FROM zorva_pcp.item_tabela_pcp WHERE id_item_tabela_pcp = :i"),
               {{QStringLiteral("i"), Value(c.item)}})
                .toString(),
            c.encerra ? QStringLiteral("C") : QStringLiteral("A"));
    }
    // Nothing without a product.
    EXPECT_FALSE(VerificaQuantidadeProduzida(QStringLiteral("  "), Value(301), QStringLiteral("1001"),
                                             Value(1), QStringLiteral("P"), 104)
                     .verificado);
}

TEST_P(Ordens, TheOrderClosingRoutineRunsAfterEveryCheckWithACurrentOrder) {
    // Both items of order 101 already closed elsewhere: the check closes nothing, the order closes all the
    // same.
    exec(QStringLiteral("UPDATE zorva_pcp.item_tabela_pcp SET situacao = 'C' WHERE id_tabela_pcp = 101"));
    const QString encerrada = QStringLiteral(
        "SELECT count(*) FROM zorva_pcp.tabela_pcp WHERE id_tabela_pcp = 101 "
        "AND data_encerramento IS NOT NULL");
    // With order id 0 there is no current order, so the closing routine is not run and
    // data_encerramento stays null.
    ItemProduzido r = VerificaQuantidadeProduzida(QStringLiteral("1001"), Value(1), QStringLiteral("1001"),
                                                  Value(1), QStringLiteral("P"), 0);
    EXPECT_FALSE(r.ordemVerificada);
    EXPECT_EQ(um(encerrada).toInt(), 0) << "no current order, no routine";
    // Item 1 is already closed, so the check closes nothing. The routine still runs for order 101
    // and records its closing date.
    r = VerificaQuantidadeProduzida(QStringLiteral("1001"), Value(1), QStringLiteral("1001"), Value(1),
                                    QStringLiteral("P"), 101);
    EXPECT_FALSE(r.itemEncerrado);
    EXPECT_TRUE(r.ordemVerificada);
    EXPECT_EQ(um(encerrada).toInt(), 1);
}

TEST_P(Ordens, TheSummaryShowsThisTerminalsBoxesNewestFirst) {
    // Box 403 is on another terminal and 404 belongs to another order, so neither should appear.
    caixa(401, 1, 101, 1, 20.1, 1, QStringLiteral("ESTACAO01"), hoje(8, 0));
    caixa(402, 2, 101, 2, 25.2, 1, QStringLiteral("ESTACAO01"), hoje(9, 30), Value(1));
    caixa(403, 1, 101, 1, 20.3, 1, QStringLiteral("ESTACAO02"), hoje(10, 0));
    caixa(404, 1, 102, 3, 18.4, 1, QStringLiteral("ESTACAO01"), hoje(11, 0));
    // Rows come newest label time first: 402 at 09:30, then 401 at 08:00. "hora" is HH:mm and the
    // product is shown by code (sequence 2 shows as 1002).
    ordens_->BuscaResumoProducao(101, QStringLiteral("ESTACAO01"), false, 0);
    EXPECT_EQ(coluna(ordens_->Q_Resumo, "id_lote_entrada"), (std::vector<double>{402, 401}));
    ordens_->Q_Resumo.First();
    EXPECT_EQ(ordens_->Q_Resumo.FieldByName(QStringLiteral("hora")).AsString(), QStringLiteral("09:30"));
    EXPECT_EQ(ordens_->Q_Resumo.FieldByName(QStringLiteral("codigo_produto")).AsString(),
              QStringLiteral("1002"));
    // With the flag true and 1, only box 402, the one written with id_processo 1, remains.
    ordens_->BuscaResumoProducao(101, QStringLiteral("ESTACAO01"), true, 1);
    EXPECT_EQ(coluna(ordens_->Q_Resumo, "id_lote_entrada"), (std::vector<double>{402}));
}

TEST_P(Ordens, TheProductGridCountsBoxesSortsAndKeepsTheSelectedProduct) {
    // Order 106 of the line with process steps: the rump cap without boxes, the striploin with two.
    exec(
        QStringLiteral("UPDATE zorva_pcp.item_tabela_pcp SET id_processo = 1, quantidade_produzir = 100, "
                       "tipo_unidade_medida = 'P' WHERE id_item_tabela_pcp = 5"));
    // Item 5 (product 1) and the new item 501 (product 2) both get process 1 and 100 kg planned.
    // Only 501 gets boxes.
    novoItem(501, 106, 2, 2, 100, "P");
    exec(QStringLiteral(
        "UPDATE zorva_pcp.item_tabela_pcp SET id_processo = 1 WHERE id_item_tabela_pcp = 501"));
    caixa(601, 2, 106, 501, 20.25);
    caixa(602, 2, 106, 501, 30);
    // A reference to the member, so each call below refreshes the same query that g reads.
    Query& g = ordens_->Q_SaldoProducao;
    ordens_->atualizarGridProdutosProcessos(106, 1, 0, QStringLiteral("ESTACAO01"),
                                            TOrdemProdutosProcesso::DESCRICAO);
    ASSERT_EQ(g.RecordCount(), 2);
    EXPECT_EQ(coluna(g, "codigo_produto"), (std::vector<double>{1002, 1001})) << "CONTRAFILÉ before PICANHA";
    EXPECT_EQ(coluna(g, "caixas"), (std::vector<double>{2, 0})) << "an item without boxes counts none";
    // 20.25 + 30 = 50.25 kg of 100 kg gives 50.25 percent. The text rounds to one decimal with a
    // comma, "50,3 / 100,0 KG". An item without boxes has 0 boxes and 0 percent.
    EXPECT_EQ(coluna(g, "percentual_produzido"), (std::vector<double>{50.25, 0}));
    g.First();
    EXPECT_EQ(g.FieldByName(QStringLiteral("descricao_percentual")).AsString(),
              QStringLiteral("50,3 / 100,0 KG"));
    g.Last();  // the operator is on the rump cap
    // Re-sorted by product code. The row the operator was on (1001) is still current after the
    // rebuild.
    ordens_->atualizarGridProdutosProcessos(106, 1, 0, QStringLiteral("ESTACAO01"),
                                            TOrdemProdutosProcesso::CODIGO_PRODUTO);
    EXPECT_EQ(coluna(g, "codigo_produto"), (std::vector<double>{1001, 1002}));
    EXPECT_EQ(g.FieldByName(QStringLiteral("codigo_produto")).AsString(), QStringLiteral("1001"));
    // Sorted by most produced, 1002 (50.25 kg) comes before 1001 (0 kg), and the cursor again
    // stays on 1001.
    ordens_->atualizarGridProdutosProcessos(106, 1, 0, QStringLiteral("ESTACAO01"),
                                            TOrdemProdutosProcesso::MAIS_PRODUZIDO);
    EXPECT_EQ(coluna(g, "codigo_produto"), (std::vector<double>{1002, 1001}));
    EXPECT_EQ(g.FieldByName(QStringLiteral("codigo_produto")).AsString(), QStringLiteral("1001")) << "kept";
    // "Minha Estação": only the products configured for this station; none here, the grid closes.
    ordens_->atualizarGridProdutosProcessos(106, 1, 1, QStringLiteral("ESTACAO01"),
                                            TOrdemProdutosProcesso::DESCRICAO);
    EXPECT_FALSE(g.Active());
    exec(QStringLiteral(
        "INSERT INTO zorva_pcp.parametro_balanca (id_parametro_balanca, codigo_empresa, estacao) "
        "VALUES (70, 1, 'ESTACAO01')"));
    exec(
        QStringLiteral("INSERT INTO zorva_pcp.linha_producao_proc_terminal (id_linha_producao_proc_term, "
                       "id_linha_producao, id_parametro_balanca, tipo) VALUES (71, 6, 70, 'S')"));
    exec(
        QStringLiteral("INSERT INTO zorva_pcp.linha_proc_terminal_produto (id_linha_proc_terminal_produto, "
                       "id_linha_producao_proc_term, sequencial_produto) VALUES (72, 71, 2)"));
    ordens_->atualizarGridProdutosProcessos(106, 1, 1, QStringLiteral("ESTACAO01"),
                                            TOrdemProdutosProcesso::DESCRICAO);
    EXPECT_EQ(coluna(g, "codigo_produto"), (std::vector<double>{1002}));
}

// The candidates are replaced while the shared connection is held: another thread's statement on it sees the
// old list or the new one, never a list being rebuilt.
TEST_P(Ordens, TheCandidateOrdersAreNeverSeenHalfRefilled) {
    // Two lists of different sizes, 60 and 90 ids, so any partial rewrite would show up as another
    // row count.
    std::vector<double> a(60), b(90);
    for (size_t i = 0; i < a.size(); ++i) a[i] = 1000 + static_cast<double>(i);
    for (size_t i = 0; i < b.size(); ++i) b[i] = 5000 + static_cast<double>(i);
    OrdensProducao::GravaCandidatas(a);
    std::atomic<bool> fim{false};
    std::set<qint64> vistos;
    // Counts the stored candidates in a loop on the shared connection until the writer is done.
    // vistos is only touched by this thread until join().
    std::thread leitor([&] {
        while (!fim) {
            Query q(&DataModule_Library->Database1);
            q.SetSQL(QStringLiteral("SELECT count(*) FROM zorva.clausula_in WHERE chave = 9"));
            q.Open();
            vistos.insert(q.Fields(0).AsInteger());
            QThread::yieldCurrentThread();
        }
    });
    // Even passes write b (90) and odd passes write a (60). The last pass (9) writes a, hence 60
    // at the end.
    for (int vez = 0; vez < 10; ++vez) OrdensProducao::GravaCandidatas(vez % 2 ? a : b);
    fim = true;
    leitor.join();
    for (const qint64 n : vistos) EXPECT_TRUE(n == 60 || n == 90) << "a reader saw " << n << " candidates";
    EXPECT_EQ(candidatasGravadas().size(), 60u);
}

// Registers every Ordens test once per backend.
INSTANTIATE_BOTH_BACKENDS(Ordens);
