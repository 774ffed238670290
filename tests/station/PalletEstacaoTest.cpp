// Pallets through the real station form, on both backends, with the scale simulator and the capture printer:
// the box that fills the pallet closes it and its pallet label is printed (read back from the printer), the
// next pallet opens empty; capacity in kilograms; F4 refused on an empty pallet, asked and done on one with
// boxes; F6 reopens the previous pallet, discarding the empty new one; the last-box reversal of a pallet just
// closed makes it the open pallet again.

#include "CaixasFixture.h"

#include "../labels/LeituraZpl.h"

using caixas::tecla;
using testsupport::MessageLog;

namespace {

class PalletsNaEstacao : public CaixasFixture {
protected:
    void SetUp() override {
        CaixasFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        estornoLivre();
    }
    // The items of the demo product 1001 work with pallets of this capacity ('C' boxes, 'P' kilograms).
    void itemComPallet(const QString& unidade, const QString& capacidade) {
        comoDono(QStringLiteral(
                     "UPDATE zorva_pcp.item_tabela_pcp SET imprime_etiqueta_pallet = 1, "
                     "unidade_produzida_pallet = '%1', quantidade_produzida_pallet = %2, pallet_distinto = 0 "
                     "WHERE sequencial_produto = (SELECT sequencial_produto FROM zorva_ven.produto "
                     "WHERE codigo_produto = 1001);")
                     .arg(unidade, capacidade));
    }
    TF_ImpressaoEtiquetas* estacao(testsupport::CapturePrinter& impressora) {
        TF_ImpressaoEtiquetas* f = producao(impressora.address());
        if (f && !produto(f, QStringLiteral("1001"))) ADD_FAILURE() << "no product";
        return f;
    }
    QString situacao(double pallet) {
        return valor(QStringLiteral("SELECT situacao FROM zorva_pcp.pallet WHERE id_pallet = %1").arg(pallet))
            .toString();
    }
    qint64 caixasNo(double pallet) {
        return contar(
            QStringLiteral("SELECT count(*) FROM zorva_pcp.lote_entrada WHERE id_pallet = %1").arg(pallet));
    }
    qint64 abertos() {
        return contar(QStringLiteral("SELECT count(*) FROM zorva_pcp.pallet WHERE situacao = 'I'"));
    }
    // The pallet labels the printer got (jobs 1..n), each read back as a printer does: the pallet number of
    // its title, and its boxes.
    static QStringList etiquetasPallet(const testsupport::CapturePrinter& impressora) {
        QStringList r;
        for (int i = 1; i <= impressora.jobCount(); ++i) {
            const testsupport::LeituraZpl l = testsupport::LerZpl(impressora.job(i));
            for (const testsupport::FormatoZpl& fmt : l.formatos)
                if (!fmt.campos.isEmpty() && fmt.campos.first().startsWith(u"PALLET "))
                    r << fmt.campos.first().mid(7) + u'|' + fmt.campos.value(2) + u'|' + fmt.campos.value(3);
        }
        return r;
    }
    static QString numero(double pallet) {
        return QStringLiteral("%1").arg(static_cast<qint64>(pallet), 8, 10, QChar(u'0'));
    }
};

// Capacity 40 boxes: the 40th box closes the pallet; its label is printed and reads back with its number (as
// text and bar code) and its 40 boxes; the next pallet is shown with nothing produced and 40 to go.
TEST_P(PalletsNaEstacao, AQuadragesimaCaixaEncerraOPalletEImprimeSuaEtiqueta) {
    itemComPallet(QStringLiteral("C"), QStringLiteral("40"));
    testsupport::CapturePrinter impressora;
    MessageLog log;
    TF_ImpressaoEtiquetas* f = estacao(impressora);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->PnlPallet->isVisible());
    const double primeiro = f->estado.nId_Pallet;
    ASSERT_GT(primeiro, 0);
    EXPECT_EQ(f->lb_Pallet->text(), QString::number(primeiro, 'f', 0));
    EXPECT_EQ(f->lb_Programado->text(), QStringLiteral("40"));
    EXPECT_EQ(f->lb_Produzido->text(), QStringLiteral("0"));
    EXPECT_EQ(f->lb_Saldo->text(), QStringLiteral("40"));
    EXPECT_EQ(f->lb_UndSaldo->text(), QStringLiteral("Cx"));
    EXPECT_TRUE(f->btnEtqPallet->isVisible());
    for (int i = 1; i <= 40; ++i) {
        ASSERT_FALSE(pesa(f, QStringLiteral("20.%1").arg(300 + i)).isEmpty()) << "box " << i;
        if (i == 39) {
            EXPECT_EQ(situacao(primeiro), QStringLiteral("I"));
            EXPECT_EQ(f->lb_Produzido->text(), QStringLiteral("39"));
            EXPECT_EQ(f->lb_Saldo->text(), QStringLiteral("1"));
        }
    }
    ASSERT_TRUE(caixas::espera([&] { return impressora.jobCount() >= 41; }))
        << "the pallet label was printed";
    EXPECT_EQ(situacao(primeiro), QStringLiteral("C"));
    EXPECT_EQ(caixasNo(primeiro), 40);
    const QStringList etiquetas = etiquetasPallet(impressora);
    ASSERT_EQ(etiquetas.size(), 1);
    EXPECT_EQ(etiquetas[0].section(u'|', 0, 0), numero(primeiro));
    EXPECT_TRUE(etiquetas[0].section(u'|', 1, 1).startsWith(QStringLiteral("Caixas: 40 ")))
        << qPrintable(etiquetas[0]);
    EXPECT_EQ(etiquetas[0].section(u'|', 2, 2), numero(primeiro)) << "the bar code holds the pallet number";
    // The next pallet, empty.
    const double segundo = f->estado.nId_Pallet;
    EXPECT_GT(segundo, primeiro);
    EXPECT_EQ(situacao(segundo), QStringLiteral("I"));
    EXPECT_EQ(f->lb_Pallet->text(), QString::number(segundo, 'f', 0));
    EXPECT_EQ(f->lb_Produzido->text(), QStringLiteral("0"));
    EXPECT_EQ(f->lb_Saldo->text(), QStringLiteral("40"));
    EXPECT_EQ(abertos(), 1);
    // The next box goes on it.
    ASSERT_FALSE(pesa(f, QStringLiteral("20.110")).isEmpty());
    EXPECT_EQ(caixasNo(segundo), 1);
    EXPECT_EQ(f->lb_Produzido->text(), QStringLiteral("1"));
    for (const MessageRequest& r : log.shown) ADD_FAILURE() << "message: " << r.text.toStdString();
}

