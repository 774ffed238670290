#pragma once

// A label's printer text read back into what it draws: the fields of each format (text, bar codes, boxes,
// graphics) with their origin and their data once the hexadecimal indicator is applied. The station's
// bar-code checks and its label preview both read labels through it. Only the commands the station's layouts
// use are understood; the others are skipped.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

struct ElementoZpl {
    enum class Tipo { Texto, CodigoBarras, Caixa, Grafico };
    Tipo tipo = Tipo::Texto;
    int x = 0, y = 0;         // the field's origin, label home included
    bool baseTexto = false;   // ^FT: y is the text's baseline (the bar code's bottom), not its top
    QChar orientacao = u'N';  // N, R, I or B
    // Text: the font's name and its height and width in dots (0: the font's own).
    QChar fonte = u'0';
    int alturaFonte = 0, larguraFonte = 0;
    bool reverso = false;  // ^FR
    // Bar codes: the command (BC, BE, BQ, BX) and its parameters; ^BY's module width, ratio and height.
    QString codigo;
    QStringList parametros;
    int modulo = 2;
    double razao = 3.0;
    int alturaPadrao = 10;
    // Boxes (^GB): width, height, thickness, colour B or W, rounding 0-8.
    int largura = 0, altura = 0, espessura = 1, arredondamento = 0;
    QChar cor = u'B';
    // Graphics: the stored graphic's name (^XG) and its magnification.
    QString grafico;
    int ampliacaoX = 1, ampliacaoY = 1;
    // The field data, decoded (bytes as the printer reads them; text under ^CI28 is UTF-8).
    QByteArray dados;
    QString texto() const { return QString::fromUtf8(dados); }
};

// A stored graphic (~DG): its rows of bits, one bit a dot, set bits black.
struct GraficoZpl {
    int bytesPorLinha = 0;
    int linhas = 0;
    QByteArray bits;
};

struct FormatoLido {
    int larguraEtiqueta = 0;      // ^PW, dots; 0 when not given
    int comprimentoEtiqueta = 0;  // ^LL, dots; 0 when not given
    std::vector<ElementoZpl> elementos;
};

struct EtiquetaLida {
    std::vector<FormatoLido> formatos;
    QHash<QString, GraficoZpl> graficos;  // by name, as stored (R:NOME.GRF)
};

EtiquetaLida LerEtiquetaZpl(const QByteArray& zpl);

// The name a stored graphic goes by: the device is "R:" when not given, the extension ".GRF".
QString NomeGraficoZpl(const QString& nome);
