// The scale frame processor: every edge case as a table, the stream cutter, and random input.

#include "RotinaBalanca.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

namespace {

// A conventional continuous-output scale: "+012.345 S\r\n" style frames of 18 characters.
TBalanca convencional() {
    // Positions are 1-based against frame(): in "+012.345 S" the 7 weight characters begin at 2,
    // right after the '+' that frame() adds, and the stability character sits at 10. The 18
    // characters include the trailing CR LF.
    TBalanca b;
    b.TamanhoBuffer = 18;
    b.PosicaoInicioPeso = 2;
    b.TamanhoPeso = 7;
    b.CasasDecimaisPeso = 3;
    b.PosicaoCaracterEstabilizacao = 10;
    b.CaracterPesoEstavel = QStringLiteral("S");
    b.UtilizaEstabilizacaoBalanca = 1;
    return b;
}

// Builds "+<peso> <estab>", padded with blanks to 16 characters plus CR LF, so a 7-character
// weight gives exactly 18 characters. The '+' lies outside the weight field, so a sign inside peso
// is the one read.
QString frame(const QString& peso, QChar estab) {
    QString f = u'+' + peso + u' ' + estab;
    return f.leftJustified(16, u' ') + QStringLiteral("\r\n");
}

}  // namespace

TEST(TBalanca, ConventionalFramesAndTheirEdgeCases) {
    struct Passo {
        const char* what;
        QString entrada;
        double peso;
        bool estavel;
        bool processada;
    };
    TBalanca b = convencional();
    // The steps share one processor in order, so a refused or unreadable frame is expected to
    // leave the weight of the step before. The 17-character frame keeps 12.350 and the oscillating
    // flag. Unreadable weights still count as processed and take stability from their own frame.
    // As the expectations show, separators drop out and the digits are scaled by the 3 decimals:
    // "-  1250" gives -1250/1000 = -1.25, and "1,2.345" gives 12345/1000 = 12.345.
    const std::vector<Passo> passos = {
        {"a stable frame", frame(QStringLiteral("012.345"), u'S'), 12.345, true, true},
        {"oscillating", frame(QStringLiteral("012.350"), u'M'), 12.350, false, true},
        {"17 characters: kept as it was", frame(QStringLiteral("012.999"), u'S').left(17), 12.350, false,
         false},
        {"20 characters: the first 18 count", frame(QStringLiteral("001.500"), u'S') + QStringLiteral("XX"),
         1.5, true, true},
        {"a minus sign reads a weight below zero", frame(QStringLiteral("-00.500"), u'S'), -0.5, true, true},
        {"a sign before blanks and digits", frame(QStringLiteral("-  1250"), u'S'), -1.25, true, true},
        {"a sign after the digits is invalid: previous weight", frame(QStringLiteral("001.50-"), u'S'), -1.25,
         true, true},
        {"two signs are invalid", frame(QStringLiteral("--1.500"), u'S'), -1.25, true, true},
        {"a sign alone is invalid", frame(QStringLiteral("   -   "), u'S'), -1.25, true, true},
        {"a stable reading again", frame(QStringLiteral("001.500"), u'S'), 1.5, true, true},
        {"letters are invalid", frame(QStringLiteral("0A1.500"), u'S'), 1.5, true, true},
        {"a comma and a point", frame(QStringLiteral("1,2.345"), u'S'), 12.345, true, true},
        {"blanks inside the digits cannot be read", frame(QStringLiteral("01 .345"), u'S'), 12.345, true,
         true},
    };
    for (const Passo& p : passos) {
        SCOPED_TRACE(p.what);
        b.processarString(p.entrada);
        EXPECT_DOUBLE_EQ(b.Peso, p.peso);
        EXPECT_EQ(b.PesoEstavel, p.estavel);
        EXPECT_EQ(b.StringProcessada, p.processada);
    }
}

