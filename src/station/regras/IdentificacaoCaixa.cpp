/*
 * Builds the SQL texts that find a box (a lote_entrada row) by its label number, by a pre-label,
 * or as the newest box of a product, plus the bar-code parameter and order-situation look-ups. It
 * also holds the rules that cut a box number out of a scanned code and that bound a label's
 * reversal by time. The label and product look-ups share one column list, one set of joins and one
 * set of availability conditions, so their rows have the same columns.
 */
#include "IdentificacaoCaixa.h"

#include "db/Value.h"

namespace IdentificacaoCaixa {

namespace {

// The details every look-up shows, over the box l, its product p, lot pl, order item i and deboning weighing
// pd.
QString colunasDetalhe(const QString& idioma, const QString& usuario, const QString& preEtiqueta) {
    // The three placeholders are filled per look-up, and the typed NULL casts keep each column's
    // type alike across the UNION ALL branches. peso_bruto counts a null tare as 0. codigo_produto
    // is padded to eight digits (123 becomes "00000123"). limite_segundos_etiqueta turns the days
    // between now and the label date into seconds at 86400 a day.
    return QStringLiteral(
               "SELECT /*PRG# 4903*/ l.numero_caixa, to_char(p.codigo_produto, 'FM00000000') AS "
               "codigo_produto,"
               "       p.descricao, pl.numero_lote, l.data_producao, l.quantidade,"
               "       l.peso + COALESCE(l.tara_total, 0) AS peso_bruto, l.tara_total, l.peso AS "
               "peso_liquido,"
               "       %1 AS id_idioma, %2 AS usuario_criacao, COALESCE(l.cancelado, 0) AS cancelado,"
               "       l.id_lote_entrada, l.id_tabela_pcp,"
               "       COALESCE(pd.pesagem_gerada_processo_autom, 0) AS pesagem_gerada_processo_autom,"
               "       %3 AS id_pre_etiqueta, l.data_etiqueta,"
               "       days_between(sysdate(), l.data_etiqueta) * 86400 AS limite_segundos_etiqueta,"
               "       l.data_validade, l.tipo_embalagem, l.tipo_movimento, l.especie_movimento,"
               "       l.codigo_almoxarifado, COALESCE(l.segunda_via, 0) AS segunda_via")
        .arg(idioma, usuario, preEtiqueta);
}

QString juncoesDetalhe() {
    return QStringLiteral(
        "  JOIN zorva_ven.produto p ON p.sequencial_produto = l.sequencial_produto"
        "  JOIN zorva_mat.material m ON m.codigo_material = p.codigo_material"
        "  LEFT JOIN zorva_pcp.parametro_lote pl ON pl.id_parametro_lote = l.id_parametro_lote"
        "  LEFT JOIN zorva_pcp.item_tabela_pcp i ON i.id_item_tabela_pcp = l.id_item_tabela_pcp"
        "  LEFT JOIN zorva_pec.pesagem_desossa pd ON pd.id_lote_entrada = l.id_lote_entrada");
}

// Begins with AND, so it is appended after a WHERE clause.
QString disponivel() {
    return QStringLiteral(
        "   AND COALESCE(l.expedido, 0) = 0 AND l.id_item_lote_devolucao IS NULL"
        "   AND l.id_item_recepcao_produto IS NULL AND l.id_item_pedido_lote IS NULL");
}

}  // namespace

// :PRE_ETIQUETA picks the branch that can return rows. With 0 the box is found by numero_caixa;
// with 1 it is found by id_pre_etiqueta through producao_automatica, which also fills
// id_pre_etiqueta in the result.
QStringList SqlEtiqueta() {
    return {
        colunasDetalhe(QStringLiteral("i.id_idioma"), QStringLiteral("l.usuario_criacao"),
                       QStringLiteral("CAST(NULL AS NUMERIC)")),
        QStringLiteral("  FROM zorva_pcp.lote_entrada l"),
        juncoesDetalhe(),
        QStringLiteral(" WHERE :PRE_ETIQUETA = 0 AND l.numero_caixa = :numero_caixa"),
        disponivel(),
        QStringLiteral("UNION ALL"),
        colunasDetalhe(QStringLiteral("i.id_idioma"), QStringLiteral("l.usuario_criacao"),
                       QStringLiteral("pa.id_pre_etiqueta")),
        QStringLiteral("  FROM zorva_pcp.lote_entrada l"),
        juncoesDetalhe(),
        QStringLiteral("  JOIN zorva_pcp.producao_automatica pa ON pa.id_lote_entrada = l.id_lote_entrada"),
        QStringLiteral(" WHERE :PRE_ETIQUETA = 1 AND pa.id_pre_etiqueta = :id_pre_etiqueta"),
        disponivel()};
}

// Only boxes with producao = 1 whose production line's company has a label-number parameter count.
// Of those, the one row kept has the greatest box number, so "100" comes ahead of "0099", and the
// newest id breaks ties.
QStringList SqlProduto() {
    return {
        colunasDetalhe(QStringLiteral("le.id_idioma"), QStringLiteral("CAST(NULL AS VARCHAR(30))"),
                       QStringLiteral("CAST(NULL AS NUMERIC)")),
        QStringLiteral("  FROM zorva_pcp.lote_entrada l"), juncoesDetalhe(),
        QStringLiteral("  JOIN zorva_ven.layout_exp le ON le.id_layout_exp = m.id_layout_exp"),
        // The boxes the label look-up finds (not shipped, nor of a return, a receipt or a sales-order
        // lot): the box chosen is one the operation can act on.
        QStringLiteral(" WHERE p.codigo_produto = :codigo_produto AND COALESCE(l.producao, 0) = 1"),
        disponivel(),
        QStringLiteral("   AND EXISTS (SELECT 1 FROM zorva_pcp.linha_producao lp"
                       "                 JOIN zorva_pcp.parametro_numero_etiqueta pne"
                       "                   ON pne.codigo_empresa = lp.codigo_empresa"
                       "                WHERE lp.id_linha_producao = l.id_linha_producao)"),
        // The greatest number as a number: leading zeros aside, a longer number is greater.
        QStringLiteral(" ORDER BY length(ltrim(l.numero_caixa, '0')) DESC, ltrim(l.numero_caixa, '0') DESC,"
                       "          l.id_lote_entrada DESC"),
        QStringLiteral(" LIMIT 1")};
}

// An empty or null :coluna_relacionada keeps every item of the parameter; otherwise only that
// column's items are kept, in parameter and item id order.
QStringList SqlParametroCodigoBarras() {
    return {QStringLiteral(
        "SELECT /*PRG# 4903*/ i.*, p.campo_chave, p.descricao"
        "  FROM zorva_pcp.item_parametro_codigo_barras i"
        "  JOIN zorva_pcp.parametro_codigo_barras p"
        "    ON p.id_parametro_codigo_barras = i.id_parametro_codigo_barras"
        " WHERE p.campo_chave = :campo_chave"
        "   AND (COALESCE(:coluna_relacionada, '') = '' OR i.coluna_relacionada = :coluna_relacionada)"
        " ORDER BY p.id_parametro_codigo_barras, i.id_item_parametro_codigo_barras")};
}

QStringList SqlSituacaoOrdem() {
    return {QStringLiteral("SELECT /*PRG# 4903*/ SITUACAO FROM ZORVA_PCP.TABELA_PCP"),
            QStringLiteral(" WHERE ID_TABELA_PCP = :id_tabela_pcp")};
}

NumeroLido DecodificaNumero(const QString& texto, const std::vector<ItemCodigoBarras>& itens,
                            bool imprimeEmpresa) {
    NumeroLido r;
    // Empty itens return r as default-constructed. Otherwise the first NUMERO_CAIXA item and the
    // first CODIGO_FABRICA item win, matched on the trimmed column name in any case.
    if (itens.empty()) return r;
    const ItemCodigoBarras* numero = nullptr;
    const ItemCodigoBarras* fabrica = nullptr;
    for (const ItemCodigoBarras& i : itens) {
        if (i.coluna.trimmed().compare(QStringLiteral("NUMERO_CAIXA"), Qt::CaseInsensitive) == 0 && !numero)
            numero = &i;
        if (i.coluna.trimmed().compare(QStringLiteral("CODIGO_FABRICA"), Qt::CaseInsensitive) == 0 &&
            !fabrica)
            fabrica = &i;
    }
    // The number item needs a position and a digit count of at least 1, and a factory item must
    // exist when the company is printed.
    if (!numero || numero->posicao < 1 || numero->qtdDigitos < 1 || (imprimeEmpresa && !fabrica)) {
        r.situacao = NumeroLido::Situacao::Invalido;
        return r;
    }
    // With the company printed, the read starts at the number's position and spans both digit
    // counts. For example, position 5, 6 digits and 2 factory digits read 8 characters from the
    // fifth. A trimmed text of 10 characters then yields only 6, which is Curto.
    int tamanho = numero->qtdDigitos;
    if (imprimeEmpresa) tamanho += fabrica->qtdDigitos;
    const QString t = texto.trimmed();
    r.numero = t.mid(numero->posicao - 1, tamanho);
    r.situacao = r.numero.size() < tamanho ? NumeroLido::Situacao::Curto : NumeroLido::Situacao::Lido;
    return r;
}

// A time equal to the limit still counts as within it.
bool DentroDoLimiteEstorno(double segundosDesdeEtiqueta, double limiteSegundos) {
    return !(segundosDesdeEtiqueta > limiteSegundos);
}

// The \r inside the text breaks the message's line before the limit is stated.
QString MensagemLimiteEstorno(double limiteSegundos, const QString& dataEtiqueta) {
    return QStringLiteral(
               "ATENÇÃO: Não foi possível estornar a útlima etiqueta produzida.\rA mesma "
               "ultrapassou o limite de ") +
           zdb::floatToText(limiteSegundos) +
           QStringLiteral(" segundos parametrizados. Data Produção Etiqueta: ") + dataEtiqueta +
           QStringLiteral("!");
}

QString MensagemOrdemEncerrada(const QString& idTabelaPcp) {
    return QStringLiteral("A Ordem de Produção ") + idTabelaPcp + QStringLiteral(" já foi encerrada.");
}

}  // namespace IdentificacaoCaixa
