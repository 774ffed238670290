// Pre-labels read at the real station form, both backends: F9 opens the pre-label dialog, answered as the
// operator (or the serial reader) does; the box is then weighed on the scale simulator and its label read
// back from the capture printer. The demo pre-labels 1 to 3 are PICANHA (1001) boxes of the daily order 101.

#include "CaixasFixture.h"
#include "PtyLeitor.h"

#include "Ordens.h"
#include "PreEtiqueta.h"
#include "PreEtiquetas.h"
#include "U_LeituraPreEtiqueta.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

using caixas::espera;
using caixas::Modais;
using testsupport::MessageLog;

namespace {

// Pre-label n of product 1001 with its pieces.
QString codigo(int n, int pecas) {
    return QStringLiteral("000001001") + QStringLiteral("%1").arg(n, 10, 10, QLatin1Char('0')) +
           QStringLiteral("000") + QStringLiteral("%1").arg(pecas, 2, 10, QLatin1Char('0'));
}

QStringList textos(const MessageLog& log) {
    QStringList l;
    for (const MessageRequest& m : log.shown) l << m.text;
    return l;
}

TF_LeituraPreEtiqueta* dialogo(QWidget* w) {
    auto* d = qobject_cast<TF_LeituraPreEtiqueta*>(w);
    if (!d) {
        ADD_FAILURE() << "not the pre-label dialog: " << w->objectName().toStdString();
        if (auto* q = qobject_cast<QDialog*>(w)) q->reject();
    }
    return d;
}

// The code typed into the dialog's field and Enter; the dialog is cancelled when it is still open and
// `cancela`.
Modais::Acao le(const QString& codigoLido, bool cancela = true) {
    return [codigoLido, cancela](QWidget* w) {
        TF_LeituraPreEtiqueta* d = dialogo(w);
        if (!d) return;
        QApplication::setActiveWindow(d);
        d->edtEtiqueta->setFocus();
        QTest::keyClicks(d->edtEtiqueta, codigoLido);
        QTest::keyClick(d->edtEtiqueta, Qt::Key_Return);
        if (cancela && d->isVisible()) QTest::keyClick(d->btnCancelar, Qt::Key_Escape);
    };
}

using estacao_teste::Pty;

}  // namespace

class PreEtiquetaEstacao : public CaixasFixture {
protected:
    // F9 with the dialog answered by `acao`.
    void leitura(TF_ImpressaoEtiquetas* f, const Modais::Acao& acao) {
        Modais m({acao});
        QApplication::setActiveWindow(f);
        f->Edit2->setFocus();
        QTest::keyClick(f->Edit2, Qt::Key_F9);
    }
    TF_ImpressaoEtiquetas* producaoComLeitor(const QString& porta, const QString& leitor) {
        return producao(porta, 0, leitor);
    }
};

// A pre-label read enters its product and pieces; the box weighed next is recorded with it in the
// automatic-production log, and its label is printed. The same pre-label is then refused: its box was made.
TEST_P(PreEtiquetaEstacao, APreLabelGoesWithTheNextBoxAndOnlyOnce) {
    testsupport::CapturePrinter impressora;
    TF_ImpressaoEtiquetas* f = producao(impressora.address());
    ASSERT_TRUE(f);
    MessageLog log;
    leitura(f, le(codigo(1, 12)));
    EXPECT_TRUE(log.shown.empty()) << qPrintable(textos(log).join(u'|'));
    EXPECT_EQ(f->Edit2->text(), QStringLiteral("1001"));
    EXPECT_EQ(f->Label5->text(), QStringLiteral("PICANHA BOVINA RESFRIADA"));
    EXPECT_EQ(f->estado.vPreEtiquetasID, 1);
    EXPECT_EQ(f->estado.vPreEtiquetasEtiqueta, codigo(1, 12));
    EXPECT_EQ(f->AdrockSpinEdit1->value(), 12);
    EXPECT_TRUE(f->Edit2->isReadOnly());
    const QString numero = pesa(f, QStringLiteral("20.340"));
    ASSERT_FALSE(numero.isEmpty()) << qPrintable(textos(log).join(u'|'));
    EXPECT_TRUE(log.shown.empty()) << qPrintable(textos(log).join(u'|'));
    EXPECT_EQ(contar(QStringLiteral("SELECT count(*) FROM zorva_pcp.producao_automatica a JOIN "
                                    "zorva_pcp.lote_entrada l ON l.id_lote_entrada = a.id_lote_entrada WHERE "
                                    "a.id_pre_etiqueta = 1 AND l.numero_caixa = '%1'")
                         .arg(numero)),
              1);
    EXPECT_EQ(contar(QStringLiteral("SELECT quantidade FROM zorva_pcp.lote_entrada WHERE numero_caixa = '%1'")
                         .arg(numero)),
              12);
    EXPECT_EQ(etiquetasDa(etiquetas(impressora), numero).size(), 1);
    EXPECT_FALSE(f->Edit2->isReadOnly()) << "the product field is the operator's again";

    // The pre-label of a box made is refused, before anything of it reaches the station.
    ASSERT_TRUE(produto(f, QStringLiteral("1002")));
    log.shown.clear();
    leitura(f, le(codigo(1, 12)));
    EXPECT_EQ(textos(log), QStringList{PreEtiqueta::MensagemJaUtilizada()});
    EXPECT_EQ(f->Edit2->text(), QStringLiteral("1002")) << "the product in force stays";
    EXPECT_EQ(f->estado.vPreEtiquetasID, 0);
}

