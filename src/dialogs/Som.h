#pragma once

#include <QString>

#include <functional>

// The station's sounds. Each is a wave file named by a setting (sound/erro, sound/ok); the defaults are the
// files the station ships beside its programs (sons/Erro.wav, sons/Ok.wav). When the file is missing or
// cannot play (no sound device), the system beep sounds instead. Errors are never raised.
namespace Som {

enum class Tipo { Erro, Ok };

QString Arquivo(Tipo tipo);
void Tocar(Tipo tipo);

// Tests: told of every sound (the file, and whether the beep sounded instead).
using Observador = std::function<void(Tipo tipo, const QString& arquivo, bool bip)>;
void SetObserver(Observador observador);

}  // namespace Som
