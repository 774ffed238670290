// Entering a product on a deboning station whose order has 10,000 boxes of history (each with two slaughter
// lots): the production day, the order search as product entry runs it (twice, the candidates rebuilt
// because the product alternates, the summary of this terminal's boxes each time), the production lot of
// the order item and its rules, the slaughter-lot panel (destination, raw-material lots, the last box's
// lots proposed) and the lots of the newest box in the summary. Reports the 50th and 99th percentile of the
// whole entry and the median of each statement run again alone. With ZORVA_BENCH_EXPLAIN=1 the PostgreSQL
// run prints the plan (EXPLAIN ANALYZE) of each statement with the binds it ran with.

#include "ModuloBench.h"

#include "DataModule.h"
#include "Module.h"
#include "RegrasLote.h"
#include "RegrasOrdem.h"
#include "Sessao.h"
#include "db/Query.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <map>
#include <stdexcept>

namespace {

using zdb::Query;
using zdb::Value;

constexpr int kCaixas = 10000;
const QString kTerminal = QStringLiteral("ESTACAO01");

void executa(zdb::Database& banco, const QString& sql, const std::vector<std::pair<QString, Value>>& binds = {}) {
    Query q(&banco);
    q.SetSQL(sql);
    for (const auto& [n, v] : binds) q.ParamByName(n).SetValue(v);
    q.ExecSQL();
}

// The history: boxes of both items of order 101 on this terminal, one a minute back from today, each with
// two slaughter lots of the order's raw material.
void historico(testsupport::FreshPlantDb& db) {
    // Written as the plant database's owner: a station writes only its own boxes.
    auto dono = db.connectOwner();
    zdb::Database banco(QStringLiteral("Dono"));
    banco.AttachHandle(dono.get());
    zdb::Transaction t(banco);
    executa(banco, QStringLiteral(
        "UPDATE zorva_pcp.item_tabela_pcp SET quantidade_produzir = 1000000 WHERE id_tabela_pcp = 101"));
    executa(banco,
        QStringLiteral("UPDATE zorva_pcp.tabela_pcp SET lote_abate_etiqueta = 1 WHERE id_tabela_pcp = 101"));
    // The home market wants the slaughter lot on the label.
    executa(banco, QStringLiteral(
        "UPDATE zorva_pec.destino_abate SET lote_abate_testeira = 1 WHERE id_destino_abate = 1"));
    executa(banco,
        QStringLiteral("INSERT INTO zorva_pcp.ordem_producao_lote (id_ordem_producao, id_lote_abate) VALUES "
                       "(1, 1), (1, 2)"));
    executa(banco,
        QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 FROM dual UNION ALL SELECT i + 1 FROM n WHERE i < :caixas) "
            "INSERT INTO zorva_pcp.lote_entrada (id_lote_entrada, numero_caixa, sequencial_produto, peso, "
            "id_tabela_pcp, "
            "id_item_tabela_pcp, producao, nome_terminal, data_etiqueta, data_producao, id_linha_producao) "
            "SELECT 100000 + i, '0' || (100000 + i), 1 + (i % 2), 20 + (i % 10) * 0.5, 101, 1 + (i % 2), 1, "
            ":terminal, "
            "add_days(trunc(sysdate()), -i / 1440.0), trunc(sysdate()), 1 FROM n"),
        {{QStringLiteral("caixas"), Value(kCaixas)}, {QStringLiteral("terminal"), Value(kTerminal)}});
    executa(banco, QStringLiteral(
        "INSERT INTO zorva_pcp.lote_entrada_lote_abate (id_lote_entrada_lote_abate, id_lote_entrada, "
        "id_lote_abate, "
        "quantidade_peca) SELECT id_lote_entrada * 2, id_lote_entrada, 1, 4 FROM zorva_pcp.lote_entrada "
        "WHERE id_lote_entrada >= 100000"));
    executa(banco, QStringLiteral(
        "INSERT INTO zorva_pcp.lote_entrada_lote_abate (id_lote_entrada_lote_abate, id_lote_entrada, "
        "id_lote_abate, "
        "quantidade_peca) SELECT id_lote_entrada * 2 + 1, id_lote_entrada, 2, 6 FROM zorva_pcp.lote_entrada "
        "WHERE id_lote_entrada >= 100000"));
    t.commit();
    // The statistics a server keeps after such a history (its owner gathers them).
    if (db.backend() == zdb::Backend::PostgreSQL) db.connectOwner()->executeScript(QStringLiteral("ANALYZE"));
}

struct Estacao {
    RegrasOrdem::OrdensProducao ordens;
    RegrasLote::LotesAbate lotes;
    RegrasOrdem::EstadoOrdem estado;
    RegrasOrdem::EntradaOrdem entrada;

    Estacao() {
        entrada.linha.idLinhaProducao = 1;
        entrada.linha.codigoEmpresa = 1;
        entrada.linha.tipoProcesso = QStringLiteral("D");
        entrada.linha.permiteSelecionarOp = Value(1);
        entrada.nomeTerminal = kTerminal;
    }

    std::map<std::string, std::vector<double>> passos;  // time of each step of the entry
    QElapsedTimer relogio;
    void marca(const char* passo) {
        passos[passo].push_back(static_cast<double>(relogio.nsecsElapsed()) / 1e6);
        relogio.restart();
    }

