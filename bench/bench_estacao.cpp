// Login OK to the station form ready for production, on each backend: the password check on its own
// connection, the rights and the active order, the station form built and started (parameters, scales,
// order, container tare), up to the moment the form is on screen. 20 logins; reports the 50th and 99th
// percentile.

#include "PlantDbTest.h"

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
    if (backend == zdb::Backend::PostgreSQL && !testsupport::postgresAvailable()) {
        state.SkipWithError("no PostgreSQL server (run scripts/bench)");
        return;
    }
    testsupport::FreshPlantDb db(backend);
    auto conn = db.connect();
    Module::Load();
    zdb::ConnectionParams p = db.params();
    p.password.clear();
    DataModule_Library->Database1.SetParams(p.toList(false));
    DataModule_Library->Database1.AttachHandle(conn.get());
    DataModule_Library->SetEmpresa(1);
    {
        zdb::Query q(&DataModule_Library->Database1);
        q.SetSQL(QStringLiteral(
            "INSERT INTO zorva_pcp.parametro_balanca (id_parametro_balanca, codigo_empresa, estacao, "
            "porta_impressora_1) VALUES (50, 1, :estacao, '127.0.0.1:9100')"));
        q.ParamByName(QStringLiteral("estacao")).SetAsString(NomeEstacao());
        q.ExecSQL();
        zdb::Query i(&DataModule_Library->Database1);
        i.SetSQL(QStringLiteral(
            "INSERT INTO zorva_pcp.parametro_balanca_item (id_parametro_balanca_item, id_parametro_balanca, "
            "id_balanca, porta, padrao) VALUES (501, 50, 1, '/nao/existe', 1)"));
        i.ExecSQL();
    }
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
    std::sort(tempos.begin(), tempos.end());
    auto pct = [&](double q) {
        return tempos.empty() ? 0.0 : tempos[static_cast<size_t>(q * static_cast<double>(tempos.size() - 1))];
    };
    state.counters["p50_ms"] = pct(0.50);
    state.counters["p99_ms"] = pct(0.99);
    state.counters["ready"] = static_cast<double>(tempos.size());
    state.counters["messages"] = mensagens;
    Mensagens::SetAnswerer({});
    Module::Unload();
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
