// The two message dialogs under the offscreen platform, their sounds, and the test seam.

#include "GuiTest.h"

#include "Som.h"
#include "U_ImpressaoEtiquetasMensagem.h"
#include "U_MensagemPadrao.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <chrono>
#include <thread>

using testsupport::MessageLog;
using testsupport::OnNextModal;

namespace {

// Tests the standard message, the station dialog TF_ImpressaoEtiquetasMensagem and
// Mensagens::Aviso: how line breaks render, trimming, font size, buttons, sounds, and the
// MessageLog seam. Each modal window is answered inside an OnNextModal callback, and act.ran()
// confirms that the window appeared. Visible lines are measured through
// testsupport::LinhasVisiveis and compared against the label font's line spacing. SoundLog
// registers a Som observer for its lifetime and records every sound played.
struct SoundLog {
    std::vector<std::pair<Som::Tipo, bool>> played;  // (kind, beeped instead)
    SoundLog() {
        Som::SetObserver([this](Som::Tipo t, const QString&, Som::Resultado r) {
            // Any result other than Som::Resultado::Servidor is recorded as a beep.
            played.emplace_back(t, r != Som::Resultado::Servidor);
        });
    }
    // The observer captures this, so it is cleared before the vector it writes into goes away.
    ~SoundLog() { Som::SetObserver({}); }
};

// A message as the system writes it and the lines the operator must see: the number of line breaks
// between each visible line and the next (a blank line inside the text is a wider gap, not a line).
struct Quebras {
    const char* what;
    QString texto;
    // Holds one entry fewer than the number of visible lines. An empty vector means the message
    // shows as a single line.
    std::vector<int> quebras;
};

// The visible lines of a label against the expected breaks, the gaps measured in the label's line spacing.
void confereLinhas(QLabel* label, const std::vector<int>& quebras) {
    ASSERT_NE(label, nullptr);
    const std::vector<int> linhas = testsupport::LinhasVisiveis(label);
    // n breaks mean n + 1 lines. For example, {1, 1} expects three visible lines.
    ASSERT_EQ(linhas.size(), quebras.size() + 1) << "lines shown: " << linhas.size();
    const int passo = QFontMetrics(label->font()).lineSpacing();
    // Each gap must equal the break count times the line spacing, within 2 pixels. With a spacing
    // of 15, a gap of {2} must measure between 28 and 30 + 2 = 32.
    for (size_t i = 0; i < quebras.size(); ++i)
        EXPECT_NEAR(linhas[i + 1] - linhas[i], quebras[i] * passo, 2) << "gap after line " << i + 1;
}

}  // namespace

TEST(MensagemPadrao, EveryKindOfLineBreakBreaksTheLineOnceAndTheEndsAreNotShown) {
    // "\r\r" must produce a single gap two lines tall, not an extra line. In the last case, the
    // surrounding spaces and breaks are trimmed away, leaving one line and no gaps.
    const std::vector<Quebras> casos{
        {"CR", QStringLiteral("LINHA UM\rLINHA DOIS"), {1}},
        {"CR LF, LF", QStringLiteral("LINHA UM\r\nLINHA DOIS\nLINHA TRES"), {1, 1}},
        {"blank line inside", QStringLiteral("LINHA UM\r\rLINHA TRES"), {2}},
        {"text that looks like markup", QStringLiteral("CAMPO <S> VAZIO\rLINHA DOIS"), {1}},
        {"breaks and blanks at the ends", QStringLiteral(" \r\n  LINHA UM  \r\r\n "), {}},
    };
    for (const Quebras& c : casos) {
        SCOPED_TRACE(c.what);
        QString mostrado;
        OnNextModal act([&](QWidget* w) {
            auto* form = qobject_cast<TF_MensagemPadrao*>(w);
            ASSERT_NE(form, nullptr);
            mostrado = form->lblMsg->text();
            confereLinhas(form->lblMsg, c.quebras);
            form->btnOk->click();
        });
        // Font size 20, with no sound requested.
        MensagemPadrao(c.texto, 20, false);
        EXPECT_TRUE(act.ran());
        // After trimming, the shown text may not begin or end with a space or a newline.
        EXPECT_FALSE(mostrado.startsWith(u' ') || mostrado.endsWith(u' ') || mostrado.startsWith(u'\n') ||
                     mostrado.endsWith(u'\n'))
            << mostrado.toStdString();
    }
}

