#pragma once

#include <QByteArray>
#include <QString>

// Raw jobs to a network label printer (TCP, usually port 9100): connect, write everything, close, each step
// bounded by a time-out (settings printer/connect_timeout_ms, default 3000, and
// printer/write_timeout_ms, default 5000). Never blocks longer than those.
namespace RawTcp {

struct Endereco {
    QString host;
    quint16 porta = 0;
};

// "host:port" or "tcp://host:port" (also "[v6]:port"); false for anything else.
bool Interpreta(const QString& texto, Endereco& endereco);

enum class Falha { Nenhuma, Nome, Conexao, Escrita, Fechamento };

Falha Envia(const Endereco& destino, const QByteArray& dados, QString* detalhe = nullptr);

}  // namespace RawTcp
