// main() of the benchmark programs: a Qt application object (offscreen with widgets), then Google Benchmark.

#include <benchmark/benchmark.h>

#ifdef ZORVA_BENCH_GUI
#include <QApplication>
using Aplicacao = QApplication;
#else
#include <QCoreApplication>
using Aplicacao = QCoreApplication;
#endif

int main(int argc, char** argv) {
#ifdef ZORVA_BENCH_GUI
    qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    Aplicacao app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
