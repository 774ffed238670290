#pragma once

#include <QProcess>
#include <QString>

#include <functional>
#include <memory>

namespace zdb {
class Connection;
}

// The demo plant's devices, for a machine without hardware: the scale simulator on a pseudo-terminal that
// the station's COM1 is mapped to, playing boxes being weighed, and the capture printer as the station's
// printer port, keeping every label in a folder. Both are started with the host program and end with it,
// however it ends.
class PlantaDemo final {
public:
    // Starts the devices beside the programs; the jobs folder is made when missing. Failures are reported
    // on standard error and leave the device out. `comandada`: the scale waits for scripts (a scripted
    // shift puts the boxes on it) instead of playing its own boxes.
    PlantaDemo(const QString& pastaEtiquetas, const QString& pastaTrabalho, bool comandada = false);
    ~PlantaDemo();

    // Points the demo station's printer at the capture printer (its port may not be 9100).
    void ConfiguraImpressora(zdb::Connection& c, const QString& estacao) const;
    QString EnderecoImpressora() const { return impressora_; }
    QString PortaBalanca() const { return balanca_; }
    QString PastaEtiquetas() const { return pastaEtiquetas_; }
    bool Pronta() const { return !impressora_.isEmpty() && !balanca_.isEmpty(); }
    // A scale script (the simulator's syntax), played at once, its last frame then held.
    void Balanca(const QString& script);
    // Called for every label the capture printer receives: its job number and the monotonic clock (us).
    void AoTrabalho(std::function<void(long, qint64)> f) { aoTrabalho_ = std::move(f); }
    // Called for every job the capture printer dropped (not printed).
    void AoDescarte(std::function<void(long)> f) { aoDescarte_ = std::move(f); }
    // A command to the capture printer ("mode refuse", "status paper-out", ...).
    void Impressora(const QString& comando);
    // Stops both devices now.
    void Para();

private:
    QProcess simulador_;
    QProcess captura_;
    QString impressora_;
    QString balanca_;
    QString pastaEtiquetas_;
    std::function<void(long, qint64)> aoTrabalho_;
    std::function<void(long)> aoDescarte_;
};

// A program this one starts ends with it, however this one ends (stopped from outside, killed, crashed): the
// system sends it SIGTERM then. To be called before the process is started.
void TerminaComEstePrograma(QProcess& p);

// This machine's station in the demo plant: a station row with the printer port and a generic scale on
// COM1 that speaks the simulator's frame. Made once; what the operator changes later stays.
void ConfiguraEstacaoDemo(zdb::Connection& c, const QString& estacao);
