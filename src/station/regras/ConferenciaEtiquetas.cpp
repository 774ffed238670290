/*
 * Checks the 22-digit internal labels read into a box's conference and follows a keyboard reader's
 * keys for QR-coded labels. Lista::Le puts each code through size, digit, duplicate, product and
 * order-item checks before it asks the Consulta callback. It then appends the accepted label to
 * lidas_, whose last entry fixes the product that later codes must match. LeitorTeclado keeps
 * lendo_ and qr_ from key to key until Limpa resets them.
 */
#include "ConferenciaEtiquetas.h"

#include "CodigoBarras.h"

#include <algorithm>
#include <utility>

namespace ConferenciaEtiquetas {

namespace {

bool soDigitos(QStringView t) {
    return !t.isEmpty() && std::all_of(t.begin(), t.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

}  // namespace

// The three parts are cut at fixed offsets: "0000001234" + "00012345" + "0001" gives itemOrdem
// 1234, produto 12345 and complemento 1.
std::optional<CodigoEtiqueta> Decodifica(QStringView codigo) {
    if (codigo.size() != CodigoBarras::kTamanhoEtiquetaInterna || !soDigitos(codigo)) return std::nullopt;
    CodigoEtiqueta c;
    c.itemOrdem = codigo.mid(0, 10).toLongLong();
    c.produto = codigo.mid(10, 8).toLongLong();
    c.complemento = codigo.mid(18, 4).toLongLong();
    return c;
}

QString MensagemTamanhoInvalido() {
    return QStringLiteral("Código de Barras Inválido, deverá possuir 22 posições!");
}
QString MensagemNaoNumerico() {
    return QStringLiteral("Código de Barras Inválido, deverá possuir apenas números!");
}
QString MensagemJaLida() {
    return QStringLiteral("Etiqueta já Lida!");
}
QString MensagemOutraOrdem() {
    return QStringLiteral("Etiqueta Lida não pertence a ordem de Produção Selecionada !");
}
QString MensagemNaoEncontrada() {
    return QStringLiteral("Etiqueta Interna não encontrada!");
}
QString MensagemEmOutraCaixa(const QString& numeroCaixa) {
    return QStringLiteral("Etiqueta interna já foi lida já na montagem da caixa ( ") + numeroCaixa +
           QStringLiteral(")!");
}

Lista::Lista(double idItemTabelaPcp, std::vector<Etiqueta> lidas)
    : idItem_(idItemTabelaPcp), lidas_(std::move(lidas)) {}

bool Lista::Contem(const QString& codigo) const {
    return std::any_of(lidas_.begin(), lidas_.end(), [&](const Etiqueta& e) { return e.codigo == codigo; });
}

// Zero-padded to three digits, so 7 labels show "007"; from 1000 on the text simply grows, because
// the width only pads.
QString Lista::TextoQuantidade() const {
    return QStringLiteral("%1").arg(Quantidade(), 3, 10, QLatin1Char('0'));
}

Leitura Lista::Le(const QString& lido, const Consulta& consulta) {
    const QString codigo = lido.trimmed();
    // A blank code gives a default Leitura: not accepted and no message.
    if (codigo.isEmpty()) return {};
    if (codigo.size() != CodigoBarras::kTamanhoEtiquetaInterna) return {false, MensagemTamanhoInvalido()};
    // Its parts are numbers: a code with anything else names no label.
    const std::optional<CodigoEtiqueta> partes = Decodifica(codigo);
    if (!partes) return {false, MensagemNaoNumerico()};
    if (Contem(codigo)) return {false, MensagemJaLida()};
    // The labels of one box are of one product: the one of the label read last.
    if (!lidas_.empty() && lidas_.back().produto > 0 &&
        static_cast<double>(partes->produto) != lidas_.back().produto)
        return {false, CodigoBarras::MensagemEtiquetaOutroProduto(QString::number(partes->produto))};
    // The order item is kept as a double, so the code's integer part is converted before the two
    // are compared; a code of another order item is refused before the database is asked.
    if (static_cast<double>(partes->itemOrdem) != idItem_) return {false, MensagemOutraOrdem()};
    // Without a callback the label counts as unknown and is refused as not found.
    const EtiquetaCadastrada c = consulta ? consulta(codigo) : EtiquetaCadastrada{};
    if (!c.existe) return {false, MensagemNaoEncontrada()};
    // A label already linked to a box (idLoteEntrada not 0) is refused, and the message names that
    // box.
    if (c.idLoteEntrada != 0) return {false, MensagemEmOutraCaixa(c.numeroCaixa)};
    if (Contem(codigo)) return {false, MensagemJaLida()};
    lidas_.push_back({c.id, static_cast<double>(partes->produto), codigo});
    return {true, {}};
}

LeitorTeclado::Efeito LeitorTeclado::Tecla(QChar tecla, const QString& pendente) {
    Efeito e;
    const bool enter = tecla == u'\r' || tecla == u'\n';
    // A capture starts only on '=' typed into a field that is blank after trimming, with no QR
    // digits held; the '=' is swallowed and the field emptied.
    if (tecla == u'=' && pendente.trimmed().isEmpty() && qr_.isEmpty()) {
        lendo_ = true;
        qr_.clear();
        e.engolir = true;
        e.campo = QString();
        return e;
    }
    if (tecla == u'&' && lendo_) {
        lendo_ = false;
        e.engolir = true;
        e.campo = qr_;
        return e;
    }
    // This holds whether a capture runs or not: once 22 digits are held, every key but Enter is
    // swallowed until Limpa clears qr_.
    if (qr_.size() >= CodigoBarras::kTamanhoEtiquetaInterna) {
        // The whole label was read: only Enter goes on.
        e.engolir = !enter;
        e.campo = qr_;
        return e;
    }
    if (lendo_) {
        if (tecla.isDigit()) qr_ += tecla;
        e.engolir = !enter;
        e.campo = qr_;
        return e;
    }
    // Outside a capture, and with fewer than 22 digits held, the key passes and the field is left
    // unchanged.
    return e;
}

void LeitorTeclado::Limpa() {
    lendo_ = false;
    qr_.clear();
}

}  // namespace ConferenciaEtiquetas
