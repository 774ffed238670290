// The internal labels of a box read in their conference on the real station form, both backends: the offal
// product 2001 on line 2 (order item 3) asks for its labels when it is entered; the conference is answered as
// the operator does (codes typed or sent by the serial reader, F5, Esc); the box is then weighed on the scale
// simulator and its label read back from the capture printer.

#include "CaixasFixture.h"
#include "PtyLeitor.h"

#include "ConferenciaEtiquetas.h"
#include "EntradaProduto.h"
#include "U_ImpressaoEtiquetaConferencia.h"

#include <QListWidget>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

using caixas::espera;
using caixas::Modais;
using testsupport::MessageLog;

namespace {

const QString kA = QStringLiteral("0000000003000020010001");
const QString kB = QStringLiteral("0000000003000020010002");
const QString kEmCaixa = QStringLiteral("0000000003000020010003");
const QString kOutraOrdem = QStringLiteral("0000000004000020010001");

QStringList textos(const MessageLog& log) {
    QStringList l;
    for (const MessageRequest& m : log.shown) l << m.text;
    return l;
}

TF_ImpressaoEtiquetaConferencia* conferencia(QWidget* w) {
    auto* d = qobject_cast<TF_ImpressaoEtiquetaConferencia*>(w);
    if (!d) {
        ADD_FAILURE() << "not the conference: " << w->objectName().toStdString();
        if (auto* q = qobject_cast<QDialog*>(w)) q->reject();
    }
    return d;
}

// A code typed into the conference's field and Enter.
void le(TF_ImpressaoEtiquetaConferencia* d, const QString& codigo) {
    QApplication::setActiveWindow(d);
    d->edtCodBarManual->setFocus();
    QTest::keyClicks(d->edtCodBarManual, codigo);
    QTest::keyClick(d->edtCodBarManual, Qt::Key_Return);
}

using estacao_teste::Pty;

}  // namespace

class ConferenciaEstacao : public CaixasFixture {
protected:
    void SetUp() override {
        CaixasFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The scale shows the weight it reads (no crate added to it).
        comoDono(QStringLiteral(
            "UPDATE zorva_ven.produto SET utiliza_embalagem_plastica = 0 WHERE codigo_produto = 2001;"));
        // The labels of the pieces of order item 3 (product 2001), one of them in a box already, and one of
        // another order item.
        exec(
            QStringLiteral("INSERT INTO zorva_pcp.lote_entrada (id_lote_entrada, numero_caixa, "
                           "sequencial_produto, peso) VALUES (900, '000000900', 3, 18)"));
        exec(QStringLiteral("INSERT INTO zorva_pcp.etiqueta_interna (id_etiqueta_interna, codigo_barras, "
                            "id_lote_entrada) VALUES (81, '%1', NULL), (82, '%2', NULL), (83, '%3', 900), "
                            "(84, '%4', NULL)")
                 .arg(kA, kB, kEmCaixa, kOutraOrdem));
    }
    // The station in production on line 2 with the scale simulator and, as its serial bar-code reader, the
    // pseudo-terminal given (as COM8).
    TF_ImpressaoEtiquetas* producaoComLeitor(const QString& porta, const QString& leitor) {
        return producao(porta, 2, leitor);
    }
    // The product entered while the conference is answered by `acao`.
    bool entraProduto(TF_ImpressaoEtiquetas* f, const Modais::Acao& acao) {
        Modais m({acao});
        return produto(f, QStringLiteral("2001"));
    }
    // The boxes this station recorded (the other station's boxes 900 and 901 aside).
    QStringList caixasDaEstacao() {
        zdb::Query q(&DataModule_Library->Database1);
        q.SetSQL(
            QStringLiteral("SELECT numero_caixa FROM zorva_pcp.lote_entrada WHERE id_lote_entrada NOT IN "
                           "(900, 901) ORDER BY id_lote_entrada"));
        q.Open();
        QStringList r;
        for (; !q.Eof(); q.Next()) r << q.Fields(0).AsString();
        return r;
    }
    qint64 caixaDaEtiqueta(int id) {
        return contar(
            QStringLiteral("SELECT COALESCE(id_lote_entrada, 0) FROM zorva_pcp.etiqueta_interna WHERE "
                           "id_etiqueta_interna = %1")
                .arg(id));
    }
};

