/*
 * Production stops of a station: the company's idle interval before a stop, the station's stop
 * still open, the order the terminal is working on, recording a new stop, handing it to another
 * operator and closing it with a reason, plus the category and reason lists for the closing
 * choice. Each ControleParadas method builds its own Query on the member db_ and runs one
 * statement (Registra runs a lookup, then the insert). A Parada comes back filled either from the
 * open row (ParadaAberta) or from the values Registra wrote; Adota and Encerra find the row by
 * that Parada's id.
 */
#include "RegrasParada.h"

#include "db/Query.h"

using zdb::DataType;
using zdb::Query;
using zdb::Value;

namespace RegrasParada {

// Converts the company's idle time in minutes to milliseconds, rounded to the nearest: 1.5 minutes
// gives 90000.5, cast to 90000. A null value, zero, a negative number or NaN (for which the `> 0`
// test is also false) gives 30000 ms.
qint64 IntervaloOciosoMs(const Value& tempoOciosoMinutos) {
    if (tempoOciosoMinutos.isNull()) return 30000;
    const double minutos = tempoOciosoMinutos.toDouble();
    if (!(minutos > 0)) return 30000;
    return static_cast<qint64>(minutos * 60000.0 + 0.5);
}

// Zero-padded HH:MM:SS; a negative count shows 00:00:00. Hours are not capped: 90061 seconds gives
// 25, then 61 left, so "25:01:01"; past 99 hours the field simply grows.
QString Cronometro(qint64 segundos) {
    if (segundos < 0) segundos = 0;
    const qint64 h = segundos / 3600;
    const qint64 m = (segundos % 3600) / 60;
    const qint64 s = segundos % 60;
    return QStringLiteral("%1:%2:%3")
        .arg(h, 2, 10, QLatin1Char('0'))
        .arg(m, 2, 10, QLatin1Char('0'))
        .arg(s, 2, 10, QLatin1Char('0'));
}

// With no parameters row for the company the value is null, so IntervaloOciosoMs returns its 30000
// ms default.
qint64 ControleParadas::IntervaloOcioso(double codigoEmpresa) {
    Query q(&db_);
    q.SetSQL(
        QStringLiteral("SELECT /*PRG# 4902*/ P.TEMPO_OCIOSO_CTRL_PARADAS FROM ZORVA_PCP.PARAMETROS P "
                       "WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA"));
    q.Bind(QStringLiteral("CODIGO_EMPRESA"), DataType::Float, Value(codigoEmpresa));
    q.Open();
    return IntervaloOciosoMs(q.IsEmpty() ? Value() : q.Fields(0).GetValue());
}

// Only stops of this station with no end time count; when several are open the one started first
// is returned. The station text is bound twice because the alias subquery has its own parameter.
// The LEFT JOIN keeps a stop whose line row is gone, with a null line description.
std::optional<Parada> ControleParadas::ParadaAberta(const QString& estacao) {
    Query q(&db_);
    q.SetSQL(QStringLiteral(
        "SELECT /*PRG# 4902*/ CPP.ID_CONTROLE_PARADA_PRODUCAO, CPP.ID_LINHA_PRODUCAO, CPP.ID_TABELA_PCP,"
        "       CPP.ESTACAO_TRABALHO, CPP.DATA_HORA_INICIO, CPP.OPERADOR, LP.DESCRICAO AS "
        "DESCRICAO_LINHA_PRODUCAO,"
        "       (SELECT MAX(PB.NOME_ALIAS) FROM ZORVA_PCP.PARAMETRO_BALANCA PB"
        "         WHERE PB.ESTACAO = :ESTACAO_ALIAS AND PB.CODIGO_EMPRESA = LP.CODIGO_EMPRESA)"
        "         AS DESCRICAO_ESTACAO_TRABALHO"
        "  FROM ZORVA_PCP.CONTROLE_PARADA_PRODUCAO CPP"
        "  LEFT JOIN ZORVA_PCP.LINHA_PRODUCAO LP ON LP.ID_LINHA_PRODUCAO = CPP.ID_LINHA_PRODUCAO"
        " WHERE CPP.ESTACAO_TRABALHO = :ESTACAO_TRABALHO AND CPP.DATA_HORA_FINAL IS NULL"
        " ORDER BY CPP.DATA_HORA_INICIO"));
    q.Bind(QStringLiteral("ESTACAO_ALIAS"), DataType::String, Value(estacao));
    q.Bind(QStringLiteral("ESTACAO_TRABALHO"), DataType::String, Value(estacao));
    q.Open();
    if (q.IsEmpty()) return std::nullopt;
    Parada p;
    p.id = q.Fields(0).AsFloat();
    p.idLinhaProducao = q.Fields(1).AsFloat();
    p.idTabelaPcp = q.Fields(2).AsFloat();
    p.estacaoTrabalho = q.Fields(3).AsString();
    p.inicio = q.Fields(4).AsDateTime();
    p.operador = q.Fields(5).AsString();
    p.descricaoLinha = q.Fields(6).AsString();
    p.descricaoEstacao = q.Fields(7).AsString();
    return p;
}

// An idTabelaPcp of 0 accepts any open order the terminal produced on the line today; a positive
// id accepts only that order, if still open; a negative id satisfies neither branch and finds
// nothing. SaidaProducao looks at lot entries and filters their own line; the other programs look
// at deboning weighings and filter the order's line.
std::optional<OrdemAtiva> ControleParadas::OrdemAtivaDoTerminal(TPrograma programa, const QString& terminal,
                                                                double idLinha, double idTabelaPcp,
                                                                const QDate& hoje) {
    Query q(&db_);
    // The day is bound as the start of today and of tomorrow, so the column is compared as it is stored.
    if (programa == TPrograma::SaidaProducao) {
        q.SetSQL(QStringLiteral(
            "SELECT /*PRG# 4902*/ LP.CODIGO_EMPRESA, T.ID_LINHA_PRODUCAO, T.ID_TABELA_PCP,"
            "       LP.DESCRICAO AS DESCRICAO_LINHA_PRODUCAO, MAX(LE.DATA_PRODUCAO) AS ULTIMA"
            "  FROM ZORVA_PCP.LOTE_ENTRADA LE"
            "  JOIN ZORVA_PCP.TABELA_PCP T ON T.ID_TABELA_PCP = LE.ID_TABELA_PCP"
            "  JOIN ZORVA_PCP.LINHA_PRODUCAO LP ON LP.ID_LINHA_PRODUCAO = T.ID_LINHA_PRODUCAO"
            " WHERE LE.NOME_TERMINAL = :NOME_TERMINAL"
            "   AND ((:ID_TABELA_PCP_0 = 0 AND LE.DATA_PRODUCAO >= :HOJE AND LE.DATA_PRODUCAO < :AMANHA)"
            "        OR (:ID_TABELA_PCP_1 > 0 AND LE.ID_TABELA_PCP = :ID_TABELA_PCP))"
            "   AND T.DATA_ENCERRAMENTO IS NULL"
            "   AND LE.ID_LINHA_PRODUCAO = :ID_LINHA_PRODUCAO"
            " GROUP BY LP.CODIGO_EMPRESA, T.ID_LINHA_PRODUCAO, T.ID_TABELA_PCP, LP.DESCRICAO"
            " ORDER BY 5 DESC, 3 DESC"));
    } else {
        q.SetSQL(QStringLiteral(
            "SELECT /*PRG# 4902*/ LP.CODIGO_EMPRESA, T.ID_LINHA_PRODUCAO, T.ID_TABELA_PCP,"
            "       LP.DESCRICAO AS DESCRICAO_LINHA_PRODUCAO, MAX(PD.DATA_MOVIMENTO) AS ULTIMA"
            "  FROM ZORVA_PEC.PESAGEM_DESOSSA PD"
            "  JOIN ZORVA_PCP.ORDEM_PRODUCAO OP ON OP.ID_ORDEM_PRODUCAO = PD.ID_ORDEM_PRODUCAO"
            "  JOIN ZORVA_PCP.TABELA_PCP T ON T.ID_TABELA_PCP = OP.ID_TABELA_PCP"
            "  JOIN ZORVA_PCP.LINHA_PRODUCAO LP ON LP.ID_LINHA_PRODUCAO = T.ID_LINHA_PRODUCAO"
            " WHERE PD.NOME_TERMINAL = :NOME_TERMINAL"
            "   AND ((:ID_TABELA_PCP_0 = 0 AND PD.DATA_MOVIMENTO >= :HOJE AND PD.DATA_MOVIMENTO < :AMANHA)"
            "        OR (:ID_TABELA_PCP_1 > 0 AND T.ID_TABELA_PCP = :ID_TABELA_PCP))"
            "   AND T.DATA_ENCERRAMENTO IS NULL"
            "   AND T.ID_LINHA_PRODUCAO = :ID_LINHA_PRODUCAO"
            " GROUP BY LP.CODIGO_EMPRESA, T.ID_LINHA_PRODUCAO, T.ID_TABELA_PCP, LP.DESCRICAO"
            " ORDER BY 5 DESC, 3 DESC"));
    }
    // The order id is bound under three names because the statement tests it in three places.
    q.Bind(QStringLiteral("NOME_TERMINAL"), DataType::String, Value(terminal));
    q.Bind(QStringLiteral("ID_TABELA_PCP_0"), DataType::Float, Value(idTabelaPcp));
    q.Bind(QStringLiteral("ID_TABELA_PCP_1"), DataType::Float, Value(idTabelaPcp));
    q.Bind(QStringLiteral("ID_TABELA_PCP"), DataType::Float, Value(idTabelaPcp));
    q.Bind(QStringLiteral("HOJE"), DataType::DateTime, Value(QDateTime(hoje, QTime(0, 0))));
    q.Bind(QStringLiteral("AMANHA"), DataType::DateTime, Value(QDateTime(hoje.addDays(1), QTime(0, 0))));
    q.Bind(QStringLiteral("ID_LINHA_PRODUCAO"), DataType::Float, Value(idLinha));
    q.Open();
    // Rows come sorted by latest movement, then highest order id, so the first row is the order
    // worked on most recently; no matching production gives nullopt.
    if (q.IsEmpty()) return std::nullopt;
    OrdemAtiva o;
    o.codigoEmpresa = q.Fields(0).AsFloat();
    o.idLinhaProducao = q.Fields(1).AsFloat();
    o.idTabelaPcp = q.Fields(2).AsFloat();
    o.descricaoLinha = q.Fields(3).AsString();
    return o;
}

// The id is taken from the sequence before the insert so the returned Parada carries the same key
// as the new row; the returned values are those written, not read back.
Parada ControleParadas::Registra(TPrograma programa, const QString& estacao, const OrdemAtiva& ordem,
                                 const QDateTime& inicio, const QString& operador, double codigoEmpresa) {
    Parada p;
    p.id = db_.connection().nextSequenceValue(QStringLiteral("ZORVA_PCP.SQ_CONTROLE_PARADA_PRODUCAO"));
    p.idLinhaProducao = ordem.idLinhaProducao;
    p.idTabelaPcp = ordem.idTabelaPcp;
    p.estacaoTrabalho = estacao;
    p.inicio = inicio;
    p.operador = operador;
    p.descricaoLinha = ordem.descricaoLinha;
    {
        Query a(&db_);
        a.SetSQL(
            QStringLiteral("SELECT /*PRG# 4902*/ NOME_ALIAS FROM ZORVA_PCP.PARAMETRO_BALANCA "
                           "WHERE ESTACAO = :ESTACAO_TRABALHO AND CODIGO_EMPRESA = :CODIGO_EMPRESA"));
        a.Bind(QStringLiteral("ESTACAO_TRABALHO"), DataType::String, Value(estacao));
        a.Bind(QStringLiteral("CODIGO_EMPRESA"), DataType::Float, Value(codigoEmpresa));
        a.Open();
        // Without a scale parameter row for the station and company the station description stays
        // empty.
        if (!a.IsEmpty()) p.descricaoEstacao = a.Fields(0).AsString();
    }
    Query q(&db_);
    q.SetSQL(QStringLiteral(
        "INSERT /*PRG# 4902*/ INTO ZORVA_PCP.CONTROLE_PARADA_PRODUCAO (ID_CONTROLE_PARADA_PRODUCAO,"
        " ID_LINHA_PRODUCAO, ID_TABELA_PCP, ESTACAO_TRABALHO, DATA_HORA_INICIO, OPERADOR, ORIGEM_PARADA)"
        " VALUES (:ID_CONTROLE_PARADA_PRODUCAO, :ID_LINHA_PRODUCAO, :ID_TABELA_PCP, :ESTACAO_TRABALHO,"
        " :DATA_HORA_INICIO, :OPERADOR, :ORIGEM_PARADA)"));
    q.Bind(QStringLiteral("ID_CONTROLE_PARADA_PRODUCAO"), DataType::Float, Value(p.id));
    q.Bind(QStringLiteral("ID_LINHA_PRODUCAO"), DataType::Float, Value(p.idLinhaProducao));
    q.Bind(QStringLiteral("ID_TABELA_PCP"), DataType::Float, Value(p.idTabelaPcp));
    q.Bind(QStringLiteral("ESTACAO_TRABALHO"), DataType::String, Value(estacao));
    q.Bind(QStringLiteral("DATA_HORA_INICIO"), DataType::DateTime, Value(inicio));
    q.Bind(QStringLiteral("OPERADOR"), DataType::String, Value(operador));
    // ORIGEM_PARADA records which program opened the stop: 1 for SaidaProducao, 0 for any other.
    q.Bind(QStringLiteral("ORIGEM_PARADA"), DataType::Float,
           Value(programa == TPrograma::SaidaProducao ? 1.0 : 0.0));
    q.ExecSQL();
    return p;
}

// Replaces the operator on the row whether or not the stop is still open, then mirrors it into the
// caller's Parada.
void ControleParadas::Adota(Parada& parada, const QString& operador) {
    Query q(&db_);
    q.SetSQL(
        QStringLiteral("UPDATE /*PRG# 4902*/ ZORVA_PCP.CONTROLE_PARADA_PRODUCAO SET OPERADOR = :OPERADOR"
                       " WHERE ID_CONTROLE_PARADA_PRODUCAO = :ID_CONTROLE_PARADA_PRODUCAO"));
    q.Bind(QStringLiteral("OPERADOR"), DataType::String, Value(operador));
    q.Bind(QStringLiteral("ID_CONTROLE_PARADA_PRODUCAO"), DataType::Float, Value(parada.id));
    q.ExecSQL();
    parada.operador = operador;
}

// The `DATA_HORA_FINAL IS NULL` condition closes a stop only once: a second call, or a stop
// already closed from another station, updates no row and returns false, leaving the first
// operator, end time and reason in place.
bool ControleParadas::Encerra(const Parada& parada, const QString& operador, const QDateTime& fim,
                              double idMotivo) {
    Query q(&db_);
    q.SetSQL(QStringLiteral(
        "UPDATE /*PRG# 4902*/ ZORVA_PCP.CONTROLE_PARADA_PRODUCAO SET OPERADOR = :OPERADOR,"
        " DATA_HORA_FINAL = :DATA_HORA_FINAL, ID_CATEGORIA_PARADA_MOTIVO = :ID_CATEGORIA_PARADA_MOTIVO"
        " WHERE ID_CONTROLE_PARADA_PRODUCAO = :ID_CONTROLE_PARADA_PRODUCAO AND DATA_HORA_FINAL IS NULL"));
    q.Bind(QStringLiteral("OPERADOR"), DataType::String, Value(operador));
    q.Bind(QStringLiteral("DATA_HORA_FINAL"), DataType::DateTime, Value(fim));
    q.Bind(QStringLiteral("ID_CATEGORIA_PARADA_MOTIVO"), DataType::Float, Value(idMotivo));
    q.Bind(QStringLiteral("ID_CONTROLE_PARADA_PRODUCAO"), DataType::Float, Value(parada.id));
    q.ExecSQL();
    return q.RowsAffected() > 0;
}

namespace {
// Opens the already prepared query and reads column 0 as the id and column 1 as the text of every
// row; an empty result gives an empty vector, so the caller must set the SQL and its binds first.
std::vector<Item> itens(Query& q) {
    q.Open();
    std::vector<Item> r;
    for (; !q.Eof(); q.Next()) r.push_back(Item{q.Fields(0).AsFloat(), q.Fields(1).AsString()});
    return r;
}
}  // namespace

// Sorting by description and then by id keeps categories with the same text in a fixed order.
std::vector<Item> ControleParadas::Categorias() {
    Query q(&db_);
    q.SetSQL(
        QStringLiteral("SELECT /*PRG# 4902*/ id_categoria_parada, descricao FROM zorva_pcp.categoria_parada"
                       " ORDER BY descricao, id_categoria_parada"));
    return itens(q);
}

// Only the reasons of the given category, in the same description-then-id order.
std::vector<Item> ControleParadas::Motivos(double idCategoria) {
    Query q(&db_);
    q.SetSQL(QStringLiteral(
        "SELECT /*PRG# 4902*/ id_categoria_parada_motivo, descricao FROM zorva_pcp.categoria_parada_motivo"
        " WHERE id_categoria_parada = :id_categoria_parada ORDER BY descricao, id_categoria_parada_motivo"));
    q.Bind(QStringLiteral("id_categoria_parada"), DataType::Float, Value(idCategoria));
    return itens(q);
}

}  // namespace RegrasParada
