// The label preview: the demo layouts' labels drawn at 203, 300 and 600 dpi, their bar codes read back by a
// bar-code reader (zbarimg) to the data of their fields; each drawing against its golden image with a
// tolerance (the share of pixels that differ), so that a change in drawing is seen; and the commands the
// layouts use (boxes, reverse fields, stored graphics, EAN-13, QR Code, DataMatrix) drawn where they belong.

#include "EtiquetaLida.h"
#include "LeituraCodigos.h"
#include "PreviaEtiqueta.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Joins a name to GOLDEN_DIR at compile time, so the build must define GOLDEN_DIR as a string
// literal; the demo layouts' ZPL and the previa folder of golden images are found under it.
QString golden(const QString& nome) {
    return QStringLiteral(GOLDEN_DIR "/") + nome;
}

// An unreadable or missing file gives an empty array rather than an error; the first test's check
// that the ZPL is not empty is what catches a missing layout.
QByteArray ler(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The demo pallet layout's label, as the station fills it at each resolution.
QByteArray pallet(int dpi) {
    // The same pallet label scaled for each resolution: origins, font heights and bar widths grow
    // with the dpi, and ^PW/^LL set the image size, which is why pallet_300 expects 913 rows, not
    // 914.
    const char* const modelos[] = {
        "^XA^CI28^PW812^LL609\n^FO30,30^A0N,44,44^FDPALLET 00000042^FS\n^FO30,90^A0N,32,32^FDPICANHA BOVINA "
        "RESFRIADA^FS\n^FO30,140^A0N,32,32^FDCaixas: 12   Peso: 246,000 "
        "kg^FS\n^FO60,200^BY3^BCN,140,Y,N,N^FD00000042^FS\n^XZ",
        "^XA^CI28^PW1218^LL913\n^FO45,45^A0N,66,66^FDPALLET 00000042^FS\n^FO45,135^A0N,48,48^FDPICANHA "
        "BOVINA "
        "RESFRIADA^FS\n^FO45,210^A0N,48,48^FDCaixas: 12   Peso: 246,000 "
        "kg^FS\n^FO90,300^BY4^BCN,210,Y,N,N^FD00000042^FS\n^XZ",
        "^XA^CI28^PW2436^LL1827\n^FO90,90^A0N,132,132^FDPALLET 00000042^FS\n^FO90,270^A0N,96,96^FDPICANHA "
        "BOVINA "
        "RESFRIADA^FS\n^FO90,420^A0N,96,96^FDCaixas: 12   Peso: 246,000 "
        "kg^FS\n^FO180,600^BY9^BCN,420,Y,N,N^FD00000042^FS\n^XZ",
    };
    // Any dpi other than 203 or 300 picks the 600 dpi text, so pallet(400) would draw the 600 dpi
    // label.
    return QByteArray(modelos[dpi == 203 ? 0 : dpi == 300 ? 1 : 2]);
}

// The share of pixels that differ between two drawings of the same size (1 when the sizes differ).
double diferenca(const QImage& a, const QImage& b) {
    // A null image has size 0 x 0; without the isNull test two null images would pass the size
    // check and divide by zero below. Returning 1 always exceeds kTolerancia.
    if (a.size() != b.size() || a.isNull()) return 1.0;
    // Both images go to RGB32 so each scan line can be read as a QRgb array whatever their stored
    // format (the golden files are saved as mono).
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    qint64 difere = 0;
    for (int l = 0; l < x.height(); ++l) {
        const QRgb* p = reinterpret_cast<const QRgb*>(x.constScanLine(l));
        const QRgb* q = reinterpret_cast<const QRgb*>(y.constScanLine(l));
        // Pixels are compared after a threshold at gray 128: qGray / 128 is 0 for 0..127 and 1 for
        // 128..255, so grays 120 and 135 differ while 10 and 100 do not. preto uses the same
        // threshold.
        for (int c = 0; c < x.width(); ++c)
            if (qGray(p[c]) / 128 != qGray(q[c]) / 128) ++difere;
    }
    // For an 812 x 609 label (494508 pixels) a 1% tolerance lets about 4945 pixels differ.
    return double(difere) / (double(x.width()) * x.height());
}

bool preto(const QImage& img, int x, int y) {
    return qGray(img.pixel(x, y)) < 128;
}

// QRect's bottom and right are inclusive (bottom = top + height - 1), so the loops visit exactly
// width x height pixels; a fully black area therefore counts exactly width * height, as the later
// tests expect.
qint64 pretos(const QImage& img, const QRect& area) {
    qint64 n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) n += preto(img, x, y);
    return n;
}