TEST(TBalanca, StabilityFromRepeatedReadings) {
    struct Caso {
        const char* what;
        qint16 utiliza;
        qint16 verificacoes;
        bool prt1;
        qint16 forma;
        int primeiraEstavel;  // 1-based reading that is first stable; 0 = never
    };
    // Every reading is the same oscillating frame, so stability can only come from repetition.
    // With UtilizaEstabilizacaoBalanca 0 and 3 checks, the first reading plus 3 equal ones makes
    // the fourth stable. With 0 checks, or with a value other than 0 or 1, it never settles.
    // UtilizaProtocoloPrt1 makes the first reading stable in both of those cases.
    for (const Caso& c :
         {Caso{"three checks: the fourth equal reading", 0, 3, false, 0, 4},
          Caso{"no checks: never", 0, 0, false, 0, 0}, Caso{"no checks but PRT1: always", 0, 0, true, 0, 1},
          Caso{"neither 0 nor 1: never", 2, 3, false, 0, 0},
          Caso{"neither 0 nor 1, PRT1", 2, 3, true, 0, 1}}) {
        SCOPED_TRACE(c.what);
        TBalanca b = convencional();
        b.UtilizaEstabilizacaoBalanca = c.utiliza;
        b.QuantidadeVerificacoesPeso = c.verificacoes;
        b.UtilizaProtocoloPrt1 = c.prt1;
        b.FormaEnvioPeso = c.forma;
        int primeira = 0;
        // Eight readings are enough to reach the fourth; primeira records only the first stable
        // one.
        for (int i = 1; i <= 8; ++i) {
            b.processarString(frame(QStringLiteral("010.000"), u'M'));
            if (b.PesoEstavel && primeira == 0) primeira = i;
        }
        EXPECT_EQ(primeira, c.primeiraEstavel);
    }
}

TEST(TBalanca, SequenceModeStartsAWeighingOnANewNumber) {
    TBalanca b;
    b.FormaEnvioPeso = 1;
    b.UtilizaEstabilizacaoBalanca = 1;  // with 0 and no repeat count, "never stable" would win
    b.PosicaoInicioIndicadorPesagem = 1;
    b.TamanhoPeso = 6;
    b.CasasDecimaisPeso = 3;
    // With FormaEnvioPeso 1 the frame opens with the weighing number at position 1. The weight is
    // expected to be found from position 6, after "0001 ", and read as 012345/10^3.
    b.processarString(QStringLiteral("0001 012345"));
    EXPECT_TRUE(b.StringProcessada);
    EXPECT_EQ(b.Peso, 0.0) << "a new weighing starts at zero";
    EXPECT_EQ(b.vSeqPesagemAnterior, 1.0);
    // The same number again gives the weight 12.345 and counts as stable.
    b.processarString(QStringLiteral("0001 012345"));
    EXPECT_DOUBLE_EQ(b.Peso, 12.345);
    EXPECT_TRUE(b.PesoEstavel) << "a settled weight of the sequence is stable";
    EXPECT_EQ(b.PosicaoInicioPeso, 6);
    // A new weighing number starts over at zero.
    b.processarString(QStringLiteral("0002 020000"));
    EXPECT_EQ(b.Peso, 0.0);
}

TEST(TBalanca, TruTestFramesNeedThreeEqualReadings) {
    TBalanca b;
    b.ProtocoloCapturaPeso = 2;
    b.UtilizaEstabilizacaoBalanca = 1;
    // With ProtocoloCapturaPeso 2 a bracketed reading is only processed once three equal ones have
    // arrived; the first two leave StringProcessada false.
    b.processarString(QStringLiteral("[12.5]\r\n"));
    EXPECT_FALSE(b.StringProcessada);
    b.processarString(QStringLiteral("[12.5]\r\n"));
    EXPECT_FALSE(b.StringProcessada);
    b.processarString(QStringLiteral("[12.5]\r\n"));
    EXPECT_TRUE(b.StringProcessada);
    EXPECT_DOUBLE_EQ(b.Peso, 12.5);
    EXPECT_TRUE(b.PesoEstavel);
    b.processarString(QStringLiteral("[U13.0]"));
    EXPECT_FALSE(b.PesoEstavel) << "a leading U is an unsettled weight";
    // Frames with a doubled bracket, two points, a letter among the digits or a doubled U are not
    // processed.
    for (const char* ruim : {"[[12.5]", "[1.2.5]", "[1U2.5]", "[UU12]"}) {
        b.processarString(QString::fromLatin1(ruim));
        EXPECT_FALSE(b.StringProcessada) << ruim;
    }
}

