// The reversal of a box is all or nothing, on both backends: the database refuses each of its statements in
// turn (a trigger raising before the statement's write) and every table the reversal touches reads exactly as
// before; with no fault every statement takes effect and the box no longer counts as produced.

#include "ModuleFixture.h"

#include "RegrasEstorno.h"
#include "db/Query.h"

#include <map>

using zdb::Query;
using zdb::Value;

// SetUp inserts boxes 9001 and 9002 through the owner connection, each with a shelf item, a
// process row, an automatic-production row and an internal label. tabelas snapshots the five
// tables as text so that states before and after can be compared with ==. falha installs a trigger
// that raises on one table and event, and semFalha drops it before the next case. The tests call
// RegrasEstorno::Estorna directly on the library database with the box id, the reason id and a
// boolean. They expect either every change for 9001 or none, and the rows of 9002 never change.
class EstornoTransacao : public ModuleFixture {
protected:
    void SetUp() override {
        ModuleFixture::SetUp();
        // Returning on a skip or fatal failure keeps the inserts from running on a fixture that
        // was not fully built.
        if (IsSkipped() || HasFatalFailure()) return;
        // A box with every side row a reversal changes: a shelf position, a manufacturing process, an
        // automatic-production log, an internal label; and another box's rows, which must not change.
        for (const char* sql : {
                 "INSERT INTO zorva_pcp.lote_entrada (id_lote_entrada, numero_caixa, sequencial_produto, "
                 "peso, "
                 "producao, id_tabela_pcp, id_item_tabela_pcp, nome_terminal, usuario_criacao) VALUES "
                 "(9001, '00009001', 1, 20.5, 1, 101, 1, 'BALANCA01', user_name()), "
                 "(9002, '00009002', 1, 19.5, 1, 101, 1, 'BALANCA01', user_name())",
                 "INSERT INTO zorva_pcp.prateleira (id_prateleira, numero_prateleira, corredor, "
                 "sequencial_produto) "
                 "VALUES (1, 1, 1, 1)",
                 "INSERT INTO zorva_pcp.item_prateleira (id_item_prateleira, id_prateleira, ordem, "
                 "id_lote_entrada) "
                 "VALUES (11, 1, 1, 9001), (12, 1, 2, 9002)",
                 "INSERT INTO zorva_pcp.lote_entrada_processo (id_lote_entrada_processo, id_lote_entrada, "
                 "id_processo) VALUES (21, 9001, 1), (22, 9002, 1)",
                 "INSERT INTO zorva_pcp.producao_automatica (id_producao_automatica, id_lote_entrada, "
                 "id_pre_etiqueta, mensagem_erro) VALUES (31, 9001, 501, 'Gerado'), (32, 9002, 502, "
                 "'Gerado')",
                 "INSERT INTO zorva_pcp.etiqueta_interna (id_etiqueta_interna, codigo_barras, "
                 "id_lote_entrada) "
                 "VALUES (41, 'A', 9001), (42, 'B', 9002)",
             })
            dono(QString::fromLatin1(sql));
    }
    // The appended semicolon lets callers write statements without one.
    void dono(const QString& sql) { db().connectOwner()->executeScript(sql + u';'); }

