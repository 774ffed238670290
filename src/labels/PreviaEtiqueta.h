#pragma once

// The label preview: a label's printer text drawn as the printer would print it, one pixel a dot, at the
// printer's resolution. Bar codes are drawn by the bar-code library module by module at the label's module
// width; text and boxes are drawn with Qt. Works without a display (the offscreen platform).
//
// It draws what the station's layouts use: field origin and typeset (^FO, ^FT, ^LH), the scalable font and
// the bitmap fonts (^A, ^CF), field data with the hexadecimal indicator (^FD, ^FH), reverse fields (^FR),
// boxes and lines (^GB), Code 128 (also GS1-128, ^BC), EAN-13 (^BE), QR Code (^BQ), DataMatrix (^BX), and
// graphics stored in the printer (~DG) recalled by ^XG.

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QPainter;
struct ElementoZpl;
struct GraficoZpl;

class PreviaEtiqueta {
public:
    // dpi: 203, 300 or 600 (the printer's 8, 12 or 24 dots per millimetre).
    explicit PreviaEtiqueta(int dpi = 203);

    // The first label (format) of the text; a null image when the text has no format. Graphics the text
    // stores (~DG) are kept for the labels after it, as the printer keeps them.
    QImage Desenhar(const QByteArray& zpl);
    // Every label (format) of the text.
    std::vector<QImage> DesenharTodas(const QByteArray& zpl);

    // What could not be drawn as the printer would (a bar code the library refused, a graphic not stored),
    // one line each, for the last drawing.
    const QStringList& avisos() const { return avisos_; }

    // The resolution code the station's settings use ("1", "2", "3") as dots per inch; 203 when unknown.
    static int DpiDaResolucao(const QString& codigo);

private:
    void desenhaTexto(QPainter& p, const ElementoZpl& e);
    void desenhaCaixa(QPainter& p, const ElementoZpl& e);
    void desenhaCodigo(QPainter& p, const ElementoZpl& e);
    void desenhaGrafico(QPainter& p, const ElementoZpl& e);

    int dpi_;
    QHash<QString, GraficoZpl>* graficos_;
    QStringList avisos_;
    std::shared_ptr<QHash<QString, GraficoZpl>> armazenados_;
};
