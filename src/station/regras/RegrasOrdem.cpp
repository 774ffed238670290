/*
 * Finds the production order and item a station works on for a product and its line, and keeps the
 * order list, the box summary and the per-item production balance. The constructor fills each
 * statement once; a call closes the query, binds its values and reopens it. LocalizaOrdemProducao
 * tries the line's default orders, then the orders by priority, then LocalizaProximaOrdem. When
 * the product or first item held in the caller's EstadoOrdem changes, it writes the candidates to
 * IN-list key 9 with GravaCandidatas before reopening Q_OrdemProducao, whose statement reads that
 * list. verificaOrdem then checks the current order and refreshes Q_Resumo, and
 * VerificaQuantidadeProduzida closes an item that has reached its plan.
 */
#include "RegrasOrdem.h"

#include "DataModule.h"
#include "Peso.h"
#include "Sessao.h"
#include "db/Database.h"

#include <mutex>

using zdb::DataType;
using zdb::Query;
using zdb::Value;

namespace RegrasOrdem {

namespace Textos {
QString SemOrdemAtiva(const QString& codigoProduto) {
    return QStringLiteral("Não existe Ordem de Produção ativa para o Produto ") + codigoProduto + u'!';
}
// textoCombo is the order list's DESCRICAO, built by the statement as the order number, " - " and
// its description.
QString OrdemInativa(const QString& textoCombo) {
    return QStringLiteral("A Ordem de Produção escolhida como padrão (") + textoCombo +
           QStringLiteral(") está Inativa! ");
}
QString ProdutoEncerrado() {
    return QStringLiteral("Produto encerrado e não existente em outra Ordem de Produção!");
}
}  // namespace Textos

namespace {

// The production-control condition: without control every order; under control only orders started and
// running or paused. %1 is how each statement tests that control is off.
const char* const kControleProducao = R"(
   AND (%1
        OR (p.utiliza_controle_producao = 1
            AND pkg_historico_horas_tabela_pcp__situacao_tabela_pcp(t.id_tabela_pcp) = 'Iniciada'
            AND pkg_historico_horas_tabela_pcp__situacao_historico(t.id_tabela_pcp) IN ('A', 'S')))
)";

// The default orders: the production day's orders first (ordem 1), then every active order of the line up
// to today (ordem 2). A product code "0" stands for every product (todos_produtos 1).
const char* const kOrdemPadrao = R"(
SELECT /*PRG# 4902*/ --Ordem de produção padrão (zorva_pcp.parametros)
       t.id_tabela_pcp AS id_tabela_pcp, i.id_item_tabela_pcp AS id_item_tabela_pcp,
       CASE WHEN t.data_programacao IS NULL THEN 1 ELSE 0 END AS generica,
       t.id_linha_producao AS id_linha_producao, i.data_etiqueta AS data_etiqueta,
       t.prioridade AS prioridade, i.prioridade_producao AS prioridade_producao, 2 AS ordem
  FROM zorva_pcp.parametros p, zorva_pcp.tabela_pcp t, zorva_pcp.item_tabela_pcp i, zorva_ven.produto pr
 WHERE i.id_tabela_pcp = t.id_tabela_pcp
   AND i.sequencial_produto = pr.sequencial_produto
   AND (:todos_produtos = 1 OR pr.codigo_produto = :codigo_produto)
   AND i.situacao NOT IN ('C', 'P')
   AND t.id_linha_producao = :id_linha_producao
   AND p.codigo_empresa = :codigo_empresa
   AND t.situacao = 'A'
   AND i.situacao = 'A'
   AND (:id_processo = 0 OR coalesce(i.id_processo, 0) = :id_processo)
   AND t.data_programacao <= trunc(sysdate())
   %1
UNION
SELECT /*PRG# 4902*/
       t.id_tabela_pcp AS id_tabela_pcp, i.id_item_tabela_pcp AS id_item_tabela_pcp,
       CASE WHEN t.data_programacao IS NULL THEN 1 ELSE 0 END AS generica,
       t.id_linha_producao AS id_linha_producao, i.data_etiqueta AS data_etiqueta,
       t.prioridade AS prioridade, i.prioridade_producao AS prioridade_producao, 1 AS ordem
  FROM zorva_ven.produto pr, zorva_pcp.item_tabela_pcp i, zorva_pcp.tabela_pcp t, zorva_pcp.linha_producao lp,
       zorva_pcp.parametros p
 WHERE i.id_tabela_pcp = t.id_tabela_pcp
   AND i.sequencial_produto = pr.sequencial_produto
   AND t.id_linha_producao = lp.id_linha_producao
   AND lp.codigo_empresa = p.codigo_empresa
   AND (:todos_produtos = 1 OR pr.codigo_produto = :codigo_produto)
   AND i.situacao NOT IN ('C', 'P')
   AND t.id_linha_producao = :id_linha_producao
   AND t.situacao = 'A'
   AND i.situacao = 'A'
   AND (:id_processo = 0 OR coalesce(i.id_processo, 0) = :id_processo)
   AND t.data_programacao = :data
   AND t.data_programacao <= trunc(sysdate())
   %2
 ORDER BY ordem, prioridade NULLS LAST, prioridade_producao NULLS LAST, id_tabela_pcp, id_item_tabela_pcp
)";

