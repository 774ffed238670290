/*
 * Checks a label against the production database before it prints, and decides under a row lock
 * whether a box closes its production item. ValidarEtiqueta runs numbered checks in order. A
 * failing check clears run.validouEtq and shows the operator a message, and every later check
 * except the return balance (10) is then skipped. The SQL texts feed those checks;
 * SqlPecasRestantes and SaldoMateriaPrima expose two of them to other callers. ReservaItemOrdem is
 * separate from validation: it locks the item row with FOR UPDATE, refuses paused or concluded
 * items, and marks a scheduled item concluded when a box takes it past its plan plus tolerance.
 */
#include "Validacao.h"

#include "DataModule.h"
#include "Formato.h"
#include "Peso.h"
#include "Sessao.h"
#include "db/Database.h"
#include "db/Error.h"
#include "db/Query.h"

#include <cmath>

using zdb::Query;
using zdb::Value;

namespace {

QString numero(double v) {
    return zdb::floatToText(v);
}
QString dataCurta(const QDateTime& dt) {
    return dt.date().toString(QStringLiteral("dd/MM/yyyy"));
}
// Truncates to midnight of the date. An invalid date time becomes midnight of a fixed early day,
// so an unset expiry compares as earlier than a current server time and fails check 5.
QDateTime diaDe(const QDateTime& dt) {
    return dt.isValid() ? QDateTime(dt.date(), QTime(0, 0)) : QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

// Pieces still allowed = entrada minus three outputs. Entrada counts two things: the plan's
// deboning weighings, limited to the group's raw materials when the group lists any, and the
// item's carcass weighings that match slaughter date, company and destination rules. The outputs
// are this product's lots, other group products' lots, and composition lots. Each output is
// divided by its traceability factor, where null or 0 counts as 1. Adding 0.49999 before ROUND
// rounds up: 7 pieces at factor 2 give 3.99999 and round to 4, while 6 pieces give 3.49999 and
// round to 3.
const char* const kRestantes = R"(
SELECT ROUND(x.entrada - (x.saida_produto + x.saida_grupo + x.composicao), 2) AS QUANTIDADE_PC_RESTANTE
  FROM (
SELECT
  COALESCE((SELECT count(*)
              FROM zorva_pec.pesagem_desossa pd
              JOIN zorva_pcp.ordem_producao op ON op.id_ordem_producao = pd.id_ordem_producao
              JOIN zorva_pcp.tabela_pcp t ON t.id_tabela_pcp = op.id_tabela_pcp
              JOIN zorva_pcp.linha_producao lp ON lp.id_linha_producao = t.id_linha_producao
             WHERE op.id_tabela_pcp = i.id_tabela_pcp
               AND lp.tipo_processo = 'D'
               AND (pd.sequencial_produto IN (SELECT gm.sequencial_produto FROM zorva_pcp.grupo_materia_prima gm
                                               WHERE gm.id_grupo = p.id_grupo)
                    OR NOT EXISTS (SELECT 1 FROM zorva_pcp.grupo_materia_prima gm WHERE gm.id_grupo = p.id_grupo))), 0)
  + COALESCE((SELECT count(*)
              FROM zorva_pec.carcaca_pesagem c
              JOIN zorva_pec.lote_abate la ON la.id_lote_abate = c.id_lote_abate
              JOIN zorva_pec.ordem_compra_gado oc ON oc.id_ordem_compra_gado = la.id_ordem_compra_gado
              JOIN zorva_pcp.tabela_pcp t ON t.id_tabela_pcp = i.id_tabela_pcp
              JOIN zorva_pcp.linha_producao lp ON lp.id_linha_producao = c.id_linha_producao
              JOIN zorva_pec.registro_abate ra ON ra.id_registro_abate = c.id_registro_abate
              LEFT JOIN zorva_ven.ordem_venda ov ON ov.id_ordem_venda = i.id_ordem_venda
              LEFT JOIN zorva_pec.destino_abate da ON da.id_destino_abate = COALESCE(ov.id_destino_abate, ra.id_destino_abate)
             WHERE c.id_item_tabela_pcp = i.id_item_tabela_pcp
               AND lp.tipo_processo = 'M'
               AND oc.data_abate = t.data_programacao
               AND oc.codigo_empresa = t.codigo_empresa
               AND ((i.id_ordem_venda IS NOT NULL
                     AND ((da.modelo_rastreabilidade = 'N' AND ra.resultado_classificacao IN ('EX', 'NR'))
                          OR (da.modelo_rastreabilidade IN ('S', 'B') AND ra.resultado_classificacao = 'EX')))
                    OR (i.id_ordem_venda IS NULL AND da.mercado_interno = 1 AND da.tipo_destino = 'D'))), 0) AS entrada,
  ROUND(COALESCE((SELECT sum(l.quantidade) FROM zorva_pcp.lote_entrada l
                   WHERE l.id_tabela_pcp = i.id_tabela_pcp AND COALESCE(l.estorno, 0) = 0 AND COALESCE(l.cancelado, 0) = 0 AND l.sequencial_produto = p.sequencial_produto), 0) * 1.0
        / (CASE WHEN COALESCE(i.fator_rastreabilidade_desossa, 0) = 0 THEN 1 ELSE i.fator_rastreabilidade_desossa END)
        + 0.49999) AS saida_produto,
  ROUND(COALESCE((SELECT sum(l.quantidade * 1.0
                             / (CASE WHEN COALESCE(i2.fator_rastreabilidade_desossa, 1) = 0 THEN 1
                                     ELSE COALESCE(i2.fator_rastreabilidade_desossa, 1) END))
                    FROM zorva_pcp.lote_entrada l
                    JOIN zorva_ven.produto p2 ON p2.sequencial_produto = l.sequencial_produto
                    JOIN zorva_pcp.item_tabela_pcp i2 ON i2.id_item_tabela_pcp = l.id_item_tabela_pcp
                   WHERE l.id_tabela_pcp = i.id_tabela_pcp AND COALESCE(l.estorno, 0) = 0 AND COALESCE(l.cancelado, 0) = 0
                     AND p2.id_grupo = p.id_grupo
                     AND p2.codigo_produto <> p.codigo_produto), 0), 2) AS saida_grupo,
  ROUND((COALESCE((SELECT sum(l.quantidade)
                     FROM zorva_pcp.lote_entrada l
                     JOIN zorva_ven.produto p3 ON p3.sequencial_produto = l.sequencial_produto
                    WHERE l.id_tabela_pcp = i.id_tabela_pcp AND COALESCE(l.estorno, 0) = 0 AND COALESCE(l.cancelado, 0) = 0
                      AND p3.id_grupo IN (SELECT fc.id_grupo FROM zorva_pcp.familia_composicao_produto fc
                                           WHERE fc.sequencial_produto = p.sequencial_produto)
                    GROUP BY l.sequencial_produto
                    ORDER BY 1 DESC
                    LIMIT 1), 0)
         + COALESCE((SELECT sum(l.quantidade) FROM zorva_pcp.lote_entrada l
                      WHERE l.id_tabela_pcp = i.id_tabela_pcp AND COALESCE(l.estorno, 0) = 0 AND COALESCE(l.cancelado, 0) = 0
                        AND l.sequencial_produto IN (SELECT fc.sequencial_produto FROM zorva_pcp.familia_composicao_produto fc
                                                      WHERE fc.id_grupo = p.id_grupo)), 0)) * 1.0
        / (CASE WHEN COALESCE(i.fator_rastreabilidade_desossa, 0) = 0 THEN 1 ELSE i.fator_rastreabilidade_desossa END)
        + 0.49999) AS composicao
  FROM zorva_pcp.item_tabela_pcp i
  JOIN zorva_ven.produto p ON i.sequencial_produto = p.sequencial_produto
 WHERE i.id_item_tabela_pcp = :ID_ITEM_TABELA_PCP
   AND p.codigo_produto = :CODIGO_PRODUTO) x)";

// Yields a row only when the family of the product's group lists a raw material that has a
// product; no row means the product has no yield parameter (check 7).
const char* const kRendimento = R"(
SELECT /*PRG #8214*/ 1 AS tem
  FROM zorva_ven.produto p
  JOIN zorva_pcp.grupo g ON g.id_grupo = p.id_grupo
  JOIN zorva_pcp.familia f ON f.id_familia = g.id_familia
 WHERE p.sequencial_produto = :sequencial_produto
   AND EXISTS (SELECT 1 FROM zorva_pcp.familia_materia_prima mp
                 JOIN zorva_mat.material m ON m.codigo_material = mp.codigo_material
                 JOIN zorva_ven.produto pmp ON pmp.codigo_material = m.codigo_material
                WHERE mp.id_familia = f.id_familia))";

