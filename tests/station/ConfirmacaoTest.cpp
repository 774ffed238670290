// The weighing's confirmation: the checks, the label record filled from the screen, the first label number,
// the run started and not awaited, and the screen ready for the next box; the label at the capture printer.

#include "CapturePrinter.h"
#include "EstacaoFixture.h"

#include "Confirmacao.h"
#include "ConsultasProduto.h"
#include "GeradorEtiqueta.h"
#include "Ordens.h"
#include "RegrasConfirmacao.h"

#include <QDateEdit>
#include <QElapsedTimer>
#include <QRegularExpression>

using testsupport::MessageLog;

TEST(RegrasConfirmacao, PrintDateWindowNumbersAndTare) {
    const QDate hoje(2026, 5, 10);
    for (const auto& [dia, ok] :
         std::vector<std::pair<int, bool>>{{8, true}, {12, true}, {7, false}, {13, false}, {10, true}})
        EXPECT_EQ(RegrasConfirmacao::DataImpressaoPermitida(QDate(2026, 5, dia), hoje, 2), ok) << dia;
    EXPECT_EQ(
        RegrasConfirmacao::MensagemDataImpressao(hoje, 2),
        QStringLiteral("Data de Impressão não permitida! \r\nSão válidas apenas datas entre 08/05/2026 e "
                       "12/05/2026 conforme "
                       "limite de 2 dias configurado nos parametros de produção, aba Pesagem Desossa!"));
    struct Caso {
        QString formato;
        bool empresa;
        QString fabrica, esperado;
    };
    for (const Caso& c : {Caso{QString(), true, QStringLiteral("7"), QStringLiteral("000000123007")},
                          Caso{QString(), false, QString(), QStringLiteral("000000123")},
                          Caso{QStringLiteral("'CX'000000"), false, QString(), QStringLiteral("CX000123")},
                          Caso{QString(), true, QString(), QString()}})
        EXPECT_EQ(RegrasConfirmacao::NumeroPrimeiraEtiqueta(c.formato, 123, c.empresa, c.fabrica),
                  c.esperado);
    EXPECT_EQ(RegrasConfirmacao::TaraEtiqueta(Peso::Kg(4.1), Peso::Kg(1.2), Peso::Kg(0.8), Peso::Kg(0.1),
                                              Peso::Kg(0.3)),
              Peso::Kg(2.3));
    // One label per piece needs the product's flag, a return lot and more than one piece.
    for (const auto& [produto, lote, pecas, porPeca] : std::vector<std::tuple<bool, bool, int, bool>>{
             {true, true, 3, true}, {true, false, 3, false}, {false, true, 3, false}, {true, true, 1, false}})
        EXPECT_EQ(RegrasConfirmacao::EtiquetaPorPeca(produto, lote, pecas), porPeca)
            << produto << lote << pecas;
    EXPECT_EQ(RegrasConfirmacao::PorPeca(Peso::Kg(3.0), 3), Peso::Kg(1.0));
    EXPECT_EQ(RegrasConfirmacao::PorPeca(Peso::Kg(1.0), 3), Peso::Gramas(333));
}