// The line's orders for the product by priority, generic ones too, visible to the current shift.
const char* const kPrioridade = R"(
SELECT /*PRG# 4902*/ t.id_tabela_pcp, t.prioridade,
       coalesce(trunc(i.data_etiqueta), trunc(sysdate())) AS data_etiqueta_ordem,
       i.id_item_tabela_pcp, CASE WHEN t.data_programacao IS NULL THEN 1 ELSE 0 END AS generica,
       i.data_etiqueta, t.descricao, i.prioridade_producao
  FROM zorva_pcp.tabela_pcp t
  JOIN zorva_pcp.linha_producao lp ON t.id_linha_producao = lp.id_linha_producao
  JOIN zorva_pcp.item_tabela_pcp i ON i.id_tabela_pcp = t.id_tabela_pcp
  JOIN zorva_ven.produto pr ON i.sequencial_produto = pr.sequencial_produto
  LEFT JOIN zorva_pcp.parametros p ON lp.codigo_empresa = p.codigo_empresa
 WHERE i.situacao = 'A'
   AND t.situacao = 'A'
   AND pr.codigo_produto = :codigo_produto
   AND t.id_linha_producao = :id_linha_producao
   AND (:id_processo = 0 OR coalesce(i.id_processo, 0) = :id_processo)
   AND coalesce(pkg_linha_producao__visualizaopturno(t.id_tabela_pcp, lp.id_linha_producao, 'I'), 1) = 1
   %1
 ORDER BY t.prioridade NULLS LAST, i.prioridade_producao NULLS LAST, data_etiqueta_ordem, t.id_tabela_pcp,
          i.id_item_tabela_pcp
)";

// The items of the product in the candidate orders (IN-list key 9) that are not closed. A line that does not
// let the operator choose (permite_selecionar_op 0) offers only the first of them by order priority and item
// priority (then order and item number, an empty priority last): the item the subquery puts first. The
// order's schedule and shift are checked after that choice, as the list always did: an order scheduled up to
// today, or a generic one (no schedule), which the search by priority finds when the product has no other.
// Every ordering by priority puts an empty priority last, on both backends.
const char* const kOrdemProducao = R"(
SELECT /*PRG# 4902*/ t.id_tabela_pcp, t.id_tabela_pcp || ' - ' || t.descricao AS descricao, t.operacao,
       it.id_item_tabela_pcp, it.situacao, it.prioridade_producao, it.codigo_almoxarifado,
       it.imprime_etiqueta_pallet, it.id_layout_etiqueta_pallet, it.quantidade_produzida_pallet,
       it.unidade_produzida_pallet, it.codigo_produto, it.enderecar_automaticamente,
       it.id_endereco_almoxarifado, it.permite_selecionar_op, it.pallet_distinto, it.exige_etiqueta_interna
  FROM zorva_pcp.tabela_pcp t
  JOIN (SELECT it.id_tabela_pcp, it.id_item_tabela_pcp, it.situacao, it.prioridade_producao,
               m.codigo_almoxarifado, it.imprime_etiqueta_pallet, it.id_layout_etiqueta_pallet,
               it.quantidade_produzida_pallet,
               CASE WHEN it.unidade_produzida_pallet = 'C' THEN 'Cx' ELSE 'Kg' END
                 AS unidade_produzida_pallet,
               pr.codigo_produto, coalesce(it.enderecar_automaticamente, 0) AS enderecar_automaticamente,
               it.id_endereco_almoxarifado, l.permite_selecionar_op, it.pallet_distinto,
               da.exige_etiqueta_interna
          FROM zorva_pcp.item_tabela_pcp it
          JOIN zorva_ven.produto pr ON it.sequencial_produto = pr.sequencial_produto
          JOIN zorva_mat.material m ON m.codigo_material = pr.codigo_material
          JOIN zorva_pcp.tabela_pcp t ON it.id_tabela_pcp = t.id_tabela_pcp
          JOIN zorva_pcp.linha_producao l ON l.id_linha_producao = t.id_linha_producao
          LEFT JOIN zorva_ven.ordem_venda ov ON it.id_ordem_venda = ov.id_ordem_venda
          LEFT JOIN zorva_pec.destino_abate da ON ov.id_destino_abate = da.id_destino_abate
         WHERE it.id_tabela_pcp IN (SELECT c.numero FROM zorva.clausula_in c WHERE c.chave = 9)
           AND pr.codigo_produto = :codigo_produto
           AND it.situacao <> 'C'
           AND (l.permite_selecionar_op = 1
                OR (l.permite_selecionar_op = 0
                    AND it.id_item_tabela_pcp = (
                      SELECT i2.id_item_tabela_pcp
                        FROM zorva_pcp.item_tabela_pcp i2
                        JOIN zorva_pcp.tabela_pcp t2 ON i2.id_tabela_pcp = t2.id_tabela_pcp
                       WHERE i2.id_tabela_pcp IN (SELECT c.numero FROM zorva.clausula_in c WHERE c.chave = 9)
                         AND i2.sequencial_produto = it.sequencial_produto
                         AND i2.situacao <> 'C'
                       ORDER BY t2.prioridade NULLS LAST, i2.prioridade_producao NULLS LAST,
                                i2.id_tabela_pcp, i2.id_item_tabela_pcp
                       LIMIT 1)))) it
    ON it.id_tabela_pcp = t.id_tabela_pcp
 WHERE t.id_tabela_pcp IN (SELECT c.numero FROM zorva.clausula_in c WHERE c.chave = 9)
   AND (t.data_programacao IS NULL OR t.data_programacao <= trunc(sysdate()))
   AND coalesce(pkg_linha_producao__visualizaopturno(t.id_tabela_pcp, t.id_linha_producao, 'I'), 1) = 1
 ORDER BY t.prioridade NULLS LAST, it.prioridade_producao NULLS LAST, t.id_tabela_pcp, it.id_item_tabela_pcp
)";

