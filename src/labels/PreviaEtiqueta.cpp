/*
 * Renders ZPL label data into preview images. LerEtiquetaZpl parses the data into formats, each
 * drawn on a white image of the label's size, and the text, box, bar code and graphic painters
 * draw the elements. Graphics stored by one call stay in the owned table for later calls on the
 * same object. Elements that cannot be drawn are skipped and described in avisos_, which each
 * DesenharTodas call clears. Antialiasing is off throughout, so shapes land on whole dots.
 */
#include "PreviaEtiqueta.h"

#include "EtiquetaLida.h"
#include "ValidacaoGs1.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <zint.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace {

using Simbolo = std::unique_ptr<zint_symbol, void (*)(zint_symbol*)>;

bool modulo(const zint_symbol* s, int linha, int coluna) {
    // Eight modules per byte, lowest bit first, so column 10 is bit 2 of byte 1.
    return (s->encoded_data[linha][coluna >> 3] >> (coluna & 7)) & 1;
}

// Gives padrao when the parameter is missing or is not a number.
int inteiro(const QStringList& p, int i, int padrao) {
    if (i >= p.size()) return padrao;
    bool ok = false;
    const int v = p[i].trimmed().toInt(&ok);
    return ok ? v : padrao;
}

QChar letra(const QStringList& p, int i, QChar padrao) {
    const QString v = i < p.size() ? p[i].trimmed() : QString();
    // Gives padrao when the parameter is missing or blank, and upper-cases the letter otherwise.
    return v.isEmpty() ? padrao : v[0].toUpper();
}

// The bitmap fonts' character cell in dots (height, width) and the gap between characters.
struct Celula {
    int altura = 0, largura = 0, espaco = 0;
};
Celula celulaBitmap(QChar f) {
    switch (f.toUpper().unicode()) {
        case u'A':
            return {9, 5, 1};
        case u'B':
            return {11, 7, 2};
        case u'C':
        case u'D':
            return {18, 10, 2};
        case u'E':
            return {28, 15, 5};
        case u'F':
            return {26, 13, 3};
        case u'G':
            return {60, 40, 8};
        case u'H':
            return {21, 13, 6};
        default:
            // A zero cell tells desenhaTexto to use the scalable font.
            return {};
    }
}

// Puts the painter at the field's origin, turned as the field is; the field is then drawn at (0, 0) with its
// natural size.
void orienta(QPainter& p, QChar o, int x, int y, QSizeF tamanho) {
    p.resetTransform();
    // Under R and B the field's width and height swap. The translation uses the height for R and
    // the width for B, so the turned field's top-left corner stays at (x, y).
    switch (o.unicode()) {
        case u'R':
            p.translate(x + tamanho.height(), y);
            p.rotate(90);
            break;
        case u'I':
            p.translate(x + tamanho.width(), y + tamanho.height());
            p.rotate(180);
            break;
        case u'B':
            p.translate(x, y + tamanho.width());
            p.rotate(270);
            break;
        default:
            p.translate(x, y);
    }
}

// Draws in black, or inverting what is under it for a reverse field.
void pinta(QPainter& p, bool reverso, const std::function<void(const QColor&)>& desenho) {
    if (reverso) {
        // XOR with white flips each pixel under the shape, and the mode is restored so later
        // drawing is plain.
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        desenho(Qt::white);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    } else {
        desenho(Qt::black);
    }
}

QFont fonteSemSuavizar(const QString& familia, int pixels, bool negrito) {
    QFont f(familia);
    // Glyphs are drawn without antialiasing and with full hinting at a pixel size of at least 1.
    f.setPixelSize(std::max(1, pixels));
    f.setBold(negrito);
    f.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoSubpixelAntialias));
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

}  // namespace

// A dpi of 0 or less falls back to 203.
PreviaEtiqueta::PreviaEtiqueta(int dpi)
    : dpi_(dpi > 0 ? dpi : 203),
      graficos_(nullptr),
      armazenados_(std::make_shared<QHash<QString, GraficoZpl>>()) {
    graficos_ = armazenados_.get();
}