TEST(TBalanca, StreamCutting) {
    TBalanca b;
    b.CaracterInicioString = 2;
    const QString dados = QStringLiteral("0123456789012345678901234");
    // Before the start character (code 2) arrives, nothing is cut and the strays are dropped. With
    // TamanhoBuffer left as constructed, the 25th character after the start completes the frame,
    // which is returned without the start character.
    EXPECT_EQ(b.geraStringLeitura(QStringLiteral("xy")), QString());
    EXPECT_EQ(b.geraStringLeitura(QChar(2) + dados.left(10)), QString());
    EXPECT_EQ(b.geraStringLeitura(dados.mid(10)), dados) << "the 25 characters after the start character";
    EXPECT_TRUE(b.BufferSerial().isEmpty()) << "strays and the start character are gone";

    TBalanca fixo;
    fixo.CaracterInicioString = 2;
    // TamanhoBuffer 5 fixes the frame length, and a new start character drops whatever precedes
    // it, so "ab" goes. Then "45" completes "12345" while the next frame "6789" waits, and one
    // more "0" completes "67890".
    fixo.TamanhoBuffer = 5;
    EXPECT_EQ(fixo.geraStringLeitura(QStringLiteral("ab") + QChar(2) + QStringLiteral("123")), QString());
    EXPECT_EQ(fixo.BufferSerial(), QChar(2) + QStringLiteral("123"))
        << "what stood before the start character goes";
    EXPECT_EQ(fixo.geraStringLeitura(QStringLiteral("45") + QChar(2) + QStringLiteral("6789")),
              QStringLiteral("12345"));
    EXPECT_EQ(fixo.geraStringLeitura(QStringLiteral("0")), QStringLiteral("67890"));

    TBalanca nunca;
    // With no start character set, 500 digits never yield a frame, and the buffer is trimmed to
    // its newest 200 characters.
    for (int i = 0; i < 50; ++i) EXPECT_EQ(nunca.geraStringLeitura(QStringLiteral("0123456789")), QString());
    EXPECT_EQ(nunca.BufferSerial().size(), 200) << "the buffer keeps its last 200 characters";
}

// A network scale's chunk may hold many frames (a burst): every one of them is cut, oldest first, and only
// the bytes of a frame not yet complete stay.
TEST(TBalanca, ABurstIsCutIntoAllItsFrames) {
    TBalanca b;
    b.CaracterInicioString = 2;
    b.TamanhoBuffer = 4;
    QString rajada = QStringLiteral("xx");
    // Each frame is the start character and a zero-padded 4-digit number, exactly TamanhoBuffer
    // long, after two stray characters; a last frame "12" is left unfinished.
    for (int i = 0; i < 300; ++i) rajada += QChar(2) + QStringLiteral("%1").arg(i, 4, 10, QChar(u'0'));
    rajada += QChar(2) + QStringLiteral("12");
    const QStringList quadros = b.geraStringsLeitura(rajada);
    ASSERT_EQ(quadros.size(), 300);
    EXPECT_EQ(quadros.front(), QStringLiteral("0000"));
    EXPECT_EQ(quadros.back(), QStringLiteral("0299"));
    EXPECT_EQ(b.BufferSerial(), QChar(2) + QStringLiteral("12")) << "the frame begun waits for its end";
    // The held "12" is completed by "34"; an empty chunk gives no frames.
    EXPECT_EQ(b.geraStringsLeitura(QStringLiteral("34")), QStringList{QStringLiteral("1234")});
    EXPECT_TRUE(b.geraStringsLeitura(QString()).isEmpty());
}

