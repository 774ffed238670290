/*
 * Reads the label with LerEtiquetaZpl and checks every bar-code field that carries GS1 data: ^BC
 * Code 128 in mode D or starting with FNC1, and ^BX DataMatrix starting with FNC1 or GS. Each
 * field's data is split into application-identifier elements, rewritten as "[ai]data" and given to
 * zint in GS1 mode with every warning counted as a failure. The first refusal becomes an ErroGs1
 * that names the element and holds a Portuguese reading of zint's text, and ExigirCodigosGs1
 * throws it as FalhaCodigoGs1. EntradaZintGs1 builds the same bracketed input for one field.
 */
#include "ValidacaoGs1.h"

#include "EtiquetaLida.h"

#include <QDebug>
#include <QRegularExpression>

#include <zint.h>

#include <memory>

namespace {

// How many digits an application identifier has, from its first two.
int digitosAi(const QByteArray& dois) {
    // A non-numeric or one-character prefix falls back to 2, e.g. "31" gives 4 (3103), "24" gives
    // 3 (240), "71" gives 3, "01" gives 2.
    bool ok = false;
    const int n = dois.toInt(&ok);
    if (!ok || dois.size() < 2) return 2;
    if ((n >= 23 && n <= 25) || (n >= 40 && n <= 42) || n == 71) return 3;
    if ((n >= 31 && n <= 36) || n == 39 || n == 43 || n == 70 || n == 72 || (n >= 80 && n <= 82)) return 4;
    return 2;
}

// The data length of the elements that need no separator after them (by their first two digits); 0: variable.
int tamanhoFixo(const QByteArray& dois) {
    // Called with the identifier's first two digits, e.g. "3103" gives 6, so "3103020500" yields
    // data "020500" and parsing continues after it.
    bool ok = false;
    const int n = dois.toInt(&ok);
    if (!ok) return 0;
    if (n == 0) return 18;
    if (n >= 1 && n <= 3) return 14;
    if (n == 4) return 16;
    if (n >= 11 && n <= 19) return 6;
    if (n == 20) return 2;
    if (n >= 31 && n <= 36) return 6;
    if (n == 41) return 13;
    return 0;
}

struct Elemento {
    QString ai;
    QString dados;
};

// Element strings separated by FNC1 (or GS) into their elements.
std::vector<Elemento> separaPorFnc1(const QList<QByteArray>& trechos) {
    // A fixed-length element ends after its length; a variable one takes the rest of its segment,
    // since only FNC1 or GS can end it.
    std::vector<Elemento> out;
    for (const QByteArray& t : trechos) {
        qsizetype pos = 0;
        while (pos < t.size()) {
            const int n = digitosAi(t.mid(pos, 2));
            const QByteArray ai = t.mid(pos, n);
            pos += ai.size();
            const int fixo = tamanhoFixo(ai.left(2));
            const QByteArray dados = fixo > 0 ? t.mid(pos, fixo) : t.mid(pos);
            pos += dados.size();
            out.push_back({QString::fromLatin1(ai), QString::fromLatin1(dados)});
        }
    }
    return out;
}

// Elements written with their identifiers in parentheses, "(01)07891234500014(3103)020500".
bool separaParenteses(const QString& texto, std::vector<Elemento>& out) {
    // Spaces are removed first; each match must start where the previous one ended, so text
    // outside the "(ai)data" pattern fails the parse, and a lone "(" leaves fim 0 against size 1.
    static const QRegularExpression re(QStringLiteral("\\(([^()]*)\\)([^()]*)"));
    QString resto = texto;
    resto.remove(u' ');
    if (!resto.startsWith(u'(')) return false;
    qsizetype fim = 0;
    for (auto it = re.globalMatch(resto); it.hasNext();) {
        const auto m = it.next();
        if (m.capturedStart() != fim) return false;
        out.push_back({m.captured(1), m.captured(2)});
        fim = m.capturedEnd();
    }
    return fim == resto.size();
}

// The GS1 element strings a bar-code field carries; false when the field is not a GS1 bar code.
bool elementosGs1(const ElementoZpl& campo, std::vector<Elemento>& elementos, bool& legivel,
                  int& simbologia) {
    // Mode D returns true even when the parentheses cannot be read, with legivel false, so the
    // caller reports the field instead of skipping it.
    legivel = true;
    const QByteArray& d = campo.dados;
    if (campo.codigo == u"BC") {
        simbologia = BARCODE_GS1_128;
        const QString modo = campo.parametros.value(5).trimmed().toUpper();
        if (modo == u"D") {
            legivel = separaParenteses(campo.texto(), elementos);
            return true;
        }
        // FNC1 first, after the start code's invocation: a GS1-128 bar code.
        QByteArray dados = d;
        // Strips the start-code invocation (>9, >: or >;), then requires >8 (FNC1) first; without
        // it the field is an ordinary Code 128 and is skipped.
        if (dados.startsWith(">;") || dados.startsWith(">:") || dados.startsWith(">9")) dados = dados.mid(2);
        if (!dados.startsWith(">8")) return false;
        QList<QByteArray> trechos;
        // E.g. ">;>80107891234500014>810LOTE" splits into "0107891234500014" and "810LOTE"; the
        // leading 8 marks a new element string, giving "10LOTE". Any other invocation has its code
        // character dropped and joins the current segment.
        for (const QByteArray& t : dados.mid(2).split('>')) {
            // The other invocation codes switch subsets; ">8" is a separator.
            if (trechos.isEmpty()) {
                trechos << t;
                continue;
            }
            if (t.startsWith('8'))
                trechos << t.mid(1);
            else
                trechos.last() += t.mid(1);
        }
        elementos = separaPorFnc1(trechos);
        return true;
    }
    if (campo.codigo == u"BX") {
        simbologia = BARCODE_DATAMATRIX;
        // The seventh ^BX parameter is the escape character, '~' when empty, so FNC1 is that
        // character followed by '1'.
        const QString g = campo.parametros.value(6).trimmed();
        const char escape = g.isEmpty() ? '~' : g[0].toLatin1();
        const QByteArray fnc1 = QByteArray(1, escape) + '1';
        QByteArray dados = d;
        if (!dados.startsWith(fnc1) && !dados.startsWith('\x1d')) return false;
        dados.replace(fnc1, "\x1d");
        QList<QByteArray> trechos = dados.split('\x1d');
        // Empty pieces from a leading or doubled separator are dropped so they produce no element.
        trechos.removeAll(QByteArray());
        elementos = separaPorFnc1(trechos);
        return true;
    }
    return false;
}

// The first rule whose pattern matches wins. arg fills the lowest remaining placeholder, so
// capture 1 goes to %1 and capture 2 to %2, e.g. "Bad checksum '5', expected '4'" becomes "dígito
// verificador '5' errado (o certo é '4')".
QString traduz(const QString& zint) {
    struct Regra {
        const char* padrao;
        const char* texto;
    };
    static const Regra regras[] = {
        {"Bad checksum '(.*)', expected '(.*)'", "dígito verificador '%1' errado (o certo é '%2')"},
        {"Invalid month '(.*)'", "mês '%1' inválido"},
        {"Invalid day '(.*)'", "dia '%1' inválido"},
        {"Invalid year '(.*)'", "ano '%1' inválido"},
        {"Invalid hour.*'(.*)'", "hora '%1' inválida"},
        {"Non-numeric character '(.*)'", "caractere não numérico '%1'"},
        {"Invalid data length", "tamanho inválido"},
        {"Invalid AI", "identificador de aplicação (AI) inválido"},
        {"(Data|Input) too long", "dados longos demais"},
        {"Invalid character", "caractere inválido"},
    };
    for (const Regra& r : regras) {
        const QRegularExpression re(QString::fromLatin1(r.padrao));
        const auto m = re.match(zint);
        if (!m.hasMatch()) continue;
        QString t = QString::fromUtf8(r.texto);
        if (t.contains(u"%1")) t = t.arg(m.captured(1));
        if (t.contains(u"%1") || t.contains(u"%2")) t = t.arg(m.captured(2));
        return t;
    }
    // Unmatched text is kept, only stripped of an "Error N: " or "Warning N: " prefix.
    QString resto = zint;
    resto.remove(QRegularExpression(QStringLiteral("^(Error|Warning) \\d+: ")));
    return resto;
}

}  // namespace

