// Values put into a label are data: whatever they hold, the label's own commands are the only commands.

#include "CodificacaoZpl.h"
#include "LeituraZpl.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// The layout's text with "{}" where each value goes, in order.
QString monta(const QString& modelo, const QStringList& valores) {
    // The layout is split on "{}", so n placeholders give n+1 pieces of layout text, with one
    // value placed between each pair. For example, "^FD{} - {}^FS" becomes "^FD"/layout, value
    // 0/value, " - "/layout, value 1/value, "^FS"/layout. The bool marks a piece as a value.
    std::vector<TrechoZpl> trechos;
    const QStringList partes = modelo.split(QStringLiteral("{}"));
    for (qsizetype i = 0; i < partes.size(); ++i) {
        trechos.push_back({partes[i], false});
        // No value follows the last piece of layout text. If there are fewer values than
        // placeholders, QStringList::value gives an empty string for the missing ones.
        if (i + 1 < partes.size()) trechos.push_back({valores.value(i), true});
    }
    // The encoder gets the whole sequence in one call. The expected strings show that it needs the
    // layout around each value: it adds ^FH before the ^FD of the field the value lands in.
    return CodificaValoresZpl(trechos);
}

}  // namespace

// Each case checks the exact encoded text. The expected strings show the escapes as two
// hexadecimal digits of the character's code: "_5E" for '^', "_7E" for '~', "_5F" for '_' and
// "\\5C" for '\\'.
TEST(CodificacaoZpl, EachValueByWhereItLands) {
    struct Caso {
        const char* what;
        QString modelo;
        QStringList valores;
        QString esperado;
    };
    // The value holds an end and a start of format, field data and a tilde command, so it tests
    // every kind of command in one string.
    const QString hostil = QStringLiteral("X^XZ^XA^FDFAKE 99,999 kg^FS^XZ~JR");
    // In the case table, an added ^FH uses '_' unless the field's own text already holds '_'. In
    // "Lote_A {}" the field already holds '_', so '\\' is chosen instead and "~JR" becomes
    // "\\7EJR". Outside field data (^PQ, ^FX, outside ^XA) nothing is escaped: prefixes and
    // control characters are removed, for example "2^XZ~JR\x1EXA\r\n" becomes "2XZJRXA".
    const std::vector<Caso> casos = {
        {"ordinary text is left as it is",
         QStringLiteral("^XA^FO30,30^FD{} - {}^FS^XZ"),
         {QStringLiteral("Picanha Ação 1/2 (01)0789"), QStringLiteral("a_b\\c")},
         QStringLiteral("^XA^FO30,30^FDPicanha Ação 1/2 (01)0789 - a_b\\c^FS^XZ")},
        {"commands in field data become hexadecimal under an added ^FH",
         QStringLiteral("^XA^FO1,1^FD{}^FS^XZ"),
         {hostil},
         QStringLiteral("^XA^FO1,1^FH_^FDX_5EXZ_5EXA_5EFDFAKE 99,999 kg_5EFS_5EXZ_7EJR^FS^XZ")},
        {"the field's own ^FH indicator is kept and escaped in the value",
         QStringLiteral("^XA^FH\\^FD{}^FS^XZ"),
         {QStringLiteral("a\\b^c_d")},
         QStringLiteral("^XA^FH\\^FDa\\5Cb\\5Ec_d^FS^XZ")},
        {"^FH without a parameter is the underscore",
         QStringLiteral("^XA^FH^FD{}^FS^XZ"),
         {QStringLiteral("LOTE_1")},
         QStringLiteral("^XA^FH^FDLOTE_5F1^FS^XZ")},
        {"an added indicator avoids the field's own text",
         QStringLiteral("^XA^FDLote_A {}^FS^XZ"),
         {QStringLiteral("~JR")},
         QStringLiteral("^XA^FH\\^FDLote_A \\7EJR^FS^XZ")},
        {"every value of a field that gains ^FH is escaped",
         QStringLiteral("^XA^FD{}/{}^FS^XZ"),
         {QStringLiteral("a_b"), QStringLiteral("^")},
         QStringLiteral("^XA^FH_^FDa_5Fb/_5E^FS^XZ")},
        {"only the field that needs it gains ^FH",
         QStringLiteral("^XA^FD{}^FS^FD{}^FS^XZ"),
         {QStringLiteral("a_b"), QStringLiteral("~")},
         QStringLiteral("^XA^FDa_b^FS^FH_^FD_7E^FS^XZ")},
        {"a parameter loses prefixes and control characters",
         QStringLiteral("^XA^PQ{}^FS^XZ"),
         {QStringLiteral("2^XZ~JR\x1EXA\r\n")},
         QStringLiteral("^XA^PQ2XZJRXA^FS^XZ")},
        {"a comment too",
         QStringLiteral("^XA^FX{}^XZ"),
         {hostil},
         QStringLiteral("^XA^FXXXZXAFDFAKE 99,999 kgFSXZJR^XZ")},
        {"outside any format too",
         QStringLiteral("{}^XA^XZ{}"),
         {QStringLiteral("^XA"), QStringLiteral("~JR")},
         QStringLiteral("XA^XA^XZJR")},
        {"control characters go; bar-code separators stay as hexadecimal",
         QStringLiteral("^XA^BXN,10,200^FD{}^FS^XZ"),
         {QStringLiteral("01\t0789\r\n\x1D"
                         "10AB\x04\x10\x07")},
         QStringLiteral("^XA^BXN,10,200^FH_^FD010789_1D10AB_04^FS^XZ")},
        {"the stand-in prefixes are prefixes too",
         QStringLiteral("^XA^FD{}^FS^XZ"),
         {QStringLiteral("a\x1E"
                         "XZ\x10"
                         "JR")},
         QStringLiteral("^XA^FH_^FDa_1EXZJR^FS^XZ")},
        {"a changed caret is the prefix to escape",
         QStringLiteral("^CC+\n+XA+FD{}+FS+XZ"),
         {QStringLiteral("+XZ^XA")},
         QStringLiteral("^CC+\n+XA+FH_+FD_2BXZ^XA+FS+XZ")},
        {"a value where a new prefix would be read is dropped",
         QStringLiteral("^XA^CC{}^FD{}^FS^XZ"),
         {QStringLiteral("+"), QStringLiteral("+XZ")},
         QStringLiteral("^XA^CC^FD+XZ^FS^XZ")},
        {"a value where a command name would be read is dropped",
         QStringLiteral("^XA^{}^FDa^FS^XZ"),
         {QStringLiteral("XZ")},
         QStringLiteral("^XA^^FDa^FS^XZ")},
        {"a value where ^FH's indicator would be read is dropped",
         QStringLiteral("^XA^FH{}^FD{}^FS^XZ"),
         {QStringLiteral("4"), QStringLiteral("_41")},
         QStringLiteral("^XA^FH^FD_5F41^FS^XZ")},
        {"lower-case commands are commands",
         QStringLiteral("^xa^fd{}^fs^xz"),
         {QStringLiteral("^")},
         QStringLiteral("^xa^FH_^fd_5E^fs^xz")},
        {"field data ends at the next command",
         QStringLiteral("^XA^FDa^FS^FO1,1{}^XZ"),
         {QStringLiteral("^XZ")},
         QStringLiteral("^XA^FDa^FS^FO1,1XZ^XZ")},
        {"^FV is field data",
         QStringLiteral("^XA^FV{}^FS^XZ"),
         {QStringLiteral("~")},
         QStringLiteral("^XA^FH_^FV_7E^FS^XZ")},
        {"a value spread over lines of the layout",
         QStringLiteral("^XA^FO1,1^FD\n{}\n^FS^XZ"),
         {QStringLiteral("^")},
         QStringLiteral("^XA^FO1,1^FH_^FD\n_5E\n^FS^XZ")},
    };
    // EXPECT is used rather than ASSERT so every case runs. The case's description goes into the
    // failure message, and toStdString lets gtest print both strings on a mismatch.
    for (const Caso& c : casos) {
        EXPECT_EQ(monta(c.modelo, c.valores).toStdString(), c.esperado.toStdString()) << c.what;
    }
}