// Capacity in kilograms: the pallet closes with the box whose net weight takes the pallet to it (two boxes of
// 19.540 kg net are 39.080 kg of 40; the third closes it).
TEST_P(PalletsNaEstacao, CapacidadeEmQuilosEncerraAoAtingirOPeso) {
    itemComPallet(QStringLiteral("P"), QStringLiteral("40"));
    testsupport::CapturePrinter impressora;
    TF_ImpressaoEtiquetas* f = estacao(impressora);
    ASSERT_NE(f, nullptr);
    const double primeiro = f->estado.nId_Pallet;
    ASSERT_GT(primeiro, 0);
    EXPECT_EQ(f->lb_UndProgramado->text(), QStringLiteral("Kg"));
    EXPECT_EQ(f->lb_Programado->text(), FormatarNumero(QStringLiteral(",0.000"), 40.0));
    ASSERT_FALSE(pesa(f, QStringLiteral("20.340")).isEmpty());
    ASSERT_FALSE(pesa(f, QStringLiteral("20.340")).isEmpty());
    EXPECT_EQ(situacao(primeiro), QStringLiteral("I"));
    const double peso =
        valor(
            QStringLiteral("SELECT sum(peso) FROM zorva_pcp.lote_entrada WHERE id_pallet = %1").arg(primeiro))
            .toDouble();
    EXPECT_LT(peso, 40.0);
    EXPECT_EQ(f->lb_Produzido->text(), FormatarNumero(QStringLiteral(",0.000"), peso));
    EXPECT_EQ(f->lb_Saldo->text(), FormatarNumero(QStringLiteral(",0.000"), 40.0 - peso));
    ASSERT_FALSE(pesa(f, QStringLiteral("20.340")).isEmpty());
    ASSERT_TRUE(caixas::espera([&] { return impressora.jobCount() >= 4; })) << "the pallet label was printed";
    EXPECT_EQ(situacao(primeiro), QStringLiteral("C"));
    EXPECT_EQ(caixasNo(primeiro), 3);
    const QStringList etiquetas = etiquetasPallet(impressora);
    ASSERT_EQ(etiquetas.size(), 1);
    EXPECT_EQ(etiquetas[0].section(u'|', 0, 0), numero(primeiro));
    EXPECT_TRUE(etiquetas[0].section(u'|', 1, 1).startsWith(QStringLiteral("Caixas: 3 ")))
        << qPrintable(etiquetas[0]);
    EXPECT_GT(f->estado.nId_Pallet, primeiro);
    EXPECT_EQ(f->lb_Produzido->text(), FormatarNumero(QStringLiteral(",0.000"), 0.0));
    EXPECT_EQ(abertos(), 1);
}

