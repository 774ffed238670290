// A scale frame's arrival to its weight on the station's screen: the station in production on a generic scale
// whose serial port is a pseudo-terminal, frames written one every 20 ms (a scale's usual pace), each with
// its own weight; the time from the write to the moment the gross weight caption shows it, less the scale's
// configured wait (TempoEspera, 0 and 100 ms). With a wait, the frames queue behind one another: each one is
// still shown its wait after it arrived, never later (the waits do not add up). Meanwhile a key typed into
// the product field is handled at once (key_p99_ms): the wait never blocks the screen.
//
// RajadaAteTela: a burst of 200 frames in one write (a scale, or the network, that held them back), the
// newest with a weight of its own: the time from the write until the gross weight caption shows the newest
// frame's weight, on a serial scale (pseudo-terminal) and on a network scale (a TCP connection the station
// opened to the benchmark). Every frame of the burst is read; the newest decides the screen.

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
#include <QPointer>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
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
    modulo.balancaDaEstacao(
        QStringLiteral("COM9"),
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

// Bursts of 200 frames, each burst's newest frame a stable weight of its own; the ms from the write until
// the caption shows it.
std::vector<double> mideRajadas(QWidget* estacao, const std::function<void(const std::string&)>& envia,
                                const std::function<bool()>& pronto, const simbalanca::Formato& formato,
                                int rajadas) {
    std::vector<double> r;
    auto* f = qobject_cast<TF_ImpressaoEtiquetas*>(estacao);
    if (!f) return r;
    f->B_ProducaoClick();
    f->Label5->setText(QStringLiteral("PICANHA BOVINA RESFRIADA"));
    f->estado.detalhesProdutoAbertos = true;
    QElapsedTimer relogio;
    relogio.start();
    auto ms = [&] { return static_cast<double>(relogio.nsecsElapsed()) / 1e6; };
    auto processa = [&](double ate) {
        while (ms() < ate) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    };
    // The scale connected, an empty scale shown.
    while (!pronto() && ms() < 10000) processa(ms() + 10);
    envia(simbalanca::quadro(formato, 0, true));
    processa(ms() + 300);
    for (int k = 0; k < rajadas; ++k) {
        std::string rajada;
        for (int i = 0; i < 199; ++i) rajada += simbalanca::quadro(formato, 20 + 0.01 * i, false);
        const double novo = 10.0 + 0.001 * (k + 1);
        rajada += simbalanca::quadro(formato, novo, true);
        const QString texto = QString::number(novo, 'f', 3);
        const double inicio = ms();
        envia(rajada);
        bool visto = false;
        while (ms() - inicio < 2000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            if (f->lblPesoBruto->text().trimmed() == texto) {
                visto = true;
                break;
            }
        }
        r.push_back(visto ? ms() - inicio : 2000.0);
        processa(ms() + 30);
    }
    return r;
}

void RajadaAteTela(benchmark::State& state) {
    const bool rede = state.range(0) == 1;
    int mestre = -1, escravo = -1;
    char nome[256] = {};
    termios raw{};
    cfmakeraw(&raw);
    if (!rede) {
        if (openpty(&mestre, &escravo, nome, &raw, nullptr) != 0) {
            state.SkipWithError("no pseudo-terminal");
            return;
        }
        qputenv("ZORVA_DEVICES_COM9", nome);
    }
    QTcpServer servidor;
    QPointer<QTcpSocket> conexao;
    if (rede) {
        servidor.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&servidor, &QTcpServer::newConnection,
                         [&] { conexao = servidor.nextPendingConnection(); });
    }
    bench::ModuloNaBase modulo(zdb::Backend::SQLite, true);
    // The simulator's generic frame; on the network it reaches the processor without its start character.
    modulo.balancaDaEstacao(
        rede ? QString() : QStringLiteral("COM9"),
        QStringLiteral(
            ", descricao, inicio_string, fim_string, caracter_estab, posicoes_estab, posicoes_peso, "
            "tamanho_string, numero_decimais, utiliza_estabilizacao_balanca, tamanho_buffer, bits_segundos, "
            "bits_dados, bits_parada, comunicacao, ip, ip_porta"),
        QStringLiteral(", 'BALANÇA', 2, 13, 'E', :estab, :peso, 7, 3, 1, :buffer, 9600, 8, 1, :com, "
                       "'127.0.0.1', :ip_porta"),
        [&](zdb::Query& i) {
            i.ParamByName(QStringLiteral("estab")).SetAsFloat(rede ? 1 : 2);
            i.ParamByName(QStringLiteral("peso")).SetAsFloat(rede ? 2 : 3);
            i.ParamByName(QStringLiteral("buffer")).SetAsFloat(rede ? 9 : 10);
            i.ParamByName(QStringLiteral("com"))
                .SetValue(rede ? zdb::Value(QStringLiteral("I")) : zdb::Value());
            i.ParamByName(QStringLiteral("ip_porta")).SetAsFloat(rede ? servidor.serverPort() : 0);
        });
    Mensagens::SetAnswerer([](const MessageRequest&) { return 1; });
    const simbalanca::Formato formato = simbalanca::Formato::padrao(simbalanca::Protocolo::Generico);
    auto envia = [&](const std::string& dados) {
        if (rede) {
            if (conexao) {
                conexao->write(dados.data(), static_cast<qint64>(dados.size()));
                conexao->flush();
            }
        } else if (::write(mestre, dados.data(), dados.size()) != static_cast<ssize_t>(dados.size())) {
            state.SkipWithError("pseudo-terminal write");
        }
    };
    auto pronto = [&] { return !rede || !conexao.isNull(); };
    std::vector<double> total;
    for (auto _ : state) {
        std::vector<double> m;
        QTimer vigia;
        QObject::connect(&vigia, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == u"F_ImpressaoEtiquetas" && w->isVisible()) {
                    vigia.stop();
                    m = mideRajadas(w, envia, pronto, formato, 20);
                    if (auto* sair = w->findChild<QAbstractButton*>(QStringLiteral("B_Sair"))) sair->click();
                    return;
                }
        });
        vigia.start(10);
        TF_ImpressaoEtiquetasLogin login;
        login.show();
        login.Edit2->setText(QStringLiteral("operador"));
        login.SpeedButton2->click();
        total.insert(total.end(), m.begin(), m.end());
        state.SetIterationTime(std::max(bench::percentil(m, 0.99), 0.0) / 1e3);
    }
    state.counters["bursts"] = static_cast<double>(total.size());
    state.counters["p50_ms_to_newest"] = bench::percentil(total, 0.50);
    state.counters["p99_ms_to_newest"] = bench::percentil(total, 0.99);
    state.counters["max_ms_to_newest"] = total.empty() ? 0 : *std::max_element(total.begin(), total.end());
    Mensagens::SetAnswerer({});
    if (!rede) {
        qunsetenv("ZORVA_DEVICES_COM9");
        ::close(mestre);
        ::close(escravo);
    }
}

BENCHMARK(RajadaAteTela)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("rede")
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
