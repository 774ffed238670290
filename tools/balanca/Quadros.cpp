#include "Quadros.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace simbalanca {

namespace {

constexpr char STX = 2;
constexpr char ETX = 3;

// |peso| as an integer of n digits with the implied decimals, zero-padded; values too big are capped.
std::string digitos(double peso, int n, int decimais) {
    double escala = std::pow(10.0, decimais);
    double v = std::llround(std::fabs(peso) * escala);
    const double maximo = std::pow(10.0, n) - 1;
    if (v > maximo) v = maximo;
    std::string s = std::to_string(static_cast<long long>(v));
    if (static_cast<int>(s.size()) < n) s.insert(0, static_cast<std::size_t>(n) - s.size(), '0');
    return s;
}

std::string formatado(const char* formato, double peso) {
    char buf[64];
    std::snprintf(buf, sizeof buf, formato, peso);
    return buf;
}

bool lerNumero(const std::string& s, double& v) {
    if (s.empty()) return false;
    char* fim = nullptr;
    v = std::strtod(s.c_str(), &fim);
    return fim && *fim == '\0' && std::isfinite(v);
}

bool lerInteiro(const std::string& s, int& v) {
    double d = 0;
    if (!lerNumero(s, d) || d < 0 || d > 1000000 || d != std::floor(d)) return false;
    v = static_cast<int>(d);
    return true;
}

}  // namespace

std::optional<Protocolo> protocoloDoNome(const std::string& nome) {
    if (nome == "generico" || nome == "generica") return Protocolo::Generico;
    if (nome == "toledo") return Protocolo::Toledo;
    if (nome == "lider") return Protocolo::Lider;
    if (nome == "libratek") return Protocolo::LibraTek;
    if (nome == "digitron") return Protocolo::Digitron;
    return std::nullopt;
}

Formato Formato::padrao(Protocolo p) {
    Formato f;
    f.protocolo = p;
    switch (p) {
        case Protocolo::Generico: break;
        case Protocolo::Toledo:
        case Protocolo::Digitron:
            f.decimais = 2;
            break;
        case Protocolo::Lider:
            f.oscilando = 'I';
            break;
        case Protocolo::LibraTek: break;
    }
    return f;
}

std::string quadro(const Formato& f, double peso, bool estavel) {
    const char status = estavel ? f.estavel : f.oscilando;
    const char sinal = peso < 0 ? '-' : ' ';
    std::string s;
    switch (f.protocolo) {
        case Protocolo::Generico:
            if (f.inicio > 0) s += static_cast<char>(f.inicio);
            s += status;
            s += sinal;
            s += digitos(peso, f.digitos, f.decimais);
            if (f.fim > 0) s += static_cast<char>(f.fim);
            break;
        case Protocolo::Toledo:
            s = std::string(1, STX) + 'A' + status + ' ' + digitos(peso, 6, f.decimais) + ETX;
            break;
        case Protocolo::Lider:
            s = std::string(1, STX) + formatado("%08.3f", peso) + status + ETX;
            break;
        case Protocolo::LibraTek:
            s = std::string(1, STX) + status + std::string(17, ' ') + formatado("%07.3f", peso).substr(0, 7) + ETX;
            break;
        case Protocolo::Digitron:
            s = std::string(1, STX) + status + sinal + digitos(peso, 6, f.decimais) + ETX;
            break;
    }
    return s;
}

