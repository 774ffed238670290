#pragma once

#include <QProcess>
#include <QString>

#include <memory>

namespace zdb {
class Connection;
}

// The demo plant's devices, for a machine without hardware: the scale simulator on a pseudo-terminal that
// the station's COM1 is mapped to, playing boxes being weighed, and the capture printer as the station's
// printer port, keeping every label in a folder. Both are started and stopped with the host program.
class PlantaDemo final {
public:
    // Starts the devices beside the programs; the jobs folder is made when missing. Failures are reported
    // on standard error and leave the device out.
    PlantaDemo(const QString& pastaEtiquetas, const QString& pastaTrabalho);
    ~PlantaDemo();

    // Points the demo station's printer at the capture printer (its port may not be 9100).
    void ConfiguraImpressora(zdb::Connection& c, const QString& estacao) const;
    QString EnderecoImpressora() const { return impressora_; }
    QString PortaBalanca() const { return balanca_; }

private:
    QProcess simulador_;
    QProcess captura_;
    QString impressora_;
    QString balanca_;
};

// This machine's station in the demo plant: a station row with the printer port and a generic scale on
// COM1 that speaks the simulator's frame. Made once; what the operator changes later stays.
void ConfiguraEstacaoDemo(zdb::Connection& c, const QString& estacao);
