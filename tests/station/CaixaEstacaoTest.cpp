// Boxes as the station records and labels them, driven by keys on the real form, on both backends: the
// product typed into the product field, the scale's reading on screen, F5; then the rows recorded and the
// labels the capture printer received, each read back by the box number it prints.

#include "CapturePrinter.h"
#include "EstacaoFixture.h"

#include "Confirmacao.h"
#include "GeradorEtiqueta.h"
#include "Lotes.h"
#include "Ordens.h"
#include "RegrasLote.h"

#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFrame>
#include <QRegularExpression>

using testsupport::MessageLog;

namespace {

QStringList textos(const MessageLog& log) {
    QStringList l;
    for (const MessageRequest& m : log.shown) l << m.text;
    return l;
}

}  // namespace

class CaixaEstacao : public EstacaoFixture {
protected:
    void SetUp() override {
        EstacaoFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        qputenv("ZORVA_STATION_CONFIRMATION_FLASH_MS", "0");
        MensagensEtiqueta::DefinirExibidor([this](const QString& t, int, bool) { mensagensRun << t; });
        // The operator may use every production lot.
        exec(QStringLiteral(
            "INSERT INTO zorva_pcp.parametro_lote_usuario (id_parametro_lote, usuario) SELECT "
            "id_parametro_lote, 'OPERADOR' FROM zorva_pcp.parametro_lote WHERE id_parametro_lote NOT "
            "IN (SELECT id_parametro_lote FROM zorva_pcp.parametro_lote_usuario WHERE usuario = "
            "'OPERADOR')"));
    }
    void TearDown() override {
        MensagensEtiqueta::DefinirExibidor({});
        qunsetenv("ZORVA_STATION_CONFIRMATION_FLASH_MS");
        EstacaoFixture::TearDown();
    }
    // The station of a line in production, printing to a capture printer of its own, the product field
    // focused.
    TF_ImpressaoEtiquetas* produz(double linha) {
        impressora = std::make_unique<testsupport::CapturePrinter>();
        configuraEstacao(impressora->address());
        TF_ImpressaoEtiquetas* f = abreEstacao(linha);
        f->B_ProducaoClick();
        f->Edit2->setFocus();
        return f;
    }
    // The station closed and this machine's station removed: the next case opens it again.
    void fecha() {
        fechaEstacao();
        login_.reset();
        exec(QStringLiteral("DELETE FROM zorva_pcp.parametro_balanca_item"));
        exec(QStringLiteral("DELETE FROM zorva_pcp.parametro_balanca"));
    }
    // Types a code into the product field, as the operator or a reader does, and presses Enter.
    static void digita(TF_ImpressaoEtiquetas* f, const QString& codigo) {
        f->Edit2->setFocus();
        f->Edit2->clear();
        QTest::keyClicks(f->Edit2, codigo);
        QTest::keyClick(f->Edit2, Qt::Key_Return);
    }
    // A stable reading of the scale as it shows on screen: the net weight (scale less the tare in force) and
    // the confirmation ready.
    static void leitura(TF_ImpressaoEtiquetas* f, const QString& liquido) {
        LeituraBalanca r;
        r.exibePeso = true;
        r.Peso_Gravar = liquido.toDouble();
        r.textoPesoLiquido = liquido;
        r.textoPesoBruto = liquido;
        r.prontidao = Prontidao::Pronta;
        f->Balancas().Aplica(r);
    }
    // F5, and the run it started (if any) waited for.
    void confirma(TF_ImpressaoEtiquetas* f) {
        QTest::keyClick(f->Edit2, Qt::Key_F5);
        esperaRun(f);
    }
    static void esperaRun(TF_ImpressaoEtiquetas* f) {
        QPointer<TGeraEtiquetaTesteira> run = f->Confirmacao().v_gera_etiqueta();
        QElapsedTimer t;
        t.start();
        while (run && t.elapsed() < 60000) QApplication::processEvents(QEventLoop::AllEvents, 5);
        EXPECT_TRUE(run.isNull()) << "the run ended";
    }

