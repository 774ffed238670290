// A scheduled order's item closing under two stations, on both backends: the item's check and the box's row
// are written as one step holding the item (a row lock on the server; the embedded database's write
// transaction), so a closing item is passed by one box only, and the other station's box is refused.

#include "GeradorFixture.h"

#include "LoteEntrada.h"
#include "Validacao.h"
#include "db/Database.h"

#include <atomic>
#include <thread>

class ItemOrdem : public Gerador {
protected:
    // A box of the demo order 101's item 1 (product 1001) as the weighing screen hands it to its run.
    TEtiqueta caixaDoItem(double peso, const QString& numero) const {
        TEtiqueta e = caixa(1, 1);
        e.idItemTabelaPcp = Value(1.0);
        e.idTabelaPcp = Value(101.0);
        e.OrdemProducaoGenerica = true;  // a scheduled order
        e.validaTesteira = true;
        e.unidadeMedidaProduto = QStringLiteral("P");
        e.pesoLiquido = peso;
        e.numeroCaixa = numero;
        return e;
    }
    void caixaFeita(zdb::Database& db, int id, double peso) {
        Query q(&db);
        q.SetSQL(
            QStringLiteral("INSERT INTO zorva_pcp.lote_entrada (id_lote_entrada, numero_caixa, "
                           "sequencial_produto, peso, id_tabela_pcp, id_item_tabela_pcp, producao) VALUES "
                           "(:id, :numero, 1, :peso, 101, 1, 1)"));
        q.ParamByName(QStringLiteral("id")).SetAsFloat(id);
        q.ParamByName(QStringLiteral("numero"))
            .SetAsString(QStringLiteral("%1").arg(id, 9, 10, QLatin1Char('0')));
        q.ParamByName(QStringLiteral("peso")).SetAsFloat(peso);
        q.ExecSQL();
    }
};

// 50 kg planned, 40 kg made. The other station's 15 kg box takes the item past its plan (and closes it)
// while this station's 15 kg box is being written: this one waits for it, then finds the item closed.
TEST_P(ItemOrdem, TwoStationsPassAClosingItemWithOneBoxOnly) {
    exec(
        QStringLiteral("UPDATE zorva_pcp.item_tabela_pcp SET quantidade_produzir = 50, tolerancia = 0, "
                       "tipo_unidade_medida = 'P', situacao = 'A' WHERE id_item_tabela_pcp = 1"));
    caixaFeita(DataModule_Library->Database1, 900001, 40);
    auto outra = db().connect();
    zdb::Database dbB(QStringLiteral("outra"));
    dbB.AttachHandle(outra.get());
    qint64 pidA = 0;
    if (backend() == zdb::Backend::PostgreSQL) {
        Query q(&DataModule_Library->Database1);
        q.SetSQL(QStringLiteral("SELECT pg_backend_pid()"));
        q.Open();
        pidA = q.Fields(0).AsInteger();
    }
    std::atomic<bool> reservado{false};
    std::string erroB;
    ReservaItem reservaB;
    std::thread b([&] {
        try {
            zdb::Transaction tb(dbB);
            reservaB = ReservaItemOrdem(dbB, caixaDoItem(15, QStringLiteral("000900002")));
            caixaFeita(dbB, 900002, 15);
            reservado = true;
            if (backend() == zdb::Backend::PostgreSQL) {
                // This station waits for the item (its own lock request, not another test's on the server).
                Query espera(&dbB);
                espera.SetSQL(
                    QStringLiteral("SELECT count(*) FROM pg_locks WHERE NOT granted AND pid = :pid"));
                espera.ParamByName(QStringLiteral("pid")).SetAsInteger(pidA);
                QElapsedTimer t;
                t.start();
                for (;;) {
                    espera.Close();
                    espera.Open();
                    if (espera.Fields(0).AsInteger() > 0 || t.elapsed() > 20000) break;
                    QThread::msleep(10);
                }
            } else {
                QThread::msleep(300);  // this station waits to begin its write
            }
            tb.commit();
        } catch (const std::exception& ex) {
            erroB = ex.what();
            reservado = true;
        }
    });
    QElapsedTimer t;
    t.start();
    while (!reservado && t.elapsed() < 20000) QThread::msleep(5);
    RunDeTeste run(caixaDoItem(15, QStringLiteral("000900003")));
    const bool gravou = GravarCaixa(run);
    b.join();
    ASSERT_TRUE(erroB.empty()) << erroB;
    EXPECT_TRUE(reservaB.grava);
    EXPECT_TRUE(reservaB.itemEncerrado) << "the other station's box closed the item";
    EXPECT_FALSE(gravou);
    ASSERT_EQ(run.mensagens.size(), 1u);
    EXPECT_EQ(run.mensagens[0].texto, QStringLiteral("Item já concluído!"));
    EXPECT_EQ(
        contar(QStringLiteral("SELECT count(*) FROM zorva_pcp.lote_entrada WHERE id_item_tabela_pcp = 1")), 2)
        << "this station's box was not written";
    EXPECT_EQ(
        contar(QStringLiteral("SELECT sum(peso) FROM zorva_pcp.lote_entrada WHERE id_item_tabela_pcp = 1")),
        55);
}