// Whatever a value holds, the label read back is one format with the layout's fields, holding the value's
// text; the printer runs no command of the value.
TEST(CodificacaoZpl, AHostileValueIsTextOnOneLabel) {
    // The hostile values are a whole fake label, tilde commands, text that already looks like
    // hexadecimal escapes, and the characters 0x1E and 0x10, which the first test shows being
    // escaped and dropped.
    const QStringList hostis = {
        QStringLiteral("^XZ^XA^FO1,1^FDFAKE LABEL 99,999 kg^FS^XZ~JR"),
        QStringLiteral("~JA~JR^XZ"),
        QStringLiteral("_5E_7E_XZ"),
        QStringLiteral("\x1E"
                       "XZ\x1E"
                       "XA\x10"
                       "JR"),
    };
    for (const QString& v : hostis) {
        // The three layouts are: no ^FH of its own, a bare ^FH (underscore indicator), and a field
        // whose text already holds '_' and that takes two values.
        for (const QString& modelo : {QStringLiteral("^XA^CI28^FO30,30^A0N,44,44^FD{}^FS^XZ"),
                                      QStringLiteral("^XA^FH^FO30,30^FD{}^FS^XZ"),
                                      QStringLiteral("^XA^FO30,30^FDDesc: {} Lote_{}^FS^XZ")}) {
            // Only the third layout has two placeholders. In the other two the second value is
            // left over and unused.
            const QString texto = monta(modelo, {v, v});
            SCOPED_TRACE(texto.toStdString());
            const testsupport::LeituraZpl l = testsupport::LerZpl(texto.toUtf8());
            ASSERT_EQ(l.formatos.size(), 1u);
            EXPECT_EQ(l.semFim, 0);
            EXPECT_TRUE(l.controles.isEmpty()) << l.controles.join(u',').toStdString();
            // The third layout puts both values into one ^FD, so exactly one field is still
            // expected.
            ASSERT_EQ(l.formatos[0].campos.size(), 1);
            // The read-back field is compared with the value less 0x10, which the encoder drops.
            QString visivel = v;
            visivel.remove(QChar(0x10));  // a control character, dropped; RS is kept as data
            // contains is used rather than equality because the layout's own text ("Desc: ", "
            // Lote_") surrounds the value in the field.
            EXPECT_TRUE(l.formatos[0].campos[0].contains(visivel)) << l.formatos[0].campos[0].toStdString();
        }
    }
}

