// Printing a box again through the station's keys, on both backends: the second copy (F10) with its reason
// and limit, the station's last label (F8); each after the password and the user's right, each read back at
// the capture printer against the box's original label, and recorded with its box, reason and station. The
// scale waits while an operation runs and weighs the next box after it.

#include "CaixasFixture.h"

using caixas::identifica;
using caixas::Modais;
using caixas::tecla;
using testsupport::MessageLog;
using zdb::Value;

// Tests for printing a box again through the station's F10 and F8 keys, run on both backends by
// the instantiation at the end. Each test opens the production form against a capture printer,
// enters product 1001 and weighs a box, whose label becomes job 1. It then presses a key while
// Modais answers the dialogs that follow, in order. After esperaReimpressao it compares the
// captured jobs against comMarca of the original and checks the recorded second copies. The
// comMarca helper builds the expected copy by inserting the copy mark after the box number's
// field.
class Reimpressao : public CaixasFixture {
protected:
    // The copy the station should print of an original label: the same, with the copy mark after the number.
    static QByteArray comMarca(const QByteArray& original, const QString& numero) {
        // QByteArray::replace changes every occurrence; if the "Caixa <numero>^FS" field is absent
        // the copy equals the original, so callers first assert that the field is present.
        QByteArray r = original;
        r.replace(QByteArray("Caixa ") + numero.toUtf8() + "^FS",
                  QByteArray("Caixa ") + numero.toUtf8() + "   2a VIA^FS");
        return r;
    }
};

TEST_P(Reimpressao, ASecondCopyIsTheOriginalLabelWithItsCopyMarkAndItsRecord) {
    testsupport::CapturePrinter impressora;
    MessageLog log;
    TF_ImpressaoEtiquetas* f = producao(impressora.address());
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(produto(f, QStringLiteral("1001")));
    const QString numero = pesa(f, QStringLiteral("20.340"));
    ASSERT_FALSE(numero.isEmpty());
    const QByteArray original = impressora.job(1);
    ASSERT_TRUE(original.contains(QByteArray("Caixa ") + numero.toUtf8() + "^FS")) << original.constData();
    {
        // The handlers answer, in order, the password dialog and the identification dialog with
        // the box number and reason 1; the block ends them before the wait.
        Modais m({senha(QStringLiteral("SUPERVISOR"), QStringLiteral("supervisor")),
                  identifica(numero, QStringLiteral("1"))});
        tecla(f, Qt::Key_F10);
    }
    esperaReimpressao(f);
    const QByteArray copia = impressora.job(2);
    EXPECT_EQ(copia, comMarca(original, numero));
    // Each entry reads "reason|station": reason 1 as given, and this station's name.
    EXPECT_EQ(segundasVias(numero), QStringList{QStringLiteral("1|") + NomeEstacao()});
    // After the copy, exactly one row of that box carries segunda_via = 1.
    EXPECT_EQ(
        contar(QStringLiteral("SELECT segunda_via FROM zorva_pcp.lote_entrada WHERE numero_caixa = '%1'")
                   .arg(numero)),
        1);
    // Two jobs: the weighed box's label, then its copy.
    EXPECT_EQ(impressora.jobsBeforeMarker(), 2) << "one copy, no other label";
    // Any message shown during the operation fails the test.
    for (const MessageRequest& r : log.shown) ADD_FAILURE() << "message: " << r.text.toStdString();
    EXPECT_FALSE(f->estado.segunda_via) << "the operation is over";
}