// For each production order of the plan, compares two weights. Entry weight is the deboning
// weighings whose piece type is a return type set for this product under the plan's company; the
// balance is that minus the weight already returned. The largest balance comes first, and check 10
// reads only that row.
const char* const kSaldoRetorno = R"(
SELECT x.id_ordem_producao, x.peso_entrada AS PESO_ENTRADA, x.peso_entrada - x.peso_retorno AS SALDO_RETORNO
  FROM (
SELECT op.id_ordem_producao,
       COALESCE((SELECT sum(pd.peso)
                   FROM zorva_pec.pesagem_desossa pd
                   JOIN zorva_ven.produto pp ON pp.sequencial_produto = pd.sequencial_produto
                  WHERE pd.id_ordem_producao = op.id_ordem_producao
                    AND pp.tipo_peca IN (SELECT ppr.tipo_peca_retorno
                                           FROM zorva_pcp.parametros_produto_retorno ppr
                                           JOIN zorva_pcp.parametros pr ON pr.id_parametros = ppr.id_parametros
                                          WHERE ppr.sequencial_produto = :SEQUENCIAL_PRODUTO
                                            AND pr.codigo_empresa = t.codigo_empresa)), 0) AS peso_entrada,
       COALESCE((SELECT sum(r.peso_retorno) FROM zorva_pec.entrada_desossa_retorno r
                  WHERE r.id_ordem_producao = op.id_ordem_producao), 0) AS peso_retorno
  FROM zorva_pcp.ordem_producao op
  JOIN zorva_pcp.tabela_pcp t ON t.id_tabela_pcp = op.id_tabela_pcp
 WHERE op.id_tabela_pcp = :ID_TABELA_PCP) x
 ORDER BY 3 DESC)";

