#pragma once

#include <QString>
#include <Qt>

// Rules of the station screen that need no widget: the form reads its controls, asks these, and shows
// the answer.
namespace RegrasEstacao {

// The reversal buttons by the user's reversal permission: "T" any label (both buttons), "U" the last
// label only, anything else neither.
struct PermissaoEstorno {
    bool estorno = false;        // B_Estorno
    bool estornoUltima = false;  // b_EstornaUltimaEtiqueta
};
PermissaoEstorno RegraEstorno(const QString& tipoPermissao);

// The line's process type as the station names it and the origin code of its production lots.
struct OrigemLinha {
    bool conhecida = false;
    QString rotulo;  // Label15: "Desossa", "Embutidos", "Miúdos", "Industrializados", "Tendal"
    QString origem;  // "P" for deboning, else the type itself
};
OrigemLinha OrigemDoTipoProcesso(const QString& tipoProcesso);

// Deboning and sausage lines keep the weighing confirmation enabled between weighings.
bool ConfirmacaoSempreHabilitada(const QString& tipoProcesso);

// Production start acts on lines of these process types: "D", "T", "E", "M", "I".
bool TipoProcessoDaEstacao(const QString& tipoProcesso);

// Rows of the process product grid for its height in pixels: (height / 50) - 1.
int LinhasGradeProdutos(int altura);

// The station's keys. F1, F2, F4 and F5 act whatever the modifiers; Alt+F6 and Alt+F11 need exactly Alt
// (with any other modifiers F6 and F11 keep their own action); Alt+F9 needs Alt among the modifiers.
enum class Acao {
    Nenhuma,
    Producao,          // F1
    Produto,           // F2
    PecasOuLoteAbate,  // F3
    FecharPallet,      // F4
    Confirmar,         // F5
    Tara,              // Alt+F6
    ReabrirPallet,     // F6
    Etiqueta,          // F7
    UltimaEtiqueta,    // F8
    VerEtiqueta,       // Alt+F8: the last label printed, drawn
    Lote,              // Alt+F9
    LerPreEtiqueta,    // F9
    SegundaVia,        // F10
    EstornoUltima,     // Alt+F11
    Estorno,           // F11
    Parar,             // F12
    SaldoProducao,     // "Saldo Produção" (no key)
    PesquisaProduto,   // the product search "..." (no key)
};
Acao AcaoDaTecla(int tecla, Qt::KeyboardModifiers modificadores);
const char* NomeDaAcao(Acao acao);

// Whether the station has the action: pre-labels are not available yet. Their buttons
// are not shown, and their keys only say so (TextoAcaoIndisponivel) instead of doing nothing.
bool AcaoDisponivel(Acao acao);
// "Função não disponível nesta estação: " + the function as its button names it (shortcut marks removed).
QString TextoAcaoIndisponivel(const QString& legendaBotao);

}  // namespace RegrasEstacao
