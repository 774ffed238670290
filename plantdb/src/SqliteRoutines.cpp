// Stored routines of the plant database for the embedded backend. Each does what its PostgreSQL twin in
// the migrations does; tests run both.

#include "PlantDb.h"

#include "db/Connection.h"
#include "db/Error.h"
#include "db/Routines.h"

#include <QDateTime>

#include <mutex>

namespace plantdb {

namespace {

using zdb::Connection;
using zdb::Value;

// Stores the first argument as the connection's session variable; a null argument stores an empty
// string, which getEmpresa then reports as null.
Value setEmpresa(Connection& c, const std::vector<Value>& a) {
    c.setSessionVariable(QStringLiteral("empresa"), a.at(0).isNull() ? QString() : a.at(0).toString());
    return {};
}

Value getEmpresa(Connection& c, const std::vector<Value>&) {
    const QString v = c.sessionVariable(QStringLiteral("empresa"));
    if (v.isEmpty()) return {};
    // Returns an integer Value when the stored text is a whole number and a double otherwise: "12"
    // gives the integer 12, "12.5" gives the double 12.5.
    return Value(v).toDouble() == static_cast<double>(Value(v).toInt()) ? Value(Value(v).toInt()) : Value(Value(v).toDouble());
}

// Takes no arguments and has no effect: it returns null and touches neither the connection nor any
// table.
Value setNlsParameters(Connection&, const std::vector<Value>&) { return {}; }

// Scans the patterns in id order and returns the message of the first non-empty pattern found
// anywhere inside the error text. With no match the text itself comes back, or null when the
// argument was null.
Value mensagemErro(Connection& c, const std::vector<Value>& a) {
    const QString raw = a.at(0).toString();
    const auto r = c.execute(QStringLiteral("SELECT padrao, mensagem FROM zorva.mensagem_erro ORDER BY id_mensagem_erro"), {});
    for (const auto& row : r.rows) {
        const QString pattern = row[0].toString();
        if (!pattern.isEmpty() && raw.contains(pattern)) return row[1];
    }
    return a.at(0).isNull() ? Value() : Value(raw);
}

// Returns 1 or 0. A null argument, or a code absent from the empresa table, gives 0. Otherwise a
// user with no rows in the permission table is allowed every code, and a user with rows only the
// codes listed. Example: 3 rows with 1 matching gives 1; 3 rows with none matching gives 0; 0 rows
// gives 1.
Value permissaoEmpresa(Connection& c, const std::vector<Value>& a) {
    if (a.at(0).isNull()) return Value(0);
    const Value empresa(a.at(0).toDouble());
    const auto exists =
        c.execute(QStringLiteral("SELECT count(*) FROM zorva_fis.empresa WHERE codigo_empresa = ?1"), {empresa});
    if (exists.rows.at(0).at(0).toInt() == 0) return Value(0);
    const auto rows = c.execute(
        QStringLiteral("SELECT count(*), sum(CASE WHEN codigo_empresa = ?2 THEN 1 ELSE 0 END) "
                       "FROM zorva.permissao_empresa_usuario WHERE username = ?1"),
        {Value(c.userName()), empresa});
    const qint64 total = rows.rows.at(0).at(0).toInt();
    const qint64 mine = rows.rows.at(0).at(1).toInt();
    return Value(total == 0 || mine > 0 ? 1 : 0);
}

// Stamps the layout row's usage time and adds 1 to its usage count, counting from 0 when the count
// is null. An unknown id updates nothing and raises no error.
Value setarDataUtilizacao(Connection& c, const std::vector<Value>& a) {
    c.execute(QStringLiteral("UPDATE zorva_ven.layout_exp SET data_utilizacao = sysdate(), "
                             "qtde_utilizacao = coalesce(qtde_utilizacao, 0) + 1 WHERE id_layout_exp = ?1"),
              {Value(a.at(0).toDouble())});
    return {};
}

// Binds the six arguments in order to the six columns without checking them. Rows stay pending
// until gravaInconsistencia copies them and zeraInconsistencia deletes them.
Value registrarInconsistencia(Connection& c, const std::vector<Value>& a) {
    c.execute(QStringLiteral("INSERT INTO zorva_fis.inconsistencia_pendente (codigo_empresa, data, chave, especie, "
                             "documento, descricao_erro) VALUES (?1, ?2, ?3, ?4, ?5, ?6)"),
              {a.at(0), a.at(1), a.at(2), a.at(3), a.at(4), a.at(5)});
    return {};
}

// Copies every pending row without removing it, so two calls before zeraInconsistencia insert the
// same rows twice.
Value gravaInconsistencia(Connection& c, const std::vector<Value>&) {
    c.execute(QStringLiteral("INSERT INTO zorva_fis.inconsistencia_contabilizacao (codigo_empresa, data, chave, especie, "
                             "documento, descricao_erro) SELECT codigo_empresa, data, chave, especie, documento, "
                             "descricao_erro FROM zorva_fis.inconsistencia_pendente"),
              {});
    return {};
}

// Deletes every pending row; the statement has no filter.
Value zeraInconsistencia(Connection& c, const std::vector<Value>&) {
    c.execute(QStringLiteral("DELETE FROM zorva_fis.inconsistencia_pendente"), {});
    return {};
}

Value setarPortaSerialBalanca(Connection& c, const std::vector<Value>& a) {
    Value porta;
    // A null port stays null; any other value is bound as text.
    if (!a.at(1).isNull()) porta = Value(a.at(1).toString());
    c.execute(QStringLiteral("UPDATE zorva_pcp.parametro_balanca_item SET porta = ?2 WHERE id_parametro_balanca_item = ?1"),
              {a.at(0), porta});
    return {};
}

// Builds the 19 bound values: ?1 a fresh sequence id, ?2 to ?18 the 17 arguments in order, and ?19
// the connection's user. Reading v[17] needs at least 17 arguments.
Value contaCorrenteIncluir(Connection& c, const std::vector<Value>& a) {
    const double id = c.nextSequenceValue(QStringLiteral("zorva_pcp.sq_conta_corrente_lote"));
    std::vector<Value> v;
    v.reserve(19);
    v.emplace_back(id);
    for (const Value& x : a) v.push_back(x);
    // v[17] is the 17th argument, bound as ?18 to the estorno column; a null there is stored as 0.
    if (v[17].isNull()) v[17] = Value(qint64(0));
    v.emplace_back(c.userName());
    c.execute(QStringLiteral(
                  "INSERT INTO zorva_pcp.conta_corrente_lote (id_conta_corrente_lote, id_lote_entrada, id_item_pedido_lote, "
                  "id_item_nota_fiscal, id_item_lote_devolucao, id_pallet, id_item_recepcao_produto, sequencial_produto, "
                  "codigo_almoxarifado, numero_caixa, data_producao, peso, id_lote_origem, tipo_movimento, "
                  "especie_movimento, observacao, entrada_saida, estorno, data_criacao, usuario_criacao) "
                  "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, sysdate(), ?19)"),
              v);
    return {};
}

// The checks run in order (missing row, estorno already 1, expedido already 1), and each throws
// zdb::Error with the row untouched. Only when all pass is the row flagged, stamped with the
// second argument as its motive, and detached from its pallet.
Value estornaLoteEntrada(Connection& c, const std::vector<Value>& a) {
    const Value id(a.at(0).toDouble());
    const auto r = c.execute(QStringLiteral("SELECT estorno, expedido FROM zorva_pcp.lote_entrada WHERE id_lote_entrada = ?1"), {id});
    if (r.rows.empty()) throw zdb::Error(QStringLiteral("Etiqueta não encontrada!"));
    if (r.rows[0][0].toInt() == 1) throw zdb::Error(QStringLiteral("Etiqueta já estornada!"));
    if (r.rows[0][1].toInt() == 1) throw zdb::Error(QStringLiteral("Etiqueta já expedida! Não é possível estornar."));
    c.execute(QStringLiteral("UPDATE zorva_pcp.lote_entrada SET estorno = 1, cancelado = 1, id_motivo_estorno = ?2, "
                             "data_estorno = sysdate(), usuario_estorno = user_name(), id_pallet = NULL "
                             "WHERE id_lote_entrada = ?1"),
              {id, a.at(1)});
    return {};
}

Value apagarProcessosFabricacao(Connection& c, const std::vector<Value>& a) {
    // An id with no process rows deletes nothing and raises no error.
    c.execute(QStringLiteral("DELETE FROM zorva_pcp.lote_entrada_processo WHERE id_lote_entrada = ?1"), {Value(a.at(0).toDouble())});
    return {};
}

Value visualizaOpTurno(Connection& c, const std::vector<Value>& a) {
    const auto r = c.execute(
        QStringLiteral("SELECT t.hora_inicio, t.hora_fim FROM zorva_pcp.tabela_pcp_turno tt "
                       "JOIN zorva_pcp.turno t ON t.id_turno = tt.id_turno WHERE tt.id_tabela_pcp = ?1"),
        {Value(a.at(0).toDouble())});
    // With no shift linked to the table the answer is 1, so an unscheduled table counts as always
    // visible.
    if (r.rows.empty()) return Value(1);
    const QString agora = QDateTime::currentDateTime().toString(QStringLiteral("HH:mm"));
    for (const auto& row : r.rows) {
        const QString ini = row[0].toString(), fim = row[1].toString();
        // Times are compared as text, so stored values must sort like "HH:mm". A shift whose start
        // is after its end crosses midnight: 22:00 to 06:00 contains 23:30 and 05:59 but not
        // 06:00.
        const bool dentro = ini <= fim ? (agora >= ini && agora < fim) : (agora >= ini || agora < fim);
        if (dentro) return Value(1);
    }
    return Value(0);
}

// Returns the situacao of the newest open history row (data_fim null), with ties on data_inicio
// broken by the higher id; null when no row is open.
Value situacaoHistorico(Connection& c, const std::vector<Value>& a) {
    const auto r = c.execute(QStringLiteral("SELECT situacao FROM zorva_pcp.historico_horas_tabela_pcp "
                                            "WHERE id_tabela_pcp = ?1 AND data_fim IS NULL "
                                            "ORDER BY data_inicio DESC, id_historico_horas_tabela_pcp DESC LIMIT 1"),
                             {Value(a.at(0).toDouble())});
    return r.rows.empty() ? Value() : r.rows[0][0];
}

// A missing table gives null and a set data_encerramento gives Encerrada before the history is
// read. Otherwise the open history's situacao maps A or S to Iniciada, P to Parada, and anything
// else, null included, to Não Iniciada.
Value situacaoTabelaPcp(Connection& c, const std::vector<Value>& a) {
    const auto r = c.execute(QStringLiteral("SELECT data_encerramento FROM zorva_pcp.tabela_pcp WHERE id_tabela_pcp = ?1"),
                             {Value(a.at(0).toDouble())});
    if (r.rows.empty()) return {};
    if (!r.rows[0][0].isNull()) return Value(QStringLiteral("Encerrada"));
    // Passes the same argument vector on, so both routines read the table id from position 0.
    const QString h = situacaoHistorico(c, a).toString();
    if (h == u"A" || h == u"S") return Value(QStringLiteral("Iniciada"));
    if (h == u"P") return Value(QStringLiteral("Parada"));
    return Value(QStringLiteral("Não Iniciada"));
}

Value encerraOrdemProducao(Connection& c, const std::vector<Value>& a) {
    const Value id(a.at(0).toDouble());
    const auto r = c.execute(QStringLiteral("SELECT count(*), sum(CASE WHEN coalesce(situacao, 'A') NOT IN ('C', 'P') "
                                            "THEN 1 ELSE 0 END) FROM zorva_pcp.item_tabela_pcp WHERE id_tabela_pcp = ?1"),
                             {id});
    // Closes the order only when it has at least one item and every item's situacao, null counted
    // as A, is C or P; otherwise it returns with nothing changed.
    if (r.rows[0][0].toInt() == 0 || r.rows[0][1].toInt() > 0) return {};
    // Sets situacao E and the close date, skipping a table already closed, then ends every open
    // history row of that table.
    c.execute(QStringLiteral("UPDATE zorva_pcp.tabela_pcp SET situacao = 'E', data_encerramento = sysdate() "
                             "WHERE id_tabela_pcp = ?1 AND data_encerramento IS NULL"),
              {id});
    c.execute(QStringLiteral("UPDATE zorva_pcp.historico_horas_tabela_pcp SET data_fim = sysdate() "
                             "WHERE id_tabela_pcp = ?1 AND data_fim IS NULL"),
              {id});
    return {};
}

Value pesoBrutoProduto(Connection& c, const std::vector<Value>& a) {
    const auto r = c.execute(QStringLiteral("SELECT e.peso, p.utiliza_embalagem_plastica, p.peso_embalagem_plastica "
                                            "FROM zorva_ven.produto p LEFT JOIN zorva_ven.embalagem e "
                                            "ON e.id_embalagem = p.id_embalagem WHERE p.sequencial_produto = ?1"),
                             {Value(a.at(0).toDouble())});
    if (r.rows.empty()) return {};
    const auto& row = r.rows[0];
    // Gross weight is arg1 + arg3 × the embalagem weight + arg4, plus arg2 ×
    // peso_embalagem_plastica when the product's flag is 1. Example: 10 + 2 × 0.5 + 1 = 12; with
    // the flag set, arg2 3 and a weight of 0.1, 12.3. An unknown product returns null.
    double peso = a.at(1).toDouble() + a.at(3).toDouble() * row[0].toDouble() + a.at(4).toDouble();
    if (row[1].toInt() == 1) peso += a.at(2).toDouble() * row[2].toDouble();
    return Value(peso);
}

Value alocarPallet(Connection& c, const std::vector<Value>& a) {
    const auto r = c.execute(QStringLiteral("UPDATE zorva_pcp.pallet SET id_endereco_almoxarifado = ?2, id_camara = ?3, "
                                            "data_alocacao = sysdate(), usuario_alocacao = user_name() WHERE id_pallet = ?1"),
                             {Value(a.at(0).toDouble()), a.at(1), a.at(2)});
    // rowsAffected is the only existence check: an unknown pallet id throws zdb::Error naming the
    // id, and nothing is changed.
    if (r.rowsAffected == 0) throw zdb::Error(QStringLiteral("Pallet %1 não encontrado!").arg(a.at(0).toString()));
    return {};
}

}  // namespace

void registerSqliteRoutines() {
    static std::once_flag once;
    // call_once makes repeated or concurrent calls register the routines a single time.
    std::call_once(once, [] {
        // Each entry gives the name, the function, the argument count and the sql flag; every
        // entry here leaves deterministic false.
        auto reg = [](const char* name, zdb::Routine fn, int args, bool sql, bool deterministic = false) {
            zdb::registerRoutine(QString::fromLatin1(name), zdb::RoutineInfo{std::move(fn), args, sql, deterministic});
        };
        reg("zorva.pkg_zorva__set_empresa", setEmpresa, 1, true);
        reg("zorva.pkg_zorva__get_empresa", getEmpresa, 0, true);
        reg("zorva.set_nls_parameters", setNlsParameters, 0, true);
        reg("zorva.pkg_erro__mensagem_erro", mensagemErro, 1, true);
        reg("zorva.permissao_empresa", permissaoEmpresa, 1, true);
        reg("zorva_ven.pkg_layout_exp__setar_data_utilizacao", setarDataUtilizacao, 1, true);
        reg("zorva_fis.pkg_inconsistencia_contabil__registrar", registrarInconsistencia, 6, true);
        reg("zorva_fis.pkg_inconsistencia_contabil__grava_inconsistencia", gravaInconsistencia, 0, true);
        reg("zorva_fis.pkg_inconsistencia_contabil__zera_inconsistencia", zeraInconsistencia, 0, true);
        reg("zorva_pcp.pkg_parametro_balanca_item__setar_porta_serial_balanca", setarPortaSerialBalanca, 2, true);
        reg("zorva_pcp.pkg_conta_corrente_lote__incluir", contaCorrenteIncluir, 17, true);
        reg("zorva_pcp.pkg_lote_entrada__estorna_lote_entrada", estornaLoteEntrada, 2, true);
        reg("zorva_pcp.pkg_lote_entrada__apagar_processos_fabricacao", apagarProcessosFabricacao, 1, true);
        reg("zorva_pcp.pkg_linha_producao__visualizaopturno", visualizaOpTurno, 3, true);
        reg("zorva_pcp.pkg_historico_horas_tabela_pcp__situacao_historico", situacaoHistorico, 1, true);
        reg("zorva_pcp.pkg_historico_horas_tabela_pcp__situacao_tabela_pcp", situacaoTabelaPcp, 1, true);
        reg("zorva_pcp.pkg_tabela_pcp__encerra_ordem_producao", encerraOrdemProducao, 1, true);
        reg("zorva_ven.peso_bruto_produto", pesoBrutoProduto, 5, true);
        reg("zorva_pcp.pkg_pallet__alocar_pallet", alocarPallet, 3, true);
    });
}

}  // namespace plantdb
