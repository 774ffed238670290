// The plant database's stored routines: the same arguments and results on both backends.

#include "PlantDbTest.h"

#include "db/Error.h"
#include "db/Query.h"

using testsupport::BothBackends;
using zdb::Query;
using zdb::Value;

// Fixture for the routine tests, run once per backend. It reaches the database in three ways: as
// the station through database(), as the owner through dono_, and by routine call through conn().
// The station cannot write everything a test needs, so setup rows that only the owner may write go
// through comoDono.
class Routines : public BothBackends {
protected:
    // Opens the query, binds each name, and returns column 0 of the first row. An empty result
    // gives a null Value, so "no row" and "NULL" read the same to callers. Any further rows are
    // ignored.
    Value one(const QString& sql, const std::vector<std::pair<QString, Value>>& binds = {}) {
        Query q(&database());
        q.SetSQL(sql);
        for (const auto& [n, v] : binds) q.ParamByName(n).SetValue(v);
        q.Open();
        return q.IsEmpty() ? Value() : q.Fields(0).GetValue();
    }
    // A statement of the station (the routines run as the station that calls them).
    void exec(const QString& sql, const std::vector<std::pair<QString, Value>>& binds = {}) {
        // Shares run() with comoDono, so only the Database differs, here the station's.
        run(database(), sql, binds);
    }
    // What the test prepares and a station may not write: as the owner.
    void comoDono(const QString& sql, const std::vector<std::pair<QString, Value>>& binds = {}) {
        // dono_ is built on the first owner statement and attached to owner()'s handle. Later
        // calls in the same test reuse that one Database.
        if (!dono_) {
            dono_ = std::make_unique<zdb::Database>();
            dono_->AttachHandle(&owner());
        }
        run(*dono_, sql, binds);
    }
    void TearDown() override {
        // dono_ wraps owner()'s handle, so it is dropped here before the base TearDown rather than
        // left for the fixture's destructor.
        dono_.reset();
        BothBackends::TearDown();
    }
    // Positional arguments, in the routine's parameter order. The tests catch refusals from it as
    // zdb::Error.
    Value call(const QString& name, const std::vector<Value>& args) { return conn().callRoutine(name, args); }
    // Binds by name and executes without reading a result. exec and comoDono both use it, with
    // different Database objects.
    static void run(zdb::Database& d, const QString& sql,
                    const std::vector<std::pair<QString, Value>>& binds) {
        Query q(&d);
        q.SetSQL(sql);
        for (const auto& [n, v] : binds) q.ParamByName(n).SetValue(v);
        q.ExecSQL();
    }
    // Null until comoDono first runs; reset in TearDown.
    std::unique_ptr<zdb::Database> dono_;
    // Inserts a box as the station. Only the id and box number vary; product 1, weight 20.5, order
    // 101 and the terminal are fixed for every box.
    void novaCaixa(int id, const QString& numero) {
        exec(QStringLiteral("INSERT INTO zorva_pcp.lote_entrada (id_lote_entrada, numero_caixa, sequencial_produto, peso, "
                            "id_tabela_pcp, nome_terminal) VALUES (:id, :n, 1, 20.5, 101, 'BALANCA01')"),
             {{QStringLiteral("id"), Value(id)}, {QStringLiteral("n"), Value(numero)}});
    }
};

