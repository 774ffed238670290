// The station's numeric picture format.

#include "Formato.h"

#include <gtest/gtest.h>

// Each case gives a picture, a value and the expected text, with '.' as decimal and ',' as
// thousands separator.
TEST(FormatarNumero, Pictures) {
    struct Caso {
        const char* picture;
        double valor;
        const char* esperado;
    };
    // Traces: 000 keeps all five digits of 12345, and 0.000 rounds 0.0005 up to 0.001. # prints 0
    // as empty while 0 prints 0, and -3.4 with 0 gives -3. 00;(00) uses its first section for a
    // positive value, 000-000 keeps the hyphen as a literal (012-345), and quoted text in either
    // quote is copied.
    for (const Caso& c : {Caso{"00000000", 123, "00000123"}, Caso{"000", 7, "007"}, Caso{"000", 12345, "12345"},
                          Caso{"0.000", 12.5, "12.500"}, Caso{"0.000", 0.0005, "0.001"}, Caso{"#####0.00", 0.5, "0.50"},
                          Caso{"###,###,###,##0.000", 1234567.8912, "1,234,567.891"}, Caso{"###,###,###,##0.000", 12.3, "12.300"},
                          Caso{"'CX'000000", 42, "CX000042"}, Caso{"\"L-\"0000", 7, "L-0007"}, Caso{"#", 0, ""},
                          Caso{"0", 0, "0"}, Caso{"0.##", 2.5, "2.5"}, Caso{"0.##", 2, "2"}, Caso{"0", -3.4, "-3"},
                          Caso{"00;(00)", 5, "05"}, Caso{"000-000", 12345, "012-345"}}) {
        EXPECT_EQ(FormatarNumero(QString::fromUtf8(c.picture), c.valor, u'.', u',').toStdString(), std::string(c.esperado)) << c.picture;
    }
    // Swapping the separators gives 1.234,500.
    EXPECT_EQ(FormatarNumero(QStringLiteral("###,##0.000"), 1234.5, u',', u'.'), QStringLiteral("1.234,500"));
}

// One number format for the module: the plant's regional one, or the station screen's while it is open.
TEST(FormatarNumero, TheModulesFormat) {
    // Before any Define, the module's format uses comma decimals, the same output as kRegional
    // gives at the end.
    EXPECT_EQ(FormatarNumero(QStringLiteral("###,##0.000"), 1234.5), QStringLiteral("1.234,500"));
    FormatoNumerico::Define(FormatoNumerico::kEstacao);
    EXPECT_EQ(FormatarNumero(QStringLiteral("###,##0.000"), 1234.5), QStringLiteral("1,234.500"));
    // Set back to kRegional, so later tests see the format this test started with.
    FormatoNumerico::Define(FormatoNumerico::kRegional);
    EXPECT_EQ(FormatarNumero(QStringLiteral("0.000"), 2.5), QStringLiteral("2,500"));
}
