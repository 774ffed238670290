// Fuzz target: any bytes as scale frames and stream chunks. The processor must never crash, never grow its
// stream buffer past 200 characters, and a refused frame must leave the last good weight in place.

#include "RotinaBalanca.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    TBalanca b;
    // The first bytes choose a configuration; the rest is the data.
    b.TamanhoBuffer = static_cast<qint16>(data[0] % 40);
    b.PosicaoInicioPeso = static_cast<qint16>(data[1] % 20);
    b.TamanhoPeso = static_cast<qint16>(data[2] % 12);
    b.ProtocoloCapturaPeso = static_cast<qint16>(data[3] % 3);
    b.FormaEnvioPeso = static_cast<qint16>((data[3] >> 2) % 2);
    b.PosicaoInicioIndicadorPesagem = static_cast<qint16>((data[3] >> 3) % 8);
    b.UtilizaEstabilizacaoBalanca = static_cast<qint16>((data[3] >> 6) % 3);
    b.QuantidadeVerificacoesPeso = 2;
    b.CasasDecimaisPeso = 3;
    b.PosicaoCaracterEstabilizacao = 10;
    b.CaracterPesoEstavel = QStringLiteral("S");
    b.CaracterInicioString = 2;
    const QString texto = QString::fromLatin1(reinterpret_cast<const char*>(data + 4), static_cast<qsizetype>(size - 4));
    for (qsizetype i = 0; i < texto.size(); i += 7) {
        const QString pedaco = texto.mid(i, 7);
        const QString frame = b.geraStringLeitura(pedaco);
        if (b.BufferSerial().size() > 200) std::abort();
        const double antes = b.Peso;
        b.processarString(frame.isEmpty() ? pedaco : frame);
        if (!b.StringProcessada && b.Peso != antes && b.ProtocoloCapturaPeso != 2 && b.PesoAnterior() != b.Peso) std::abort();
    }
    return 0;
}
