#pragma once

// GS1 bar codes checked before a label goes to the printer: the element strings of every GS1 bar code of the
// label (application identifiers, their lengths, check digits and dates) are verified with the bar-code
// library's GS1 rules. A label that fails is never sent.

#include <QByteArray>
#include <QString>

#include <stdexcept>

// The first bad element of a label's GS1 bar codes.
struct ErroGs1 {
    QString elemento;  // the element as written, "(01)07891234500015"; or the bar code's data
    QString problema;  // what is wrong with it, for the operator
    QString detalhe;   // the bar-code library's own words, for the maintainer's log
    bool valido() const { return problema.isEmpty(); }
    // "AI (01) 07891234500015: dígito verificador '5' errado (o certo é '4')"
    QString descricao() const;
};

// Checks every GS1 bar code of the label text (Code 128 in GS1 mode or with FNC1, GS1 DataMatrix); the first
// bad element, or an empty result when all pass (or the label has none).
ErroGs1 VerificarCodigosGs1(const QByteArray& zpl);

// A label refused for a bad GS1 bar code: nothing of it went to the printer.
class FalhaCodigoGs1 final : public std::runtime_error {
public:
    explicit FalhaCodigoGs1(const ErroGs1& erro)
        : std::runtime_error(erro.descricao().toStdString()), erro_(erro) {}
    const ErroGs1& erro() const { return erro_; }
    // The reason its box is cancelled with.
    QString motivo() const;
    // What the operator is told.
    QString mensagem(const QString& layout) const;

private:
    ErroGs1 erro_;
};

struct ElementoZpl;
// The element strings of a GS1 bar-code field as the bar-code library takes them, "[01]0789...[3103]020500";
// false when the field is no GS1 bar code or its elements cannot be read.
bool EntradaZintGs1(const ElementoZpl& campo, QByteArray& entrada);

// Raises FalhaCodigoGs1 when the label text holds a bad GS1 bar code.
void ExigirCodigosGs1(const QByteArray& zpl);
