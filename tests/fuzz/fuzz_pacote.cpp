// Fuzz target: any bytes, in any chunks, through the serial packet splitter. It must never crash, every
// packet must run from the start string to the stop string, and the pending bytes must stay bounded.

#include "PortaSerial.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    TComDataPacket p;
    // The first bytes choose the delimiters (0 to 2 characters each) and the chunk size.
    const int nInicio = data[0] % 3, nFim = (data[0] / 3) % 3;
    const int pedaco = 1 + data[1] % 16;
    p.StartString = QByteArray(nInicio, static_cast<char>(data[2] % 4 + 1));
    p.StopString = QByteArray(nFim, static_cast<char>(data[2] / 4 % 4 + 1));
    p.MaxBufferSize = 64;
    QObject::connect(&p, &TComDataPacket::Packet, [&p](const QString& s) {
        const QByteArray b = s.toLatin1();
        if (!p.StartString.isEmpty() && !b.startsWith(p.StartString)) std::abort();
        if (!p.StopString.isEmpty() && !b.endsWith(p.StopString)) std::abort();
        if (b.isEmpty()) std::abort();
    });
    for (size_t i = 3; i < size; i += static_cast<size_t>(pedaco)) {
        const size_t n = std::min(static_cast<size_t>(pedaco), size - i);
        p.Receber(QByteArray(reinterpret_cast<const char*>(data + i), static_cast<qsizetype>(n)));
        if (p.Pendente().size() > p.MaxBufferSize + pedaco + p.StopString.size()) std::abort();
    }
    return 0;
}
