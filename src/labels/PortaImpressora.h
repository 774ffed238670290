#pragma once

#include "RawTcp.h"

#include <QString>

// Where a printer port name leads. A port name comes from what the operator typed or from the station's row
// in the plant database, so it is never taken as a path: only these forms are accepted.
//   "GENERIC" (any case)                  a RAW job on the first printer whose name contains GENERIC
//   "TSPRN"; "PRN" for rendered files      a RAW job on the default printer
//   "host:port", "tcp://host:port"         raw over TCP (network label printers)
//   "COMn", "LPTn" (n 1..99; "\\.\COMn" and "COMn:" too); "PRN" for templates (LPT1)
//                                          the device the installation names in devices/COMn or
//                                          devices/LPTn; written only when it is a character device or a
//                                          pipe, and never created or truncated
//   a file name (letters, digits, ".", "-", "_"), or a path to one in the folder printer/file_folder
//                                          a file in the folder the installation names in the setting
//                                          printer/file_folder (without the setting, no file printer)
// Anything else (a path elsewhere, a shared-printer path) is refused.
struct DestinoImpressora {
    enum class Via { Generic, Padrao, Tcp, Dispositivo, Arquivo, Recusada };
    Via via = Via::Recusada;
    RawTcp::Endereco endereco;
    QString caminho;  // the device or the file
    QString motivo;   // why it was refused (for the maintainer's log)
};

// `arquivoRenderizado`: the sender of rendered label files, for which PRN is the default printer.
DestinoImpressora ResolvePortaImpressora(const QString& porta, bool arquivoRenderizado);

// Whether the name has one of the accepted forms (what the login and the port dialog check before keeping
// a port); `motivo` says why not.
bool PortaImpressoraAceita(const QString& porta, QString* motivo = nullptr);

// The operator's message for a port the station does not accept.
QString MensagemPortaRecusada(const QString& porta);

// Opens a device or file destination for writing, without blocking: a device only when it is a character
// device or a pipe, never created or truncated; a file printer's file created when missing and emptied,
// never through a link, never one with other names (hard links). The descriptor, or -1 with the reason.
int AbrePortaImpressora(const DestinoImpressora& destino, QString* motivo);