// For one traced receipt item that is not ignored, Recepcionado is the weight of lots tied to the
// receipt. Produzido is the weight of lots made in a plan that are neither receipts nor returns,
// and Saldo is the first minus the second. The inner join on lote_entrada means an item with no
// lots gives no row.
const char* const kSaldoMateriaPrima = R"(
SELECT r.id_recepcao_produto AS id_ordemRecebimento, r.data_recepcao, i.id_recepcao_item_rastreado,
       pr.codigo_unidade_medida, pr.codigo_produto, pr.descricao, r.sif, r.tipo_documento, r.numero_documento,
       i.data_producao, i.data_validade, i.numero_lote,
       COALESCE(sum(CASE WHEN l.id_item_recepcao_produto IS NOT NULL THEN l.peso END), 0) AS Recepcionado,
       COALESCE(sum(CASE WHEN l.id_item_recepcao_produto IS NULL AND l.id_tabela_pcp IS NOT NULL
                          AND l.id_item_lote_devolucao IS NULL THEN l.peso END), 0) AS Produzido,
       COALESCE(sum(CASE WHEN l.id_item_recepcao_produto IS NOT NULL THEN l.peso END), 0)
       - COALESCE(sum(CASE WHEN l.id_item_recepcao_produto IS NULL AND l.id_tabela_pcp IS NOT NULL
                            AND l.id_item_lote_devolucao IS NULL THEN l.peso END), 0) AS Saldo
  FROM zorva_pcp.recepcao_item_rastreado i
  JOIN zorva_ven.recepcao_produto r ON r.id_recepcao_produto = i.id_recepcao_produto
  JOIN zorva_ven.produto pr ON pr.sequencial_produto = i.sequencial_produto
  JOIN zorva_pcp.lote_entrada l ON l.id_rastreio_origem = i.id_recepcao_item_rastreado
 WHERE nvl(i.ignorar_recepcao, 0) = 0
   AND i.id_recepcao_item_rastreado = :id_recepcao_item_rastreado
 GROUP BY r.id_recepcao_produto, r.data_recepcao, i.id_recepcao_item_rastreado, pr.codigo_unidade_medida,
          pr.codigo_produto, pr.descricao, r.sif, r.tipo_documento, r.numero_documento, i.data_producao,
          i.data_validade, i.numero_lote)";

// Reads the plan's situation from a database function, cut to 30 characters; no row gives an empty
// string, which checks 6 and 9 treat as not started.
QString situacaoDaOrdem(zdb::Database& db, const Value& idTabelaPcp) {
    Query q(&db);
    q.SetSQL(
        QStringLiteral("SELECT /*PRG #8214*/ "
                       "substr(pkg_historico_horas_tabela_pcp__situacao_tabela_pcp(:id_tabela_pcp),1,30) "
                       "situacao FROM dual"));
    q.ParamByName(QStringLiteral("id_tabela_pcp")).SetDataType(zdb::DataType::Float);
    q.ParamByName(QStringLiteral("id_tabela_pcp")).SetValue(idTabelaPcp);
    q.Open();
    return q.IsEmpty() ? QString() : q.Fields(0).AsString();
}

}  // namespace

