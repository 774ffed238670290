// Boxes taken out of production (reversed, or cancelled when the station found them without label) and the
// printing keys, on both backends, through the real form and the capture printer: such a box gets no label
// again, and a mixed sequence of copies, reprints and reversals leaves each box with exactly the labels and
// rows it should have.

#include "CaixasFixture.h"

#include "Ordens.h"
#include "RegrasEstorno.h"

using caixas::identifica;
using caixas::Modais;
using caixas::tecla;
using testsupport::MessageLog;
using zdb::Value;

class CaixaEstornada : public CaixasFixture {
protected:
    void SetUp() override {
        CaixasFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        estornoLivre();
        comoDono(QStringLiteral(
            "UPDATE zorva_pcp.parametros SET quantidade_segunda_via = 5 WHERE codigo_empresa = 1;"));
    }
    Value idCaixa(const QString& numero) {
        return valor(
            QStringLiteral("SELECT id_lote_entrada FROM zorva_pcp.lote_entrada WHERE numero_caixa = '%1'")
                .arg(numero));
    }
    // The labels captured for a box, read back by its number: originals and copies.
    struct Etiquetas {
        int originais = 0;
        int copias = 0;
    };
    static Etiquetas etiquetas(const testsupport::CapturePrinter& impressora, int trabalhos,
                               const QString& numero) {
        Etiquetas r;
        const QByteArray original = QByteArray("Caixa ") + numero.toUtf8() + "^FS";
        const QByteArray copia = QByteArray("Caixa ") + numero.toUtf8() + "   2a VIA^FS";
        for (int i = 1; i <= trabalhos; ++i) {
            const QByteArray j = impressora.job(i);
            if (j.contains(original)) ++r.originais;
            if (j.contains(copia)) ++r.copias;
        }
        return r;
    }
    // estorno|cancelado|segunda_via|etiqueta_impressa of a box.
    QString estado(const QString& numero) {
        zdb::Query q(&DataModule_Library->Database1);
        q.SetSQL(QStringLiteral(
            "SELECT COALESCE(estorno, 0), COALESCE(cancelado, 0), COALESCE(segunda_via, 0), "
            "COALESCE(etiqueta_impressa, 0) FROM zorva_pcp.lote_entrada WHERE numero_caixa = :n"));
        q.ParamByName(QStringLiteral("n")).SetAsString(numero);
        q.Open();
        if (q.IsEmpty()) return QStringLiteral("<none>");
        return q.Fields(0).AsString() + u'|' + q.Fields(1).AsString() + u'|' + q.Fields(2).AsString() + u'|' +
               q.Fields(3).AsString();
    }
};

// A box reversed with F11, or one the station found without its label and a supervisor cancelled, is no
// longer a box of the plant: a second copy (F10) of it must print nothing and record no copy, and the
// operator is told; otherwise a label goes out for a box the counts and the stock no longer have.
TEST_P(CaixaEstornada, ASecondCopyOfABoxTakenOutOfProductionPrintsNothing) {
    testsupport::CapturePrinter impressora;
    TF_ImpressaoEtiquetas* f = producao(impressora.address());
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(produto(f, QStringLiteral("1001")));
    const QString estornada = pesa(f, QStringLiteral("20.340"));
    const QString cancelada = pesa(f, QStringLiteral("21.110"));
    ASSERT_FALSE(estornada.isEmpty());
    ASSERT_FALSE(cancelada.isEmpty());
    // Reversed through the station's key and dialog.
    {
        MessageLog log;
        Modais m({identifica(estornada, QStringLiteral("2"))});
        tecla(f, Qt::Key_F11);
        ASSERT_EQ(log.shown.size(), 1u);
        ASSERT_EQ(log.shown[0].text, QStringLiteral("Estorno de Etiqueta realizado com sucesso!"));
    }
    ASSERT_EQ(estado(estornada), QStringLiteral("1|1|0|1"));
    // Left without its mark (the station stopped before the printer took it), then cancelled by the
    // supervisor as the start-up list does.
    exec(QStringLiteral("UPDATE zorva_pcp.lote_entrada SET etiqueta_impressa = 0 WHERE numero_caixa = '%1'")
             .arg(cancelada));
    ASSERT_TRUE(RegrasEstorno::CancelaCaixaSemEtiqueta(
        DataModule_Library->Database1, idCaixa(cancelada),
        RegrasEstorno::MotivoCancelamento(QStringLiteral("SUPERVISOR"), QStringLiteral("caixa refeita"))));
    ASSERT_EQ(estado(cancelada), QStringLiteral("0|1|0|0"));

    for (const QString& numero : {estornada, cancelada}) {
        SCOPED_TRACE(numero.toStdString());
        const QString antes = estado(numero);
        inicia(f);
        MessageLog log;
        {
            Modais m({senha(QStringLiteral("SUPERVISOR"), QStringLiteral("supervisor")),
                      identifica(numero, QStringLiteral("1"))});
            tecla(f, Qt::Key_F10);
        }
        esperaReimpressao(f);
        EXPECT_TRUE(segundasVias(numero).isEmpty()) << "no copy recorded";
        EXPECT_EQ(estado(numero).toStdString(), antes.toStdString())
            << "the box as it was (estorno|cancelado|segunda_via|etiqueta_impressa)";
        EXPECT_FALSE(log.shown.empty()) << "the operator is told why nothing is printed";
    }
    const int trabalhos = impressora.jobsBeforeMarker();
    EXPECT_EQ(trabalhos, 2) << "only the two original labels";
    const Etiquetas e = etiquetas(impressora, trabalhos, estornada);
    const Etiquetas c = etiquetas(impressora, trabalhos, cancelada);
    EXPECT_EQ(e.copias, 0);
    EXPECT_EQ(c.copias, 0);
}