// Box 1 is reversed once successfully, and then three refusals are checked against exact messages.
TEST_P(Routines, BoxReversalAndItsRefusals) {
    novaCaixa(1, QStringLiteral("000000001"));
    call(QStringLiteral("zorva_pcp.pkg_lote_entrada.estorna_lote_entrada"), {Value(1.0), Value(3.0)});
    // Checks both flag columns in one read: after the reversal their sum must be 2.
    EXPECT_EQ(one(QStringLiteral("SELECT estorno + cancelado FROM zorva_pcp.lote_entrada WHERE id_lote_entrada = 1")).toInt(), 2);
    EXPECT_EQ(one(QStringLiteral("SELECT usuario_estorno FROM zorva_pcp.lote_entrada WHERE id_lote_entrada = 1")).toString(),
              QStringLiteral("OPERADOR"));
    // Each case pairs a box id with the exact message text the routine must raise.
    struct Refusal {
        double id;
        QString message;
    };
    novaCaixa(2, QStringLiteral("000000002"));
    // The shipped flag is set as the owner, because the station may not write it.
    comoDono(QStringLiteral("UPDATE zorva_pcp.lote_entrada SET expedido = 1 WHERE id_lote_entrada = 2"));
    // Box 1 was already reversed above, box 2 is marked shipped, and box 99 was never inserted.
    for (const Refusal& r : {Refusal{1, QStringLiteral("Etiqueta já estornada!")},
                             Refusal{2, QStringLiteral("Etiqueta já expedida! Não é possível estornar.")},
                             Refusal{99, QStringLiteral("Etiqueta não encontrada!")}}) {
        try {
            call(QStringLiteral("zorva_pcp.pkg_lote_entrada.estorna_lote_entrada"), {Value(r.id), Value(3.0)});
            // Reached only when the call returned instead of throwing.
            ADD_FAILURE() << "box " << r.id << " reversed";
        } catch (const zdb::Error& e) {
            // The message is compared in full, so any change to the routine's wording fails here.
            EXPECT_EQ(e.message(), r.message);
        }
    }
}

TEST_P(Routines, DeletedBoxIsRecordedOnlyWhileCancellingAPrint) {
    novaCaixa(10, QStringLiteral("000000010"));
    novaCaixa(11, QStringLiteral("000000011"));
    // Box 10 is deleted while the cancelling flag is unset, so its delete must leave no record.
    exec(QStringLiteral("DELETE FROM zorva_pcp.lote_entrada WHERE id_lote_entrada = 10"));
    // Both session variables are set before deleting box 11, so the record can take its reason
    // from the second one.
    conn().setSessionVariable(QStringLiteral("pkg_lote_entrada.v_cancelando_impressao"), QStringLiteral("1"));
    conn().setSessionVariable(QStringLiteral("pkg_lote_entrada.v_motivo_nao_impressao"), QStringLiteral("04-Falha na impressão"));
    exec(QStringLiteral("DELETE FROM zorva_pcp.lote_entrada WHERE id_lote_entrada = 11"));
    // The flag is cleared again so later deletes in this session are not recorded.
    conn().setSessionVariable(QStringLiteral("pkg_lote_entrada.v_cancelando_impressao"), QStringLiteral("0"));
    Query q(&database());
    q.SetSQL(QStringLiteral("SELECT id_lote_entrada, numero_caixa, motivo, usuario FROM zorva_pcp.lote_entrada_cancelado"));
    q.Open();
    // Exactly one row: box 11's. Box 10's delete added nothing.
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName(QStringLiteral("id_lote_entrada")).AsInteger(), 11);
    EXPECT_EQ(q.FieldByName(QStringLiteral("motivo")).AsString(), QStringLiteral("04-Falha na impressão"));
    // The user is filled from the session; it appears nowhere in the statements.
    EXPECT_EQ(q.FieldByName(QStringLiteral("usuario")).AsString(), QStringLiteral("OPERADOR"));
}