int PreviaEtiqueta::DpiDaResolucao(const QString& codigo) {
    const QString c = codigo.trimmed();
    // Code "2" gives 300 dpi and "3" gives 600; any other code, blank included, gives 203.
    if (c == u"2") return 300;
    if (c == u"3") return 600;
    return 203;
}

QImage PreviaEtiqueta::Desenhar(const QByteArray& zpl) {
    std::vector<QImage> todas = DesenharTodas(zpl);
    // Returns only the first format's image, or an empty image when there is none.
    return todas.empty() ? QImage() : todas.front();
}

std::vector<QImage> PreviaEtiqueta::DesenharTodas(const QByteArray& zpl) {
    avisos_.clear();
    const EtiquetaLida lida = LerEtiquetaZpl(zpl);
    // Graphics are merged before drawing and replace stored ones of the same name, so any format
    // can use them.
    for (auto it = lida.graficos.cbegin(); it != lida.graficos.cend(); ++it)
        graficos_->insert(it.key(), it.value());
    std::vector<QImage> out;
    for (const FormatoLido& f : lida.formatos) {
        // Without ^PW and ^LL: a 4 x 3 inch label.
        const int largura = f.larguraEtiqueta > 0 ? f.larguraEtiqueta : dpi_ * 4;
        const int comprimento = f.comprimentoEtiqueta > 0 ? f.comprimentoEtiqueta : dpi_ * 3;
        // Each side is capped at 32000 dots; at 203 dpi with no size the image is 812 by 609.
        QImage img(std::min(largura, 32000), std::min(comprimento, 32000), QImage::Format_RGB32);
        img.fill(Qt::white);
        // At 203 dpi this is 7992 dots per metre.
        const int pontosPorMetro = static_cast<int>(std::lround(dpi_ / 0.0254));
        img.setDotsPerMeterX(pontosPorMetro);
        img.setDotsPerMeterY(pontosPorMetro);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setRenderHint(QPainter::TextAntialiasing, false);
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.setPen(Qt::NoPen);
        for (const ElementoZpl& e : f.elementos) {
            switch (e.tipo) {
                case ElementoZpl::Tipo::Texto:
                    desenhaTexto(p, e);
                    break;
                case ElementoZpl::Tipo::Caixa:
                    desenhaCaixa(p, e);
                    break;
                case ElementoZpl::Tipo::CodigoBarras:
                    desenhaCodigo(p, e);
                    break;
                case ElementoZpl::Tipo::Grafico:
                    desenhaGrafico(p, e);
                    break;
            }
        }
        p.end();
        out.push_back(std::move(img));
    }
    return out;
}