// Exposes the remaining-pieces SQL so other code can run the same count; it binds
// :ID_ITEM_TABELA_PCP and :CODIGO_PRODUTO.
QString SqlPecasRestantes() {
    return QString::fromUtf8(kRestantes);
}

void SaldoMateriaPrima(TRastreioOrigem& r, double idRastreioOrigem) {
    // Reset first, so an empty result leaves a zeroed record with an empty unit. Check 8 then
    // never fails, because it fails only for a KG unit.
    r = TRastreioOrigem{};
    Query q(&ModuleDatabase());
    q.SetSQL(QString::fromUtf8(kSaldoMateriaPrima));
    q.ParamByName(QStringLiteral("id_recepcao_item_rastreado")).SetAsFloat(idRastreioOrigem);
    q.Open();
    if (q.IsEmpty()) return;
    r.idOrdemRecebimento = q.FieldByName(QStringLiteral("id_ordemRecebimento")).AsFloat();
    r.dataRecebimento = q.FieldByName(QStringLiteral("data_recepcao")).AsDateTime();
    r.idRastreioOrigem = q.FieldByName(QStringLiteral("id_recepcao_item_rastreado")).AsFloat();
    r.pesoRecepcionado = q.FieldByName(QStringLiteral("Recepcionado")).AsFloat();
    r.pesoProduzido = q.FieldByName(QStringLiteral("Produzido")).AsFloat();
    r.saldoProduzir = q.FieldByName(QStringLiteral("Saldo")).AsFloat();
    r.unidadeMedida = q.FieldByName(QStringLiteral("codigo_unidade_medida")).AsString();
}