// Codes refused before any product is entered: not digits, of no pre-label, of another order.
TEST_P(PreEtiquetaEstacao, ACodeIsCheckedBeforeItsProductIsEntered) {
    comoDono(
        QStringLiteral("INSERT INTO zorva_pcp.pre_etiqueta (id_pre_etiqueta, id_linha_producao, "
                       "sequencial_produto, pecas, amostra, id_tabela_pcp) VALUES (4, 1, 1, 12, 'N', 999);"));
    testsupport::CapturePrinter impressora;
    TF_ImpressaoEtiquetas* f = producao(impressora.address());
    ASSERT_TRUE(f);
    ASSERT_TRUE(produto(f, QStringLiteral("1002")));
    struct Caso {
        const char* nome;
        QString codigo;
        QString mensagem;
    };
    const std::vector<Caso> casos = {
        {"22 characters, a letter among them", QStringLiteral("00000100100000000010A1"),
         PreEtiqueta::MensagemCodigoInvalido()},
        {"a letter among the pieces", QStringLiteral("00000100100000000010001A"),
         PreEtiqueta::MensagemCodigoInvalido()},
        {"22 digits of no pre-label", QStringLiteral("0000000030000200100012"),
         PreEtiqueta::MensagemNaoGerada()},
        {"another product's number", QStringLiteral("000001002000000000100012"),
         PreEtiqueta::MensagemNaoGerada()},
        {"of another order", codigo(4, 12), PreEtiqueta::MensagemOutraOrdem(QStringLiteral("999"))},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        MessageLog log;
        leitura(f, le(c.codigo));
        EXPECT_EQ(textos(log), QStringList{c.mensagem});
        for (const MessageRequest& m : log.shown) EXPECT_EQ(m.fontSize, 15);
        EXPECT_EQ(f->Edit2->text(), QStringLiteral("1002"));
        EXPECT_EQ(f->estado.vPreEtiquetasID, 0);
    }
}

// A second code arriving while the first one's message shows is not read: one message, one reading.
TEST_P(PreEtiquetaEstacao, ASecondCodeWhileAMessageShowsIsNotRead) {
    testsupport::CapturePrinter impressora;
    TF_ImpressaoEtiquetas* f = producao(impressora.address());
    ASSERT_TRUE(f);
    MessageLog log;
    int mostradas = 0;
    TF_LeituraPreEtiqueta* aberto = nullptr;
    log.Hold([&](const MessageRequest&) {
        ++mostradas;
        if (mostradas == 1 && aberto) {
            aberto->DataPacketLeitorPacket(QStringLiteral("00000100100000000010001B"));
            aberto->edtEtiqueta->setText(QStringLiteral("00000100100000000010001C"));
            aberto->edtEtiquetaExit();
        }
        log.Release(mrOk);
    });
    leitura(f, [&](QWidget* w) {
        TF_LeituraPreEtiqueta* d = dialogo(w);
        if (!d) return;
        aberto = d;
        d->edtEtiqueta->setText(QStringLiteral("00000100100000000010001A"));
        d->edtEtiquetaExit();
        aberto = nullptr;
        d->reject();
    });
    EXPECT_EQ(mostradas, 1);
    EXPECT_EQ(textos(log), QStringList{PreEtiqueta::MensagemCodigoInvalido()});
}

