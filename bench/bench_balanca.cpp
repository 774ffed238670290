// Frames per second through the scale frame processor, for a typical 18-character frame.

#include "RotinaBalanca.h"

#include <benchmark/benchmark.h>

namespace {

void Frames(benchmark::State& state) {
    TBalanca b;
    b.TamanhoBuffer = 18;
    b.PosicaoInicioPeso = 2;
    b.TamanhoPeso = 7;
    b.CasasDecimaisPeso = 3;
    b.PosicaoCaracterEstabilizacao = 10;
    b.CaracterPesoEstavel = QStringLiteral("S");
    b.UtilizaEstabilizacaoBalanca = 1;
    const QString frames[] = {QStringLiteral("+012.345 S      \r\n"), QStringLiteral("+012.350 M      \r\n")};
    int i = 0;
    for (auto _ : state) {
        b.processarString(frames[i++ & 1]);
        benchmark::DoNotOptimize(b.Peso);
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(Frames);

}  // namespace
