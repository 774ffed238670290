/*
 * Holds the statements and steps for undoing a weighed box. The Sql functions return statements
 * that the caller binds and runs: box details by number, a terminal's last label, the second-copy
 * count and a box's pallet. Message helpers word the refusals, and Estorna reverses a box through
 * five writes in one transaction. The second part lists boxes recorded without a printed label,
 * rechecks one and cancels it. All three use kSemEtiqueta, so they agree on which boxes qualify.
 */
#include "RegrasEstorno.h"

#include "db/Connection.h"
#include "db/Query.h"

using zdb::Query;
using zdb::Value;

namespace RegrasEstorno {

// Binds numero_caixa. The export layout comes from the order item, falling back to the material's,
// and ativo follows the same choice. The secondary layout is returned only when its own layout is
// active, and origin falls back from the order to the lot parameters. possui_pre_etiqueta is 1
// when any automatic-production row points at the box. Flags go through COALESCE, so a null flag
// reads as 0.
QStringList SqlCaixa() {
    return {QStringLiteral(
        "SELECT /*PRG# 4902*/ l.id_lote_entrada, l.id_lote_anterior, l.id_tabela_pcp, l.id_item_tabela_pcp,"
        "       l.id_item_pedido_lote, l.id_pallet, COALESCE(l.segunda_via, 0) AS segunda_via,"
        "       COALESCE(l.estorno, 0) AS estorno, COALESCE(l.reprocessamento, 0) AS reprocessamento,"
        "       COALESCE(i.id_layout_exp, m.id_layout_exp) AS id_layout_exp,"
        "       CASE WHEN les.ativo = 1 THEN i.id_layout_exp_secundario END AS id_layout_exp_secundario,"
        "       l.id_idioma, COALESCE(t.origem, pl.origem) AS origem, p.codigo_produto,"
        "       i.qtd_minima_pecas AS qtde_min_pecas, i.qtd_maxima_pecas AS qtde_max_pecas,"
        "       COALESCE(l.expedido, 0) AS expedido, COALESCE(le.ativo, lem.ativo) AS ativo,"
        "       CASE WHEN EXISTS (SELECT 1 FROM zorva_pcp.producao_automatica pa"
        "                          WHERE pa.id_lote_entrada = l.id_lote_entrada) THEN 1 ELSE 0 END"
        "         AS possui_pre_etiqueta,"
        "       COALESCE(p.utiliza_pre_pesagem, 0) AS utiliza_pre_pesagem, COALESCE(l.bloqueado, 0) AS "
        "bloqueado,"
        "       l.numero_caixa, l.sequencial_produto, l.peso, l.tara_total, l.tara_embalagem, l.tara_caixa,"
        "       l.quantidade, l.data_producao, l.data_impressa, l.data_validade, l.data_abate,"
        "       l.data_congelamento, l.sexo, l.codigo_sif, l.id_linha_producao, pl.numero_lote,"
        "       l.id_parametro_lote, lp.codigo_fabrica, lp.codigo_empresa, l.tipo_movimento, "
        "l.especie_movimento,"
        "       l.nome_terminal, l.id_ordem_venda, l.sequencial_pedido, l.id_local_producao,"
        "       COALESCE(l.cancelado, 0) AS cancelado, COALESCE(l.etiqueta_impressa, 0) AS etiqueta_impressa"
        "  FROM zorva_pcp.lote_entrada l"
        "  JOIN zorva_ven.produto p ON p.sequencial_produto = l.sequencial_produto"
        "  JOIN zorva_mat.material m ON m.codigo_material = p.codigo_material"
        "  LEFT JOIN zorva_pcp.tabela_pcp t ON t.id_tabela_pcp = l.id_tabela_pcp"
        "  LEFT JOIN zorva_pcp.item_tabela_pcp i ON i.id_item_tabela_pcp = l.id_item_tabela_pcp"
        "  LEFT JOIN zorva_pcp.parametro_lote pl ON pl.id_parametro_lote = l.id_parametro_lote"
        "  LEFT JOIN zorva_ven.layout_exp le ON le.id_layout_exp = i.id_layout_exp"
        "  LEFT JOIN zorva_ven.layout_exp lem ON lem.id_layout_exp = m.id_layout_exp"
        "  LEFT JOIN zorva_ven.layout_exp les ON les.id_layout_exp = i.id_layout_exp_secundario"
        "  LEFT JOIN zorva_pcp.linha_producao lp ON lp.id_linha_producao = l.id_linha_producao"
        " WHERE l.numero_caixa = :numero_caixa")};
}

// Binds CODIGO_EMPRESA, ID_TABELA_PCP, ORIGEM and NOME_TERMINAL; ID_TABELA_PCP 0 matches every
// order. Only production boxes that are neither reversed nor cancelled count. The first row is the
// newest by label time, with ties going to the higher id. A box without a number reads as '0'.
QStringList SqlUltimaEtiqueta() {
    return {QStringLiteral(
        "SELECT /*PRG# 4902*/ L.ID_LOTE_ENTRADA, COALESCE(L.NUMERO_CAIXA, '0') AS ULTIMA_ETIQUETA,"
        "       L.ID_ITEM_TABELA_PCP, L.ID_TABELA_PCP, L.DATA_ETIQUETA"
        "  FROM ZORVA_PCP.LOTE_ENTRADA L"
        "  JOIN ZORVA_PCP.LINHA_PRODUCAO LI ON L.ID_LINHA_PRODUCAO = LI.ID_LINHA_PRODUCAO"
        "  JOIN ZORVA_PCP.TABELA_PCP T ON L.ID_TABELA_PCP = T.ID_TABELA_PCP"
        " WHERE LI.CODIGO_EMPRESA = :CODIGO_EMPRESA"
        "   AND (:ID_TABELA_PCP = 0 OR L.ID_TABELA_PCP = :ID_TABELA_PCP)"
        "   AND L.PRODUCAO = 1 AND T.ORIGEM = :ORIGEM AND L.NOME_TERMINAL = :NOME_TERMINAL"
        "   AND COALESCE(L.ESTORNO, 0) = 0 AND COALESCE(L.CANCELADO, 0) = 0"
        " ORDER BY L.DATA_ETIQUETA DESC, L.ID_LOTE_ENTRADA DESC")};
}

// Binds id_lote_entrada and gives one row with the count of second copies recorded for the box, 0
// when there are none.
QStringList SqlQuantidadeSegundaVia() {
    return {QStringLiteral("select count(id_lote_entrada) qtd_segunda_via"),
            QStringLiteral("from zorva_pcp.segunda_via"),
            QStringLiteral("WHERE id_lote_entrada =  :id_lote_entrada")};
}

// Binds numero_caixa. The inner join gives no row when the box has no pallet. qtde counts every
// box on that pallet, the given one included.
QStringList SqlPalletDaCaixa() {
    return {QStringLiteral(
        "SELECT /*PRG# 4902*/ p.situacao, p.id_pallet,"
        "       (SELECT count(*) FROM zorva_pcp.lote_entrada x WHERE x.id_pallet = p.id_pallet) AS qtde"
        "  FROM zorva_pcp.pallet p JOIN zorva_pcp.lote_entrada le ON le.id_pallet = p.id_pallet"
        " WHERE le.numero_caixa = :numero_caixa")};
}

QString MensagemOutraOrigem(const QString& origemCaixa, const QString& numeroCaixa) {
    const QString o = origemCaixa.trimmed().toUpper();
    QString area;
    if (o == u"M")
        area = QStringLiteral(" deverá ser estornada pelo Miúdos!");
    else if (o == u"P")
        area = QStringLiteral(" deverá ser estornada pela Desossa!");
    else if (o == u"E")
        area = QStringLiteral(" deverá ser estornada pelo Embutidos!");
    else if (o == u"I")
        area = QStringLiteral(" deverá ser estornada pelo Industrializados!");
    else if (o == u"T")
        area = QStringLiteral(" deverá ser estornada pelo Tendal!");
    if (area.isEmpty()) return {};
    return QStringLiteral("A Etiqueta ") + numeroCaixa + area;
}

LimiteSegundaVia ConfereLimiteSegundaVia(const QString& numeroCaixa, const Value& limite, qint64 copias,
                                         bool marcada) {
    LimiteSegundaVia r;
    // A null limit reads as 0, so with no limit set the limit counts as reached even at zero
    // copies.
    const double maximo = limite.isNull() ? 0 : limite.toDouble();
    // The limit is not reached only while it stays above the copies: limit 3 with 2 copies passes,
    // while 3 copies reaches it.
    if (maximo > static_cast<double>(copias)) return r;
    r.atingido = true;
    // Once the limit is reached the message is always filled, but recusa is set only when
    // `marcada`.
    r.recusa = marcada;
    r.mensagem = QStringLiteral("A quantidade permitida de 2° Via para etiqueta \"") + numeroCaixa +
                 QStringLiteral("\" foi atingida. Limite: ") + zdb::floatToText(maximo);
    return r;
}

namespace {

// Runs one write whose only parameter is id_lote_entrada, bound as a float; each statement passed
// must use that name.
void porCaixa(zdb::Database& db, const QString& sql, const Value& id) {
    Query q(&db);
    q.SetSQL(sql);
    q.Bind(QStringLiteral("id_lote_entrada"), zdb::DataType::Float, id);
    q.ExecSQL();
}

}  // namespace

void Estorna(zdb::Database& db, const Estorno& e) {
    // Every step runs inside this transaction, and commit is the last call, so nothing is
    // committed unless all five steps complete. In step 5 a null reason reaches the routine as a
    // null value, not 0.
    zdb::Transaction t(db);
    // 1. The shelf position.
    porCaixa(db,
             QStringLiteral("UPDATE /*PRG# 4902*/ zorva_pcp.item_prateleira SET id_lote_entrada = NULL "
                            "WHERE id_lote_entrada = :id_lote_entrada"),
             e.idLoteEntrada);
    // 2. The manufacturing processes.
    db.connection().callRoutine(QStringLiteral("ZORVA_PCP.PKG_LOTE_ENTRADA.APAGAR_PROCESSOS_FABRICACAO"),
                                {Value(e.idLoteEntrada.toDouble())});
    // 3. The automatic-production log says the box was reversed, and why.
    if (e.producaoAutomatica) {
        Query d(&db);
        d.SetSQL(
            QStringLiteral("SELECT /*PRG# 4902*/ DESCRICAO FROM ZORVA_PCP.MOTIVO_ESTORNO_PRODUCAO "
                           "WHERE ID_MOTIVO_ESTORNO = :ID_MOTIVO_ESTORNO"));
        d.Bind(QStringLiteral("ID_MOTIVO_ESTORNO"), zdb::DataType::Float, e.idMotivoEstorno);
        d.Open();
        // When no reason row matches, the description is empty and the log reads "REGISTRO
        // ESTORNADO - <  > ".
        const QString descricao = d.IsEmpty() ? QString() : d.Fields(0).AsString();
        Query q(&db);
        q.SetSQL(
            QStringLiteral("UPDATE /*PRG# 4902*/ zorva_pcp.producao_automatica SET id_lote_entrada = NULL, "
                           "mensagem_erro = :mensagem WHERE id_lote_entrada = :id_lote_entrada"));
        q.Bind(QStringLiteral("mensagem"), zdb::DataType::String,
               Value(QStringLiteral("REGISTRO ESTORNADO - < ") + descricao + QStringLiteral(" > ")));
        q.Bind(QStringLiteral("id_lote_entrada"), zdb::DataType::Float, e.idLoteEntrada);
        q.ExecSQL();
    }
    // 4. The internal labels.
    porCaixa(db,
             QStringLiteral("UPDATE /*PRG# 4902*/ ZORVA_PCP.ETIQUETA_INTERNA SET ID_LOTE_ENTRADA = NULL "
                            "WHERE ID_LOTE_ENTRADA = :id_lote_entrada"),
             e.idLoteEntrada);
    // 5. The reversal itself.
    db.connection().callRoutine(QStringLiteral("zorva_pcp.pkg_lote_entrada.estorna_lote_entrada"),
                                {Value(e.idLoteEntrada.toDouble()),
                                 e.idMotivoEstorno.isNull() ? Value() : Value(e.idMotivoEstorno.toDouble())});
    t.commit();
}

// ---- boxes left without their label
// -------------------------------------------------------------------------------

namespace {
// The single definition of "recorded without a label": not printed, not cancelled, not reversed,
// each null read as 0. It is written with the alias l., which the cancelling UPDATE strips.
const char* kSemEtiqueta =
    "COALESCE(l.etiqueta_impressa, 0) = 0 AND COALESCE(l.cancelado, 0) = 0 AND COALESCE(l.estorno, 0) = 0";
}

// Lists the terminal's unlabelled boxes, oldest first, from the start of the day `dias` days back
// by the server's date. dias is bound negated: 3 gives add_days(trunc(sysdate()), -3), and 0
// covers today only.
std::vector<CaixaSemEtiqueta> CaixasSemEtiqueta(zdb::Database& db, const QString& estacao, int dias) {
    Query q(&db);
    q.SetSQL(
        QStringLiteral(
            "SELECT /*PRG# 4902*/ l.id_lote_entrada, l.numero_caixa, p.codigo_produto, p.descricao, l.peso,"
            "       l.data_etiqueta, l.id_tabela_pcp"
            "  FROM zorva_pcp.lote_entrada l"
            "  JOIN zorva_ven.produto p ON p.sequencial_produto = l.sequencial_produto"
            " WHERE l.nome_terminal = :estacao AND l.data_etiqueta >= add_days(trunc(sysdate()), :dias)"
            "   AND ") +
        QString::fromLatin1(kSemEtiqueta) + QStringLiteral(" ORDER BY l.data_etiqueta, l.id_lote_entrada"));
    q.Bind(QStringLiteral("estacao"), zdb::DataType::String, Value(estacao));
    q.Bind(QStringLiteral("dias"), zdb::DataType::Float, Value(-static_cast<double>(dias)));
    q.Open();
    std::vector<CaixaSemEtiqueta> r;
    // Each row becomes one CaixaSemEtiqueta; no rows gives an empty vector.
    for (; !q.Eof(); q.Next()) {
        CaixaSemEtiqueta c;
        c.idLoteEntrada = q.Fields(0).GetValue();
        c.numeroCaixa = q.Fields(1).AsString();
        c.codigoProduto = q.Fields(2).AsString();
        c.descricao = q.Fields(3).AsString();
        c.peso = q.Fields(4).AsFloat();
        c.dataEtiqueta = q.Fields(5).AsDateTime();
        c.idTabelaPcp = q.Fields(6).GetValue();
        r.push_back(c);
    }
    return r;
}

bool AindaSemEtiqueta(zdb::Database& db, const Value& id) {
    Query q(&db);
    q.SetSQL(QStringLiteral("SELECT /*PRG# 4902*/ count(*) FROM zorva_pcp.lote_entrada l "
                            "WHERE l.id_lote_entrada = :id_lote_entrada AND ") +
             QString::fromLatin1(kSemEtiqueta));
    q.Bind(QStringLiteral("id_lote_entrada"), zdb::DataType::Float, id);
    q.Open();
    // count(*) always returns one row, so no emptiness test is needed. The result is true while
    // the box still meets kSemEtiqueta.
    return q.Fields(0).AsInteger() > 0;
}

// Cancels one box still without its label. It returns false when the box no longer qualifies, and
// true only after the commit.
bool CancelaCaixaSemEtiqueta(zdb::Database& db, const Value& id, const QString& motivo) {
    zdb::Transaction t(db);
    Query c(&db);
    c.SetSQL(
        QStringLiteral("SELECT /*PRG# 4902*/ l.numero_caixa, l.sequencial_produto, l.peso, l.id_tabela_pcp,"
                       "       l.nome_terminal, COALESCE(l.reprocessamento, 0), l.id_lote_anterior,"
                       "       trunc(l.data_etiqueta)"
                       "  FROM zorva_pcp.lote_entrada l WHERE l.id_lote_entrada = :id_lote_entrada AND ") +
        QString::fromLatin1(kSemEtiqueta));
    c.Bind(QStringLiteral("id_lote_entrada"), zdb::DataType::Float, id);
    c.Open();
    // No row means the id does not exist, or the box is already labelled, cancelled or reversed;
    // nothing is committed.
    if (c.IsEmpty()) return false;
    // Marked cancelled first, on the same condition: a box another station or run settled meanwhile is
    // left alone (the row stays locked to the end on the server).
    {
        Query m(&db);
        // The UPDATE has no alias, so "l." is removed from a copy of the condition:
        // "COALESCE(l.cancelado, 0)" becomes "COALESCE(cancelado, 0)".
        m.SetSQL(QStringLiteral("UPDATE zorva_pcp.lote_entrada SET cancelado = 1 "
                                "WHERE id_lote_entrada = :id_lote_entrada AND ") +
                 QString(QString::fromLatin1(kSemEtiqueta)).replace(QStringLiteral("l."), QString()));
        m.Bind(QStringLiteral("id_lote_entrada"), zdb::DataType::Float, id);
        m.ExecSQL();
        // Any count other than one means the row stopped qualifying between the read and the
        // write; false is returned without committing.
        if (m.RowsAffected() != 1) return false;
    }
    // The side rows go as a cancelled print's do.
    porCaixa(db,
             QStringLiteral("UPDATE zorva_pcp.item_prateleira SET id_lote_entrada = NULL "
                            "WHERE id_lote_entrada = :id_lote_entrada"),
             id);
    // Links to slaughter lots are deleted outright, not just cleared.
    porCaixa(db,
             QStringLiteral(
                 "DELETE FROM zorva_pcp.lote_entrada_lote_abate WHERE id_lote_entrada = :id_lote_entrada"),
             id);
    porCaixa(db,
             QStringLiteral("UPDATE zorva_pcp.etiqueta_interna SET id_lote_entrada = NULL "
                            "WHERE id_lote_entrada = :id_lote_entrada"),
             id);
    // The automatic-production row is deleted here, whereas Estorna only unlinks it and records a
    // message.
    porCaixa(
        db,
        QStringLiteral("DELETE FROM zorva_pcp.producao_automatica WHERE id_lote_entrada = :id_lote_entrada"),
        id);
    // A box that reprocessed an earlier one gives it its state back, and the earlier box loses the ledger
    // entry booked for it since the day this box was recorded.
    const Value anterior = c.Fields(6).GetValue();
    // Only a reprocessing box (flag 1) with a non-null earlier id enters this block.
    if (c.Fields(5).AsInteger() == 1 && !anterior.isNull()) {
        porCaixa(db,
                 QStringLiteral("UPDATE zorva_pcp.lote_entrada SET reprocessamento = 0, cancelado = 0 "
                                "WHERE id_lote_entrada = :id_lote_entrada"),
                 anterior);
        Query l(&db);
        // At most one ledger row goes: the highest id among the earlier box's entries created at
        // or after midnight of this box's label day, which is Fields(7), the truncated
        // data_etiqueta. When no entry matches, nothing is deleted.
        l.SetSQL(
            QStringLiteral("DELETE FROM zorva_pcp.conta_corrente_lote WHERE id_conta_corrente_lote = ("
                           "  SELECT max(x.id_conta_corrente_lote) FROM zorva_pcp.conta_corrente_lote x"
                           "   WHERE x.id_lote_entrada = :id_lote_entrada AND x.data_criacao >= :desde)"));
        l.Bind(QStringLiteral("id_lote_entrada"), zdb::DataType::Float, anterior);
        l.Bind(QStringLiteral("desde"), zdb::DataType::DateTime, c.Fields(7).GetValue());
        l.ExecSQL();
    }
    // The record copies the box's values read at the start. Its id comes from the sequence, and
    // the time and user come from the server.
    Query r(&db);
    r.SetSQL(QStringLiteral(
        "INSERT INTO zorva_pcp.lote_entrada_cancelado (id_lote_entrada_cancelado, id_lote_entrada, "
        "numero_caixa,"
        "  sequencial_produto, peso, id_tabela_pcp, nome_terminal, motivo, data_cancelamento, usuario)"
        " VALUES (:id, :id_lote_entrada, :numero_caixa, :sequencial_produto, :peso, :id_tabela_pcp, "
        ":nome_terminal,"
        "  :motivo, sysdate(), user_name())"));
    r.Bind(QStringLiteral("id"), zdb::DataType::Float,
           Value(db.connection().nextSequenceValue(QStringLiteral("zorva_pcp.sq_lote_entrada_cancelado"))));
    r.Bind(QStringLiteral("id_lote_entrada"), zdb::DataType::Float, id);
    r.Bind(QStringLiteral("numero_caixa"), zdb::DataType::String, c.Fields(0).GetValue());
    r.Bind(QStringLiteral("sequencial_produto"), zdb::DataType::Float, c.Fields(1).GetValue());
    r.Bind(QStringLiteral("peso"), zdb::DataType::Float, c.Fields(2).GetValue());
    r.Bind(QStringLiteral("id_tabela_pcp"), zdb::DataType::Float, c.Fields(3).GetValue());
    r.Bind(QStringLiteral("nome_terminal"), zdb::DataType::String, c.Fields(4).GetValue());
    r.Bind(QStringLiteral("motivo"), zdb::DataType::String, Value(motivo));
    r.ExecSQL();
    t.commit();
    return true;
}

// Both parts are trimmed: supervisor " chefe " with motivo "caixa rasgada " gives "09-Caixa sem
// etiqueta cancelada na abertura da estação (chefe): caixa rasgada".
QString MotivoCancelamento(const QString& supervisor, const QString& motivo) {
    return QStringLiteral("09-Caixa sem etiqueta cancelada na abertura da estação (") + supervisor.trimmed() +
           QStringLiteral("): ") + motivo.trimmed();
}

}  // namespace RegrasEstorno