// The boxes of the order printed on this terminal (on a process station, of its process), newest first, at
// most :linhas of them: read from the end of the index on order, terminal and label time. A box reversed, or
// cancelled (reprocessed into another box), is no longer the station's production: it is not listed.
const char* const kResumo = R"(
SELECT /*PRG# 4902*/ l.id_lote_entrada, pr.codigo_produto, to_char(l.data_etiqueta, 'HH24:MI') AS hora,
       l.numero_caixa, l.peso
  FROM zorva_pcp.lote_entrada l
  JOIN zorva_ven.produto pr ON pr.sequencial_produto = l.sequencial_produto
 WHERE l.id_tabela_pcp = :id_tabela_pcp
   AND l.nome_terminal = :nome_terminal
   AND ((:filtra_processo = 0) OR (:filtra_processo = 1 AND l.id_processo = :id_processo))
   AND coalesce(l.estorno, 0) = 0
   AND coalesce(l.cancelado, 0) = 0
 ORDER BY l.data_etiqueta DESC, l.id_lote_entrada DESC
 LIMIT :linhas
)";

// Per item of the order and process (active order): planned and produced weight and boxes. The box count
// counts boxes: an item without boxes has 0; a box reversed or cancelled counts neither its weight nor
// itself. One sort section is switched on before each opening.
const char* const kSaldoProducao = R"(
SELECT /*PRG# 4902*/ tmp.codigo_produto, tmp.descricao, tmp.codigo_unidade_medida, tmp.quantidade_produzir,
       tmp.peso_produzido, tmp.caixas, tmp.peso_produzir, tmp.pecas_produzir, tmp.id_tabela_pcp,
       tmp.situacao_item,
       CASE WHEN tmp.situacao_item = 'C' THEN 100
            ELSE round(tmp.peso_produzido * 100.0
                       / (CASE WHEN tmp.peso_produzir = 0 THEN 1 ELSE tmp.peso_produzir END), 2)
       END AS percentual_produzido,
       to_char(tmp.peso_produzido, 'FM999G990D0') || ' / ' || to_char(tmp.peso_produzir, 'FM999G990D0')
         || ' KG'
         AS descricao_percentual
  FROM (SELECT pr.codigo_produto, pr.descricao, pr.codigo_unidade_medida, it.quantidade_produzir,
               coalesce(sum(le.peso), 0) AS peso_produzido,
               count(le.id_lote_entrada) AS caixas,
               CASE WHEN it.tipo_unidade_medida = 'P' THEN it.quantidade_produzir
                    ELSE round(it.quantidade_produzir * pr.peso_bruto) END AS peso_produzir,
               CASE WHEN pr.peso_bruto = 0 THEN 0
                    WHEN it.tipo_unidade_medida = 'U' THEN it.quantidade_produzir
                    ELSE round(it.quantidade_produzir * 1.0 / pr.peso_bruto) END AS pecas_produzir,
               t.id_tabela_pcp, it.situacao AS situacao_item
          FROM zorva_pcp.item_tabela_pcp it
          JOIN zorva_ven.produto pr ON pr.sequencial_produto = it.sequencial_produto
          JOIN zorva_pcp.tabela_pcp t ON t.id_tabela_pcp = it.id_tabela_pcp
          LEFT JOIN zorva_pcp.lote_entrada le ON le.id_item_tabela_pcp = it.id_item_tabela_pcp
                                             AND coalesce(le.estorno, 0) = 0
                                             AND coalesce(le.cancelado, 0) = 0
         WHERE it.id_tabela_pcp = :id_tabela_pcp
           AND it.id_processo = :id_processo
           AND t.situacao = 'A'
           AND (:filtro_minha_estacao = 0
                OR EXISTS (SELECT 1 FROM zorva_pcp.linha_proc_terminal_produto ltp
                             JOIN zorva_pcp.linha_producao_proc_terminal lt
                               ON lt.id_linha_producao_proc_term = ltp.id_linha_producao_proc_term
                             JOIN zorva_pcp.parametro_balanca pb
                               ON pb.id_parametro_balanca = lt.id_parametro_balanca
                            WHERE ltp.sequencial_produto = it.sequencial_produto
                              AND lt.tipo = 'S'
                              AND pb.estacao = :nome_computador))
         GROUP BY it.id_item_tabela_pcp, pr.codigo_produto, pr.descricao, pr.codigo_unidade_medida,
                  it.quantidade_produzir, it.tipo_unidade_medida, pr.peso_bruto, t.id_tabela_pcp,
                  it.situacao) tmp
 WHERE pkg_historico_horas_tabela_pcp__situacao_tabela_pcp(tmp.id_tabela_pcp) = 'Iniciada'
   AND pkg_historico_horas_tabela_pcp__situacao_historico(tmp.id_tabela_pcp) IN ('A', 'S')
/*DESCRICAO(I)*/ ORDER BY TMP.DESCRICAO /*DESCRICAO(F)*/
/*CODIGO_PRODUTO(I)*/ ORDER BY TMP.CODIGO_PRODUTO /*CODIGO_PRODUTO(F)*/
/*MAIS_PRODUZIDO(I)*/ ORDER BY TMP.peso_produzido DESC /*MAIS_PRODUZIDO(F)*/
)";

// Puts the control-off test in kControleProducao's %1; for example
// controle("p.utiliza_controle_producao = 0") yields "AND (p.utiliza_controle_producao = 0 OR
// (p.utiliza_controle_producao = 1 AND ...))". The text begins with AND, so it goes after a
// statement's last WHERE condition.
QString controle(const char* semControle) {
    return QString::fromUtf8(kControleProducao).arg(QLatin1String(semControle));
}