// The codes read in the conference, each refused with its message or taken; F5 makes the labels taken the
// box's pieces and the labels its record links, and the box's label is printed.
TEST_P(ConferenciaEstacao, TheLabelsReadBecomeTheBoxsPiecesAndLinks) {
    testsupport::CapturePrinter impressora;
    TF_ImpressaoEtiquetas* f = producao(impressora.address(), 2);
    ASSERT_TRUE(f);
    MessageLog log;
    QStringList lidas;
    QString contagem;
    ASSERT_TRUE(entraProduto(f, [&](QWidget* w) {
        TF_ImpressaoEtiquetaConferencia* d = conferencia(w);
        if (!d) return;
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Etiquetas Lidas"));
        EXPECT_FALSE(f->estado.pesagemAtiva) << "no weighing while the labels are read";
        for (const QString& c : {kA, kA, kB.left(21), QStringLiteral("00000000030000200100X2"), kOutraOrdem,
                                 kEmCaixa, QStringLiteral("0000000003000020010009"), kB})
            le(d, c);
        contagem = d->lblLidas->text();
        for (int i = 0; i < d->grdEtq->count(); ++i) lidas << d->grdEtq->item(i)->text();
        EXPECT_TRUE(d->edtCodBarManual->text().isEmpty());
        QTest::keyClick(d->edtCodBarManual, Qt::Key_F5);
    }));
    EXPECT_EQ(
        textos(log),
        (QStringList{ConferenciaEtiquetas::MensagemJaLida(), ConferenciaEtiquetas::MensagemTamanhoInvalido(),
                     ConferenciaEtiquetas::MensagemNaoNumerico(), ConferenciaEtiquetas::MensagemOutraOrdem(),
                     ConferenciaEtiquetas::MensagemEmOutraCaixa(QStringLiteral("000000900")),
                     ConferenciaEtiquetas::MensagemNaoEncontrada()}));
    for (const MessageRequest& m : log.shown) {
        EXPECT_EQ(m.fontSize, 20) << m.text.toStdString();
        EXPECT_TRUE(m.sound.isEmpty()) << m.text.toStdString();
    }
    EXPECT_EQ(contagem, QStringLiteral("002"));
    EXPECT_EQ(lidas, (QStringList{kA, kB}));
    EXPECT_EQ(f->AdrockSpinEdit1->value(), 2);
    EXPECT_TRUE(f->AdrockSpinEdit1->isReadOnly());
    ASSERT_EQ(f->estado.etiquetaInterna.size(), 2u);
    EXPECT_EQ(f->estado.etiquetaInterna[0].ID, 81);
    EXPECT_EQ(f->estado.etiquetaInterna[1].ID, 82);

    log.shown.clear();
    pesa(f, QStringLiteral("18.500"));
    const QStringList caixas = caixasDaEstacao();
    ASSERT_EQ(caixas.size(), 1) << qPrintable(textos(log).join(u'|'));
    const QString numero = caixas[0];
    EXPECT_TRUE(log.shown.empty()) << qPrintable(textos(log).join(u'|'));
    const qint64 id =
        contar(QStringLiteral("SELECT id_lote_entrada FROM zorva_pcp.lote_entrada WHERE numero_caixa = '%1'")
                   .arg(numero));
    EXPECT_EQ(
        contar(QStringLiteral("SELECT quantidade FROM zorva_pcp.lote_entrada WHERE id_lote_entrada = %1")
                   .arg(id)),
        2);
    EXPECT_EQ(caixaDaEtiqueta(81), id);
    EXPECT_EQ(caixaDaEtiqueta(82), id);
    EXPECT_EQ(caixaDaEtiqueta(84), 0);
    EXPECT_EQ(etiquetasDa(etiquetas(impressora), numero).size(), 1);
    EXPECT_TRUE(f->estado.etiquetaInterna.empty()) << "the next box reads its own labels";
}

// Esc leaves the conference without asking and without the labels: the weighing is refused until labels are
// read.
TEST_P(ConferenciaEstacao, EscDropsTheLabelsRead) {
    testsupport::CapturePrinter impressora;
    TF_ImpressaoEtiquetas* f = producao(impressora.address(), 2);
    ASSERT_TRUE(f);
    MessageLog log;
    ASSERT_TRUE(entraProduto(f, [&](QWidget* w) {
        TF_ImpressaoEtiquetaConferencia* d = conferencia(w);
        if (!d) return;
        le(d, kA);
        EXPECT_EQ(d->lblLidas->text(), QStringLiteral("001"));
        QTest::keyClick(d->edtCodBarManual, Qt::Key_Escape);
    }));
    EXPECT_TRUE(log.shown.empty()) << qPrintable(textos(log).join(u'|'));
    EXPECT_TRUE(f->estado.etiquetaInterna.empty());
    ASSERT_TRUE(poe(f, QStringLiteral("18.500")));
    QTest::keyClick(f->Edit2, Qt::Key_F5);
    EXPECT_TRUE(espera([&] { return !log.shown.empty(); }));
    ASSERT_EQ(log.shown.size(), 1u);
    EXPECT_EQ(log.shown[0].text.trimmed(),
              QStringLiteral("É necessário informar as etiquetas Internas <F3>"));
    EXPECT_TRUE(caixasDaEstacao().isEmpty());
    EXPECT_EQ(caixaDaEtiqueta(81), 0);
}

