#pragma once

#include "Peso.h"

#include <QDate>
#include <QString>
#include <QStringView>

#include <optional>

// The codes an operator types or a reader scans into the product field: product codes, EAN-13 codes,
// the 32-character bar code of a portioned product, and the 22-digit internal label of a piece (plain or
// inside a QR code written "=...&"). Plain functions: nothing here touches a widget or the database.
namespace CodigoBarras {

// ---- EAN-13 --------------------------------------------------------------------------------------------

// The check digit of the first twelve digits of an EAN-13 code (weights 1 and 3 from the left), or -1 when
// the text is not twelve digits.
int DigitoVerificadorEAN13(QStringView dozeDigitos);
// Thirteen digits whose last one is the check digit of the other twelve.
bool EAN13Valido(QStringView codigo);

// ---- portioned products --------------------------------------------------------------------------------

// Positions from 1: 1 "F"; 2-9 product code; 10-15 gross weight in grams; 16-21 net weight in grams;
// 22-24 pieces; 25-26 day, 27-28 month, 29-32 year of production. Characters past the 32nd are ignored.
inline constexpr int kTamanhoPorcionado = 32;

struct EtiquetaPorcionado {
    qint64 codigoProduto = 0;
    Peso pesoBruto;  // the bar code's grams
    Peso pesoLiquido;
    int quantidadePeca = 0;
    QDate dataProducao;
};

// A product code that begins with "F" is a portioned-product bar code (the text is trimmed first).
bool CodigoPorcionado(QStringView texto);
// The decoded bar code; nothing when it is shorter than 32 characters, when a field is not made of digits,
// when the product code is 0 or when the production date is not a calendar date.
std::optional<EtiquetaPorcionado> DecodificaPorcionado(QStringView texto);

// ---- internal labels -----------------------------------------------------------------------------------

inline constexpr int kTamanhoEtiquetaInterna = 22;
// The product of a 22-digit internal label: the number in its eight digits from position 11. Nothing when the
// code is not exactly 22 digits.
std::optional<qint64> ProdutoEtiquetaInterna(QStringView codigo);
// The digits of a QR-coded internal label: the text read from "=" up to "&" (or to the end), digits only.
// Nothing when the text does not begin with "=".
std::optional<QString> DigitosQRCode(QStringView texto);

// ---- what a text in the product field is -----------------------------------------------------------------

enum class Tipo {
    Nenhum,         // blank or zero: no product is entered
    CodigoProduto,  // a product code (digits, at most 10)
    EAN13,          // 13 digits, or any code on a line that identifies its products by bar code
    Porcionado,     // a portioned-product bar code, decoded
    PorcionadoInvalido,
    EtiquetaInterna,  // a 22-digit internal label, plain or QR-coded
    Desconhecido,     // anything else: no product has such a code (letters, too many digits)
};
const char* NomeDoTipo(Tipo tipo);

struct CodigoLido {
    Tipo tipo = Tipo::Nenhum;
    // The product code to enter (digits without leading zeros): the code typed, the portion's product or the
    // internal label's product. Empty for EAN-13 codes (looked up in the product's EAN codes) and refusals.
    QString codigoProduto;
    // The code as read: the EAN-13 digits, the 22 digits of an internal label, the portioned bar code.
    QString codigo;
    bool digitoVerificadorConfere = false;  // EAN-13: the check digit is right
    EtiquetaPorcionado porcionado;          // Porcionado
    QString mensagem;                       // PorcionadoInvalido: the operator's message
};

// What the (untrimmed) text of the product field is. `identificaPorCodigoBarra`: the line identifies the
// product by bar code, so every code read is an EAN code (non-digits are dropped, as the field swallows
// them).
CodigoLido InterpretaCodigo(QStringView texto, bool identificaPorCodigoBarra = false);

// ---- the product field's keys --------------------------------------------------------------------------

// Follows the keys a reader types into the product field and recognises a 22-digit internal label (plain or
// QR-coded "=...&") ended by Enter; on a bar-code line it collects the EAN digits instead.
class LeitorCampoProduto final {
public:
    enum class Efeito {
        Nenhum,           // the key goes into the field
        Engolir,          // the key is swallowed (bar-code line: anything but a digit)
        EtiquetaInterna,  // Enter after a 22-digit internal label: enter `codigoProduto`
        Enter,            // any other Enter: the field's entry is complete
    };
    struct Resultado {
        Efeito efeito = Efeito::Nenhum;
        QString codigoProduto;  // EtiquetaInterna: the label's product without leading zeros
        QString etiqueta;       // EtiquetaInterna: the 22 digits
    };

    Resultado Tecla(QChar tecla, bool identificaPorCodigoBarra);

    // The internal-label digits collected so far (the station's pending internal-label code).
    const QString& Pendente() const { return pendente_; }
    // The EAN digits collected on a bar-code line.
    const QString& EAN13Lido() const { return ean13_; }
    bool LendoQRCode() const { return lerQR_; }
    bool UtilizaQRCode() const { return utilizaQR_; }

    // The pending label code is done with (entered, refused or the entry completed): it is cleared and a QR
    // capture ends, so the next label may be plain or QR-coded.
    void Limpa();
    void LimpaEAN13() { ean13_.clear(); }

private:
    QString pendente_;
    QString ean13_;
    bool lerQR_ = false;
    bool utilizaQR_ = false;
};

// The text shown when an internal label of another product is read into a box that already holds labels.
QString MensagemEtiquetaOutroProduto(const QString& codigoProduto);
inline constexpr int kTamanhoMensagemEtiquetaOutroProduto = 20;

QString MensagemPorcionadoInvalido();
inline constexpr int kTamanhoMensagemPorcionadoInvalido = 15;

}  // namespace CodigoBarras