// A statement of this file as the lines of its text.
QStringList linhas(const QString& sql) {
    // trimmed() drops the raw string's leading and trailing newlines, so the first line is the
    // SELECT and no empty line ends the list. Each section marker of kSaldoProducao stays on its
    // own line.
    return sql.trimmed().split(u'\n');
}

// Built once, on the first call. Its order matters: atualizarGridProdutosProcessos indexes it with
// the TOrdemProdutosProcesso value, so 0 picks DESCRICAO, 1 CODIGO_PRODUTO and 2 MAIS_PRODUZIDO.
const QStringList& secoesOrdenacao() {
    static const QStringList s{QStringLiteral("DESCRICAO"), QStringLiteral("CODIGO_PRODUTO"),
                               QStringLiteral("MAIS_PRODUZIDO")};
    return s;
}

// The first row's order: generica, vIdTabelaPcP and data_etiqueta_informada_op.
void tomaOrdem(Query& q, EstadoOrdem& e) {
    // Reads the current row, which primeiraComOrdem has just moved to the first. generica is 1 for
    // an order without a schedule date, else 0. The label-date flag is true only when the item has
    // a DATA_ETIQUETA.
    e.generica = q.FieldByName(QStringLiteral("GENERICA")).AsFloat();
    e.vIdTabelaPcP = q.FieldByName(QStringLiteral("ID_TABELA_PCP")).AsFloat();
    e.data_etiqueta_informada_op = !q.FieldByName(QStringLiteral("DATA_ETIQUETA")).IsNull();
}

// False for an empty result, or when the first row has no order. On true the query is left on its
// first row, and tomaOrdem reads that row.
bool primeiraComOrdem(Query& q) {
    if (!q.HasRows()) return false;
    q.First();
    return !q.FieldByName(QStringLiteral("ID_TABELA_PCP")).IsNull();
}

}  // namespace

// ---- production day -----------------------------------------------------------------------------

QTime HoraDoDia(const QString& texto) {
    // Tries each format in turn and returns the first valid parse. Empty text, or text no format
    // accepts, gives an invalid QTime, which DiaProducao reads as midnight.
    const QString t = texto.trimmed();
    for (const char* formato : {"H:mm", "H:mm:ss", "HH:mm", "HH:mm:ss"}) {
        const QTime h = QTime::fromString(t, QLatin1String(formato));
        if (h.isValid()) return h;
    }
    return {};
}

// Before the start hour the production day is still the previous calendar day. With start "05:00",
// 03:10 on day D gives D-1, and 05:00 or later gives D. Text that does not parse as a time is only
// warned about; empty text is silent, and both mean the day starts at midnight.
QDate DiaProducao(const QDateTime& agora, const QString& horaInicioDia) {
    const QTime inicio = HoraDoDia(horaInicioDia);
    if (!inicio.isValid() && !horaInicioDia.trimmed().isEmpty())
        qWarning("start of the production day '%s' is no time of day: the day starts at midnight",
                 qPrintable(horaInicioDia));
    if (inicio.isValid() && agora.time() < inicio) return agora.date().addDays(-1);
    return agora.date();
}

// The company's start hour as stored, parsed later by DiaProducao.
QString HoraInicioDia(double codigoEmpresa) {
    Query q(&ModuleDatabase());
    q.SetSQL(
        QStringLiteral("SELECT /*PRG# 4902*/ t.hora_inicio_dia FROM zorva_pcp.parametros t "
                       "WHERE t.codigo_empresa = :codigo_empresa"));
    q.ParamByName(QStringLiteral("codigo_empresa")).SetAsFloat(codigoEmpresa);
    q.Open();
    return q.FieldByName(QStringLiteral("hora_inicio_dia")).AsString();
}

// The production day at the time Relogio::Servidor returns, cut at the company's start hour.
QDate DiaProducaoAtual(double codigoEmpresa) {
    return DiaProducao(Relogio::Servidor(), HoraInicioDia(codigoEmpresa));
}

// Product codes are bound as numbers. The trimmed text must parse as a whole 64-bit integer, so "
// 1203 " gives 1203. Empty text, letters or "12.5" give a null Value, and a comparison with null
// matches no row in SQL.
Value CodigoProdutoValor(const QString& codigoProduto) {
    bool ok = false;
    const qint64 n = codigoProduto.trimmed().toLongLong(&ok);
    return ok ? Value(static_cast<double>(n)) : Value();
}

// ---- the order concern --------------------------------------------------------------------------

OrdensProducao::OrdensProducao()
    : Q_OrdemProducaoDefault(&ModuleDatabase()),
      Q_Prioridade_OP(&ModuleDatabase()),
      Q_OrdemProducao(&ModuleDatabase()),
      Q_CodigoBarra(&ModuleDatabase()),
      Q_Resumo(&ModuleDatabase()),
      Q_SaldoProducao(&ModuleDatabase()) {
    // QString::arg with two strings fills %1 and %2 of kOrdemPadrao. The first part (ordem 2)
    // tests the flag without coalesce, so a company whose utiliza_controle_producao is null passes
    // neither "= 0" nor "= 1" and adds no order there. The second part (ordem 1) and kPrioridade
    // treat null as control off; kPrioridade's LEFT JOIN also turns a company without parameters
    // into control off.
    Q_OrdemProducaoDefault.SetSQL(linhas(QString::fromUtf8(kOrdemPadrao)
                                             .arg(controle("p.utiliza_controle_producao = 0"),
                                                  controle("coalesce(p.utiliza_controle_producao, 0) = 0"))));
    Q_Prioridade_OP.SetSQL(
        linhas(QString::fromUtf8(kPrioridade).arg(controle("coalesce(p.utiliza_controle_producao, 0) = 0"))));
    Q_OrdemProducao.SetSQL(linhas(QString::fromUtf8(kOrdemProducao)));
    // The typed text is compared as a string with the EAN codes of every product.
    Q_CodigoBarra.SetSQL(
        QStringLiteral("SELECT /*PRG# 4902*/ P.CODIGO_PRODUTO FROM ZORVA_VEN.PRODUTO P"
                       "  JOIN ZORVA_VEN.PRODUTO_EAN E ON P.SEQUENCIAL_PRODUTO = E.SEQUENCIAL_PRODUTO"
                       " WHERE E.CODIGO_EAN = :CODIGO_BARRA"));
    Q_Resumo.SetSQL(linhas(QString::fromUtf8(kResumo)));
    Q_SaldoProducao.SetSQL(linhas(QString::fromUtf8(kSaldoProducao)));
}

