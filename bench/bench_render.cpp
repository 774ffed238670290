// Rendering one label from each demo layout (the ZPL template and the record-and-field layout), on each
// backend, to a file port: layout query, binds, data SQL, placeholders or field expressions, print file,
// sending, and the layout's use recorded.

#include "ModuloBench.h"

#include "DataModule.h"
#include "LoteEntrada.h"
#include "Module.h"
#include "Renderizador.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

namespace {

class RunSilencioso final : public ExecucaoEtiqueta {
public:
    using ExecucaoEtiqueta::ExecucaoEtiqueta;
    QString ultima;
    void MostrarMensagem(const QString& texto, int, bool) override { ultima = texto; }
};

void Render(benchmark::State& state, zdb::Backend backend, int sequencial, double layout) {
    if (!bench::backendDisponivel(state, backend)) return;
    bench::ModuloNaBase modulo(backend);
    QTemporaryDir dir;
    TEtiqueta e;
    e.sequencialProduto = sequencial;
    e.pesoLiquido = 20.5;
    e.dataProducao = QDateTime(QDate(2026, 12, 15), QTime(14, 30));
    e.dataValidade = QDateTime(QDate(2027, 3, 15), QTime(0, 0));
    e.numeroCaixa = QStringLiteral("000000123");
    e.numeroLote = 4711;
    e.idLinhaProducao = 1;
    e.geraLoteEntrada = true;
    e.idLayoutImpressao = layout;
    e.portaImpressora = dir.filePath(QStringLiteral("porta.prn"));
    RunSilencioso run(e);
    try {
        GerarLoteEntrada(run);
        for (auto _ : state) {
            if (!ImprimirLayout(run, false)) throw FimDaExecucao();
        }
    } catch (const std::exception&) {
        state.SkipWithError(qPrintable(QStringLiteral("render failed: ") + run.ultima));
    }
}

BENCHMARK_CAPTURE(Render, template_sqlite, zdb::Backend::SQLite, 1, 10)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Render, template_postgres, zdb::Backend::PostgreSQL, 1, 10)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Render, records_sqlite, zdb::Backend::SQLite, 3, 20)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Render, records_postgres, zdb::Backend::PostgreSQL, 3, 20)->Unit(benchmark::kMicrosecond);

}  // namespace
