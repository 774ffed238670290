// Reversing boxes through the station's keys, on both backends: any box with its reason (F11), the station's
// newest box (Alt+F11); each check in its order with its message and nothing changed; the box reversed is the
// one checked, whatever the summary grid shows; a failure inside the reversal is told and changes nothing.

#include "CaixasFixture.h"

#include "Ordens.h"

#include <QTableView>

using caixas::identifica;
using caixas::Modais;
using caixas::tecla;
using testsupport::MessageLog;
using zdb::Value;

// Each test opens the station through estacao, which prints to a CapturePrinter and picks product
// 1001, and then weighs boxes with pesa. It presses F11 or Alt+F11 with tecla while Modais answers
// the identification dialog and MessageLog records every message box, and it then reads the box's
// row back through estado. SetUp runs estornoLivre once the base fixture is ready. inicia is
// called on the same form before each later key press. Conditions for a case are set with comoDono
// on the owner connection and undone by the test itself, so the cases in a loop all share one box.
class Estorno : public CaixasFixture {
protected:
    void SetUp() override {
        CaixasFixture::SetUp();
        // The base setup may skip the test or fail fatally; returning here keeps estornoLivre from
        // running on a fixture that was not fully built.
        if (IsSkipped() || HasFatalFailure()) return;
        estornoLivre();
    }
    // The box's reversal columns: estorno|cancelado|id_motivo_estorno.
    QString estado(const QString& numero) {
        // The row is found by numero_caixa; COALESCE makes a never-set estorno or cancelado read
        // as 0, so an untouched box reads 0|0|-.
        zdb::Query q(&DataModule_Library->Database1);
        q.SetSQL(
            QStringLiteral("SELECT COALESCE(estorno, 0), COALESCE(cancelado, 0), id_motivo_estorno "
                           "FROM zorva_pcp.lote_entrada WHERE numero_caixa = :n"));
        q.ParamByName(QStringLiteral("n")).SetAsString(numero);
        q.Open();
        if (q.IsEmpty()) return QStringLiteral("<none>");
        // A null reason shows as '-'; so 1|1|2 reads as reversed, cancelled, reason 2.
        return q.Fields(0).AsString() + u'|' + q.Fields(1).AsString() + u'|' +
               (q.Fields(2).IsNull() ? QStringLiteral("-") : q.Fields(2).AsString());
    }
    TF_ImpressaoEtiquetas* estacao(testsupport::CapturePrinter& impressora) {
        // A failed product choice is recorded as a non-fatal failure, but the form is still
        // returned, so the caller's null check only covers the opening of the form.
        TF_ImpressaoEtiquetas* f = producao(impressora.address());
        if (f && !produto(f, QStringLiteral("1001"))) ADD_FAILURE() << "no product";
        return f;
    }
};