// The current order is the current row of Q_OrdemProducao, or 0 when the list has no rows.
double OrdensProducao::IdTabelaPcpAtual() {
    if (!Q_OrdemProducao.HasRows()) return 0;
    return Q_OrdemProducao.FieldByName(QStringLiteral("ID_TABELA_PCP")).AsFloat();
}

double OrdensProducao::IdItemTabelaPcpAtual() {
    if (!Q_OrdemProducao.HasRows()) return 0;
    return Q_OrdemProducao.FieldByName(QStringLiteral("ID_ITEM_TABELA_PCP")).AsFloat();
}

// Makes the first row of that order current. Returns false when the list is empty or Locate finds
// no such order.
bool OrdensProducao::EscolheOrdem(double idTabelaPcp) {
    if (!Q_OrdemProducao.HasRows()) return false;
    return Q_OrdemProducao.Locate(QStringLiteral("ID_TABELA_PCP"), {Value(idTabelaPcp)});
}

void OrdensProducao::GravaCandidatas(const std::vector<double>& idsTabelaPcp) {
    // No statement of another thread on the shared connection runs between the clearing and the last insert.
    // On a server it is one transaction: a failure leaves the previous candidates. The embedded backend keeps
    // the IN-list in the connection's memory, outside its files' transactions: there the connection's lock
    // alone keeps the refill whole (a file transaction would only add a commit and its flush to every product
    // change).
    zdb::Connection& conexao = ModuleDatabase().connection();
    // Clears key 9, then inserts every id in the given order. Duplicates are kept, because a
    // candidate order with several items has one id per item row.
    const auto refaz = [&] {
        LimpaClausulaIn(9);
        for (const double id : idsTabelaPcp) InsereClausulaIn(9, Value(id));
    };
    if (conexao.backend() == zdb::Backend::PostgreSQL) {
        zdb::Transaction t(conexao);
        refaz();
        t.commit();
    } else {
        const std::lock_guard<std::recursive_mutex> trava(conexao.mutex());
        refaz();
    }
}

// Leaves the query on its first row. The code is bound as a number (null for a non-numeric code,
// so no row), and a process of 0 accepts an item of any process.
void OrdensProducao::abrePrioridade(const LinhaProducao& linha, const QString& codigoProduto) {
    Q_Prioridade_OP.Close();
    Q_Prioridade_OP.Bind(QStringLiteral("id_linha_producao"), DataType::Float, Value(linha.idLinhaProducao));
    Q_Prioridade_OP.Bind(QStringLiteral("codigo_produto"), DataType::Float,
                         CodigoProdutoValor(codigoProduto));
    Q_Prioridade_OP.Bind(QStringLiteral("id_processo"), DataType::Float, Value(linha.idProcesso));
    Q_Prioridade_OP.Open();
    Q_Prioridade_OP.First();
}

// Used when neither the default nor the priority orders found anything. estado and the order of p
// change only when an order is found; p.codigoProduto is filled either way.
ProximaOrdem OrdensProducao::LocalizaProximaOrdem(const EntradaOrdem& entrada, EstadoOrdem& estado) {
    ProximaOrdem p;
    // 1. An EAN code stands for its product.
    const QString texto = entrada.textoProduto.trimmed();
    Q_CodigoBarra.Close();
    Q_CodigoBarra.Bind(QStringLiteral("CODIGO_BARRA"), DataType::String, Value(texto));
    Q_CodigoBarra.Open();
    // An EAN of several products gives the code of the first row read. The statement has no ORDER
    // BY, so the database decides which row that is.
    p.codigoProduto = Q_CodigoBarra.IsEmpty()
                          ? texto
                          : Q_CodigoBarra.FieldByName(QStringLiteral("CODIGO_PRODUTO")).AsString();
    // 2-3.
    abrePrioridade(entrada.linha, p.codigoProduto);
    if (primeiraComOrdem(Q_Prioridade_OP)) {
        tomaOrdem(Q_Prioridade_OP, estado);
        p.encontrada = true;
        p.idTabelaPcp = estado.vIdTabelaPcP;
        p.idItemTabelaPcp = Q_Prioridade_OP.FieldByName(QStringLiteral("ID_ITEM_TABELA_PCP")).AsFloat();
    }
    return p;
}