    // A box row as recorded.
    struct Caixa {
        qint64 id = 0;
        QString numero;
        double peso = 0;
        qint64 quantidade = 0;
    };
    std::vector<Caixa> caixas() {
        zdb::Query q(&DataModule_Library->Database1);
        q.SetSQL(QStringLiteral(
            "SELECT id_lote_entrada, numero_caixa, peso, quantidade FROM zorva_pcp.lote_entrada "
            "ORDER BY id_lote_entrada"));
        q.Open();
        std::vector<Caixa> r;
        for (; !q.Eof(); q.Next())
            r.push_back({q.Fields(0).AsInteger(), q.Fields(1).AsString(), q.Fields(2).AsFloat(),
                         q.Fields(3).AsInteger()});
        return r;
    }
    zdb::Value valor(const QString& sql) {
        zdb::Query q(&DataModule_Library->Database1);
        q.SetSQL(sql);
        q.Open();
        return q.IsEmpty() ? zdb::Value() : q.Fields(0).GetValue();
    }
    // Every label the printer has received so far (the marker job makes sure none is still on its way).
    QStringList etiquetas() {
        const int n = impressora->jobsBeforeMarker();
        QStringList l;
        for (int i = 1; i <= n; ++i) {
            const QString job = QString::fromUtf8(impressora->job(i));
            if (job.contains(QStringLiteral("^XA"))) l << job;
        }
        return l;
    }
    // The one label that prints this box number, or an empty text (and a failure) when there is not exactly
    // one.
    static QString etiquetaDa(const QStringList& todas, const QString& numero) {
        QStringList achadas;
        const QRegularExpression caixa(QStringLiteral("Caixa ") + QRegularExpression::escape(numero) +
                                       QStringLiteral("\\b"));
        for (const QString& e : todas)
            if (caixa.match(e).hasMatch()) achadas << e;
        EXPECT_EQ(achadas.size(), 1) << "labels of box " << qPrintable(numero) << " among "
                                     << qPrintable(todas.join(QStringLiteral("\n----\n")));
        return achadas.size() == 1 ? achadas[0] : QString();
    }
    // The net weight a label prints ("Peso Liquido: 12,345 kg"), as printed.
    static QString pesoImpresso(const QString& etiqueta) {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("Peso Liquido: ([0-9.,]+) kg")).match(etiqueta);
        return m.hasMatch() ? m.captured(1) : QString();
    }
    void semMensagens(const MessageLog& log) {
        for (const MessageRequest& m : log.shown) ADD_FAILURE() << "station: " << qPrintable(m.text);
        for (const QString& m : mensagensRun) ADD_FAILURE() << "label run: " << qPrintable(m);
    }

    std::unique_ptr<testsupport::CapturePrinter> impressora;
    QStringList mensagensRun;
};

// ---- weights compared in grams
// ------------------------------------------------------------------------------------------

// A product of 25.9 kg gross has the window 18.130 to 44.030 kg (0.7 and 1.7 of it); a box whose net weight
// is exactly on either limit is recorded and labelled with that weight; a gram outside is refused with the
// window the message quotes, and nothing is recorded or printed.
TEST_P(CaixaEstacao, ANetWeightOnALimitOfTheWindowPasses) {
    comoDono(QStringLiteral("UPDATE zorva_ven.produto SET peso_bruto = 25.9 WHERE codigo_produto = 1001;"));
    struct Caso {
        const char* liquido;
        bool passa;
        const char* impresso;
    };
    for (const Caso& c : {Caso{"44.030", true, "44,030"}, Caso{"18.130", true, "18,130"},
                          Caso{"44.031", false, nullptr}, Caso{"18.129", false, nullptr}}) {
        SCOPED_TRACE(c.liquido);
        exec(QStringLiteral("DELETE FROM zorva_pcp.lote_entrada"));
        mensagensRun.clear();
        MessageLog log;
        TF_ImpressaoEtiquetas* f = produz(1);
        digita(f, QStringLiteral("1001"));
        ASSERT_TRUE(log.shown.empty()) << qPrintable(textos(log).join(u'|'));
        leitura(f, QString::fromLatin1(c.liquido));
        confirma(f);
        const std::vector<Caixa> r = caixas();
        if (c.passa) {
            semMensagens(log);
            ASSERT_EQ(r.size(), 1u);
            EXPECT_EQ(r[0].peso, QString::fromLatin1(c.liquido).toDouble());
            EXPECT_EQ(pesoImpresso(etiquetaDa(etiquetas(), r[0].numero)), QString::fromLatin1(c.impresso));
        } else {
            EXPECT_EQ(r.size(), 0u) << "nothing recorded";
            EXPECT_EQ(mensagensRun,
                      QStringList{QStringLiteral("Peso inválido!\rDeve estar entre 18.130 Kg e 44.030 Kg")});
            EXPECT_EQ(etiquetas(), QStringList()) << "nothing printed";
        }
        fecha();
    }
}

