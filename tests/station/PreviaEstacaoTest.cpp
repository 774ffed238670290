// The last label printed, shown by the station (Alt+F8), on the real station form with the scale simulator
// and the capture printer, on both backends: before any label the operator is told there is none; after a box
// is labelled, the window draws the label the printer received, whose bar code reads back as the box's data.

#include "CaixasFixture.h"

#include "../labels/LeituraCodigos.h"
#include "PreviaEtiqueta.h"
#include "UltimaEtiqueta.h"

#include <QDialog>
#include <QLabel>

using caixas::tecla;
using testsupport::MessageLog;

class PreviaEstacao : public CaixasFixture {};

TEST_P(PreviaEstacao, AltF8ShowsTheLastLabelPrintedAsThePrinterGotIt) {
    GuardarUltimaEtiqueta({}, 203);  // nothing printed by this station yet
    testsupport::CapturePrinter impressora;
    TF_ImpressaoEtiquetas* f = producao(impressora.address());
    ASSERT_TRUE(f);
    ASSERT_TRUE(produto(f, QStringLiteral("1001")));
    ASSERT_TRUE(f->B_VerEtiqueta->isVisible());
    ASSERT_TRUE(f->B_VerEtiqueta->isEnabled());
    {
        MessageLog log;
        tecla(f, Qt::Key_F8, Qt::AltModifier);
        ASSERT_EQ(log.shown.size(), 1u);
        EXPECT_EQ(log.shown[0].text, QStringLiteral("Nenhuma etiqueta foi impressa nesta estação ainda!"));
    }

    const QString numero = pesa(f, QStringLiteral("20.340"));
    ASSERT_FALSE(numero.isEmpty());
    const QStringList recebidas = etiquetas(impressora);
    ASSERT_EQ(recebidas.size(), 1);

    QImage mostrada;
    QString nome;
    bool temFigura = false;
    {
        testsupport::OnNextModal janela([&](QWidget* w) {
            nome = w->objectName();
            mostrada = w->property("etiqueta").value<QImage>();
            auto* figura = w->findChild<QLabel*>(QStringLiteral("lblEtiqueta"));
            temFigura = figura && !figura->pixmap().isNull();
            if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
        });
        tecla(f, Qt::Key_F8, Qt::AltModifier);
        EXPECT_TRUE(janela.ran());
    }
    EXPECT_EQ(nome, QStringLiteral("F_PreviaEtiqueta"));
    EXPECT_TRUE(temFigura) << "the label is on screen";
    ASSERT_FALSE(mostrada.isNull());
    EXPECT_EQ(mostrada.size(), QSize(812, 609)) << "the demo layout at the station's 203 dpi";
    // The very label the printer received, drawn.
    EXPECT_EQ(mostrada, PreviaEtiqueta(203).Desenhar(recebidas[0].toUtf8()));
    const QStringList lidos = decodifica(mostrada);
    ASSERT_EQ(lidos.size(), 1);
    EXPECT_TRUE(lidos[0].startsWith(QStringLiteral("01078912345000143103"))) << qPrintable(lidos[0]);
    EXPECT_TRUE(lidos[0].endsWith(QStringLiteral("21") + numero)) << qPrintable(lidos[0]);
}

INSTANTIATE_BOTH_BACKENDS(PreviaEstacao);
