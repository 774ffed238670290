/*
 * Runs the database side of one label run. The constructor fixes which database the run may use
 * and drops a box id the run did not generate. Banco hands out the module's database only when its
 * name matches, and CancelarEtiqueta undoes a recorded box in one transaction. InsistirNoBanco
 * repeats a step while the connection is failing, with pauses growing from 250 ms to 4 s, and
 * CancelarCaixaPendente uses it so that a box written without its label is cancelled once the
 * database answers again. AtualizarRegistroAbate marks the slaughter record of the tag as printed,
 * or as a second copy.
 */
#include "ExecucaoEtiqueta.h"

#include "ConexaoBanco.h"
#include "DataModule.h"
#include "Settings.h"
#include "db/Database.h"
#include "db/Error.h"
#include "db/Query.h"

#include <QDebug>

#include <chrono>
#include <thread>

using zdb::Query;
using zdb::Value;

ExecucaoEtiqueta::ExecucaoEtiqueta(const TEtiqueta& etq) : etiqueta(etq) {
    // Only a box this run writes is ever cancelled by it.
    if (!etiqueta.geraLoteEntrada) etiqueta.idLoteEntradaGerado = Value();
    // A name made only of spaces counts as empty, so "  " becomes data_base; any other name is
    // kept trimmed.
    dataBaseNameThread = etiqueta.dataBaseName.trimmed().isEmpty() ? QStringLiteral("data_base")
                                                                   : etiqueta.dataBaseName.trimmed();
}

// The run's name is compared with the module database's name without regard to case, so
// "DATA_BASE" matches "data_base". Any other name throws instead of running the run's queries
// against that database.
zdb::Database& ExecucaoEtiqueta::Banco() {
    zdb::Database& db = ModuleDatabase();
    if (dataBaseNameThread.compare(db.DatabaseName(), Qt::CaseInsensitive) != 0)
        throw zdb::Error(QStringLiteral("Database '%1' not found").arg(dataBaseNameThread));
    return db;
}

void ExecucaoEtiqueta::CancelarEtiqueta(const QString& motivo) {
    zdb::Database& db = Banco();
    zdb::Connection& conn = db.connection();
    const Value idGerado = etiqueta.idLoteEntradaGerado;
    // Each statement here binds the box id as a Float under the one parameter name, so every SQL
    // text passed in must use :id_lote_entrada. Each call prepares and executes a fresh query
    // inside the open transaction.
    auto porCaixa = [&](const QString& sql, const Value& id) {
        Query q(&db);
        q.SetSQL(sql);
        q.ParamByName(QStringLiteral("id_lote_entrada")).SetDataType(zdb::DataType::Float);
        q.ParamByName(QStringLiteral("id_lote_entrada")).SetValue(id);
        q.ExecSQL();
    };
    // caixaPendente and reprocessamentoGravado are cleared only after the commit. An exception
    // thrown before that leaves them set, so a later attempt repeats the whole cancellation.
    zdb::Transaction t(conn);
    // The side rows are cleared before the box row itself is deleted further down.
    if (!idGerado.isNull()) {
        // The box's side rows go with it.
        porCaixa(QStringLiteral(
                     " UPDATE /*PRG #8214*/ zorva_pcp.item_prateleira \n    SET id_lote_entrada = null \n"
                     "  WHERE id_lote_entrada = :id_lote_entrada "),
                 idGerado);
        porCaixa(
            QStringLiteral(
                "DELETE FROM zorva_pcp.lote_entrada_lote_abate WHERE id_lote_entrada = :id_lote_entrada"),
            idGerado);
        porCaixa(QStringLiteral("UPDATE zorva_pcp.etiqueta_interna SET id_lote_entrada = NULL WHERE "
                                "id_lote_entrada = :id_lote_entrada"),
                 idGerado);
        porCaixa(QStringLiteral(
                     "DELETE FROM zorva_pcp.producao_automatica WHERE id_lote_entrada = :id_lote_entrada"),
                 idGerado);
    }
    // The box row is deleted only when this run generates boxes and holds a generated id. The
    // constructor already nulls the id otherwise.
    if (etiqueta.geraLoteEntrada && !idGerado.isNull()) {
        // The box row goes while the session says why: the database records the cancelled print.
        conn.setSessionVariable(QStringLiteral("pkg_lote_entrada.v_cancelando_impressao"),
                                QStringLiteral("1"));
        conn.setSessionVariable(QStringLiteral("pkg_lote_entrada.v_motivo_nao_impressao"), motivo);
        try {
            porCaixa(
                QStringLiteral("DELETE FROM zorva_pcp.lote_entrada WHERE id_lote_entrada = :id_lote_entrada"),
                idGerado);
        } catch (...) {
            // The database's own error goes on; putting the flag back must not replace it (on an aborted
            // transaction it would fail too, and the rollback restores it there).
            try {
                conn.setSessionVariable(QStringLiteral("pkg_lote_entrada.v_cancelando_impressao"),
                                        QStringLiteral("0"));
            } catch (...) {
            }
            throw;
        }
        // Once the delete has succeeded the flag is put back to "0", so it covers only that delete
        // within this session.
        conn.setSessionVariable(QStringLiteral("pkg_lote_entrada.v_cancelando_impressao"),
                                QStringLiteral("0"));
    }
    // This runs only when the current box actually recorded a reprocessing. It is keyed on the
    // earlier box's id, idLoteAnteriorRep, not on the current box.
    if (etiqueta.reprocessamento == 1 && reprocessamentoGravado) {
        // The earlier box gets its state back and loses today's last ledger entry.
        const Value anterior = etiqueta.idLoteAnteriorRep;
        porCaixa(QStringLiteral("UPDATE ZORVA_PCP.LOTE_ENTRADA SET REPROCESSAMENTO = 0, CANCELADO = 0 "
                                "WHERE ID_LOTE_ENTRADA = :id_lote_entrada"),
                 anterior);
        // The subquery takes the highest ledger id of the earlier box among the entries created
        // from today's midnight to just under a day later. Only that one row is deleted; older
        // entries stay.
        porCaixa(
            QStringLiteral(
                "DELETE FROM zorva_pcp.conta_corrente_lote WHERE id_conta_corrente_lote = (\n"
                "  SELECT max(c.id_conta_corrente_lote) FROM zorva_pcp.conta_corrente_lote c\n"
                "   WHERE c.id_lote_entrada = :id_lote_entrada\n"
                "     AND c.data_criacao BETWEEN trunc(sysdate()) AND add_days(trunc(sysdate()), 0.99999))"),
            anterior);
    }
    t.commit();
    caixaPendente = false;
    reprocessamentoGravado = false;
}

