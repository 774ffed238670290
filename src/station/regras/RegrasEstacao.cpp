/*
 * Maps station inputs to decisions with no widget involved. The user's reversal permission sets
 * the visibility of the reversal buttons, and the line's process type gives its label and lot
 * origin. The grid height gives a row count, and a function key plus modifiers gives an Acao,
 * which NomeDaAcao names and AcaoDisponivel gates. Codes are compared exactly, neither trimmed nor
 * case-folded, so "d" or " D" is an unknown type.
 */
#include "RegrasEstacao.h"

namespace RegrasEstacao {

PermissaoEstorno RegraEstorno(const QString& tipo) {
    // 'T' shows both reversal buttons and 'U' only the last-label one. Anything else, empty
    // included, leaves both false.
    if (tipo == u"T") return {true, true};
    if (tipo == u"U") return {false, true};
    return {};
}

OrigemLinha OrigemDoTipoProcesso(const QString& tipo) {
    // Deboning is the one type whose lot origin differs from its code: "D" gives origin "P".
    if (tipo == u"D") return {true, QStringLiteral("Desossa"), QStringLiteral("P")};
    if (tipo == u"E") return {true, QStringLiteral("Embutidos"), QStringLiteral("E")};
    if (tipo == u"M") return {true, QStringLiteral("Miúdos"), QStringLiteral("M")};
    if (tipo == u"I") return {true, QStringLiteral("Industrializados"), QStringLiteral("I")};
    if (tipo == u"T") return {true, QStringLiteral("Tendal"), QStringLiteral("T")};
    // An unknown type returns conhecida false with an empty label and origin.
    return {};
}

bool ConfirmacaoSempreHabilitada(const QString& tipo) {
    return tipo == u"D" || tipo == u"E";
}

bool TipoProcessoDaEstacao(const QString& tipo) {
    // Reuses the origin table, so a type added there is accepted here too.
    return OrigemDoTipoProcesso(tipo).conhecida;
}

int LinhasGradeProdutos(int altura) {
    // Integer division: 500 px and 549 px both give 9 rows, and anything under 50 px gives -1.
    return altura / 50 - 1;
}

Acao AcaoDaTecla(int tecla, Qt::KeyboardModifiers mods) {
    // Keypad and keypad-less keyboards report the same function keys; only the modifiers matter.
    mods &= Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    const bool soAlt = mods == Qt::AltModifier;
    switch (tecla) {
        case Qt::Key_F1:
            return Acao::Producao;
        case Qt::Key_F2:
            return Acao::Produto;
        case Qt::Key_F3:
            return Acao::PecasOuLoteAbate;
        case Qt::Key_F4:
            return Acao::FecharPallet;
        case Qt::Key_F5:
            return Acao::Confirmar;
        case Qt::Key_F6:
            // Alt+Shift+F6 is not exactly Alt and gives ReabrirPallet.
            return soAlt ? Acao::Tara : Acao::ReabrirPallet;
        case Qt::Key_F7:
            return Acao::Etiqueta;
        case Qt::Key_F8:
            return soAlt ? Acao::VerEtiqueta : Acao::UltimaEtiqueta;
        case Qt::Key_F9:
            // F9 only tests whether Alt is among the modifiers, so Ctrl+Alt+F9 still gives Lote.
            return mods.testFlag(Qt::AltModifier) ? Acao::Lote : Acao::LerPreEtiqueta;
        case Qt::Key_F10:
            return Acao::SegundaVia;
        case Qt::Key_F11:
            return soAlt ? Acao::EstornoUltima : Acao::Estorno;
        case Qt::Key_F12:
            return Acao::Parar;
        default:
            // Any other key gives Nenhuma. SaldoProducao and PesquisaProduto never come from a
            // key.
            return Acao::Nenhuma;
    }
}

const char* NomeDaAcao(Acao a) {
    switch (a) {
        case Acao::Nenhuma:
            return "Nenhuma";
        case Acao::Producao:
            return "Producao";
        case Acao::Produto:
            return "Produto";
        case Acao::PecasOuLoteAbate:
            return "PecasOuLoteAbate";
        case Acao::FecharPallet:
            return "FecharPallet";
        case Acao::Confirmar:
            return "Confirmar";
        case Acao::Tara:
            return "Tara";
        case Acao::ReabrirPallet:
            return "ReabrirPallet";
        case Acao::Etiqueta:
            return "Etiqueta";
        case Acao::UltimaEtiqueta:
            return "UltimaEtiqueta";
        case Acao::VerEtiqueta:
            return "VerEtiqueta";
        case Acao::Lote:
            return "Lote";
        case Acao::LerPreEtiqueta:
            return "LerPreEtiqueta";
        case Acao::SegundaVia:
            return "SegundaVia";
        case Acao::EstornoUltima:
            return "EstornoUltima";
        case Acao::Estorno:
            return "Estorno";
        case Acao::Parar:
            return "Parar";
        case Acao::SaldoProducao:
            return "SaldoProducao";
        case Acao::PesquisaProduto:
            return "PesquisaProduto";
    }
    // Reached only for a value outside the enumerators, such as an integer cast to Acao.
    return "?";
}

bool AcaoDisponivel(Acao a) {
    switch (a) {
        case Acao::LerPreEtiqueta:
        case Acao::Nenhuma:
        case Acao::Producao:
        case Acao::Produto:
        case Acao::PecasOuLoteAbate:
        case Acao::Confirmar:
        case Acao::FecharPallet:
        case Acao::ReabrirPallet:
        case Acao::Tara:
        case Acao::Etiqueta:
        case Acao::Lote:
        case Acao::UltimaEtiqueta:
        case Acao::VerEtiqueta:
        case Acao::SegundaVia:
        case Acao::Estorno:
        case Acao::EstornoUltima:
        case Acao::SaldoProducao:
        case Acao::Parar:
        case Acao::PesquisaProduto:
            return true;
    }
    return false;
}

QString TextoAcaoIndisponivel(const QString& legendaBotao) {
    QString nome = legendaBotao;
    // Every '&' is removed, then simplified collapses runs of whitespace: "&Confirmar  F5" becomes
    // "Confirmar F5".
    nome.remove(u'&');
    return QStringLiteral("Função não disponível nesta estação: ") + nome.simplified();
}

}  // namespace RegrasEstacao