class Confirmacao : public EstacaoFixture {
protected:
    void SetUp() override {
        EstacaoFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        qputenv("ZORVA_STATION_CONFIRMATION_FLASH_MS", "0");
        MensagensEtiqueta::DefinirExibidor([this](const QString& t, int, bool) { mensagensRun << t; });
    }
    void TearDown() override {
        MensagensEtiqueta::DefinirExibidor({});
        qunsetenv("ZORVA_STATION_CONFIRMATION_FLASH_MS");
        EstacaoFixture::TearDown();
    }
    // The station in production with product 1001 entered (its details open) and a weight on the screen.
    TF_ImpressaoEtiquetas* pronta(const QString& porta, const QString& liquido) {
        configuraEstacao(porta);
        TF_ImpressaoEtiquetas* f = abreEstacao(1);
        f->B_ProducaoClick();
        f->Edit2->setText(QStringLiteral("1001"));
        f->estado.codigo_produto_new = QStringLiteral("1001");
        zdb::Query& d = f->Q_DetalhesProduto;
        d.SetSQL(ConsultasProduto::SqlDetalhesProduto());
        d.ParamByName(QStringLiteral("ORDEM_PRODUCAO")).SetAsFloat(101);
        d.ParamByName(QStringLiteral("ID_ITEM_TABELA_PCP")).SetAsFloat(1);
        d.ParamByName(QStringLiteral("CODIGO_PRODUTO")).SetAsString(QStringLiteral("1001"));
        d.ParamByName(QStringLiteral("ORIGEM")).SetAsString(f->estado.Origem);
        d.Open();
        EXPECT_FALSE(d.IsEmpty()) << "the demo product's details";
        f->estado.idioma_padrao = d.FieldByName(QStringLiteral("ID_IDIOMA")).GetValue();
        f->AdrockSpinEdit1->setValue(12);
        f->Label22->setText(QStringLiteral("4711"));  // the production lot in force
        // The lot checks the weight: the window product entry gives the product.
        f->estado.peso_minimo = Peso::Kg(1);
        f->estado.peso_maximo = Peso::Kg(100);
        f->lblTara->setText(QStringLiteral("0.800"));
        f->estado.p_tara = Peso::Kg(0.8);
        f->lblPesoLiq->setText(liquido);
        f->BitBtn3->setEnabled(true);
        return f;
    }
    void esperaRun(TF_ImpressaoEtiquetas* f) {
        QPointer<TGeraEtiquetaTesteira> run = f->Confirmacao().v_gera_etiqueta();
        QElapsedTimer t;
        t.start();
        while (run && t.elapsed() < 30000) QApplication::processEvents(QEventLoop::AllEvents, 5);
        EXPECT_TRUE(run.isNull()) << "the run ended";
    }
    qint64 contar(const QString& sql) {
        zdb::Query q(&DataModule_Library->Database1);
        q.SetSQL(sql);
        q.Open();
        return q.Fields(0).AsInteger();
    }
    QStringList mensagensRun;
};

// F5 on a weighed box: the box is recorded with its weight, its label goes to the printer with its own
// number, the screen is ready again at once and the weighing is on.
TEST_P(Confirmacao, F5RecordsTheBoxAndPrintsItsLabel) {
    testsupport::CapturePrinter impressora;
    MessageLog log;
    TF_ImpressaoEtiquetas* f = pronta(impressora.address(), QStringLiteral("12.340"));
    QTest::keyClick(f->Edit2, Qt::Key_F5);
    EXPECT_TRUE(f->estado.validou);
    EXPECT_TRUE(f->estado.pesagemAtiva) << "the weighing is on again";
    EXPECT_FALSE(f->LedConfirma->Ligada());
    // The summary shows the box at once, before its run has recorded it.
    zdb::Query& resumo = f->Ordens().Q_Resumo;
    ASSERT_TRUE(resumo.Active());
    resumo.First();
    const QString provisorio = resumo.FieldByName(QStringLiteral("NUMERO_CAIXA")).AsString();
    EXPECT_EQ(provisorio.size(), 9) << "the provisional line";
    EXPECT_DOUBLE_EQ(resumo.FieldByName(QStringLiteral("PESO")).AsFloat(), 12.34);
    esperaRun(f);
    // Once recorded, the box is in the summary once.
    int linhas = 0;
    for (resumo.First(); !resumo.Eof(); resumo.Next())
        if (resumo.FieldByName(QStringLiteral("NUMERO_CAIXA")).AsString() == provisorio) ++linhas;
    EXPECT_EQ(linhas, 1);
    for (const MessageRequest& m : log.shown) ADD_FAILURE() << m.text.toStdString();
    for (const QString& m : mensagensRun) ADD_FAILURE() << m.toStdString();
    zdb::Query q(&DataModule_Library->Database1);
    q.SetSQL(
        QStringLiteral("SELECT numero_caixa, peso, quantidade, tara_total, id_tabela_pcp, nome_terminal FROM "
                       "zorva_pcp.lote_entrada"));
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    const QString numero = q.Fields(0).AsString();
    EXPECT_EQ(numero.size(), 9) << "the first number of a run: nine digits";
    EXPECT_DOUBLE_EQ(q.Fields(1).AsFloat(), 12.34);
    EXPECT_EQ(q.Fields(2).AsInteger(), 12);
    EXPECT_DOUBLE_EQ(q.Fields(3).AsFloat(), 0.8);
    EXPECT_EQ(q.Fields(4).AsInteger(), 101);
    EXPECT_EQ(q.Fields(5).AsString(), NomeEstacao());
    const QString job = QString::fromUtf8(impressora.job(1));
    EXPECT_TRUE(job.contains(QStringLiteral("Caixa ") + numero)) << qPrintable(job);
    EXPECT_TRUE(job.contains(QStringLiteral("Peso Liquido: 12,340 kg"))) << qPrintable(job);
}

