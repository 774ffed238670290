// Fuzz target: the four fixed scale protocols (Lider, Toledo, LibraTek, Digitron) with any settings the
// database can hold and any frames. The first bytes are the settings (start and end character codes,
// the stability and oscillation characters, decimals, positions and length of the weight, all full 32-bit
// values) and what the station knows (weighing on, product details, limits checked, automatic weighing,
// tare, weight limit); the rest are frames, split at a byte the input chooses. For every frame the routine
// must not crash, and what it tells the screen must hold together:
//   - a weight shown is a finite number, its captions and the weight to record are those of that number;
//   - the weighing is ready only on a weight that may be confirmed (finite, above zero, not absurd) and
//     only when a new weighing was armed before the frame;
//   - an automatic confirmation only with automatic weighing and a ready weighing;
//   - with the weighing off, nothing changes at all.

#include "LeitorEntrada.h"
#include "ProtocolosBalanca.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

struct Leitor : fuzz::LeitorEntrada {
    qint32 configuracao() { return LeitorEntrada::configuracao(200); }
    // A one-character setting: empty, or any character (of the text the database holds).
    QString caracter() {
        const uint8_t b = byte();
        if (b < 16) return {};
        if (b < 32) return QString(QChar(static_cast<char16_t>(byte() | (byte() << 8))));
        return QString(QChar(static_cast<char16_t>(b)));
    }
};

void falha(const char* oque) {
    fprintf(stderr, "fuzz_protocolos: %s\n", oque);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 24) return 0;
    Leitor in{data, size};
    TParametrizacaoPeriferico p;
    p.Parametrizado = true;
    p.TipoRotinaBalanca = QStringLiteral("F");
    static const char* const modelos[] = {"LIDER", "TOLEDO", "LIBRATEK", "DIGITRON"};
    const char* modelo = modelos[in.byte() % 4];
    p.Balanca = QString::fromLatin1(modelo);
    p.CaracterInicio = in.byte() < 200 ? 2 : in.int32();
    p.CaracterFim = in.byte() < 200 ? 3 : in.int32();
    p.CaracterEstab = in.caracter();
    p.CaracterOsc = in.caracter();
    p.NumeroDecimais = in.configuracao();
    p.PosicoesInicioEstab = in.configuracao();
    p.PosicoesInicioPeso = in.configuracao();
    p.TamanhoString = in.configuracao();
    const uint8_t flags = in.byte();
    ContextoPesagem c;
    c.pesagemAtiva = (flags & 1) != 0 || (flags & 0x80) != 0;
    c.parametrizado = (flags & 2) != 0;
    c.detalhesAbertos = (flags & 4) != 0;
    c.validaPesoMinimoMaximo = (flags & 8) != 0;
    c.pesagemAutomatica = (flags & 16) != 0;
    c.descricaoProduto = (flags & 32) ? QStringLiteral("PICANHA") : QStringLiteral("-");
    c.vUtilizaEmbalagemPlastica = (flags & 64) ? 1 : 0;
    c.limite_peso = in.byte() / 16.0;
    c.p_tara = in.byte() / 64.0;
    c.taraAgregada = in.byte() / 128.0;
    const uint8_t separador = in.byte();

    ProtocolosBalanca b;
    b.Configura(p, p.Balanca);
    if (b.Rotina() == RotinaLeitura::Generica || b.Rotina() == RotinaLeitura::Nenhuma) falha("routine");
    b.estado.Nova_Pesagem = (flags & 0x40) != 0;

    // The frames: the rest of the input, split at the separator byte.
    QString quadro;
    auto le = [&](const QString& q) {
        const EstadoPesagem antes = b.estado;
        const LeituraBalanca r = b.Leitura(q, c);
        if (!c.pesagemAtiva) {
            if (r.exibePeso || r.prontidao != Prontidao::Inalterada || r.disparaConfirmacao ||
                !(b.estado == antes))
                falha("a frame read while the weighing is off");
            return;
        }
        if (r.exibePeso) {
            if (!std::isfinite(r.pesoBalanca) || !std::isfinite(r.Peso_Gravar) || !std::isfinite(r.pesoBruto))
                falha("a weight shown that is not a number");
            if (r.Peso_Gravar != r.pesoBalanca - c.p_tara)
                falha("the weight to record is not the net weight");
            const bool lider = b.Rotina() == RotinaLeitura::Lider;
            if (r.textoPesoBruto != ProtocolosBalanca::FormataPeso(r.pesoBruto, lider) ||
                r.textoPesoLiquido != ProtocolosBalanca::FormataPeso(r.Peso_Gravar, lider))
                falha("captions of another weight");
        }
        if (r.prontidao == Prontidao::Pronta) {
            if (!r.exibePeso || !ProtocolosBalanca::PesoConfirmavel(r.pesoBalanca))
                falha("ready on a weight that may not be confirmed");
            if (!antes.Nova_Pesagem) falha("ready without a new weighing armed");
        }
        if (r.disparaConfirmacao && (!c.pesagemAutomatica || r.prontidao != Prontidao::Pronta))
            falha("an automatic confirmation of a weighing that is not ready");
        // The confirmation took the weighing (as the station does after an automatic confirmation).
        if (r.disparaConfirmacao) b.PesagemConfirmada();
    };
    while (in.n > 0) {
        const uint8_t ch = in.byte();
        if (ch == separador) {
            le(quadro);
            quadro.clear();
        } else {
            quadro += QChar(static_cast<char16_t>(ch));
        }
    }
    le(quadro);
    return 0;
}