    // Every row of the tables a reversal touches, as text.
    std::map<QString, QStringList> tabelas() {
        // Each table maps to its rows in key order, with fields joined by '|' and NULL written as
        // <null>, so a field that turns NULL differs from an empty one.
        std::map<QString, QStringList> r;
        const std::vector<std::pair<QString, QString>> t = {
            {QStringLiteral("item_prateleira"),
             QStringLiteral(
                 "SELECT id_item_prateleira, id_lote_entrada FROM zorva_pcp.item_prateleira ORDER BY 1")},
            {QStringLiteral("lote_entrada_processo"),
             QStringLiteral(
                 "SELECT id_lote_entrada_processo, id_lote_entrada FROM zorva_pcp.lote_entrada_processo "
                 "ORDER BY 1")},
            {QStringLiteral("producao_automatica"),
             QStringLiteral("SELECT id_producao_automatica, id_lote_entrada, mensagem_erro "
                            "FROM zorva_pcp.producao_automatica ORDER BY 1")},
            {QStringLiteral("etiqueta_interna"),
             QStringLiteral(
                 "SELECT id_etiqueta_interna, id_lote_entrada FROM zorva_pcp.etiqueta_interna ORDER BY 1")},
            {QStringLiteral("lote_entrada"),
             QStringLiteral(
                 "SELECT id_lote_entrada, estorno, cancelado, producao, id_motivo_estorno, data_estorno, "
                 "usuario_estorno, id_pallet FROM zorva_pcp.lote_entrada ORDER BY 1")},
        };
        for (const auto& [nome, sql] : t) {
            Query q(&DataModule_Library->Database1);
            q.SetSQL(sql);
            q.Open();
            QStringList linhas;
            for (; !q.Eof(); q.Next()) {
                QStringList c;
                // Every column of the query is taken, so the snapshot covers whatever the SELECT
                // lists.
                for (int i = 0; i < q.FieldCount(); ++i)
                    c << (q.Fields(i).IsNull() ? QStringLiteral("<null>") : q.Fields(i).AsString());
                linhas << c.join(u'|');
            }
            r[nome] = linhas;
        }
        return r;
    }
    // The database refuses writes of `evento` on the table.
    void falha(const QString& tabela, const QString& evento) {
        // A trigger BEFORE the event makes the statement fail before it writes. On PostgreSQL,
        // CREATE OR REPLACE lets one function serve every case, but the trigger is created per
        // table, so semFalha must drop it before the next case creates another.
        if (backend() == zdb::Backend::PostgreSQL)
            dono(QStringLiteral(
                     "CREATE OR REPLACE FUNCTION zorva_pcp.falha_injetada() RETURNS trigger LANGUAGE "
                     "plpgsql AS $$ BEGIN RAISE EXCEPTION 'falha injetada'; END $$; "
                     "CREATE TRIGGER falha_injetada BEFORE %1 ON zorva_pcp.%2 FOR EACH ROW "
                     "EXECUTE FUNCTION zorva_pcp.falha_injetada()")
                     .arg(evento, tabela));
        else
            dono(QStringLiteral("CREATE TRIGGER zorva_pcp.falha_injetada BEFORE %1 ON %2 "
                                "BEGIN SELECT RAISE(ABORT, 'falha injetada'); END")
                     .arg(evento, tabela));
    }
    void semFalha(const QString& tabela) {
        // PostgreSQL drops a trigger by table; on the other backend the trigger name is
        // schema-qualified and dropped by name alone.
        dono(backend() == zdb::Backend::PostgreSQL
                 ? QStringLiteral("DROP TRIGGER falha_injetada ON zorva_pcp.%1").arg(tabela)
                 : QStringLiteral("DROP TRIGGER zorva_pcp.falha_injetada"));
    }
};