void PreviaEtiqueta::desenhaTexto(QPainter& p, const ElementoZpl& e) {
    const QString texto = e.texto();
    if (texto.isEmpty()) return;
    const Celula bitmap = celulaBitmap(e.fonte);
    if (bitmap.altura > 0) {
        // A bitmap font: its cell magnified by whole steps, one character a cell.
        const int vezesA =
            e.alturaFonte > 0
                ? std::max(1, static_cast<int>(std::lround(double(e.alturaFonte) / bitmap.altura)))
                : 1;
        const int vezesL =
            e.larguraFonte > 0
                ? std::max(1, static_cast<int>(std::lround(double(e.larguraFonte) / bitmap.largura)))
                : vezesA;
        const int altura = bitmap.altura * vezesA, largura = bitmap.largura * vezesL,
                  passo = largura + bitmap.espaco * vezesL;
        // Every bitmap font except A is drawn bold.
        QFont fonte = fonteSemSuavizar(QStringLiteral("DejaVu Sans Mono"), altura, e.fonte.toUpper() != u'A');
        const double natural = QFontMetricsF(fonte).horizontalAdvance(u'M');
        // The stretch makes an M fill the cell, and each character is drawn at its own step, so
        // the spacing matches the printer's.
        if (natural > 0)
            fonte.setStretch(std::clamp(static_cast<int>(std::lround(100.0 * largura / natural)), 1, 4000));
        const QFontMetricsF m(fonte);
        const QSizeF tamanho(passo * texto.size(), altura);
        // Under ^FT the y is the baseline, and the text is raised by the ascent only in normal
        // orientation.
        const int y = e.baseTexto && e.orientacao == u'N' ? e.y - static_cast<int>(m.ascent()) : e.y;
        orienta(p, e.orientacao, e.x, y, tamanho);
        p.setFont(fonte);
        pinta(p, e.reverso, [&](const QColor& cor) {
            p.setPen(cor);
            for (qsizetype i = 0; i < texto.size(); ++i)
                p.drawText(QPointF(i * passo, m.ascent()), QString(texto[i]));
            p.setPen(Qt::NoPen);
        });
        p.resetTransform();
        return;
    }
    // The scalable font: a bold condensed sans face at the field's height and width.
    int altura = e.alturaFonte, largura = e.larguraFonte;
    // A missing size takes the other one, and with neither set both become 9 dots.
    if (altura <= 0 && largura <= 0) altura = largura = 9;
    if (altura <= 0) altura = largura;
    if (largura <= 0) largura = altura;
    QFont fonte = fonteSemSuavizar(QStringLiteral("DejaVu Sans"), altura, true);
    // With equal height and width the stretch is 80.
    fonte.setStretch(std::clamp(static_cast<int>(std::lround(80.0 * largura / altura)), 1, 4000));
    const QFontMetricsF m(fonte);
    const QSizeF tamanho(m.horizontalAdvance(texto), altura);
    // The cell's top is the origin; under ^FT the origin is the baseline.
    const double base = altura * 0.8;
    const int y = e.baseTexto && e.orientacao == u'N' ? e.y - static_cast<int>(base) : e.y;
    orienta(p, e.orientacao, e.x, y, tamanho);
    p.setFont(fonte);
    pinta(p, e.reverso, [&](const QColor& cor) {
        p.setPen(cor);
        p.drawText(QPointF(0, base), texto);
        p.setPen(Qt::NoPen);
    });
    p.resetTransform();
}

void PreviaEtiqueta::desenhaCaixa(QPainter& p, const ElementoZpl& e) {
    // The thickness is limited by the smaller side. A thickness as large as the box leaves no
    // inner area, so the box is filled solid.
    const int t = std::min({e.espessura, e.largura, e.altura});
    QPainterPath moldura;
    moldura.setFillRule(Qt::OddEvenFill);
    const QRectF fora(e.x, e.y, e.largura, e.altura);
    const QRectF dentro = fora.adjusted(t, t, -t, -t);
    // Rounding is in sixteenths of the shorter side, so rounding 8 on a 100 by 60 box gives radius
    // 30.
    const double raio = e.arredondamento * std::min(e.largura, e.altura) / 16.0;
    if (raio > 0)
        moldura.addRoundedRect(fora, raio, raio);
    else
        moldura.addRect(fora);
    if (dentro.width() > 0 && dentro.height() > 0) {
        const double raioDentro = std::max(0.0, raio - t);
        if (raioDentro > 0)
            moldura.addRoundedRect(dentro, raioDentro, raioDentro);
        else
            moldura.addRect(dentro);
    }
    p.resetTransform();
    // A white box that is not reversed is painted white over what is under it.
    if (e.cor == u'W' && !e.reverso) {
        p.fillPath(moldura, Qt::white);
        return;
    }
    pinta(p, e.reverso, [&](const QColor& cor) { p.fillPath(moldura, cor); });
}

