#pragma once

#include <QString>

// The host program's secrets: a password it holds is never where another process or a crash could show it.
namespace Segredos {

// From now on the process leaves no core dump and no other process of its user may attach to it (either
// would read the password in its memory); processes it starts inherit the core-dump limit of zero. True
// when both took effect.
bool ProtegeProcesso();

// The value of an environment variable, which then leaves the environment: its text is overwritten where
// it was (the process's environment as other processes read it no longer shows it) and the variable is
// removed (processes started afterwards never get it).
QString TomaDoAmbiente(const char* nome);

}  // namespace Segredos