// The checks that make no label, each with its message; every path leaves the weighing on.
TEST_P(Confirmacao, ChecksThatMakeNoLabel) {
    struct Caso {
        const char* oque;
        std::function<void(TF_ImpressaoEtiquetas*)> prepara;
        QString mensagem;
    };
    const std::vector<Caso> casos = {
        {"a negative net weight",
         [](TF_ImpressaoEtiquetas* f) { f->lblPesoLiq->setText(QStringLiteral("-0.001")); },
         QStringLiteral("Peso Líquido inválido!\rVerifique o peso para não ser negativo")},
        {"a print date outside the window",
         [](TF_ImpressaoEtiquetas* f) { f->AdrockDateTimeEdit1->setDate(DataServidor().date().addDays(3)); },
         QStringLiteral("Data de Impressão não permitida!")},
        {"a pre-label not read", [](TF_ImpressaoEtiquetas* f) { f->estado.vUtilizaPrePesagem = true; },
         QStringLiteral("É Necessário ler a Pré-Etiqueta!")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.oque);
        MessageLog log;
        TF_ImpressaoEtiquetas* f = pronta(QStringLiteral("127.0.0.1:1"), QStringLiteral("10.000"));
        c.prepara(f);
        f->BitBtn3->click();
        ASSERT_FALSE(log.shown.empty());
        EXPECT_TRUE(log.shown[0].text.startsWith(c.mensagem)) << qPrintable(log.shown[0].text);
        EXPECT_TRUE(f->estado.pesagemAtiva) << "every path leaves the weighing on";
        EXPECT_EQ(f->Confirmacao().v_gera_etiqueta(), nullptr) << "no label";
        EXPECT_EQ(contar(QStringLiteral("SELECT count(*) FROM zorva_pcp.lote_entrada")), 0);
        fechaEstacao();
        login_.reset();
        exec(QStringLiteral("DELETE FROM zorva_pcp.parametro_balanca_item"));
        exec(QStringLiteral("DELETE FROM zorva_pcp.parametro_balanca"));
    }
    // A confirmation while the button is disabled or the product blank makes nothing and runs the end only.
    MessageLog log;
    TF_ImpressaoEtiquetas* f = pronta(QStringLiteral("127.0.0.1:1"), QStringLiteral("10.000"));
    f->BitBtn3->setEnabled(false);
    f->BitBtn31Click(false);
    EXPECT_TRUE(log.shown.empty());
    EXPECT_EQ(f->Confirmacao().v_gera_etiqueta(), nullptr);
    EXPECT_TRUE(f->estado.pesagemAtiva);
}

// A net weight of exactly 0 passes the confirmation's own check (the label's checks judge it).
TEST_P(Confirmacao, ZeroNetWeightPassesTheConfirmation) {
    MessageLog log;
    TF_ImpressaoEtiquetas* f = pronta(QStringLiteral("127.0.0.1:1"), QStringLiteral("0.000"));
    f->BitBtn3->click();
    EXPECT_TRUE(f->estado.validou);
    EXPECT_NE(f->Confirmacao().v_gera_etiqueta(), nullptr) << "a run started";
    esperaRun(f);
    ASSERT_FALSE(mensagensRun.isEmpty());
    EXPECT_EQ(mensagensRun[0], QStringLiteral("Peso inválido!\rPeso 0(zerado)!")) << "the label's check";
}

