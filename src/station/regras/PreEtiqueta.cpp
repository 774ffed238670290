/*
 * Splits a pre-label code into its fixed-position parts, checks that the numeric parts hold only
 * digits, and turns them into numbers. It also builds the message the station shows for each
 * refusal. Nothing here keeps state; each function works only on the strings it is given.
 */
#include "PreEtiqueta.h"

#include <algorithm>

namespace PreEtiqueta {

Codigo Divide(const QString& codigo) {
    const QString t = codigo.trimmed();
    // Indices from 0: 0-8, 9-18 and 22-23; indices 19-21 belong to no part. Example: "123456789" +
    // "0000012345" + "abc" + "06" gives product "123456789", number "0000012345", pieces "06".
    return {t.mid(0, 9).trimmed(), t.mid(9, 10).trimmed(), t.mid(22, 2).trimmed()};
}

QString ChaveAlfanumerica(const QString& numeroCaixa) {
    return numeroCaixa.mid(2, 7).trimmed();
}

bool ParteNumerica(const QString& parte) {
    // An empty part passes, since all_of over nothing is true. Only ASCII 0-9 count as digits.
    return std::all_of(parte.begin(), parte.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

bool CodigoValido(const QString& codigo, bool alfanumerico) {
    const QString t = codigo.trimmed();
    if (!alfanumerico) return ParteNumerica(t);
    // The key's characters aside, the code is digits.
    return ParteNumerica(t.left(9)) && ParteNumerica(t.mid(19));
}

qint64 Numero(const QString& parte) {
    const QString t = parte.trimmed();
    // More than 18 digits gives 0 rather than overflowing; any 18 digits fit in qint64.
    if (t.isEmpty() || !ParteNumerica(t) || t.size() > 18) return 0;
    return t.toLongLong();
}

bool ConfirmacaoPossivel(const QString& numeroCaixa, const QString& produto, const QString& qtdePecas) {
    // Pieces "00" read as 0, so confirmation is refused even though the part was read.
    return !numeroCaixa.trimmed().isEmpty() && Numero(produto) > 0 && Numero(qtdePecas) > 0;
}

QString MensagemPesagemInativa() {
    return QStringLiteral("Atenção! Pesagem não esta ativa! ");
}
QString MensagemCodigoInvalido() {
    return QStringLiteral(
        "Código da Pré-Etiqueta inválido! Produto, número e peças devem conter apenas números.");
}
QString MensagemNaoGerada() {
    return QStringLiteral("ERROR_0004: Código não gerado no encaixotamento (Caixa não existe)");
}
QString MensagemAmostra() {
    return QStringLiteral(
        "Operação não permitida! Essa etiqueta ainda não foi apontada no Controle de Coleta de Amostra!");
}
QString MensagemOutraOrdem(const QString& idTabelaPcp) {
    return QStringLiteral("Operação não permitida! Pré Etiqueta pertente a OP ") + idTabelaPcp;
}
QString MensagemJaUtilizada() {
    return QStringLiteral("ERROR_0005: Código com etiqueta de caixa gerada (Caixa já utilizada)");
}
QString MensagemQuantidadeZero() {
    return QStringLiteral("A quantidade de peças não pode ser zero.");
}
QString MensagemLeituraNaoRealizada() {
    return QStringLiteral("A leitura da Pré-Etiqueta não foi realizada.");
}
QString MensagemQuantidadeNaoLida() {
    return QStringLiteral("A leitura da etiqueta de quantidade de peças não foi realizada.");
}

}  // namespace PreEtiqueta