// ---- portioned bar codes
// ---------------------------------------------------------------------------------------------------

// A portioned bar code names its product inside the code (3001, 5.250 kg gross, 5.000 kg net, 10 pieces,
// produced today): the box is recorded with the portion's weight and pieces, and its label is printed,
// carrying that weight.
TEST_P(CaixaEstacao, APortionedCodesBoxIsRecordedAndLabelled) {
    comoDono(QStringLiteral(
        "UPDATE zorva_rh.funcionario SET imprimir_etiqueta_embutidos = 1, utiliza_peso_padrao = 1 WHERE "
        "username = 'OPERADOR'; INSERT INTO zorva_pcp.usuario_linha_producao (id_linha_producao, usuario) "
        "VALUES (4, 'OPERADOR');"));
    MessageLog log;
    TF_ImpressaoEtiquetas* f = produz(4);
    digita(f, QStringLiteral("F00003001005250005000010") +
                  QDate::currentDate().toString(QStringLiteral("ddMMyyyy")));
    ASSERT_TRUE(log.shown.empty()) << qPrintable(textos(log).join(u'|'));
    ASSERT_TRUE(f->estado.leituraEtiquetaPorcionado);
    ASSERT_TRUE(f->BitBtn3->isEnabled()) << "the portion is confirmed without weighing";
    confirma(f);
    semMensagens(log);
    const std::vector<Caixa> r = caixas();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].peso, 5.0);
    EXPECT_EQ(r[0].quantidade, 10);
    EXPECT_EQ(valor(QStringLiteral("SELECT p.codigo_produto FROM zorva_pcp.lote_entrada l JOIN "
                                   "zorva_ven.produto p ON p.sequencial_produto = l.sequencial_produto"))
                  .toDouble(),
              3001);
    EXPECT_EQ(pesoImpresso(etiquetaDa(etiquetas(), r[0].numero)), QStringLiteral("5,000"));
}

// ---- slaughter lots
// ---------------------------------------------------------------------------------------------------------

