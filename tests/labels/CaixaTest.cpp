// A box and its label belong together, on both backends: every label of a run prints its own box; a box row
// exists only with a printed label or a recorded cancellation, and its side rows come and go with it;
// shelf positions under two stations; numbers that cannot be taken; runs that never outlive the module.

#include "CapturePrinter.h"
#include "GeradorFixture.h"

#include "LoteEntrada.h"
#include "RegistroExecucoes.h"

#include <QRegularExpression>

#include <optional>
#include <thread>

// Helpers shared by every test below: make the database refuse one write so a chosen step of a run
// fails, count side rows left pointing at a missing box, and list the boxes in id order.
class Caixas : public Gerador {
protected:
    // The database refuses the statement `evento` ("INSERT" or "UPDATE") on the table ("schema.table")
    // until aceita.
    void recusa(const QString& tabela, const QString& evento) {
        // For "zorva_pcp.item_prateleira" this gives "zorva_pcp" and "item_prateleira". PostgreSQL
        // takes the qualified table after ON. SQLite puts the schema on the trigger name and wants
        // the bare table name after ON.
        const QString esquema = tabela.section(u'.', 0, 0), nome = tabela.section(u'.', 1);
        // Triggers and functions are created through the owner's connection, not the one the run
        // writes through.
        auto dono = db().connectOwner();
        // PostgreSQL trigger names are per table, and the function is created with OR REPLACE, so
        // calling this again is harmless. SQLite trigger names are per schema, so a second recusa
        // in the same schema needs an aceita in between.
        if (backend() == zdb::Backend::PostgreSQL)
            dono->executeScript(
                QStringLiteral(
                    "CREATE OR REPLACE FUNCTION zorva_pcp.recusa() RETURNS trigger LANGUAGE plpgsql AS $$ "
                    "BEGIN RAISE EXCEPTION 'disco cheio'; END $$; "
                    "CREATE TRIGGER recusa BEFORE %1 ON %2 FOR EACH ROW "
                    "EXECUTE FUNCTION zorva_pcp.recusa();")
                    .arg(evento, tabela));
        else
            dono->executeScript(QStringLiteral("CREATE TRIGGER %1.recusa BEFORE %2 ON %3 "
                                               "BEGIN SELECT RAISE(ABORT, 'disco cheio'); END;")
                                    .arg(esquema, evento, nome));
    }
    // Must name the same table given to recusa. PostgreSQL drops the trigger by table; SQLite
    // drops it by schema-qualified trigger name.
    void aceita(const QString& tabela) {
        auto dono = db().connectOwner();
        dono->executeScript(backend() == zdb::Backend::PostgreSQL
                                ? QStringLiteral("DROP TRIGGER recusa ON %1;").arg(tabela)
                                : QStringLiteral("DROP TRIGGER %1.recusa;").arg(tabela.section(u'.', 0, 0)));
    }
    // Rows of the side tables that name a box row that does not exist.
    qint64 orfaos() {
        // A NULL id_lote_entrada marks a free row (a shelf position or internal label nobody
        // holds), so only non-NULL ids with no matching box count.
        qint64 n = 0;
        for (const char* t :
             {"lote_entrada_lote_abate", "etiqueta_interna", "producao_automatica", "item_prateleira"})
            n += contar(
                QStringLiteral(
                    "SELECT count(*) FROM zorva_pcp.%1 x WHERE x.id_lote_entrada IS NOT NULL AND NOT EXISTS "
                    "(SELECT 1 FROM zorva_pcp.lote_entrada l WHERE l.id_lote_entrada = x.id_lote_entrada)")
                    .arg(QString::fromLatin1(t)));
        return n;
    }
    // The test pairs the i-th number with the (i+1)-th captured job, so it relies on id order
    // matching print order.
    QStringList numerosDasCaixas() {
        // Reads through the module's own Database1, the connection the run writes with.
        Query q(&DataModule_Library->Database1);
        q.SetSQL(QStringLiteral("SELECT numero_caixa FROM zorva_pcp.lote_entrada ORDER BY id_lote_entrada"));
        q.Open();
        QStringList n;
        for (; !q.Eof(); q.Next()) n << q.Fields(0).AsString();
        return n;
    }
};