// A box confirmed while the previous box's confirmation still shows is printed at once: the printer is not
// held for the show.
TEST_P(Confirmacao, TheNextBoxPrintsWhileThePreviousConfirmationShows) {
    qputenv("ZORVA_STATION_CONFIRMATION_FLASH_MS", "10000");
    testsupport::CapturePrinter impressora;
    MessageLog log;
    TF_ImpressaoEtiquetas* f = pronta(impressora.address(), QStringLiteral("12.340"));
    QTest::keyClick(f->Edit2, Qt::Key_F5);
    QPointer<TGeraEtiquetaTesteira> primeira = f->Confirmacao().v_gera_etiqueta();
    ASSERT_FALSE(primeira.isNull());
    // Until the n-th label is at the printer or the first box's confirmation is over.
    auto esperaTrabalhos = [&](int n) {
        QElapsedTimer t;
        t.start();
        while (impressora.jobCount() < n && primeira && t.elapsed() < 20000)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        return impressora.jobCount() >= n;
    };
    ASSERT_TRUE(esperaTrabalhos(1));
    f->lblPesoLiq->setText(QStringLiteral("11.000"));
    f->BitBtn3->setEnabled(true);
    QTest::keyClick(f->Edit2, Qt::Key_F5);
    EXPECT_TRUE(esperaTrabalhos(2)) << "the second label";
    EXPECT_FALSE(primeira.isNull()) << "the first box's confirmation still shows";
    // Both labels are out: the runs are asked to stop, which ends their confirmations' show.
    for (TGeraEtiquetaTesteira* run : {primeira.data(), f->Confirmacao().v_gera_etiqueta()})
        if (run) run->Terminate();
    esperaRun(f);
    while (primeira) QApplication::processEvents(QEventLoop::AllEvents, 5);
    for (const MessageRequest& m : log.shown) ADD_FAILURE() << m.text.toStdString();
    EXPECT_EQ(contar(QStringLiteral("SELECT count(*) FROM zorva_pcp.lote_entrada")), 2);
}

// Variable standard weight: a product of 5.000 kg nominal, 0.200 below and 0.300 above allowed. A real weight
// inside the window passes and the nominal weight is recorded; one below it is refused with its message.
TEST_P(Confirmacao, AVariableStandardWeightRecordsTheNominalWeightInsideItsWindow) {
    exec(QStringLiteral(
        "UPDATE zorva_ven.produto SET peso_liquido = 5.000, variacao_peso_padrao_minimo = 0.200, "
        "variacao_peso_padrao_maximo = 0.300 WHERE codigo_produto = 1001"));
    struct Caso {
        const char* peso;
        bool passa;
    };
    for (const Caso& c :
         {Caso{"4.800", true}, Caso{"5.300", true}, Caso{"4.799", false}, Caso{"5.301", false}}) {
        SCOPED_TRACE(c.peso);
        testsupport::CapturePrinter impressora;
        MessageLog log;
        exec(QStringLiteral("DELETE FROM zorva_pcp.lote_entrada"));
        TF_ImpressaoEtiquetas* f = pronta(impressora.address(), QString::fromLatin1(c.peso));
        f->estado.Peso_Gravar = *Peso::DeTexto(QString::fromLatin1(c.peso));
        f->cbPesoPadraoVariavel->setChecked(true);  // as the variable standard-weight product sets it
        f->lblPesoLiq->setText(QString::fromLatin1(c.peso));
        f->BitBtn3->setEnabled(true);  // the scale's reading
        QTest::keyClick(f->Edit2, Qt::Key_F5);
        esperaRun(f);
        if (c.passa) {
            for (const MessageRequest& m : log.shown) ADD_FAILURE() << m.text.toStdString();
            for (const QString& m : mensagensRun) ADD_FAILURE() << m.toStdString();
            mensagensRun.clear();
            zdb::Query q(&DataModule_Library->Database1);
            q.SetSQL(QStringLiteral("SELECT peso FROM zorva_pcp.lote_entrada"));
            q.Open();
            ASSERT_EQ(q.RecordCount(), 1);
            EXPECT_DOUBLE_EQ(q.Fields(0).AsFloat(), 5.0) << "the nominal weight is recorded";
        } else {
            ASSERT_FALSE(log.shown.empty());
            EXPECT_EQ(log.shown[0].text,
                      QStringLiteral("Peso Líquido Inválido\rDeve estar entre 4.800 Kg e 5.300 Kg !"));
            EXPECT_EQ(contar(QStringLiteral("SELECT count(*) FROM zorva_pcp.lote_entrada")), 0);
        }
        fechaEstacao();
        login_.reset();
        exec(QStringLiteral("DELETE FROM zorva_pcp.parametro_balanca_item"));
        exec(QStringLiteral("DELETE FROM zorva_pcp.parametro_balanca"));
    }
}