// The export order (113) asks for slaughter lots: the lots typed and confirmed in the lot panel go with the
// box (its pieces are their sum, each lot's share is recorded with the box row) and the lot summary shows
// them; the next box starts with no lots and no pieces, and its weighing is refused until its lots are
// confirmed.
TEST_P(CaixaEstacao, TheSlaughterLotsConfirmedGoWithTheBox) {
    exec(QStringLiteral("UPDATE zorva_pcp.item_tabela_pcp SET situacao = 'C' WHERE id_item_tabela_pcp = 2"));
    exec(
        QStringLiteral("UPDATE zorva_pcp.item_tabela_pcp SET qtd_minima_pecas = 1, qtd_maxima_pecas = 40 "
                       "WHERE id_item_tabela_pcp = 14"));
    MessageLog log;
    TF_ImpressaoEtiquetas* f = produz(1);
    digita(f, QStringLiteral("1002"));
    ASSERT_TRUE(log.shown.empty()) << qPrintable(textos(log).join(u'|'));
    ASSERT_FALSE(f->pnlLoteAbate->isHidden());
    ASSERT_EQ(QApplication::focusWidget(), f->dbeNumeroLote) << "the lots are typed before the weighing";
    auto loteDigitado = [f](const QString& numero, const QString& pecas) {
        f->dbeNumeroLote->selectAll();
        QTest::keyClicks(f->dbeNumeroLote, numero);
        QTest::keyClick(f->dbeNumeroLote, Qt::Key_Return);
        f->dbeQuantidadePecas->selectAll();
        QTest::keyClicks(f->dbeQuantidadePecas, pecas);
        QTest::keyClick(f->dbeQuantidadePecas, Qt::Key_Return);
    };
    loteDigitado(QStringLiteral("3"), QStringLiteral("20"));
    loteDigitado(QStringLiteral("2"), QStringLiteral("5"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);  // confirms the lots
    ASSERT_TRUE(log.shown.empty()) << qPrintable(textos(log).join(u'|'));
    ASSERT_EQ(f->AdrockSpinEdit1->value(), 25);
    ASSERT_FALSE(f->b_confirmaLote->isEnabled());
    leitura(f, QStringLiteral("25.000"));
    confirma(f);
    semMensagens(log);
    std::vector<Caixa> r = caixas();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].peso, 25.0);
    EXPECT_EQ(r[0].quantidade, 25);
    zdb::Query q(&DataModule_Library->Database1);
    q.SetSQL(
        QStringLiteral("SELECT la.sequencia, l.quantidade_peca, l.id_lote_entrada FROM "
                       "zorva_pcp.lote_entrada_lote_abate l JOIN zorva_pec.lote_abate la ON "
                       "la.id_lote_abate = l.id_lote_abate ORDER BY la.sequencia"));
    q.Open();
    QStringList partes;
    for (; !q.Eof(); q.Next()) {
        partes << QStringLiteral("%1:%2").arg(q.Fields(0).AsInteger()).arg(q.Fields(1).AsInteger());
        EXPECT_EQ(q.Fields(2).AsInteger(), r[0].id);
    }
    EXPECT_EQ(partes, (QStringList{QStringLiteral("2:5"), QStringLiteral("3:20")}));
    EXPECT_FALSE(etiquetaDa(etiquetas(), r[0].numero).isEmpty());
    // The lot summary shows the box's lots.
    zdb::Query& resumo = f->Lotes().Abate().Q_ResumoLote;
    QStringList mostrados;
    for (int i = 0; resumo.Active() && i < resumo.RecordCount(); ++i)
        mostrados
            << QStringLiteral("%1:%2")
                   .arg(
                       resumo.RowValue(i, resumo.FieldByName(QStringLiteral("SEQUENCIA")).Index()).toDouble())
                   .arg(resumo.RowValue(i, resumo.FieldByName(QStringLiteral("QUANTIDADE_PECA")).Index())
                            .toDouble());
    mostrados.sort();
    EXPECT_EQ(mostrados, (QStringList{QStringLiteral("2:5"), QStringLiteral("3:20")}));
    // The next box has no lots yet: its pieces start at 0 and its weighing is refused until they are given.
    EXPECT_EQ(f->AdrockSpinEdit1->value(), 0);
    leitura(f, QStringLiteral("25.100"));
    confirma(f);
    EXPECT_EQ(textos(log), QStringList{QStringLiteral("É necessário confirmar os Lotes <F3>")}) << "as shown";
    EXPECT_EQ(caixas().size(), 1u) << "nothing more recorded";
}