TEST(MensagemEstacao, LineBreaksBreakTheLine) {
    TF_ImpressaoEtiquetasMensagem dlg;
    const std::vector<Quebras> casos{
        {"CR", QStringLiteral("PESO INVALIDO\rPESO ZERADO"), {1}},
        {"CR LF", QStringLiteral("LINHA UM\r\nLINHA DOIS"), {1}},
        {"LF", QStringLiteral("LINHA UM\nLINHA DOIS"), {1}},
        {"text that looks like markup", QStringLiteral("CAMPO <S> VAZIO\rLINHA DOIS"), {1}},
    };
    for (const Quebras& c : casos) {
        SCOPED_TRACE(c.what);
        OnNextModal act([&](QWidget*) {
            confereLinhas(dlg.Panel1, c.quebras);
            dlg.SpeedButton1->click();
        });
        // Aviso shows the single OK button (SpeedButton1), and clicking it returns mrOk.
        EXPECT_EQ(dlg.Aviso(c.texto), mrOk);
        EXPECT_TRUE(act.ran());
    }
}

TEST(Mensagens, TheWarningBoxShowsTheTextAsWrittenAndBreaksItsLines) {
    // A text with something like a tag in it is still plain text: its breaks stay breaks.
    OnNextModal act([&](QWidget* w) {
        // qt_msgbox_label is the object name of the message box's text label. The expected {1, 1}
        // means that "\r" and "\r\n" each give exactly one break.
        confereLinhas(w->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")), {1, 1});
        static_cast<QDialog*>(w)->accept();
    });
    Mensagens::Aviso(nullptr, QStringLiteral("CAMPO <S> VAZIO\rLINHA DOIS\r\nLINHA TRES"));
    EXPECT_TRUE(act.ran());
}

TEST(MensagemPadrao, TrimmedTextAtTheFontSizeAndEnterCloses) {
    SoundLog sounds;
    QString text;
    int size = 0;
    bool simVisible = true;
    OnNextModal act([&](QWidget* w) {
        auto* form = qobject_cast<TF_MensagemPadrao*>(w);
        ASSERT_NE(form, nullptr);
        text = form->lblMsg->text();
        size = form->lblMsg->font().pointSize();
        simVisible = form->btnSim->isVisible();
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Mensagem"));
        // Pressing Return on the form must close the message.
        QTest::keyClick(form, Qt::Key_Return);
    });
    MensagemPadrao(QStringLiteral("   Não é possível iniciar a pesagem! \rSem ordem\n  "), 27, true);
    EXPECT_TRUE(act.ran());
    // The outer spaces and the trailing "\n  " are trimmed, and "\r" becomes "\n", but the space
    // just before the break is kept.
    EXPECT_EQ(text, QStringLiteral("Não é possível iniciar a pesagem! \nSem ordem"));
    EXPECT_EQ(size, 27);
    // For a plain message the Sim button stays hidden. Passing true as the third argument plays
    // exactly one sound, of kind Erro.
    EXPECT_FALSE(simVisible);
    ASSERT_EQ(sounds.played.size(), 1u);
    EXPECT_EQ(sounds.played[0].first, Som::Tipo::Erro);

    // The second message only needs to be closed. Its purpose is to check that passing false plays
    // nothing.
    OnNextModal quiet([](QWidget* w) { static_cast<QDialog*>(w)->accept(); });
    MensagemPadrao(QStringLiteral("sem som"), 12, false);
    EXPECT_EQ(sounds.played.size(), 1u) << "no sound when not asked";
}

TEST(MensagemPadrao, WithoutTheSoundFileItBeeps) {
    // The variable points the Erro sound at a missing file, so Tocar must fall back to a beep,
    // which is recorded as true in the second field.
    qputenv("ZORVA_SOUND_ERRO", "/nao/existe/Erro.wav");
    SoundLog sounds;
    Som::Tocar(Som::Tipo::Erro);
    ASSERT_EQ(sounds.played.size(), 1u);
    EXPECT_TRUE(sounds.played[0].second);
    qunsetenv("ZORVA_SOUND_ERRO");
    // With the variable unset, the default path lies under sons/, and the Erro file must exist
    // there.
    EXPECT_TRUE(Som::Arquivo(Som::Tipo::Ok).endsWith(QStringLiteral("sons/Ok.wav")));
    EXPECT_TRUE(QFile::exists(Som::Arquivo(Som::Tipo::Erro))) << "the station ships its sound files";
}

TEST(MensagemPadrao, TheSeamRecordsAndAThreadWaitsForTheOperator) {
    MessageLog log;
    std::atomic<bool> done{false};
    std::atomic<bool> returnedAfterTheAnswer{false};
    bool shownOnTheUiThread = false;
    bool workerStillInside = false;
    // Runs when the message is requested. It pumps events for at most 20 rounds of about 5 ms
    // while checking that the worker has not returned, then answers with mrOk.
    log.Hold([&](const MessageRequest&) {
        shownOnTheUiThread = QThread::currentThread() == qApp->thread();
        // The message is up: the user-interface thread runs on, the worker stays inside the call.
        for (int i = 0; i < 20 && !done; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        workerStillInside = !done;
        log.Release(mrOk);
    });
    // Raises the message from a thread other than the user-interface thread. The seam must still
    // be handled on qApp's thread and must block this thread until Release.
    std::thread worker([&] {
        MensagemPadrao(QStringLiteral("  Problemas ao gerar Etiqueta Testeira!  "), 12, true);
        returnedAfterTheAnswer = log.Released();
        done = true;
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    EXPECT_TRUE(shownOnTheUiThread);
    EXPECT_TRUE(workerStillInside) << "the worker went on while the message was shown";
    EXPECT_TRUE(returnedAfterTheAnswer) << "the worker went on before the operator answered";
    ASSERT_EQ(log.shown.size(), 1u);
    EXPECT_EQ(log.threads[0], qApp->thread());
    EXPECT_EQ(log.shown[0].kind, MessageRequest::Kind::Standard);
    // The seam receives the trimmed text, the font size, and "Erro" as the sound because true was
    // passed.
    EXPECT_EQ(log.shown[0].text, QStringLiteral("Problemas ao gerar Etiqueta Testeira!"));
    EXPECT_EQ(log.shown[0].fontSize, 12);
    EXPECT_EQ(log.shown[0].sound, QStringLiteral("Erro"));
}

TEST(MensagemEstacao, ButtonsEscAndSizeAndEverySoundsOnShow) {
    TF_ImpressaoEtiquetasMensagem dlg;
    // The station dialog has a fixed 896 by 130 size and no window frame.
    EXPECT_EQ(dlg.size(), QSize(896, 130));
    EXPECT_TRUE(dlg.windowFlags() & Qt::FramelessWindowHint);
    SoundLog sounds;
    struct Case {
        const char* what;
        std::function<void()> answer;
        int expected;
    };
    const std::vector<Case> cases = {
        {"Sim", [&] { dlg.SpeedButton2->click(); }, mrOk},
        {"Não", [&] { dlg.SpeedButton3->click(); }, mrCancel},
        {"Esc", [&] { QTest::keyClick(&dlg, Qt::Key_Escape); }, mrCancel},
    };
    // Each case first puts the dialog into question form: SpeedButton1 is hidden and SpeedButton2
    // and SpeedButton3 are shown. Sim must give mrOk, while Não and Esc must both give mrCancel.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dlg.Panel1->setText(QStringLiteral("Deseja reimprimir a etiqueta?"));
        dlg.SpeedButton1->hide();
        dlg.SpeedButton2->show();
        dlg.SpeedButton3->show();
        OnNextModal act([&](QWidget*) { c.answer(); });
        EXPECT_EQ(dlg.Mostra(), c.expected);
    }
    OnNextModal ok([&](QWidget*) { dlg.SpeedButton1->click(); });
    EXPECT_EQ(dlg.Aviso(QStringLiteral("Etiqueta impressa.")), mrOk);
    // Three questions and one Aviso make 4 sounds, one for each time the dialog is shown.
    EXPECT_EQ(sounds.played.size(), 4u) << "every show sounds, questions too";
    EXPECT_EQ(dlg.Panel1->font().pixelSize(), 21);

    // The log answers mrCancel, so Pergunta returns false. The log records the Station kind, the
    // text and both button captions with their & mnemonics.
    MessageLog log(mrCancel);
    EXPECT_FALSE(dlg.Pergunta(QStringLiteral("Confirma o estorno?")));
    ASSERT_EQ(log.shown.size(), 1u);
    EXPECT_EQ(log.shown[0].kind, MessageRequest::Kind::Station);
    EXPECT_EQ(log.shown[0].text, QStringLiteral("Confirma o estorno?"));
    EXPECT_EQ(log.shown[0].buttons, (QStringList{QStringLiteral("&Sim"), QStringLiteral("&Não")}));
}
