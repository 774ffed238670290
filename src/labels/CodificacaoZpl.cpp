/*
 * Makes values inserted into a ZPL layout harmless. Leitor walks the layout's own text pieces the
 * way the printer parses them. It tracks prefix changes (CC, CT, CD), the ^FH indicator in force,
 * and which ^FD or ^FV field each value piece lands in. Then each field gets an indicator and each
 * value piece is rewritten for where it lands. The ^FH commands the encoding needs are inserted,
 * and the pieces are joined. The pieces are modified in place as well as returned joined.
 */
#include "CodificacaoZpl.h"

#include <algorithm>

namespace {

constexpr char16_t kRS = 0x1E;   // stands in for the format prefix
constexpr char16_t kDLE = 0x10;  // stands in for the control prefix

// Separators that bar-code data carries as data (ISO 15434 envelopes, GS1 element strings): kept in field
// data, written in hexadecimal.
bool separadorDeDados(QChar c) {
    const char16_t u = c.unicode();
    // The separators are EOT (0x04) and 0x1C to 0x1F; they are control characters, but in field
    // data they are escaped rather than dropped.
    return u == 0x04 || (u >= 0x1C && u <= 0x1F);
}

bool controle(QChar c) {
    const char16_t u = c.unicode();
    // Covers C0 controls, DEL and the C1 range 0x80 to 0x9F.
    return u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0);
}

// Indicators tried, in order, for a ^FH the encoding adds: never a hexadecimal digit.
const char16_t kIndicadores[] = {u'_', u'\\', u'|', u'#', u'@', u'!', u'$', u'%', u'&', u'*', u'+',  u'=',
                                 u'?', u'`',  u'{', u'}', u'[', u']', u':', u';', u'<', u'>', u'\'', u'"'};

// Parametros: the value is stripped of prefixes and controls. Descartar: the value is emptied.
// DadosCampo: the value is escaped in the field's data.
enum class Contexto { Parametros, Descartar, DadosCampo };

struct Prefixos {
    QChar formato = u'^';
    QChar controle = u'~';
    QChar delimitador = u',';
    bool ehPrefixo(QChar c) const {
        return c == formato || c == controle || c.unicode() == kRS || c.unicode() == kDLE;
    }
};

struct Campo {
    int trecho = 0;  // where the prefix of its ^FD is
    qsizetype posicao = 0;
    Prefixos prefixos;  // in force in its data
    QChar indicador;    // its own ^FH indicator; null without one
    QString literal;    // the layout's own text in its data
    std::vector<int> valores;
    QChar escolhido;      // the indicator its values are written with; null: none
    bool insere = false;  // the encoding adds the ^FH
};

struct Valor {
    Contexto contexto = Contexto::Parametros;
    Prefixos prefixos;
    int campo = -1;
};

// Reads the layout's own text as the printer does and notes, for each value, where it lands.
class Leitor {
public:
    // valores_ has one entry per piece, indexed by piece number; only the entries of value pieces
    // are filled.
    explicit Leitor(const std::vector<TrechoZpl>& trechos) : trechos_(trechos), valores_(trechos.size()) {}

    void Ler() {
        for (int t = 0; t < static_cast<int>(trechos_.size()); ++t) {
            if (trechos_[t].valor) {
                // Value pieces are never parsed, only classified by the state the layout's text
                // left, so a value cannot change the parser's state.
                notaValor(t);
                continue;
            }
            const QString& s = trechos_[t].texto;
            for (qsizetype i = 0; i < s.size(); ++i) ler(t, i, s[i]);
        }
    }

    std::vector<Valor>& valores() { return valores_; }
    std::vector<Campo>& campos() { return campos_; }

private:
    enum class Estado { Livre, Nome, Parametro, Dados };

