/*
 * Builds the frames that the scale simulator sends for each protocol and plays weighing scripts as
 * a series of line events. A weight is first turned into an integer count of steps of the frame's
 * last decimal, checked against the range the frame can carry (faixaDoQuadro, foraDoQuadro), and
 * only then formatted by quadro. lerSequencia parses a script and refuses any weight out of range,
 * so that playback never throws. Reprodutor walks the steps, keeping a step index and a repeat
 * index, and uses one linear congruential generator both for garbage bytes and for the moving
 * readings.
 */
#include "Quadros.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace simbalanca {

namespace {

constexpr char STX = 2;
constexpr char ETX = 3;

// Only for small n: the decimals and digit counts used here stay far below the 18 powers that fit
// in a long long.
long long potencia10(int n) {
    long long v = 1;
    for (int i = 0; i < n; ++i) v *= 10;
    return v;
}

// The weight in steps of the frame's last decimal; nothing when it is beyond any frame.
std::optional<long long> passos(double peso, int decimais) {
    // Example: 12.34 kg with 3 decimals gives round(12340.0) = 12340 steps. Values above 1e15 or
    // not finite are refused before they would overflow the cast.
    const double v = std::round(peso * static_cast<double>(potencia10(decimais)));
    if (!std::isfinite(v) || std::fabs(v) > 1e15) return std::nullopt;
    return static_cast<long long>(v);
}

// |n| with at least largura digits, zero-padded.
std::string digitos(long long n, int largura) {
    // The sign is dropped; each caller places it itself.
    std::string s = std::to_string(n < 0 ? -n : n);
    if (static_cast<int>(s.size()) < largura) s.insert(0, static_cast<std::size_t>(largura) - s.size(), '0');
    return s;
}

// As printf "%0<largura>.<decimais>f" of the weight: the sign first, then zeros, digits, point, decimals.
std::string pontoFixo(long long n, int decimais, int largura) {
    const long long escala = potencia10(decimais);
    const long long a = n < 0 ? -n : n;
    // Example: n = -12340, decimais 3, largura 8 gives "12.340", padded to 7 characters as
    // "012.340", then "-012.340"; n = 12340 pads to 8 as "0012.340".
    std::string s = std::to_string(a / escala) + '.' + digitos(a % escala, decimais);
    const int corpo = largura - (n < 0 ? 1 : 0);
    if (static_cast<int>(s.size()) < corpo) s.insert(0, static_cast<std::size_t>(corpo) - s.size(), '0');
    return n < 0 ? '-' + s : s;
}

std::string textoPassos(long long n, int decimais) {
    // With 0 decimals there is no point to write. Otherwise width 0 means no padding, so -99999
    // steps at 2 decimals reads "-999.99".
    if (decimais == 0) return std::to_string(n);
    return (n < 0 ? "-" : "") + pontoFixo(n < 0 ? -n : n, decimais, 0);
}

bool lerNumero(const std::string& s, double& v) {
    if (s.empty()) return false;
    char* fim = nullptr;
    v = std::strtod(s.c_str(), &fim);
    // The whole text must be consumed, so "12.3x" fails. An empty text fails before strtod is
    // called.
    return fim && *fim == '\0' && std::isfinite(v);
}

bool lerInteiro(const std::string& s, int& v) {
    double d = 0;
    // Accepts whole values from 0 to 1000000, including a form such as "5.0", which strtod reads
    // as 5.
    if (!lerNumero(s, d) || d < 0 || d > 1000000 || d != std::floor(d)) return false;
    v = static_cast<int>(d);
    return true;
}

}  // namespace

// Names are compared case by case exactly; "generica" is also taken for the generic frame.
std::optional<Protocolo> protocoloDoNome(const std::string& nome) {
    if (nome == "generico" || nome == "generica") return Protocolo::Generico;
    if (nome == "toledo") return Protocolo::Toledo;
    if (nome == "lider") return Protocolo::Lider;
    if (nome == "libratek") return Protocolo::LibraTek;
    if (nome == "digitron") return Protocolo::Digitron;
    return std::nullopt;
}

// Only the fields named here change; every other field keeps its default from the struct.
Formato Formato::padrao(Protocolo p) {
    Formato f;
    f.protocolo = p;
    switch (p) {
        case Protocolo::Generico:
            break;
        case Protocolo::Toledo:
        case Protocolo::Digitron:
            f.decimais = 2;
            break;
        case Protocolo::Lider:
            f.oscilando = 'I';
            break;
        case Protocolo::LibraTek:
            break;
    }
    return f;
}

