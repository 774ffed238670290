#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// Identifying a box already printed (the label identification dialog): the statements that find it, the
// bar-code layouts that take its number out of a text read, and the checks a reversal needs. Portable to
// both backends; the dialog owns the queries and shows the answers.
namespace IdentificacaoCaixa {

// Q_Etiqueta: binds numero_caixa (text), PRE_ETIQUETA (0 or 1) and id_pre_etiqueta (number; the pre-label
// typed, -1 when the text is no number). The box of that number (PRE_ETIQUETA 0) or produced from that
// pre-label (1), when it was not shipped nor belongs to a return, a receipt or a sales-order lot.
QStringList SqlEtiqueta();

// Q_Produto: binds codigo_produto (number). The product's production box with the greatest number (compared
// as numbers, not as text), neither shipped nor of a return, a receipt or a sales-order lot (the boxes the
// label look-up finds), when the material's label layout exists and the box's company numbers its labels.
QStringList SqlProduto();

// Q_ParametoCodigoBarras: binds campo_chave (number: the length of the text read) and coluna_relacionada
// (text; empty: every item). The items of the bar-code layout of that length.
QStringList SqlParametroCodigoBarras();

// The order's situation (binds id_tabela_pcp): 'A' open.
QStringList SqlSituacaoOrdem();

// One item of a bar-code layout: the field, its 1-based start and its length.
struct ItemCodigoBarras {
    QString coluna;
    int posicao = 0;
    int qtdDigitos = 0;
};

// The box number in a text read by a reader, by the items of the layout chosen for its length.
struct NumeroLido {
    enum class Situacao {
        SemLayout,  // no layout has the text's length: nothing happens
        Invalido,   // the layout cannot give a number: "Código de barra inválido !"
        Curto,      // the text is too short for the number: nothing happens
        Lido,
    };
    Situacao situacao = Situacao::SemLayout;
    QString numero;
};
// `itens` are the layout's items for the trimmed text's length (none: no layout). With `imprimeEmpresa` the
// number goes on for the length of the factory code that follows it.
NumeroLido DecodificaNumero(const QString& texto, const std::vector<ItemCodigoBarras>& itens,
                            bool imprimeEmpresa);

// The last-box reversal: a label as old as the limit (seconds) passes, an older one is refused.
bool DentroDoLimiteEstorno(double segundosDesdeEtiqueta, double limiteSegundos);

// The messages.
QString MensagemLimiteEstorno(double limiteSegundos, const QString& dataEtiqueta);
QString MensagemOrdemEncerrada(const QString& idTabelaPcp);

}  // namespace IdentificacaoCaixa