TEST_P(Routines, LedgerProcessesScalePortAndPallet) {
    novaCaixa(20, QStringLiteral("000000020"));
    // Seventeen positional arguments; each {} passes a null Value. The order must match the
    // routine's parameter list.
    call(QStringLiteral("zorva_pcp.pkg_conta_corrente_lote.incluir"),
         {Value(20.0), {}, {}, {}, {}, {}, Value(1.0), Value(10.0), Value(QStringLiteral("000000020")),
          Value(QDateTime(QDate(2026, 12, 15), QTime(0, 0))), Value(20.5), Value(20.0), Value(1.0), Value(QStringLiteral("PR")),
          {}, Value(QStringLiteral("S")), Value(0.0)});
    Query l(&database());
    l.SetSQL(QStringLiteral("SELECT numero_caixa, peso, entrada_saida, data_producao, usuario_criacao, data_criacao "
                            "FROM zorva_pcp.conta_corrente_lote WHERE id_lote_entrada = 20"));
    l.Open();
    ASSERT_EQ(l.RecordCount(), 1);
    EXPECT_EQ(l.FieldByName(QStringLiteral("peso")).AsFloat(), 20.5);
    EXPECT_EQ(l.FieldByName(QStringLiteral("entrada_saida")).AsString(), QStringLiteral("S"));
    EXPECT_EQ(l.FieldByName(QStringLiteral("data_producao")).AsDateTime().date(), QDate(2026, 12, 15));
    // Neither the creating user nor the creation time is among the arguments. Both must be filled
    // in on the database side.
    EXPECT_EQ(l.FieldByName(QStringLiteral("usuario_criacao")).AsString(), QStringLiteral("OPERADOR"));
    EXPECT_FALSE(l.FieldByName(QStringLiteral("data_criacao")).IsNull());

    exec(QStringLiteral("INSERT INTO zorva_pcp.lote_entrada_processo (id_lote_entrada_processo, id_lote_entrada, id_processo) "
                        "VALUES (1, 20, 1)"));
    exec(QStringLiteral("INSERT INTO zorva_pcp.lote_entrada_processo (id_lote_entrada_processo, id_lote_entrada, id_processo) "
                        "VALUES (2, 20, 2)"));
    // The name is written in upper case here and lower case elsewhere, so routine lookup must not
    // depend on case.
    call(QStringLiteral("ZORVA_PCP.PKG_LOTE_ENTRADA.APAGAR_PROCESSOS_FABRICACAO"), {Value(20.0)});
    // The count runs over the whole table, so it also checks that nothing else is left there.
    EXPECT_EQ(one(QStringLiteral("SELECT count(*) FROM zorva_pcp.lote_entrada_processo")).toInt(), 0);

    // The scale parameter and its item 5 are created as the owner; item 5 belongs to parameter 1.
    comoDono(
        QStringLiteral("INSERT INTO zorva_pcp.parametro_balanca (id_parametro_balanca, codigo_empresa, "
                       "estacao) VALUES (1, 1, 'B1')"));
    comoDono(
        QStringLiteral("INSERT INTO zorva_pcp.parametro_balanca_item (id_parametro_balanca_item, "
                       "id_parametro_balanca) VALUES (5, 1)"));
    // The station changes the port only through this routine; the read below confirms that the
    // routine wrote it.
    call(QStringLiteral("zorva_pcp.pkg_parametro_balanca_item.setar_porta_serial_balanca"), {Value(5.0), Value(QStringLiteral("COM7"))});
    EXPECT_EQ(one(QStringLiteral("SELECT porta FROM zorva_pcp.parametro_balanca_item WHERE id_parametro_balanca_item = 5")).toString(),
              QStringLiteral("COM7"));

    // Pallets are not the station's yet: the owner allocates.
    comoDono(QStringLiteral("INSERT INTO zorva_pcp.pallet (id_pallet, situacao) VALUES (7, 'I')"));
    // Called through owner() directly, not through conn(), as the comment above requires.
    owner().callRoutine(QStringLiteral("zorva_pcp.pkg_pallet.alocar_pallet"),
                        {Value(7.0), Value(300.0), Value(4.0)});
    // 300 + 4 = 304 checks both columns at once: the second and third arguments land in the two
    // columns.
    EXPECT_EQ(one(QStringLiteral("SELECT id_endereco_almoxarifado + id_camara FROM zorva_pcp.pallet WHERE id_pallet = 7")).toInt(), 304);
    // Pallet 8 was never inserted, so the allocation must raise.
    EXPECT_THROW(owner().callRoutine(QStringLiteral("zorva_pcp.pkg_pallet.alocar_pallet"),
                                     {Value(8.0), Value(300.0), Value(4.0)}),
                 zdb::Error);
}

