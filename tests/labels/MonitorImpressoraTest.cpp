// The network printer's state as the station watches it: the capture printer switched between the faults it
// can report while the monitor asks it every few hundred milliseconds.

#include "CapturePrinter.h"

#include "MonitorImpressora.h"
#include "RawTcp.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <functional>
#include <memory>
#include <vector>

using testsupport::CapturePrinter;
using Situacao = MonitorImpressora::Situacao;

namespace {

// Runs the event loop until `feito` holds or a generous time passes.
bool espera(const std::function<bool()>& feito, int ms = 15000) {
    QElapsedTimer t;
    t.start();
    while (!feito()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

class MonitorImpressoraTest : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("ZORVA_PRINTER_STATUS_INTERVAL_MS", "150");
        qputenv("ZORVA_PRINTER_STATUS_TIMEOUT_MS", "500");
        qputenv("ZORVA_PRINTER_CONNECT_TIMEOUT_MS", "1000");
        RawTcp::EsqueceSilenciosas();
    }
    void TearDown() override {
        for (const char* v : {"ZORVA_PRINTER_STATUS_INTERVAL_MS", "ZORVA_PRINTER_STATUS_TIMEOUT_MS",
                              "ZORVA_PRINTER_CONNECT_TIMEOUT_MS"})
            qunsetenv(v);
    }
};

}  // namespace

// Each fault the printer reports is seen while it lasts and clears when the printer is ready again; the
// queries leave no job and no broken connection at the printer.
TEST_F(MonitorImpressoraTest, EachReportedFaultIsSeenAndClears) {
    CapturePrinter printer;
    MonitorImpressora monitor;
    std::vector<MonitorImpressora::Leitura> vistas;
    QObject::connect(&monitor, &MonitorImpressora::Mudou,
                     [&](const MonitorImpressora::Leitura& l) { vistas.push_back(l); });
    monitor.DefinePorta(printer.address());
    ASSERT_TRUE(espera([&] { return monitor.Ultima().situacao == Situacao::Pronta; }))
        << "asked as soon as the port is set";
    EXPECT_EQ(monitor.Ultima().porta, printer.address());

    struct Caso {
        const char* status;
        QString motivo;
        bool RawTcp::Estado::*flag;
    };
    const std::vector<Caso> casos = {
        {"paper-out", QStringLiteral("A impressora está sem etiquetas!"), &RawTcp::Estado::semPapel},
        {"paused", QStringLiteral("A impressora está em pausa!"), &RawTcp::Estado::pausada},
        {"head-open", QStringLiteral("A cabeça da impressora está aberta!"), &RawTcp::Estado::cabecaAberta},
        {"ribbon-out", QStringLiteral("A impressora está sem fita!"), &RawTcp::Estado::semFita},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.status);
        ASSERT_TRUE(printer.command(QStringLiteral("status ") + QString::fromLatin1(c.status)));
        ASSERT_TRUE(espera([&] { return monitor.Ultima().situacao == Situacao::Falha; }))
            << "the fault is seen while the station is idle";
        EXPECT_EQ(monitor.Ultima().motivo, c.motivo);
        EXPECT_TRUE(monitor.Ultima().estado.*(c.flag));
        ASSERT_TRUE(printer.command(QStringLiteral("status ok")));
        ASSERT_TRUE(espera([&] { return monitor.Ultima().situacao == Situacao::Pronta; })) << "and clears";
        EXPECT_TRUE(monitor.Ultima().motivo.isEmpty());
    }
    // Only changes are reported: the new port (state unknown), its first reading and two per fault.
    ASSERT_EQ(vistas.size(), 2 + 2 * casos.size());
    EXPECT_EQ(vistas[0].situacao, Situacao::Desconhecida);
    EXPECT_EQ(vistas[1].situacao, Situacao::Pronta);
    EXPECT_EQ(printer.droppedCount(), 0) << "a status query is no broken job";
    EXPECT_EQ(printer.jobsBeforeMarker(), 0) << "a status query is no job";
}

// A printer that answered and then keeps quiet is in a fault it does not report; one that never answered
// (it does not report its state) stays unknown; one nobody listens on does not answer.
TEST_F(MonitorImpressoraTest, SilenceAndUnreachablePrinters) {
    {
        CapturePrinter calada({QStringLiteral("--status"), QStringLiteral("silent")});
        MonitorImpressora monitor;
        int leituras = 0;
        QObject::connect(&monitor, &MonitorImpressora::Mudou,
                         [&](const MonitorImpressora::Leitura&) { ++leituras; });
        monitor.DefinePorta(calada.address());
        ASSERT_TRUE(calada.command(QStringLiteral("status ok")));
        ASSERT_TRUE(espera([&] { return monitor.Ultima().situacao == Situacao::Pronta; }));
        ASSERT_TRUE(calada.command(QStringLiteral("status silent")));
        ASSERT_TRUE(espera([&] { return monitor.Ultima().situacao == Situacao::Falha; }));
        EXPECT_EQ(monitor.Ultima().motivo, QStringLiteral("A impressora não respondeu!"));
        EXPECT_TRUE(monitor.Ultima().calada);
        EXPECT_GE(leituras, 2);
    }
    {
        QString porta;
        {
            CapturePrinter foi;
            porta = foi.address();
        }
        MonitorImpressora monitor;
        monitor.DefinePorta(porta);
        ASSERT_TRUE(espera([&] { return monitor.Ultima().situacao == Situacao::NaoAtende; }));
        EXPECT_EQ(monitor.Ultima().motivo, QStringLiteral("A impressora não atende!"));
        EXPECT_EQ(monitor.Ultima().porta, porta);
    }
}

// Ports that are no network printer are never asked; a port changed while a query runs gets no reading of
// the old one.
TEST_F(MonitorImpressoraTest, OnlyNetworkPrintersAreAskedAndOnlyTheCurrentOne) {
    CapturePrinter semPapel({QStringLiteral("--status"), QStringLiteral("paper-out")});
    CapturePrinter boa;
    MonitorImpressora monitor;
    monitor.DefinePorta(semPapel.address());
    ASSERT_TRUE(espera([&] { return monitor.Ultima().situacao == Situacao::Falha; }));
    for (const QString& porta : {QStringLiteral("GENERIC"), QStringLiteral("COM1"), QStringLiteral("PRN")}) {
        monitor.DefinePorta(porta);
        EXPECT_EQ(monitor.Ultima().situacao, Situacao::Desconhecida) << qPrintable(porta);
        EXPECT_EQ(monitor.Ultima().porta, porta);
    }
    monitor.DefinePorta(semPapel.address());
    monitor.DefinePorta(boa.address());
    ASSERT_TRUE(espera([&] { return monitor.Ultima().situacao != Situacao::Desconhecida; }));
    EXPECT_EQ(monitor.Ultima().situacao, Situacao::Pronta);
    EXPECT_EQ(monitor.Ultima().porta, boa.address());
}