TEST_P(Caixas, EachLabelOfARunPrintsItsOwnBox) {
    struct Forma {
        const char* nome;
        int produto;
        double layout;
    };
    // Template layout 10 on product 1, and record-and-field layout 20 on product 3, each run for
    // three labels.
    for (const Forma& f : {Forma{"template", 1, 10}, Forma{"record and field", 3, 20}}) {
        SCOPED_TRACE(f.nome);
        // Emptied per form so the three rows found below are this form's alone.
        exec(QStringLiteral("DELETE FROM zorva_pcp.lote_entrada"));
        // A new capture per form, so its job numbering starts again at 1.
        testsupport::CapturePrinter impressora;
        TEtiqueta e = caixa(f.produto, f.layout);
        // With no number given, the run must draw one for each label, hence three distinct
        // numbers.
        e.numeroCaixa.clear();
        e.qtdEtiquetas = 3;
        e.portaImpressora = impressora.address();
        roda(e);
        // The ternary keeps the message from indexing an empty list.
        EXPECT_TRUE(mensagens.empty()) << (mensagens.empty() ? "" : qPrintable(mensagens[0].texto));
        const QStringList numeros = numerosDasCaixas();
        ASSERT_EQ(numeros.size(), 3);
        ASSERT_EQ(impressora.jobsBeforeMarker(), 3);
        for (int i = 0; i < 3; ++i) {
            const QString job = QString::fromUtf8(impressora.job(i + 1));
            EXPECT_TRUE(job.contains(QStringLiteral("Caixa ") + numeros[i])) << "job " << i + 1 << ":\n"
                                                                             << qPrintable(job);
            // A job that named another box's number would mean a label printed with data from the
            // wrong box.
            for (int j = 0; j < 3; ++j)
                if (j != i) {
                    EXPECT_FALSE(job.contains(numeros[j]))
                        << "job " << i + 1 << " names box " << qPrintable(numeros[j]);
                }
            EXPECT_TRUE(job.contains(QStringLiteral("Peso Liquido: 20,500 kg"))) << qPrintable(job);
        }
    }
}