    void notaValor(int t) {
        Valor& v = valores_[t];
        v.prefixos = p_;
        // A value that would land inside a command name or a one-character parameter is dropped;
        // between commands it is stripped.
        switch (estado_) {
            case Estado::Livre:
                v.contexto = Contexto::Parametros;
                break;
            case Estado::Nome:
            case Estado::Parametro:
                v.contexto = Contexto::Descartar;
                break;
            case Estado::Dados:
                v.contexto = Contexto::DadosCampo;
                v.campo = campoAtual_;
                v.prefixos = campos_[campoAtual_].prefixos;
                campos_[campoAtual_].valores.push_back(t);
                break;
        }
    }

    void ler(int t, qsizetype i, QChar c) {
        switch (estado_) {
            case Estado::Livre:
            case Estado::Dados:
                // In Livre and Dados a prefix starts a command. In Dados, any other character
                // becomes the field's literal. In Livre, it is ignored, as parameters of untracked
                // commands are.
                if (p_.ehPrefixo(c)) {
                    inicioComando(t, i, c);
                } else if (estado_ == Estado::Dados) {
                    campos_[campoAtual_].literal += c;
                }
                return;
            case Estado::Nome:
                if (p_.ehPrefixo(c)) {
                    inicioComando(t, i, c);
                    return;
                }
                // Names are two characters and read in upper case; a prefix inside a name restarts
                // the command there.
                nome_ += c.toUpper();
                if (nome_.size() == 2) comando();
                return;
            case Estado::Parametro:
                parametro(t, i, c);
                return;
        }
    }

    void inicioComando(int t, qsizetype i, QChar c) {
        estado_ = Estado::Nome;
        nome_.clear();
        // deFormato_ marks a command started by the format prefix or RS; CC, CT and CD are
        // accepted from either prefix.
        deFormato_ = c == p_.formato || c.unicode() == kRS;
        trechoComando_ = t;
        posicaoComando_ = i;
    }

    void comando() {
        estado_ = Estado::Livre;
        // A field's data runs until the next prefix character; the field records the ^FH indicator
        // in force, null when there is none.
        if (deFormato_ && (nome_ == u"FD" || nome_ == u"FV")) {
            Campo campo;
            campo.trecho = trechoComando_;
            campo.posicao = posicaoComando_;
            campo.prefixos = p_;
            campo.indicador = fh_;
            campos_.push_back(campo);
            campoAtual_ = static_cast<int>(campos_.size()) - 1;
            estado_ = Estado::Dados;
        } else if (deFormato_ && nome_ == u"FH") {
            parametro_ = nome_;
            estado_ = Estado::Parametro;
        } else if (deFormato_ && (nome_ == u"FS" || nome_ == u"XA" || nome_ == u"XZ")) {
            // ^FS, ^XA and ^XZ end the ^FH, so the next field has no indicator unless a new ^FH
            // comes.
            fh_ = QChar();
        } else if (nome_ == u"CC" || nome_ == u"CT" || nome_ == u"CD") {
            parametro_ = nome_;
            estado_ = Estado::Parametro;
        }
    }

    void parametro(int t, qsizetype i, QChar c) {
        // Each tracked parameter is one character, after which the reader is back in Livre.
        estado_ = Estado::Livre;
        if (parametro_ == u"FH") {
            // Without its parameter ^FH takes the underscore.
            if (p_.ehPrefixo(c)) {
                fh_ = QChar(u'_');
                inicioComando(t, i, c);
            } else {
                fh_ = c;
            }
        } else if (parametro_ == u"CC") {
            p_.formato = c;
        } else if (parametro_ == u"CT") {
            p_.controle = c;
        } else {
            p_.delimitador = c;
        }
    }

    const std::vector<TrechoZpl>& trechos_;
    std::vector<Valor> valores_;
    std::vector<Campo> campos_;
    Prefixos p_;
    Estado estado_ = Estado::Livre;
    QString nome_;
    QString parametro_;
    bool deFormato_ = true;
    int trechoComando_ = 0;
    qsizetype posicaoComando_ = 0;
    int campoAtual_ = -1;
    QChar fh_;
};

bool precisaHexadecimal(QChar c, const Prefixos& p, QChar indicador) {
    // The indicator itself must be escaped too, or the printer would read it as the start of a
    // hexadecimal escape.
    return c == p.formato || c == p.controle || separadorDeDados(c) || c.unicode() == kRS ||
           (!indicador.isNull() && c == indicador);
}