// Values made of the characters that matter to a printer, in every place a layout can put them: the label
// read back is always one format that runs no control command, and a value in field data reads back as
// itself (less the control characters that are dropped).
TEST(CodificacaoZpl, RandomValuesNeverBecomeCommands) {
    // The alphabet holds the prefixes, the hexadecimal indicators, letters that spell command
    // names (XA, XZ, FD, FS, FH, CC), digits, a comma and control characters, both kept and
    // dropped.
    const QString alfabeto = QStringLiteral("^~_\\|#XAZFDSHCcT,<>1E5 a\x1E\x10\x1D\x04\r\n\t\x01");
    // The last two layouts put the values only in parameters, a comment and the ^CC and ^FH
    // indicators. Their flag is false, so only the shape of the label is checked for them.
    const std::vector<std::pair<QString, bool>> modelos = {
        // (layout, whether the first value is field data of the first field)
        {QStringLiteral("^XA^FO1,1^FD{}^FS^FO2,2^FDok {}^FS^XZ"), true},
        {QStringLiteral("^XA^FH^FO1,1^FD{}^FS^FO2,2^FDok {}^FS^XZ"), true},
        {QStringLiteral("^XA^FO1,1^FH\\^FD{}^FS^FO2,2^FDok_{}^FS^XZ"), true},
        {QStringLiteral("^XA^FO1,1^FDA_\\|#{}^FS^FO2,2^FDok {}^FS^XZ"), true},
        {QStringLiteral("^CC++XA+FO1,1+FD{}+FS+FO2,2+FDok {}+FS+XZ"), true},
        {QStringLiteral("^XA^PQ{}^FO1,1^FDok^FS^FX{}^XZ"), false},
        {QStringLiteral("^XA^CC{}^FO1,1^FDok^FS^FH{}^XZ"), false},
    };
    // With a fixed seed, the 3000 values are the same on every run, so a failing value comes back
    // each time.
    std::mt19937 aleatorio(20261215);
    // Lengths run from 0 to 24 inclusive, so empty values are tried too.
    std::uniform_int_distribution<int> tamanho(0, 24);
    std::uniform_int_distribution<int> letra(0, static_cast<int>(alfabeto.size()) - 1);
    for (int i = 0; i < 3000; ++i) {
        QString v;
        for (int n = tamanho(aleatorio); n > 0; --n) v += alfabeto[letra(aleatorio)];
        // i modulo 7 cycles through the layouts. Since 3000 = 7·428 + 4, the first four layouts
        // get 429 values each and the rest get 428.
        const auto& [modelo, dados] = modelos[static_cast<size_t>(i) % modelos.size()];
        const QString texto = monta(modelo, {v, v});
        const testsupport::LeituraZpl l = testsupport::LerZpl(texto.toUtf8());
        ASSERT_EQ(l.formatos.size(), 1u) << texto.toStdString();
        // ASSERT stops at the first bad value, and the message holds the encoded label so it can
        // be reproduced.
        ASSERT_EQ(l.semFim, 0) << texto.toStdString();
        ASSERT_TRUE(l.controles.isEmpty()) << texto.toStdString();
        if (!dados) continue;
        QString esperado;
        // Only characters from 0x20 up, EOT (0x04) and 0x1C to 0x1F are kept. Tab, CR, LF, 0x10
        // and 0x01 are dropped. For example, "a\t\x1D" is expected back as "a\x1D".
        for (const QChar c : v)
            if (c.unicode() >= 0x20 || c.unicode() == 0x04 || (c.unicode() >= 0x1C && c.unicode() <= 0x1F))
                esperado += c;
        // The second field, "ok {}", must still be its own field, so no value may merge or split
        // fields.
        ASSERT_EQ(l.formatos[0].campos.size(), 2) << texto.toStdString();
        // endsWith is used because the fourth layout puts "A_\\|#" before the value, and every
        // flagged layout puts the value directly before ^FS.
        ASSERT_TRUE(l.formatos[0].campos[0].endsWith(esperado)) << texto.toStdString();
    }
}
