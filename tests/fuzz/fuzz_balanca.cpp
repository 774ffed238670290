// Fuzz target: any bytes as scale frames and stream chunks through the generic frame processor, with any
// settings the database can hold: the configuration record's 32-bit values (start character, frame length,
// positions and length of the weight, decimals, stability position and character, repeat count, stability
// rule, polled scale) go through the station's own copy into the processor's 16-bit settings, and the
// sequence and Tru-Test settings take any 16-bit value. The processor must never crash, never grow its
// stream buffer past 200 characters, every frame it cuts from a burst must be there in the stream, and on a
// conventional frame its weight must be what the frame's weight field says: the field read here on its own,
// or, for a refused frame, the last good weight left in place.

#include "LeitorEntrada.h"
#include "ProtocolosBalanca.h"
#include "RotinaBalanca.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

struct Leitor : fuzz::LeitorEntrada {
    qint32 configuracao() { return LeitorEntrada::configuracao(220); }
};

// The weight a conventional frame carries, read without the processor: the frame cut to its fixed length,
// without CR and LF; the field of `tamanho` characters from the 1-based position `posicao`; its first ","
// and then its first "." taken out (the decimals are implied). What is left, blanks around it trimmed, may
// start with a sign ("-" or "+", blanks after it allowed), then digits with at most one decimal point.
// Divided by 10 to the decimals, it must be a finite number. Nothing when the frame is short or the field
// holds anything else: the processor must then keep the last good weight.
std::optional<double> pesoDoQuadro(const QString& frame, int tamanhoBuffer, int posicao, int tamanho,
                                   int decimais) {
    std::string s;
    for (const QChar ch : frame) s += static_cast<char>(ch.unicode() < 256 ? ch.unicode() : '?');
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
    // Blanks: the white space of the Latin-1 frame (space, tab, the line and page controls, NEL, NBSP).
    static const std::string brancos(" \t\n\v\f\r\x85\xa0");
    auto apara = [](std::string& t) {
        const std::size_t a = t.find_first_not_of(brancos);
        if (a == std::string::npos) {
            t.clear();
            return;
        }
        t = t.substr(a, t.find_last_not_of(brancos) - a + 1);
    };
    apara(campo);
    double sinal = 1;
    if (!campo.empty() && (campo[0] == '-' || campo[0] == '+')) {
        if (campo[0] == '-') sinal = -1;
        campo.erase(0, 1);
        apara(campo);
    }
    int pontos = 0, digitos = 0;
    for (char c : campo) {
        if (c >= '0' && c <= '9') {
            ++digitos;
        } else if (c == '.') {
            ++pontos;
        } else {
            return std::nullopt;  // a blank inside, a second sign, a letter, any other byte
        }
    }
    if (digitos == 0 || pontos > 1) return std::nullopt;
    const double v = std::strtod(campo.c_str(), nullptr);
    if (!std::isfinite(v)) return std::nullopt;
    const double fator = std::pow(10.0, decimais);
    if (!std::isfinite(fator) || fator == 0) return std::nullopt;
    const double peso = sinal * v / fator;
    if (!std::isfinite(peso)) return std::nullopt;
    return peso;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 16) return 0;
    Leitor in{data, size};
    // The station's configuration record, as the database may hold it.
    TParametrizacaoPeriferico p;
    p.TamanhoBuffer = in.configuracao();
    p.PosicoesInicioPeso = in.configuracao();
    p.TamanhoString = in.configuracao();
    p.NumeroDecimais = in.byte() < 200 ? 3 : in.configuracao();
    p.PosicoesInicioEstab = in.configuracao();
    const uint8_t estab = in.byte();
    p.CaracterEstab = estab < 8 ? QString() : QString(QChar(static_cast<char16_t>(estab)));
    p.UtilizaEstabilizacaoBalanca = in.byte() < 128 ? 1 : in.configuracao();
    p.QuantidadeVerificacaoPeso = in.configuracao();
    p.protocoloBalancaPrix = in.byte() % 3;
    p.CaracterInicio = in.byte() < 200 ? 2 : in.int32();
    TBalanca b;
    ProtocolosBalanca::ConfiguraBalanca(b, p);
    // The settings the station does not give the processor, any 16-bit value.
    const uint8_t modo = in.byte();
    b.ProtocoloCapturaPeso = static_cast<qint16>(modo % 3);
    b.FormaEnvioPeso = static_cast<qint16>((modo >> 2) % 2);
    b.PosicaoInicioIndicadorPesagem = static_cast<qint16>((modo >> 3) % 8);
    if (modo >= 0xF0) b.PosicaoInicioIndicadorPesagem = static_cast<qint16>(in.int32());
    const int pedacoMax = 1 + in.byte() % 64;
    // Conventional frames: neither the Tru-Test format nor weighing sequence numbers (which move the field).
    const bool convencional = b.ProtocoloCapturaPeso != 2 && b.FormaEnvioPeso == 0;
    const QString texto =
        QString::fromLatin1(reinterpret_cast<const char*>(in.p), static_cast<qsizetype>(in.n));
    for (qsizetype i = 0; i < texto.size(); i += pedacoMax) {
        const QString pedaco = texto.mid(i, pedacoMax);
        const QString antesDoPedaco = b.BufferSerial() + pedaco;
        const QStringList frames = b.geraStringsLeitura(pedaco);
        if (b.BufferSerial().size() > 200) std::abort();
        for (const QString& f : frames)
            if (!antesDoPedaco.contains(f)) std::abort();  // a frame that was never in the stream
        QStringList entradas = frames;
        if (entradas.isEmpty()) entradas << pedaco;
        for (const QString& entrada : entradas) {
            const double anterior = b.PesoAnterior();
            const bool legivel = b.QuadroLegivel(entrada);
            b.processarString(entrada);
            if (!std::isfinite(b.Peso)) std::abort();
            if (!convencional) continue;
            // The weight check: a valid field gives its weight, anything else leaves the last good weight.
            const bool curto = b.TamanhoBuffer > 0 && entrada.size() < b.TamanhoBuffer;
            if (b.StringProcessada == curto) std::abort();
            const std::optional<double> esperado = pesoDoQuadro(entrada, b.TamanhoBuffer, b.PosicaoInicioPeso,
                                                                b.TamanhoPeso, b.CasasDecimaisPeso);
            if (b.Peso != esperado.value_or(anterior)) std::abort();
            if (legivel != esperado.has_value()) std::abort();
        }
    }
    return 0;
}
