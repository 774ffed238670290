// A scale frame's arrival to its weight on the station's screen: the station in production on a generic scale
// whose serial port is a pseudo-terminal, frames written one every 20 ms (a scale's usual pace), each with
// its own weight; the time from the write to the moment the gross weight caption shows it, less the scale's
// configured wait (TempoEspera, 0 and 100 ms). With a wait, the frames queue behind one another: each one is
// still shown its wait after it arrived, never later (the waits do not add up). Meanwhile a key typed into
// the product field is handled at once (key_p99_ms): the wait never blocks the screen.

#include "ModuloBench.h"

#include "DataModule.h"
#include "Mensagens.h"
#include "Module.h"
#include "Quadros.h"
#include "Sessao.h"
#include "U_ImpressaoEtiquetas.h"
#include "U_ImpressaoEtiquetasLogin.h"
#include "db/Query.h"

#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <map>

namespace {

struct Medida {
    std::vector<double> latencias;  // ms beyond the wait
    std::vector<double> teclas;     // ms from a key posted to it being handled
    int perdidos = 0;               // frames whose weight never showed
};

// Runs on the station form once it shows: production starts, frames go out, the captions are watched.
Medida mede(QWidget* estacao, int mestre, int espera, int quadros) {
    Medida m;
    auto* f = qobject_cast<TF_ImpressaoEtiquetas*>(estacao);
    if (!f) return m;
    f->B_ProducaoClick();
    f->Label5->setText(QStringLiteral("PICANHA BOVINA RESFRIADA"));
    f->estado.detalhesProdutoAbertos = true;
    const simbalanca::Formato formato = simbalanca::Formato::padrao(simbalanca::Protocolo::Generico);
    QElapsedTimer relogio;
    relogio.start();
    // Let the port settle with an empty scale.
    while (relogio.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    std::map<QString, double> enviado;  // caption text -> ms written
    std::map<QString, bool> visto;
    double proximo = static_cast<double>(relogio.nsecsElapsed()) / 1e6;
    int enviados = 0;
    double teclaEm = -1;
    struct Vigia final : QObject {
        std::function<void()> aoTeclar;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::KeyPress && aoTeclar) aoTeclar();
            return false;
        }
    } vigia;
    vigia.aoTeclar = [&] {
        if (teclaEm >= 0) m.teclas.push_back(static_cast<double>(relogio.nsecsElapsed()) / 1e6 - teclaEm);
        teclaEm = -1;
    };
    f->Edit2->installEventFilter(&vigia);
    const double fim = static_cast<double>(quadros) * 20.0 + espera + 1000.0;
    for (;;) {
        const double agora = static_cast<double>(relogio.nsecsElapsed()) / 1e6;
        if (enviados < quadros && agora >= proximo) {
            const double peso = 10.0 + 0.001 * (enviados + 1);
            const std::string q = simbalanca::quadro(formato, peso, true);
            if (::write(mestre, q.data(), q.size()) == static_cast<ssize_t>(q.size()))
                enviado[QString::number(peso, 'f', 3)] = static_cast<double>(relogio.nsecsElapsed()) / 1e6;
            ++enviados;
            proximo += 20.0;
            // Every fifth frame the operator also presses a key.
            if (enviados % 5 == 0 && teclaEm < 0) {
                teclaEm = static_cast<double>(relogio.nsecsElapsed()) / 1e6;
                QCoreApplication::postEvent(f->Edit2,
                                            new QKeyEvent(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier));
            }
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        const QString texto = f->lblPesoBruto->text().trimmed();
        if (auto it = enviado.find(texto); it != enviado.end() && !visto[texto]) {
            visto[texto] = true;
            m.latencias.push_back(static_cast<double>(relogio.nsecsElapsed()) / 1e6 - it->second - espera);
        }
        if (agora > fim || (enviados == quadros && static_cast<int>(visto.size()) == quadros)) break;
    }
    f->Edit2->removeEventFilter(&vigia);
    m.perdidos = quadros - static_cast<int>(visto.size());
    return m;
}

void QuadroAteTela(benchmark::State& state) {
    const int espera = static_cast<int>(state.range(0));
    int mestre = -1, escravo = -1;
    char nome[256] = {};
    termios raw{};
    cfmakeraw(&raw);
    if (openpty(&mestre, &escravo, nome, &raw, nullptr) != 0) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    qputenv("ZORVA_DEVICES_COM9", nome);
    bench::ModuloNaBase modulo(zdb::Backend::SQLite, true);
    // The simulator's generic frame: start 2, end 13, stability E at 2, weight at 3 (7 characters, 3
    // decimals); the wait under test.
    modulo.balancaDaEstacao(QStringLiteral("COM9"),
                            QStringLiteral(", descricao, inicio_string, fim_string, caracter_estab, posicoes_estab, "
                                           "posicoes_peso, tamanho_string, numero_decimais, "
                                           "utiliza_estabilizacao_balanca, tamanho_buffer, bits_segundos, "
                                           "bits_dados, bits_parada, sleep"),
                            QStringLiteral(", 'BALANÇA', 2, 13, 'E', 2, 3, 7, 3, 1, 10, 9600, 8, 1, :espera"),
                            [&](zdb::Query& i) { i.ParamByName(QStringLiteral("espera")).SetAsFloat(espera); });
    Mensagens::SetAnswerer([](const MessageRequest&) { return 1; });
    Medida total;
    for (auto _ : state) {
        Medida m;
        QTimer vigia;
        QObject::connect(&vigia, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == u"F_ImpressaoEtiquetas" && w->isVisible()) {
                    vigia.stop();
                    m = mede(w, mestre, espera, 200);
                    if (auto* sair = w->findChild<QAbstractButton*>(QStringLiteral("B_Sair"))) sair->click();
                    return;
                }
        });
        vigia.start(10);
        TF_ImpressaoEtiquetasLogin login;
        login.show();
        login.Edit2->setText(QStringLiteral("operador"));
        login.SpeedButton2->click();
        total.latencias.insert(total.latencias.end(), m.latencias.begin(), m.latencias.end());
        total.teclas.insert(total.teclas.end(), m.teclas.begin(), m.teclas.end());
        total.perdidos += m.perdidos;
        state.SetIterationTime(std::max(bench::percentil(m.latencias, 0.99), 0.0) / 1e3);
    }
    state.counters["frames"] = static_cast<double>(total.latencias.size());
    state.counters["lost"] = total.perdidos;
    state.counters["p50_ms_beyond_wait"] = bench::percentil(total.latencias, 0.50);
    state.counters["p99_ms_beyond_wait"] = bench::percentil(total.latencias, 0.99);
    state.counters["max_ms_beyond_wait"] =
        total.latencias.empty() ? 0 : *std::max_element(total.latencias.begin(), total.latencias.end());
    state.counters["key_p99_ms"] = bench::percentil(total.teclas, 0.99);
    Mensagens::SetAnswerer({});
    qunsetenv("ZORVA_DEVICES_COM9");
    ::close(mestre);
    ::close(escravo);
}

BENCHMARK(QuadroAteTela)->Arg(0)->Arg(100)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
