// Pre-label codes without widgets: their parts, the alphanumeric key, what is refused before any look-up and
// when the confirmation is possible.

#include "PreEtiqueta.h"

#include <gtest/gtest.h>

using namespace PreEtiqueta;

TEST(PreEtiqueta, TheCodeSplitsIntoProductNumberAndPieces) {
    struct Caso {
        const char* codigo;
        const char* produto;
        const char* numero;
        const char* pecas;
    };
    for (const Caso& c : {Caso{"000002001000000123400012", "000002001", "0000001234", "12"},
                          Caso{"  000002001000000123400012  ", "000002001", "0000001234", "12"},
                          Caso{"0000020010000001234", "000002001", "0000001234", ""},
                          Caso{"0000000030000200100012", "000000003", "0000200100", ""},
                          Caso{"00000", "00000", "", ""}, Caso{"", "", "", ""}}) {
        SCOPED_TRACE(c.codigo);
        const Codigo d = Divide(QString::fromLatin1(c.codigo));
        EXPECT_EQ(d.produto, QString::fromLatin1(c.produto));
        EXPECT_EQ(d.numeroCaixa, QString::fromLatin1(c.numero));
        EXPECT_EQ(d.qtdePecas, QString::fromLatin1(c.pecas));
    }
    EXPECT_EQ(ChaveAlfanumerica(QStringLiteral("XXAB12C34Z")), QStringLiteral("AB12C34"));
    EXPECT_EQ(ChaveAlfanumerica(QStringLiteral("XX  12 ")), QStringLiteral("12"));
}

// A code that is not all digits is refused before it is looked up (no conversion of text to a number is
// tried); an alphanumeric line's pre-label number is a key.
TEST(PreEtiqueta, ACodeWithLettersInItsNumbersIsRefused) {
    struct Caso {
        const char* codigo;
        bool alfanumerico;
        bool valido;
    };
    for (const Caso& c :
         {Caso{"000002001000000123400012", false, true}, Caso{"0000000030000200100012", false, true},
          Caso{"00000000300002001000A2", false, false},  // outside every part, still refused
          Caso{"0000000A30000200100012", false, false}, Caso{"000000003000020010X012", false, false},
          Caso{"00000200100XXAB12C34001", false, false}, Caso{"00000200100XXAB12C34001", true, true},
          Caso{"000002001000000123400A2", false, false}, Caso{"0000-2001000000123400012", false, false}}) {
        SCOPED_TRACE(c.codigo);
        EXPECT_EQ(CodigoValido(QString::fromLatin1(c.codigo), c.alfanumerico), c.valido);
    }
}

TEST(PreEtiqueta, TheConfirmationNeedsTheNumberAndPositiveProductAndPieces) {
    EXPECT_TRUE(ConfirmacaoPossivel(QStringLiteral("1234"), QStringLiteral("2001"), QStringLiteral("12")));
    EXPECT_FALSE(ConfirmacaoPossivel(QStringLiteral(" "), QStringLiteral("2001"), QStringLiteral("12")));
    EXPECT_FALSE(ConfirmacaoPossivel(QStringLiteral("1234"), QStringLiteral("0"), QStringLiteral("12")));
    EXPECT_FALSE(ConfirmacaoPossivel(QStringLiteral("1234"), QStringLiteral("2001"), QStringLiteral("00")));
    EXPECT_FALSE(ConfirmacaoPossivel(QStringLiteral("1234"), QStringLiteral("2001"), QStringLiteral("1x")));
    EXPECT_EQ(Numero(QStringLiteral("00012")), 12);
    EXPECT_EQ(Numero(QStringLiteral("12a")), 0);
    EXPECT_EQ(Numero(QStringLiteral("")), 0);
}