// A product packed in plastic piece by piece: its tare follows the pieces of the slaughter lots typed, when a
// lot row is deleted as when one is stored, so the box records the tare of the pieces it goes with.
TEST_P(CaixaEstacao, TheTareFollowsTheLotsPiecesWhenALotRowIsDeleted) {
    exec(QStringLiteral("UPDATE zorva_pcp.item_tabela_pcp SET situacao = 'C' WHERE id_item_tabela_pcp = 2"));
    exec(
        QStringLiteral("UPDATE zorva_pcp.item_tabela_pcp SET qtd_minima_pecas = 1, qtd_maxima_pecas = 40 "
                       "WHERE id_item_tabela_pcp = 14"));
    comoDono(
        QStringLiteral("UPDATE zorva_ven.produto SET utiliza_embalagem_plastica = 1, "
                       "peso_embalagem_plastica = 0.050 WHERE codigo_produto = 1002;"));
    MessageLog log;
    TF_ImpressaoEtiquetas* f = produz(1);
    digita(f, QStringLiteral("1002"));
    ASSERT_TRUE(log.shown.empty()) << qPrintable(textos(log).join(u'|'));
    ASSERT_FALSE(f->pnlLoteAbate->isHidden());
    const Peso semPecas = Peso::DeTexto(f->lblTara->text()).value_or(Peso());
    auto loteDigitado = [f](const QString& numero, const QString& pecas) {
        f->dbeNumeroLote->selectAll();
        QTest::keyClicks(f->dbeNumeroLote, numero);
        QTest::keyClick(f->dbeNumeroLote, Qt::Key_Return);
        f->dbeQuantidadePecas->selectAll();
        QTest::keyClicks(f->dbeQuantidadePecas, pecas);
        QTest::keyClick(f->dbeQuantidadePecas, Qt::Key_Return);
    };
    loteDigitado(QStringLiteral("3"), QStringLiteral("20"));
    loteDigitado(QStringLiteral("2"), QStringLiteral("5"));
    ASSERT_EQ(f->AdrockSpinEdit1->value(), 25);
    ASSERT_EQ(Peso::DeTexto(f->lblTara->text()), semPecas + Peso::Kg(1.25)) << "25 pieces of 50 g";
    // Up to a stored lot and Ctrl+Delete: the other lot's pieces are left.
    QTest::keyClick(f->dbeNumeroLote, Qt::Key_Up);
    const int apagadas = f->dbeQuantidadePecas->text().toInt();
    ASSERT_TRUE(apagadas == 20 || apagadas == 5) << qPrintable(f->dbeQuantidadePecas->text());
    const int pecas = 25 - apagadas;
    const Peso tara = semPecas + Peso::Kg(0.05 * pecas);
    QTest::keyClick(f->dbeNumeroLote, Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_EQ(f->AdrockSpinEdit1->value(), pecas);
    EXPECT_EQ(Peso::DeTexto(f->lblTara->text()), tara) << "the tare of the pieces left";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);  // confirms the lots
    ASSERT_TRUE(log.shown.empty()) << qPrintable(textos(log).join(u'|'));
    ASSERT_EQ(f->AdrockSpinEdit1->value(), pecas);
    leitura(f, QStringLiteral("20.000"));
    confirma(f);
    semMensagens(log);
    const std::vector<Caixa> r = caixas();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].quantidade, pecas);
    // The label's tare is the tare shown less one plastic (counted with the net weight).
    EXPECT_EQ(Peso::Kg(valor(QStringLiteral("SELECT tara_total FROM zorva_pcp.lote_entrada")).toDouble()),
              tara - Peso::Kg(0.050));
    EXPECT_EQ(valor(QStringLiteral("SELECT count(*) FROM zorva_pcp.lote_entrada_lote_abate")).toInt(), 1);
    EXPECT_FALSE(etiquetaDa(etiquetas(), r[0].numero).isEmpty());
}

// ---- raw-material return, one label per piece
// ----------------------------------------------------------------------------------