// A failure after each of the box's side rows, and a print that fails after all of them: the box row goes
// with a recorded reason, and no side row is left pointing at it.
TEST_P(Caixas, NoSideRowOutlivesItsBox) {
    // One shelf with two free positions (11, 12) and two free internal labels (71, 72), so each
    // side-row step of the run has something to write.
    exec(QStringLiteral(
        "INSERT INTO zorva_pcp.prateleira (id_prateleira, numero_prateleira, corredor, sequencial_produto) "
        "VALUES (1, 1, 1, 1)"));
    exec(
        QStringLiteral("INSERT INTO zorva_pcp.item_prateleira (id_item_prateleira, id_prateleira, ordem) "
                       "VALUES (11, 1, 1), (12, 1, 2)"));
    exec(
        QStringLiteral("INSERT INTO zorva_pcp.etiqueta_interna (id_etiqueta_interna, codigo_barras) VALUES "
                       "(71, 'A'), (72, 'B')"));
    // This earlier box is the one reprocessed in every case. Its row must come out of each case
    // with reprocessamento and cancelado both zero.
    RunDeTeste anterior(caixa(1, 10));
    GerarLoteEntrada(anterior);
    const Value idAnterior = anterior.etiqueta.idLoteEntradaGerado;
    // Passed to the run as its list of internal labels. It is reopened per case so each run reads
    // it from its first row.
    Query internas(&DataModule_Library->Database1);
    internas.SetSQL(
        QStringLiteral("SELECT id_etiqueta_interna AS ID FROM zorva_pcp.etiqueta_interna ORDER BY 1"));

    // depois names the last step that succeeded. The refused statement belongs to the step after
    // it. codigo is the expected start of the recorded reason.
    struct Caso {
        const char* depois;
        QString tabela, evento;  // the statement the database refuses; empty: the printer fails
        QString codigo;
    };
    // Each case refuses the write that follows the named step. For example, the second refuses the
    // UPDATE of etiqueta_interna after the ledger row went in, and expects reason "05-". The last
    // refuses nothing and lets the print fail on the bad port.
    const std::vector<Caso> casos = {
        {"the box row, in the reprocessed box's ledger", QStringLiteral("zorva_pcp.conta_corrente_lote"),
         QStringLiteral("INSERT"), "05-"},
        {"the reprocessed box", QStringLiteral("zorva_pcp.etiqueta_interna"), QStringLiteral("UPDATE"),
         "05-"},
        {"the internal labels", QStringLiteral("zorva_pcp.producao_automatica"), QStringLiteral("INSERT"),
         "05-"},
        {"the automatic-production log", QStringLiteral("zorva_pcp.lote_entrada_lote_abate"),
         QStringLiteral("INSERT"), "06-"},
        {"the slaughter-lot shares", QStringLiteral("zorva_pcp.item_prateleira"), QStringLiteral("UPDATE"),
         "01-"},
        {"every side row: the print fails", QString(), QString(), "04-"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.depois);
        // No trigger in the last case: every write succeeds and only the printer fails.
        if (!c.tabela.isEmpty()) recusa(c.tabela, c.evento);
        // Cleared per case so the count of one below is this case's cancellation.
        exec(QStringLiteral("DELETE FROM zorva_pcp.lote_entrada_cancelado"));
        internas.Close();
        internas.Open();
        TEtiqueta e = caixa(1, 10);
        e.numeroCaixa.clear();
        // Every side-row step is switched on: reprocessing the earlier box, internal labels,
        // automatic production, slaughter-lot shares and the shelf position.
        e.reprocessamento = 1;
        e.idLoteAnteriorRep = idAnterior;
        e.Q_EtiquetaInterna = &internas;
        e.geraProducaoAutomatica = true;
        e.atualizaLoteAbate = 1;
        e.listaLoteAbate =
            std::make_shared<std::vector<TLoteAbate>>(std::vector<TLoteAbate>{{Value(1.0), Value(5.0)}});
        e.atualizaPrateleira = true;
        e.tipoPrateleira = QStringLiteral("P");
        // A port path that does not exist. It fails the print whenever the writes get that far.
        e.portaImpressora = porta(QStringLiteral("nao/existe/lpt"));
        mensagens.clear();
        roda(e);
        // Dropped right after the run, before the checks and the next case's recusa, which on
        // SQLite would clash with a trigger of the same name.
        if (!c.tabela.isEmpty()) aceita(c.tabela);
        EXPECT_EQ(orfaos(), 0);
        EXPECT_EQ(contar(QStringLiteral("SELECT count(*) FROM zorva_pcp.lote_entrada")), 1)
            << "only the earlier box";
        EXPECT_EQ(contar(QStringLiteral(
                             "SELECT count(*) FROM zorva_pcp.lote_entrada_cancelado WHERE motivo LIKE '%1%'")
                             .arg(c.codigo)),
                  1);
        // Only one box row is left (checked just above), so this reads the earlier box's two flags
        // added together.
        EXPECT_EQ(contar(QStringLiteral("SELECT reprocessamento + cancelado FROM zorva_pcp.lote_entrada")), 0)
            << "the earlier box keeps (or gets back) its state";
        EXPECT_EQ(contar(QStringLiteral("SELECT count(*) FROM zorva_pcp.conta_corrente_lote")), 0);
        EXPECT_EQ(contar(QStringLiteral("SELECT count(*) FROM zorva_pcp.lote_entrada_lote_abate")), 0);
        EXPECT_EQ(contar(QStringLiteral("SELECT count(*) FROM zorva_pcp.producao_automatica")), 0);
        EXPECT_EQ(contar(QStringLiteral(
                      "SELECT count(*) FROM zorva_pcp.item_prateleira WHERE id_lote_entrada IS NOT NULL")),
                  0);
    }
}

