// Fuzz target: any bytes as scale frames and stream chunks. The processor must never crash, never grow its
// stream buffer past 200 characters, and on a conventional frame its weight must be what the frame's weight
// field says: the field read here on its own, or, for a refused frame, the last good weight left in place.

#include "RotinaBalanca.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

constexpr int kDecimais = 3;

// The weight a conventional frame carries, read without the processor: the frame cut to its fixed length,
// without CR and LF; the field of `tamanho` characters from the 1-based position `posicao`; its first ","
// and then its first "." taken out (the decimals are implied). What is left, blanks around it trimmed, must
// be digits with at most one decimal point. Nothing when the frame is short or the field holds anything
// else: the processor must then keep the last good weight.
std::optional<double> pesoDoQuadro(const QString& frame, int tamanhoBuffer, int posicao, int tamanho) {
    std::string s = frame.toLatin1().toStdString();
    if (tamanhoBuffer > 0) {
        if (static_cast<int>(s.size()) < tamanhoBuffer) return std::nullopt;
        s.resize(static_cast<std::size_t>(tamanhoBuffer));
    }
    std::string semQuebras;
    for (char c : s)
        if (c != '\r' && c != '\n') semQuebras += c;
    if (tamanho <= 0) return std::nullopt;
    const std::size_t inicio = posicao < 1 ? 0 : static_cast<std::size_t>(posicao - 1);
    if (inicio >= semQuebras.size()) return std::nullopt;
    std::string campo = semQuebras.substr(inicio, static_cast<std::size_t>(tamanho));
    for (char tirar : {',', '.'}) {
        const std::size_t i = campo.find(tirar);
        if (i != std::string::npos) campo.erase(i, 1);
    }
    const std::size_t a = campo.find_first_not_of(' ');
    if (a == std::string::npos) return std::nullopt;
    campo = campo.substr(a, campo.find_last_not_of(' ') - a + 1);
    int pontos = 0, digitos = 0;
    for (char c : campo) {
        if (c >= '0' && c <= '9') {
            ++digitos;
        } else if (c == '.') {
            ++pontos;
        } else {
            return std::nullopt;  // a blank inside, a sign, a letter, any other byte
        }
    }
    if (digitos == 0 || pontos > 1) return std::nullopt;
    return std::strtod(campo.c_str(), nullptr) / 1000.0;
}

}  // namespace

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
    b.CasasDecimaisPeso = kDecimais;
    b.PosicaoCaracterEstabilizacao = 10;
    b.CaracterPesoEstavel = QStringLiteral("S");
    b.CaracterInicioString = 2;
    // Conventional frames: neither the Tru-Test format nor weighing sequence numbers (which move the field).
    const bool convencional = b.ProtocoloCapturaPeso != 2 && b.FormaEnvioPeso == 0;
    const QString texto = QString::fromLatin1(reinterpret_cast<const char*>(data + 4), static_cast<qsizetype>(size - 4));
    for (qsizetype i = 0; i < texto.size(); i += 7) {
        const QString pedaco = texto.mid(i, 7);
        const QString frame = b.geraStringLeitura(pedaco);
        if (b.BufferSerial().size() > 200) std::abort();
        const QString entrada = frame.isEmpty() ? pedaco : frame;
        const double anterior = b.PesoAnterior();
        b.processarString(entrada);
        if (!convencional) continue;
        // The weight check: a valid field gives its weight, anything else leaves the last good weight.
        const bool curto = b.TamanhoBuffer > 0 && entrada.size() < b.TamanhoBuffer;
        if (b.StringProcessada == curto) std::abort();
        const std::optional<double> esperado = pesoDoQuadro(entrada, b.TamanhoBuffer, b.PosicaoInicioPeso, b.TamanhoPeso);
        if (b.Peso != esperado.value_or(anterior)) std::abort();
    }
    return 0;
}