// Product 1001 returns raw material with one label per piece. A box of 20.005 kg and 10 pieces under a lot
// that is no return lot is one box: one row of 20.005 kg and 10 pieces, one label. Under a return lot it is
// ten labels, each a row of one piece and a tenth of the weight (2.001 kg, halves away from zero).
TEST_P(CaixaEstacao, AReturnProductIsOneLabelPerPieceOnlyUnderAReturnLot) {
    comoDono(QStringLiteral(
        "UPDATE zorva_ven.produto SET tipo_peca = 'RET' WHERE codigo_produto = 1002; "
        "INSERT INTO zorva_pcp.parametros_produto_retorno (id_parametros, sequencial_produto, "
        "tipo_peca_retorno, retorno_mp_etiqueta_por_peca) VALUES (1, 1, 'RET', 1); "
        "INSERT INTO zorva_pec.pesagem_desossa (id_pesagem_desossa, id_ordem_producao, sequencial_produto, "
        "peso) VALUES (900, 1, 2, 100);"));
    struct Caso {
        int loteRetorno;
        size_t caixas;
        double peso;
        qint64 pecas;
        const char* impresso;
    };
    for (const Caso& c : {Caso{0, 1, 20.005, 10, "20,005"}, Caso{1, 10, 2.001, 1, "2,001"}}) {
        SCOPED_TRACE(c.loteRetorno);
        exec(QStringLiteral("DELETE FROM zorva_pcp.lote_entrada"));
        // A return lot checks neither the weight nor the pieces of its one-piece labels.
        comoDono(QStringLiteral("UPDATE zorva_pcp.parametro_lote SET retorno_materia_prima = %1, valida_peso "
                                "= %2, valida_qtde_peca = %2 WHERE id_parametro_lote = 1;")
                     .arg(c.loteRetorno)
                     .arg(1 - c.loteRetorno));
        mensagensRun.clear();
        MessageLog log;
        TF_ImpressaoEtiquetas* f = produz(1);
        digita(f, QStringLiteral("1001"));
        ASSERT_TRUE(log.shown.empty()) << qPrintable(textos(log).join(u'|'));
        ASSERT_EQ(f->AdrockSpinEdit1->value(), 10);
        leitura(f, QStringLiteral("20.005"));
        confirma(f);
        semMensagens(log);
        const std::vector<Caixa> r = caixas();
        ASSERT_EQ(r.size(), c.caixas);
        const QStringList todas = etiquetas();
        EXPECT_EQ(todas.size(), static_cast<qsizetype>(c.caixas)) << "one label per row";
        for (const Caixa& cx : r) {
            EXPECT_EQ(cx.peso, c.peso);
            EXPECT_EQ(cx.quantidade, c.pecas);
            EXPECT_EQ(pesoImpresso(etiquetaDa(todas, cx.numero)), QString::fromLatin1(c.impresso));
        }
        fecha();
    }
}

// ---- fixed standard weight and the tare
// ----------------------------------------------------------------------------------------

