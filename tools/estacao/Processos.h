#pragma once

#include <QByteArray>
#include <QProcess>

#include <vector>

// What a process wrote, once it ended.
struct SaidaProcesso {
    QByteArray saida;
    QByteArray erros;
};

// Waits for every process to end, reading all their outputs all along: a process is never left blocked on
// a full pipe while another one is waited for (the stations of one shift run at the same time).
std::vector<SaidaProcesso> AguardaTodos(const std::vector<QProcess*>& processos);
