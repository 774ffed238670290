#pragma once

#include <QChar>
#include <QStringView>
#include <QtGlobal>

#include <cmath>
#include <compare>
#include <optional>

// A weight as the station's rules hold it: a whole number of grams. Limits, tares, standard weights and their
// comparisons never meet binary floating point, so a weight exactly on its limit is on it. Kilograms come in
// and go out only at the edge (a scale frame, a field on screen, a database column): to the gram, halves away
// from zero, as the decimal text reads (2.0005 kg is 2.001 kg, although 2.0005 has no exact binary value).
// Header only, Qt Core only: the code parsers' fuzz targets build it on its own.
class Peso final {
public:
    constexpr Peso() = default;
    static constexpr Peso Gramas(qint64 g) {
        Peso p;
        p.g_ = g;
        return p;
    }
    // Kilograms as a frame, a field or a column hold them. Not a number (or beyond any scale) is 0.
    static Peso Kg(double kg) {
        if (!std::isfinite(kg) || std::fabs(kg) > 1e9) return {};
        // Micrograms first: the nearest double to a decimal text lies within far less than a microgram of it.
        return Gramas(DivideArredondando(std::llround(kg * 1e9), 1'000'000));
    }
    // Decimal text as the weight fields show it: an optional sign, digits, the decimal separator and any
    // number of decimals (rounded to the gram, halves away from zero); thousands separators between digits
    // are skipped. Spaces around are allowed. Nothing for anything else.
    static std::optional<Peso> DeTexto(QStringView texto, QChar decimal = u'.', QChar milhar = u',') {
        texto = texto.trimmed();
        qsizetype i = 0;
        bool negativo = false;
        if (i < texto.size() && (texto[i] == u'-' || texto[i] == u'+')) negativo = texto[i++] == u'-';
        qint64 inteiro = 0;
        int digitos = 0, decimais = 0;
        bool ponto = false, meio = false;
        for (; i < texto.size(); ++i) {
            const QChar c = texto[i];
            if (c.isDigit() && c.unicode() < 128) {
                const int d = c.unicode() - u'0';
                ++digitos;
                if (!ponto) {
                    if (inteiro > 1'000'000'000'000LL) return std::nullopt;
                    inteiro = inteiro * 10 + d;
                } else if (decimais < 3) {
                    inteiro = inteiro * 10 + d;
                    ++decimais;
                } else if (decimais++ == 3) {
                    meio = d >= 5;  // the first digit past the gram decides a half
                }
            } else if (c == decimal && !ponto) {
                ponto = true;
            } else if (c == milhar && !ponto && digitos > 0 && i + 1 < texto.size() &&
                       texto[i + 1].isDigit()) {
                continue;
            } else {
                return std::nullopt;
            }
        }
        if (digitos == 0) return std::nullopt;
        for (; decimais < 3; ++decimais) inteiro *= 10;
        if (meio) ++inteiro;
        return Gramas(negativo ? -inteiro : inteiro);
    }

    constexpr qint64 gramas() const { return g_; }
    // For a column, a caption's picture or a label: the nearest double to the decimal value.
    double kg() const { return static_cast<double>(g_) / 1000.0; }
    constexpr bool zero() const { return g_ == 0; }

    constexpr Peso operator+(Peso o) const { return Gramas(g_ + o.g_); }
    constexpr Peso operator-(Peso o) const { return Gramas(g_ - o.g_); }
    constexpr Peso operator-() const { return Gramas(-g_); }
    constexpr Peso& operator+=(Peso o) {
        g_ += o.g_;
        return *this;
    }
    constexpr Peso& operator-=(Peso o) {
        g_ -= o.g_;
        return *this;
    }
    constexpr Peso operator*(qint64 n) const { return Gramas(g_ * n); }
    constexpr auto operator<=>(const Peso&) const = default;

    // One of n equal parts, to the gram, halves away from zero (20.005 kg over 10 pieces: 2.001 kg). n not
    // above 0 leaves the weight whole.
    constexpr Peso Dividido(qint64 n) const { return n > 0 ? Gramas(DivideArredondando(g_, n)) : *this; }
    // The weight times num/den, to the gram, halves away from zero (25.900 kg × 7/10 = 18.130 kg).
    constexpr Peso Fracao(qint64 num, qint64 den) const {
        return den > 0 ? Gramas(DivideArredondando(g_ * num, den)) : *this;
    }

    // For test failures and logs: "12345 g".
    template <class Saida>
    friend Saida& operator<<(Saida& saida, const Peso& p) {
        saida << p.g_ << " g";
        return saida;
    }

    // a/b to the nearest whole number, halves away from zero (b > 0).
    static constexpr qint64 DivideArredondando(qint64 a, qint64 b) {
        return a >= 0 ? (2 * a + b) / (2 * b) : -((-2 * a + b) / (2 * b));
    }

private:
    qint64 g_ = 0;
};

// Weights written in kilograms in code and tests: 0.8_kg, 20_kg.
namespace peso_literais {
inline Peso operator""_kg(long double kg) {
    return Peso::Kg(static_cast<double>(kg));
}
inline constexpr Peso operator""_kg(unsigned long long kg) {
    return Peso::Gramas(static_cast<qint64>(kg) * 1000);
}
}  // namespace peso_literais