// Product 3001 has a fixed standard weight of 5 kg and hangs on rods in an industrial container: whatever the
// operator changes of the tare after the standard weight was shown (rods, container), and however often the
// standard weight is confirmed again, the box records and prints its nominal 5.000 kg, and the gross weight
// shown is that plus the tare in force.
TEST_P(CaixaEstacao, AFixedStandardWeightBoxRecordsItsNominalWeightWhateverTheTare) {
    comoDono(QStringLiteral(
        "UPDATE zorva_rh.funcionario SET imprimir_etiqueta_embutidos = 1, utiliza_peso_padrao = 1 WHERE "
        "username = 'OPERADOR'; INSERT INTO zorva_pcp.usuario_linha_producao (id_linha_producao, usuario) "
        "VALUES (4, 'OPERADOR');"));
    enum class Mudanca { Varas, Recipiente, Ambos };
    for (const Mudanca m : {Mudanca::Varas, Mudanca::Recipiente, Mudanca::Ambos}) {
        SCOPED_TRACE(static_cast<int>(m));
        exec(QStringLiteral("DELETE FROM zorva_pcp.lote_entrada"));
        mensagensRun.clear();
        MessageLog log;
        TF_ImpressaoEtiquetas* f = produz(4);
        digita(f, QStringLiteral("3001"));
        ASSERT_TRUE(log.shown.empty()) << qPrintable(textos(log).join(u'|'));
        ASSERT_TRUE(f->CheckBox5->isChecked()) << "a fixed standard weight";
        ASSERT_FALSE(f->pnlTaraRecipienteIndustrial->isHidden());
        // The operator accepts the standard weight shown, then changes the tare.
        f->ndtPesoPadrao->setFocus();
        QTest::keyClick(f->ndtPesoPadrao, Qt::Key_Return);
        ASSERT_TRUE(f->BitBtn3->isEnabled());
        if (m != Mudanca::Recipiente) {
            f->edtVaras->setFocus();
            f->edtVaras->selectAll();
            QTest::keyClicks(f->edtVaras, QStringLiteral("4"));
            QTest::keyClick(f->edtVaras, Qt::Key_Return);
        }
        if (m != Mudanca::Varas) {
            f->cmbRecipienteIndustrial->setFocus();
            QTest::keyClick(f->cmbRecipienteIndustrial, Qt::Key_Down);
            ASSERT_EQ(f->cmbRecipienteIndustrial->currentText(), QStringLiteral("GANCHEIRA 10 VARAS"));
        }
        // Back in the standard weight, Enter again.
        f->ndtPesoPadrao->setFocus();
        QTest::keyClick(f->ndtPesoPadrao, Qt::Key_Return);
        const Peso tara = Peso::DeTexto(f->lblTara->text()).value_or(Peso());
        EXPECT_EQ(f->lblPesoLiq->text(), QStringLiteral("5.000"));
        EXPECT_EQ(Peso::DeTexto(f->lblPesoBruto->text()), Peso::Kg(5.0) + tara) << "the gross weight shown";
        confirma(f);
        semMensagens(log);
        const std::vector<Caixa> r = caixas();
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].peso, 5.0);
        EXPECT_EQ(valor(QStringLiteral("SELECT tara_total FROM zorva_pcp.lote_entrada")).toDouble(),
                  tara.kg());
        EXPECT_EQ(pesoImpresso(etiquetaDa(etiquetas(), r[0].numero)), QStringLiteral("5,000"));
        fecha();
    }
}

// ---- what the box comes from and hangs on
// --------------------------------------------------------------------------------------

// The box row records the container it was weighed in (its id, its weight and the rods) and, on a line whose
// orders must come from a raw-material receipt, the receipt and traced item of its order; the next entry of
// the product proposes that container and those rods.
TEST_P(CaixaEstacao, TheBoxRecordsItsContainerAndItsReceipt) {
    comoDono(QStringLiteral(
        "UPDATE zorva_rh.funcionario SET imprimir_etiqueta_embutidos = 1, utiliza_peso_padrao = 1 WHERE "
        "username = 'OPERADOR'; INSERT INTO zorva_pcp.usuario_linha_producao (id_linha_producao, usuario) "
        "VALUES (4, 'OPERADOR'); UPDATE zorva_pcp.linha_producao SET obriga_ordem_recebimento_op = 1 WHERE "
        "id_linha_producao = 4;"));
    MessageLog log;
    TF_ImpressaoEtiquetas* f = produz(4);
    digita(f, QStringLiteral("3001"));
    ASSERT_TRUE(log.shown.empty()) << qPrintable(textos(log).join(u'|'));
    const double ordem = f->Ordens().IdTabelaPcp();
    ASSERT_GT(ordem, 0);
    exec(QStringLiteral("INSERT INTO zorva_pcp.ordem_producao (id_ordem_producao, id_tabela_pcp, "
                        "id_recepcao_produto, id_recepcao_item_rastreado) VALUES (90, %1, 7, 70)")
             .arg(ordem));
    f->edtVaras->setFocus();
    f->edtVaras->selectAll();
    QTest::keyClicks(f->edtVaras, QStringLiteral("4"));
    QTest::keyClick(f->edtVaras, Qt::Key_Return);
    f->cmbRecipienteIndustrial->setFocus();
    QTest::keyClick(f->cmbRecipienteIndustrial, Qt::Key_Down);
    ASSERT_EQ(f->cmbRecipienteIndustrial->currentText(), QStringLiteral("GANCHEIRA 10 VARAS"));
    f->ndtPesoPadrao->setFocus();
    QTest::keyClick(f->ndtPesoPadrao, Qt::Key_Return);
    confirma(f);
    semMensagens(log);
    ASSERT_EQ(caixas().size(), 1u);
    zdb::Query q(&DataModule_Library->Database1);
    q.SetSQL(
        QStringLiteral("SELECT id_recipiente_industrial, peso_recipiente, qtde_vara, id_recepcao_origem, "
                       "id_rastreio_origem FROM zorva_pcp.lote_entrada"));
    q.Open();
    EXPECT_EQ(q.Fields(0).AsFloat(), 2);
    EXPECT_EQ(q.Fields(1).AsFloat(), 12.0);
    EXPECT_EQ(q.Fields(2).AsFloat(), 4);
    EXPECT_EQ(q.Fields(3).AsFloat(), 7);
    EXPECT_EQ(q.Fields(4).AsFloat(), 70);
    EXPECT_FALSE(etiquetaDa(etiquetas(), caixas()[0].numero).isEmpty());
    // The next entry of the product proposes the same container and rods.
    fecha();
    f = produz(4);
    digita(f, QStringLiteral("3001"));
    EXPECT_EQ(f->cmbRecipienteIndustrial->currentText(), QStringLiteral("GANCHEIRA 10 VARAS"));
    EXPECT_EQ(f->edtVaras->value(), 4);
}

