#include "ExecucaoEtiqueta.h"

#include "DataModule.h"
#include "db/Database.h"
#include "db/Error.h"
#include "db/Query.h"

using zdb::Query;
using zdb::Value;

ExecucaoEtiqueta::ExecucaoEtiqueta(const TEtiqueta& etq) : etiqueta(etq) {
    dataBaseNameThread = etiqueta.dataBaseName.trimmed().isEmpty() ? QStringLiteral("data_base") : etiqueta.dataBaseName.trimmed();
}

zdb::Database& ExecucaoEtiqueta::Banco() {
    zdb::Database& db = ModuleDatabase();
    if (dataBaseNameThread.compare(db.DatabaseName(), Qt::CaseInsensitive) != 0)
        throw zdb::Error(QStringLiteral("Database '%1' not found").arg(dataBaseNameThread));
    return db;
}

void ExecucaoEtiqueta::CancelarEtiqueta(const QString& motivo) {
    zdb::Database& db = Banco();
    zdb::Connection& conn = db.connection();
    const double idGerado = etiqueta.idLoteEntradaGerado.toDouble();
    if (etiqueta.atualizaPrateleira) {
        Query q(&db);
        q.SetSQL(QStringList{QStringLiteral(" UPDATE /*PRG #8214*/ zorva_pcp.item_prateleira "),
                             QStringLiteral("    SET id_lote_entrada = null "),
                             QStringLiteral("  WHERE id_lote_entrada = :id_lote_entrada ")});
        q.ParamByName(QStringLiteral("id_lote_entrada")).SetAsFloat(idGerado);
        q.ExecSQL();
    }
    if (etiqueta.geraLoteEntrada) {
        // The box row goes while the session says why: the database records the cancelled print.
        zdb::Transaction t(conn);
        conn.setSessionVariable(QStringLiteral("pkg_lote_entrada.v_cancelando_impressao"), QStringLiteral("1"));
        conn.setSessionVariable(QStringLiteral("pkg_lote_entrada.v_motivo_nao_impressao"), motivo);
        try {
            Query del(&db);
            del.SetSQL(QStringLiteral("DELETE FROM zorva_pcp.lote_entrada WHERE id_lote_entrada = :id_lote_entrada"));
            del.ParamByName(QStringLiteral("id_lote_entrada")).SetAsFloat(idGerado);
            del.ExecSQL();
        } catch (...) {
            conn.setSessionVariable(QStringLiteral("pkg_lote_entrada.v_cancelando_impressao"), QStringLiteral("0"));
            throw;
        }
        conn.setSessionVariable(QStringLiteral("pkg_lote_entrada.v_cancelando_impressao"), QStringLiteral("0"));
        t.commit();
    }
    if (etiqueta.reprocessamento == 1) {
        zdb::Transaction t(conn);
        const double anterior = etiqueta.idLoteAnteriorRep.toDouble();
        Query up(&db);
        up.SetSQL(QStringLiteral("UPDATE ZORVA_PCP.LOTE_ENTRADA SET REPROCESSAMENTO = 0, CANCELADO = 0 "
                                 "WHERE ID_LOTE_ENTRADA = :id_lote_entrada"));
        up.ParamByName(QStringLiteral("id_lote_entrada")).SetAsFloat(anterior);
        up.ExecSQL();
        Query del(&db);
        del.SetSQL(QStringList{
            QStringLiteral("DELETE FROM zorva_pcp.conta_corrente_lote WHERE id_conta_corrente_lote = ("),
            QStringLiteral("  SELECT max(c.id_conta_corrente_lote) FROM zorva_pcp.conta_corrente_lote c"),
            QStringLiteral("   WHERE c.id_lote_entrada = :id_lote_entrada"),
            QStringLiteral("     AND c.data_criacao BETWEEN trunc(sysdate()) AND add_days(trunc(sysdate()), 0.99999))")});
        del.ParamByName(QStringLiteral("id_lote_entrada")).SetAsFloat(anterior);
        del.ExecSQL();
        t.commit();
    }
}

void ExecucaoEtiqueta::AtualizarRegistroAbate() {
    zdb::Database& db = Banco();
    const TEtiqueta e = etiqueta;
    auto bind = [&](Query& q) {
        q.ParamByName(QStringLiteral("CRACHA")).SetAsString(e.cracha);
        q.ParamByName(QStringLiteral("DATA_ABATE")).SetDataType(zdb::DataType::DateTime);
        q.ParamByName(QStringLiteral("DATA_ABATE")).SetValue(e.dataAbate.isNull() ? Value() : Value(QDateTime(e.dataAbate.toDateTime().date(), QTime(0, 0))));
        q.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetDataType(zdb::DataType::Float);
        q.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetValue(e.codigoEmpresa);
    };
    const QString onde = QStringLiteral(" WHERE SUBSTR(CRACHA,1,4) = SUBSTR(:CRACHA,1,4) AND DATA_ABATE = :DATA_ABATE "
                                        "AND CODIGO_EMPRESA = :CODIGO_EMPRESA");
    zdb::Transaction t(db);
    if (e.seta2ViaImpressa) {
        Query q(&db);
        q.SetSQL(QStringLiteral("UPDATE ZORVA_PEC.REGISTRO_ABATE SET SEGUNDA_VIA = 1, USUARIO_SEGUNDA_VIA = TRIM(user_name())") +
                 onde + QStringLiteral(" AND NVL(IMPRIMIU,0) = 1"));
        bind(q);
        q.ExecSQL();
        if (q.RowsAffected() == 0) {
            Query p(&db);
            p.SetSQL(QStringLiteral("UPDATE ZORVA_PEC.REGISTRO_ABATE SET IMPRIMIU = 1") + onde);
            bind(p);
            p.ExecSQL();
        }
    } else {
        Query q(&db);
        q.SetSQL(QStringLiteral("UPDATE ZORVA_PEC.REGISTRO_ABATE SET IMPRIMIU = 1") + onde);
        bind(q);
        q.ExecSQL();
    }
    t.commit();
}
