// The printer port dialog and its PORT.INI.

#include "GuiTest.h"

#include "U_PortaImpressao.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QToolButton>

TEST(PortaImpressao, ShowsTheStoredPortAndStoresTheChosenOne) {
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    {
        QFile f(QStringLiteral("PORT.INI"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[PORTA] LPT2");
    }
    TF_PortaImpressao dlg;
    dlg.show();
    EXPECT_EQ(dlg.ComboBox1->currentText(), QStringLiteral("LPT2"));
    EXPECT_EQ(dlg.ComboBox1->count(), 11);

    testsupport::MessageLog log;
    dlg.ComboBox1->setEditText(QString());
    dlg.b_OK->click();
    ASSERT_EQ(log.shown.size(), 1u);
    EXPECT_EQ(log.shown[0].text, QStringLiteral("A porta de impressão não foi selecionada!"));
    EXPECT_TRUE(dlg.isVisible()) << "the dialog stays";

    dlg.ComboBox1->setEditText(QStringLiteral("192.168.0.50:9100"));
    dlg.b_OK->click();
    EXPECT_FALSE(dlg.isVisible());
    QFile f(QStringLiteral("PORT.INI"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("[PORTA] 192.168.0.50:9100"));
    QDir::setCurrent(previous);
}
