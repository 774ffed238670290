// Login OK to the station form ready for production, on each backend: the password check on its own
// connection, the rights and the active order, the station form built and started (parameters, scales,
// order, container tare), up to the moment the form is on screen. 20 logins; reports the 50th and 99th
// percentile.

#include "ModuloBench.h"

#include "DataModule.h"
#include "Mensagens.h"
#include "Module.h"
#include "Sessao.h"
#include "U_ImpressaoEtiquetas.h"
#include "U_ImpressaoEtiquetasLogin.h"
#include "db/Query.h"

#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace {

// Stops the clock when the station form shows, then leaves it.
class AoMostrar final : public QObject {
public:
    QElapsedTimer relogio;
    double ms = -1;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Show && o->objectName() == u"F_ImpressaoEtiquetas" && ms < 0) {
            ms = static_cast<double>(relogio.nsecsElapsed()) / 1e6;
            auto* w = qobject_cast<QWidget*>(o);
            QTimer::singleShot(0, w, [w] {
                if (auto* sair = w->findChild<QAbstractButton*>(QStringLiteral("B_Sair"))) sair->click();
            });
        }
        return false;
    }
};

void LoginAteEstacao(benchmark::State& state, zdb::Backend backend) {
    if (!bench::backendDisponivel(state, backend)) return;
    bench::ModuloNaBase modulo(backend, true);
    modulo.balancaDaEstacao(QStringLiteral("/nao/existe"));
    int mensagens = 0;
    Mensagens::SetAnswerer([&](const MessageRequest&) {
        ++mensagens;
        return 1;
    });
    std::vector<double> tempos;
    AoMostrar filtro;
    qApp->installEventFilter(&filtro);
    for (auto _ : state) {
        TF_ImpressaoEtiquetasLogin login;
        login.show();
        login.Edit2->setText(QStringLiteral("operador"));
        filtro.ms = -1;
        filtro.relogio.start();
        login.SpeedButton2->click();
        if (filtro.ms >= 0) tempos.push_back(filtro.ms);
        state.SetIterationTime(filtro.ms / 1e3);
    }
    qApp->removeEventFilter(&filtro);
    state.counters["p50_ms"] = bench::percentil(tempos, 0.50);
    state.counters["p99_ms"] = bench::percentil(tempos, 0.99);
    state.counters["ready"] = static_cast<double>(tempos.size());
    state.counters["messages"] = mensagens;
    Mensagens::SetAnswerer({});
}

BENCHMARK_CAPTURE(LoginAteEstacao, sqlite, zdb::Backend::SQLite)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoginAteEstacao, postgres, zdb::Backend::PostgreSQL)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