// Only ^BC, ^BE, ^BQ and ^BX are encoded, through zint; any other code is reported and skipped.
// Linear codes use e.modulo for the module width and the command's bar height. Two-dimensional
// codes use one magnification for both directions.
void PreviaEtiqueta::desenhaCodigo(QPainter& p, const ElementoZpl& e) {
    Simbolo s(ZBarcode_Create(), ZBarcode_Delete);
    if (!s) return;
    QByteArray dados = e.dados;
    int alturaBarras = e.alturaPadrao;
    bool legivel = true, acima = false;
    int ampliacao = 1;
    const QStringList& prm = e.parametros;
    if (e.codigo == u"BC") {
        // The parameters give the bar height, the human-readable line (default Y) and whether that
        // line goes above (default N).
        alturaBarras = inteiro(prm, 1, e.alturaPadrao);
        legivel = letra(prm, 2, u'Y') == u'Y';
        acima = letra(prm, 3, u'N') == u'Y';
        QByteArray gs1;
        if (EntradaZintGs1(e, gs1)) {
            s->symbology = BARCODE_GS1_128;
            s->input_mode = GS1_MODE | GS1NOCHECK_MODE;
            dados = gs1;
        } else {
            s->symbology = BARCODE_CODE128;
            // The start code's invocation is the printer's choice of subset; the data is the rest.
            if (dados.startsWith(">;") || dados.startsWith(">:") || dados.startsWith(">9"))
                dados = dados.mid(2);
        }
    } else if (e.codigo == u"BE") {
        s->symbology = BARCODE_EANX;
        alturaBarras = inteiro(prm, 1, e.alturaPadrao);
        legivel = letra(prm, 2, u'Y') == u'Y';
        acima = letra(prm, 3, u'N') == u'Y';
        // Twelve digits: the printer computes the check digit (a thirteenth is replaced).
        dados = dados.left(12);
    } else if (e.codigo == u"BQ") {
        s->symbology = BARCODE_QRCODE;
        legivel = false;
        // The default is 1 below 300 dpi, 2 below 600 and 3 from 600, kept within 1 to 100.
        ampliacao = std::clamp(inteiro(prm, 2, dpi_ >= 600 ? 3 : dpi_ >= 300 ? 2 : 1), 1, 100);
        // "QA,data": the error correction level, the input mode, a comma, the data.
        const int virgula = dados.indexOf(',');
        // A prefix is read only when the comma falls within the first four bytes. "HA,123" gives
        // level H (zint 4) and data "123", and a missing level means M.
        if (virgula >= 0 && virgula <= 3) {
            const char nivel = virgula >= 1 ? static_cast<char>(std::toupper(dados[0])) : 'M';
            const char modo = virgula >= 2 ? static_cast<char>(std::toupper(dados[1])) : 'A';
            s->option_1 = nivel == 'L' ? 1 : nivel == 'Q' ? 3 : nivel == 'H' ? 4 : 2;
            dados = dados.mid(virgula + 1);
            if (modo == 'M' && !dados.isEmpty()) {
                // Manual input: N or A and the data, or B and a four-digit byte count first.
                const char tipo = static_cast<char>(std::toupper(dados[0]));
                // "B0005hello" leaves "hello", and "N123" leaves "123".
                dados = tipo == 'B' ? dados.mid(5) : dados.mid(1);
            }
        }
        s->input_mode = UNICODE_MODE;
    } else if (e.codigo == u"BX") {
        s->symbology = BARCODE_DATAMATRIX;
        legivel = false;
        ampliacao = std::clamp(inteiro(prm, 1, e.modulo), 1, 100);
        QByteArray gs1;
        if (EntradaZintGs1(e, gs1)) {
            s->input_mode = GS1_MODE | GS1NOCHECK_MODE;
            dados = gs1;
        }
    } else {
        avisos_ << QStringLiteral("bar code ^%1 is not drawn").arg(e.codigo);
        return;
    }
    s->show_hrt = legivel ? 1 : 0;
    const int r = ZBarcode_Encode(s.get(), reinterpret_cast<const unsigned char*>(dados.constData()),
                                  static_cast<int>(dados.size()));
    // Warnings below ZINT_ERROR still draw. Errors, or a symbol with no width or rows, are
    // reported with zint's text.
    if (r >= ZINT_ERROR || s->width <= 0 || s->rows <= 0) {
        avisos_ << QStringLiteral("bar code ^%1 \"%2\" not drawn: %3")
                       .arg(e.codigo, QString::fromUtf8(e.dados), QString::fromUtf8(s->errtxt));
        return;
    }
    const bool linear = e.codigo == u"BC" || e.codigo == u"BE";
    const int m = linear ? std::max(1, e.modulo) : ampliacao;
    const int larguraCodigo = s->width * m;
    QFont fonteLegivel;
    double alturaLegivel = 0;
    QString textoLegivel;
    if (linear && legivel) {
        textoLegivel = QString::fromUtf8(reinterpret_cast<const char*>(s->text));
        fonteLegivel = fonteSemSuavizar(QStringLiteral("DejaVu Sans Mono"), std::max(8, 9 * m), false);
        alturaLegivel = QFontMetricsF(fonteLegivel).height();
    }
    // Example: 68 modules at module width 2 make a symbol 136 dots wide.
    const int alturaSimbolo = linear ? std::max(1, alturaBarras) : s->rows * m;
    const QSizeF tamanho(larguraCodigo, alturaSimbolo + alturaLegivel);
    int y = e.y;
    // Under ^FT with normal orientation, y is the bottom of the bars for linear codes and the
    // bottom of the symbol for two-dimensional ones.
    if (e.baseTexto && e.orientacao == u'N') y -= static_cast<int>(linear ? alturaSimbolo : tamanho.height());
    orienta(p, e.orientacao, e.x, y, tamanho);
    const double topo = acima ? alturaLegivel : 0;
    pinta(p, e.reverso, [&](const QColor& cor) {
        // A linear code has one row drawn at full bar height. Each run of set modules becomes one
        // rectangle.
        for (int linha = 0; linha < (linear ? 1 : s->rows); ++linha) {
            for (int c = 0; c < s->width;) {
                if (!modulo(s.get(), linha, c)) {
                    ++c;
                    continue;
                }
                int fim = c;
                while (fim < s->width && modulo(s.get(), linha, fim)) ++fim;
                if (linear)
                    p.fillRect(QRectF(c * m, topo, (fim - c) * m, alturaSimbolo), cor);
                else
                    p.fillRect(QRectF(c * m, linha * m, (fim - c) * m, m), cor);
                c = fim;
            }
        }
        if (!textoLegivel.isEmpty()) {
            p.setFont(fonteLegivel);
            p.setPen(cor);
            // The text takes its own band below the bars, or above them when acima, which also
            // moved the bars down.
            const QRectF area(0, acima ? 0 : alturaSimbolo, larguraCodigo, alturaLegivel);
            p.drawText(area, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextDontClip, textoLegivel);
            p.setPen(Qt::NoPen);
        }
    });
    p.resetTransform();
}

