#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The station's own working files (print files, the ports' settings in PORT.INI) are nobody else's: they
// live in a folder of this user under the temporary folder, "zorva-<uid>", 0700. The temporary folder is
// shared, so what is found under that name is checked before it is used: a folder of this user that others
// may write into is put aside and made anew, a link or a file of this user is removed, and a name held by
// another user is left alone while the station uses a folder made under a name of its own (mkdtemp) until
// it ends. Files in it are created exclusively and never through a link.
namespace ArquivosPrivados {

// The private folder, or with `sub` a folder of that name inside it (made 0700 when missing). Empty when
// it cannot be had (the reason is logged).
QString Pasta(const QString& sub = {});

// The module's working folder, where PORT.INI (the printer port and the serial ports' settings) is kept.
QString PastaTrabalho();

// Creates a new file for writing: never over an existing file or through a link (O_CREAT | O_EXCL |
// O_NOFOLLOW), readable only by this user. The descriptor, or -1 with errno.
int CriaExclusivo(const QString& caminho);

// Replaces the file whole: a new file beside it, created exclusively, renamed over it. Whatever stood at the
// name (a link included) is replaced, never followed or written through.
bool Grava(const QString& caminho, const QByteArray& dados);

// The content of a regular file of this user, opened without following a link; nothing otherwise.
std::optional<QByteArray> Le(const QString& caminho);

}  // namespace ArquivosPrivados