// The item closes with the box that takes it past its plan, which is written; a reversed box is no
// production; a raw-material return that would pass the item is refused and ends its run.
TEST_P(ItemOrdem, TheBoxThatPassesThePlanClosesTheItem) {
    exec(
        QStringLiteral("UPDATE zorva_pcp.item_tabela_pcp SET quantidade_produzir = 50, tolerancia = 0, "
                       "tipo_unidade_medida = 'P', situacao = 'A' WHERE id_item_tabela_pcp = 1"));
    caixaFeita(DataModule_Library->Database1, 900001, 40);
    caixaFeita(DataModule_Library->Database1, 900002, 30);
    exec(QStringLiteral(
        "UPDATE zorva_pcp.lote_entrada SET estorno = 1, cancelado = 1 WHERE id_lote_entrada = 900002"));
    {
        RunDeTeste run(caixaDoItem(10, QStringLiteral("000900003")));
        EXPECT_TRUE(GravarCaixa(run)) << "40 + 10 is the plan, not past it";
        run.CancelarCaixaPendente(QStringLiteral("teste"));
    }
    EXPECT_EQ(
        contar(QStringLiteral("SELECT count(*) FROM zorva_pcp.item_tabela_pcp WHERE id_item_tabela_pcp = 1 "
                              "AND situacao = 'A'")),
        1);
    {
        TEtiqueta e = caixaDoItem(2, QStringLiteral("000900004"));
        e.etiquetaRetornoMateriaPrima = true;
        e.pesoRetornoMateriaPrima = 10;  // 12 kg still to label with this label's 2
        e.qtdEtiquetas = 6;
        e.iteracaoEtiquetas = 1;
        RunDeTeste run(e);
        EXPECT_THROW(GravarCaixa(run), FimDaExecucao);
        ASSERT_EQ(run.mensagens.size(), 1u);
        EXPECT_EQ(run.mensagens[0].texto,
                  QStringLiteral("Peso do retorno Matéria-Prima, ultrapassou o item programado na OP!"));
    }
    EXPECT_EQ(
        contar(QStringLiteral("SELECT count(*) FROM zorva_pcp.item_tabela_pcp WHERE id_item_tabela_pcp = 1 "
                              "AND situacao = 'C'")),
        1);
    EXPECT_EQ(contar(QStringLiteral(
                  "SELECT count(*) FROM zorva_pcp.lote_entrada WHERE numero_caixa = '000900004'")),
              0);
}

// Weights are added in grams: 0.2 + 32.2 + 17.6 kg is the plan of 50 kg exactly (in binary floating point
// it is a trifle more), so the box is made and the item stays open.
TEST_P(ItemOrdem, ABoxThatBringsTheItemExactlyToItsPlanDoesNotPassIt) {
    exec(
        QStringLiteral("UPDATE zorva_pcp.item_tabela_pcp SET quantidade_produzir = 50, tolerancia = 0, "
                       "tipo_unidade_medida = 'P', situacao = 'A' WHERE id_item_tabela_pcp = 1"));
    caixaFeita(DataModule_Library->Database1, 900001, 0.2);
    caixaFeita(DataModule_Library->Database1, 900002, 32.2);
    ReservaItem r;
    {
        zdb::Transaction t(DataModule_Library->Database1);
        r = ReservaItemOrdem(DataModule_Library->Database1, caixaDoItem(17.6, QStringLiteral("000900003")));
        t.commit();
    }
    EXPECT_TRUE(r.grava);
    EXPECT_FALSE(r.itemEncerrado);
    EXPECT_EQ(
        contar(QStringLiteral("SELECT count(*) FROM zorva_pcp.item_tabela_pcp WHERE id_item_tabela_pcp = 1 "
                              "AND situacao = 'A'")),
        1);
}

INSTANTIATE_BOTH_BACKENDS(ItemOrdem);