// Returns what the form shows: the combo key, messages, panel and button states. aoBuscarProxima
// may be empty; it is called only on the path that falls back to LocalizaProximaOrdem.
ResultadoOrdem OrdensProducao::LocalizaOrdemProducao(
    const QString& codigoProduto, const EntradaOrdem& entrada, EstadoOrdem& estado,
    const std::function<void(const ProximaOrdem&)>& aoBuscarProxima) {
    ResultadoOrdem r;
    const LinhaProducao& linha = entrada.linha;
    // 1-2.
    const double lembrada = IdTabelaPcpAtual();
    estado.vIdTabelaPcP = -1;

    // 3. The default orders: the production day's first, then every other active order up to today.
    Q_Prioridade_OP.Close();
    Q_OrdemProducaoDefault.Close();
    const QString codigo =
        !entrada.textoProduto.isEmpty() && !codigoProduto.isEmpty() ? codigoProduto : QStringLiteral("0");
    Q_OrdemProducaoDefault.Bind(QStringLiteral("codigo_empresa"), DataType::Float,
                                Value(linha.codigoEmpresa));
    Q_OrdemProducaoDefault.Bind(QStringLiteral("todos_produtos"), DataType::Integer,
                                Value(codigo == u"0" ? 1 : 0));
    Q_OrdemProducaoDefault.Bind(QStringLiteral("codigo_produto"), DataType::Float,
                                CodigoProdutoValor(codigo));
    // The production day at midnight: the ordem 1 part keeps orders scheduled exactly for that
    // day.
    Q_OrdemProducaoDefault.Bind(QStringLiteral("data"), DataType::DateTime,
                                Value(QDateTime(entrada.diaProducao, QTime(0, 0))));
    Q_OrdemProducaoDefault.Bind(QStringLiteral("id_linha_producao"), DataType::Float,
                                Value(linha.idLinhaProducao));
    Q_OrdemProducaoDefault.Bind(QStringLiteral("id_processo"), DataType::Float, Value(linha.idProcesso));
    Q_OrdemProducaoDefault.Open();

    // 4. The candidate list: the default orders, unless the line is of type 'I' or they found nothing; then
    // the orders by priority (generic ones too), and failing those the next order with the product.
    Query* candidatas = &Q_OrdemProducaoDefault;
    // A line of type 'I' always takes the priority path, even when a default order exists. On that
    // path the candidates are the priority rows, and there are none when the fallback to the next
    // order ran.
    if (primeiraComOrdem(Q_OrdemProducaoDefault) && linha.tipoProcesso != u"I") {
        tomaOrdem(Q_OrdemProducaoDefault, estado);
    } else {
        abrePrioridade(linha, codigoProduto);
        if (primeiraComOrdem(Q_Prioridade_OP)) {
            tomaOrdem(Q_Prioridade_OP, estado);
        } else {
            r.buscouProxima = true;
            r.proxima = LocalizaProximaOrdem(entrada, estado);
            if (aoBuscarProxima) aoBuscarProxima(r.proxima);
        }
        candidatas = &Q_Prioridade_OP;
    }

    // 5. A different product, or a different first item, rebuilds the candidate orders and the order list.
    if (!estado.codigo_produto_new.isEmpty() &&
        (estado.codigo_produto_new != estado.codigo_produto_old ||
         estado.id_item_tabela_pcp_new != estado.id_item_tabela_pcp_old)) {
        estado.id_item_tabela_pcp_old = estado.id_item_tabela_pcp_new;
        estado.codigo_produto_old = estado.codigo_produto_new;
        std::vector<double> ids;
        if (candidatas->HasRows()) {
            // Walks every candidate row, skipping rows without an order, then returns to the first
            // row.
            for (candidatas->First(); !candidatas->Eof(); candidatas->Next()) {
                const Value id = candidatas->FieldByName(QStringLiteral("ID_TABELA_PCP")).GetValue();
                if (!id.isNull()) ids.push_back(id.toDouble());
            }
            candidatas->First();
        }
        // Must precede opening Q_OrdemProducao: its statement reads the orders from key 9. The
        // item taken next from the list's first row is what the next call compares with the saved
        // old item.
        GravaCandidatas(ids);
        Q_OrdemProducao.Close();
        Q_OrdemProducao.Bind(QStringLiteral("CODIGO_PRODUTO"), DataType::Float,
                             CodigoProdutoValor(estado.codigo_produto_new));
        Q_OrdemProducao.Open();
        Q_OrdemProducao.First();
        if (!Q_OrdemProducao.IsEmpty())
            estado.id_item_tabela_pcp_new =
                Q_OrdemProducao.FieldByName(QStringLiteral("ID_ITEM_TABELA_PCP")).AsString();
        // Locate keeps the remembered order current only when the operator may choose and the
        // order is still listed; otherwise the list's first row is current.
        if (!entrada.comboHabilitado || !EscolheOrdem(lembrada)) Q_OrdemProducao.First();
        r.reconstruiu = true;
    }

    // 6-7. The order in force: inactive, slaughter-date panel, summary.
    estado.v_imprime_data_abate_reprocesso = false;
    // With no current order, the order is not checked and no summary is read, and the message,
    // buttons and panel keep ResultadoOrdem's defaults.
    if (IdTabelaPcpAtual() != 0) {
        const ResultadoOrdem v = verificaOrdem(codigoProduto, entrada, estado);
        r.mensagem = v.mensagem;
        r.desabilitaBotoes = v.desabilitaBotoes;
        r.desabilitaEstornos = v.desabilitaEstornos;
        r.painelDataAbate = v.painelDataAbate;
        r.dataAbate = v.dataAbate;
        r.operacao = v.operacao;
    }

    // 8. The combo shows the current order; the operator chooses only where the line allows it.
    if (Q_OrdemProducao.HasRows()) r.chaveCombo = Value(IdTabelaPcpAtual());
    // Enabled only when the line's permiteSelecionarOp is exactly 1; null or any other value
    // disables the combo.
    r.comboHabilitado = !linha.permiteSelecionarOp.isNull() && linha.permiteSelecionarOp.toDouble() == 1;

    // 10. No order at all for the product.
    if (!Q_OrdemProducaoDefault.HasRows() && !Q_OrdemProducao.HasRows() && !Q_Prioridade_OP.HasRows()) {
        r.mensagem = Textos::SemOrdemAtiva(codigoProduto);
        r.desabilitaBotoes = true;
        r.limpaEtiquetaInterna = true;
    } else if (Q_OrdemProducao.HasRows() && r.chaveCombo.isNull()) {
        Q_OrdemProducao.Last();
        Q_OrdemProducao.First();
        r.chaveCombo = Value(IdTabelaPcpAtual());
    }
    // 0 when the order list is empty.
    r.idTabelaPcp = IdTabelaPcpAtual();
    return r;
}

