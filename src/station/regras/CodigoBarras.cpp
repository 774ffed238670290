/*
 * Recognises the codes that can be read into a product field: portioned labels starting with 'F',
 * internal labels given as digits or as a QR text between '=' and '&', EAN-13 codes, and plain
 * product codes. InterpretaCodigo tries these forms in a fixed order and returns a CodigoLido with
 * its Tipo, while LeitorCampoProduto builds the same digits one key at a time and must be cleared
 * with Limpa between codes. The EAN-13 check digit and the fixed field positions of portioned
 * labels are computed here.
 */
#include "CodigoBarras.h"

namespace CodigoBarras {

namespace {

bool SoDigitos(QStringView s) {
    // An empty run is not digits, so an empty field never passes as a number.
    if (s.isEmpty()) return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9') return false;
    return true;
}

// A run of digits read as a number (callers check SoDigitos; at most 18 digits here).
qint64 Numero(QStringView digitos) {
    qint64 n = 0;
    // Each digit is folded in as n*10 + d; 18 digits stay below the qint64 limit.
    for (QChar c : digitos) n = n * 10 + (c.unicode() - u'0');
    return n;
}

// Digits without their leading zeros ("0" for zero).
QString SemZerosAEsquerda(QStringView digitos) {
    // For example "0042" gives "42" and "000" gives "0", because the last digit is always kept.
    qsizetype i = 0;
    while (i + 1 < digitos.size() && digitos[i] == u'0') ++i;
    return digitos.mid(i).toString();
}

}  // namespace

int DigitoVerificadorEAN13(QStringView doze) {
    if (doze.size() != 12 || !SoDigitos(doze)) return -1;
    int soma = 0;
    // Weights alternate 1 and 3 from the first digit. For "123456789012" the sum is 26 + 3*22 =
    // 92, so the check digit is (10 - 2) % 10 = 8.
    for (qsizetype i = 0; i < 12; ++i) soma += (doze[i].unicode() - u'0') * (i % 2 == 0 ? 1 : 3);
    return (10 - soma % 10) % 10;
}

bool EAN13Valido(QStringView codigo) {
    if (codigo.size() != 13 || !SoDigitos(codigo)) return false;
    // Length and digits are checked first, so a wrong length returns false instead of comparing
    // with -1.
    return DigitoVerificadorEAN13(codigo.first(12)) == codigo[12].unicode() - u'0';
}

bool CodigoPorcionado(QStringView texto) {
    return texto.trimmed().startsWith(u'F');
}

std::optional<EtiquetaPorcionado> DecodificaPorcionado(QStringView texto) {
    const QStringView t = texto.trimmed();
    // Characters past the last field (position 32) are ignored; only a minimum length is required.
    if (t.size() < kTamanhoPorcionado || !t.startsWith(u'F')) return std::nullopt;
    // 1-based position and length of each field.
    auto campo = [&](int posicao, int tamanho) { return t.mid(posicao - 1, tamanho); };
    // Fields by position: product 2-9, gross 10-15, net 16-21, pieces 22-24, day 25-26, month
    // 27-28, year 29-32.
    const QStringView produto = campo(2, 8), bruto = campo(10, 6), liquido = campo(16, 6),
                      pecas = campo(22, 3), dia = campo(25, 2), mes = campo(27, 2), ano = campo(29, 4);
    for (QStringView c : {produto, bruto, liquido, pecas, dia, mes, ano})
        if (!SoDigitos(c)) return std::nullopt;
    EtiquetaPorcionado e;
    e.codigoProduto = Numero(produto);
    // A product code of all zeros makes the label invalid.
    if (e.codigoProduto == 0) return std::nullopt;
    e.pesoBruto = Peso::Gramas(Numero(bruto));
    e.pesoLiquido = Peso::Gramas(Numero(liquido));
    e.quantidadePeca = static_cast<int>(Numero(pecas));
    e.dataProducao =
        QDate(static_cast<int>(Numero(ano)), static_cast<int>(Numero(mes)), static_cast<int>(Numero(dia)));
    // A day or month out of range, such as month 13, gives an invalid QDate and rejects the whole
    // label.
    if (!e.dataProducao.isValid()) return std::nullopt;
    return e;
}

std::optional<qint64> ProdutoEtiquetaInterna(QStringView codigo) {
    if (codigo.size() != kTamanhoEtiquetaInterna || !SoDigitos(codigo)) return std::nullopt;
    // The product is the eight digits from the 11th position on.
    return Numero(codigo.mid(10, 8));
}

std::optional<QString> DigitosQRCode(QStringView texto) {
    // Any text starting with '=' gives a value, possibly an empty string; only the digits before
    // the first '&' are kept, so "=12a34&56" gives "1234".
    if (!texto.startsWith(u'=')) return std::nullopt;
    QString digitos;
    for (QChar c : texto.mid(1)) {
        if (c == u'&') break;
        if (c >= u'0' && c <= u'9') digitos += c;
    }
    return digitos;
}

const char* NomeDoTipo(Tipo tipo) {
    switch (tipo) {
        case Tipo::Nenhum:
            return "Nenhum";
        case Tipo::CodigoProduto:
            return "CodigoProduto";
        case Tipo::EAN13:
            return "EAN13";
        case Tipo::Porcionado:
            return "Porcionado";
        case Tipo::PorcionadoInvalido:
            return "PorcionadoInvalido";
        case Tipo::EtiquetaInterna:
            return "EtiquetaInterna";
        case Tipo::Desconhecido:
            return "Desconhecido";
    }
    return "?";
}

namespace {

CodigoLido EtiquetaInternaLida(const QString& digitos) {
    CodigoLido r;
    r.tipo = Tipo::EtiquetaInterna;
    r.codigo = digitos;
    // Callers pass only digit strings of the internal-label length, so the optional here always
    // holds a value.
    r.codigoProduto = QString::number(*ProdutoEtiquetaInterna(digitos));
    return r;
}

CodigoLido EAN13Lido(const QString& digitos) {
    CodigoLido r;
    r.tipo = Tipo::EAN13;
    r.codigo = digitos;
    // The EAN path also takes digit runs of other lengths; for those the check digit never
    // matches.
    r.digitoVerificadorConfere = EAN13Valido(digitos);
    return r;
}

}  // namespace

CodigoLido InterpretaCodigo(QStringView texto, bool identificaPorCodigoBarra) {
    CodigoLido r;
    const QStringView t = texto.trimmed();
    // In barcode mode every non-digit is dropped, and any remaining digits are treated as an EAN.
    if (identificaPorCodigoBarra) {
        QString digitos;
        for (QChar c : t)
            if (c >= u'0' && c <= u'9') digitos += c;
        if (digitos.isEmpty()) return r;
        return EAN13Lido(digitos);
    }
    if (t.isEmpty()) return r;
    if (t.startsWith(u'F')) {
        r.codigo = t.toString();
        if (const auto e = DecodificaPorcionado(t)) {
            r.tipo = Tipo::Porcionado;
            r.porcionado = *e;
            r.codigoProduto = QString::number(e->codigoProduto);
        } else {
            r.tipo = Tipo::PorcionadoInvalido;
            r.mensagem = MensagemPorcionadoInvalido();
        }
        return r;
    }
    // A QR text whose digits are not of the internal-label length is kept as Desconhecido with the
    // raw text.
    if (const auto qr = DigitosQRCode(t)) {
        if (qr->size() == kTamanhoEtiquetaInterna) return EtiquetaInternaLida(*qr);
        r.tipo = Tipo::Desconhecido;
        r.codigo = t.toString();
        return r;
    }
    if (!SoDigitos(t)) {
        r.tipo = Tipo::Desconhecido;
        r.codigo = t.toString();
        return r;
    }
    // The internal-label length is tested before 13, so a run of that length is never read as an
    // EAN.
    if (t.size() == kTamanhoEtiquetaInterna) return EtiquetaInternaLida(t.toString());
    if (t.size() == 13) return EAN13Lido(t.toString());
    const QString codigo = SemZerosAEsquerda(t);
    if (codigo == u"0") return r;  // "0" (or zeros) enters no product
    // More than ten significant digits is not a product code; for example "0000012345" is read as
    // product "12345" while codigo keeps the original text.
    if (codigo.size() > 10) {
        r.tipo = Tipo::Desconhecido;
        r.codigo = t.toString();
        return r;
    }
    r.tipo = Tipo::CodigoProduto;
    r.codigo = t.toString();
    r.codigoProduto = codigo;
    return r;
}

LeitorCampoProduto::Resultado LeitorCampoProduto::Tecla(QChar tecla, bool identificaPorCodigoBarra) {
    const bool digito = tecla >= u'0' && tecla <= u'9';
    const bool enter = tecla == u'\r' || tecla == u'\n';
    if (identificaPorCodigoBarra) {
        // The reader's EAN digits; every other key (Enter included, handled on key down) is swallowed.
        if (!digito) return {Efeito::Engolir, {}, {}};
        ean13_ += tecla;
    }
    // '=' starts QR reading only when nothing but blanks is pending; '&' ends the QR digits.
    if (tecla == u'=' && pendente_.trimmed().isEmpty()) {
        lerQR_ = true;
        utilizaQR_ = true;
    } else if (tecla == u'&') {
        lerQR_ = false;
    }
    // After a QR has started, digits outside '=' ... '&' are not collected until Limpa resets the
    // flags.
    if (digito && (lerQR_ || !utilizaQR_)) pendente_ += tecla;
    if (!enter) return {};
    // On Enter, a pending run of exactly the internal-label length yields the product and the full
    // code; any other length is a plain Enter.
    if (pendente_.size() == kTamanhoEtiquetaInterna) {
        if (const auto produto = ProdutoEtiquetaInterna(pendente_))
            return {Efeito::EtiquetaInterna, QString::number(*produto), pendente_};
    }
    return {Efeito::Enter, {}, {}};
}

void LeitorCampoProduto::Limpa() {
    // pendente_ keeps growing across codes until this runs.
    pendente_.clear();
    lerQR_ = false;
    utilizaQR_ = false;
}

QString MensagemEtiquetaOutroProduto(const QString& codigoProduto) {
    return QStringLiteral("Etiqueta pertence ao produto (") + codigoProduto +
           QStringLiteral("), diferente do produto da produção!");
}

QString MensagemPorcionadoInvalido() {
    return QStringLiteral("Código de Barras de Porcionados inválido!");
}

}  // namespace CodigoBarras