// Failures after the box row that used to leave it without label or cancellation.
TEST_P(Caixas, ABoxWhoseLabelCannotGoOutIsCancelled) {
    // Layout 91 has a blank SQL command. The template-engine case expects this reported as reason
    // "03-O campo Comando SQL".
    layoutModelo(91, QStringLiteral("   "), QStringLiteral("^XA^XZ"));
    layoutModelo(93, QStringLiteral("SELECT 1 AS um FROM dual WHERE 1 = 0"),
                 QStringLiteral("^XA^FD<<UM>>^FS^XZ"));
    // encerra: the failure stops the run at its first label, so one cancellation. Otherwise each
    // of the two labels is tried and cancelled.
    struct Caso {
        const char* causa;
        std::function<void(TEtiqueta&)> prepara;
        QString motivo;  // the start of the recorded reason
        bool encerra;
    };
    const std::vector<Caso> casos = {
        {"a missing layout", [](TEtiqueta& e) { e.idLayoutImpressao = 777; },
         QStringLiteral("07-Verifique a existência do Layout Informado(777)!"), true},
        {"a template-engine error", [](TEtiqueta& e) { e.idLayoutImpressao = 91; },
         QStringLiteral("03-O campo Comando SQL"), false},
        {"a template the printer refuses",
         [&](TEtiqueta& e) {
             // The template renders but cannot reach the printer.
             e.idLayoutImpressao = 10;
             e.portaImpressora = porta(QStringLiteral("nao/existe/lpt"));
         },
         QStringLiteral("04-Falha na impressão"), false},
        {"the layout's use cannot be recorded",
         [&](TEtiqueta& e) {
             e.idLayoutImpressao = 20;
             // Created while preparing the case, so the refusal spans the whole run. It is dropped
             // after the run, by reason prefix.
             recusa(QStringLiteral("zorva_ven.layout_exp"), QStringLiteral("UPDATE"));
         },
         QStringLiteral("08-Problemas ao registrar a impressão da etiqueta!"), false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.causa);
        exec(QStringLiteral("DELETE FROM zorva_pcp.lote_entrada_cancelado"));
        TEtiqueta e = caixa(3, 20);
        e.numeroCaixa.clear();
        e.qtdEtiquetas = 2;
        c.prepara(e);
        mensagens.clear();
        // A snapshot of the print folder. Comparing it afterwards shows each failure path removed
        // the print file it made.
        QDir pasta(PastaArquivosImpressao());
        const QStringList antes = pasta.entryList(QDir::Files);
        roda(e);
        if (c.motivo.startsWith(QStringLiteral("08-"))) aceita(QStringLiteral("zorva_ven.layout_exp"));
        EXPECT_EQ(contar(QStringLiteral("SELECT count(*) FROM zorva_pcp.lote_entrada")), 0)
            << "no box without its label";
        Query q(&DataModule_Library->Database1);
        q.SetSQL(QStringLiteral("SELECT motivo FROM zorva_pcp.lote_entrada_cancelado"));
        q.Open();
        // RecordCount is the number of labels tried: 1 when encerra, 2 otherwise.
        ASSERT_EQ(q.RecordCount(), c.encerra ? 1 : 2)
            << (c.encerra ? "the run ended at its first label" : "both labels tried");
        EXPECT_TRUE(q.Fields(0).AsString().startsWith(c.motivo)) << qPrintable(q.Fields(0).AsString());
        EXPECT_FALSE(mensagens.empty()) << "the operator is told";
        EXPECT_EQ(pasta.entryList(QDir::Files), antes) << "no print file left behind";
    }
}