// One demo label: zpl is a function, so each test reads or builds the ZPL when it draws it;
// tamanho is the expected image size in dots.
struct Demo {
    const char* nome;  // the golden image's name
    int dpi;
    std::function<QByteArray()> zpl;
    QSize tamanho;
    QStringList codigos;  // what the bar codes hold, sorted
};

std::vector<Demo> demos() {
    // The model layout carries the same bar code data at all three resolutions.
    const QString gs1 = QStringLiteral("010789123450001431030205001126121521000000123");
    return {
        {"modelo_203", 203, [] { return ler(golden(QStringLiteral("modelo_1.zpl"))); }, {812, 609}, {gs1}},
        {"modelo_300", 300, [] { return ler(golden(QStringLiteral("modelo_2.zpl"))); }, {1218, 914}, {gs1}},
        {"modelo_600", 600, [] { return ler(golden(QStringLiteral("modelo_3.zpl"))); }, {2436, 1827}, {gs1}},
        {"registros_203",
         203,
         [] { return ler(golden(QStringLiteral("registros.zpl"))); },
         {812, 609},
         {QStringLiteral("000000123")}},
        {"pallet_203", 203, [] { return pallet(203); }, {812, 609}, {QStringLiteral("00000042")}},
        {"pallet_300", 300, [] { return pallet(300); }, {1218, 913}, {QStringLiteral("00000042")}},
        {"pallet_600", 600, [] { return pallet(600); }, {2436, 1827}, {QStringLiteral("00000042")}},
    };
}

// The share of pixels allowed to differ from a golden image: one in a hundred.
constexpr double kTolerancia = 0.01;

}  // namespace

TEST(PreviaEtiqueta, TheDemoLabelsBarCodesReadBackAsTheirFieldData) {
    for (const Demo& d : demos()) {
        SCOPED_TRACE(d.nome);
        const QByteArray zpl = d.zpl();
        ASSERT_FALSE(zpl.isEmpty());
        PreviaEtiqueta previa(d.dpi);
        const QImage img = previa.Desenhar(zpl);
        ASSERT_FALSE(img.isNull());
        EXPECT_EQ(img.size(), d.tamanho) << "one pixel a dot";
        // Dots per metre times 0.0254 gives dots per inch; 203 dpi is about 7992 dots per metre,
        // which converts back to 202.99, so a tolerance of 1 absorbs the rounding.
        EXPECT_NEAR(img.dotsPerMeterX() * 0.0254, d.dpi, 1);
        EXPECT_TRUE(previa.avisos().isEmpty()) << qPrintable(previa.avisos().join(u'|'));
        const QStringList lidos = decodifica(img);
        EXPECT_EQ(lidos, d.codigos) << qPrintable(lidos.join(u'|'));
        // The reader's data is the field's, as the label holds it.
        QStringList campos;
        // The label must parse to exactly one format, so its bar code fields come from a single
        // ^XA..^XZ block.
        const EtiquetaLida lida = LerEtiquetaZpl(zpl);
        ASSERT_EQ(lida.formatos.size(), 1u);
        for (const ElementoZpl& e : lida.formatos[0].elementos)
            if (e.tipo == ElementoZpl::Tipo::CodigoBarras) {
                QString dados = e.texto();
                // Parentheses and spaces are stripped so a field written with them around its
                // parts compares equal to the plain data the reader returns.
                dados.remove(u'(').remove(u')').remove(u' ');
                campos << dados;
            }
        campos.sort();
        EXPECT_EQ(campos, d.codigos) << qPrintable(campos.join(u'|'));
    }
}

TEST(PreviaEtiqueta, EachDemoLabelMatchesItsGoldenImage) {
    // With ZORVA_UPDATE_GOLDEN set to anything non-empty, the drawings overwrite the golden images
    // and nothing is compared.
    const bool atualiza = !qEnvironmentVariableIsEmpty("ZORVA_UPDATE_GOLDEN");
    for (const Demo& d : demos()) {
        SCOPED_TRACE(d.nome);
        const QImage img = PreviaEtiqueta(d.dpi).Desenhar(d.zpl());
        const QString arquivo = golden(QStringLiteral("previa/%1.png").arg(QString::fromLatin1(d.nome)));
        if (atualiza) {
            // Saved as one-bit images with a threshold, which matches the gray-128 threshold
            // diferenca applies when comparing.
            ASSERT_TRUE(img.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither).save(arquivo));
            continue;
        }
        const QImage esperada(arquivo);
        ASSERT_FALSE(esperada.isNull()) << qPrintable(arquivo);
        EXPECT_LT(diferenca(img, esperada), kTolerancia);
    }
}

