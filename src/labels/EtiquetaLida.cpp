/*
 * Reads printer text back into the formats it draws and the graphics it stores. The scan takes one
 * command at a time: a prefix, a two-letter name, then everything up to the next prefix as its raw
 * parameters. ^XA opens a FormatoLido; the field commands fill the pending ElementoZpl, which ^FS
 * (or ^XZ) appends to the open format. ^CC and ^CT change which characters count as prefixes for
 * the rest of the text. ~DG graphics are decoded into rows of bits and keyed by NomeGraficoZpl,
 * which ^XG also applies, so a field's graphic name matches the stored key.
 */
#include "EtiquetaLida.h"

#include <algorithm>
#include <cctype>

namespace {

// Parameter i as an integer, trimmed first so " 30" reads 30; a missing, empty or non-numeric
// parameter yields padrao.
int inteiro(const QStringList& p, int i, int padrao) {
    if (i >= p.size()) return padrao;
    bool ok = false;
    const int v = p[i].trimmed().toInt(&ok);
    return ok ? v : padrao;
}

// A stored graphic's data in hexadecimal, with the printer's compression: G-Y and g-z repeat the next digit
// (1-19 and 20-400 times), "," ends the row with zeros, "!" with ones, ":" repeats the row before.
QByteArray graficoHex(const QString& dados, int bytesPorLinha, int total) {
    QByteArray out;
    // With no row width the data cannot be split into rows, so nothing is decoded.
    if (bytesPorLinha <= 0) return out;
    // Each byte is two hexadecimal digits: for 2 bytes per row, a row closes at 4 digits.
    const int digitosLinha = bytesPorLinha * 2;
    QString linha, anterior;
    // Pads the pending row with the given digit to full width, converts it to bytes and keeps its
    // digits for a later ":". A "," on an empty row therefore yields a whole row of zeros.
    auto fechaLinha = [&](QChar preenche) {
        while (linha.size() < digitosLinha) linha += preenche;
        out += QByteArray::fromHex(linha.left(digitosLinha).toLatin1());
        anterior = linha.left(digitosLinha);
        linha.clear();
    };
    // Repeat letters add up before the digit they apply to: "gH" is 20 + 2 = 22 copies, "J" alone
    // is 4. The count is reset only once a digit has used it.
    int repete = 0;
    for (QChar c : dados) {
        const char16_t u = c.unicode();
        if (u >= u'G' && u <= u'Y') {
            repete += u - u'G' + 1;
        } else if (u >= u'g' && u <= u'z') {
            repete += (u - u'g' + 1) * 20;
        } else if (c == u',') {
            fechaLinha(u'0');
        } else if (c == u'!') {
            fechaLinha(u'F');
        } else if (c == u':') {
            // A partial row is closed with zeros before the row before is repeated; with no row
            // before, a row of zeros is written.
            if (!linha.isEmpty()) fechaLinha(u'0');
            out +=
                QByteArray::fromHex(anterior.isEmpty() ? QByteArray(digitosLinha, '0') : anterior.toLatin1());
        } else if (std::isxdigit(static_cast<unsigned char>(u < 128 ? u : 0))) {
            // A repeated digit may run past the row's end; it carries on into the next row.
            // Example with 2 bytes per row: "IF," gives "FFF", padded to "FFF0", bytes FF F0.
            for (int k = 0; k < std::max(repete, 1); ++k) {
                linha += c;
                if (linha.size() == digitosLinha) fechaLinha(u'0');
            }
            repete = 0;
        }
    }
    if (!linha.isEmpty()) fechaLinha(u'0');
    // When the command states a total, the result is cut or padded with zero bytes to exactly that
    // size.
    if (total > 0 && out.size() > total) out.truncate(total);
    if (total > 0 && out.size() < total) out.append(QByteArray(total - out.size(), '\0'));
    return out;
}

}  // namespace

// Examples: "logo" becomes "R:LOGO.GRF"; "e:logo" keeps its device and becomes "E:LOGO.GRF";
// "R:LOGO.PNG" is only upper-cased.
QString NomeGraficoZpl(const QString& nome) {
    QString n = nome.trimmed().toUpper();
    if (n.size() < 2 || n[1] != u':') n = QStringLiteral("R:") + n;
    if (!n.contains(u'.')) n += QStringLiteral(".GRF");
    return n;
}

