#pragma once

#include <QByteArray>
#include <QString>

// Raw jobs to a network label printer (TCP, usually port 9100). A label counts as printed only on the
// printer's evidence that it took the job:
//   1. connect (printer/connect_timeout_ms, default 3000);
//   2. the printer's host status (~HS) where it answers: a printer out of paper or ribbon, paused or with
//      its head open gets no label (printer/status_timeout_ms, default 1000; a printer that never answered
//      is not asked again for the life of the process, one that answered before and falls silent fails);
//   3. every byte written (printer/write_timeout_ms, default 5000, without progress);
//   4. our side closed (half-close), then the printer's side read until it closes too: a clean close by
//      both sides within printer/close_timeout_ms (default 5000) is the evidence. A reset or a time-out
//      at any step is a failure.
// Never blocks longer than those time-outs.
namespace RawTcp {

struct Endereco {
    QString host;
    quint16 porta = 0;
};

// "host:port" or "tcp://host:port" (also "[v6]:port"); false for anything else.
bool Interpreta(const QString& texto, Endereco& endereco);

enum class Falha {
    Nenhuma,
    Nome,        // the host name does not resolve
    Conexao,     // nobody takes the connection
    Estado,      // the printer says it cannot print (no paper, paused, head open, no ribbon), or fell silent
    Escrita,     // the printer stopped taking the label or dropped the connection while it came
    Fechamento,  // the label went out but the printer did not close cleanly: no evidence it took it
};

// What the printer's host status says (the three ~HS strings).
struct Estado {
    bool semPapel = false;
    bool pausada = false;
    bool cabecaAberta = false;
    bool semFita = false;
    bool Pronta() const { return !semPapel && !pausada && !cabecaAberta && !semFita; }
    // For the operator: what keeps the printer from printing ("A impressora está sem papel!" ...).
    QString Descricao() const;
};

// Reads the answer to ~HS; false until the first two strings (which carry the flags) are complete.
bool InterpretaEstado(const QByteArray& resposta, Estado& estado);

// `detalhe` gets a maintainer's text of what failed; `motivo`, for Falha::Estado, the operator's text.
Falha Envia(const Endereco& destino, const QByteArray& dados, QString* detalhe = nullptr,
            QString* motivo = nullptr);

// The printer's host status alone, on a connection of its own that carries nothing else (no job): whether the
// printer answered (`estado` then holds its flags), kept quiet within printer/status_timeout_ms (a printer
// that does not report its status, or one in a fault it does not report), or could not be reached or
// dropped the connection. Never blocks longer than the connect, write and status time-outs.
enum class Consulta { Respondeu, Silenciosa, NaoAtende };
Consulta ConsultaEstado(const Endereco& destino, Estado& estado, QString* detalhe = nullptr);

// Forgets which printers never answered their status (tests).
void EsqueceSilenciosas();

}  // namespace RawTcp
