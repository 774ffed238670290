// Fuzz target: any bytes as a text in the product field and as the keys a reader types into it. The parser
// must never crash, and what it makes of a text must agree with the code's layout read here on its own: an
// EAN-13's check digit, a portioned code's fields, an internal label's product digits, a product code's
// digits.

#include "CodigoBarras.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using CodigoBarras::Tipo;

void Falha() {
    std::abort();
}

bool Digitos(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

long long Numero(const std::string& s) {
    long long n = 0;
    for (char c : s) n = n * 10 + (c - '0');
    return n;
}

bool EAN13(const std::string& s) {
    if (s.size() != 13 || !Digitos(s)) return false;
    int soma = 0;
    for (int i = 0; i < 12; ++i) soma += (s[static_cast<std::size_t>(i)] - '0') * (i % 2 ? 3 : 1);
    return (soma + (s[12] - '0')) % 10 == 0;
}

bool Bissexto(long long a) {
    return (a % 4 == 0 && a % 100 != 0) || a % 400 == 0;
}

bool DataValida(long long d, long long m, long long a) {
    static const int dias[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (a < 1 || m < 1 || m > 12 || d < 1) return false;
    return d <= dias[m - 1] + (m == 2 && Bissexto(a) ? 1 : 0);
}

std::string Latin1(const QString& s) {
    return s.toLatin1().toStdString();
}

// What a text is, read from the layout of each code.
void ConfereTexto(const QString& texto, bool codigoBarra) {
    const CodigoBarras::CodigoLido r = CodigoBarras::InterpretaCodigo(texto, codigoBarra);
    const std::string t = Latin1(texto.trimmed());
    const std::string codigo = Latin1(r.codigo);
    switch (r.tipo) {
        case Tipo::Nenhum:
            if (codigoBarra) {
                for (char c : t)
                    if (c >= '0' && c <= '9') Falha();
            } else if (!t.empty() && !(Digitos(t) && Numero(t.substr(0, 18)) == 0 &&
                                       t.find_first_not_of('0') == std::string::npos)) {
                Falha();
            }
            break;
        case Tipo::CodigoProduto: {
            if (codigoBarra || !Digitos(t) || t.size() == 13 || t.size() == 22) Falha();
            const std::string p = Latin1(r.codigoProduto);
            if (!Digitos(p) || p.size() > 10 || p[0] == '0') Falha();
            if (t.substr(t.size() - p.size()) != p) Falha();
            if (t.find_first_not_of('0') != t.size() - p.size()) Falha();
            break;
        }
        case Tipo::EAN13:
            if (!Digitos(codigo)) Falha();
            if (!codigoBarra && codigo.size() != 13) Falha();
            if (r.digitoVerificadorConfere != EAN13(codigo)) Falha();
            if (!r.codigoProduto.isEmpty()) Falha();
            break;
        case Tipo::Porcionado: {
            if (codigoBarra || t.size() < 32 || t[0] != 'F') Falha();
            const std::string produto = t.substr(1, 8), bruto = t.substr(9, 6), liquido = t.substr(15, 6),
                              pecas = t.substr(21, 3), dia = t.substr(24, 2), mes = t.substr(26, 2),
                              ano = t.substr(28, 4);
            for (const std::string* c : {&produto, &bruto, &liquido, &pecas, &dia, &mes, &ano})
                if (!Digitos(*c)) Falha();
            if (Numero(produto) == 0 || r.porcionado.codigoProduto != Numero(produto)) Falha();
            if (Latin1(r.codigoProduto) != std::to_string(Numero(produto))) Falha();
            if (r.porcionado.pesoBruto != Peso::Gramas(Numero(bruto))) Falha();
            if (r.porcionado.pesoLiquido != Peso::Gramas(Numero(liquido))) Falha();
            if (r.porcionado.quantidadePeca != Numero(pecas)) Falha();
            if (!DataValida(Numero(dia), Numero(mes), Numero(ano))) Falha();
            if (r.porcionado.dataProducao.day() != Numero(dia) ||
                r.porcionado.dataProducao.month() != Numero(mes) ||
                r.porcionado.dataProducao.year() != Numero(ano))
                Falha();
            break;
        }
        case Tipo::PorcionadoInvalido:
            if (codigoBarra || t.empty() || t[0] != 'F' || r.mensagem.isEmpty()) Falha();
            if (CodigoBarras::DecodificaPorcionado(texto).has_value()) Falha();
            break;
        case Tipo::EtiquetaInterna:
            if (codigoBarra || codigo.size() != 22 || !Digitos(codigo)) Falha();
            if (Latin1(r.codigoProduto) != std::to_string(Numero(codigo.substr(10, 8)))) Falha();
            if (t[0] != '=' && t != codigo) Falha();
            break;
        case Tipo::Desconhecido:
            if (codigoBarra || t.empty() || t[0] == 'F') Falha();
            break;
    }
}

// The keys of a reader, one by one, as the product field passes them on.
void ConfereTeclas(const QString& teclas, bool codigoBarra) {
    CodigoBarras::LeitorCampoProduto leitor;
    for (QChar tecla : teclas) {
        const auto r = leitor.Tecla(tecla, codigoBarra);
        for (QChar c : leitor.Pendente())
            if (c < u'0' || c > u'9') Falha();
        for (QChar c : leitor.EAN13Lido())
            if (c < u'0' || c > u'9') Falha();
        using E = CodigoBarras::LeitorCampoProduto::Efeito;
        switch (r.efeito) {
            case E::EtiquetaInterna: {
                const std::string e = Latin1(r.etiqueta);
                if (codigoBarra || e.size() != 22 || !Digitos(e)) Falha();
                if (Latin1(r.codigoProduto) != std::to_string(Numero(e.substr(10, 8)))) Falha();
                leitor.Limpa();
                break;
            }
            case E::Enter:
                if (codigoBarra || leitor.Pendente().size() == 22) Falha();
                leitor.Limpa();
                break;
            case E::Engolir:
                if (!codigoBarra || (tecla >= u'0' && tecla <= u'9')) Falha();
                break;
            case E::Nenhum:
                if (codigoBarra && !(tecla >= u'0' && tecla <= u'9')) Falha();
                break;
        }
        if (leitor.EAN13Lido().size() > 64) leitor.LimpaEAN13();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool codigoBarra = (data[0] & 1) != 0;
    const QString texto =
        QString::fromLatin1(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    ConfereTexto(texto, codigoBarra);
    ConfereTexto(texto, !codigoBarra);
    ConfereTeclas(texto, codigoBarra);
    if (CodigoBarras::EAN13Valido(texto) != EAN13(Latin1(texto))) Falha();
    return 0;
}