// Two stations place boxes on the same shelves at the same moment: each box gets a position of its own.
TEST_P(Caixas, TwoStationsNeverTakeTheSameShelfPosition) {
    // Positions are ordered 11 then 12, so the first station should take 11 and the other, after
    // waiting, 12.
    exec(QStringLiteral(
        "INSERT INTO zorva_pcp.prateleira (id_prateleira, numero_prateleira, corredor, sequencial_produto) "
        "VALUES (1, 1, 1, 1)"));
    exec(
        QStringLiteral("INSERT INTO zorva_pcp.item_prateleira (id_item_prateleira, id_prateleira, ordem) "
                       "VALUES (11, 1, 1), (12, 1, 2)"));
    // A second connection wrapped as its own Database plays the other station.
    auto outra = db().connect();
    zdb::Database dbB(QStringLiteral("outra"));
    dbB.AttachHandle(outra.get());
    zdb::Database& dbA = DataModule_Library->Database1;
    double pa = 0, pb = 0;
    std::string erroB;
    qint64 pidB = 0;  // the other station's server process
    // The other station's server pid lets the wait below watch only that connection's lock
    // requests.
    if (backend() == zdb::Backend::PostgreSQL) {
        Query q(&dbB);
        q.SetSQL(QStringLiteral("SELECT pg_backend_pid()"));
        q.Open();
        pidB = q.Fields(0).AsInteger();
    }
    {
        // Station A takes its position for box 501 and keeps its transaction open until the
        // commit, so B must wait for it.
        zdb::Transaction ta(dbA);
        pa = OcuparPosicaoPrateleira(dbA, QStringLiteral("P"), 1, Value(501.0));
        // Exceptions are caught in the thread, because one leaving a std::thread calls
        // std::terminate. The text is checked after join.
        std::thread b([&] {
            try {
                zdb::Transaction tb(dbB);
                pb = OcuparPosicaoPrateleira(dbB, QStringLiteral("P"), 1, Value(502.0));
                tb.commit();
            } catch (const std::exception& ex) {
                erroB = ex.what();
            }
        });
        if (backend() == zdb::Backend::PostgreSQL) {
            // The other station waits for this one's position (its own lock request, not any other test's
            // on the same server).
            Query espera(&DataModule_Library->Database1);
            espera.SetSQL(QStringLiteral("SELECT count(*) FROM pg_locks WHERE NOT granted AND pid = :pid"));
            espera.ParamByName(QStringLiteral("pid")).SetAsInteger(pidB);
            auto aguardando = [&] {
                // Close and Open run the query again for a fresh count.
                espera.Close();
                espera.Open();
                return espera.Fields(0).AsInteger() > 0;
            };
            QElapsedTimer t;
            t.start();
            while (!aguardando() && t.elapsed() < 20000) QThread::msleep(10);
            EXPECT_TRUE(aguardando()) << "the other station never waited";
        } else {
            QThread::msleep(200);  // the other station waits to begin its write
        }
        // Committing releases A's hold. B then finds 11 taken and takes 12. The join comes before
        // the checks so pb and erroB are written.
        ta.commit();
        b.join();
    }
    EXPECT_TRUE(erroB.empty()) << erroB;
    EXPECT_EQ(pa, 11);
    EXPECT_EQ(pb, 12);
    // contar returns the first column of the first row, here the box id stored on the position.
    EXPECT_EQ(contar(QStringLiteral(
                  "SELECT id_lote_entrada FROM zorva_pcp.item_prateleira WHERE id_item_prateleira = 11")),
              501);
    EXPECT_EQ(contar(QStringLiteral(
                  "SELECT id_lote_entrada FROM zorva_pcp.item_prateleira WHERE id_item_prateleira = 12")),
              502);
}