void ValidarEtiqueta(ExecucaoEtiqueta& run) {
    TEtiqueta& e = run.etiqueta;
    zdb::Database& db = run.Banco();
    // Clears the validation flag and shows the message with the error sound; the first argument is
    // the message's font size. It does not stop the run, so each later check tests run.validouEtq
    // itself.
    auto falha = [&](int fonte, const QString& texto) {
        run.validouEtq = false;
        run.MostrarMensagem(texto, fonte, true);
    };
    // A check's own query failing lets the check pass unless said otherwise.
    auto tenta = [](const std::function<void()>& check) {
        try {
            check();
        } catch (const std::exception&) {
        }
    };
    // Read once and shared by checks 4 and 5.
    const QDateTime servidor = DataServidor();

    // 1. Pieces against the traced raw material.
    if (run.validouEtq && e.validaPcPrdRastreabilidade) {
        // Unlike the checks wrapped in tenta, a failing query here fails the validation, but shows
        // no message.
        try {
            Query q(&db);
            q.SetSQL(QString::fromUtf8(kRestantes));
            q.ParamByName(QStringLiteral("CODIGO_PRODUTO")).SetAsString(e.codigoProduto);
            q.ParamByName(QStringLiteral("ID_ITEM_TABELA_PCP")).SetDataType(zdb::DataType::Float);
            q.ParamByName(QStringLiteral("ID_ITEM_TABELA_PCP")).SetValue(e.idItemTabelaPcp);
            q.Open();
            // No row counts as nothing remaining, so any positive quantity fails.
            const double restante = q.IsEmpty() ? 0 : q.Fields(0).AsFloat();
            auto texto = [&](int n) {
                return QStringLiteral(
                           "Rastreabilidade Ativada para esta OP!\r\rQuantidade de Peças informada (") +
                       QString::number(n) + QStringLiteral(") ultrapassou a quantidade restante possível(") +
                       numero(restante) +
                       QStringLiteral(") em Relação a Matéria Prima que Entrou na Produção!");
            };
            // A return label is measured by its number of labels, any other label by its pieces:
            // with 3 remaining, qtdPC 4 fails and qtdPC 3 passes.
            if (e.etiquetaRetornoMateriaPrima && restante < e.qtdEtiquetas)
                falha(18, texto(e.qtdEtiquetas));
            else if (restante < e.qtdPC)
                falha(18, texto(e.qtdPC));
        } catch (const std::exception&) {
            run.validouEtq = false;
        }
    }

    // Carcass lines skip the whole block of order, lot, weight and item checks.
    if (e.origemProcessoLinha == u"T") {
        // 2. Carcass lines check only the factory code here.
        if (run.validouEtq && e.imprimeCodigoFabricaCodBar && e.codigoFabricaCodBar.isEmpty())
            falha(20, QStringLiteral(
                          "É necessário parametrizar o Código de Fábrica no Cadastro de Linhas de Produção! "
                          "Linha código => ") +
                          numero(e.idLinhaProducao));
    } else {
        // 3. Order, lot, product, pieces, weights, item, language, weight range.
        Value ordem, lote;
        // Lookup errors are swallowed, so a failed lookup leaves the value null and is reported as
        // a missing order or lot.
        try {
            ordem = BuscaValor(QStringLiteral("ZORVA_PCP.TABELA_PCP"), QStringLiteral("ID_TABELA_PCP"),
                               QStringLiteral("ID_TABELA_PCP"), QString(), e.idTabelaPcp);
        } catch (const std::exception&) {
        }
        try {
            lote = BuscaValor(QStringLiteral("ZORVA_PCP.PARAMETRO_LOTE"), QStringLiteral("Numero_Lote"),
                              QStringLiteral("Numero_Lote"), QString(), Value(e.numeroLote));
        } catch (const std::exception&) {
        }
        if (run.validouEtq && ordem.isNull())
            falha(24, QStringLiteral("Ordem de Produção não informada!\rÉ necessário Informar!"));
        if (run.validouEtq && lote.isNull()) falha(35, QStringLiteral("Informe o Lote!"));
        if (run.validouEtq && e.codigoProduto.trimmed().isEmpty())
            falha(35, QStringLiteral("Informe o Produto!"));
        if (run.validouEtq && e.qtdPC == 0) falha(35, QStringLiteral("Informe a Quantidade de Peças!"));
        if (run.validouEtq && e.validaTara && Peso::Kg(e.tara) < Peso())
            falha(30, QStringLiteral("Tara inválida, não pode ser negativa!"));
        if (run.validouEtq && e.validaPeso && Peso::Kg(e.pesoLiquido).zero())
            falha(30, QStringLiteral("Peso inválido!\rPeso 0(zerado)!"));
        // Both bounds are inclusive: a quantity equal to the minimum here, or to the maximum
        // below, passes.
        if (run.validouEtq && e.validaQtdMinima && e.qtdPC < e.qtdPcMinima)
            falha(20, QStringLiteral(
                          "Quantidade inferior à quantidade mínima exigida para cada caixa!\r( Mínimo: ") +
                          QString::number(e.qtdPcMinima) + QStringLiteral(" )"));
        if (run.validouEtq && e.validaQtdMaxima && e.qtdPC > e.qtdPcMaxima)
            falha(20, QStringLiteral(
                          "Quantidade superior à quantidade máxima permitida para cada caixa! ( Máximo: ") +
                          QString::number(e.qtdPcMaxima) + QStringLiteral(" )"));
        // The item must not be paused (P) or concluded (C), and must have no manually entered
        // production. Unlike the tenta checks, a query error here fails validation and shows the
        // database's error text.
        if (run.validouEtq) {
            try {
                Query q(&db);
                q.SetSQL(QStringLiteral(
                    "SELECT i.situacao, i.quantidade_produzida FROM zorva_pcp.item_tabela_pcp i, "
                    "zorva_ven.produto p "
                    "WHERE i.sequencial_produto = p.sequencial_produto "
                    "AND i.id_item_tabela_pcp = :id_item_tabela_pcp AND p.codigo_produto = :codigo_produto"));
                q.ParamByName(QStringLiteral("id_item_tabela_pcp")).SetDataType(zdb::DataType::Float);
                q.ParamByName(QStringLiteral("id_item_tabela_pcp")).SetValue(e.idItemTabelaPcp);
                q.ParamByName(QStringLiteral("codigo_produto")).SetAsString(e.codigoProduto);
                q.Open();
                if (!q.IsEmpty()) {
                    const QString situacao = q.Fields(0).AsString();
                    if (situacao == u"P")
                        falha(35, QStringLiteral("Item em Pausa!"));
                    else if (situacao == u"C")
                        falha(35, QStringLiteral("Item já concluído!"));
                    else if (q.Fields(1).AsFloat() > 0)
                        falha(18, QStringLiteral("Operação não permitida! Já existe lançamento de produção "
                                                 "manual para este produto ") +
                                      e.codigoProduto + QStringLiteral(" e OP ") +
                                      numero(e.idTabelaPcp.toDouble()) + QStringLiteral(" !"));
                }
            } catch (const std::exception& ex) {
                falha(12, zdb::errorText(ex));
            }
        }
        // 11. The closing of a scheduled order's item is decided with the box's row, under a lock on the item
        // (ReservaItemOrdem), not here: two stations checking apart would both pass a closing item.
        if (run.validouEtq && e.validaIdiomaProduto) {
            // Passes when the product has a description in the label's language; a lookup error
            // lets the check pass.
            tenta([&] {
                const Value d = BuscaValor(QStringLiteral("ZORVA_VEN.PRODUTO_PCP"),
                                           QStringLiteral("DESCRICAO"), QStringLiteral("SEQUENCIAL_PRODUTO"),
                                           QStringLiteral("ID_IDIOMA = ") + numero(e.idIdioma.toDouble()),
                                           Value(e.sequencialProduto));
                if (d.isNull())
                    falha(20, QStringLiteral("Idioma não cadastrado para o produto selecionado!"));
            });
        }
        // In grams: a weight on a limit is inside the window the message quotes.
        if (run.validouEtq && e.validaPesoMinimoMaximo &&
            (Peso::Kg(e.pesoLiquido) > Peso::Kg(e.pesoMaximo) ||
             Peso::Kg(e.pesoLiquido) < Peso::Kg(e.pesoMinimo)))
            falha(23, QStringLiteral("Peso inválido!\rDeve estar entre ") +
                          FormatarNumero(QStringLiteral("0.000 Kg"), e.pesoMinimo) + QStringLiteral(" e ") +
                          FormatarNumero(QStringLiteral("0.000 Kg"), e.pesoMaximo));
    }

    // 4. Production date against the stock days of the product's warehouse.
    if (run.validouEtq && e.validarDataValidade) {
        // The latest allowed production day is the server's day plus the warehouse's future stock
        // days. With 3 days, a production 3 days ahead passes and 4 days ahead fails. A product
        // with no warehouse row passes.
        tenta([&] {
            Query q(&db);
            q.SetSQL(
                QStringLiteral("SELECT /*PRG #8214*/ NVL(dias_futuros_estoque,0) dias_futuros_estoque   FROM "
                               "zorva_ven.produto pr,"
                               "        zorva_mat.almoxarifado a,        zorva_mat.parametro_materiais p"
                               "  WHERE p.codigo_empresa      = a.codigo_empresa    AND "
                               "a.codigo_almoxarifado = pr.codigo_almoxarifado"
                               "    AND pr.codigo_produto     = :codigo_produto"));
            q.ParamByName(QStringLiteral("codigo_produto")).SetAsString(e.codigoProduto);
            q.Open();
            if (q.IsEmpty()) return;
            const QDateTime limite = diaDe(servidor).addDays(q.Fields(0).AsInteger());
            const QDateTime producao = diaDe(e.dataProducao);
            if (limite < producao)
                falha(20,
                      QStringLiteral("Data de Produção(") + dataCurta(producao) +
                          QStringLiteral(") inválida!!\r") +
                          QStringLiteral("A maior data possível setada nos parâmetros de Materiais "
                                         "(parâmetro \"Dias Futuro Estoque\") é ") +
                          dataCurta(limite) +
                          QStringLiteral(
                              ".\rAltere o parâmetro ou modifique a data de produção na Ordem de Produção."));
        });
    }
    // 5. Expiry date.
    if (run.validouEtq) {
        // A valid expiry is compared as it is with the full server time; an unset one becomes the
        // early fixed day and fails.
        const QDateTime validade = e.dataValidade.isValid() ? e.dataValidade : diaDe(QDateTime());
        if (validade < servidor)
            falha(20, QStringLiteral("Data de Validade(") + dataCurta(diaDe(validade)) +
                          QStringLiteral(") inválida!!"));
    }
    const QString naoIniciada = QStringLiteral("Ordem de Produção não Iniciada pelo Controle de Produção!");
    // 6. The order started, for yield control on deboning lines.
    if (run.validouEtq && e.utilizaRendimento && e.origemProcessoLinha == u"D") {
        tenta([&] {
            if (situacaoDaOrdem(db, e.idTabelaPcp) != u"Iniciada") falha(25, naoIniciada);
        });
    }
    // 7. The product's yield parameter.
    if (run.validouEtq && e.utilizaRendimento && e.origemProcessoLinha == u"D" && e.producao == 1) {
        tenta([&] {
            Query q(&db);
            q.SetSQL(QString::fromUtf8(kRendimento));
            q.ParamByName(QStringLiteral("sequencial_produto")).SetAsFloat(e.sequencialProduto);
            q.Open();
            if (q.IsEmpty())
                falha(25, QStringLiteral("Rendimento ativado!!!\rProduto ") + e.codigoProduto.trimmed() +
                              QStringLiteral(
                                  " não possui \"parâmetro de rendimento\" cadastrado.\rProcesso abortado!"));
        });
    }
    // 8. Traced raw material balance.
    if (run.validouEtq && !e.idRastreioOrigem.isNull()) {
        tenta([&] {
            TRastreioOrigem r;
            SaldoMateriaPrima(r, e.idRastreioOrigem.toDouble());
            const Peso saldo = Peso::Kg(r.saldoProduzir);
            const bool insuficiente = e.etiquetaRetornoMateriaPrima
                                          ? saldo < Peso::Kg(e.pesoRetornoMateriaPrima)
                                          : Peso::Kg(e.pesoLiquido) > saldo;
            if (insuficiente && r.unidadeMedida.toUpper() == u"KG")
                falha(18,
                      QStringLiteral("Atenção! Saldo a produzir insuficiente! Quantidade recepcionada: ") +
                          FormatarNumero(QStringLiteral("#####0.00"), r.pesoRecepcionado) +
                          QStringLiteral(" Kg, Quantidade Produzida ") +
                          FormatarNumero(QStringLiteral("#####0.00"), r.pesoProduzido) +
                          QStringLiteral(" Kg. Ordem de Recebimento ") + numero(r.idOrdemRecebimento) +
                          QStringLiteral(" de ") + dataCurta(r.dataRecebimento) +
                          QStringLiteral(" ID. Rastreio: ") + numero(e.idRastreioOrigem.toDouble()));
        });
    }
    // 9. A return label needs the order started.
    if (run.validouEtq && e.etiquetaRetornoMateriaPrima) {
        tenta([&] {
            if (situacaoDaOrdem(db, e.idTabelaPcp) != u"Iniciada") falha(25, naoIniciada);
        });
    }
    // 10. Return balance, whatever the earlier checks said.
    if (e.etiquetaRetornoMateriaPrima) {
        tenta([&] {
            Query q(&db);
            q.SetSQL(QString::fromUtf8(kSaldoRetorno));
            q.ParamByName(QStringLiteral("ID_TABELA_PCP")).SetDataType(zdb::DataType::Float);
            q.ParamByName(QStringLiteral("ID_TABELA_PCP")).SetValue(e.idTabelaPcp);
            q.ParamByName(QStringLiteral("SEQUENCIAL_PRODUTO")).SetAsFloat(e.sequencialProduto);
            q.Open();
            if (q.IsEmpty()) return;
            const double saldo = q.FieldByName(QStringLiteral("SALDO_RETORNO")).AsFloat();
            if (Peso::Kg(saldo) < Peso::Kg(e.pesoRetornoMateriaPrima))
                falha(25, QStringLiteral("Atenção! Não há saldo para realizar o Retorno de Estoque. Para "
                                         "esta operação é necessário "
                                         "que exista ao menos ") +
                              FormatarNumero(QStringLiteral("#,##0.000"), e.pesoRetornoMateriaPrima - saldo) +
                              QStringLiteral("Kg lançados na Entrada da Produção !"));
        });
    }
}

