// The printed mark of a box row, on both backends: a box is marked once the printer took its label (the
// capture printer closed cleanly after the last byte), never before and never when the label did not go out;
// a box of a product that prints no label is complete as recorded; a reprint of a box that had no label
// marks it; a mark that cannot be written leaves the printed box in place, unmarked.

#include "CapturePrinter.h"
#include "GeradorFixture.h"

class EtiquetaImpressa : public Gerador {
protected:
    // The box rows: number -> printed mark.
    std::map<QString, int> marcas() {
        Query q(&DataModule_Library->Database1);
        q.SetSQL(QStringLiteral(
            "SELECT numero_caixa, etiqueta_impressa FROM zorva_pcp.lote_entrada ORDER BY id_lote_entrada"));
        q.Open();
        std::map<QString, int> m;
        for (; !q.Eof(); q.Next()) m[q.Fields(0).AsString()] = static_cast<int>(q.Fields(1).AsInteger());
        return m;
    }
    void recusaAlteracaoDaCaixa() {
        auto dono = db().connectOwner();
        if (backend() == zdb::Backend::PostgreSQL)
            dono->executeScript(QStringLiteral(
                "CREATE OR REPLACE FUNCTION zorva_pcp.recusa() RETURNS trigger LANGUAGE plpgsql AS $$ "
                "BEGIN RAISE EXCEPTION 'disco cheio'; END $$; "
                "CREATE TRIGGER recusa BEFORE UPDATE OF etiqueta_impressa ON zorva_pcp.lote_entrada FOR EACH "
                "ROW "
                "EXECUTE FUNCTION zorva_pcp.recusa();"));
        else
            dono->executeScript(QStringLiteral(
                "CREATE TRIGGER zorva_pcp.recusa BEFORE UPDATE OF etiqueta_impressa ON lote_entrada "
                "BEGIN SELECT RAISE(ABORT, 'disco cheio'); END;"));
    }
};

TEST_P(EtiquetaImpressa, ABoxIsMarkedOnlyWhenThePrinterTookItsLabel) {
    struct Caso {
        const char* oque;
        QStringList impressora;  // the capture printer's arguments; "-": nobody listens
        bool imprime;            // the product prints a label
        int linhas;              // box rows left
        int marca;               // their mark
    };
    const std::vector<Caso> casos = {
        {"a printer that takes the label", {}, true, 1, 1},
        {"a product that prints no label", {}, false, 1, 2},
        {"a printer that refuses", {QStringLiteral("--mode"), QStringLiteral("refuse")}, true, 0, 0},
        {"a printer that drops the connection",
         {QStringLiteral("--mode"), QStringLiteral("drop")},
         true,
         0,
         0},
        {"a printer nobody listens on", {QStringLiteral("-")}, true, 0, 0},
    };
    qputenv("ZORVA_PRINTER_CLOSE_TIMEOUT_MS", "1500");
    qputenv("ZORVA_PRINTER_WRITE_TIMEOUT_MS", "1500");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.oque);
        exec(QStringLiteral("DELETE FROM zorva_pcp.lote_entrada"));
        std::unique_ptr<testsupport::CapturePrinter> impressora;
        QString porta;
        if (c.impressora == QStringList{QStringLiteral("-")}) {
            testsupport::CapturePrinter foi;
            porta = foi.address();
        } else {
            impressora = std::make_unique<testsupport::CapturePrinter>(c.impressora);
            porta = impressora->address();
        }
        TEtiqueta e = caixa(1, 10);
        e.numeroCaixa.clear();
        e.imprimeTesteira = c.imprime;
        e.portaImpressora = porta;
        roda(e);
        const auto m = marcas();
        ASSERT_EQ(static_cast<int>(m.size()), c.linhas);
        for (const auto& [numero, marca] : m) EXPECT_EQ(marca, c.marca) << qPrintable(numero);
        if (impressora && c.marca == 1) {
            ASSERT_EQ(impressora->jobsBeforeMarker(), 1);
            EXPECT_TRUE(QString::fromUtf8(impressora->job(1)).contains(m.begin()->first));
        }
    }
    qunsetenv("ZORVA_PRINTER_CLOSE_TIMEOUT_MS");
    qunsetenv("ZORVA_PRINTER_WRITE_TIMEOUT_MS");
}

// A box recorded whose label never went out (the station stopped in between) gets its mark from the run that
// prints its label later, a reprint of the box row; a second copy marks it too.
TEST_P(EtiquetaImpressa, AReprintOfABoxWithoutLabelMarksIt) {
    for (bool segundaVia : {false, true}) {
        SCOPED_TRACE(segundaVia ? "second copy" : "first label");
        exec(QStringLiteral("DELETE FROM zorva_pcp.lote_entrada"));
        RunDeTeste gravada(caixa(1, 10));
        gravada.etiqueta.numeroCaixa = QStringLiteral("00000777");
        GerarLoteEntrada(gravada);
        ASSERT_EQ(marcas()[QStringLiteral("00000777")], 0);
        testsupport::CapturePrinter impressora;
        TEtiqueta e = caixa(1, 10);
        e.geraLoteEntrada = false;
        e.numeroCaixa = QStringLiteral("00000777");
        e.idLoteEntrada = gravada.etiqueta.idLoteEntradaGerado;
        e.seta2ViaImpressa = segundaVia;
        e.idMotivoSegundaVia = Value(1.0);
        e.portaImpressora = impressora.address();
        roda(e);
        ASSERT_EQ(impressora.jobsBeforeMarker(), 1);
        const auto m = marcas();
        ASSERT_EQ(m.size(), 1u);
        EXPECT_EQ(m.at(QStringLiteral("00000777")), 1);
    }
}

// The label went out but its mark could not be written: the box stays (it has its label) and is not
// cancelled; unmarked, the station lists it at its next start for the operator to say.
TEST_P(EtiquetaImpressa, APrintedBoxWhoseMarkFailsStays) {
    testsupport::CapturePrinter impressora;
    recusaAlteracaoDaCaixa();
    TEtiqueta e = caixa(1, 10);
    e.numeroCaixa.clear();
    e.portaImpressora = impressora.address();
    roda(e);
    ASSERT_EQ(impressora.jobsBeforeMarker(), 1);
    const auto m = marcas();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m.begin()->second, 0);
    EXPECT_EQ(contar(QStringLiteral("SELECT count(*) FROM zorva_pcp.lote_entrada_cancelado")), 0);
}

INSTANTIATE_BOTH_BACKENDS(EtiquetaImpressa);
