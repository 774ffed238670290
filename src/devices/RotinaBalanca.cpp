/*
 * Turns raw scale text into weights for the generic frame processor TBalanca. Network data is
 * appended to a stream buffer and cut into fixed-length frames that follow a start character
 * (geraStringLeitura, geraStringsLeitura). Each frame then goes through processarString, which
 * reads the weight from its configured numeric field, or by the TruTest rules when
 * ProtocoloCapturaPeso is 2, and decides whether the weight is stable. FPesoAnterior and the
 * equal-reading counters carry state from one frame to the next, so frames must be processed in
 * arrival order. EsqueceLeituras clears that state together with the stream buffer.
 */
#include "RotinaBalanca.h"

#include <QVarLengthArray>

#include <cmath>
#include <optional>

namespace {

QString semQuebras(QString s) {
    s.remove(u'\r');
    s.remove(u'\n');
    return s;
}

void removePrimeiro(QString& s, QChar c) {
    const qsizetype i = s.indexOf(c);
    if (i >= 0) s.remove(i, 1);
}

// Copy(s, pos, n) with a 1-based position, as the scale configuration counts.
QString copia(const QString& s, int pos, int n) {
    // A zero or negative length gives an empty text, and a position below 1 counts as 1, so
    // copia(s, 0, 3) equals copia(s, 1, 3).
    if (n <= 0) return {};
    const int inicio = pos < 1 ? 0 : pos - 1;
    return s.mid(inicio, n);
}

// A number as the station reads it: "." as decimal point, blanks around it allowed, nothing else.
std::optional<double> numero(QStringView texto) {
    const QStringView t = texto.trimmed();
    if (t.isEmpty()) return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);
    // Text that converts to infinity or NaN counts as no number.
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

// A numeric field of a frame: n characters from the 1-based position pos of the frame without its line
// breaks, less its first "," and first "." (the decimals are implied). Valid: digits with at most one more
// ".", blanks around them; with comSinal, a "-" or "+" before the digits (blanks between them allowed), so
// that a scale reading below zero reads with its sign. Nothing otherwise. Scales send several frames a
// second, so this works on a small local buffer instead of building strings.
std::optional<double> campoNumerico(const QString& s, int pos, int n, bool comSinal) {
    if (n <= 0) return std::nullopt;
    const qsizetype inicio = pos < 1 ? 0 : pos - 1;
    QVarLengthArray<QChar, 32> w;
    qsizetype i = 0;
    // Positions count only the characters left once CR and LF are skipped, so a line break before
    // the field does not shift it.
    for (const QChar c : s) {
        if (c == u'\r' || c == u'\n') continue;
        if (i++ < inicio) continue;
        w.append(c);
        if (w.size() == n) break;
    }
    auto removeUm = [&w](char16_t alvo) {
        for (qsizetype k = 0; k < w.size(); ++k)
            if (w[k] == alvo) {
                w.remove(k);
                return;
            }
    };
    // Example: the field "0012,345" loses its comma and reads 12345. The field "1.234.5" loses
    // only its first point and reads 1234.5.
    removeUm(u',');
    removeUm(u'.');
    QStringView t = QStringView(w.data(), w.size()).trimmed();
    double sinal = 1;
    if (comSinal && !t.isEmpty() && (t.front() == u'-' || t.front() == u'+')) {
        if (t.front() == u'-') sinal = -1;
        t = t.sliced(1).trimmed();
    }
    bool pontoVisto = false;
    bool digito = false;
    for (const QChar c : t) {
        if (c >= u'0' && c <= u'9') {
            digito = true;
            continue;
        }
        if (c == u'.' && !pontoVisto) {
            pontoVisto = true;
            continue;
        }
        return std::nullopt;  // a blank inside the digits, a letter, a second sign, any other character
    }
    // A lone sign or a lone point has no digit and gives nothing.
    if (!digito) return std::nullopt;
    const auto v = numero(t);
    if (!v) return std::nullopt;
    return sinal * *v;
}

}  // namespace

QString SomenteDigitos(const QString& texto) {
    QString out;
    for (QChar c : texto)
        if (c >= u'0' && c <= u'9') out += c;
    return out;
}

void TBalanca::mantemAnterior() {
    Peso = FPesoAnterior;
    PesoEstavel = FPesoEstavelAnterior;
}

bool TBalanca::caracterEstavel(const QString& s) const {
    // The one character at the stability position, compared without copying the frame.
    const qsizetype i = PosicaoCaracterEstabilizacao < 1 ? 0 : PosicaoCaracterEstabilizacao - 1;
    const QStringView c = i < s.size() ? QStringView(s).sliced(i, 1) : QStringView();
    return c == CaracterPesoEstavel;
}

