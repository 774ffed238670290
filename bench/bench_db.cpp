// The database layer's two everyday statements, as the station runs them (a query closed, bound and
// opened again for each use): a keyed single-row select and a single-row insert, on each backend. A durable
// insert on the embedded backend is bound by disk flushes, so next to it runs the cost of one flush
// (fdatasync, what SQLite uses) of a small file in the plant database's folder, and the insert reports how
// many such flushes it costs ("fsyncs"), from flushes timed between its own iterations.

#include "PlantDbTest.h"

#include "db/Query.h"

#include <benchmark/benchmark.h>

#include <QDir>

#include <chrono>

#include <fcntl.h>
#include <unistd.h>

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

// A small file next to the plant database's files, rewritten and flushed to disk.
class SmallFile {
public:
    explicit SmallFile(const QString& folder)
        : fd_(::open(QDir(folder).filePath(QStringLiteral("flush.bin")).toLocal8Bit().constData(),
                     O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
        if (fd_ >= 0) {
            write();
            ::fsync(fd_);
        }
    }
    ~SmallFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    SmallFile(const SmallFile&) = delete;
    SmallFile& operator=(const SmallFile&) = delete;
    bool ok() const { return fd_ >= 0; }
    bool write() {
        ++n_;
        return ::pwrite(fd_, &n_, sizeof n_, 0) == static_cast<ssize_t>(sizeof n_);
    }
    bool flush() { return ::fdatasync(fd_) == 0; }

private:
    int fd_;
    qint64 n_ = 0;
};

void SmallFileFlush(benchmark::State& state) {
    Fixture f;
    if (!prepare(state, zdb::Backend::SQLite, f)) return;
    SmallFile file(f.db->params().server);
    if (!file.ok()) return state.SkipWithError("cannot create the small file");
    for (auto _ : state) {
        if (!file.write() || !file.flush()) return state.SkipWithError("write or fdatasync failed");
    }
}

void SingleRowInsert(benchmark::State& state, zdb::Backend backend) {
    Fixture f;
    if (!prepare(state, backend, f)) return;
    zdb::Query q(f.database.get());
    // A row of a table the station writes (the automatic-production log), as the station.
    q.SetSQL(QStringLiteral(
        "INSERT INTO zorva_pcp.producao_automatica (id_producao_automatica, string_plc) VALUES (:id, :descricao)"));
    std::unique_ptr<SmallFile> file;
    if (backend == zdb::Backend::SQLite) file = std::make_unique<SmallFile>(f.db->params().server);
    using Clock = std::chrono::steady_clock;
    Clock::duration inserts{}, flushes{};
    static qint64 next = 1000000;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        q.ParamByName(QStringLiteral("id")).SetAsFloat(static_cast<double>(++next));
        q.ParamByName(QStringLiteral("descricao")).SetAsString(QStringLiteral("ETIQUETA CAIXA"));
        q.ExecSQL();
        inserts += Clock::now() - t0;
        if (file && file->ok()) {
            state.PauseTiming();
            file->write();
            const auto t1 = Clock::now();
            file->flush();
            flushes += Clock::now() - t1;
            state.ResumeTiming();
        }
    }
    if (flushes.count() > 0)
        state.counters["fsyncs"] = static_cast<double>(inserts.count()) / static_cast<double>(flushes.count());
}

BENCHMARK_CAPTURE(KeyedSelect, sqlite, zdb::Backend::SQLite)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(KeyedSelect, postgres, zdb::Backend::PostgreSQL)->Unit(benchmark::kMicrosecond);
BENCHMARK(SmallFileFlush)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(SingleRowInsert, sqlite, zdb::Backend::SQLite)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(SingleRowInsert, postgres, zdb::Backend::PostgreSQL)->Unit(benchmark::kMicrosecond);

}  // namespace