// ---- pallets
// ---------------------------------------------------------------------------------------------------------------

// An order item that prints pallet labels: its box is recorded on the item's open pallet, which the product
// entry opened, without a word; without a pallet layout (none on the item, the company's missing) the box is
// refused with the reason, and nothing is recorded or printed.
TEST_P(CaixaEstacao, AnOrderItemWithPalletLabelsPutsItsBoxOnThePallet) {
    struct Caso {
        const char* oque;
        const char* layoutEmpresa;  // the company's homogeneous pallet layout
        bool grava;
    };
    const Caso casos[] = {{"the company's layout", "30", true}, {"no layout at all", "NULL", false}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.oque);
        exec(QStringLiteral("DELETE FROM zorva_pcp.lote_entrada"));
        exec(
            QStringLiteral("UPDATE zorva_pcp.item_tabela_pcp SET imprime_etiqueta_pallet = 1, "
                           "unidade_produzida_pallet = 'C', quantidade_produzida_pallet = 40 WHERE "
                           "id_item_tabela_pcp = 1"));
        comoDono(QStringLiteral("UPDATE zorva_pcp.parametros SET layout_pallet_homogeneo = %1;")
                     .arg(QString::fromLatin1(c.layoutEmpresa)));
        MessageLog log;
        TF_ImpressaoEtiquetas* f = produz(1);
        digita(f, QStringLiteral("1001"));
        leitura(f, QStringLiteral("20.000"));
        confirma(f);
        const QString semLayout = QStringLiteral(
            "Não existe Layout Pallet Homogêneo configurado nos parametros de produção ou o mesmo "
            "encontra-se "
            "Inativo!");
        if (c.grava) {
            EXPECT_EQ(textos(log), QStringList());
            ASSERT_EQ(caixas().size(), 1u);
            EXPECT_EQ(valor(QStringLiteral("SELECT id_pallet FROM zorva_pcp.lote_entrada")).toDouble(),
                      f->estado.nId_Pallet);
            EXPECT_GT(f->estado.nId_Pallet, 0);
        } else {
            ASSERT_FALSE(textos(log).isEmpty());
            EXPECT_EQ(textos(log).first(), semLayout);
            EXPECT_EQ(caixas().size(), 0u) << "nothing recorded";
            EXPECT_EQ(etiquetas(), QStringList()) << "nothing printed";
        }
        fecha();
    }
}

INSTANTIATE_BOTH_BACKENDS(CaixaEstacao);
