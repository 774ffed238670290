// Stored routines of the plant database for the embedded backend. Each does what its PostgreSQL twin in
// the migrations does; tests run both.

#include "PlantDb.h"

#include "db/Connection.h"
#include "db/Error.h"
#include "db/Routines.h"

#include <mutex>

namespace plantdb {

namespace {

using zdb::Connection;
using zdb::Value;

Value setEmpresa(Connection& c, const std::vector<Value>& a) {
    c.setSessionVariable(QStringLiteral("empresa"), a.at(0).isNull() ? QString() : a.at(0).toString());
    return {};
}

Value getEmpresa(Connection& c, const std::vector<Value>&) {
    const QString v = c.sessionVariable(QStringLiteral("empresa"));
    if (v.isEmpty()) return {};
    return Value(v).toDouble() == static_cast<double>(Value(v).toInt()) ? Value(Value(v).toInt()) : Value(Value(v).toDouble());
}

Value setNlsParameters(Connection&, const std::vector<Value>&) { return {}; }

Value mensagemErro(Connection& c, const std::vector<Value>& a) {
    const QString raw = a.at(0).toString();
    const auto r = c.execute(QStringLiteral("SELECT padrao, mensagem FROM zorva.mensagem_erro ORDER BY id_mensagem_erro"), {});
    for (const auto& row : r.rows) {
        const QString pattern = row[0].toString();
        if (!pattern.isEmpty() && raw.contains(pattern)) return row[1];
    }
    return a.at(0).isNull() ? Value() : Value(raw);
}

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

Value setarDataUtilizacao(Connection& c, const std::vector<Value>& a) {
    c.execute(QStringLiteral("UPDATE zorva_ven.layout_exp SET data_utilizacao = sysdate() WHERE id_layout_exp = ?1"),
              {Value(a.at(0).toDouble())});
    return {};
}

}  // namespace

void registerSqliteRoutines() {
    static std::once_flag once;
    std::call_once(once, [] {
        auto reg = [](const char* name, zdb::Routine fn, int args, bool sql, bool deterministic = false) {
            zdb::registerRoutine(QString::fromLatin1(name), zdb::RoutineInfo{std::move(fn), args, sql, deterministic});
        };
        reg("zorva.pkg_zorva__set_empresa", setEmpresa, 1, true);
        reg("zorva.pkg_zorva__get_empresa", getEmpresa, 0, true);
        reg("zorva.set_nls_parameters", setNlsParameters, 0, true);
        reg("zorva.pkg_erro__mensagem_erro", mensagemErro, 1, true);
        reg("zorva.permissao_empresa", permissaoEmpresa, 1, true);
        reg("zorva_ven.pkg_layout_exp__setar_data_utilizacao", setarDataUtilizacao, 1, true);
    });
}

}  // namespace plantdb