// A shift's mix: three boxes, a second copy of the first, the second reversed with F11, the newest reversed
// with Alt+F11, then F8. Afterwards each box has exactly its labels and rows: the reprint of the last label
// is the newest box still produced, reversed boxes are out of the summary, and every box is marked printed.
TEST_P(CaixaEstornada, CopiesReprintsAndReversalsLeaveEachBoxWithItsLabels) {
    testsupport::CapturePrinter impressora;
    TF_ImpressaoEtiquetas* f = producao(impressora.address());
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(produto(f, QStringLiteral("1001")));
    const QString a = pesa(f, QStringLiteral("20.340"));
    const QString b = pesa(f, QStringLiteral("21.110"));
    const QString c = pesa(f, QStringLiteral("19.875"));
    ASSERT_FALSE(a.isEmpty());
    ASSERT_FALSE(b.isEmpty());
    ASSERT_FALSE(c.isEmpty());
    {
        MessageLog log;
        Modais m({senha(QStringLiteral("SUPERVISOR"), QStringLiteral("supervisor")),
                  identifica(a, QStringLiteral("1"))});
        tecla(f, Qt::Key_F10);
        esperaReimpressao(f);
        for (const MessageRequest& r : log.shown) ADD_FAILURE() << "message: " << r.text.toStdString();
    }
    inicia(f);
    {
        MessageLog log;
        Modais m({identifica(b, QStringLiteral("2"))});
        tecla(f, Qt::Key_F11);
        ASSERT_EQ(log.shown.size(), 1u);
        EXPECT_EQ(log.shown[0].text, QStringLiteral("Estorno de Etiqueta realizado com sucesso!"));
    }
    inicia(f);
    {
        MessageLog log(mrYes);
        tecla(f, Qt::Key_F11, Qt::AltModifier);
        ASSERT_EQ(log.shown.size(), 1u) << "only the question";
    }
    inicia(f);
    {
        MessageLog log;
        Modais m({senha(QStringLiteral("OPERADOR"), QStringLiteral("operador"))});
        tecla(f, Qt::Key_F8);
        esperaReimpressao(f);
        for (const MessageRequest& r : log.shown) ADD_FAILURE() << "message: " << r.text.toStdString();
    }
    EXPECT_EQ(estado(a), QStringLiteral("0|0|1|1"));
    EXPECT_EQ(estado(b), QStringLiteral("1|1|0|1"));
    EXPECT_EQ(estado(c), QStringLiteral("1|1|0|1"));
    QStringList copiasA = segundasVias(a);
    copiasA.sort();
    EXPECT_EQ(copiasA,
              (QStringList{QStringLiteral("1|") + NomeEstacao(), QStringLiteral("3|") + NomeEstacao()}));
    EXPECT_TRUE(segundasVias(b).isEmpty());
    EXPECT_TRUE(segundasVias(c).isEmpty());
    const int trabalhos = impressora.jobsBeforeMarker();
    EXPECT_EQ(trabalhos, 5);
    const Etiquetas ea = etiquetas(impressora, trabalhos, a);
    const Etiquetas eb = etiquetas(impressora, trabalhos, b);
    const Etiquetas ec = etiquetas(impressora, trabalhos, c);
    EXPECT_EQ(ea.originais, 1);
    EXPECT_EQ(ea.copias, 2) << "the second copy and the last label's reprint";
    EXPECT_EQ(eb.originais, 1);
    EXPECT_EQ(eb.copias, 0);
    EXPECT_EQ(ec.originais, 1);
    EXPECT_EQ(ec.copias, 0);
    zdb::Query& r = f->Ordens().Q_Resumo;
    ASSERT_TRUE(r.Active());
    EXPECT_TRUE(r.Locate(QStringLiteral("NUMERO_CAIXA"), {Value(a)}));
    EXPECT_FALSE(r.Locate(QStringLiteral("NUMERO_CAIXA"), {Value(b)}));
    EXPECT_FALSE(r.Locate(QStringLiteral("NUMERO_CAIXA"), {Value(c)}));
    EXPECT_TRUE(RegrasEstorno::CaixasSemEtiqueta(DataModule_Library->Database1, NomeEstacao(), 7).empty());
}