TEST_P(Estorno, AReversalWithItsReasonMarksTheCheckedBoxOnly) {
    testsupport::CapturePrinter impressora;
    TF_ImpressaoEtiquetas* f = estacao(impressora);
    ASSERT_NE(f, nullptr);
    // Two boxes are weighed so the test can show that only the one named in the dialog is touched;
    // the asserts below treat an empty number as a failed weighing.
    const QString primeira = pesa(f, QStringLiteral("20.340"));
    const QString segunda = pesa(f, QStringLiteral("21.110"));
    ASSERT_FALSE(primeira.isEmpty());
    ASSERT_FALSE(segunda.isEmpty());
    {
        // The log records each message shown while it lives; Modais answers the dialog with the
        // first box and reason 2, and only the success message is expected.
        MessageLog log;
        Modais m({identifica(primeira, QStringLiteral("2"))});
        tecla(f, Qt::Key_F11);
        ASSERT_EQ(log.shown.size(), 1u);
        EXPECT_EQ(log.shown[0].text, QStringLiteral("Estorno de Etiqueta realizado com sucesso!"));
    }
    // A reversal sets both estorno and cancelado and stores the reason, while the other box keeps
    // its untouched state.
    EXPECT_EQ(estado(primeira), QStringLiteral("1|1|2"));
    EXPECT_EQ(estado(segunda), QStringLiteral("0|0|-"));
    // The station's reversal flag is cleared once the operation ends, and production mode stays
    // on.
    EXPECT_FALSE(f->estado.Estorno) << "the operation is over";
    EXPECT_TRUE(f->estado.producao);
    // The box reversed is no longer produced: the summary lists only the other one.
    zdb::Query& r = f->Ordens().Q_Resumo;
    // Locate only means something on an open query; its failing for the reversed box shows that
    // the summary was refreshed without it.
    ASSERT_TRUE(r.Active());
    EXPECT_FALSE(r.Locate(QStringLiteral("NUMERO_CAIXA"), {Value(primeira)}));
    EXPECT_TRUE(r.Locate(QStringLiteral("NUMERO_CAIXA"), {Value(segunda)}));
    // Reversed once, it is cancelled: the dialog refuses it.
    inicia(f);
    {
        // A second F11 on the same box with another reason is refused by the cancelled check
        // before the reason is used, so the stored reason stays 2.
        MessageLog log;
        Modais m({identifica(primeira, QStringLiteral("1"))});
        tecla(f, Qt::Key_F11);
        ASSERT_EQ(log.shown.size(), 1u);
        EXPECT_EQ(log.shown[0].text, QStringLiteral("Etiqueta está Cancelada!"));
    }
    EXPECT_EQ(estado(primeira), QStringLiteral("1|1|2"));
    // A count of 2 matches the two weighings: neither F11 added a print job.
    EXPECT_EQ(impressora.jobsBeforeMarker(), 2) << "a reversal prints nothing";
}