// A box takes its internal labels when it is recorded. A label another box took since it was read is not taken
// again: the box is not recorded (its cancellation says why, no label goes out) and the operator is told which
// box holds the label; the box's other labels stay free.
TEST_P(Caixas, ABoxNeverTakesAnInternalLabelAnotherBoxHolds) {
    exec(QStringLiteral("INSERT INTO zorva_pcp.etiqueta_interna (id_etiqueta_interna, codigo_barras) VALUES "
                        "(71, '0000000003000020010001'), (72, '0000000003000020010002')"));
    testsupport::CapturePrinter impressora;
    // Box 501 takes internal label 71 and prints one label.
    TEtiqueta primeira = caixa(1, 10);
    primeira.numeroCaixa = QStringLiteral("000000501");
    primeira.portaImpressora = impressora.address();
    primeira.etiquetasInternas = std::make_shared<const std::vector<double>>(std::vector<double>{71});
    roda(primeira);
    ASSERT_TRUE(mensagens.empty()) << qPrintable(mensagens[0].texto);
    const qint64 idPrimeira = contar(
        QStringLiteral("SELECT id_lote_entrada FROM zorva_pcp.lote_entrada WHERE numero_caixa = '000000501'"));
    ASSERT_GT(idPrimeira, 0);

    TEtiqueta segunda = caixa(1, 10);
    segunda.numeroCaixa = QStringLiteral("000000502");
    segunda.portaImpressora = impressora.address();
    // Label 72 comes first and is free, 71 is held by box 501. The whole box is refused, and 72
    // must be left free as well.
    segunda.etiquetasInternas = std::make_shared<const std::vector<double>>(std::vector<double>{72, 71});
    roda(segunda);
    ASSERT_EQ(mensagens.size(), 1u);
    // The message names label 71 by its barcode and the box that holds it.
    EXPECT_EQ(mensagens[0].texto.toStdString(),
              "A caixa 000000502 não foi gravada nem impressa!\rEtiqueta interna 0000000003000020010001 já foi "
              "lida já na montagem da caixa ( 000000501)!");
    EXPECT_EQ(contar(QStringLiteral(
                  "SELECT count(*) FROM zorva_pcp.lote_entrada WHERE numero_caixa = '000000502'")),
              0);
    EXPECT_EQ(contar(QStringLiteral("SELECT count(*) FROM zorva_pcp.lote_entrada_cancelado WHERE numero_caixa = "
                                    "'000000502' AND motivo LIKE '05-%'")),
              1);
    // Label 71 still belongs to the first box.
    EXPECT_EQ(contar(QStringLiteral(
                  "SELECT id_lote_entrada FROM zorva_pcp.etiqueta_interna WHERE id_etiqueta_interna = 71")),
              idPrimeira);
    EXPECT_EQ(contar(QStringLiteral("SELECT count(*) FROM zorva_pcp.etiqueta_interna WHERE id_etiqueta_interna = "
                                    "72 AND id_lote_entrada IS NULL")),
              1)
        << "the box's other label stays free";
    EXPECT_EQ(orfaos(), 0);
    const int jobs = impressora.jobsBeforeMarker();
    // The second box printed nothing.
    ASSERT_EQ(jobs, 1) << "only the first box's label";
    EXPECT_TRUE(QString::fromUtf8(impressora.job(1)).contains(QStringLiteral("Caixa 000000501")));
}

// Two stations record boxes with the same internal label at the same moment: exactly one box takes it; the
// other, waiting for the first one's transaction, finds it taken and by which box.
TEST_P(Caixas, TwoStationsNeverTakeTheSameInternalLabel) {
    // The two box rows are inserted directly, so only the reservation of label 71 is raced,
    // without a run around it.
    exec(QStringLiteral("INSERT INTO zorva_pcp.etiqueta_interna (id_etiqueta_interna, codigo_barras) VALUES "
                        "(71, '0000000003000020010001')"));
    exec(QStringLiteral("INSERT INTO zorva_pcp.lote_entrada (id_lote_entrada, numero_caixa, sequencial_produto, "
                        "peso) VALUES (501, '000000501', 1, 20), (502, '000000502', 1, 20)"));
    auto outra = db().connect();
    zdb::Database dbB(QStringLiteral("outra"));
    dbB.AttachHandle(outra.get());
    zdb::Database& dbA = DataModule_Library->Database1;
    // An empty optional means the label was taken. A filled one describes the label that could not
    // be taken and which box holds it.
    std::optional<EtiquetaInternaIndisponivel> ra, rb;
    std::string erroB;
    qint64 pidB = 0;
    if (backend() == zdb::Backend::PostgreSQL) {
        Query q(&dbB);
        q.SetSQL(QStringLiteral("SELECT pg_backend_pid()"));
        q.Open();
        pidB = q.Fields(0).AsInteger();
    }
    {
        zdb::Transaction ta(dbA);
        // Station A reserves 71 for box 501 inside its still-open transaction.
        ra = ReservarEtiquetasInternas(dbA, Value(501.0), {71});
        std::thread b([&] {
            try {
                zdb::Transaction tb(dbB);
                // Blocks on A's uncommitted reservation, then finds 71 held by box 501.
                rb = ReservarEtiquetasInternas(dbB, Value(502.0), {71});
                tb.commit();
            } catch (const std::exception& ex) {
                erroB = ex.what();
            }
        });
        if (backend() == zdb::Backend::PostgreSQL) {
            // The other station waits for this one's label.
            Query espera(&DataModule_Library->Database1);
            espera.SetSQL(QStringLiteral("SELECT count(*) FROM pg_locks WHERE NOT granted AND pid = :pid"));
            espera.ParamByName(QStringLiteral("pid")).SetAsInteger(pidB);
            auto aguardando = [&] {
                espera.Close();
                espera.Open();
                return espera.Fields(0).AsInteger() > 0;
            };
            QElapsedTimer t;
            t.start();
            while (!aguardando() && t.elapsed() < 20000) QThread::msleep(10);
            EXPECT_TRUE(aguardando()) << "the other station never waited";
        } else {
            QThread::msleep(200);  // the other station waits to begin its write
        }
        ta.commit();
        b.join();
    }
    EXPECT_TRUE(erroB.empty()) << erroB;
    // The first station got no EtiquetaInternaIndisponivel back.
    EXPECT_FALSE(ra) << "the first station takes the label";
    ASSERT_TRUE(rb) << "the second station is told";
    EXPECT_EQ(rb->idEtiqueta, 71);
    EXPECT_TRUE(rb->existe);
    EXPECT_EQ(rb->numeroCaixa, QStringLiteral("000000501"));
    EXPECT_EQ(contar(QStringLiteral(
                  "SELECT id_lote_entrada FROM zorva_pcp.etiqueta_interna WHERE id_etiqueta_interna = 71")),
              501);
}

