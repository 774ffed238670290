// The two message dialogs under the offscreen platform, their sounds, and the test seam.

#include "GuiTest.h"

#include "Som.h"
#include "U_ImpressaoEtiquetasMensagem.h"
#include "U_MensagemPadrao.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <thread>

using testsupport::MessageLog;
using testsupport::OnNextModal;

namespace {

struct SoundLog {
    std::vector<std::pair<Som::Tipo, bool>> played;  // (kind, beeped instead)
    SoundLog() {
        Som::SetObserver([this](Som::Tipo t, const QString&, bool bip) { played.emplace_back(t, bip); });
    }
    ~SoundLog() { Som::SetObserver({}); }
};

}  // namespace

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
        QTest::keyClick(form, Qt::Key_Return);
    });
    MensagemPadrao(QStringLiteral("   Não é possível iniciar a pesagem! \rSem ordem\n  "), 27, true);
    EXPECT_TRUE(act.ran());
    EXPECT_EQ(text, QStringLiteral("Não é possível iniciar a pesagem! \rSem ordem"));
    EXPECT_EQ(size, 27);
    EXPECT_FALSE(simVisible);
    ASSERT_EQ(sounds.played.size(), 1u);
    EXPECT_EQ(sounds.played[0].first, Som::Tipo::Erro);

    OnNextModal quiet([](QWidget* w) { static_cast<QDialog*>(w)->accept(); });
    MensagemPadrao(QStringLiteral("sem som"), 12, false);
    EXPECT_EQ(sounds.played.size(), 1u) << "no sound when not asked";
}

TEST(MensagemPadrao, WithoutTheSoundFileItBeeps) {
    qputenv("ZORVA_SOUND_ERRO", "/nao/existe/Erro.wav");
    SoundLog sounds;
    Som::Tocar(Som::Tipo::Erro);
    ASSERT_EQ(sounds.played.size(), 1u);
    EXPECT_TRUE(sounds.played[0].second);
    qunsetenv("ZORVA_SOUND_ERRO");
    EXPECT_TRUE(Som::Arquivo(Som::Tipo::Ok).endsWith(QStringLiteral("sons/Ok.wav")));
    EXPECT_TRUE(QFile::exists(Som::Arquivo(Som::Tipo::Erro))) << "the station ships its sound files";
}

TEST(MensagemPadrao, TheSeamRecordsAndAThreadWaitsForTheOperator) {
    MessageLog log;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        MensagemPadrao(QStringLiteral("  Problemas ao gerar Etiqueta Testeira!  "), 12, true);
        done = true;
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    ASSERT_EQ(log.shown.size(), 1u);
    EXPECT_EQ(log.shown[0].kind, MessageRequest::Kind::Standard);
    EXPECT_EQ(log.shown[0].text, QStringLiteral("Problemas ao gerar Etiqueta Testeira!"));
    EXPECT_EQ(log.shown[0].fontSize, 12);
    EXPECT_EQ(log.shown[0].sound, QStringLiteral("Erro"));
}

TEST(MensagemEstacao, ButtonsEscAndSizeAndEverySoundsOnShow) {
    TF_ImpressaoEtiquetasMensagem dlg;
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
    EXPECT_EQ(sounds.played.size(), 4u) << "every show sounds, questions too";
    EXPECT_EQ(dlg.Panel1->font().pixelSize(), 21);

    MessageLog log(mrCancel);
    EXPECT_FALSE(dlg.Pergunta(QStringLiteral("Confirma o estorno?")));
    ASSERT_EQ(log.shown.size(), 1u);
    EXPECT_EQ(log.shown[0].kind, MessageRequest::Kind::Station);
    EXPECT_EQ(log.shown[0].text, QStringLiteral("Confirma o estorno?"));
    EXPECT_EQ(log.shown[0].buttons, (QStringList{QStringLiteral("&Sim"), QStringLiteral("&Não")}));
}