// Returns a default ReservaItem when the label has no item or the item row is missing.
ReservaItem ReservaItemOrdem(zdb::Database& db, const TEtiqueta& e) {
    ReservaItem r;
    if (e.idItemTabelaPcp.isNull()) return r;
    // The item's row, locked: another station's box of this item waits here until this one is written or
    // given up, then reads what it left.
    Query item(&db);
    // Planned quantity plus its tolerance percentage: a plan of 100 with tolerance 5 gives 105.
    item.SetSQL(QStringList{
        QStringLiteral("SELECT /*PRG #8214*/ i.situacao,"),
        QStringLiteral(
            "       i.quantidade_produzir + ((i.quantidade_produzir * coalesce(i.tolerancia, 0)) / "
            "100.0) AS quantidade_produzir"),
        QStringLiteral("  FROM zorva_pcp.item_tabela_pcp i"),
        QStringLiteral(" WHERE i.id_item_tabela_pcp = :id_item_tabela_pcp"),
        QStringLiteral("   FOR UPDATE")});
    item.ParamByName(QStringLiteral("id_item_tabela_pcp")).SetDataType(zdb::DataType::Float);
    item.ParamByName(QStringLiteral("id_item_tabela_pcp")).SetValue(e.idItemTabelaPcp);
    item.Open();
    if (item.IsEmpty()) return r;
    const QString situacao = item.Fields(0).AsString();
    // A paused or concluded item refuses the box with the same words as the validation check. This
    // is read under the lock, so it also covers an item closed by another station after
    // validation.
    if (situacao == u"P" || situacao == u"C") {
        r.grava = false;
        r.mensagem =
            situacao == u"P" ? QStringLiteral("Item em Pausa!") : QStringLiteral("Item já concluído!");
        return r;
    }
    // A scheduled order's item closes with the box that takes it past its planned quantity (with its
    // tolerance): that box is made; a raw-material return that would pass it is not. A return box is weighed
    // once and labelled piece by piece: it is judged whole, at its first label.
    if (!e.OrdemProducaoGenerica || situacao != u"A") return r;
    // Later labels of a return box skip the closing test, which was made at its first label.
    if (e.etiquetaRetornoMateriaPrima && e.iteracaoEtiquetas > 1) return r;
    Query feito(&db);
    feito.SetSQL(QStringList{
        QStringLiteral("SELECT /*PRG #8214*/ count(1) AS quantidade, coalesce(sum(l.peso), 0) AS peso"),
        QStringLiteral("  FROM zorva_pcp.lote_entrada l"),
        QStringLiteral(" WHERE l.id_item_tabela_pcp = :id_item_tabela_pcp"),
        QStringLiteral("   AND l.id_tabela_pcp = :id_tabela_pcp"),
        QStringLiteral("   AND coalesce(l.estorno, 0) = 0 AND coalesce(l.cancelado, 0) = 0")});
    feito.ParamByName(QStringLiteral("id_item_tabela_pcp")).SetDataType(zdb::DataType::Float);
    feito.ParamByName(QStringLiteral("id_item_tabela_pcp")).SetValue(e.idItemTabelaPcp);
    feito.ParamByName(QStringLiteral("id_tabela_pcp")).SetDataType(zdb::DataType::Float);
    feito.ParamByName(QStringLiteral("id_tabela_pcp")).SetValue(e.idTabelaPcp);
    feito.Open();
    // Unit U counts boxes (labels for a return box); any other unit compares weights.
    const bool unidades = e.unidadeMedidaProduto == u"U";
    // The return box's weight still to label includes this label's (the run counts it down as it goes).
    // Weights in grams: a box that brings the item exactly to its plan does not pass it.
    const bool passa =
        unidades ? item.Fields(1).AsFloat() <
                       feito.Fields(0).AsFloat() + (e.etiquetaRetornoMateriaPrima ? e.qtdEtiquetas : 1)
                 : Peso::Kg(item.Fields(1).AsFloat()) <
                       Peso::Kg(feito.Fields(1).AsFloat()) + Peso::Kg(e.pesoLiquido) +
                           (e.etiquetaRetornoMateriaPrima ? Peso::Kg(e.pesoRetornoMateriaPrima) : Peso());
    if (!passa) return r;
    // Marks the item concluded while the row lock from the first query is still held, so a station
    // waiting on that lock reads C and is refused.
    Query up(&db);
    up.SetSQL(QStringList{QStringLiteral(" update /*PRG #8214*/ zorva_pcp.item_tabela_pcp "),
                          QStringLiteral("    set situacao = 'C' "),
                          QStringLiteral("  where id_item_tabela_pcp = :id_item_tabela_pcp "),
                          QStringLiteral("    and sequencial_produto = :sequencial_produto ")});
    up.ParamByName(QStringLiteral("id_item_tabela_pcp")).SetDataType(zdb::DataType::Float);
    up.ParamByName(QStringLiteral("id_item_tabela_pcp")).SetValue(e.idItemTabelaPcp);
    up.ParamByName(QStringLiteral("sequencial_produto")).SetAsFloat(e.sequencialProduto);
    up.ExecSQL();
    r.itemEncerrado = true;
    // A normal box that closes the item is still written; a return box that would pass it is
    // refused and the run ends.
    if (e.etiquetaRetornoMateriaPrima) {
        r.grava = false;
        r.encerraExecucao = true;
        r.mensagem = QStringLiteral("Peso do retorno Matéria-Prima, ultrapassou o item programado na OP!");
    }
    return r;
}