const char* nomeDoProtocolo(Protocolo p) {
    switch (p) {
        case Protocolo::Generico:
            return "generic";
        case Protocolo::Toledo:
            return "Toledo";
        case Protocolo::Lider:
            return "Lider";
        case Protocolo::LibraTek:
            return "LibraTek";
        case Protocolo::Digitron:
            return "Digitron";
    }
    return "?";
}

Faixa faixaDoQuadro(const Formato& f) {
    Faixa r;
    switch (f.protocolo) {
        // Example: 6 digits at 3 decimals carry -999.999 to 999.999 kg.
        case Protocolo::Generico:  // a sign position of its own, then the digits
            r.decimais = f.decimais;
            r.maximo = potencia10(f.digitos) - 1;
            r.minimo = -r.maximo;
            break;
        case Protocolo::Toledo:  // 6 characters: 6 digits, or the sign and 5 digits
            r.decimais = f.decimais;
            r.maximo = potencia10(6) - 1;
            r.minimo = -(potencia10(5) - 1);
            break;
        case Protocolo::Digitron:  // a sign position of its own, then 6 digits
            r.decimais = f.decimais;
            r.maximo = potencia10(6) - 1;
            r.minimo = -r.maximo;
            break;
        // Eight characters with the point leave 7 digits, or 6 after a minus sign, so -999.999 to
        // 9999.999 kg; the decimals stay 3 whatever Formato says.
        case Protocolo::Lider:  // "%08.3f"
            r.decimais = 3;
            r.maximo = potencia10(7) - 1;
            r.minimo = -(potencia10(6) - 1);
            break;
        case Protocolo::LibraTek:  // "%07.3f"
            r.decimais = 3;
            r.maximo = potencia10(6) - 1;
            r.minimo = -(potencia10(5) - 1);
            break;
    }
    return r;
}

std::string foraDoQuadro(const Formato& f, double peso) {
    const Faixa r = faixaDoQuadro(f);
    const auto n = passos(peso, r.decimais);
    if (n && *n >= r.minimo && *n <= r.maximo) return {};
    return std::string("does not fit the ") + nomeDoProtocolo(f.protocolo) + " frame (" +
           textoPassos(r.minimo, r.decimais) + " to " + textoPassos(r.maximo, r.decimais) + " kg)";
}

std::string quadro(const Formato& f, double peso, bool estavel) {
    const std::string fora = foraDoQuadro(f, peso);
    if (!fora.empty()) throw std::out_of_range(std::to_string(peso) + " kg " + fora);
    // foraDoQuadro came back empty, so passos has a value here.
    const long long n = *passos(peso, faixaDoQuadro(f).decimais);
    const char status = estavel ? f.estavel : f.oscilando;
    // A blank takes the sign's place for zero and positive weights; Toledo, Lider and LibraTek do
    // not use it.
    const char sinal = n < 0 ? '-' : ' ';
    std::string s;
    switch (f.protocolo) {
        case Protocolo::Generico:
            // A start or end code of 0 leaves that character out.
            if (f.inicio > 0) s += static_cast<char>(f.inicio);
            s += status;
            s += sinal;
            s += digitos(n, f.digitos);
            if (f.fim > 0) s += static_cast<char>(f.fim);
            break;
        case Protocolo::Toledo:
            // Example: -12.34 kg at 2 decimals is -1234 steps, so the 6 characters are "-01234".
            s = std::string(1, STX) + 'A' + status + ' ' + (n < 0 ? '-' + digitos(n, 5) : digitos(n, 6)) +
                ETX;
            break;
        case Protocolo::Lider:
            s = std::string(1, STX) + pontoFixo(n, 3, 8) + status + ETX;
            break;
        case Protocolo::LibraTek:
            s = std::string(1, STX) + status + std::string(17, ' ') + pontoFixo(n, 3, 7) + ETX;
            break;
        case Protocolo::Digitron:
            s = std::string(1, STX) + status + sinal + digitos(n, 6) + ETX;
            break;
    }
    return s;
}