double TBalanca::fatorDecimais() const {
    return std::pow(10.0, CasasDecimaisPeso);
}

std::optional<double> TBalanca::pesoDoCampo(const QString& s) const {
    const auto v = campoNumerico(s, PosicaoInicioPeso, TamanhoPeso, true);
    if (!v) return std::nullopt;
    // Decimals the settings can hold but no scale has (hundreds either way) give no weight at all.
    const double fator = fatorDecimais();
    if (!std::isfinite(fator) || fator == 0) return std::nullopt;
    // With CasasDecimaisPeso 3, the field "001234" reads 1234 and gives 1.234 kg.
    const double peso = *v / fator;
    if (!std::isfinite(peso)) return std::nullopt;
    return peso;
}

double TBalanca::extrairPeso(const QString& s) {
    return pesoDoCampo(s).value_or(FPesoAnterior);
}

bool TBalanca::QuadroLegivel(const QString& s) const {
    // Frames on these two paths are judged by other rules in processarString, so any frame passes
    // here.
    if (ProtocoloCapturaPeso == 2 || FormaEnvioPeso == 1) return true;
    if (TamanhoBuffer > 0) {
        if (s.size() < TamanhoBuffer) return false;
        // A longer frame is judged on its first TamanhoBuffer characters, the same cut that
        // processarString makes.
        if (s.size() > TamanhoBuffer) return pesoDoCampo(s.left(TamanhoBuffer)).has_value();
    }
    return pesoDoCampo(s).has_value();
}

void TBalanca::EsqueceLeituras() {
    Peso = 0;
    PesoEstavel = false;
    StringProcessada = false;
    QuantidadeVezesPesoVerificado = 0;
    QuantidadeChecagemPeso = 0;
    vSeqPesagemAnterior = 0;
    FPesoAnterior = 0;
    FPesoEstavelAnterior = false;
    FPesoAnteriorChecagem = 0;
    FStringSerial.clear();
}

double TBalanca::extrairSequenciaPesagem(const QString& s) {
    const QString limpo = semQuebras(s);
    const QString resto = copia(limpo, PosicaoInicioIndicadorPesagem, static_cast<int>(limpo.size()) + 1);
    // The indicator runs from its start through the first blank. With no blank, indexOf gives -1,
    // the size becomes 0 and the previous sequence is kept. Example: for "  17 0012" with
    // indicator start 3, the size is 3, the weight start is 6 and the sequence is 17.
    TamanhoIndicadorPesagem = static_cast<qint16>(resto.indexOf(u' ') + 1);
    PosicaoInicioPeso = static_cast<qint16>(PosicaoInicioIndicadorPesagem + TamanhoIndicadorPesagem);
    const auto v = campoNumerico(limpo, PosicaoInicioIndicadorPesagem, TamanhoIndicadorPesagem, false);
    return v ? *v : vSeqPesagemAnterior;
}

double TBalanca::extrairPesoTruTest(const QString& s) {
    QString t = semQuebras(s);
    removePrimeiro(t, u'[');
    removePrimeiro(t, u']');
    // A reading that starts with a digit or a minus is stable; one that starts with U, or with
    // anything else, is not.
    const bool estavel = !t.isEmpty() && (t[0] == u'-' || t[0].isDigit());
    if (t.startsWith(u'U')) t.remove(0, 1);
    const auto v = numero(t);
    if (!v) return FPesoAnterior;
    const double pesoAntes = Peso;
    QuantidadeVezesPesoVerificado = *v == FPesoAnterior ? QuantidadeVezesPesoVerificado + 1 : 0;
    PesoEstavel = estavel;
    if (UtilizaEstabilizacaoBalanca == 0 && QuantidadeVezesPesoVerificado < QuantidadeVerificacoesPeso)
        PesoEstavel = false;
    if (QuantidadeVerificacoesPeso == 0 && UtilizaEstabilizacaoBalanca == 0) PesoEstavel = false;
    // FPesoAnterior takes the weight held before this frame, not the new value, and the next
    // frame's equal-reading count compares against it.
    FPesoAnterior = pesoAntes;
    return *v;
}