EtiquetaLida LerEtiquetaZpl(const QByteArray& zpl) {
    EtiquetaLida r;
    const QString s = QString::fromUtf8(zpl);
    QChar prefixo = u'^', controle = u'~';
    // The record separator and DLE always count as prefixes, whatever ^CC and ^CT set.
    auto ehPrefixo = [&](QChar c) {
        return c == prefixo || c == controle || c.unicode() == 0x1E || c.unicode() == 0x10;
    };
    FormatoLido* formato = nullptr;
    ElementoZpl campo, padrao;
    bool temCampo = false;
    QChar indicador;  // the field's ^FH indicator; null without one
    int casaX = 0, casaY = 0;
    // Each ^XA starts from the built-in defaults: no home offset, no indicator and fresh font and
    // bar-code defaults.
    auto novoFormato = [&] {
        r.formatos.push_back({});
        formato = &r.formatos.back();
        padrao = ElementoZpl{};
        campo = padrao;
        temCampo = false;
        indicador = QChar();
        casaX = casaY = 0;
    };
    auto fechaCampo = [&] {
        if (!formato) novoFormato();
        if (temCampo) formato->elementos.push_back(campo);
        // Bar-code defaults (^BY) and the default font (^CF) stay; the rest is the field's own.
        padrao.modulo = campo.modulo;
        padrao.razao = campo.razao;
        padrao.alturaPadrao = campo.alturaPadrao;
        campo = padrao;
        temCampo = false;
        indicador = QChar();
    };

    qsizetype i = 0;
    while (i < s.size()) {
        const QChar c = s[i];
        if (!ehPrefixo(c)) {
            ++i;
            continue;
        }
        // The name is the two characters after the prefix, upper-cased; near the end of the text
        // it may be shorter.
        const QString nome = s.mid(i + 1, 2).toUpper();
        i += 3;
        qsizetype fim = i;
        while (fim < s.size() && !ehPrefixo(s[fim])) ++fim;
        const QString bruto = s.mid(i, fim - i);
        i = fim;
        if (nome == u"FD" || nome == u"FV") {
            QByteArray dados;
            for (qsizetype k = 0; k < bruto.size(); ++k) {
                const QChar d = bruto[k];
                // An indicator followed by two hexadecimal digits stands for that byte: with "_",
                // "_41" gives "A". The indicator is kept literally when fewer than two characters
                // follow it or they are not hexadecimal. ^FH must therefore come before ^FD to
                // take effect.
                if (!indicador.isNull() && d == indicador && k + 2 < bruto.size()) {
                    bool ok = false;
                    const int b = bruto.mid(k + 1, 2).toInt(&ok, 16);
                    if (ok) {
                        dados += static_cast<char>(b);
                        k += 2;
                        continue;
                    }
                }
                // Line breaks inside field data are dropped; every other character is stored as
                // UTF-8.
                if (d == u'\r' || d == u'\n') continue;
                dados += QString(d).toUtf8();
            }
            campo.dados = dados;
            temCampo = true;
            // The field stays pending: only ^FS or ^XZ appends it, and a later ^FD replaces its
            // data.
            continue;
        }
        QString limpo = bruto;
        limpo.remove(u'\r');
        limpo.remove(u'\n');
        const QStringList p = limpo.split(u',');
        if (nome == u"CC" && !limpo.isEmpty()) {
            // The new prefix applies from the next character on, since ehPrefixo reads these
            // variables by reference.
            prefixo = limpo[0];
        } else if (nome == u"CT" && !limpo.isEmpty()) {
            controle = limpo[0];
        } else if (nome == u"XA") {
            novoFormato();
        } else if (nome == u"XZ") {
            if (temCampo) fechaCampo();
            // Format commands after ^XZ are ignored until the next ^XA.
            formato = nullptr;
        } else if (nome == u"DG" && (c == controle || c.unicode() == 0x10)) {
            // ~DGname,total bytes,bytes per row,data
            const QStringList g = bruto.split(u',');
            if (g.size() >= 4) {
                GraficoZpl grafico;
                const int total = g[1].trimmed().toInt();
                grafico.bytesPorLinha = g[2].trimmed().toInt();
                grafico.bits = graficoHex(g.mid(3).join(u','), grafico.bytesPorLinha, total);
                grafico.linhas = grafico.bytesPorLinha > 0 ? grafico.bits.size() / grafico.bytesPorLinha : 0;
                // A later graphic with the same name replaces the earlier one.
                r.graficos.insert(NomeGraficoZpl(g[0]), grafico);
            }
        } else {
            if (!formato) continue;  // format commands outside a format do nothing
            if (nome == u"PW") {
                formato->larguraEtiqueta = inteiro(p, 0, 0);
            } else if (nome == u"LL") {
                formato->comprimentoEtiqueta = inteiro(p, 0, 0);
            } else if (nome == u"LH") {
                casaX = inteiro(p, 0, 0);
                casaY = inteiro(p, 1, 0);
            } else if (nome == u"FO" || nome == u"FT") {
                // The label home from ^LH applies only to the fields that follow it: after
                // ^LH10,20 a ^FO5,5 lands at 15,25.
                campo.x = casaX + inteiro(p, 0, 0);
                campo.y = casaY + inteiro(p, 1, 0);
                campo.baseTexto = nome == u"FT";
            } else if (nome == u"FH") {
                // With no parameter the indicator is "_"; fechaCampo clears it, so it holds for
                // one field only.
                indicador = limpo.isEmpty() ? QChar(u'_') : limpo[0];
            } else if (nome == u"FR") {
                campo.reverso = true;
            } else if (nome == u"FS") {
                fechaCampo();
            } else if (nome[0] == u'A' && nome != u"A@") {
                campo.fonte = nome[1];
                if (!p.isEmpty() && !p[0].trimmed().isEmpty()) campo.orientacao = p[0].trimmed()[0].toUpper();
                campo.alturaFonte = inteiro(p, 1, 0);
                campo.larguraFonte = inteiro(p, 2, 0);
            } else if (nome == u"CF") {
                if (!p.isEmpty() && !p[0].trimmed().isEmpty())
                    padrao.fonte = campo.fonte = p[0].trimmed()[0].toUpper();
                padrao.alturaFonte = campo.alturaFonte = inteiro(p, 1, 0);
                padrao.larguraFonte = campo.larguraFonte = inteiro(p, 2, 0);
            } else if (nome == u"BY") {
                // Missing or unreadable values keep the current ones; fechaCampo carries them on
                // to the next field.
                campo.modulo = inteiro(p, 0, campo.modulo);
                bool ok = false;
                const double razao = p.size() > 1 ? p[1].trimmed().toDouble(&ok) : 0;
                if (ok) campo.razao = razao;
                campo.alturaPadrao = inteiro(p, 2, campo.alturaPadrao);
            } else if (nome == u"BC" || nome == u"BE" || nome == u"BQ" || nome == u"BX" || nome == u"B3" ||
                       nome == u"B2" || nome == u"BU" || nome == u"B7" || nome == u"BD") {
                // A bar code is recorded only once ^FD gives it data; its raw parameters are kept
                // for the checks that read them later.
                campo.tipo = ElementoZpl::Tipo::CodigoBarras;
                campo.codigo = nome;
                campo.parametros = p;
                if (!p.isEmpty() && !p[0].trimmed().isEmpty()) campo.orientacao = p[0].trimmed()[0].toUpper();
            } else if (nome == u"GB") {
                campo.tipo = ElementoZpl::Tipo::Caixa;
                // The thickness is at least 1, and width and height are at least the thickness:
                // ^GB0,0,3 is a 3 by 3 box.
                campo.espessura = std::max(1, inteiro(p, 2, 1));
                campo.largura = std::max(campo.espessura, inteiro(p, 0, 1));
                campo.altura = std::max(campo.espessura, inteiro(p, 1, 1));
                campo.cor =
                    p.size() > 3 && !p[3].trimmed().isEmpty() ? p[3].trimmed()[0].toUpper() : QChar(u'B');
                campo.arredondamento = std::clamp(inteiro(p, 4, 0), 0, 8);
                // Boxes and graphics carry no data, so they count as a field at once.
                temCampo = true;
            } else if (nome == u"XG") {
                campo.tipo = ElementoZpl::Tipo::Grafico;
                // The name is normalized exactly as ~DG's key is, so the lookup in graficos
                // matches.
                campo.grafico = NomeGraficoZpl(p.value(0));
                campo.ampliacaoX = std::clamp(inteiro(p, 1, 1), 1, 10);
                campo.ampliacaoY = std::clamp(inteiro(p, 2, 1), 1, 10);
                temCampo = true;
            }
        }
    }
    return r;
}