TEST_P(Reimpressao, TheSecondCopyLimit) {
    struct Caso {
        const char* oque;
        Value limite;
        int copias;  // second copies already recorded
        int marca;   // the box's segunda_via mark
        bool mensagem;
        bool imprime;
    };
    // Traced case: with limit 2, two copies recorded and the box unmarked, the limit message is
    // shown and the copy is still printed; the same counts with the box marked are refused. A null
    // limit is treated as 0.
    const std::vector<Caso> casos = {
        {"below the limit", Value(2.0), 1, 1, false, true},
        {"at the limit, never marked: said, and printed", Value(2.0), 2, 0, true, true},
        {"at the limit, marked: said, and refused", Value(2.0), 2, 1, true, false},
        {"past the limit, marked", Value(2.0), 3, 1, true, false},
        {"no limit counts as none allowed: marked", Value(), 0, 1, true, false},
        {"no limit, never marked", Value(), 0, 0, true, true},
    };
    testsupport::CapturePrinter impressora;
    TF_ImpressaoEtiquetas* f = producao(impressora.address());
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(produto(f, QStringLiteral("1001")));
    const QString numero = pesa(f, QStringLiteral("20.340"));
    ASSERT_FALSE(numero.isEmpty());
    const Value id =
        valor(QStringLiteral("SELECT id_lote_entrada FROM zorva_pcp.lote_entrada WHERE numero_caixa = '%1'")
                  .arg(numero));
    // Expected job count, starting at 1 for the original label; each case that prints adds one.
    int trabalhos = 1;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.oque);
        // A null limit is written as SQL NULL, any other as its number.
        comoDono(QStringLiteral(
                     "UPDATE zorva_pcp.parametros SET quantidade_segunda_via = %1 WHERE codigo_empresa = 1;")
                     .arg(c.limite.isNull() ? QStringLiteral("NULL") : QString::number(c.limite.toDouble())));
        // Closing and reopening the form's parameters query makes it read the limit just written.
        f->Q_Parametros.Close();
        f->Q_Parametros.Open();
        // Each case starts from exactly c.copias recorded copies, from station OUTRA with reason
        // 2, and the box's mark set to c.marca.
        exec(QStringLiteral("DELETE FROM zorva_pcp.segunda_via WHERE id_lote_entrada = %1")
                 .arg(id.toDouble()));
        for (int i = 0; i < c.copias; ++i)
            exec(QStringLiteral(
                     "INSERT INTO zorva_pcp.segunda_via (id_lote_entrada, id_motivo_segunda_via, estacao) "
                     "VALUES (%1, 2, 'OUTRA')")
                     .arg(id.toDouble()));
        exec(QStringLiteral("UPDATE zorva_pcp.lote_entrada SET segunda_via = %1 WHERE id_lote_entrada = %2")
                 .arg(c.marca)
                 .arg(id.toDouble()));
        inicia(f);
        MessageLog log;
        {
            Modais m({senha(QStringLiteral("SUPERVISOR"), QStringLiteral("supervisor")),
                      identifica(numero, QStringLiteral("2"))});
            tecla(f, Qt::Key_F10);
        }
        esperaReimpressao(f);
        // The message names the limit as "0" for a null limit and "2" otherwise.
        const QString texto = QStringLiteral("A quantidade permitida de 2° Via para etiqueta \"") + numero +
                              QStringLiteral("\" foi atingida. Limite: ") +
                              (c.limite.isNull() ? QStringLiteral("0") : QStringLiteral("2"));
        if (c.mensagem) {
            ASSERT_EQ(log.shown.size(), 1u);
            EXPECT_EQ(log.shown[0].text, texto);
            EXPECT_EQ(log.shown[0].fontSize, 15);
        } else {
            EXPECT_TRUE(log.shown.empty());
        }
        // One more record only when the case prints.
        EXPECT_EQ(segundasVias(numero).size(), c.copias + (c.imprime ? 1 : 0));
        if (c.imprime) {
            ++trabalhos;
            // Every printed copy is the first label with the copy mark, not a copy of an earlier
            // copy.
            EXPECT_EQ(impressora.job(trabalhos), comMarca(impressora.job(1), numero));
        }
    }
    // Three cases print, so 1 + 3 = 4 jobs.
    EXPECT_EQ(impressora.jobsBeforeMarker(), trabalhos);
}

// The last label (F8): the station's newest box of the order, printed again as it was with its copy mark, and
// recorded like a second copy (its box, the company's reprint reason, the station). Without a box: said.
TEST_P(Reimpressao, TheLastLabelIsTheStationsNewestBoxRecordedWithItsReason) {
    testsupport::CapturePrinter impressora;
    TF_ImpressaoEtiquetas* f = producao(impressora.address());
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(produto(f, QStringLiteral("1001")));
    {
        MessageLog log;
        // Before any box has been weighed, F8 after the password only says "Etiqueta Inexistente!"
        // and leaves production available.
        Modais m({senha(QStringLiteral("OPERADOR"), QStringLiteral("operador"))});
        tecla(f, Qt::Key_F8);
        ASSERT_EQ(log.shown.size(), 1u);
        EXPECT_EQ(log.shown[0].text, QStringLiteral("Etiqueta Inexistente!"));
        EXPECT_TRUE(f->B_Producao->isEnabled());
    }
    inicia(f);
    ASSERT_TRUE(produto(f, QStringLiteral("1001")));
    // No job came from the refused F8, so these boxes print jobs 1 and 2, and the reprint is job
    // 3.
    const QString primeira = pesa(f, QStringLiteral("20.340"));
    const QString segunda = pesa(f, QStringLiteral("21.110"));
    ASSERT_FALSE(primeira.isEmpty());
    ASSERT_FALSE(segunda.isEmpty());
    {
        MessageLog log;
        Modais m({senha(QStringLiteral("OPERADOR"), QStringLiteral("operador"))});
        tecla(f, Qt::Key_F8);
        // F8 asks only for the password, not for a box or reason.
        esperaReimpressao(f);
        for (const MessageRequest& r : log.shown) ADD_FAILURE() << "message: " << r.text.toStdString();
    }
    // The copy is of the newer box, segunda, not of primeira.
    EXPECT_EQ(impressora.job(3), comMarca(impressora.job(2), segunda));
    // Recorded with reason 3, although no reason was entered.
    EXPECT_EQ(segundasVias(segunda), QStringList{QStringLiteral("3|") + NomeEstacao()});
    EXPECT_TRUE(segundasVias(primeira).isEmpty());
    EXPECT_EQ(impressora.jobsBeforeMarker(), 3);
}