// The dialog reads the station's serial reader while it is open; the station reads it again afterwards.
TEST_P(PreEtiquetaEstacao, TheReaderPortIsTheStationsAgainAfterTheDialog) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    const auto semPorta = qScopeGuard([] { qunsetenv("ZORVA_DEVICES_COM8"); });
    testsupport::CapturePrinter impressora;
    TF_ImpressaoEtiquetas* f = producaoComLeitor(impressora.address(), pty.caminho());
    ASSERT_TRUE(f);
    ASSERT_TRUE(f->Balancas().PortaLeitorAberta());
    MessageLog log;
    bool estacaoFechou = false, dialogoAbriu = false;
    leitura(f, [&](QWidget* w) {
        TF_LeituraPreEtiqueta* d = dialogo(w);
        if (!d) return;
        estacaoFechou = !f->Balancas().PortaLeitorAberta();
        dialogoAbriu = d->LeitorAberto();
        pty.escrever(codigo(2, 11).toLatin1() + QByteArray("\r"));
        EXPECT_TRUE(espera([&] { return !d->isVisible(); }, 20000)) << "the code read confirms the dialog";
        if (d->isVisible()) d->reject();
    });
    EXPECT_TRUE(estacaoFechou);
    EXPECT_TRUE(dialogoAbriu);
    EXPECT_TRUE(log.shown.empty()) << qPrintable(textos(log).join(u'|'));
    EXPECT_EQ(f->estado.vPreEtiquetasID, 2);
    EXPECT_EQ(f->AdrockSpinEdit1->value(), 11);
    EXPECT_TRUE(f->Balancas().PortaLeitorAberta()) << "the station reads its reader again";
}