TEST_P(Estorno, EachCheckInItsOrderStopsTheReversal) {
    testsupport::CapturePrinter impressora;
    TF_ImpressaoEtiquetas* f = estacao(impressora);
    ASSERT_NE(f, nullptr);
    const QString n = pesa(f, QStringLiteral("20.340"));
    ASSERT_FALSE(n.isEmpty());
    // The id is read because the prepare and undo statements select by id_lote_entrada through %1.
    const QString id =
        valor(QStringLiteral("SELECT id_lote_entrada FROM zorva_pcp.lote_entrada WHERE numero_caixa = '%1'")
                  .arg(n))
            .toString();
    // prepara creates the case's condition and desfaz removes it, so the next case starts from the
    // same box; depois is the estado expected after the key press.
    struct Caso {
        const char* oque;
        QString prepara, desfaz;  // statements run by the owner
        QString motivo;
        QString mensagem;
        QString depois;  // the box afterwards
    };
    const QString intacta = QStringLiteral("0|0|-");
    // The cases follow the order of the checks, and each one prepares only its own condition, so
    // the message shows which check fired. The second-last case leaves its pesagem_desossa row
    // behind, because its desfaz only resets cancelado and estorno. The last case relies on that
    // row and has no desfaz, so it leaves the box reversed with reason 3 and must stay last.
    const std::vector<Caso> casos = {
        {"a shipped box is not found",
         QStringLiteral("UPDATE zorva_pcp.lote_entrada SET expedido = 1 WHERE id_lote_entrada = %1"),
         QStringLiteral("UPDATE zorva_pcp.lote_entrada SET expedido = 0 WHERE id_lote_entrada = %1"),
         QStringLiteral("1"),
         QStringLiteral(
             "Número de Etiqueta inexistente ou já expedida!\rCaso a etiqueta for expedida, utilize a "
             "reimpressão."),
         intacta},
        {"the box's order is closed",
         QStringLiteral("UPDATE zorva_pcp.tabela_pcp SET situacao = 'E' WHERE id_tabela_pcp = 101"),
         QStringLiteral("UPDATE zorva_pcp.tabela_pcp SET situacao = 'A' WHERE id_tabela_pcp = 101"),
         QStringLiteral("1"), QStringLiteral("A Ordem de Produção 101 já foi encerrada."), intacta},
        {"no reason", {}, {}, {}, QStringLiteral("É necessário informar o motivo do Estorno!"), intacta},
        {"a reason that does not exist",
         {},
         {},
         QStringLiteral("99"),
         QStringLiteral("O Motivo de Estorno informado(99) não foi encontrado!"),
         intacta},
        {"an inactive layout",
         QStringLiteral("UPDATE zorva_ven.layout_exp SET ativo = 0 WHERE id_layout_exp = 10"),
         QStringLiteral("UPDATE zorva_ven.layout_exp SET ativo = 1 WHERE id_layout_exp = 10"),
         QStringLiteral("1"),
         QStringLiteral(
             "Layout (10) encontra-se Inativo! Alterar o layout do Produto Origem para prosseguir com a "
             "cópia! [") +
             n + u']',
         intacta},
        {"a blocked box",
         QStringLiteral("UPDATE zorva_pcp.lote_entrada SET bloqueado = 1 WHERE id_lote_entrada = %1"),
         QStringLiteral("UPDATE zorva_pcp.lote_entrada SET bloqueado = 0 WHERE id_lote_entrada = %1"),
         QStringLiteral("1"),
         QStringLiteral("A Etiqueda informada [") + n +
             QStringLiteral("] encontra-se BLOQUEADA! Não é possível efetuar o estorno!"),
         intacta},
        {"a box of another origin",
         QStringLiteral("UPDATE zorva_pcp.tabela_pcp SET origem = 'M' WHERE id_tabela_pcp = 101"),
         QStringLiteral("UPDATE zorva_pcp.tabela_pcp SET origem = 'P' WHERE id_tabela_pcp = 101"),
         QStringLiteral("1"),
         QStringLiteral("A Etiqueta ") + n + QStringLiteral(" deverá ser estornada pelo Miúdos!"), intacta},
        {"a box cancelled by an automatic weighing and reversed already",
         QStringLiteral(
             "UPDATE zorva_pcp.lote_entrada SET cancelado = 1, estorno = 1 WHERE id_lote_entrada = %1; "
             "INSERT INTO zorva_pec.pesagem_desossa (id_pesagem_desossa, id_ordem_producao, "
             "pesagem_gerada_processo_autom, id_lote_entrada) VALUES (77, 1, 1, %1)"),
         QStringLiteral(
             "UPDATE zorva_pcp.lote_entrada SET cancelado = 0, estorno = 0 WHERE id_lote_entrada = %1"),
         QStringLiteral("1"), QStringLiteral("A Etiqueta ") + n + QStringLiteral(" já passou pelo Estorno!"),
         QStringLiteral("1|1|-")},
        {"a box cancelled by an automatic weighing is reversed",
         QStringLiteral("UPDATE zorva_pcp.lote_entrada SET cancelado = 1 WHERE id_lote_entrada = %1"),
         {},
         QStringLiteral("3"),
         QStringLiteral("Estorno de Etiqueta realizado com sucesso!"),
         QStringLiteral("1|1|3")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.oque);
        // A copy of the const statement gets the id in every %1; the appended semicolon closes the
        // script's last statement.
        if (!c.prepara.isEmpty()) comoDono(QString(c.prepara).replace(QStringLiteral("%1"), id) + u';');
        inicia(f);
        // The log is opened outside the Modais scope, so messages from the dialog and from the
        // station after it are all captured; only the first is compared.
        MessageLog log;
        {
            Modais m({identifica(n, c.motivo)});
            tecla(f, Qt::Key_F11);
        }
        ASSERT_FALSE(log.shown.empty());
        EXPECT_EQ(log.shown[0].text, c.mensagem);
        EXPECT_EQ(estado(n), c.depois);
        // The undo runs after the checks so that estado sees the case's own outcome.
        if (!c.desfaz.isEmpty()) comoDono(QString(c.desfaz).replace(QStringLiteral("%1"), id) + u';');
    }
}