// A plant that prints its code in the box numbers: nine digits of the sequence, then the line's plant code in
// three digits, on the box row and on its label.
TEST_P(Confirmacao, TheBoxNumberCarriesThePlantCodeWhenAsked) {
    testsupport::CapturePrinter impressora;
    MessageLog log;
    exec(QStringLiteral(
        "UPDATE zorva_pcp.parametro_numero_etiqueta SET imprime_empresa = 1, formato_numero_caixa = NULL"));
    exec(QStringLiteral("UPDATE zorva_pcp.linha_producao SET codigo_fabrica = 7"));
    TF_ImpressaoEtiquetas* f = pronta(impressora.address(), QStringLiteral("12.340"));
    QTest::keyClick(f->Edit2, Qt::Key_F5);
    esperaRun(f);
    for (const MessageRequest& m : log.shown) ADD_FAILURE() << m.text.toStdString();
    zdb::Query q(&DataModule_Library->Database1);
    q.SetSQL(QStringLiteral("SELECT numero_caixa FROM zorva_pcp.lote_entrada"));
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    const QString numero = q.Fields(0).AsString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9]{9}007$")).match(numero).hasMatch())
        << qPrintable(numero);
    EXPECT_TRUE(QString::fromUtf8(impressora.job(1)).contains(QStringLiteral("Caixa ") + numero));
}

// A raw-material return product weighed with 3 pieces: one run of three labels, each a box of a third of the
// weight, one piece each.
TEST_P(Confirmacao, AReturnProductWithThreePiecesPrintsALabelPerPiece) {
    testsupport::CapturePrinter impressora;
    MessageLog log;
    exec(
        QStringLiteral("INSERT INTO zorva_pcp.parametros_produto_retorno (id_parametros, sequencial_produto, "
                       "tipo_peca_retorno, retorno_mp_etiqueta_por_peca) VALUES (1, 1, 'TRASEIRO', 1)"));
    exec(
        QStringLiteral("UPDATE zorva_pcp.parametro_lote SET retorno_materia_prima = 1, valida_qtde_peca = 0, "
                       "valida_peso = 0 WHERE numero_lote = 4711"));
    exec(QStringLiteral(
        "UPDATE zorva_pcp.item_tabela_pcp SET qtd_minima_pecas = NULL, qtd_maxima_pecas = NULL "
        "WHERE id_item_tabela_pcp = 1"));
    // The hindquarter that came into the order, which the return goes back against.
    exec(
        QStringLiteral("INSERT INTO zorva_pec.pesagem_desossa (id_pesagem_desossa, id_ordem_producao, "
                       "sequencial_produto, peso) VALUES (1, 1, 2, 10.000)"));
    TF_ImpressaoEtiquetas* f = pronta(impressora.address(), QStringLiteral("3.000"));
    f->estado.parametro_lote = zdb::Value(contar(
        QStringLiteral("SELECT id_parametro_lote FROM zorva_pcp.parametro_lote WHERE numero_lote = 4711")));
    f->estado.Peso_Gravar = Peso::Kg(3.0);
    f->AdrockSpinEdit1->setValue(3);
    f->BitBtn3->setEnabled(true);  // changing the pieces disabled the confirmation until the next reading
    QTest::keyClick(f->Edit2, Qt::Key_F5);
    esperaRun(f);
    for (const MessageRequest& m : log.shown) ADD_FAILURE() << m.text.toStdString();
    for (const QString& m : mensagensRun) ADD_FAILURE() << m.toStdString();
    zdb::Query q(&DataModule_Library->Database1);
    q.SetSQL(QStringLiteral(
        "SELECT numero_caixa, peso, quantidade FROM zorva_pcp.lote_entrada ORDER BY id_lote_entrada"));
    q.Open();
    ASSERT_EQ(q.RecordCount(), 3);
    for (int i = 1; !q.Eof(); q.Next(), ++i) {
        EXPECT_DOUBLE_EQ(q.Fields(1).AsFloat(), 1.0);
        EXPECT_EQ(q.Fields(2).AsInteger(), 1);
        const QString job = QString::fromUtf8(impressora.job(i));
        EXPECT_TRUE(job.contains(QStringLiteral("Caixa ") + q.Fields(0).AsString())) << qPrintable(job);
        EXPECT_TRUE(job.contains(QStringLiteral("Peso Liquido: 1,000 kg"))) << qPrintable(job);
    }
    EXPECT_EQ(impressora.jobsBeforeMarker(), 3);
}

INSTANTIATE_BOTH_BACKENDS(Confirmacao);