QString hexadecimal(QChar c, QChar indicador) {
    QString out;
    // Each UTF-8 byte becomes the indicator plus two uppercase hex digits: with "_", "^" gives
    // "_5E" and "é" gives "_C3_A9".
    for (const char b : QString(c).toUtf8())
        out +=
            indicador +
            QStringLiteral("%1").arg(static_cast<uint>(static_cast<uchar>(b)), 2, 16, QChar(u'0')).toUpper();
    return out;
}

// Among parameters, or in field data that cannot take ^FH: no prefix and no control character survives.
QString semComandos(const QString& v, const Prefixos& p) {
    QString out;
    out.reserve(v.size());
    for (const QChar c : v)
        if (!p.ehPrefixo(c) && !controle(c)) out += c;
    return out;
}

QString emDados(const QString& v, const Prefixos& p, QChar indicador) {
    // Without an indicator nothing can be escaped, so such characters are removed.
    if (indicador.isNull()) return semComandos(v, p);
    QString out;
    out.reserve(v.size());
    for (const QChar c : v) {
        if (precisaHexadecimal(c, p, indicador))
            out += hexadecimal(c, indicador);
        else if (!controle(c))
            out += c;
    }
    return out;
}

void escolheIndicador(Campo& campo, const std::vector<TrechoZpl>& trechos) {
    // A field with its own ^FH keeps that indicator, and the encoding adds none.
    if (!campo.indicador.isNull()) {
        campo.escolhido = campo.indicador;
        return;
    }
    // Only fields with a value character needing an escape get an indicator; the check ignores
    // indicators since none is chosen yet.
    const bool precisa = std::any_of(campo.valores.begin(), campo.valores.end(), [&](int t) {
        const QString& v = trechos[t].texto;
        return std::any_of(v.begin(), v.end(),
                           [&](QChar c) { return precisaHexadecimal(c, campo.prefixos, QChar()); });
    });
    if (!precisa) return;
    for (const char16_t i : kIndicadores) {
        const QChar c(i);
        // A candidate is skipped if the field's literal text contains it, or if it is a prefix or
        // the delimiter. For example, literal "A_B" skips "_" and picks "\".
        if (campo.literal.contains(c) || campo.prefixos.ehPrefixo(c) || c == campo.prefixos.delimitador)
            continue;
        campo.escolhido = c;
        campo.insere = true;
        return;
    }
    // A field whose own text uses every indicator: its values lose the characters instead.
}

}  // namespace

QString CodificaValoresZpl(std::vector<TrechoZpl>& trechos) {
    Leitor leitor(trechos);
    leitor.Ler();
    std::vector<Campo>& campos = leitor.campos();
    for (Campo& campo : campos) escolheIndicador(campo, trechos);

    for (int t = 0; t < static_cast<int>(trechos.size()); ++t) {
        if (!trechos[t].valor) continue;
        const Valor& v = leitor.valores()[t];
        switch (v.contexto) {
            case Contexto::Descartar:
                trechos[t].texto.clear();
                break;
            case Contexto::Parametros:
                trechos[t].texto = semComandos(trechos[t].texto, v.prefixos);
                break;
            case Contexto::DadosCampo:
                // A field left without an indicator has a null escolhido, so emDados strips the
                // value instead.
                trechos[t].texto = emDados(trechos[t].texto, v.prefixos, campos[v.campo].escolhido);
                break;
        }
    }
    // The ^FH each field needs, from the last, so the earlier positions stay right.
    for (auto c = campos.rbegin(); c != campos.rend(); ++c) {
        if (!c->insere) continue;
        // The ^FH goes at the field's own prefix position with its format prefix: with "_" chosen,
        // "^FD" becomes "^FH_^FD".
        trechos[c->trecho].texto.insert(c->posicao,
                                        c->prefixos.formato + QStringLiteral("FH") + c->escolhido);
    }
    QString texto;
    for (const TrechoZpl& t : trechos) texto += t.texto;
    return texto;
}
