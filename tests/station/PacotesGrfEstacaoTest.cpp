// Graphic packages through the real station form, on both backends, with the capture printer: the button
// shows for an order whose layouts need packages; the package screen comes with exactly those packages
// chosen; the file screen sends each file to the printer port (the printer gets the stored bytes), a file the
// printer did not take stays chosen with its failure, and sending again sends only it.

#include "CaixasFixture.h"

#include "SaidaImpressora.h"
#include "U_ImpressaoEtiquetaInternaGRF.h"

#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTableWidget>
#include <QToolButton>

using caixas::Modais;
using testsupport::MessageLog;

namespace {

class PacotesGrfNaEstacao : public CaixasFixture {
protected:
    void SetUp() override {
        CaixasFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Package 3 (two files, one too big for the printer's memory below), 5 (needed by no layout) and 7;
        // the demo's package 1 is needed by the box layout 10 of product 1001. The order items of 1001 also
        // print a reprocess layout 20 and the company's pallet layout 30; layout 10 names package 3 as well,
        // and a package 2 that no longer exists.
        comoDono(
            QStringLiteral(
                "INSERT INTO zorva_pcp.pacote_grf (id_pacote_grf, descricao) VALUES (3, 'SIF'), (5, "
                "'OUTRO'), "
                "(7, 'LOGO CLIENTE'); "
                "INSERT INTO zorva_pcp.arquivos_grf (id_arquivos_grf, id_pacote_grf, nome_arquivo, arquivo) "
                "VALUES (31, 3, 'SIF.GRF', '~DGR:SIF.GRF,00004,002,\nFFFF0000\n'), "
                "(32, 3, 'GRANDE.GRF', '~DGR:GRANDE.GRF,01500,030,\n%1\n'), "
                "(51, 5, 'OUTRO.GRF', '~DGR:OUTRO.GRF,00001,001,\n00\n'), "
                "(71, 7, 'CLIENTE.GRF', '~DGR:CLIENTE.GRF,00002,002,\nA5A5\n'); "
                "INSERT INTO zorva_ven.layout_exp_grf (id_layout_exp, id_pacote_grf) VALUES (10, 3), (10, "
                "2), "
                "(20, 3), (30, 7); "
                "UPDATE zorva_pcp.item_tabela_pcp SET id_layout_exp_reprocesso = 20 WHERE sequencial_produto "
                "= "
                "(SELECT sequencial_produto FROM zorva_ven.produto WHERE codigo_produto = 1001); "
                "UPDATE zorva_pcp.parametros SET layout_pallet_homogeneo = 30 WHERE codigo_empresa = 1;")
                .arg(QString(3000, u'C')));
    }
    QByteArray armazenado(double id) {
        return valor(QStringLiteral("SELECT arquivo FROM zorva_pcp.arquivos_grf WHERE id_arquivos_grf = %1")
                         .arg(id))
            .toString()
            .toUtf8();
    }
    // The jobs the printer printed, in order (dropped ones are not there).
    static std::vector<QByteArray> impressos(const testsupport::CapturePrinter& p) {
        std::vector<QByteArray> r;
        const int total = p.jobCount() + p.droppedCount();
        for (int i = 1; i <= total; ++i) {
            const QByteArray j = p.job(i, 0);
            if (!j.isEmpty()) r.push_back(j);
        }
        return r;
    }
    static std::vector<double> marcados(QTableWidget* g, int colunaId) {
        std::vector<double> r;
        for (int i = 0; i < g->rowCount(); ++i)
            if (g->item(i, 0)->checkState() == Qt::Checked)
                r.push_back(g->item(i, colunaId)->text().toDouble());
        return r;
    }
};

TEST_P(PacotesGrfNaEstacao, PacotesDoPedidoEnviadosUmaFalhaReenviadaSozinha) {
    // A printer whose memory takes no job of 1000 bytes or more while in "limit" mode.
    testsupport::CapturePrinter impressora({QStringLiteral("--drop-after"), QStringLiteral("1000")});
    TF_ImpressaoEtiquetas* f = producao(impressora.address());
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->btnCarregarGRF->isVisible()) << "no order in force yet";
    ASSERT_TRUE(produto(f, QStringLiteral("1001")));
    ASSERT_TRUE(f->btnCarregarGRF->isVisible());
    ASSERT_TRUE(impressora.command(QStringLiteral("mode limit")));
    MessageLog log;
    std::vector<double> pacotesMarcados;
    std::vector<grf::Arquivo> aposPrimeiro;
    QString memoPrimeiro;
    std::vector<double> marcadosAposPrimeiro;
    std::vector<grf::Arquivo> aposSegundo;
    bool semPorta = false;
    bool enviandoAposClique = false;
    bool abertaDuranteEnvio = false;
    {
        Modais m({
            [&](QWidget* w) {
                auto* t = qobject_cast<TF_ImpressaoEtiquetaInternaGRF*>(w);
                ASSERT_NE(t, nullptr) << w->objectName().toStdString();
                pacotesMarcados = marcados(t->grdGRF, 1);
                // No port chosen yet.
                t->btnConfirmar->click();
                semPorta =
                    !log.shown.empty() &&
                    log.shown.back().text == QStringLiteral("A porta de impressão não foi selecionada!");
                ASSERT_TRUE(GravaPortaImpressaoIni(impressora.address()));
                t->btnConfirmar->click();  // the file screen, until it closes
            },
            [&](QWidget* w) {
                auto* e = qobject_cast<TF_ImpressaoEtiquetaInternaGRF_Enviar*>(w);
                ASSERT_NE(e, nullptr) << w->objectName().toStdString();
                int concluidos = 0;
                QObject::connect(e, &TF_ImpressaoEtiquetaInternaGRF_Enviar::EnvioConcluido,
                                 [&](int) { ++concluidos; });
                e->btnConfirmar->click();
                // The files go on a thread of their own: the screen is back at once, and is not closed
                // before they are all through.
                enviandoAposClique = e->Enviando();
                e->reject();
                abertaDuranteEnvio = e->isVisible();
                EXPECT_TRUE(estacao_teste::espera([&] { return concluidos == 1; }, 60000));
                EXPECT_EQ(e->Progresso->value(), 4);
                aposPrimeiro = e->Arquivos();
                memoPrimeiro = e->Memo1->toPlainText();
                marcadosAposPrimeiro = marcados(e->grdGRFItem, 2);
                // The printer has room now: only the file that failed goes again.
                impressora.command(QStringLiteral("mode normal"));
                e->btnConfirmar->click();
                EXPECT_TRUE(estacao_teste::espera([&] { return concluidos == 2; }, 60000));
                aposSegundo = e->Arquivos();
                e->reject();
            },
            [&](QWidget* w) {
                if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
            },
        });
        QTest::mouseClick(f->btnCarregarGRF, Qt::LeftButton);
    }
    EXPECT_TRUE(semPorta);
    EXPECT_TRUE(enviandoAposClique);
    EXPECT_TRUE(abertaDuranteEnvio);
    EXPECT_EQ(pacotesMarcados, (std::vector<double>{1, 3, 7})) << "the packages the order's layouts need";
    // First send: every file but the big one.
    ASSERT_EQ(aposPrimeiro.size(), 4u);
    const QStringList nomes{QStringLiteral("LOGO.GRF"), QStringLiteral("SIF.GRF"),
                            QStringLiteral("GRANDE.GRF"), QStringLiteral("CLIENTE.GRF")};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(aposPrimeiro[i].nome, nomes[i]);
        const bool grande = i == 2;
        EXPECT_EQ(aposPrimeiro[i].selecionado, grande) << qPrintable(nomes[i]);
        EXPECT_EQ(aposPrimeiro[i].status,
                  grande ? QStringLiteral("Falhou") : QStringLiteral("Enviado com sucesso!"));
        EXPECT_EQ(aposSegundo[i].selecionado, false);
        EXPECT_EQ(aposSegundo[i].status, QStringLiteral("Enviado com sucesso!"));
    }
    EXPECT_EQ(marcadosAposPrimeiro, (std::vector<double>{32}));
    EXPECT_TRUE(memoPrimeiro.contains(QStringLiteral("SUCESSO: Arquivo SIF.GRF OK!")));
    EXPECT_TRUE(memoPrimeiro.contains(QStringLiteral(". Arquivo GRANDE.GRF")));
    EXPECT_TRUE(memoPrimeiro.contains(QStringLiteral("FALHA: "))) << qPrintable(memoPrimeiro);
    // What the printer printed: the stored bytes of each file, the big one only by the second send.
    const std::vector<QByteArray> jobs = impressos(impressora);
    ASSERT_EQ(jobs.size(), 4u);
    EXPECT_EQ(jobs[0], armazenado(1));
    EXPECT_EQ(jobs[1], armazenado(31));
    EXPECT_EQ(jobs[2], armazenado(71));
    EXPECT_EQ(jobs[3], armazenado(32));
    EXPECT_EQ(impressora.droppedCount(), 1);
    EXPECT_EQ(contar(QStringLiteral("SELECT count(*) FROM zorva_pcp.arquivos_grf_impressao")), 4);
    EXPECT_EQ(
        contar(QStringLiteral("SELECT count(*) FROM zorva_pcp.arquivos_grf_impressao WHERE id_arquivos_grf = "
                              "32 AND porta_impressao = '%1'")
                   .arg(impressora.address())),
        1);
    // The summaries, in order.
    QStringList textos;
    for (const MessageRequest& r : log.shown) textos << r.text;
    EXPECT_EQ(textos,
              (QStringList{QStringLiteral("A porta de impressão não foi selecionada!"),
                           QStringLiteral("Procedimento de Envio concluído com falhas, verifique e tente "
                                          "novamente!"),
                           QStringLiteral("Procedimento de Envio concluído!")}));
}

}  // namespace

INSTANTIATE_BOTH_BACKENDS(PacotesGrfNaEstacao);
