/*
 * Keeps one process-wide table of running work, guarded by a mutex. Each entry holds a stop
 * callback and an optional shared counter of labels still to make. Registrar adds entries with
 * rising ids unless the registry is closed or a wait is running, and Concluir removes them. Ativas
 * and EtiquetasPendentes read the table under the same lock. AguardarTodas raises the wait count,
 * can call every stop callback, then polls until the table is empty, reporting changes and serving
 * events when it runs on the application's thread. Fechar and Abrir set the closed flag apart from
 * any wait.
 */
#include "RegistroExecucoes.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

namespace RegistroExecucoes {
namespace {

struct Execucao {
    std::function<void()> parar;
    std::shared_ptr<const std::atomic<int>> pendentes;
};

struct Estado {
    std::mutex mutex;
    std::map<int, Execucao> ativas;
    // Ids start at 1 so that 0 can mean refused: the first two registrations get 1 and 2, and ids
    // are never reused while the process lives.
    int proximo = 1;
    bool fechado = false;
    // A count rather than a flag, so two overlapping waits keep refusing new runs until both have
    // ended.
    int esperas = 0;
};

Estado& estado() {
    static Estado e;
    return e;
}

}  // namespace

int Registrar(std::function<void()> parar, std::shared_ptr<const std::atomic<int>> pendentes) {
    Estado& e = estado();
    std::lock_guard<std::mutex> l(e.mutex);
    if (e.fechado || e.esperas > 0) return 0;
    const int id = e.proximo++;
    e.ativas.emplace(id, Execucao{std::move(parar), std::move(pendentes)});
    return id;
}

void Concluir(int id) {
    Estado& e = estado();
    std::lock_guard<std::mutex> l(e.mutex);
    e.ativas.erase(id);
}

int Ativas() {
    Estado& e = estado();
    std::lock_guard<std::mutex> l(e.mutex);
    return static_cast<int>(e.ativas.size());
}

int EtiquetasPendentes() {
    Estado& e = estado();
    std::lock_guard<std::mutex> l(e.mutex);
    int n = 0;
    // A negative counter adds nothing, so the sum never drops below the counts of the other runs.
    for (const auto& [id, x] : e.ativas)
        if (x.pendentes) n += std::max(0, x.pendentes->load());
    return n;
}

bool Aceitando() {
    Estado& e = estado();
    std::lock_guard<std::mutex> l(e.mutex);
    return !e.fechado && e.esperas == 0;
}

void AguardarTodas(Modo modo, const std::function<void(int, int)>& progresso) {
    Estado& e = estado();
    std::vector<std::function<void()>> parar;
    {
        std::lock_guard<std::mutex> l(e.mutex);
        ++e.esperas;
        if (modo == Modo::Interromper)
            for (const auto& [id, x] : e.ativas)
                if (x.parar) parar.push_back(x.parar);
    }
    // The callbacks are copied under the lock and called after it is released, so a callback that
    // calls Concluir, Ativas or Registrar does not deadlock on the mutex.
    for (const auto& f : parar) f();
    // The runs' steps (messages, progress, their release) are posted to this thread: serve them while
    // waiting. The operator's input waits, except inside a message a run shows.
    QCoreApplication* app = QCoreApplication::instance();
    const bool naInterface = app && QThread::currentThread() == app->thread();
    QTimer despertador;  // wakes the wait now and then, whatever the runs post
    // Posted events wake WaitForMoreEvents, and the 50 ms timer wakes it even when nothing is
    // posted, so the loop re-checks Ativas at least that often.
    if (naInterface) despertador.start(50);
    int execucoesAntes = -1, etiquetasAntes = -1;
    while (Ativas() > 0) {
        if (progresso) {
            const int execucoes = Ativas(), etiquetas = EtiquetasPendentes();
            // Progress is reported only on change; the -1 starting values make the first pass
            // always report, for example (2, 7).
            if (execucoes != execucoesAntes || etiquetas != etiquetasAntes) progresso(execucoes, etiquetas);
            execucoesAntes = execucoes;
            etiquetasAntes = etiquetas;
        }
        if (naInterface)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                            QEventLoop::WaitForMoreEvents);
        else
            QThread::msleep(10);
    }
    std::lock_guard<std::mutex> l(e.mutex);
    --e.esperas;
}

void Fechar() {
    Estado& e = estado();
    std::lock_guard<std::mutex> l(e.mutex);
    e.fechado = true;
}

void Abrir() {
    Estado& e = estado();
    std::lock_guard<std::mutex> l(e.mutex);
    e.fechado = false;
}

}  // namespace RegistroExecucoes