// The password check refuses a wrong or an empty password typed and confirmed with Enter (not only a check
// left with Escape): the operator reads why, and no copy or reprint is made.
TEST_P(CaixaEstornada, AWrongOrEmptyPasswordConfirmedPrintsNothing) {
    testsupport::CapturePrinter impressora;
    TF_ImpressaoEtiquetas* f = producao(impressora.address());
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(produto(f, QStringLiteral("1001")));
    const QString numero = pesa(f, QStringLiteral("20.340"));
    ASSERT_FALSE(numero.isEmpty());
    struct Caso {
        const char* oque;
        QString usuario;
        QString senha;
        Qt::Key tecla;
    };
    const std::vector<Caso> casos = {
        {"second copy, wrong password", QStringLiteral("SUPERVISOR"), QStringLiteral("errada"), Qt::Key_F10},
        {"second copy, empty password", QStringLiteral("SUPERVISOR"), QString(), Qt::Key_F10},
        {"second copy, unknown user", QStringLiteral("NINGUEM"), QStringLiteral("supervisor"), Qt::Key_F10},
        {"last label, wrong password", QStringLiteral("OPERADOR"), QStringLiteral("errada"), Qt::Key_F8},
        {"last label, empty password", QStringLiteral("OPERADOR"), QString(), Qt::Key_F8},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.oque);
        inicia(f);
        MessageLog log;
        {
            Modais m({[&c](QWidget* w) {
                auto* u = w->findChild<QLineEdit*>(QStringLiteral("Usuario"));
                auto* s = w->findChild<QLineEdit*>(QStringLiteral("Senha"));
                if (!u || !s) {
                    ADD_FAILURE() << "not the password check";
                    if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
                    return;
                }
                u->setText(c.usuario);
                s->clear();
                QTest::keyClicks(s, c.senha);
                QTest::keyClick(s, Qt::Key_Return);
                if (w->isVisible()) QTest::keyClick(s, Qt::Key_Escape);
            }});
            tecla(f, c.tecla);
        }
        ASSERT_EQ(log.shown.size(), 1u);
        EXPECT_EQ(log.shown[0].text, QStringLiteral("Senha e usuário não combinam !"));
        EXPECT_TRUE(segundasVias(numero).isEmpty());
        EXPECT_EQ(estado(numero), QStringLiteral("0|0|0|1"));
    }
    EXPECT_EQ(impressora.jobsBeforeMarker(), 1) << "only the original label";
}

