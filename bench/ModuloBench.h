#pragma once

// What the module's benchmarks share: the module loaded on a fresh plant database of either backend, this
// station's scale parameters, and percentiles of the times measured.

#include "PlantDbTest.h"

#include "DataModule.h"
#include "Module.h"
#include "Sessao.h"
#include "db/Query.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace bench {

// False (and the benchmark skipped) when it asks for the server and none runs.
inline bool backendDisponivel(benchmark::State& state, zdb::Backend backend) {
    if (backend == zdb::Backend::PostgreSQL && !testsupport::postgresAvailable()) {
        state.SkipWithError("no PostgreSQL server (run scripts/bench)");
        return false;
    }
    return true;
}

// The q-th quantile (0..1) of the times, by the nearest lower rank; 0 without times.
inline double percentil(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(q * static_cast<double>(v.size() - 1))];
}

// The module loaded on a fresh plant database, working for company 1, and unloaded at the end. With
// `comoNoLogin` the data module also holds the connection's parameters as a login gives them (no password).
class ModuloNaBase {
public:
    explicit ModuloNaBase(zdb::Backend backend, bool comoNoLogin = false) : db(backend), conn(db.connect()) {
        Module::Load();
        if (comoNoLogin) {
            zdb::ConnectionParams p = db.params();
            p.password.clear();
            DataModule_Library->Database1.SetParams(p.toList(false));
        }
        DataModule_Library->Database1.AttachHandle(conn.get());
        DataModule_Library->SetEmpresa(1);
    }
    ~ModuloNaBase() { Module::Unload(); }
    ModuloNaBase(const ModuloNaBase&) = delete;
    ModuloNaBase& operator=(const ModuloNaBase&) = delete;

    // This station's scale parameters (printer port 1 at 127.0.0.1:9100) and one default scale, the item
    // 501 of parameters 50 on scale 1 at `porta`, with the further columns given (a leading comma) and
    // their values (":name" binds filled by `liga`).
    template <typename Liga>
    void balancaDaEstacao(const QString& porta, const QString& colunas, const QString& valores, Liga liga) {
        // Station settings are the owner's to write.
        auto dono = db.connectOwner();
        zdb::Database banco(QStringLiteral("Dono"));
        banco.AttachHandle(dono.get());
        zdb::Query q(&banco);
        q.SetSQL(QStringLiteral(
            "INSERT INTO zorva_pcp.parametro_balanca (id_parametro_balanca, codigo_empresa, estacao, "
            "porta_impressora_1) VALUES (50, 1, :estacao, '127.0.0.1:9100')"));
        q.ParamByName(QStringLiteral("estacao")).SetAsString(NomeEstacao());
        q.ExecSQL();
        zdb::Query i(&banco);
        i.SetSQL(QStringLiteral("INSERT INTO zorva_pcp.parametro_balanca_item (id_parametro_balanca_item, "
                                "id_parametro_balanca, id_balanca, porta, padrao") +
                 colunas + QStringLiteral(") VALUES (501, 50, 1, :porta, 1") + valores + u')');
        i.ParamByName(QStringLiteral("porta")).SetAsString(porta);
        liga(i);
        i.ExecSQL();
    }
    void balancaDaEstacao(const QString& porta) {
        balancaDaEstacao(porta, QString(), QString(), [](zdb::Query&) {});
    }

    testsupport::FreshPlantDb db;
    std::unique_ptr<zdb::Connection> conn;
};

}  // namespace bench
