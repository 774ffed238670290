// The database layer's two everyday statements, as the station runs them (a query closed, bound and
// opened again for each use): a keyed single-row select and a single-row insert, on each backend.

#include "PlantDbTest.h"

#include "db/Query.h"

#include <benchmark/benchmark.h>


namespace {

struct Fixture {
    std::unique_ptr<testsupport::FreshPlantDb> db;
    std::unique_ptr<zdb::Connection> conn;
    std::unique_ptr<zdb::Database> database;
};

bool prepare(benchmark::State& state, zdb::Backend backend, Fixture& f) {
    if (backend == zdb::Backend::PostgreSQL && !testsupport::postgresAvailable()) {
        state.SkipWithError("no PostgreSQL server (run scripts/bench)");
        return false;
    }
    f.db = std::make_unique<testsupport::FreshPlantDb>(backend);
    f.conn = f.db->connect();
    f.database = std::make_unique<zdb::Database>();
    f.database->AttachHandle(f.conn.get());
    return true;
}

void KeyedSelect(benchmark::State& state, zdb::Backend backend) {
    Fixture f;
    if (!prepare(state, backend, f)) return;
    zdb::Query q(f.database.get());
    q.SetSQL(QStringLiteral("SELECT descricao, peso_liquido FROM zorva_ven.produto WHERE sequencial_produto = :id"));
    qint64 i = 0;
    for (auto _ : state) {
        q.Close();
        q.ParamByName(QStringLiteral("id")).SetAsFloat(static_cast<double>(1 + (i++ % 4)));
        q.Open();
        benchmark::DoNotOptimize(q.FieldByName(QStringLiteral("peso_liquido")).AsFloat());
    }
}

void SingleRowInsert(benchmark::State& state, zdb::Backend backend) {
    Fixture f;
    if (!prepare(state, backend, f)) return;
    zdb::Query q(f.database.get());
    q.SetSQL(QStringLiteral("INSERT INTO zorva_ven.layout_exp (id_layout_exp, descricao) VALUES (:id, :descricao)"));
    static qint64 next = 1000000;
    for (auto _ : state) {
        q.ParamByName(QStringLiteral("id")).SetAsFloat(static_cast<double>(++next));
        q.ParamByName(QStringLiteral("descricao")).SetAsString(QStringLiteral("ETIQUETA CAIXA"));
        q.ExecSQL();
    }
}

BENCHMARK_CAPTURE(KeyedSelect, sqlite, zdb::Backend::SQLite)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(KeyedSelect, postgres, zdb::Backend::PostgreSQL)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(SingleRowInsert, sqlite, zdb::Backend::SQLite)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(SingleRowInsert, postgres, zdb::Backend::PostgreSQL)->Unit(benchmark::kMicrosecond);

}  // namespace
