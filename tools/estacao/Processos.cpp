/*
 * Waits on several processes by polling: each pass gives every running process up to 20 ms to
 * finish and drains both of its pipes into its entry, until none is running.
 */
#include "Processos.h"

std::vector<SaidaProcesso> AguardaTodos(const std::vector<QProcess*>& processos) {
    std::vector<SaidaProcesso> r(processos.size());
    for (;;) {
        bool todos = true;
        for (std::size_t i = 0; i < processos.size(); ++i) {
            QProcess& p = *processos[i];
            if (p.state() != QProcess::NotRunning) p.waitForFinished(20);
            r[i].saida += p.readAllStandardOutput();
            r[i].erros += p.readAllStandardError();
            if (p.state() != QProcess::NotRunning) todos = false;
        }
        if (todos) return r;
    }
}