// Rights and passwords: nothing is printed for a user without the right or a wrong password, and the
// operator reads why.
TEST_P(Reimpressao, WithoutTheRightNothingIsPrinted) {
    testsupport::CapturePrinter impressora;
    TF_ImpressaoEtiquetas* f = producao(impressora.address());
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(produto(f, QStringLiteral("1001")));
    const QString numero = pesa(f, QStringLiteral("20.340"));
    ASSERT_FALSE(numero.isEmpty());
    {
        MessageLog log;
        // OPERADOR passes the password but lacks the second-copy right, so F10 stops with this
        // message before any identification dialog.
        Modais m({senha(QStringLiteral("OPERADOR"), QStringLiteral("operador"))});
        tecla(f, Qt::Key_F10);
        ASSERT_EQ(log.shown.size(), 1u);
        EXPECT_EQ(log.shown[0].text,
                  QStringLiteral("Usuário sem permissão para emitir segunda via de etiqueta! "
                                 "Verifique as permissões no cadastro de funcionário!"));
    }
    // Removing the reprint right makes F8 refuse too, this time with a larger font.
    comoDono(
        QStringLiteral("UPDATE zorva_rh.funcionario SET permite_reimpressao_etiquetas = 0 "
                       "WHERE username = 'OPERADOR';"));
    inicia(f);
    {
        MessageLog log;
        Modais m({senha(QStringLiteral("OPERADOR"), QStringLiteral("operador"))});
        tecla(f, Qt::Key_F8);
        ASSERT_EQ(log.shown.size(), 1u);
        EXPECT_EQ(log.shown[0].text,
                  QStringLiteral("Usuário sem permissão para Reimprimir Etiquetas! Verificar "
                                 "permissões no cadastro de Funcionários, aba \"Produção\"!"));
        EXPECT_EQ(log.shown[0].fontSize, 24);
    }
    inicia(f);
    {
        MessageLog log;
        // A wrong password followed by Escape closes the password dialog, so nothing further is
        // asked and nothing is printed.
        Modais m({[](QWidget* w) {
            auto* s = w->findChild<QLineEdit*>(QStringLiteral("Senha"));
            QTest::keyClicks(s, QStringLiteral("errada"));
            QTest::keyClick(s, Qt::Key_Escape);
        }});
        tecla(f, Qt::Key_F10);
    }
    EXPECT_TRUE(segundasVias(numero).isEmpty());
    // No copy and no record from any of the three attempts.
    EXPECT_EQ(impressora.jobsBeforeMarker(), 1) << "only the original label";
}

// While an operation runs the scale's packets wait and no weight is taken; afterwards the scale is attached
// again and the confirmation waits for a fresh weighing, which the next box gives.
TEST_P(Reimpressao, TheScaleWaitsDuringTheOperationAndWeighsTheNextBoxAfterIt) {
    testsupport::CapturePrinter impressora;
    TF_ImpressaoEtiquetas* f = producao(impressora.address());
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(produto(f, QStringLiteral("1001")));
    const QString numero = pesa(f, QStringLiteral("20.340"));
    ASSERT_FALSE(numero.isEmpty());
    bool desligada = false;
    {
        MessageLog log;
        // The second handler runs while the identification dialog is open, so it sees the scale as
        // it is during the operation: weighing off and the serial port detached.
        Modais m({senha(QStringLiteral("SUPERVISOR"), QStringLiteral("supervisor")), [&](QWidget* w) {
                      desligada =
                          !f->estado.pesagemAtiva && f->Balancas().ComDataPacketBalanca->ComPort() == nullptr;
                      identifica(numero, QStringLiteral("1"))(w);
                  }});
        tecla(f, Qt::Key_F10);
    }
    esperaReimpressao(f);
    EXPECT_TRUE(desligada) << "the scale waited during the operation";
    EXPECT_NE(f->Balancas().ComDataPacketBalanca->ComPort(), nullptr) << "and is attached again";
    // After the copy, confirmation stays disabled until a new weight arrives.
    EXPECT_FALSE(f->BitBtn3->isEnabled()) << "the confirmation waits for a fresh weighing";
    inicia(f);
    ASSERT_TRUE(produto(f, QStringLiteral("1001")));
    EXPECT_FALSE(pesa(f, QStringLiteral("21.110")).isEmpty()) << "the next box is weighed and labelled";
    // Jobs: original, its copy, and the next box's label.
    EXPECT_EQ(impressora.jobsBeforeMarker(), 3);
}

// Runs every Reimpressao test once per database backend.
INSTANTIATE_BOTH_BACKENDS(Reimpressao);
