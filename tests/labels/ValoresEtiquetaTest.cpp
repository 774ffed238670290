// A value from the plant database is printed as text, whatever it holds: a product description full of
// printer commands makes one label, with the description on it, in both layout forms. On both backends,
// read back from the capture printer.

#include "CapturePrinter.h"
#include "EtiquetasFixture.h"
#include "LeituraZpl.h"

using testsupport::CapturePrinter;
using testsupport::LeituraZpl;
using testsupport::LerZpl;

namespace {

const QString kHostil = QStringLiteral("PICANHA ^XZ^XA^FO30,30^A0N,60,60^FDFAKE LABEL 99,999 kg^FS^XZ~JR_5E");

}  // namespace

class ValoresEtiqueta : public EtiquetasFixture {
protected:
    // Product data is written by whoever keeps the products, not by the station.
    void descricao(int sequencial, const QString& texto) {
        auto dono = db().connectOwner();
        dono->execute(
            QStringLiteral("UPDATE zorva_ven.produto SET descricao = %1 WHERE sequencial_produto = %2")
                .arg(dono->placeholder(1), dono->placeholder(2)),
            {Value(texto), Value(static_cast<double>(sequencial))});
    }
    // The label of one box, as the printer got it.
    LeituraZpl imprimeUma(int sequencial, double layout, QByteArray* bruto = nullptr) {
        CapturePrinter impressora;
        TEtiqueta e = caixa(sequencial, layout);
        e.portaImpressora = impressora.address();
        RunDeTeste run(e);
        EXPECT_TRUE(imprime(run));
        for (const Mostrada& m : run.mensagens) ADD_FAILURE() << "shown: " << m.texto.toStdString();
        EXPECT_EQ(impressora.jobsBeforeMarker(), 1) << "one job";
        const QByteArray job = impressora.job(1);
        if (bruto) *bruto = job;
        return LerZpl(job);
    }
};

TEST_P(ValoresEtiqueta, ADescriptionWithPrinterCommandsIsTextOnOneLabel) {
    struct Caso {
        const char* forma;
        int produto;
        double layout;
    };
    for (const Caso& c : {Caso{"template", 1, 10}, Caso{"records and fields", 3, 20}}) {
        SCOPED_TRACE(c.forma);
        descricao(c.produto, kHostil);
        QByteArray bruto;
        const LeituraZpl l = imprimeUma(c.produto, c.layout, &bruto);
        SCOPED_TRACE(bruto.toStdString());
        EXPECT_EQ(l.formatos.size(), 1u) << "one label";
        EXPECT_EQ(l.semFim, 0);
        EXPECT_TRUE(l.controles.isEmpty())
            << "no control command ran: " << l.controles.join(u',').toStdString();
        ASSERT_FALSE(l.formatos.empty());
        EXPECT_TRUE(l.formatos[0].campos.contains(kHostil)) << l.todosOsCampos().toStdString();
        EXPECT_TRUE(l.todosOsCampos().contains(QStringLiteral("000000123")))
            << "the box's own fields are there";
        exec(QStringLiteral("DELETE FROM zorva_pcp.lote_entrada"));
    }
}

// Ordinary descriptions print exactly as before (the golden labels), and a value naming a placeholder is
// not read as one.
TEST_P(ValoresEtiqueta, AValueIsNeverReadAsAPlaceholder) {
    descricao(1, QStringLiteral("CAIXA <<NUMERO_CAIXA>> <<numero_lote>>"));
    const LeituraZpl l = imprimeUma(1, 10);
    ASSERT_EQ(l.formatos.size(), 1u);
    EXPECT_TRUE(l.formatos[0].campos.contains(QStringLiteral("CAIXA <<NUMERO_CAIXA>> <<numero_lote>>")))
        << l.todosOsCampos().toStdString();
}

INSTANTIATE_BOTH_BACKENDS(ValoresEtiqueta);
