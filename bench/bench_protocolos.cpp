// Frames per second through each scale protocol routine, fed as the station's packet handler feeds them: a
// weighing cycle of the scale simulator (emptied, settling, stable, moving, emptied) played over and over.
// The network case cuts the same frames out of the byte stream first.

#include "ProtocolosBalanca.h"
#include "ConfiguracaoSimulador.h"
#include "Quadros.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using simbalanca::Formato;
using simbalanca::Protocolo;

namespace {

std::vector<QString> ciclo(Protocolo p) {
    std::string erro;
    const Formato f = Formato::padrao(p);
    const auto passos = simbalanca::lerSequencia(
        "vazia:5,estabilizando:12.34:10,estavel:12.34:30,oscilando:12.34:5,oscilando:1:3,vazia:10", f, erro);
    std::vector<QString> r;
    simbalanca::Reprodutor rep(f, *passos, false);
    while (auto q = rep.proximo())
        r.push_back(QString::fromLatin1(q->data(), static_cast<qsizetype>(q->size())));
    return r;
}

ContextoPesagem contexto() {
    ContextoPesagem c;
    c.pesagemAtiva = true;
    c.parametrizado = true;
    c.detalhesAbertos = true;
    c.limite_peso = 3;
    c.descricaoProduto = QStringLiteral("PICANHA");
    c.p_tara = 0.5;
    return c;
}

void Quadros(benchmark::State& state, Protocolo p) {
    const std::vector<QString> quadros = ciclo(p);
    ProtocolosBalanca b;
    b.Configura(testsupport::configuracaoDoSimulador(p));
    const ContextoPesagem c = contexto();
    std::size_t i = 0;
    for (auto _ : state) {
        LeituraBalanca r = b.RecebePacote(quadros[i], c, 0);
        benchmark::DoNotOptimize(r);
        if (++i == quadros.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

// A network scale: each frame arrives as its own chunk of the stream (without the start character in the
// processor's positions).
void QuadrosRede(benchmark::State& state) {
    const std::vector<QString> quadros = ciclo(Protocolo::Generico);
    TParametrizacaoPeriferico conf = testsupport::configuracaoDoSimulador(Protocolo::Generico);
    conf.TamanhoBuffer = 9;
    conf.PosicoesInicioEstab = 1;
    conf.PosicoesInicioPeso = 2;
    ProtocolosBalanca b;
    b.Configura(conf);
    const ContextoPesagem c = contexto();
    std::size_t i = 0;
    for (auto _ : state) {
        LeituraBalanca r = b.RecebeSocket(quadros[i], c, 0);
        benchmark::DoNotOptimize(r);
        if (++i == quadros.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK_CAPTURE(Quadros, generico, Protocolo::Generico);
BENCHMARK_CAPTURE(Quadros, toledo, Protocolo::Toledo);
BENCHMARK_CAPTURE(Quadros, lider, Protocolo::Lider);
BENCHMARK_CAPTURE(Quadros, libratek, Protocolo::LibraTek);
BENCHMARK_CAPTURE(Quadros, digitron, Protocolo::Digitron);
BENCHMARK(QuadrosRede);

}  // namespace
