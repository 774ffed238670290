#pragma once

#include <QString>

#include <functional>

// The station's sounds. Each is a wave file named by a setting (sound/erro, sound/ok); the defaults are the
// files the station ships beside its programs (sons/Erro.wav, sons/Ok.wav). Sounds are handed to the
// desktop's sound server (PulseAudio, or PipeWire's PulseAudio service) and play whole, one after the
// other, on a thread of their own: the screen never waits for them. A missing, empty or broken file plays
// the beep tone instead; without a sound server the system bell is asked for. Errors are never raised.
namespace Som {

enum class Tipo { Erro, Ok };

// What became of a sound.
enum class Resultado {
    Servidor,  // the file was handed to the sound server
    Bip,       // the file could not be read: the beep tone was handed to the sound server
    Nenhum     // no sound server: only the system bell was asked for
};

QString Arquivo(Tipo tipo);
void Tocar(Tipo tipo);

// Waits until every sound asked for has been played (or given up); false after the time-out.
bool Aguardar(int timeoutMs = 10000);

// Tests and logs: told of every sound when it is asked for (the file and its way out).
using Observador = std::function<void(Tipo tipo, const QString& arquivo, Resultado resultado)>;
void SetObserver(Observador observador);

// A wave file's samples as 16-bit mono-or-more PCM, for the sound server; empty when it is not a PCM wave
// file the station can play (8, 16, 24 or 32-bit integer PCM, or 32-bit float), or holds no sample.
struct Onda {
    int taxa = 0;
    int canais = 0;
    QByteArray amostras;  // signed 16-bit little-endian, interleaved
    bool valida() const { return taxa > 0 && canais > 0 && !amostras.isEmpty(); }
};
Onda LerOnda(const QString& arquivo);

}  // namespace Som