TEST_P(EstornoTransacao, AFaultBeforeAnyStatementLeavesEveryTableAsItWas) {
    struct Caso {
        const char* antes;
        QString tabela, evento;
    };
    // Each case faults one table the reversal writes; when the fault comes on a later table, the
    // earlier statements have already run, so an equal snapshot shows that they were undone.
    const std::vector<Caso> casos = {
        {"freeing the shelf position", QStringLiteral("item_prateleira"), QStringLiteral("UPDATE")},
        {"removing the manufacturing processes", QStringLiteral("lote_entrada_processo"),
         QStringLiteral("DELETE")},
        {"marking the automatic-production log", QStringLiteral("producao_automatica"),
         QStringLiteral("UPDATE")},
        {"releasing the internal labels", QStringLiteral("etiqueta_interna"), QStringLiteral("UPDATE")},
        {"the reversal routine", QStringLiteral("lote_entrada"), QStringLiteral("UPDATE")},
    };
    // One snapshot is taken before all cases, and every case must restore exactly this state.
    const auto antes = tabelas();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.antes);
        falha(c.tabela, c.evento);
        bool lancou = false;
        try {
            // Box 9001 with reason 1; the values are passed as doubles.
            RegrasEstorno::Estorna(DataModule_Library->Database1, {Value(9001.0), Value(1.0), true});
        } catch (const std::exception& ex) {
            lancou = true;
            EXPECT_TRUE(QString::fromUtf8(ex.what()).contains(QStringLiteral("falha injetada"))) << ex.what();
        }
        // If the failure were swallowed, lancou would stay false.
        EXPECT_TRUE(lancou) << "the failure reaches the caller";
        // The trigger is dropped before the snapshot so that the next case faults only its own
        // table.
        semFalha(c.tabela);
        const auto depois = tabelas();
        // Every table is compared, not only the faulted one.
        for (const auto& [nome, linhas] : antes) EXPECT_EQ(depois.at(nome), linhas) << qPrintable(nome);
    }
    // The connection is usable and not left in a transaction: the reversal then goes through whole.
    RegrasEstorno::Estorna(DataModule_Library->Database1, {Value(9001.0), Value(1.0), true});
    // After all the faults, the same call succeeds. Each side row of 9001 is detached or removed
    // and every row of 9002 is intact.
    const auto fim = tabelas();
    EXPECT_EQ(fim.at(QStringLiteral("item_prateleira")),
              (QStringList{QStringLiteral("11|<null>"), QStringLiteral("12|9002")}));
    EXPECT_EQ(fim.at(QStringLiteral("lote_entrada_processo")), QStringList{QStringLiteral("22|9002")});
    EXPECT_EQ(fim.at(QStringLiteral("etiqueta_interna")),
              (QStringList{QStringLiteral("41|<null>"), QStringLiteral("42|9002")}));
    const QStringList automatica = fim.at(QStringLiteral("producao_automatica"));
    ASSERT_EQ(automatica.size(), 2);
    // The log row loses its box, and its message becomes the reversal text, trailing space
    // included.
    EXPECT_EQ(automatica[0], QStringLiteral("31|<null>|REGISTRO ESTORNADO - < PESO INCORRETO > "));
    EXPECT_EQ(automatica[1], QStringLiteral("32|9002|Gerado"));
    Query q(&DataModule_Library->Database1);
    q.SetSQL(
        QStringLiteral("SELECT estorno, cancelado, id_motivo_estorno FROM zorva_pcp.lote_entrada "
                       "WHERE id_lote_entrada = 9001"));
    q.Open();
    // estorno and cancelado are both 1, and the reason is the 1 that was passed.
    EXPECT_EQ(q.Fields(0).AsInteger(), 1);
    EXPECT_EQ(q.Fields(1).AsInteger(), 1) << "a reversed box no longer counts as produced";
    EXPECT_EQ(q.Fields(2).AsInteger(), 1);
}

// A reversal that fails inside the database's own routine (the box already reversed) changes nothing either.
TEST_P(EstornoTransacao, ABoxAlreadyReversedIsRefusedAndNothingChanges) {
    // A first reversal with reason 1 succeeds and frees shelf item 11; antes is the state after
    // it.
    RegrasEstorno::Estorna(DataModule_Library->Database1, {Value(9001.0), Value(1.0), false});
    const auto antes = tabelas();
    dono(QStringLiteral(
        "UPDATE zorva_pcp.item_prateleira SET id_lote_entrada = 9001 WHERE id_item_prateleira = 11"));
    // Re-attaching item 11 to 9001 gives the second reversal something to free before the database
    // routine refuses the reversed box.
    const auto comPrateleira = tabelas();
    EXPECT_THROW(RegrasEstorno::Estorna(DataModule_Library->Database1, {Value(9001.0), Value(2.0), false}),
                 std::exception);
    // Equality with comPrateleira shows the shelf update was undone; the check after it shows the
    // re-attachment really changed the snapshot, so the equality is not vacuous.
    EXPECT_EQ(tabelas(), comPrateleira) << "the shelf position freed first is back";
    EXPECT_NE(antes, comPrateleira);
}

// Every test of the fixture runs once per backend.
INSTANTIATE_BOTH_BACKENDS(EstornoTransacao);