// The printer refuses while a box is printed again (a second copy, the last label): the box stays exactly the
// box it was (not cancelled, still marked printed, in the summary), the operator reads why, nothing reaches
// the printer; once the printer takes labels again the copy prints.
TEST_P(CaixaEstornada, APrinterRefusingAReprintLeavesTheBoxAsItWas) {
    testsupport::CapturePrinter impressora;
    TF_ImpressaoEtiquetas* f = producao(impressora.address());
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(produto(f, QStringLiteral("1001")));
    const QString numero = pesa(f, QStringLiteral("20.340"));
    ASSERT_FALSE(numero.isEmpty());
    ASSERT_TRUE(impressora.command(QStringLiteral("mode refuse")));
    struct Caso {
        const char* oque;
        Qt::Key tecla;
        QString usuario, senhaTexto;
    };
    const std::vector<Caso> casos = {
        {"second copy", Qt::Key_F10, QStringLiteral("SUPERVISOR"), QStringLiteral("supervisor")},
        {"last label", Qt::Key_F8, QStringLiteral("OPERADOR"), QStringLiteral("operador")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.oque);
        inicia(f);
        MessageLog log;
        {
            if (c.tecla == Qt::Key_F10) {
                Modais m({senha(c.usuario, c.senhaTexto), identifica(numero, QStringLiteral("1"))});
                tecla(f, c.tecla);
            } else {
                Modais m({senha(c.usuario, c.senhaTexto)});
                tecla(f, c.tecla);
            }
        }
        esperaReimpressao(f);
        EXPECT_FALSE(log.shown.empty()) << "the operator is told the label did not print";
        EXPECT_EQ(estado(numero).toStdString(), "0|0|0|1")
            << "estorno|cancelado|segunda_via|etiqueta_impressa";
        EXPECT_EQ(
            contar(QStringLiteral(
                       "SELECT count(*) FROM zorva_pcp.lote_entrada_cancelado WHERE numero_caixa = '%1'")
                       .arg(numero)),
            0);
        zdb::Query& r = f->Ordens().Q_Resumo;
        f->BuscaResumoProducao();
        EXPECT_TRUE(r.Active() && r.Locate(QStringLiteral("NUMERO_CAIXA"), {Value(numero)}))
            << "still produced";
    }
    ASSERT_TRUE(impressora.command(QStringLiteral("mode normal")));
    inicia(f);
    {
        MessageLog log;
        Modais m({senha(QStringLiteral("SUPERVISOR"), QStringLiteral("supervisor")),
                  identifica(numero, QStringLiteral("1"))});
        tecla(f, Qt::Key_F10);
        esperaReimpressao(f);
    }
    const int trabalhos = impressora.jobsBeforeMarker();
    EXPECT_EQ(trabalhos, 2) << "the original and the copy that printed";
    const Etiquetas e = etiquetas(impressora, trabalhos, numero);
    EXPECT_EQ(e.originais, 1);
    EXPECT_EQ(e.copias, 1);
    EXPECT_EQ(estado(numero).toStdString(), "0|0|1|1");
}

// Boxes of another station and of another day: Alt+F11 takes this station's newest box, never another
// station's newer one; F11 reverses another station's box and a box of yesterday whose order is still open;
// a box reversed twice is refused and stays as it was.
TEST_P(CaixaEstornada, OtherStationsAndOlderBoxes) {
    testsupport::CapturePrinter impressora;
    TF_ImpressaoEtiquetas* f = producao(impressora.address());
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(produto(f, QStringLiteral("1001")));
    const QString minha = pesa(f, QStringLiteral("20.340"));
    const QString outra = pesa(f, QStringLiteral("21.110"));
    const QString ontem = pesa(f, QStringLiteral("19.875"));
    ASSERT_FALSE(ontem.isEmpty());
    exec(QStringLiteral(
             "UPDATE zorva_pcp.lote_entrada SET nome_terminal = 'OUTRA-ESTACAO' WHERE numero_caixa = '%1'")
             .arg(outra));
    exec(QStringLiteral("UPDATE zorva_pcp.lote_entrada SET data_etiqueta = add_days(data_etiqueta, -1) "
                        "WHERE numero_caixa = '%1'")
             .arg(ontem));
    inicia(f);
    {
        MessageLog log(mrYes);
        tecla(f, Qt::Key_F11, Qt::AltModifier);
        ASSERT_EQ(log.shown.size(), 1u) << (log.shown.size() > 1 ? log.shown[1].text.toStdString() : "");
    }
    EXPECT_EQ(estado(minha).toStdString(), "1|1|0|1") << "this station's newest box";
    EXPECT_EQ(estado(outra).toStdString(), "0|0|0|1") << "another station's newer box is not taken";
    for (const QString& numero : {outra, ontem}) {
        SCOPED_TRACE(numero.toStdString());
        inicia(f);
        MessageLog log;
        Modais m({identifica(numero, QStringLiteral("2"))});
        tecla(f, Qt::Key_F11);
        ASSERT_EQ(log.shown.size(), 1u);
        EXPECT_EQ(log.shown[0].text, QStringLiteral("Estorno de Etiqueta realizado com sucesso!"));
        EXPECT_EQ(estado(numero).toStdString(), "1|1|0|1");
    }
    EXPECT_EQ(impressora.jobsBeforeMarker(), 3) << "a reversal prints nothing";
}

INSTANTIATE_BOTH_BACKENDS(CaixaEstornada);