TEST_P(Routines, OrderStateShiftsAndClosing) {
    // Both query texts are reused with different :id binds. The state text is cut to 30
    // characters.
    const QString situacao =
        QStringLiteral("SELECT substr(pkg_historico_horas_tabela_pcp__situacao_tabela_pcp(:id),1,30) situacao FROM dual");
    const QString historico = QStringLiteral("SELECT pkg_historico_horas_tabela_pcp__situacao_historico(:id) FROM dual");
    // This test does not insert orders 101, 102, 103 or 105; they come with the database the
    // fixture provides.
    EXPECT_EQ(one(situacao, {{QStringLiteral("id"), Value(101.0)}}).toString(), QStringLiteral("Iniciada"));
    EXPECT_EQ(one(historico, {{QStringLiteral("id"), Value(101.0)}}).toString(), QStringLiteral("A"));
    // An unknown order gives a null result, which one() returns as a null Value.
    EXPECT_TRUE(one(situacao, {{QStringLiteral("id"), Value(999.0)}}).isNull());
    // Closing 102's open history row as the owner makes the order read "Não Iniciada" and its
    // history null.
    comoDono(QStringLiteral(
        "UPDATE zorva_pcp.historico_horas_tabela_pcp SET data_fim = sysdate() WHERE id_tabela_pcp = 102"));
    EXPECT_EQ(one(situacao, {{QStringLiteral("id"), Value(102.0)}}).toString(), QStringLiteral("Não Iniciada"));
    EXPECT_TRUE(one(historico, {{QStringLiteral("id"), Value(102.0)}}).isNull());

    // Shifts: an order without shifts is always visible; with one, only inside it.
    const QString visivel =
        QStringLiteral("SELECT nvl(pkg_linha_producao__visualizaOpTurno(:id, 1, 'I'), 1) FROM dual");
    EXPECT_EQ(one(visivel, {{QStringLiteral("id"), Value(101.0)}}).toInt(), 1);
    // Shift times come from the database's own clock, so the windows match the backend's idea of
    // now. Near midnight the HH:mm values wrap past 00:00.
    const QDateTime agora = one(QStringLiteral("SELECT sysdate() FROM dual")).toDateTime();
    auto hhmm = [&](int minutes) { return agora.addSecs(minutes * 60).toString(QStringLiteral("HH:mm")); };
    // Shift 1 runs from an hour before now to an hour after; shift 2 starts two hours ahead.
    comoDono(QStringLiteral("INSERT INTO zorva_pcp.turno (id_turno, descricao, hora_inicio, hora_fim) VALUES "
                            "(1, 'AGORA', :i, :f)"),
             {{QStringLiteral("i"), Value(hhmm(-60))}, {QStringLiteral("f"), Value(hhmm(60))}});
    comoDono(QStringLiteral("INSERT INTO zorva_pcp.turno (id_turno, descricao, hora_inicio, hora_fim) VALUES "
                            "(2, 'DEPOIS', :i, :f)"),
             {{QStringLiteral("i"), Value(hhmm(120))}, {QStringLiteral("f"), Value(hhmm(180))}});
    comoDono(
        QStringLiteral("INSERT INTO zorva_pcp.tabela_pcp_turno (id_tabela_pcp, id_turno) VALUES (101, 1)"));
    comoDono(
        QStringLiteral("INSERT INTO zorva_pcp.tabela_pcp_turno (id_tabela_pcp, id_turno) VALUES (102, 2)"));
    // Order 101 lies inside shift 1, so it is visible (1). Order 102 only has shift 2, which has
    // not started, so it is hidden (0).
    EXPECT_EQ(one(visivel, {{QStringLiteral("id"), Value(101.0)}}).toInt(), 1);
    EXPECT_EQ(one(visivel, {{QStringLiteral("id"), Value(102.0)}}).toInt(), 0);

    // Closing: only when every item is closed.
    comoDono(
        QStringLiteral("INSERT INTO zorva_pcp.item_tabela_pcp (id_item_tabela_pcp, id_tabela_pcp, "
                       "sequencial_produto, situacao) "
                       "VALUES (301, 103, 1, 'C')"));
    comoDono(
        QStringLiteral("INSERT INTO zorva_pcp.item_tabela_pcp (id_item_tabela_pcp, id_tabela_pcp, "
                       "sequencial_produto, situacao) "
                       "VALUES (302, 103, 2, 'A')"));
    // With item 302 still open, the close leaves the order "Iniciada".
    call(QStringLiteral("zorva_pcp.pkg_tabela_pcp.encerra_ordem_producao"), {Value(103.0)});
    EXPECT_EQ(one(situacao, {{QStringLiteral("id"), Value(103.0)}}).toString(), QStringLiteral("Iniciada"));
    // The station can close the item itself; no owner statement is needed.
    exec(QStringLiteral("UPDATE zorva_pcp.item_tabela_pcp SET situacao = 'C' WHERE id_item_tabela_pcp = 302"));
    call(QStringLiteral("zorva_pcp.pkg_tabela_pcp.encerra_ordem_producao"), {Value(103.0)});
    EXPECT_EQ(one(situacao, {{QStringLiteral("id"), Value(103.0)}}).toString(), QStringLiteral("Encerrada"));
    // Closing must also leave no open history row for order 103.
    EXPECT_EQ(one(QStringLiteral("SELECT count(*) FROM zorva_pcp.historico_horas_tabela_pcp WHERE id_tabela_pcp = 103 "
                                 "AND data_fim IS NULL"))
                  .toInt(),
              0);
    // Order 105 has no items inserted here, and the close leaves it "Iniciada".
    call(QStringLiteral("zorva_pcp.pkg_tabela_pcp.encerra_ordem_producao"), {Value(105.0)});
    EXPECT_EQ(one(situacao, {{QStringLiteral("id"), Value(105.0)}}).toString(), QStringLiteral("Iniciada")) << "no items";
}

