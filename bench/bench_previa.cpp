// The label preview: drawing the demo carton label (text, a GS1-128 bar code) and the pallet label at 203,
// 300 and 600 dpi, and checking a label's GS1 bar codes before it is sent. The goal: a preview under 20 ms.

#include "PreviaEtiqueta.h"
#include "ValidacaoGs1.h"

#include <benchmark/benchmark.h>

#include <QByteArray>

namespace {

// Every coordinate and size passes through n. For example, ^PW812 becomes 1218 at 300 dpi (812 * 3
// / 2) and 2436 at 600 dpi. Any dpi other than 300 or 600 gets factor 1, so the label is left
// unscaled.
QByteArray caixa(int dpi) {
    const int f = dpi == 600 ? 3 : dpi == 300 ? 2 : 1;  // the demo layouts scale 1 : 1.5 : 3
    // The 1.5 step uses integer division, so odd values round down: 609 at 300 dpi gives 913.
    auto n = [&](int v) { return QByteArray::number(f == 1 ? v : f == 2 ? v * 3 / 2 : v * 3); };
    // The ^BY module width is 2 * f rather than n(2), so at 300 dpi the bars are 4 dots wide, not
    // 3.
    return "^XA^CI28^PW" + n(812) + "^LL" + n(609) + "\n^FO" + n(30) + "," + n(30) + "^A0N," + n(28) + "," +
           n(28) + "^FDFrigorífico Modelo Ltda - SIF 1234^FS\n^FO" + n(30) + "," + n(70) + "^A0N," + n(44) +
           "," + n(44) + "^FDPICANHA BOVINA RESFRIADA^FS\n^FO" + n(30) + "," + n(130) + "^A0N," + n(28) +
           "," + n(28) + "^FDCod. 1001   Caixa 000000123^FS\n^FO" + n(30) + "," + n(175) + "^A0N," + n(36) +
           "," + n(36) + "^FDPeso Liquido: 20,500 kg^FS\n^FO" + n(30) + "," + n(225) + "^A0N," + n(28) + "," +
           n(28) + "^FDProducao: 15/12/2026   Validade: 15/03/2027^FS\n^FO" + n(30) + "," + n(270) + "^A0N," +
           n(28) + "," + n(28) + "^FDLote: 004711^FS\n^FO" + n(60) + "," + n(320) + "^BY" +
           QByteArray::number(2 * f) + "^BCN," + n(140) +
           ",Y,N,N,D^FD(01)07891234500014(3103)020500(11)261215(21)000000123^FS\n^XZ";
}

// The ZPL and the renderer are built once outside the loop, so each iteration times only Desenhar
// for that dpi.
void Previa(benchmark::State& state, int dpi) {
    const QByteArray zpl = caixa(dpi);
    PreviaEtiqueta previa(dpi);
    for (auto _ : state) {
        QImage img = previa.Desenhar(zpl);
        benchmark::DoNotOptimize(img);
        // Any warning counts as a failure, like a null image, so the run is reported as an error
        // rather than timed as a good preview.
        if (img.isNull() || !previa.avisos().isEmpty()) state.SkipWithError("the label was not drawn");
    }
}

void PreviaComQrEDataMatrix(benchmark::State& state) {
    // The 203 dpi label has only one ^XZ, so replace puts the QR and DataMatrix fields just before
    // the end of the format. Unlike Previa, this run does not check the result.
    const QByteArray zpl =
        caixa(203).replace("^XZ",
                           "^FO600,30^BQN,2,4^FDQA,000000123 1001 20,500 15/12/2026^FS"
                           "^FO600,200^BXN,6,200,,,,_^FD_10107891234500014_11126121521000000123^FS^XZ");
    PreviaEtiqueta previa(203);
    for (auto _ : state) {
        QImage img = previa.Desenhar(zpl);
        benchmark::DoNotOptimize(img);
    }
}

// The label is built once, so each iteration times only the GS1 check of the 203 dpi label's bar
// code data.
void VerificaGs1(benchmark::State& state) {
    const QByteArray zpl = caixa(203);
    for (auto _ : state) benchmark::DoNotOptimize(VerificarCodigosGs1(zpl));
}

// Previews are reported in milliseconds to compare with the 20 ms goal; the GS1 check is in
// microseconds.
BENCHMARK_CAPTURE(Previa, demo_203dpi, 203)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Previa, demo_300dpi, 300)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Previa, demo_600dpi, 600)->Unit(benchmark::kMillisecond);
BENCHMARK(PreviaComQrEDataMatrix)->Unit(benchmark::kMillisecond);
BENCHMARK(VerificaGs1)->Unit(benchmark::kMicrosecond);

}  // namespace