// When database/wait_ms is not set, the run waits 120000 ms, that is two minutes.
int ExecucaoEtiqueta::EsperaBancoMs() {
    return Settings::intValue(QStringLiteral("database/wait_ms"), 120000);
}

// The step always runs at least once, even with limiteMs 0, because the deadline is only checked
// after a failed try. Pauses go 250, 500, 1000, 2000, 4000, 4000 ms and so on. Errors that
// ConexaoBanco::Falha does not recognise are rethrown at once. Recognised ones go to
// ConexaoBanco::Perdida before the deadline check.
bool ExecucaoEtiqueta::InsistirNoBanco(const std::function<void()>& tentar, int limiteMs) {
    const auto fim = std::chrono::steady_clock::now() + std::chrono::milliseconds(limiteMs);
    int pausaMs = 250;
    for (;;) {
        try {
            tentar();
            return true;
        } catch (const std::exception& ex) {
            if (!ConexaoBanco::Falha(ex)) throw;
            ConexaoBanco::Perdida(ex);
            if (std::chrono::steady_clock::now() >= fim) return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(pausaMs));
        pausaMs = std::min(pausaMs * 2, 4000);
    }
}

// When the retries run out, a connection-style error is thrown on purpose, so that the catch below
// logs and shows it like any other std::exception.
void ExecucaoEtiqueta::CancelarCaixaPendente(const QString& motivo) {
    if (!caixaPendente) return;
    try {
        // A box recorded without its label never stays: with the database out of reach, the cancellation
        // waits for it to answer again.
        if (!InsistirNoBanco([&] { CancelarEtiqueta(motivo); }, EsperaBancoMs()))
            throw zdb::Error(ConexaoBanco::MensagemIndisponivel(), QStringLiteral("08001"));
    } catch (const std::exception& ex) {
        qWarning("box %s could not be cancelled (%s): %s", qPrintable(etiqueta.numeroCaixa),
                 qPrintable(motivo), ex.what());
        // Font size 12 with the error sound. Where the message appears depends on the subclass's
        // MostrarMensagem.
        MostrarMensagem(QStringLiteral("Não foi possível cancelar a caixa ") + etiqueta.numeroCaixa +
                            QStringLiteral(" sem etiqueta impressa!\r") + zdb::errorText(ex),
                        12, true);
    }
}

void ExecucaoEtiqueta::AtualizarRegistroAbate() {
    zdb::Database& db = Banco();
    const TEtiqueta e = etiqueta;
    auto bind = [&](Query& q) {
        q.ParamByName(QStringLiteral("CRACHA")).SetAsString(e.cracha);
        q.ParamByName(QStringLiteral("DATA_ABATE")).SetDataType(zdb::DataType::DateTime);
        // The slaughter date is bound as that day's midnight, so a value at 14:30 binds as 00:00
        // of the same day. A null date stays null, and "DATA_ABATE = null" matches no row.
        q.ParamByName(QStringLiteral("DATA_ABATE"))
            .SetValue(e.dataAbate.isNull() ? Value()
                                           : Value(QDateTime(e.dataAbate.toDateTime().date(), QTime(0, 0))));
        q.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetDataType(zdb::DataType::Float);
        q.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetValue(e.codigoEmpresa);
    };
    // The tag matches on the first four characters of CRACHA only, together with the same day and
    // company. Every record sharing that prefix on that day is updated.
    const QString onde = QStringLiteral(
        " WHERE SUBSTR(CRACHA,1,4) = SUBSTR(:CRACHA,1,4) AND DATA_ABATE = :DATA_ABATE "
        "AND CODIGO_EMPRESA = :CODIGO_EMPRESA");
    zdb::Transaction t(db);
    // For a second copy, SEGUNDA_VIA is set only on records already printed. When none of them was
    // printed yet, the label counts as the first print and IMPRIMIU is set instead.
    if (e.seta2ViaImpressa) {
        Query q(&db);
        q.SetSQL(QStringLiteral("UPDATE ZORVA_PEC.REGISTRO_ABATE SET SEGUNDA_VIA = 1, USUARIO_SEGUNDA_VIA = "
                                "TRIM(user_name())") +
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
    // The update or updates of this method are committed together.
    t.commit();
}