// The tolerance lets a font's small differences through, not a change of the label.
TEST(PreviaEtiqueta, TheToleranceSeesAChangedLabel) {
    // Each case edits modelo_1.zpl by text replacement, so the layout must keep these exact
    // substrings; the ASSERT on contains stops a case whose substring is gone.
    const QByteArray zpl = ler(golden(QStringLiteral("modelo_1.zpl")));
    const QImage antes = PreviaEtiqueta(203).Desenhar(zpl);
    struct Caso {
        const char* oque;
        QByteArray de, para;
    };
    const std::vector<Caso> casos = {
        {"the bar code moved", "^FO60,320", "^FO90,320"},
        {"a weight changed", "20,500 kg", "28,800 kg"},
        {"a larger font", "^A0N,44,44", "^A0N,50,50"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.oque);
        QByteArray outro = zpl;
        ASSERT_TRUE(outro.contains(c.de));
        outro.replace(c.de, c.para);
        const double d = diferenca(antes, PreviaEtiqueta(203).Desenhar(outro));
        EXPECT_GT(d, 0.0);
        // A changed weight alters only a few digits, so it must differ from the original drawing
        // but may stay under the tolerance; the other changes must exceed it.
        if (std::string(c.oque) != "a weight changed") {
            EXPECT_GT(d, kTolerancia);
        }
    }
}

// Each field is wrapped in an 812 x 609 label at 203 dpi. The expected text is the data as
// decoded: the 12-digit EAN-13 gains its check digit, _2D under ^FH becomes '-', and the
// '>'-prefixed sequences of the GS1 field do not appear in it.
TEST(PreviaEtiqueta, BarCodesOfEachKindReadBack) {
    struct Caso {
        const char* oque;
        QByteArray campo;
        QStringList codigos;
    };
    const std::vector<Caso> casos = {
        {"EAN-13 with the check digit the printer computes",
         "^FO100,100^BY3^BEN,120,Y,N^FD789123450001^FS",
         {QStringLiteral("7891234500014")}},
        {"QR Code, automatic input",
         "^FO100,100^BQN,2,6^FDQA,Caixa 000000123 - 20,500 kg^FS",
         {QStringLiteral("Caixa 000000123 - 20,500 kg")}},
        {"QR Code, manual input", "^FO100,100^BQN,2,6^FDHM,AZORVA-123^FS", {QStringLiteral("ZORVA-123")}},
        {"Code 128 with hexadecimal field data",
         "^FO60,100^BY2^BCN,120,Y,N,N^FH^FD12_2D34^FS",
         {QStringLiteral("12-34")}},
        {"GS1-128 with FNC1 in the data",
         "^FO60,100^BY2^BCN,120,Y,N,N^FD>;>8010789123450001410LOTE7>811261215^FS",
         {QStringLiteral("010789123450001410LOTE711261215")}},
        {"two bar codes",
         "^FO60,50^BY2^BCN,100,Y,N,N^FDA1^FS^FO60,300^BY2^BCN,100,Y,N,N^FDB2^FS",
         {QStringLiteral("A1"), QStringLiteral("B2")}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.oque);
        PreviaEtiqueta previa(203);
        const QImage img = previa.Desenhar("^XA^PW812^LL609" + c.campo + "^XZ");
        EXPECT_TRUE(previa.avisos().isEmpty()) << qPrintable(previa.avisos().join(u'|'));
        EXPECT_EQ(decodifica(img), c.codigos);
    }
}

// At origin (200,150) with 8-dot modules, ten modules span x 200..279 and y 150..229; so columns
// from 280 and rows from 230 must be blank, and the bottom row starts at y 222 (230 - 8).
TEST(PreviaEtiqueta, DataMatrixIsDrawnAtItsModuleSizeFromItsOrigin) {
    PreviaEtiqueta previa(203);
    // "123456" is a 10 x 10 symbol; 8 dots a module.
    const QImage img = previa.Desenhar("^XA^PW812^LL609^FO200,150^BXN,8,200^FD123456^FS^XZ");
    EXPECT_TRUE(previa.avisos().isEmpty()) << qPrintable(previa.avisos().join(u'|'));
    EXPECT_EQ(pretos(img, QRect(0, 0, 812, 150)), 0) << "nothing above its origin";
    EXPECT_EQ(pretos(img, QRect(0, 0, 200, 609)), 0) << "nothing left of its origin";
    EXPECT_EQ(pretos(img, QRect(280, 0, 532, 609)), 0) << "ten modules wide";
    EXPECT_EQ(pretos(img, QRect(0, 230, 812, 379)), 0) << "ten modules high";
    // The finder pattern: a solid left column and bottom row.
    EXPECT_EQ(pretos(img, QRect(200, 150, 8, 80)), 8 * 80);
    EXPECT_EQ(pretos(img, QRect(200, 222, 80, 8)), 80 * 8);
}