TEST_P(Estorno, TheLastBoxIsTheStationsNewestWhateverTheSummaryShows) {
    testsupport::CapturePrinter impressora;
    TF_ImpressaoEtiquetas* f = estacao(impressora);
    ASSERT_NE(f, nullptr);
    {
        // With no box weighed yet, the Yes answer to the question leads to a second message: no
        // last label exists for this station or order.
        MessageLog log(mrYes);
        tecla(f, Qt::Key_F11, Qt::AltModifier);
        ASSERT_EQ(log.shown.size(), 2u);
        EXPECT_EQ(log.shown[0].text, QStringLiteral("Deseja estornar a última pesagem?"));
        EXPECT_EQ(log.shown[1].text, QStringLiteral("ATENÇÃO: Não foi encontrada a última etiqueta para esta "
                                                    "Estação de Trabalho ou esta O.P! "));
        EXPECT_EQ(log.shown[1].caption, QStringLiteral("Atenção"));
    }
    // The form is reset, so the product is chosen again before the two weighings.
    inicia(f);
    ASSERT_TRUE(produto(f, QStringLiteral("1001")));
    const QString primeira = pesa(f, QStringLiteral("20.340"));
    const QString segunda = pesa(f, QStringLiteral("21.110"));
    ASSERT_FALSE(segunda.isEmpty());
    {
        // Answering No stops at the question: only one message is shown and the newest box keeps
        // 0|0|-.
        MessageLog log(mrNo);
        tecla(f, Qt::Key_F11, Qt::AltModifier);
        EXPECT_EQ(log.shown.size(), 1u);
    }
    EXPECT_EQ(estado(segunda), QStringLiteral("0|0|-")) << "No changes nothing";
    // The summary's cursor on the older box: the newest is reversed all the same.
    zdb::Query& r = f->Ordens().Q_Resumo;
    // Putting the summary's cursor on the older box shows that Alt+F11 takes the station's newest
    // box rather than the grid's current row.
    ASSERT_TRUE(r.Locate(QStringLiteral("NUMERO_CAIXA"), {Value(primeira)}));
    {
        // Yes reverses the newest box with no message after the question; it gets reason 4
        // although the test enters no reason, and the older box stays untouched.
        MessageLog log(mrYes);
        tecla(f, Qt::Key_F11, Qt::AltModifier);
        ASSERT_EQ(log.shown.size(), 1u) << "no success message after the question";
    }
    EXPECT_EQ(estado(segunda), QStringLiteral("1|1|4"));
    EXPECT_EQ(estado(primeira), QStringLiteral("0|0|-"));
    // A label older than the limit (30 s) is refused with the warning, and stays.
    comoDono(
        QStringLiteral("UPDATE zorva_pcp.lote_entrada SET data_etiqueta = add_days(sysdate(), -90.0 / 86400) "
                       "WHERE numero_caixa = '%1';")
            .arg(primeira));
    // data_etiqueta was moved 90 seconds back (90/86400 of a day), three times the 30-second
    // limit; the test expects the refusal to leave the older box untouched.
    inicia(f);
    {
        MessageLog log(mrYes);
        tecla(f, Qt::Key_F11, Qt::AltModifier);
        // Two messages are expected, the question and then the age warning; only the warning's
        // fixed start is compared because it ends with the label's production date.
        ASSERT_EQ(log.shown.size(), 2u);
        EXPECT_EQ(log.shown[1].caption, QStringLiteral("Atenção"));
        EXPECT_TRUE(log.shown[1].text.startsWith(QStringLiteral(
            "ATENÇÃO: Não foi possível estornar a útlima etiqueta produzida.\rA mesma ultrapassou o "
            "limite de 30 segundos parametrizados. Data Produção Etiqueta: ")))
            << qPrintable(log.shown[1].text);
    }
    EXPECT_EQ(estado(primeira), QStringLiteral("0|0|-"));
    // Either the production button or Edit2 being enabled counts as the screen having come back
    // after the refusal.
    EXPECT_TRUE(f->B_Producao->isEnabled() || f->Edit2->isEnabled()) << "the screen is back";
}

