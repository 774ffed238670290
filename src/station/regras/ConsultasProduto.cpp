/*
 * Holds the SQL texts that product entry runs, each returned as a QStringList of pieces with named
 * parameters for the caller to bind, and turns result fields into weights. PesoLiquidoProduto is
 * the only function here that runs a query itself, on the database it is given. LinhaTaraDe reads
 * the current rows of the tare query and the product-details query, and adds the two company
 * tares, to fill one RegrasProduto::LinhaTara. Both queries must therefore be on the wanted row
 * before the call.
 */
#include "ConsultasProduto.h"

#include "db/Error.h"
#include "db/Value.h"

namespace ConsultasProduto {

// The derived columns follow fixed cases. limite_peso is 0 without a gross weight. It is a tenth
// of the gross weight when the origin is 'T' (20 kg gives 2 kg). With a matched order item it is
// the item's limite_minimo_peso when that is above 0, else the gross weight less the item's
// variation percentage. With no item it is 30% of the gross weight. quantidade_produzir adds the
// tolerance percentage, so 100 with tolerancia 5 gives 105. A LEFT JOIN matches the item on both
// bound ids; a wrong pair nulls its columns and keeps the row.
QStringList SqlDetalhesProduto() {
    // The order item is taken only when it belongs to the order; its order's origin, or the product line's
    // without one, must be the station's.
    return {QStringLiteral(
        R"(SELECT DISTINCT /*PRG# 4902*/ p.sequencial_produto, p.codigo_produto, p.descricao, p.codigo_barra,
       p.id_embalagem, p.permite_peso_padrao, p.tipo_peso_padrao, p.especie_volume, p.tipo_classificacao,
       p.utiliza_gancheira, p.tara_gancheira, p.tara_carretilha, p.valida_producao_peso_padrao,
       p.variacao_peso_padrao_minimo, p.variacao_peso_padrao_maximo,
       COALESCE(p.quantidade_embalagem, 0) AS quantidade_embalagem,
       COALESCE(p.embalagem_individual, 0) AS embalagem_individual,
       COALESCE(p.embalagem_coletiva, 0) AS embalagem_coletiva,
       COALESCE(p.peso_liquido, 0) AS peso_liquido, COALESCE(p.peso_bruto, 0) AS peso_bruto,
       m.id_layout_exp, l.origem,
       t.id_tabela_pcp, i.id_item_tabela_pcp, i.sequencial_pedido, i.data_producao, t.operacao,
       i.quantidade_produzir + i.quantidade_produzir * COALESCE(i.tolerancia, 0) / 100.0 AS quantidade_produzir,
       pl.numero_lote, pl.operacao AS operacao_lote, i.id_parametro_lote, i.data_etiqueta, i.data_abate,
       i.dias_congelamento, i.sexo, i.tara_embalagem AS tara_embalagem_ordem,
       COALESCE(t.id_ordem_venda, i.id_ordem_venda) AS id_ordem_venda,
       COALESCE(i.qtd_minima_pecas, 0) AS qtd_minima_pecas, COALESCE(i.qtd_maxima_pecas, 0) AS qtd_maxima_pecas,
       COALESCE(i.limite_minimo_peso, 0) AS limite_minimo_peso,
       COALESCE(i.limite_maximo_peso, 0) AS limite_maximo_peso,
       COALESCE(i.tara_ordem_producao, 0) AS tara_ordem_producao,
       COALESCE(i.dias_validade, p.dias_validade) AS dias_validade,
       COALESCE(i.tipo_unidade_medida, 'U') AS tipo_unidade_medida,
       COALESCE(i.id_idioma, le.id_idioma) AS id_idioma,
       CASE WHEN COALESCE(p.calcula_validade_sobre, 'E') = 'E'
            THEN add_days(i.data_etiqueta, COALESCE(i.dias_validade, p.dias_validade))
            ELSE add_days(i.data_abate, COALESCE(i.dias_validade, p.dias_validade)) END AS data_validade,
       COALESCE(i.imprime_validade, 1) AS imprime_validade,
       COALESCE(i.imprime_etiqueta_pallet, 0) AS imprime_etiqueta_pallet,
       CASE WHEN COALESCE(p.peso_bruto, 0) = 0 THEN 0
            WHEN COALESCE(t.origem, l.origem) = 'T' THEN p.peso_bruto - p.peso_bruto * 0.9
            WHEN i.id_item_tabela_pcp IS NOT NULL THEN
                 CASE WHEN COALESCE(i.limite_minimo_peso, 0) > 0 THEN i.limite_minimo_peso
                      ELSE p.peso_bruto - p.peso_bruto * COALESCE(i.percentual_variacao_embalagem, 0) / 100.0 END
            ELSE p.peso_bruto - p.peso_bruto * 0.7 END AS limite_peso,
       le.ativo, COALESCE(t.lote_abate_etiqueta, 0) AS lote_abate_etiqueta,
       CASE WHEN t.operacao = 'P' AND (COALESCE(p.exige_etiqueta_interna, 0) = 1
                                       OR COALESCE(da.exige_etiqueta_interna, 0) = 1)
            THEN 1 ELSE 0 END AS exige_etiqueta_interna,
       COALESCE((SELECT MAX(ppr.retorno_mp_etiqueta_por_peca)
                   FROM zorva_pcp.parametros_produto_retorno ppr
                   JOIN zorva_pcp.parametros pr ON pr.id_parametros = ppr.id_parametros
                  WHERE ppr.sequencial_produto = p.sequencial_produto
                    AND pr.codigo_empresa = t.codigo_empresa), 0) AS retorno_mp_etiqueta_por_peca
  FROM zorva_ven.produto p
  JOIN zorva_ven.linha l ON l.sequencial_linha = p.sequencial_linha
  JOIN zorva_mat.material m ON m.codigo_material = p.codigo_material
  LEFT JOIN zorva_ven.layout_exp le ON le.id_layout_exp = m.id_layout_exp
  LEFT JOIN zorva_pcp.item_tabela_pcp i ON i.sequencial_produto = p.sequencial_produto
        AND i.id_item_tabela_pcp = :ID_ITEM_TABELA_PCP AND i.id_tabela_pcp = :ORDEM_PRODUCAO
  LEFT JOIN zorva_pcp.tabela_pcp t ON t.id_tabela_pcp = i.id_tabela_pcp
  LEFT JOIN zorva_pcp.parametro_lote pl ON pl.id_parametro_lote = i.id_parametro_lote
  LEFT JOIN zorva_ven.ordem_venda ov ON ov.id_ordem_venda = COALESCE(t.id_ordem_venda, i.id_ordem_venda)
  LEFT JOIN zorva_pec.destino_abate da ON da.id_destino_abate = ov.id_destino_abate
 WHERE p.codigo_produto = :CODIGO_PRODUTO
   AND COALESCE(t.origem, l.origem) = :ORIGEM)")};
}

// tara_embalagem is the item's tara_embalagem when that is not null. Otherwise it is
// peso_bruto_produto's result for p_qtd_pc pieces less the packaging weight that peso_embalagem
// uses. When no item matches, every i column is null, so the COALESCEs fall back to the product's
// own values.
QStringList SqlTara() {
    // peso_embalagem: the order's tare when set, else the packaging's weight.
    return {QStringLiteral(
        R"(SELECT /*PRG# 4902*/ COALESCE(p.utiliza_embalagem_plastica, 0) AS utiliza_embalagem_plastica,
       COALESCE(p.peso_embalagem_plastica, 0) AS peso_embalagem_plastica,
       CASE WHEN COALESCE(i.tara_ordem_producao, 0) <> 0 THEN i.tara_ordem_producao
            ELSE COALESCE(emb.peso, 0) END AS peso_embalagem,
       p.quantidade_embalagem, p.embalagem_individual, p.embalagem_coletiva,
       COALESCE(i.tara_embalagem, 0) + COALESCE(i.tara_ordem_producao, 0) AS tara_embalagem_prg,
       COALESCE(i.tara_embalagem,
                peso_bruto_produto(p.sequencial_produto, 0, :p_qtd_pc, 1, COALESCE(i.tara_ordem_producao, 0))
                - CASE WHEN COALESCE(i.tara_ordem_producao, 0) <> 0 THEN i.tara_ordem_producao
                       ELSE COALESCE(emb.peso, 0) END) AS tara_embalagem,
       peso_bruto_produto(p.sequencial_produto, 0, :p_qtd_pc, 1, 0) AS tara_total
  FROM zorva_ven.produto p
  LEFT JOIN zorva_ven.embalagem emb ON emb.id_embalagem = p.id_embalagem
  LEFT JOIN zorva_pcp.item_tabela_pcp i ON i.sequencial_produto = p.sequencial_produto
        AND i.id_item_tabela_pcp = :ID_ITEM_TABELA_PCP
 WHERE p.codigo_produto = :CODIGO_PRODUTO)")};
}

// The join with PRODUTO_EAN yields one row per EAN code of the product: several codes give several
// rows, and a product with none gives no row.
QStringList SqlPrePesagem() {
    return {
        QStringLiteral("SELECT /*PRG# 4902*/ CODIGO_PRODUTO , UTILIZA_PRE_PESAGEM  FROM ZORVA_VEN.PRODUTO P, "
                       "ZORVA_VEN.PRODUTO_EAN E  "),
        QStringLiteral(" WHERE P.SEQUENCIAL_PRODUTO = E.SEQUENCIAL_PRODUTO "),
        QStringLiteral("   AND P.CODIGO_PRODUTO     = :CODIGO_PRODUTO ")};
}

// The newest row is the one with the greatest history id among the rows of the product's material;
// there is no row when the material has no history.
QStringList SqlBloqueioMaterial() {
    return {
        QStringLiteral("SELECT /*PRG# 4902*/ H.TIPO FROM ZORVA_MAT.HISTORICO_BLOQUEIO_MATERIAL H"),
        QStringLiteral(" WHERE H.ID_HISTORICO_BLOQUEIO_MATERIAL ="),
        QStringLiteral("       (SELECT MAX(H2.ID_HISTORICO_BLOQUEIO_MATERIAL)"),
        QStringLiteral("          FROM ZORVA_MAT.HISTORICO_BLOQUEIO_MATERIAL H2, ZORVA_VEN.PRODUTO P"),
        QStringLiteral(
            "         WHERE H2.CODIGO_MATERIAL = P.CODIGO_MATERIAL AND P.CODIGO_PRODUTO = :CODIGO_PRODUTO)")};
}

QStringList SqlDestinoOrdemVenda() {
    return {QStringLiteral("SELECT /*PRG# 4902*/ DA.UTILIZA_CONTROLE_PECA, DA.DATA_PRODUCAO_DATA_ABATE"),
            QStringLiteral("  FROM ZORVA_PEC.DESTINO_ABATE DA, ZORVA_VEN.ORDEM_VENDA OV"),
            QStringLiteral(
                " WHERE OV.ID_DESTINO_ABATE = DA.ID_DESTINO_ABATE AND OV.ID_ORDEM_VENDA = :ID_ORDEM_VENDA")};
}

// The home-market destination is the DESTINO_ABATE row with MERCADO_INTERNO = 1 and TIPO_DESTINO
// 'D'; nothing is bound here.
QStringList SqlDestinoMercadoInterno() {
    return {QStringLiteral("SELECT /*PRG# 4902*/ DA.UTILIZA_CONTROLE_PECA, DA.DATA_PRODUCAO_DATA_ABATE"),
            QStringLiteral("  FROM ZORVA_PEC.DESTINO_ABATE DA"),
            QStringLiteral(" WHERE DA.MERCADO_INTERNO = 1 AND DA.TIPO_DESTINO = 'D'")};
}

// The user name is compared with both sides upper-cased, so case does not matter.
QStringList SqlPermiteAlterarDataImpressa() {
    return {QStringLiteral("SELECT /*PRG# 4902*/ PERMITE_ALTERAR_DATA_IMPRESSA FROM ZORVA_RH.FUNCIONARIO"),
            QStringLiteral("WHERE UPPER(USERNAME) = UPPER(:USERNAME)")};
}

// A null pointer (as FindField gives for a missing column) and a null value both give the default
// Peso; otherwise the float read is taken as kilograms.
Peso PesoDe(const zdb::Field* campo) {
    return campo && !campo->IsNull() ? Peso::Kg(campo->AsFloat()) : Peso();
}

// The code must parse as a number after trimming, or nothing is returned before the database is
// touched; it is then bound as a float.
std::optional<Peso> PesoLiquidoProduto(zdb::Database& db, const QString& codigoProduto) {
    double codigo = 0;
    if (!zdb::parseNumber(QStringView(codigoProduto).trimmed(), codigo)) return std::nullopt;
    try {
        zdb::Query q(&db);
        q.SetSQL(
            QStringLiteral("SELECT /*PRG# 4902*/ P.PESO_LIQUIDO        FROM ZORVA_VEN.PRODUTO P  WHERE "
                           "CODIGO_PRODUTO = :CODIGO_PRODUTO"));
        q.ParamByName(QStringLiteral("CODIGO_PRODUTO")).SetAsFloat(codigo);
        q.Open();
        // No row, or a null PESO_LIQUIDO, gives nothing rather than a zero weight.
        if (q.IsEmpty() || q.Fields(0).IsNull()) return std::nullopt;
        return Peso::Kg(q.Fields(0).AsFloat());
    } catch (const zdb::Error&) {
        return std::nullopt;
    }
}

RegrasProduto::LinhaTara LinhaTaraDe(zdb::Query& tara, zdb::Query& detalhes, Peso taraCarretilhaParametro,
                                     Peso taraGancheiraParametro) {
    // Missing columns and nulls read as 0, through numero for flags and through PesoDe for
    // weights, so a query that lacks a column still yields a filled LinhaTara.
    auto numero = [](zdb::Query& q, const char* campo) {
        const zdb::Field* f = q.FindField(QString::fromLatin1(campo));
        return f && !f->IsNull() ? f->AsFloat() : 0.0;
    };
    auto peso = [](zdb::Query& q, const char* campo) {
        return PesoDe(q.FindField(QString::fromLatin1(campo)));
    };
    RegrasProduto::LinhaTara l;
    l.utilizaEmbalagemPlastica = static_cast<int>(numero(tara, "utiliza_embalagem_plastica"));
    l.pesoEmbalagemPlastica = peso(tara, "peso_embalagem_plastica");
    l.pesoEmbalagem = peso(tara, "peso_embalagem");
    l.taraEmbalagemPrg = peso(tara, "tara_embalagem_prg");
    l.taraTotal = peso(tara, "tara_total");
    l.taraEmbalagem = peso(tara, "tara_embalagem");
    // tipoClassificacao keeps its default when the details query has no such column; when the
    // column exists, its value is taken as text.
    if (const zdb::Field* f = detalhes.FindField(QStringLiteral("tipo_classificacao")))
        l.tipoClassificacao = f->AsString();
    l.taraCarretilhaProduto = peso(detalhes, "tara_carretilha");
    l.utilizaGancheira = static_cast<int>(numero(detalhes, "utiliza_gancheira"));
    l.taraGancheiraProduto = peso(detalhes, "tara_gancheira");
    // The company's trolley and hanger tares are stored as given, beside the product's own tares
    // read above from the details row.
    l.taraCarretilhaParametro = taraCarretilhaParametro;
    l.taraGancheiraParametro = taraGancheiraParametro;
    return l;
}

}  // namespace ConsultasProduto