TEST_P(Routines, GrossWeightForAPieceCount) {
    // Packaging 1 weighs 0.8. Product 1 uses it and also a plastic wrap of 0.01.
    comoDono(QStringLiteral(
        "INSERT INTO zorva_ven.embalagem (id_embalagem, descricao, peso) VALUES (1, 'CAIXA PAPELAO', 0.8)"));
    comoDono(
        QStringLiteral("UPDATE zorva_ven.produto SET id_embalagem = 1, utiliza_embalagem_plastica = 1, "
                       "peso_embalagem_plastica = 0.01 WHERE sequencial_produto = 1"));
    // The second argument is fixed at 0 and the fourth at 1; only the product, the piece count and
    // the tare vary.
    const QString sql = QStringLiteral("SELECT peso_bruto_produto(:p, 0, :pecas, 1, :tara) FROM dual");
    // The expected 1.1 equals 0.8 + 10 × 0.01 + 0.2.
    EXPECT_NEAR(one(sql, {{QStringLiteral("p"), Value(1.0)}, {QStringLiteral("pecas"), Value(10.0)}, {QStringLiteral("tara"), Value(0.2)}})
                    .toDouble(),
                1.1, 1e-9);
    // Product 2 is given no packaging in this test, and its result is 0 even with 10 pieces.
    EXPECT_NEAR(one(sql, {{QStringLiteral("p"), Value(2.0)}, {QStringLiteral("pecas"), Value(10.0)}, {QStringLiteral("tara"), Value(0.0)}})
                    .toDouble(),
                0.0, 1e-9)
        << "no packaging";
}

// Each TEST_P above runs once per backend.
INSTANTIATE_BOTH_BACKENDS(Routines);