// F4 on an empty pallet is refused; on a pallet with boxes it asks, closes it and prints its label. Then F6
// makes the closed pallet the open one again and discards the empty new one; once the pallet has a box, F6 is
// gone.
TEST_P(PalletsNaEstacao, F4RecusadoNoVazioEF6ReabreOAnterior) {
    itemComPallet(QStringLiteral("C"), QStringLiteral("40"));
    testsupport::CapturePrinter impressora;
    TF_ImpressaoEtiquetas* f = estacao(impressora);
    ASSERT_NE(f, nullptr);
    const double primeiro = f->estado.nId_Pallet;
    ASSERT_GT(primeiro, 0);
    EXPECT_FALSE(f->b_reabrirpallet->isVisible());
    {
        MessageLog log(mrYes);
        tecla(f, Qt::Key_F4);
        ASSERT_EQ(log.shown.size(), 1u);
        EXPECT_EQ(log.shown[0].text,
                  QStringLiteral(
                      "Atenção! Não é possível encerrar um pallet que ainda não começou a ser produzido!"));
    }
    EXPECT_EQ(situacao(primeiro), QStringLiteral("I"));
    inicia(f);
    ASSERT_FALSE(pesa(f, QStringLiteral("20.120")).isEmpty());
    ASSERT_FALSE(pesa(f, QStringLiteral("20.130")).isEmpty());
    {
        MessageLog log(mrYes);
        tecla(f, Qt::Key_F4);
        ASSERT_EQ(log.shown.size(), 1u);
        EXPECT_EQ(log.shown[0].text, QStringLiteral("Deseja encerrar o Pallet: ") +
                                         QString::number(primeiro, 'f', 0) +
                                         QStringLiteral(" e emitir a etiqueta do mesmo?"));
    }
    ASSERT_TRUE(caixas::espera([&] { return impressora.jobCount() >= 3; })) << "the pallet label was printed";
    EXPECT_EQ(situacao(primeiro), QStringLiteral("C"));
    QStringList etiquetas = etiquetasPallet(impressora);
    ASSERT_EQ(etiquetas.size(), 1);
    EXPECT_TRUE(etiquetas[0].startsWith(numero(primeiro) + QStringLiteral("|Caixas: 2 ")))
        << qPrintable(etiquetas[0]);
    const double segundo = f->estado.nId_Pallet;
    ASSERT_GT(segundo, primeiro);
    EXPECT_EQ(f->estado.nId_PalletAnterior, primeiro);
    ASSERT_TRUE(f->b_reabrirpallet->isVisible());
    EXPECT_EQ(f->b_reabrirpallet->text(),
              QStringLiteral("<F6> Reabrir ") + QString::number(primeiro, 'f', 0));
    {
        MessageLog log(mrYes);
        tecla(f, Qt::Key_F6);
        ASSERT_EQ(log.shown.size(), 1u);
        EXPECT_EQ(log.shown[0].text, QStringLiteral("Deseja reabrir o Pallet: ") +
                                         QString::number(primeiro, 'f', 0) + QStringLiteral(" ?"));
    }
    EXPECT_EQ(situacao(primeiro), QStringLiteral("I"));
    EXPECT_EQ(situacao(segundo), QStringLiteral("E"));
    EXPECT_EQ(abertos(), 1);
    EXPECT_EQ(f->estado.nId_Pallet, primeiro);
    EXPECT_EQ(f->lb_Pallet->text(), QString::number(primeiro, 'f', 0));
    EXPECT_EQ(f->lb_Produzido->text(), QStringLiteral("2"));
    EXPECT_FALSE(f->b_reabrirpallet->isVisible()) << "the reopened pallet has boxes";
    inicia(f);
    ASSERT_FALSE(pesa(f, QStringLiteral("20.140")).isEmpty());
    EXPECT_EQ(caixasNo(primeiro), 3);
    EXPECT_EQ(caixasNo(segundo), 0);
}