std::optional<std::vector<Passo>> lerSequencia(const std::string& texto, const Formato& formato,
                                               std::string& erro) {
    // Each item between commas is cleaned of blanks and split on ':' into a name and its fields;
    // the field count must match the name exactly.
    std::vector<Passo> passos;
    std::stringstream ss(texto);
    std::string item;
    while (std::getline(ss, item, ',')) {
        // Blanks and line breaks between steps are allowed (script files).
        std::string limpo;
        for (char c : item)
            if (c != ' ' && c != '\n' && c != '\r' && c != '\t') limpo += c;
        // Empty items are passed over, so a trailing comma or a blank line does no harm.
        if (limpo.empty()) continue;
        std::vector<std::string> partes;
        std::stringstream ps(limpo);
        std::string p;
        while (std::getline(ps, p, ':')) partes.push_back(p);
        Passo passo;
        const std::string& nome = partes[0];
        bool ok = true;
        if (nome == "vazia" || nome == "lixo" || nome == "silencio" || nome == "cai") {
            passo.tipo = nome == "vazia"      ? TipoPasso::Vazia
                         : nome == "lixo"     ? TipoPasso::Lixo
                         : nome == "silencio" ? TipoPasso::Silencio
                                              : TipoPasso::Cai;
            ok = partes.size() == 2 && lerInteiro(partes[1], passo.quantidade);
        } else if (nome == "para") {
            passo.tipo = TipoPasso::Para;
            ok = partes.size() == 1;
        } else if (nome == "estavel" || nome == "oscilando" || nome == "estabilizando" ||
                   nome == "truncado" || nome == "resto" || nome == "rajada") {
            passo.tipo = nome == "estavel"         ? TipoPasso::Estavel
                         : nome == "oscilando"     ? TipoPasso::Oscilando
                         : nome == "estabilizando" ? TipoPasso::Estabilizando
                         : nome == "truncado"      ? TipoPasso::Truncado
                         : nome == "resto"         ? TipoPasso::Resto
                                                   : TipoPasso::Rajada;
            ok = partes.size() == 3 && lerNumero(partes[1], passo.peso) &&
                 lerInteiro(partes[2], passo.quantidade);
        } else {
            ok = false;
        }
        const bool tempo = passo.tipo == TipoPasso::Silencio || passo.tipo == TipoPasso::Cai;
        // Silences and drops may last 0 ms, but every frame step needs at least one frame.
        if (!ok || passo.quantidade < (tempo ? 0 : 1)) {
            erro = "invalid step \"" + limpo + "\"";
            return std::nullopt;
        }
        // Only weighted steps have three parts once ok holds, so only they are checked against the
        // frame's range.
        if (partes.size() == 3) {
            const std::string fora = foraDoQuadro(formato, passo.peso);
            if (!fora.empty()) {
                erro = "step \"" + limpo + "\": " + partes[1] + " kg " + fora;
                return std::nullopt;
            }
        }
        passos.push_back(passo);
    }
    // A text made only of commas and blanks is refused.
    if (passos.empty()) {
        erro = "empty script";
        return std::nullopt;
    }
    return passos;
}

// A seed of 0 is replaced by 1.
Reprodutor::Reprodutor(Formato formato, std::vector<Passo> passos, bool repetir, std::uint32_t semente)
    : formato_(formato), passos_(std::move(passos)), repetir_(repetir), estado_(semente ? semente : 1) {}

std::string Reprodutor::lixo() {
    std::string s;
    // Each draw is state * 1664525 + 1013904223 modulo 2^32; the high bits are taken because they
    // vary most.
    estado_ = estado_ * 1664525u + 1013904223u;
    // 5 to 30 bytes of any value, control characters included.
    const int n = 5 + static_cast<int>((estado_ >> 16) % 26);
    for (int i = 0; i < n; ++i) {
        estado_ = estado_ * 1664525u + 1013904223u;
        s += static_cast<char>((estado_ >> 24) & 0xFF);
    }
    return s;
}