TEST(PreviaEtiqueta, BoxesReverseFieldsAndStoredGraphics) {
    // A frame 4 dots thick, a filled bar, a reverse text over the bar, and a stored graphic (a 16 x 2 dot
    // pattern: first row all set, second row the left half) shown twice its size.
    PreviaEtiqueta previa(203);
    // ~DG stores 4 bytes at 2 bytes a row: 16 dots wide, 2 rows high, with FFFF as the first row
    // and FF00 as the second. ^XG at 2,2 draws it 32 x 4 at (500,400). The frame's 4-dot border
    // leaves an inside of 14..305 by 14..205. The bar's thickness equals its height, so it is
    // solid.
    const QImage img = previa.Desenhar(
        "~DGR:LOGO.GRF,4,2,FFFF\nFF00\n"
        "^XA^PW812^LL609"
        "^FO10,10^GB300,200,4^FS"
        "^FO400,10^GB300,100,100^FS"
        "^FO420,30^FR^A0N,60,60^FDABC^FS"
        "^FO500,400^XGR:LOGO.GRF,2,2^FS"
        "^XZ");
    EXPECT_TRUE(previa.avisos().isEmpty()) << qPrintable(previa.avisos().join(u'|'));
    EXPECT_EQ(pretos(img, QRect(10, 10, 300, 4)), 300 * 4) << "the frame's top";
    EXPECT_EQ(pretos(img, QRect(306, 10, 4, 200)), 4 * 200) << "its right side";
    EXPECT_EQ(pretos(img, QRect(14, 14, 292, 192)), 0) << "an empty inside";
    EXPECT_EQ(pretos(img, QRect(10, 210, 300, 5)), 0) << "nothing below";
    // The reverse text turns part of the bar white, but the letters cover less than a quarter of
    // it.
    const qint64 barra = pretos(img, QRect(400, 10, 300, 100));
    EXPECT_LT(barra, 300 * 100) << "the reverse text shows white on the bar";
    EXPECT_GT(barra, 300 * 100 * 3 / 4);
    EXPECT_EQ(pretos(img, QRect(500, 400, 32, 2)), 32 * 2)
        << "the graphic's first row, twice as wide and high";
    EXPECT_EQ(pretos(img, QRect(500, 402, 16, 2)), 16 * 2) << "the left half of its second row";
    EXPECT_EQ(pretos(img, QRect(516, 402, 16, 2)), 0);
    EXPECT_EQ(pretos(img, QRect(500, 404, 32, 10)), 0);
    EXPECT_EQ(pretos(img, QRect(532, 400, 10, 10)), 0);

    // A graphic the printer does not hold is said, not guessed.
    PreviaEtiqueta outra(203);
    // A recall of a graphic that was never stored leaves exactly one warning, naming it.
    outra.Desenhar("^XA^FO10,10^XGR:NAO.GRF,1,1^FS^XZ");
    ASSERT_EQ(outra.avisos().size(), 1);
    EXPECT_TRUE(outra.avisos()[0].contains(QStringLiteral("R:NAO.GRF")));
    // Stored graphics stay for the labels after the one that stored them.
    const QImage depois = previa.Desenhar("^XA^PW812^LL609^FO0,0^XGR:LOGO.GRF,1,1^FS^XZ");
    EXPECT_EQ(pretos(depois, QRect(0, 0, 16, 1)), 16);
}

// Three placements of the same text: ^FO puts the top at y 100, ^FT puts the baseline of a 50-dot
// font at y 140, and ^AD uses another font. Each must put ink in 100..299 x 100..149, leave a
// 5-dot margin above and to the left, and draw nothing from y 160 down.
TEST(PreviaEtiqueta, TextSitsAtItsOriginOrOnItsBaseline) {
    for (const char* campo : {"^FO100,100^A0N,50,50^FDHHH^FS", "^FT100,140^A0N,50,50^FDHHH^FS",
                              "^FO100,100^ADN,36,20^FDHHH^FS"}) {
        SCOPED_TRACE(campo);
        const QImage img = PreviaEtiqueta(203).Desenhar(QByteArray("^XA^PW812^LL609") + campo + "^XZ");
        EXPECT_GT(pretos(img, QRect(100, 100, 200, 50)), 200) << "the letters are drawn";
        EXPECT_EQ(pretos(img, QRect(0, 0, 812, 95)), 0) << "nothing above the field";
        EXPECT_EQ(pretos(img, QRect(0, 0, 95, 609)), 0) << "nothing left of the field";
        EXPECT_EQ(pretos(img, QRect(0, 160, 812, 449)), 0) << "nothing far below it";
    }
}
