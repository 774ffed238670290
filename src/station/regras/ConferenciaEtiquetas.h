#pragma once

#include <QString>
#include <QStringView>

#include <functional>
#include <optional>
#include <vector>

// The conference of a box's internal labels: the 22-digit labels of the pieces that go into the box, read one
// by one. A code is taken when it is 22 digits, not read already, of the product of the labels read before,
// of the order item being produced, and a known label that no box holds. The list confirmed is the box's
// piece count and the labels its record links. No widget and no statement here: the station looks the label
// up.
namespace ConferenciaEtiquetas {

// An internal label read for the box: its id in the plant database, its product and its code.
struct Etiqueta {
    double id = 0;
    double produto = 0;
    QString codigo;
};

// Positions from 1: 1-10 the order item, 11-18 the product code, 19-22 further digits.
struct CodigoEtiqueta {
    qint64 itemOrdem = 0;
    qint64 produto = 0;
    qint64 complemento = 0;
};
// The parts of a 22-digit code; nothing when the text is not exactly 22 digits.
std::optional<CodigoEtiqueta> Decodifica(QStringView codigo);

// What the plant database knows of a label, by its bar code.
struct EtiquetaCadastrada {
    bool existe = false;
    double id = 0;
    double idLoteEntrada = 0;  // the box that holds it (0: none)
    QString numeroCaixa;       // that box's number
};
using Consulta = std::function<EtiquetaCadastrada(const QString& codigo)>;

// The font size of the conference's messages.
inline constexpr int kTamanhoMensagem = 20;

QString MensagemTamanhoInvalido();
QString MensagemNaoNumerico();
QString MensagemJaLida();
QString MensagemOutraOrdem();
QString MensagemNaoEncontrada();
QString MensagemEmOutraCaixa(const QString& numeroCaixa);

// The result of one reading: the label taken, or the message that refuses it (empty message and nothing
// taken: an empty code, which does nothing).
struct Leitura {
    bool aceita = false;
    QString mensagem;
};

class Lista final {
public:
    Lista() = default;
    // The order item being produced and the labels confirmed before for this box.
    Lista(double idItemTabelaPcp, std::vector<Etiqueta> lidas);

    // Reads one code (trimmed first); the database is asked only for a code that passed the other checks.
    Leitura Le(const QString& codigo, const Consulta& consulta);
    // The labels read, in their order.
    const std::vector<Etiqueta>& Etiquetas() const { return lidas_; }
    int Quantidade() const { return static_cast<int>(lidas_.size()); }
    bool Contem(const QString& codigo) const;
    // The count as the conference shows it ("000").
    QString TextoQuantidade() const;
    double ItemOrdem() const { return idItem_; }
    void Limpa() { lidas_.clear(); }

private:
    double idItem_ = 0;
    std::vector<Etiqueta> lidas_;
};

// A keyboard reader typing into the conference's field: a QR-coded label arrives as "=" + digits + "&"
// (the digits kept, up to 22); a plain code arrives as typed.
class LeitorTeclado final {
public:
    struct Efeito {
        bool engolir = false;          // the key does not reach the field
        std::optional<QString> campo;  // what the field shows now, when it changes
    };
    // A key typed; `pendente` is what the field holds.
    Efeito Tecla(QChar tecla, const QString& pendente);
    void Limpa();
    bool LendoQRCode() const { return lendo_; }
    const QString& QRCode() const { return qr_; }

private:
    bool lendo_ = false;
    QString qr_;
};

}  // namespace ConferenciaEtiquetas