// A label another station boxed after it was read here: this station's box is not recorded, nothing is
// printed, and the operator reads which box holds it.
TEST_P(ConferenciaEstacao, ALabelAnotherStationBoxedMeanwhileIsNotTakenAgain) {
    testsupport::CapturePrinter impressora;
    TF_ImpressaoEtiquetas* f = producao(impressora.address(), 2);
    ASSERT_TRUE(f);
    MessageLog log;
    ASSERT_TRUE(entraProduto(f, [&](QWidget* w) {
        TF_ImpressaoEtiquetaConferencia* d = conferencia(w);
        if (!d) return;
        le(d, kA);
        le(d, kB);
        QTest::keyClick(d->edtCodBarManual, Qt::Key_F5);
    }));
    ASSERT_EQ(f->estado.etiquetaInterna.size(), 2u);
    // The other station records its box with label B.
    comoDono(
        QStringLiteral("INSERT INTO zorva_pcp.lote_entrada (id_lote_entrada, numero_caixa, "
                       "sequencial_produto, peso) VALUES (901, '000000901', 3, 18); "
                       "UPDATE zorva_pcp.etiqueta_interna SET id_lote_entrada = 901 WHERE "
                       "id_etiqueta_interna = 82;"));
    ASSERT_TRUE(poe(f, QStringLiteral("18.500")));
    QTest::keyClick(f->Edit2, Qt::Key_F5);
    ASSERT_TRUE(espera([&] { return !log.shown.empty(); }));
    QPointer<TGeraEtiquetaTesteira> run = f->Confirmacao().v_gera_etiqueta();
    EXPECT_TRUE(espera([&] { return run.isNull(); }));
    ASSERT_EQ(log.shown.size(), 1u) << qPrintable(textos(log).join(u'|'));
    EXPECT_TRUE(log.shown[0].text.endsWith(
        QStringLiteral("Etiqueta interna %1 já foi lida já na montagem da caixa ( 000000901)!").arg(kB)))
        << log.shown[0].text.toStdString();
    EXPECT_TRUE(caixasDaEstacao().isEmpty()) << "no box recorded";
    EXPECT_EQ(caixaDaEtiqueta(81), 0) << "the box's other label stays free";
    EXPECT_EQ(caixaDaEtiqueta(82), 901);
    EXPECT_TRUE(etiquetas(impressora).isEmpty());
}

// The station's serial reader gives its port to the conference, which reads the codes the reader sends, and
// takes it back when the conference closes.
TEST_P(ConferenciaEstacao, TheReaderPortIsTheStationsAgainAfterTheConference) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    const auto semPorta = qScopeGuard([] { qunsetenv("ZORVA_DEVICES_COM8"); });
    testsupport::CapturePrinter impressora;
    TF_ImpressaoEtiquetas* f = producaoComLeitor(impressora.address(), pty.caminho());
    ASSERT_TRUE(f);
    ASSERT_TRUE(f->Balancas().PortaLeitorAberta());
    MessageLog log;
    bool estacaoFechou = false, conferenciaAbriu = false;
    ASSERT_TRUE(entraProduto(f, [&](QWidget* w) {
        TF_ImpressaoEtiquetaConferencia* d = conferencia(w);
        if (!d) return;
        estacaoFechou = !f->Balancas().PortaLeitorAberta();
        conferenciaAbriu = d->LeitorAberto();
        EXPECT_TRUE(d->edtCodBarManual->isReadOnly()) << "a serial reader types for the operator";
        pty.escrever(QByteArray("LEITURA=") + kA.toLatin1() + QByteArray("\r"));
        EXPECT_TRUE(espera([&] { return d->lblLidas->text() == u"001"; }, 20000));
        QTest::keyClick(d, Qt::Key_F5);
    }));
    EXPECT_TRUE(estacaoFechou);
    EXPECT_TRUE(conferenciaAbriu);
    EXPECT_TRUE(log.shown.empty()) << qPrintable(textos(log).join(u'|'));
    ASSERT_EQ(f->estado.etiquetaInterna.size(), 1u);
    EXPECT_EQ(f->estado.etiquetaInterna[0].CODIGO_BARRA, kA);
    EXPECT_TRUE(f->Balancas().PortaLeitorAberta()) << "the station reads its reader again";
}

INSTANTIATE_BOTH_BACKENDS(ConferenciaEstacao);
