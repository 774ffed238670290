#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The print spooler (CUPS): installed printers, the default destination, raw jobs.
namespace Spooler {

QStringList Impressoras();   // installed destinations, in the spooler's order
QString ImpressoraPadrao();  // the default destination; empty when there is none

// Where a raw job stopped.
enum class Etapa { Nenhuma, Impressora, Adicionar, Transferir, Escalonar };

struct Resultado {
    Etapa falha = Etapa::Nenhuma;
    int codigo = 0;  // the spooler's error code, 0 on success
};

// One RAW document with the bytes, as a job of the printer.
Resultado EnviarRaw(const QString& impressora, const QByteArray& dados, const QString& titulo);

}  // namespace Spooler