// A label never goes out, nor is recorded, without a number: the run ends with one message.
class NumeroDaCaixa : public Caixas {
protected:
    // A two-label run with no box number. A single message, no box rows and no jobs show that the
    // first failure ends the whole run, not only that label.
    void confere(const QString& mensagem) {
        testsupport::CapturePrinter impressora;
        TEtiqueta e = caixa(3, 20);
        e.numeroCaixa.clear();
        e.qtdEtiquetas = 2;
        e.portaImpressora = impressora.address();
        roda(e);
        ASSERT_EQ(mensagens.size(), 1u) << "one message; the run ends";
        EXPECT_EQ(mensagens[0].texto.toStdString(), mensagem.toStdString());
        EXPECT_EQ(contar(QStringLiteral("SELECT count(*) FROM zorva_pcp.lote_entrada")), 0);
        EXPECT_EQ(impressora.jobsBeforeMarker(), 0);
    }
};

TEST_P(NumeroDaCaixa, ALineWithoutFactoryCodeFailsTheLabel) {
    exec(QStringLiteral("UPDATE zorva_pcp.parametro_numero_etiqueta SET imprime_empresa = 1"));
    exec(QStringLiteral(
        "UPDATE zorva_pcp.linha_producao SET codigo_fabrica = NULL WHERE id_linha_producao = 1"));
    confere(QStringLiteral(
        "Não foi possível gerar o número da etiqueta!\rÉ necessário parametrizar o Código de Fábrica no "
        "Cadastro de Linhas de Produção! Linha código => 1"));
}

TEST_P(NumeroDaCaixa, ANumberSequenceThatFailsFailsTheLabel) {
    // Makes the box-number sequence unreachable. PostgreSQL renames it; SQLite deletes its row
    // from zorva_sequencias. Both must give the same upper-case message.
    auto dono = db().connectOwner();
    dono->execute(
        backend() == zdb::Backend::PostgreSQL
            ? QStringLiteral("ALTER SEQUENCE zorva_pcp.sq_numero_caixa RENAME TO sq_fora")
            : QStringLiteral("DELETE FROM zorva_pcp.zorva_sequencias WHERE nome = 'sq_numero_caixa'"),
        {});
    confere(QStringLiteral(
        "Não foi possível gerar o número da etiqueta!\rSequence ZORVA_PCP.SQ_NUMERO_CAIXA não existe!"));
}

