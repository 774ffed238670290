// The station's rules that need no widget: tables of cases.

#include "RegrasEstacao.h"

#include <gtest/gtest.h>

using namespace RegrasEstacao;

// Only "T" turns on both reversal buttons, "U" turns on only the last-record reversal, and the
// empty, unknown and lower-case "t" types turn on neither, so RegraEstorno matches the type letter
// exactly and is case-sensitive.
TEST(RegrasEstacao, ReversalButtonsByPermission) {
    struct Caso {
        const char* tipo;
        bool estorno, ultima;
    };
    for (const Caso c : {Caso{"T", true, true}, Caso{"U", false, true}, Caso{"", false, false},
                         Caso{"X", false, false}, Caso{"t", false, false}}) {
        // The trace prints the type letter, so a failing row names its case; the empty-type row
        // traces as a blank.
        SCOPED_TRACE(c.tipo);
        const PermissaoEstorno p = RegraEstorno(QString::fromLatin1(c.tipo));
        EXPECT_EQ(p.estorno, c.estorno);
        EXPECT_EQ(p.estornoUltima, c.ultima);
    }
}

// The origin code is not always the type letter: "D" maps to origin "P". Only "D" and "E" keep the
// confirmation always enabled, and an unknown type comes back with conhecida false and empty label
// and origin.
TEST(RegrasEstacao, LineOriginsAndTheConfirmationAtStartUp) {
    struct Caso {
        const char* tipo;
        bool conhecida;
        QString rotulo, origem;
        bool confirmacao;
    };
    const std::vector<Caso> casos = {
        {"D", true, QStringLiteral("Desossa"), QStringLiteral("P"), true},
        {"E", true, QStringLiteral("Embutidos"), QStringLiteral("E"), true},
        {"M", true, QStringLiteral("Miúdos"), QStringLiteral("M"), false},
        {"I", true, QStringLiteral("Industrializados"), QStringLiteral("I"), false},
        {"T", true, QStringLiteral("Tendal"), QStringLiteral("T"), false},
        {"Z", false, QString(), QString(), false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tipo);
        const OrigemLinha o = OrigemDoTipoProcesso(QString::fromLatin1(c.tipo));
        EXPECT_EQ(o.conhecida, c.conhecida);
        EXPECT_EQ(o.rotulo, c.rotulo);
        EXPECT_EQ(o.origem, c.origem);
        EXPECT_EQ(ConfirmacaoSempreHabilitada(QString::fromLatin1(c.tipo)), c.confirmacao);
    }
}

// The rows pin the edges: 100 and 120 give one row, 99 gives none, 250 gives four, and a zero
// height gives -1, so callers must not assume the count is never negative.
TEST(RegrasEstacao, ProductGridRowsByHeight) {
    for (const auto& [altura, linhas] :
         std::vector<std::pair<int, int>>{{120, 1}, {250, 4}, {100, 1}, {99, 0}, {0, -1}})
        EXPECT_EQ(LinhasGradeProdutos(altura), linhas) << altura;
}

// F1 ignores modifiers. F6 means Tara only with Alt alone. F8 and F11 change with Alt alone. F9
// means Lote with Alt, with or without Ctrl, and keys other than F1 to F12 give Nenhuma. The last
// row shows that the keypad flag is ignored when the modifiers are matched.
TEST(RegrasEstacao, KeysAndTheirModifiers) {
    const auto alt = Qt::AltModifier;
    const auto ctrl = Qt::ControlModifier;
    const auto shift = Qt::ShiftModifier;
    const auto nenhum = Qt::NoModifier;
    struct Caso {
        int tecla;
        Qt::KeyboardModifiers mods;
        Acao acao;
    };
    const std::vector<Caso> casos = {
        {Qt::Key_F1, nenhum, Acao::Producao},
        {Qt::Key_F1, shift | ctrl, Acao::Producao},
        {Qt::Key_F2, alt, Acao::Produto},
        {Qt::Key_F3, nenhum, Acao::PecasOuLoteAbate},
        {Qt::Key_F4, ctrl, Acao::FecharPallet},
        {Qt::Key_F5, alt, Acao::Confirmar},
        {Qt::Key_F6, alt, Acao::Tara},
        {Qt::Key_F6, alt | ctrl, Acao::ReabrirPallet},
        {Qt::Key_F6, alt | shift, Acao::ReabrirPallet},
        {Qt::Key_F6, nenhum, Acao::ReabrirPallet},
        {Qt::Key_F7, nenhum, Acao::Etiqueta},
        {Qt::Key_F8, nenhum, Acao::UltimaEtiqueta},
        {Qt::Key_F8, alt, Acao::VerEtiqueta},
        {Qt::Key_F8, alt | ctrl, Acao::UltimaEtiqueta},
        {Qt::Key_F9, alt, Acao::Lote},
        {Qt::Key_F9, alt | ctrl, Acao::Lote},
        {Qt::Key_F9, nenhum, Acao::LerPreEtiqueta},
        {Qt::Key_F10, nenhum, Acao::SegundaVia},
        {Qt::Key_F11, alt, Acao::EstornoUltima},
        {Qt::Key_F11, alt | shift, Acao::Estorno},
        {Qt::Key_F11, nenhum, Acao::Estorno},
        {Qt::Key_F12, nenhum, Acao::Parar},
        {Qt::Key_A, alt, Acao::Nenhuma},
        {Qt::Key_Return, nenhum, Acao::Nenhuma},
        {Qt::Key_F6, alt | Qt::KeypadModifier, Acao::Tara},
    };
    // std::hex sticks to the message stream, so the modifier bits after the key also print in hex;
    // NomeDaAcao names the action actually returned.
    for (const Caso& c : casos)
        EXPECT_EQ(AcaoDaTecla(c.tecla, c.mods), c.acao)
            << "key " << std::hex << c.tecla << " mods " << c.mods.toInt() << " gave "
            << NomeDaAcao(AcaoDaTecla(c.tecla, c.mods));
}
