#pragma once

#include <atomic>
#include <functional>
#include <memory>

// The module's registry of work that runs on threads of its own and uses what the module owns (the label
// runs): the database connection, the data module, screens the run reports to. Closing the station,
// DBSync and LibExit wait here until no such work is left, so nothing is freed under a run.
//
// A run registers before it starts and leaves the registry as its very last act on the user-interface
// thread (after its thread has ended). While a wait is in progress, or after Fechar, new runs are refused.
namespace RegistroExecucoes {

// Registers a run; `parar` asks it to stop before its next label (called on the user-interface thread);
// `pendentes`, kept by the run, counts the labels it has still to make (or cancel).
// Returns an id, or 0 when the module does not accept new runs now.
int Registrar(std::function<void()> parar, std::shared_ptr<const std::atomic<int>> pendentes = {});
// The run has ended and released what it used. Called on the user-interface thread.
void Concluir(int id);

int Ativas();
bool Aceitando();
// The labels the registered runs have still to make.
int EtiquetasPendentes();

// How a wait treats the runs in progress: let them make all their labels (every confirmed box ends labelled
// or cancelled with its reason), or stop them at the next label (a run stopped so says what it did not make).
enum class Modo { Concluir, Interromper };

// Waits, on the user-interface thread, until every registered run has ended, serving the steps the runs
// need on this thread meanwhile (their messages, progress and release). New runs are refused during the
// wait and accepted again afterwards, unless the registry was closed. `progresso` hears, whenever it
// changes, how many runs and labels are still waited for (a screen shows the count).
void AguardarTodas(Modo modo, const std::function<void(int execucoes, int etiquetas)>& progresso = {});

// LibExit: no new runs from now on, until Abrir (the module loaded again).
void Fechar();
void Abrir();

}  // namespace RegistroExecucoes