// Reads the first row the statement returns for the current order and the product; with several
// items of the product, the item with the lowest production priority comes first. An order in
// situation 'I' disables the buttons and reversals and hides the panel.
ResultadoOrdem OrdensProducao::verificaOrdem(const QString& codigoProduto, const EntradaOrdem& entrada,
                                             EstadoOrdem& estado) {
    ResultadoOrdem r;
    const double ordem = IdTabelaPcpAtual();
    Query q(&ModuleDatabase());
    // coalesce gives an item without a slaughter date the server's current date.
    q.SetSQL(QStringLiteral(
        "SELECT /*PRG# 4902*/ t.situacao, t.operacao, coalesce(it.data_abate, sysdate()) AS data_abate,"
        "       it.imprimir_data_abate_reprocesso"
        "  FROM zorva_pcp.tabela_pcp t"
        "  JOIN zorva_pcp.item_tabela_pcp it ON t.id_tabela_pcp = it.id_tabela_pcp"
        "  JOIN zorva_ven.produto pr ON it.sequencial_produto = pr.sequencial_produto"
        " WHERE t.id_tabela_pcp = :ordem_producao"
        "   AND pr.codigo_produto = :codigo_produto"
        " ORDER BY it.prioridade_producao NULLS LAST"));
    q.Bind(QStringLiteral("ordem_producao"), DataType::Float, Value(ordem));
    q.Bind(QStringLiteral("codigo_produto"), DataType::Float, CodigoProdutoValor(codigoProduto));
    q.Open();
    r.operacao = q.FieldByName(QStringLiteral("operacao")).AsString();
    if (q.FieldByName(QStringLiteral("situacao")).AsString() != u"I") {
        const Value imprimir = q.FieldByName(QStringLiteral("imprimir_data_abate_reprocesso")).GetValue();
        // The panel is shown only when the item prints the date and the station allows it.
        // r.dataAbate stays null when codigoProduto equals estado.codigo_produto_old, which step 5
        // of LocalizaOrdemProducao has already set to the new code when it rebuilt. With the flag
        // at 1 and the station not allowing it, neither branch runs and the panel keeps
        // ResultadoOrdem's default.
        if (!imprimir.isNull() && imprimir.toDouble() == 1 && entrada.permiteDataAbate) {
            if (codigoProduto != estado.codigo_produto_old)
                r.dataAbate = q.FieldByName(QStringLiteral("data_abate")).GetValue();
            estado.v_imprime_data_abate_reprocesso = true;
            r.painelDataAbate = PainelDataAbate::Mostrar;
        } else if (imprimir.isNull() || imprimir.toDouble() == 0) {
            r.painelDataAbate = PainelDataAbate::Esconder;
        }
    } else {
        r.mensagem =
            Textos::OrdemInativa(Q_OrdemProducao.FieldByName(QStringLiteral("DESCRICAO")).AsString());
        r.desabilitaBotoes = true;
        r.desabilitaEstornos = true;
        r.painelDataAbate = PainelDataAbate::Esconder;
    }
    // The summary is filtered by process only when the line has a nonzero process.
    BuscaResumoProducao(ordem, entrada.nomeTerminal, entrada.linha.idProcesso != 0, entrada.linha.idProcesso);
    return r;
}

// Lists the order's newest boxes printed on the terminal, at most kLinhasResumo of them. When not
// filtering, a process of 0 is bound, and the statement ignores it because filtra_processo is 0.
void OrdensProducao::BuscaResumoProducao(double vIdOp, const QString& nomeTerminal, bool porProcesso,
                                         double idProcesso) {
    Q_Resumo.Close();
    Q_Resumo.Bind(QStringLiteral("id_tabela_pcp"), DataType::Float, Value(vIdOp));
    Q_Resumo.Bind(QStringLiteral("nome_terminal"), DataType::String, Value(nomeTerminal));
    Q_Resumo.Bind(QStringLiteral("filtra_processo"), DataType::Integer, Value(porProcesso ? 1 : 0));
    Q_Resumo.Bind(QStringLiteral("id_processo"), DataType::Float, Value(porProcesso ? idProcesso : 0.0));
    Q_Resumo.Bind(QStringLiteral("linhas"), DataType::Integer, Value(kLinhasResumo));
    Q_Resumo.Open();
}

