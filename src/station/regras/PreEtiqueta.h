#pragma once

#include <QString>

#include <optional>

// Pre-labels: labels printed for a box at the boxing step, read at the station before the box is weighed.
// Their code carries the product, the pre-label (box) number and the piece count. Plain functions: no widget
// and no statement here.
namespace PreEtiqueta {

// Positions from 1: 1-9 the product code, 10-19 the pre-label number (positions 3-9 of it are the
// alphanumeric pre-label key on lines that use them), 23-24 the number of pieces. Parts past the end of a
// short code are empty; each part is trimmed.
struct Codigo {
    QString produto;
    QString numeroCaixa;
    QString qtdePecas;
};
Codigo Divide(const QString& codigo);
// The alphanumeric pre-label key of a pre-label number (its positions 3-9, trimmed).
QString ChaveAlfanumerica(const QString& numeroCaixa);

// A part that must be a number: empty, or a whole number of digits.
bool ParteNumerica(const QString& parte);
// A pre-label code is digits (on lines with alphanumeric pre-labels, the pre-label number is a key of any
// characters). Anything else names no pre-label and is refused with MensagemCodigoInvalido before it is
// looked up.
bool CodigoValido(const QString& codigo, bool alfanumerico);
// The number in a numeric part; 0 when blank or not a number.
qint64 Numero(const QString& parte);

// The confirmation is possible once the pre-label number is read and the product and pieces are numbers
// above zero.
bool ConfirmacaoPossivel(const QString& numeroCaixa, const QString& produto, const QString& qtdePecas);

// The font size of the pre-label messages.
inline constexpr int kTamanhoMensagem = 15;

QString MensagemPesagemInativa();
QString MensagemCodigoInvalido();
QString MensagemNaoGerada();
QString MensagemAmostra();
QString MensagemOutraOrdem(const QString& idTabelaPcp);
QString MensagemJaUtilizada();
QString MensagemQuantidadeZero();
QString MensagemLeituraNaoRealizada();
QString MensagemQuantidadeNaoLida();

}  // namespace PreEtiqueta