bool EntradaZintGs1(const ElementoZpl& campo, QByteArray& entrada) {
    std::vector<Elemento> elementos;
    bool legivel = true;
    int simbologia = 0;
    // entrada is left as it was when false is returned.
    if (!elementosGs1(campo, elementos, legivel, simbologia) || !legivel || elementos.empty()) return false;
    entrada.clear();
    for (const Elemento& e : elementos) entrada += '[' + e.ai.toLatin1() + ']' + e.dados.toUtf8();
    return true;
}

QString ErroGs1::descricao() const {
    return elemento.isEmpty() ? problema : elemento + QStringLiteral(": ") + problema;
}

ErroGs1 VerificarCodigosGs1(const QByteArray& zpl) {
    const EtiquetaLida lida = LerEtiquetaZpl(zpl);
    for (const FormatoLido& f : lida.formatos) {
        for (const ElementoZpl& campo : f.elementos) {
            if (campo.tipo != ElementoZpl::Tipo::CodigoBarras) continue;
            std::vector<Elemento> elementos;
            bool legivel = true;
            int simbologia = 0;
            if (!elementosGs1(campo, elementos, legivel, simbologia)) continue;
            ErroGs1 erro;
            if (!legivel || elementos.empty()) {
                erro.elemento = campo.texto();
                erro.problema =
                    QStringLiteral("dados GS1 sem os identificadores de aplicação (AI) entre parênteses");
                return erro;
            }
            QByteArray entrada;
            for (const Elemento& e : elementos) entrada += '[' + e.ai.toLatin1() + ']' + e.dados.toUtf8();
            // zint_symbol is freed by ZBarcode_Delete on every path, including the early returns.
            std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> s(ZBarcode_Create(), ZBarcode_Delete);
            if (!s) throw std::bad_alloc();
            s->symbology = simbologia;
            s->input_mode = GS1_MODE;
            // WARN_FAIL_ALL turns warnings into errors, so a code that encodes only with a warning
            // is refused too.
            s->warn_level = WARN_FAIL_ALL;
            const int r =
                ZBarcode_Encode(s.get(), reinterpret_cast<const unsigned char*>(entrada.constData()),
                                static_cast<int>(entrada.size()));
            // Only the first refused bar code is reported; fields after it are not checked.
            if (r < ZINT_ERROR) continue;
            erro.detalhe = QString::fromUtf8(s->errtxt);
            erro.problema = traduz(erro.detalhe);
            // The element the library names, as the layout wrote it.
            static const QRegularExpression aiRe(QStringLiteral("AI \\((\\d+)\\)"));
            // When the message names an identifier such as "AI (01)", the element's data from the
            // layout is added, e.g. "AI (01) 07891234500015"; otherwise the whole field text
            // stands for it.
            const auto m = aiRe.match(erro.detalhe);
            if (m.hasMatch()) {
                erro.elemento = QStringLiteral("AI (") + m.captured(1) + u')';
                for (const Elemento& e : elementos)
                    if (e.ai == m.captured(1)) {
                        erro.elemento += u' ' + e.dados;
                        break;
                    }
            } else {
                erro.elemento = campo.texto();
            }
            qWarning("GS1 bar code refused (%s): %s", qPrintable(campo.texto()), qPrintable(erro.detalhe));
            return erro;
        }
    }
    return {};
}

QString FalhaCodigoGs1::motivo() const {
    return QStringLiteral("09-Código de barras GS1 inválido: ") + erro_.descricao();
}

QString FalhaCodigoGs1::mensagem(const QString& layout) const {
    QString t = QStringLiteral("Etiqueta não impressa: código de barras GS1 inválido!\r") +
                erro_.descricao() + QStringLiteral(".\rA caixa foi cancelada.");
    if (!layout.isEmpty()) t += QStringLiteral(" Verifique o Layout (") + layout + QStringLiteral(")!");
    return t;
}

void ExigirCodigosGs1(const QByteArray& zpl) {
    const ErroGs1 erro = VerificarCodigosGs1(zpl);
    // valido() is true only when problema is empty, so an empty ErroGs1 means every GS1 bar code
    // passed.
    if (!erro.valido()) throw FalhaCodigoGs1(erro);
}
