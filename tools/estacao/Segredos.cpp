/*
 * Applies two process protections and pulls secrets out of the environment. The core limit and the
 * dumpable flag are set separately and must both succeed; an environment value is copied before it
 * is wiped and unset.
 */
#include "Segredos.h"

#include <sys/prctl.h>
#include <sys/resource.h>

#include <cstdlib>
#include <cstring>

namespace Segredos {

bool ProtegeProcesso() {
    const rlimit semDump{0, 0};
    const bool limite = ::setrlimit(RLIMIT_CORE, &semDump) == 0;
    const bool despejavel = ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
    return limite && despejavel;
}

QString TomaDoAmbiente(const char* nome) {
    char* valor = std::getenv(nome);
    if (!valor) return {};
    const QString texto = QString::fromLocal8Bit(valor);
    ::explicit_bzero(valor, std::strlen(valor));
    ::unsetenv(nome);
    return texto;
}

}  // namespace Segredos