// A fixture derived from Caixas needs its own instantiation to run on both backends.
INSTANTIATE_BOTH_BACKENDS(NumeroDaCaixa);

// LibExit while a run prints: no new runs, and the running one is waited for to its last label (its steps
// still served): every box it was asked for is recorded with its label, none dropped. The confirmation
// shows for ten minutes after each label: the module's wait ends the show at once (else the test outlives
// its time-out).
TEST_P(Caixas, LibExitWaitsForARunThatIsPrinting) {
    // Set before the run is created.
    qputenv("ZORVA_STATION_CONFIRMATION_FLASH_MS", "600000");
    testsupport::CapturePrinter impressora;
    Painel painel;
    TEtiqueta e = caixa(3, 20);
    e.numeroCaixa.clear();
    e.qtdEtiquetas = 10;
    e.portaImpressora = impressora.address();
    e.pnlConfirmaPesagem = &painel;
    // The QPointer turns null once the run object is deleted.
    QPointer<TGeraEtiquetaTesteira> run = TGeraEtiquetaTesteira::CriarEtq(e, false);
    ASSERT_TRUE(run);
    // Waits for the first confirmation, so the unload meets the run with nine of its ten labels
    // still to go.
    espera([&] { return painel.vezes >= 1; });
    Module::Unload();
    // Unload returned only after the run was deleted and no run was left registered.
    EXPECT_TRUE(run.isNull()) << "the run ended and was released before the module";
    EXPECT_EQ(RegistroExecucoes::Ativas(), 0);
    EXPECT_EQ(TGeraEtiquetaTesteira::CriarEtq(e, false), nullptr) << "no run starts after LibExit";
    // The reloaded module's Database1 is attached to the test's connection again before the
    // counts.
    Module::Load();
    DataModule_Library->Database1.AttachHandle(&conn());
    const int caixas = static_cast<int>(contar(QStringLiteral("SELECT count(*) FROM zorva_pcp.lote_entrada")));
    EXPECT_EQ(caixas, 10) << "every label of the run made";
    EXPECT_EQ(impressora.jobsBeforeMarker(), caixas) << "a label for each box recorded";
    // No flash for the next run, which is then awaited to its end so no run outlives the test.
    qputenv("ZORVA_STATION_CONFIRMATION_FLASH_MS", "0");
    QPointer<TGeraEtiquetaTesteira> depois = TGeraEtiquetaTesteira::CriarEtq(caixa(3, 20), false);
    EXPECT_TRUE(depois) << "a module loaded again takes runs";
    espera([&] { return depois.isNull(); });
}

// DBSync while a run prints: the run finishes on its connection before the connection is taken over.
TEST_P(Caixas, DBSyncWaitsForARunThatIsPrinting) {
    // A short flash after each of the four labels keeps the run busy when DBSync is called.
    qputenv("ZORVA_STATION_CONFIRMATION_FLASH_MS", "200");
    testsupport::CapturePrinter impressora;
    Painel painel;
    TEtiqueta e = caixa(3, 20);
    e.numeroCaixa.clear();
    e.qtdEtiquetas = 4;
    e.portaImpressora = impressora.address();
    e.pnlConfirmaPesagem = &painel;
    QPointer<TGeraEtiquetaTesteira> run = TGeraEtiquetaTesteira::CriarEtq(e, false);
    ASSERT_TRUE(run);
    espera([&] { return painel.vezes >= 1; });
    // Handed the same connection the run prints on.
    Module::DBSync(&conn());
    EXPECT_TRUE(run.isNull());
    EXPECT_EQ(impressora.jobsBeforeMarker(), 4) << "every label of the run";
    EXPECT_EQ(contar(QStringLiteral("SELECT count(*) FROM zorva_pcp.lote_entrada")), 4);
    EXPECT_TRUE(mensagens.empty()) << (mensagens.empty() ? "" : qPrintable(mensagens[0].texto));
    // Unlike LibExit, DBSync leaves the module still taking runs.
    EXPECT_TRUE(RegistroExecucoes::Aceitando());
}

INSTANTIATE_BOTH_BACKENDS(Caixas);
