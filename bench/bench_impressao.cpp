// One 2 KB label to a network label printer: the capture printer on loopback, through the template
// sender (connect, write, close per label, as the station does).

#include "SaidaImpressora.h"

#include <benchmark/benchmark.h>

#include <QProcess>

namespace {

void LabelToNetworkPrinter(benchmark::State& state) {
    QProcess printer;
    printer.start(QStringLiteral(CAPTURA_BIN), {});  // keeps nothing: only the printer's side of the socket
    if (!printer.waitForStarted(5000) || !printer.waitForReadyRead(5000)) {
        state.SkipWithError("capture printer did not start");
        return;
    }
    const QString port = QStringLiteral("127.0.0.1:") + QString::fromUtf8(printer.readLine()).trimmed().section(u':', -1);
    QString label = QStringLiteral("^XA^CI28^FO50,50^A0N,40,40^FDPicanha Bovina Resfriada^FS");
    while (label.size() < 2045) label += QStringLiteral("^FO10,10^FDx^FS");
    label = label.left(2045) + QStringLiteral("^XZ");
    for (auto _ : state) EnviarParaPorta(label, port);
    printer.kill();
    printer.waitForFinished();
}

BENCHMARK(LabelToNetworkPrinter)->Unit(benchmark::kMicrosecond);

}  // namespace
