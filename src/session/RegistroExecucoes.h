#pragma once

#include <functional>

// The module's registry of work that runs on threads of its own and uses what the module owns (the label
// runs): the database connection, the data module, screens the run reports to. Closing the station,
// DBSync and LibExit wait here until no such work is left, so nothing is freed under a run.
//
// A run registers before it starts and leaves the registry as its very last act on the user-interface
// thread (after its thread has ended). While a wait is in progress, or after Fechar, new runs are refused.
namespace RegistroExecucoes {

// Registers a run; `parar` asks it to stop before its next label (called on the user-interface thread).
// Returns an id, or 0 when the module does not accept new runs now.
int Registrar(std::function<void()> parar);
// The run has ended and released what it used. Called on the user-interface thread.
void Concluir(int id);

int Ativas();
bool Aceitando();

// How a wait treats the runs in progress: let them make all their labels, or stop them at the next label.
enum class Modo { Concluir, Interromper };

// Waits, on the user-interface thread, until every registered run has ended, serving the steps the runs
// need on this thread meanwhile (their messages, progress and release). New runs are refused during the
// wait and accepted again afterwards, unless the registry was closed.
void AguardarTodas(Modo modo);

// LibExit: no new runs from now on, until Abrir (the module loaded again).
void Fechar();
void Abrir();

}  // namespace RegistroExecucoes
