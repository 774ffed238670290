// Frames per second through each scale protocol routine, fed as the station's packet handler feeds them: a
// weighing cycle of the scale simulator (emptied, settling, stable, moving, emptied) played over and over.
// The network case cuts the same frames out of the byte stream first.

#include "ProtocolosBalanca.h"
#include "Quadros.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using simbalanca::Formato;
using simbalanca::Protocolo;

namespace {

TParametrizacaoPeriferico configuracao(Protocolo p) {
    TParametrizacaoPeriferico c;
    c.Parametrizado = true;
    c.TipoRotinaBalanca = QStringLiteral("F");
    c.CaracterInicio = 2;
    c.CaracterFim = 3;
    c.CaracterEstab = QStringLiteral("E");
    c.CaracterOsc = QStringLiteral("M");
    switch (p) {
        case Protocolo::Generico:
            c.TipoRotinaBalanca = QStringLiteral("G");
            c.CaracterFim = 13;
            c.PosicoesInicioEstab = 2;
            c.PosicoesInicioPeso = 3;
            c.TamanhoString = 7;
            c.NumeroDecimais = 3;
            c.UtilizaEstabilizacaoBalanca = 1;
            c.TamanhoBuffer = 10;
            break;
        case Protocolo::Toledo:
            c.Balanca = QStringLiteral("TOLEDO");
            c.NumeroDecimais = 2;
            break;
        case Protocolo::Lider:
            c.Balanca = QStringLiteral("LIDER");
            c.CaracterOsc = QStringLiteral("I");
            break;
        case Protocolo::LibraTek:
            c.Balanca = QStringLiteral("LIBRATEK");
            break;
        case Protocolo::Digitron:
            c.Balanca = QStringLiteral("DIGITRON");
            c.PosicoesInicioEstab = 2;
            c.PosicoesInicioPeso = 3;
            c.TamanhoString = 7;
            c.NumeroDecimais = 2;
            break;
    }
    return c;
}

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
    b.Configura(configuracao(p));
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
    TParametrizacaoPeriferico conf = configuracao(Protocolo::Generico);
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
