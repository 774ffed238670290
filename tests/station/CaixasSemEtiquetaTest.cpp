// The boxes a station left without their label, on both backends: boxes recorded by the label engine whose
// print never happened (the state a crash or a kill between recording and printing leaves) are listed when
// the station opens, and only those (not another station's, not older ones, not labelled or cancelled ones);
// the operator has their own labels printed (read back at the capture printer), or cancels them with a reason
// that a supervisor's password authorises. Nothing happens without the operator's say.

#include "CaixasFixture.h"

#include "LoteEntrada.h"
#include "U_ImpressaoEtiquetasPendentes.h"

#include <QTableWidget>

using caixas::Modais;
using testsupport::MessageLog;
using zdb::Value;

namespace {

// A label run's state for writing a box row as the engine does, without printing it.
class Gravacao final : public ExecucaoEtiqueta {
public:
    using ExecucaoEtiqueta::ExecucaoEtiqueta;
    void MostrarMensagem(const QString& texto, int, bool) override { ADD_FAILURE() << texto.toStdString(); }
};

}  // namespace

class CaixasSemEtiqueta : public CaixasFixture {
protected:
    // A box of product 1001 recorded by the engine for a station, its label never printed.
    QString grava(const QString& numero, const QString& estacao) {
        TEtiqueta e;
        e.geraLoteEntrada = true;
        e.imprimeTesteira = true;
        e.numeroCaixa = numero;
        e.sequencialProduto = 1;
        e.codigoProduto = QStringLiteral("1001");
        e.pesoLiquido = 20.5;
        e.pesoBruto = 21.3;
        e.tara = 0.8;
        e.qtdPC = 11;
        e.dataProducao = QDateTime(QDate(2026, 12, 15), QTime(0, 0));
        e.dataImpressa = e.dataProducao;
        e.dataValidade = QDateTime(QDate(2027, 3, 15), QTime(0, 0));
        e.numeroLote = 4711;
        e.idParametroLote = 1;
        e.idLinhaProducao = 1;
        e.idTabelaPcp = Value(101.0);
        e.idItemTabelaPcp = Value(1.0);
        e.codigoEmpresa = Value(1.0);
        e.nomeTerminal = estacao;
        e.producao = 1;
        Gravacao g(e);
        GerarLoteEntrada(g);
        return numero;
    }
    int marca(const QString& numero) {
        return static_cast<int>(
            valor(QStringLiteral(
                      "SELECT etiqueta_impressa FROM zorva_pcp.lote_entrada WHERE numero_caixa = '%1'")
                      .arg(numero))
                .toInt());
    }
    QStringList listadas(QWidget* w) {
        auto* d = qobject_cast<TF_ImpressaoEtiquetasPendentes*>(w);
        QStringList r;
        if (!d) {
            ADD_FAILURE() << "not the list of boxes without label: " << w->objectName().toStdString();
            return r;
        }
        for (const auto& c : d->Caixas()) r << c.numeroCaixa;
        return r;
    }
    // The station opened; `acoes` answer the windows it opens, to the last.
    TF_ImpressaoEtiquetas* abre(std::initializer_list<Modais::Acao> acoes) {
        Modais m(acoes);
        TF_ImpressaoEtiquetas* f = abreEstacao();
        EXPECT_TRUE(caixas::espera([&] { return m.vistas.size() >= static_cast<int>(acoes.size()); }));
        EXPECT_TRUE(caixas::espera([&] { return QApplication::activeModalWidget() == nullptr; }));
        return f;
    }
};