double Reprodutor::variacao(double peso, int indice, bool convergindo) {
    estado_ = estado_ * 1664525u + 1013904223u;
    // Example: 12.34 kg converging at indice 2 gives 0.2468 * 0.25 = 0.0617 kg, never less than
    // one frame step (0.001 at 3 decimals).
    const double base = std::max(0.02, std::fabs(peso) * 0.02);
    // Moving readings never equal the target in the frame, so they cannot pass for a settled weight.
    const double passo = std::pow(10.0, -faixaDoQuadro(formato_).decimais);
    const double amplitude = std::max(convergindo ? base * std::pow(0.5, indice) : base, passo);
    // The top bit of the new state picks the direction.
    const double sinal = (estado_ >> 31) ? 1.0 : -1.0;
    // Near the edge of what the frame carries the reading moves inwards.
    for (const double s : {sinal, -sinal})
        if (foraDoQuadro(formato_, peso + s * amplitude).empty()) return peso + s * amplitude;
    // When neither full swing fits, a single step inwards is used instead.
    return foraDoQuadro(formato_, peso + passo).empty() ? peso + passo : peso - passo;
}

std::optional<std::string> Reprodutor::proximo() {
    // Silence and drop events have no data for this interface, so they are skipped; only "para" or
    // the end of the script ends it.
    for (;;) {
        auto e = evento();
        if (!e || e->acao == Acao::Para) return std::nullopt;
        if (e->acao == Acao::Envia) return e->dados;
    }
}

std::optional<Evento> Reprodutor::evento() {
    if (passos_.empty()) return std::nullopt;
    // Moves past each step whose repeats are used up. quantasVezes counts at least 1 for silencio,
    // cai and para, so a 0 ms silence still plays once.
    while (passo_ < passos_.size() && indice_ >= quantasVezes(passos_[passo_])) {
        ++passo_;
        indice_ = 0;
    }
    // With repetir, the end wraps to the first step; without it, each later call also returns
    // nothing.
    if (passo_ >= passos_.size()) {
        if (!repetir_) return std::nullopt;
        passo_ = 0;
        indice_ = 0;
    }
    const Passo& p = passos_[passo_];
    // i is the repeat index within the current step, from 0.
    const int i = indice_++;
    Evento e;
    switch (p.tipo) {
        case TipoPasso::Estavel:
            pesoAtual_ = p.peso;
            e.dados = quadro(formato_, p.peso, true);
            break;
        case TipoPasso::Vazia:
            pesoAtual_ = 0;
            e.dados = quadro(formato_, 0, true);
            break;
        case TipoPasso::Oscilando:
            pesoAtual_ = variacao(p.peso, i, false);
            e.dados = quadro(formato_, pesoAtual_, false);
            break;
        case TipoPasso::Estabilizando:
            // Example: "estabilizando:12.34:4" sends three moving frames, each closer, then a
            // stable one.
            if (i == p.quantidade - 1) {
                pesoAtual_ = p.peso;
                e.dados = quadro(formato_, p.peso, true);
            } else {
                pesoAtual_ = variacao(p.peso, i, true);
                e.dados = quadro(formato_, pesoAtual_, false);
            }
            break;
        case TipoPasso::Lixo:
            e.dados = lixo();
            break;
        case TipoPasso::Truncado: {
            const std::string q = quadro(formato_, p.peso, true);
            // Example: an 11-character Toledo frame gives its first 5 characters here and the
            // other 6 for "resto".
            e.dados = q.substr(0, q.size() / 2);
            break;
        }
        case TipoPasso::Resto: {
            const std::string q = quadro(formato_, p.peso, true);
            e.dados = q.substr(q.size() / 2);
            break;
        }
        case TipoPasso::Rajada:
            // The moving frames of a burst leave pesoAtual_ unchanged; only the final stable
            // weight is recorded.
            for (int k = 0; k < p.quantidade - 1; ++k)
                e.dados += quadro(formato_, variacao(p.peso, k, false), false);
            pesoAtual_ = p.peso;
            e.dados += quadro(formato_, p.peso, true);
            break;
        case TipoPasso::Silencio:
            e.acao = Acao::Silencio;
            e.ms = p.quantidade;
            break;
        case TipoPasso::Cai:
            e.acao = Acao::Cai;
            e.ms = p.quantidade;
            break;
        case TipoPasso::Para:
            e.acao = Acao::Para;
            break;
    }
    return e;
}

// These steps count as one event each: a burst sends all its frames at once and quantidade holds
// its frame count, and for silencio and cai it holds milliseconds.
int Reprodutor::quantasVezes(const Passo& p) {
    switch (p.tipo) {
        case TipoPasso::Rajada:  // one write of all its frames
        case TipoPasso::Silencio:
        case TipoPasso::Cai:
        case TipoPasso::Para:
            return 1;
        default:
            return p.quantidade;
    }
}

}  // namespace simbalanca