// Keeps the current product across the reopen: its code is read first, the chosen sort is switched
// on, the balance is reopened and the product is found again.
void OrdensProducao::atualizarGridProdutosProcessos(double idTabelaPcp, double idProcessoProducao,
                                                    double filtraMinhaEstacao, const QString& vNomeTerminal,
                                                    TOrdemProdutosProcesso ordenacao) {
    Value atual;
    if (Q_SaldoProducao.HasRows())
        atual = Q_SaldoProducao.FieldByName(QStringLiteral("CODIGO_PRODUTO")).GetValue();
    Q_SaldoProducao.Close();
    // Every section is switched off, then the one chosen by ordenacao is switched on, so one ORDER
    // BY is in force.
    AtivaSecaoSQL(Q_SaldoProducao, secoesOrdenacao(), false);
    AtivaSecaoSQL(Q_SaldoProducao, {secoesOrdenacao().at(static_cast<int>(ordenacao))}, true);
    Q_SaldoProducao.Bind(QStringLiteral("ID_TABELA_PCP"), DataType::Float, Value(idTabelaPcp));
    Q_SaldoProducao.Bind(QStringLiteral("ID_PROCESSO"), DataType::Float, Value(idProcessoProducao));
    // 0 lists every item of the order and process; another value keeps only the items of products
    // tied to a terminal of type 'S' on this station.
    Q_SaldoProducao.Bind(QStringLiteral("FILTRO_MINHA_ESTACAO"), DataType::Float, Value(filtraMinhaEstacao));
    Q_SaldoProducao.Bind(QStringLiteral("NOME_COMPUTADOR"), DataType::String, Value(vNomeTerminal));
    Q_SaldoProducao.Open();
    // An empty balance is closed, so the next call has no product to return to.
    if (Q_SaldoProducao.IsEmpty()) {
        Q_SaldoProducao.Close();
        return;
    }
    // When no product was current, or it is no longer listed, the first row is current.
    if (atual.isNull() || !Q_SaldoProducao.Locate(QStringLiteral("CODIGO_PRODUTO"), {atual}))
        Q_SaldoProducao.First();
}

// Returns an empty, unverified result for an empty product field, and then nothing is read, closed
// or called.
ItemProduzido VerificaQuantidadeProduzida(const QString& textoProduto, const Value& idItemTabelaPcp,
                                          const QString& codigoProduto, const Value& sequencialProduto,
                                          const QString& tipoUnidadeMedida, double idTabelaPcpAtual) {
    ItemProduzido r;
    if (textoProduto.trimmed().isEmpty()) return r;
    r.verificado = true;
    // 1. Produced: the summed weight of the item's production boxes, or their count for an item in units.
    const QString produzido =
        tipoUnidadeMedida != u"U" ? QStringLiteral("sum(l.peso)") : QStringLiteral("count(1)");
    Query q(&ModuleDatabase());
    q.SetSQL(QStringLiteral("SELECT /*PRG# 4902*/ p.codigo_produto, coalesce(i.quantidade_produzir, 0) AS "
                            "quantidade_produzir,"
                            "       (SELECT %1 FROM zorva_pcp.lote_entrada l"
                            "         WHERE l.id_item_tabela_pcp = i.id_item_tabela_pcp AND l.producao = 1"
                            "           AND coalesce(l.estorno, 0) = 0 AND coalesce(l.cancelado, 0) = 0)"
                            "         AS quantidade_produzida"
                            "  FROM zorva_pcp.item_tabela_pcp i"
                            "  JOIN zorva_ven.produto p ON i.sequencial_produto = p.sequencial_produto"
                            " WHERE i.id_item_tabela_pcp = :id_item_tabela_pcp"
                            "   AND p.codigo_produto = :codigo_produto")
                 .arg(produzido));
    // A null item binds null and matches no row, so no item is closed, but step 3 still runs for
    // the current order.
    q.Bind(QStringLiteral("id_item_tabela_pcp"), DataType::Float,
           idItemTabelaPcp.isNull() ? Value() : Value(idItemTabelaPcp.toDouble()));
    q.Bind(QStringLiteral("codigo_produto"), DataType::Float, CodigoProdutoValor(codigoProduto));
    q.Open();
    // 2. Produced what was planned: the item is closed.
    if (!q.IsEmpty()) {
        r.quantidadeProduzir = q.FieldByName(QStringLiteral("quantidade_produzir")).AsFloat();
        r.quantidadeProduzida = q.FieldByName(QStringLiteral("quantidade_produzida")).AsFloat();
        // Weights in grams: boxes that add up to the plan reach it.
        const bool falta = tipoUnidadeMedida != u"U"
                               ? Peso::Kg(r.quantidadeProduzir) > Peso::Kg(r.quantidadeProduzida)
                               : r.quantidadeProduzir > r.quantidadeProduzida;
        // Closes the item when the produced quantity is at least the planned one, with weights
        // compared through Peso::Kg. A plan of 0 therefore closes the item at once.
        if (!falta) {
            Query u(&ModuleDatabase());
            u.SetSQL(
                QStringLiteral("UPDATE zorva_pcp.item_tabela_pcp SET situacao = 'C'"
                               " WHERE id_item_tabela_pcp = :id_item_tabela_pcp"
                               "   AND sequencial_produto = :sequencial_produto"));
            // Both the item and the product sequence must match. A null sequence binds null and
            // updates nothing, and itemEncerrado is true only when a row was updated.
            u.Bind(QStringLiteral("id_item_tabela_pcp"), DataType::Float, Value(idItemTabelaPcp.toDouble()));
            u.Bind(QStringLiteral("sequencial_produto"), DataType::Float,
                   sequencialProduto.isNull() ? Value() : Value(sequencialProduto.toDouble()));
            u.ExecSQL();
            r.itemEncerrado = u.RowsAffected() > 0;
        }
    }
    // 3. The database decides whether the order closes, closed item or not.
    if (idTabelaPcpAtual != 0) {
        ModuleDatabase().connection().callRoutine(
            QStringLiteral("zorva_pcp.pkg_tabela_pcp.encerra_ordem_producao"), {Value(idTabelaPcpAtual)});
        r.ordemVerificada = true;
    }
    return r;
}

}  // namespace RegrasOrdem