// A line that works from pre-labels reads the next one after each weighing, until the operator cancels.
TEST_P(PreEtiquetaEstacao, ALineOfPreLabelsReadsTheNextAfterEachBox) {
    comoDono(QStringLiteral(
        "UPDATE zorva_pcp.linha_producao SET pre_etiqueta_saida_producao = 1 WHERE id_linha_producao = 1;"));
    testsupport::CapturePrinter impressora;
    TF_ImpressaoEtiquetas* f = producao(impressora.address());
    ASSERT_TRUE(f);
    MessageLog log;
    leitura(f, le(codigo(1, 12)));
    ASSERT_EQ(f->estado.vPreEtiquetasID, 1);
    EXPECT_TRUE(f->estado.vAumomatizarLeituraPreEtiquetaSaidaProducao);
    QStringList caixas;
    {
        // The weighing's end opens the dialog for the next pre-label, which the operator reads.
        Modais m({le(codigo(2, 11))});
        caixas << pesa(f, QStringLiteral("20.340"));
        EXPECT_TRUE(espera([&] { return f->estado.vPreEtiquetasID == 2; }));
    }
    {
        Modais m({[](QWidget* w) {
            if (TF_LeituraPreEtiqueta* d = dialogo(w)) QTest::keyClick(d->edtEtiqueta, Qt::Key_Escape);
        }});
        caixas << pesa(f, QStringLiteral("20.500"));
        EXPECT_TRUE(espera([&] { return !f->estado.vAumomatizarLeituraPreEtiquetaSaidaProducao; }));
    }
    EXPECT_TRUE(log.shown.empty()) << qPrintable(textos(log).join(u'|'));
    ASSERT_EQ(caixas.size(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(
            contar(QStringLiteral("SELECT a.id_pre_etiqueta FROM zorva_pcp.producao_automatica a JOIN "
                                  "zorva_pcp.lote_entrada l ON l.id_lote_entrada = a.id_lote_entrada WHERE "
                                  "l.numero_caixa = '%1'")
                       .arg(caixas[i])),
            i + 1);
        EXPECT_EQ(etiquetasDa(etiquetas(impressora), caixas[i]).size(), 1);
    }
}

// A line that asks for the piece count: the dialog waits for it after the pre-label, refuses 0, and confirms
// with the count typed (within the lot's 10 to 12 pieces).
TEST_P(PreEtiquetaEstacao, TheLinesPieceCountIsAskedForAndZeroRefused) {
    comoDono(QStringLiteral(
        "UPDATE zorva_pcp.linha_producao SET utiliza_pre_etq_quantidade = 1 WHERE id_linha_producao = 1;"));
    testsupport::CapturePrinter impressora;
    TF_ImpressaoEtiquetas* f = producao(impressora.address());
    ASSERT_TRUE(f);
    MessageLog log;
    bool esperou = false, confirmavaComZero = true;
    leitura(f, [&](QWidget* w) {
        TF_LeituraPreEtiqueta* d = dialogo(w);
        if (!d) return;
        QApplication::setActiveWindow(d);
        d->edtEtiqueta->setFocus();
        QTest::keyClicks(d->edtEtiqueta, codigo(3, 10));
        QTest::keyClick(d->edtEtiqueta, Qt::Key_Return);
        esperou = d->isVisible() && QApplication::focusWidget() == d->edtQtdePecas;
        QTest::keyClicks(d->edtQtdePecas, QStringLiteral("0"));
        QTest::keyClick(d->edtQtdePecas, Qt::Key_Return);
        confirmavaComZero = d->btnConfirmar->isEnabled();
        d->edtQtdePecas->setFocus();
        d->edtQtdePecas->clear();
        QTest::keyClicks(d->edtQtdePecas, QStringLiteral("11"));
        QTest::keyClick(d->edtQtdePecas, Qt::Key_Return);
        if (d->btnConfirmar->isEnabled()) QTest::mouseClick(d->btnConfirmar, Qt::LeftButton);
        if (d->isVisible()) d->reject();
    });
    EXPECT_TRUE(esperou) << "the dialog waits for the count";
    EXPECT_FALSE(confirmavaComZero);
    EXPECT_EQ(textos(log), QStringList{PreEtiqueta::MensagemQuantidadeZero()});
    EXPECT_EQ(f->estado.vPreEtiquetasID, 3);
    EXPECT_EQ(f->AdrockSpinEdit1->value(), 11) << "the count typed, not the code's 10";
}

// Alphanumeric pre-labels are found by their key; a pre-label whose sample is due is refused until it is
// collected.
TEST_P(PreEtiquetaEstacao, AlphanumericKeysAndSamples) {
    comoDono(QStringLiteral(
        "UPDATE zorva_pcp.linha_producao SET pre_etiqueta_idalfanumerico = 1 WHERE id_linha_producao = 1; "
        "UPDATE zorva_pcp.parametros SET utiliza_coleta_amostra_lote = 1 WHERE codigo_empresa = 1; "
        "UPDATE zorva_pcp.pre_etiqueta SET amostra = 'S' WHERE id_pre_etiqueta = 3;"));
    testsupport::CapturePrinter impressora;
    TF_ImpressaoEtiquetas* f = producao(impressora.address());
    ASSERT_TRUE(f);
    MessageLog log;
    leitura(f, le(QStringLiteral("000001001XXPA00003X00010")));
    EXPECT_EQ(textos(log), QStringList{PreEtiqueta::MensagemAmostra()});
    EXPECT_EQ(f->estado.vPreEtiquetasID, 0);
    log.shown.clear();
    leitura(f, le(QStringLiteral("000001001XXPA00002X00011")));
    EXPECT_TRUE(log.shown.empty()) << qPrintable(textos(log).join(u'|'));
    EXPECT_EQ(f->estado.vPreEtiquetasID, 2);
    EXPECT_EQ(f->AdrockSpinEdit1->value(), 11);
    EXPECT_EQ(f->Edit2->text(), QStringLiteral("1001"));
}

// On a line where the pre-label decides the order, the order list holds the pre-label's order after it is
// read.
TEST_P(PreEtiquetaEstacao, APreLabelChoosesTheOrderWhereTheLineSaysSo) {
    comoDono(QStringLiteral(
        "UPDATE zorva_pcp.linha_producao SET pre_etiqueta_id_tabela_pcp = 1 WHERE id_linha_producao = 1; "
        "INSERT INTO zorva_pcp.tabela_pcp (id_tabela_pcp, id_linha_producao, descricao, data_programacao, "
        "situacao, origem, prioridade, codigo_empresa, operacao) VALUES (130, 1, 'OP PRÉ-ETIQUETAS', "
        "'2026-01-01 00:00:00', 'A', 'P', 9, 1, 'P'); "
        "INSERT INTO zorva_pcp.item_tabela_pcp (id_item_tabela_pcp, id_tabela_pcp, sequencial_produto, "
        "situacao, "
        "quantidade_produzir, tolerancia, prioridade_producao, fator_rastreabilidade_desossa) VALUES (30, "
        "130, 1, "
        "'A', 100, 0, 1, 1); "
        "INSERT INTO zorva_pcp.pre_etiqueta (id_pre_etiqueta, id_linha_producao, sequencial_produto, pecas, "
        "amostra, id_tabela_pcp) VALUES (5, 1, 1, 12, 'N', 130);"));
    testsupport::CapturePrinter impressora;
    TF_ImpressaoEtiquetas* f = producao(impressora.address());
    ASSERT_TRUE(f);
    ASSERT_TRUE(produto(f, QStringLiteral("1001")));
    ASSERT_NE(f->Ordens().IdTabelaPcp(), 130) << "the line's own choice first";
    MessageLog log;
    leitura(f, le(codigo(5, 12)));
    EXPECT_TRUE(log.shown.empty()) << qPrintable(textos(log).join(u'|'));
    EXPECT_EQ(f->estado.vPreEtiquetasID, 5);
    EXPECT_EQ(f->Ordens().IdTabelaPcp(), 130);
    EXPECT_EQ(f->Ordens().IdItemTabelaPcp(), 30);
    EXPECT_EQ(f->estado.id_item_tabela_pcp_new, QStringLiteral("30"));
    EXPECT_FALSE(f->cmbPrioridadeOP->isEnabled());
}

INSTANTIATE_BOTH_BACKENDS(PreEtiquetaEstacao);