    // Product entry: what the station reads for a product, up to the lots of the newest box.
    void entra(const QString& produto) {
        relogio.start();
        entrada.diaProducao = RegrasOrdem::DiaProducaoAtual(1);
        entrada.textoProduto = produto;
        estado.codigo_produto_new = produto;
        marca("dia");
        RegrasOrdem::ResultadoOrdem r;
        for (int vez = 0; vez < 2; ++vez) {
            r = ordens.LocalizaOrdemProducao(produto, entrada, estado);
            entrada.comboHabilitado = r.comboHabilitado;
            marca(vez == 0 ? "ordem1" : "ordem2");
        }
        RegrasLote::EntradaBuscaLote e;
        e.codigoEmpresa = 1;
        e.origem = QStringLiteral("P");
        e.operacao = QStringLiteral("PR");
        e.usuario = QStringLiteral("OPERADOR");
        e.idTabelaPcpAtual = r.idTabelaPcp;
        e.detalhesAbertos = true;
        e.textoProduto = produto;
        e.idTabelaPcpDetalhes = Value(r.idTabelaPcp);
        e.idItemTabelaPcpDetalhes = Value(ordens.IdItemTabelaPcpAtual());
        const RegrasLote::LoteEscolhido lote = RegrasLote::BuscaLote(e);
        RegrasLote::AplicaLoteProducao(lote.numeroLote, 1);
        marca("lote");
        if (RegrasLote::LoteAbateExigido(true, Value(1), Value(1), Value())) {
            lotes.PreparaLoteAbateOrdem(r.idTabelaPcp);
            lotes.CarregaUltimoLoteAbate(produto, r.idTabelaPcp);
            if (!ordens.Q_Resumo.IsEmpty()) {
                ordens.Q_Resumo.First();
                lotes.AbreResumoLote(
                    ordens.Q_Resumo.FieldByName(QStringLiteral("ID_LOTE_ENTRADA")).AsFloat());
            }
        }
        if (r.idTabelaPcp != 101 || lote.numeroLote.isEmpty() ||
            ordens.Q_Resumo.RecordCount() != RegrasOrdem::kLinhasResumo ||
            lotes.Q_LoteAbate.RecordCount() != 2)
            throw std::runtime_error("the entry did not find the order, its lot, its summary and its lots");
    }
};

// One statement opened again with the binds it last ran with.
double reabre(Query& q, int vezes) {
    std::vector<double> t;
    for (int i = 0; i < vezes; ++i) {
        QElapsedTimer c;
        c.start();
        q.Close();
        q.Open();
        t.push_back(static_cast<double>(c.nsecsElapsed()) / 1e6);
    }
    return bench::percentil(t, 0.5);
}

void explica(const char* nome, Query& q) {
    Query e(&DataModule_Library->Database1);
    e.SetSQL(QStringLiteral("EXPLAIN (ANALYZE, BUFFERS) ") + q.SQLText());
    for (int i = 0; i < q.ParamCount(); ++i)
        e.Bind(q.Params(i).Name(), q.Params(i).GetDataType(), q.Params(i).GetValue());
    e.Open();
    std::fprintf(stderr, "---- %s\n", nome);
    for (e.First(); !e.Eof(); e.Next()) std::fprintf(stderr, "%s\n", qPrintable(e.Fields(0).AsString()));
}

void EntraProduto(benchmark::State& state, zdb::Backend backend) {
    if (!bench::backendDisponivel(state, backend)) return;
    bench::ModuloNaBase modulo(backend);
    historico(modulo.db);
    std::vector<double> tempos;
    std::map<std::string, double> passos;
    {
        Estacao estacao;
        estacao.entra(QStringLiteral("1002"));  // warm-up
        int vez = 0;
        for (auto _ : state) {
            QElapsedTimer c;
            c.start();
            estacao.entra(++vez % 2 ? QStringLiteral("1001") : QStringLiteral("1002"));
            const double ms = static_cast<double>(c.nsecsElapsed()) / 1e6;
            tempos.push_back(ms);
            state.SetIterationTime(ms / 1e3);
        }
        // Each statement of the entry alone.
        RegrasOrdem::OrdensProducao& o = estacao.ordens;
        RegrasLote::LotesAbate& l = estacao.lotes;
        const std::vector<std::pair<const char*, Query*>> consultas = {
            {"Q_OrdemProducaoDefault", &o.Q_OrdemProducaoDefault},
            {"Q_OrdemProducao", &o.Q_OrdemProducao},
            {"Q_Resumo", &o.Q_Resumo},
            {"Q_LoteAbateOrdemProducao", &l.Q_LoteAbateOrdemProducao},
            {"Q_UltimoLoteInformado", &l.Q_UltimoLoteInformado},
            {"Q_ResumoLote", &l.Q_ResumoLote}};
        for (const auto& [nome, q] : consultas) passos[nome] = reabre(*q, 20);
        for (const auto& [nome, t] : estacao.passos) passos["passo_" + nome] = bench::percentil(t, 0.5);
        if (backend == zdb::Backend::PostgreSQL && qEnvironmentVariableIntValue("ZORVA_BENCH_EXPLAIN") == 1)
            for (const auto& [nome, q] : consultas) explica(nome, *q);
    }
    state.counters["p50_ms"] = bench::percentil(tempos, 0.50);
    state.counters["p99_ms"] = bench::percentil(tempos, 0.99);
    for (const auto& [nome, ms] : passos) state.counters[nome + "_ms"] = ms;
}

BENCHMARK_CAPTURE(EntraProduto, sqlite, zdb::Backend::SQLite)
    ->Iterations(200)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(EntraProduto, postgres, zdb::Backend::PostgreSQL)
    ->Iterations(200)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