// A connection made or lost, another scale: half a frame received before is never the start of the next.
TEST(TBalanca, ForgettingReadingsAndTheStream) {
    TBalanca b = convencional();
    b.CaracterInicioString = 2;
    // With UtilizaEstabilizacaoBalanca 0 and 2 checks, the third equal reading is stable.
    // TamanhoBuffer 17 makes the 4 characters fed after the start character below a partial frame
    // held in the buffer.
    b.UtilizaEstabilizacaoBalanca = 0;
    b.QuantidadeVerificacoesPeso = 2;
    b.TamanhoBuffer = 17;
    for (int i = 0; i < 3; ++i) b.processarString(frame(QStringLiteral("012.345"), u'M'));
    ASSERT_TRUE(b.PesoEstavel);
    b.geraStringLeitura(QChar(2) + QStringLiteral("+011"));
    // LimpaFluxo drops only the partial frame. EsqueceLeituras below also clears the weight, the
    // stability and the count of equal readings, so the next frame counts again as the first of
    // three.
    b.LimpaFluxo();
    EXPECT_TRUE(b.BufferSerial().isEmpty());
    EXPECT_TRUE(b.PesoEstavel) << "the stream only";
    b.geraStringLeitura(QChar(2) + QStringLiteral("+011"));
    b.EsqueceLeituras();
    EXPECT_TRUE(b.BufferSerial().isEmpty());
    EXPECT_EQ(b.Peso, 0.0);
    EXPECT_FALSE(b.PesoEstavel);
    EXPECT_EQ(b.QuantidadeVezesPesoVerificado, 0);
    b.processarString(frame(QStringLiteral("012.345"), u'M'));
    EXPECT_FALSE(b.PesoEstavel) << "the readings before are not repeated by this one";
    b.processarString(frame(QStringLiteral("012.345"), u'M'));
    b.processarString(frame(QStringLiteral("012.345"), u'M'));
    EXPECT_TRUE(b.PesoEstavel);
}

// Whatever the settings hold (the database keeps any integer for the decimals), a weight is a finite number
// or no weight at all.
TEST(TBalanca, DecimalsNoScaleHasGiveNoWeight) {
    // Decimal counts far outside a usable range make the frame unreadable (QuadroLegivel false)
    // and leave the weight at 0, so scaling by 10 to that power never yields a weight.
    for (const qint16 decimais : {qint16(-400), qint16(400), qint16(32767), qint16(-32768)}) {
        TBalanca b = convencional();
        b.CasasDecimaisPeso = decimais;
        EXPECT_FALSE(b.QuadroLegivel(frame(QStringLiteral("012.345"), u'S'))) << decimais;
        b.processarString(frame(QStringLiteral("012.345"), u'S'));
        EXPECT_EQ(b.Peso, 0.0) << decimais;
    }
    TBalanca menos = convencional();
    // A small negative count multiplies instead: 12345 × 10^2 = 1234500.
    menos.CasasDecimaisPeso = -2;
    EXPECT_TRUE(menos.QuadroLegivel(frame(QStringLiteral("012.345"), u'S')));
    menos.processarString(frame(QStringLiteral("012.345"), u'S'));
    EXPECT_DOUBLE_EQ(menos.Peso, 1234500.0);
}

TEST(TBalanca, RandomBytesAndTruncatedFramesKeepTheLastGoodReading) {
    TBalanca b = convencional();
    b.CaracterInicioString = 2;
    b.processarString(frame(QStringLiteral("025.000"), u'S'));
    ASSERT_DOUBLE_EQ(b.Peso, 25.0);
    // A fixed seed makes the 20000 rounds repeat the same bytes on every run. Each round feeds 0
    // to 39 characters in the 0–255 range to the stream cutter.
    QRandomGenerator rng(12345);
    for (int i = 0; i < 20000; ++i) {
        QString lixo;
        const int n = static_cast<int>(rng.bounded(40));
        for (int k = 0; k < n; ++k) lixo += QChar(static_cast<char16_t>(rng.bounded(256)));
        b.geraStringLeitura(lixo);
        // Odd rounds process the random text itself. Even rounds process a prefix of 0 to 17
        // characters of a valid frame, always shorter than the 18 that TamanhoBuffer asks.
        b.processarString(
            i % 2 ? lixo : frame(QStringLiteral("025.000"), u'S').left(static_cast<int>(rng.bounded(18))));
        // Random text may happen to be accepted and change the weight, so the weight may only move
        // away from 25.0 when the frame was processed.
        EXPECT_TRUE(b.Peso == 25.0 || b.StringProcessada) << "a refused frame keeps the last weight";
        ASSERT_LE(b.BufferSerial().size(), 200);
    }
}