// A failure inside the reversal (the database refuses to release the box's internal labels): the operator is
// told, and the box is exactly as it was.
TEST_P(Estorno, AFailureInsideTheReversalIsToldAndChangesNothing) {
    testsupport::CapturePrinter impressora;
    TF_ImpressaoEtiquetas* f = estacao(impressora);
    ASSERT_NE(f, nullptr);
    const QString n = pesa(f, QStringLiteral("20.340"));
    ASSERT_FALSE(n.isEmpty());
    const QString id =
        valor(QStringLiteral("SELECT id_lote_entrada FROM zorva_pcp.lote_entrada WHERE numero_caixa = '%1'")
                  .arg(n))
            .toString();
    // A shelf position and an internal label are attached to the box, so the reversal has to free
    // the shelf position and then update the internal label, where the trigger fails.
    comoDono(
        QStringLiteral("INSERT INTO zorva_pcp.prateleira (id_prateleira, numero_prateleira, corredor, "
                       "sequencial_produto) VALUES (1, 1, 1, 1); "
                       "INSERT INTO zorva_pcp.item_prateleira (id_item_prateleira, id_prateleira, ordem, "
                       "id_lote_entrada) VALUES (11, 1, 1, %1); "
                       "INSERT INTO zorva_pcp.etiqueta_interna (id_etiqueta_interna, codigo_barras, "
                       "id_lote_entrada) VALUES (41, 'A', %1);")
            .arg(id));
    // The failing trigger is written in each backend's syntax: a plpgsql function raising an
    // exception on PostgreSQL, and RAISE(ABORT) in the trigger body otherwise. Both fire before
    // any update of etiqueta_interna.
    if (backend() == zdb::Backend::PostgreSQL)
        comoDono(
            QStringLiteral("CREATE FUNCTION zorva_pcp.falha() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                           "RAISE EXCEPTION 'falha injetada'; END $$; CREATE TRIGGER falha BEFORE UPDATE ON "
                           "zorva_pcp.etiqueta_interna FOR EACH ROW EXECUTE FUNCTION zorva_pcp.falha();"));
    else
        comoDono(
            QStringLiteral("CREATE TRIGGER zorva_pcp.falha BEFORE UPDATE ON etiqueta_interna BEGIN "
                           "SELECT RAISE(ABORT, 'falha injetada'); END;"));
    // The log wraps the whole operation, so exactly one message, the failure notice, must appear.
    MessageLog log;
    {
        Modais m({identifica(n, QStringLiteral("1"))});
        tecla(f, Qt::Key_F11);
    }
    ASSERT_EQ(log.shown.size(), 1u);
    // Only the notice's start is compared; the text after it is not fixed by the test.
    EXPECT_TRUE(log.shown[0].text.startsWith(QStringLiteral("Não foi possível estornar a Etiqueta ") + n +
                                             QStringLiteral("! Nada foi alterado.")))
        << qPrintable(log.shown[0].text);
    // The box is untouched, and item 11 still points at the box, which shows that the shelf update
    // made before the failure was rolled back.
    EXPECT_EQ(estado(n), QStringLiteral("0|0|-"));
    EXPECT_EQ(
        valor(QStringLiteral(
                  "SELECT id_lote_entrada FROM zorva_pcp.item_prateleira WHERE id_item_prateleira = 11"))
            .toString(),
        id)
        << "the shelf position freed first is the box's again";
}

// Every test of the fixture runs once per backend.
INSTANTIATE_BOTH_BACKENDS(Estorno);