void PreviaEtiqueta::desenhaGrafico(QPainter& p, const ElementoZpl& e) {
    const auto it = graficos_->constFind(e.grafico);
    if (it == graficos_->cend() || it->bytesPorLinha <= 0 || it->linhas <= 0) {
        avisos_ << QStringLiteral("graphic %1 is not stored").arg(e.grafico);
        return;
    }
    // Set bits are drawn black through the colour table, and the rows are bytesPorLinha bytes
    // apart.
    QImage bits(reinterpret_cast<const uchar*>(it->bits.constData()), it->bytesPorLinha * 8, it->linhas,
                it->bytesPorLinha, QImage::Format_Mono);
    bits.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    const QImage ampliada = bits.scaled(bits.width() * e.ampliacaoX, bits.height() * e.ampliacaoY);
    p.resetTransform();
    // Reversed, the inverted image XORed flips just the graphic's black dots. Otherwise AND keeps
    // white dots transparent and lays the black ones over what is there.
    if (e.reverso) {
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        QImage invertida = ampliada.convertToFormat(QImage::Format_RGB32);
        invertida.invertPixels();
        p.drawImage(e.x, e.y, invertida);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    } else {
        p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
        p.drawImage(e.x, e.y, ampliada.convertToFormat(QImage::Format_RGB32));
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
}