// The last box of a pallet just closed is reversed (Alt+F11) while the next pallet is still empty: the closed
// pallet is the open one again, with its remaining boxes, and the empty one is discarded.
TEST_P(PalletsNaEstacao, EstornoDaUltimaCaixaReabreOPalletRecemEncerrado) {
    itemComPallet(QStringLiteral("C"), QStringLiteral("3"));
    testsupport::CapturePrinter impressora;
    TF_ImpressaoEtiquetas* f = estacao(impressora);
    ASSERT_NE(f, nullptr);
    const double primeiro = f->estado.nId_Pallet;
    for (const char* kg : {"20.100", "20.110", "20.120"})
        ASSERT_FALSE(pesa(f, QString::fromLatin1(kg)).isEmpty());
    ASSERT_TRUE(caixas::espera([&] { return impressora.jobCount() >= 4; })) << "the pallet label was printed";
    EXPECT_EQ(situacao(primeiro), QStringLiteral("C"));
    const double segundo = f->estado.nId_Pallet;
    ASSERT_GT(segundo, primeiro);
    {
        MessageLog log(mrYes);
        tecla(f, Qt::Key_F11, Qt::AltModifier);
        ASSERT_EQ(log.shown.size(), 1u) << "only the question";
    }
    EXPECT_EQ(caixasNo(primeiro), 2);
    EXPECT_EQ(situacao(primeiro), QStringLiteral("I"));
    EXPECT_EQ(situacao(segundo), QStringLiteral("E"));
    EXPECT_EQ(abertos(), 1);
    EXPECT_EQ(f->estado.nId_Pallet, primeiro);
    EXPECT_EQ(f->lb_Pallet->text(), QString::number(primeiro, 'f', 0));
    EXPECT_EQ(f->lb_Produzido->text(), QStringLiteral("2"));
    EXPECT_EQ(f->lb_Saldo->text(), QStringLiteral("1"));
    // The next box fills it again, and closes it again.
    inicia(f);
    ASSERT_TRUE(produto(f, QStringLiteral("1001")));
    EXPECT_EQ(f->estado.nId_Pallet, primeiro) << "the product entered again keeps the reopened pallet";
    ASSERT_FALSE(pesa(f, QStringLiteral("20.130")).isEmpty());
    ASSERT_TRUE(caixas::espera([&] { return etiquetasPallet(impressora).size() == 2; }))
        << "the pallet label was printed again";
    EXPECT_EQ(situacao(primeiro), QStringLiteral("C"));
    EXPECT_EQ(caixasNo(primeiro), 3);
    EXPECT_EQ(abertos(), 1);
}

}  // namespace

INSTANTIATE_BOTH_BACKENDS(PalletsNaEstacao);