TEST_P(CaixasSemEtiqueta, AtStartOnlyThisStationsRecentBoxesWithoutLabelAreListedAndTheirLabelsPrinted) {
    testsupport::CapturePrinter impressora;
    configuraEstacao(impressora.address());
    const QString a = grava(QStringLiteral("00000501"), NomeEstacao());
    const QString b = grava(QStringLiteral("00000502"), NomeEstacao());
    const QString rotulada = grava(QStringLiteral("00000503"), NomeEstacao());
    const QString outra = grava(QStringLiteral("00000504"), QStringLiteral("OUTRA-ESTACAO"));
    const QString antiga = grava(QStringLiteral("00000505"), NomeEstacao());
    const QString cancelada = grava(QStringLiteral("00000506"), NomeEstacao());
    comoDono(QStringLiteral(
        "UPDATE zorva_pcp.lote_entrada SET etiqueta_impressa = 1 WHERE numero_caixa = '00000503'; "
        "UPDATE zorva_pcp.lote_entrada SET data_etiqueta = add_days(sysdate(), -10) WHERE numero_caixa = "
        "'00000505'; "
        "UPDATE zorva_pcp.lote_entrada SET cancelado = 1 WHERE numero_caixa = '00000506';"));
    MessageLog log;
    QStringList vistas;
    TF_ImpressaoEtiquetas* f = abre({[&](QWidget* w) {
        vistas = listadas(w);
        auto* d = static_cast<TF_ImpressaoEtiquetasPendentes*>(w);
        d->btnReimprimirTodas->click();
    }});
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(vistas, (QStringList{a, b}));
    ASSERT_EQ(impressora.jobsBeforeMarker(), 2);
    // Each box's label is a run of its own: they may reach the printer in either order.
    QStringList impressas;
    for (int i = 1; i <= 2; ++i) {
        const QString job = QString::fromUtf8(impressora.job(i));
        for (const QString& numero : {a, b})
            if (job.contains(QStringLiteral("Caixa ") + numero + QStringLiteral("^FS"))) impressas << numero;
        EXPECT_FALSE(job.contains(QStringLiteral("2a VIA"))) << "the box's own label, not a copy";
    }
    impressas.sort();
    EXPECT_EQ(impressas, (QStringList{a, b})) << "one label for each box listed";
    EXPECT_EQ(marca(a), 1);
    EXPECT_EQ(marca(b), 1);
    EXPECT_EQ(marca(outra), 0) << "another station's box is its own business";
    EXPECT_EQ(marca(antiga), 0);
    EXPECT_EQ(contar(QStringLiteral("SELECT count(*) FROM zorva_pcp.segunda_via")), 0);
    for (const MessageRequest& r : log.shown) ADD_FAILURE() << "message: " << r.text.toStdString();
    Q_UNUSED(rotulada);
    Q_UNUSED(cancelada);
    // Settled: the next start lists nothing.
    fechaEstacao();
    login_.reset();
    Modais nenhuma({});
    ASSERT_NE(abreEstacao(), nullptr);
    QTest::qWait(200);
    EXPECT_TRUE(nenhuma.vistas.isEmpty());
}

TEST_P(CaixasSemEtiqueta, ABoxIsCancelledOnlyWithAReasonAndASupervisorsPassword) {
    testsupport::CapturePrinter impressora;
    configuraEstacao(impressora.address());
    const QString a = grava(QStringLiteral("00000601"), NomeEstacao());
    const QString b = grava(QStringLiteral("00000602"), NomeEstacao());
    MessageLog log;
    QStringList mensagens;
    TF_ImpressaoEtiquetas* f =
        abre({[&](QWidget* w) {
                  auto* d = static_cast<TF_ImpressaoEtiquetasPendentes*>(w);
                  d->grdCaixas->selectRow(0);
                  d->btnCancelar->click();  // no reason: refused at once
                  for (const auto& r : log.shown) mensagens << r.text;
                  log.shown.clear();
                  QTest::keyClicks(d->edtMotivo, QStringLiteral("caixa perdida na esteira"));
                  d->btnCancelar->click();  // the operator's own password: not a supervisor
                  for (const auto& r : log.shown) mensagens << r.text;
                  log.shown.clear();
                  d->btnCancelar->click();  // the supervisor's
                  d->btnFechar->click();
              },
              senha(QStringLiteral("OPERADOR"), QStringLiteral("operador")),
              senha(QStringLiteral("SUPERVISOR"), QStringLiteral("supervisor"))});
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(mensagens.size(), 2);
    EXPECT_EQ(mensagens[0], QStringLiteral("É necessário informar o motivo do cancelamento!"));
    EXPECT_EQ(mensagens[1],
              QStringLiteral("Usuário OPERADOR sem permissão para cancelar caixas sem etiqueta! Somente "
                             "um supervisor de produção pode cancelá-las."));
    EXPECT_EQ(
        contar(
            QStringLiteral("SELECT cancelado FROM zorva_pcp.lote_entrada WHERE numero_caixa = '%1'").arg(a)),
        1);
    EXPECT_EQ(
        valor(QStringLiteral("SELECT motivo FROM zorva_pcp.lote_entrada_cancelado WHERE numero_caixa = '%1'")
                  .arg(a))
            .toString(),
        QStringLiteral(
            "09-Caixa sem etiqueta cancelada na abertura da estação (SUPERVISOR): caixa perdida na "
            "esteira"));
    EXPECT_EQ(marca(b), 0) << "left as it was";
    EXPECT_EQ(impressora.jobsBeforeMarker(), 0) << "nothing printed";
    // The box left is listed again at the next start.
    fechaEstacao();
    login_.reset();
    QStringList vistas;
    ASSERT_NE(abre({[&](QWidget* w) {
                  vistas = listadas(w);
                  static_cast<TF_ImpressaoEtiquetasPendentes*>(w)->btnFechar->click();
              }}),
              nullptr);
    EXPECT_EQ(vistas, QStringList{b});
}

