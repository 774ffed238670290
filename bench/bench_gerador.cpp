// Label runs of 100 labels end to end on each backend: checks, box number, box row, render, and the label
// to the capture printer over loopback, with the confirmation flash set to 0. Reports labels per second and
// the 50th and 99th percentile of the time per label (measured between the run's progress steps).

#include "ModuloBench.h"

#include "DataModule.h"
#include "GeradorEtiqueta.h"
#include "Module.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QProcess>

#include <algorithm>

namespace {

// Receives the label run's progress. Each forward step of the position counts as one label done,
// and the ms since the previous step (or since DefinirMaximo restarted the clock) is stored in
// porEtiqueta.
class Cronometro final : public IBarraProgresso {
public:
    QElapsedTimer relogio;
    std::vector<double> porEtiqueta;
    qint64 ultimo = 0;
    int posicao = 0;
    void DefinirMaximo(int) override {
        relogio.start();
        ultimo = 0;
    }
    // Only a higher position records a time, so positions 1, 2, 2, 3 give three times; a repeated
    // or lower position is stored but adds none.
    void DefinirPosicao(int p) override {
        if (p > posicao) {
            const qint64 agora = relogio.nsecsElapsed();
            porEtiqueta.push_back(static_cast<double>(agora - ultimo) / 1e6);
            ultimo = agora;
        }
        posicao = p;
    }
    int Posicao() const override { return posicao; }
};

void Run100(benchmark::State& state, zdb::Backend backend) {
    if (backend == zdb::Backend::PostgreSQL && !testsupport::postgresAvailable()) {
        state.SkipWithError("no PostgreSQL server (run scripts/bench)");
        return;
    }
    qputenv("ZORVA_STATION_CONFIRMATION_FLASH_MS", "0");
    QProcess printer;
    printer.start(QStringLiteral(CAPTURA_BIN), {});
    // The capture printer has to print a line before the run starts, because the next line takes
    // its port from that line.
    if (!printer.waitForStarted(5000) || !printer.waitForReadyRead(5000)) {
        state.SkipWithError("capture printer did not start");
        return;
    }
    const QString port = QStringLiteral("127.0.0.1:") + QString::fromUtf8(printer.readLine()).trimmed().section(u':', -1);
    bench::ModuloNaBase modulo(backend);
    int mensagens = 0;
    // Messages are counted rather than shown and are reported as "messages".
    MensagensEtiqueta::DefinirExibidor([&](const QString&, int, bool) { ++mensagens; });
    std::vector<double> todas;
    double segundos = 0;
    int etiquetas = 0;
    for (auto _ : state) {
        Cronometro cronometro;
        TEtiqueta e;
        e.sequencialProduto = 1;
        e.codigoProduto = QStringLiteral("1001");
        e.pesoLiquido = 20.5;
        e.qtdPC = 12;
        e.dataProducao = QDateTime::currentDateTime();
        e.dataValidade = e.dataProducao.addDays(90);
        e.numeroLote = 4711;
        e.idLinhaProducao = 1;
        e.idTabelaPcp = zdb::Value(101.0);
        e.idItemTabelaPcp = zdb::Value(1.0);
        e.codigoEmpresa = zdb::Value(1.0);
        e.nomeTerminal = QStringLiteral("BALANCA01");
        e.qtdEtiquetas = 100;
        e.validaTesteira = true;
        e.geraLoteEntrada = true;
        e.idLayoutImpressao = 10;
        e.portaImpressora = port;
        e.BarraProgressao = &cronometro;
        QElapsedTimer total;
        total.start();
        // The QPointer turns null once the run object is destroyed, so events are pumped until
        // then and a run that never finishes keeps this loop going.
        QPointer<TGeraEtiquetaTesteira> run = TGeraEtiquetaTesteira::CriarEtq(e, false);
        while (run) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        segundos += static_cast<double>(total.nsecsElapsed()) / 1e9;
        // Labels are counted from the recorded steps, not from qtdEtiquetas, so a run that stops
        // early lowers labels_per_s.
        etiquetas += static_cast<int>(cronometro.porEtiqueta.size());
        todas.insert(todas.end(), cronometro.porEtiqueta.begin(), cronometro.porEtiqueta.end());
    }
    state.counters["labels_per_s"] = segundos > 0 ? etiquetas / segundos : 0;
    // The percentiles pool the per-label times of every iteration.
    state.counters["p50_ms"] = bench::percentil(todas, 0.50);
    state.counters["p99_ms"] = bench::percentil(todas, 0.99);
    state.counters["messages"] = mensagens;
    // Cleared before returning because the handler refers to mensagens, which is local to this
    // function.
    MensagensEtiqueta::DefinirExibidor({});
    printer.kill();
    printer.waitForFinished();
}

BENCHMARK_CAPTURE(Run100, sqlite, zdb::Backend::SQLite)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Run100, postgres, zdb::Backend::PostgreSQL)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