std::optional<std::vector<Passo>> lerSequencia(const std::string& texto, std::string& erro) {
    std::vector<Passo> passos;
    std::stringstream ss(texto);
    std::string item;
    while (std::getline(ss, item, ',')) {
        // Blanks and line breaks between steps are allowed (script files).
        std::string limpo;
        for (char c : item)
            if (c != ' ' && c != '\n' && c != '\r' && c != '\t') limpo += c;
        if (limpo.empty()) continue;
        std::vector<std::string> partes;
        std::stringstream ps(limpo);
        std::string p;
        while (std::getline(ps, p, ':')) partes.push_back(p);
        Passo passo;
        const std::string& nome = partes[0];
        bool ok = true;
        if (nome == "vazia" || nome == "lixo") {
            passo.tipo = nome == "vazia" ? TipoPasso::Vazia : TipoPasso::Lixo;
            ok = partes.size() == 2 && lerInteiro(partes[1], passo.quantidade);
        } else if (nome == "estavel" || nome == "oscilando" || nome == "estabilizando" || nome == "truncado") {
            passo.tipo = nome == "estavel"         ? TipoPasso::Estavel
                         : nome == "oscilando"     ? TipoPasso::Oscilando
                         : nome == "estabilizando" ? TipoPasso::Estabilizando
                                                   : TipoPasso::Truncado;
            ok = partes.size() == 3 && lerNumero(partes[1], passo.peso) && lerInteiro(partes[2], passo.quantidade);
        } else {
            ok = false;
        }
        if (!ok || passo.quantidade < 1) {
            erro = "invalid step \"" + limpo + "\"";
            return std::nullopt;
        }
        passos.push_back(passo);
    }
    if (passos.empty()) {
        erro = "empty script";
        return std::nullopt;
    }
    return passos;
}

Reprodutor::Reprodutor(Formato formato, std::vector<Passo> passos, bool repetir, std::uint32_t semente)
    : formato_(formato), passos_(std::move(passos)), repetir_(repetir), estado_(semente ? semente : 1) {}

std::string Reprodutor::lixo() {
    std::string s;
    estado_ = estado_ * 1664525u + 1013904223u;
    const int n = 5 + static_cast<int>((estado_ >> 16) % 26);
    for (int i = 0; i < n; ++i) {
        estado_ = estado_ * 1664525u + 1013904223u;
        s += static_cast<char>((estado_ >> 24) & 0xFF);
    }
    return s;
}

double Reprodutor::variacao(double peso, int indice, bool convergindo) {
    estado_ = estado_ * 1664525u + 1013904223u;
    const double base = std::max(0.02, std::fabs(peso) * 0.02);
    const double amplitude = convergindo ? base * std::pow(0.5, indice) : base;
    const double sinal = (estado_ >> 31) ? 1.0 : -1.0;
    // Moving readings never equal the target, so they cannot pass for a settled weight.
    return peso + sinal * std::max(amplitude, 0.001);
}

std::optional<std::string> Reprodutor::proximo() {
    if (passos_.empty()) return std::nullopt;
    while (passo_ < passos_.size() && indice_ >= passos_[passo_].quantidade) {
        ++passo_;
        indice_ = 0;
    }
    if (passo_ >= passos_.size()) {
        if (!repetir_) return std::nullopt;
        passo_ = 0;
        indice_ = 0;
    }
    const Passo& p = passos_[passo_];
    const int i = indice_++;
    switch (p.tipo) {
        case TipoPasso::Estavel:
            pesoAtual_ = p.peso;
            return quadro(formato_, p.peso, true);
        case TipoPasso::Vazia:
            pesoAtual_ = 0;
            return quadro(formato_, 0, true);
        case TipoPasso::Oscilando:
            pesoAtual_ = variacao(p.peso, i, false);
            return quadro(formato_, pesoAtual_, false);
        case TipoPasso::Estabilizando:
            if (i == p.quantidade - 1) {
                pesoAtual_ = p.peso;
                return quadro(formato_, p.peso, true);
            }
            pesoAtual_ = variacao(p.peso, i, true);
            return quadro(formato_, pesoAtual_, false);
        case TipoPasso::Lixo: return lixo();
        case TipoPasso::Truncado: {
            const std::string q = quadro(formato_, p.peso, true);
            return q.substr(0, q.size() / 2);
        }
    }
    return std::nullopt;
}

}  // namespace simbalanca