// The list is a window over the station: when the operator closes it, the keyboard is the station's.
// Production starts, and the product typed where the focus is gets in (as after any message the station
// shows).
TEST_P(CaixasSemEtiqueta, AfterTheListClosesTheProductIsTypedStraightIn) {
    testsupport::CapturePrinter impressora;
    configuraEstacao(impressora.address());
    grava(QStringLiteral("00000601"), NomeEstacao());
    MessageLog log;
    TF_ImpressaoEtiquetas* f = abre({[](QWidget* w) {
        if (auto* d = qobject_cast<TF_ImpressaoEtiquetasPendentes*>(w)) d->btnFechar->click();
    }});
    ASSERT_NE(f, nullptr);
    // The window system tells the activation in its own time; the operator types after it.
    EXPECT_TRUE(caixas::espera([&] { return QApplication::activeWindow() == f; }, 5000))
        << "the station's window has the keyboard";
    ASSERT_TRUE(f->B_Producao->isEnabled());
    QTest::mouseClick(f->B_Producao, Qt::LeftButton);
    QWidget* foco = QApplication::focusWidget();
    ASSERT_NE(foco, nullptr) << "no field has the keyboard";
    EXPECT_EQ(foco, f->Edit2) << "the product field, after production starts";
    QTest::keyClicks(foco, QStringLiteral("1001"));
    QTest::keyClick(foco, Qt::Key_Return);
    EXPECT_TRUE(caixas::espera([&] { return !f->Label5->text().trimmed().isEmpty(); }, 10000))
        << "the product typed did not get in";
    for (const MessageRequest& r : log.shown) ADD_FAILURE() << "message: " << r.text.toStdString();
}

// The printer refuses the label the operator had printed from the list: the box is neither cancelled nor
// marked, the operator reads why, and it is listed again at the next start.
TEST_P(CaixasSemEtiqueta, APrinterRefusingTheListsReprintKeepsTheBoxListed) {
    testsupport::CapturePrinter impressora({QStringLiteral("--mode"), QStringLiteral("refuse")});
    configuraEstacao(impressora.address());
    const QString numero = grava(QStringLiteral("00000701"), NomeEstacao());
    MessageLog log;
    QStringList depois;
    TF_ImpressaoEtiquetas* f = abre({[&](QWidget* w) {
        auto* d = qobject_cast<TF_ImpressaoEtiquetasPendentes*>(w);
        if (!d) return;
        d->btnReimprimir->click();
        EXPECT_TRUE(caixas::espera([&] { return d->ImpressoesEmAndamento() == 0; }));
        QTest::qWait(200);
        depois = listadas(d);
        d->btnFechar->click();
    }});
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(depois, QStringList{numero}) << "still listed after the refused print";
    EXPECT_FALSE(log.shown.empty()) << "the operator is told";
    EXPECT_EQ(marca(numero), 0);
    EXPECT_EQ(
        contar(QStringLiteral(
                   "SELECT COALESCE(cancelado, 0) FROM zorva_pcp.lote_entrada WHERE numero_caixa = '%1'")
                   .arg(numero)),
        0);
    EXPECT_EQ(contar(QStringLiteral(
                         "SELECT count(*) FROM zorva_pcp.lote_entrada_cancelado WHERE numero_caixa = '%1'")
                         .arg(numero)),
              0);
    fechaEstacao();
    login_.reset();
    QStringList vistas;
    ASSERT_NE(abre({[&](QWidget* w) {
                  vistas = listadas(w);
                  if (auto* d = qobject_cast<TF_ImpressaoEtiquetasPendentes*>(w)) d->btnFechar->click();
              }}),
              nullptr);
    EXPECT_EQ(vistas, QStringList{numero});
}

INSTANTIATE_BOTH_BACKENDS(CaixasSemEtiqueta);