void TBalanca::processarString(const QString& stringBalanca) {
    // Cleared first so that every early return reports the frame as not processed.
    StringProcessada = false;
    QString s = stringBalanca;
    if (TamanhoBuffer > 0) {
        if (s.size() > TamanhoBuffer) s.truncate(TamanhoBuffer);
        // A short frame restores the previous weight and stability instead of reading a partial
        // field.
        if (s.size() < TamanhoBuffer) return mantemAnterior();
    }
    if (FormaEnvioPeso == 1) {
        const double q = extrairSequenciaPesagem(s);
        // A new sequence number ends the frame here: the weight drops to 0 and counts as stable,
        // and the equal-reading count starts over.
        if (q != vSeqPesagemAnterior) {
            // A new weighing started.
            FPesoAnterior = Peso;
            PesoEstavel = true;
            Peso = 0;
            QuantidadeVezesPesoVerificado = 0;
            StringProcessada = true;
            vSeqPesagemAnterior = q;
            return;
        }
    }
    if (ProtocoloCapturaPeso == 2) {
        // The frame is accepted only with at most one '[', one ']' and one '.', and with a 'U'
        // only as its first character; anything else keeps the previous reading.
        QString c = s;
        removePrimeiro(c, u'[');
        removePrimeiro(c, u']');
        if (c.contains(u'[') || c.contains(u']')) return mantemAnterior();
        removePrimeiro(c, u'.');
        if (c.contains(u'.')) return mantemAnterior();
        if (c.indexOf(u'U') > 0) return mantemAnterior();
        removePrimeiro(c, u'U');
        if (c.contains(u'U')) return mantemAnterior();
        StringProcessada = true;
    }
    if (ProtocoloCapturaPeso == 2) {
        Peso = extrairPesoTruTest(s);
    } else {
        Peso = extrairPeso(s);
        QuantidadeVezesPesoVerificado = Peso == FPesoAnterior ? QuantidadeVezesPesoVerificado + 1 : 0;
        // Example: with QuantidadeVerificacoesPeso 2 and no stability character, the readings 5,
        // 5, 5 after a 0 count 0, 1, 2, so only the third is stable. A setting of 0 is forced to
        // unstable just below.
        if (FormaEnvioPeso == 1)
            PesoEstavel = true;
        else if (UtilizaEstabilizacaoBalanca == 1 && caracterEstavel(s))
            PesoEstavel = true;
        else if (UtilizaEstabilizacaoBalanca == 0 &&
                 QuantidadeVezesPesoVerificado >= QuantidadeVerificacoesPeso)
            PesoEstavel = true;
        else
            PesoEstavel = false;
        if (QuantidadeVerificacoesPeso == 0 && UtilizaEstabilizacaoBalanca == 0) PesoEstavel = false;
        // A PRT1 frame always counts as stable, whatever the rules above decided.
        if (UtilizaProtocoloPrt1) PesoEstavel = true;
        FPesoAnterior = Peso;
        FPesoEstavelAnterior = PesoEstavel;
    }
    if (ProtocoloCapturaPeso == 2) {
        // The TruTest path needs the same weight in three frames in a row (count 2) before it is
        // reported. Until then, Peso falls back to FPesoAnterior and the frame counts as not
        // processed.
        QuantidadeChecagemPeso = Peso == FPesoAnteriorChecagem ? QuantidadeChecagemPeso + 1 : 0;
        FPesoAnteriorChecagem = Peso;
        if (QuantidadeChecagemPeso >= 2) {
            StringProcessada = true;
        } else {
            Peso = FPesoAnterior;
            FPesoEstavelAnterior = PesoEstavel;
            StringProcessada = false;
        }
    } else {
        StringProcessada = true;
    }
}

QString TBalanca::proximoQuadro() {
    const int n = TamanhoBuffer > 0 ? TamanhoBuffer : 25;
    // A frame is the n characters after the start character, which is left out. A start character
    // that is not set, or that needs more than one UTF-16 unit, gives no frame.
    if (FStringSerial.size() < n || CaracterInicioString <= 0 || CaracterInicioString > 0xFFFF) return {};
    const qsizetype i = FStringSerial.indexOf(QChar(static_cast<char16_t>(CaracterInicioString)));
    if (i < 0) return {};
    if (i + 1 + n <= FStringSerial.size()) {
        QString frame = FStringSerial.mid(i + 1, n);
        FStringSerial.remove(0, i + 1 + n);
        return frame;
    }
    // The frame is incomplete, so the bytes before its start character are dropped and the next
    // chunk completes it from the front of the buffer.
    FStringSerial.remove(0, i);
    return {};
}

QString TBalanca::geraStringLeitura(const QString& chunk) {
    FStringSerial += chunk;
    QString frame = proximoQuadro();
    // Only the last 200 characters stay, so a stream without a start character cannot grow without
    // bound. The cut comes after extraction, so a complete frame is taken out first.
    if (FStringSerial.size() > 200) FStringSerial = FStringSerial.right(200);
    return frame;
}

QStringList TBalanca::geraStringsLeitura(const QString& chunk) {
    FStringSerial += chunk;
    QStringList frames;
    // Frames come out in arrival order until proximoQuadro returns an empty text; a trailing
    // partial frame stays buffered.
    for (QString f = proximoQuadro(); !f.isEmpty(); f = proximoQuadro()) frames << f;
    if (FStringSerial.size() > 200) FStringSerial = FStringSerial.right(200);
    return frames;
}
