// A headless shift of a user who weighs by standard weight: the net weight the driver takes as confirmed is
// the station's net caption, not the standard-weight editor (which holds the gross weight, nominal plus
// tare).

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The demo supervisor weighs 1007 (fixed 5 kg) on the trolley with 4 and then 6 rods: the gross weight
// follows the rods (25.150, 25.850 kg), each box records its nominal 5 kg, and the shift adds up.
TEST(HostProgram, AStandardWeightShiftIsCheckedAgainstItsNetWeight) {
    QTemporaryDir home;
    const QString turno = home.filePath(QStringLiteral("turno.txt"));
    {
        QFile f(turno);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("1007 25.150 1 digitado varas=4\n1007 25.850 1 digitado varas=6\n");
    }
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.remove(QStringLiteral("DISPLAY"));
    e.insert(QStringLiteral("ZORVA_PASSWORD"), QStringLiteral("supervisor"));
    e.insert(QStringLiteral("ZORVA_HOME"), home.path());
    p.setProcessEnvironment(e);
    p.start(QStringLiteral(ESTACAO_BIN), {QStringLiteral("--headless"), QStringLiteral("--user"),
                                          QStringLiteral("SUPERVISOR"), QStringLiteral("--turno"), turno});
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(300000));
    const QString out =
        QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 0) << qPrintable(out);
    EXPECT_TRUE(
        out.contains(QStringLiteral("2 confirmations: 2 recorded, 0 refused with their message, 0 cancelled "
                                    "with their reason, 0 unaccounted")))
        << qPrintable(out);
    EXPECT_TRUE(
        out.contains(QStringLiteral("2 labels in 2 printed jobs (0 dropped by the printer), 2 matched")))
        << qPrintable(out);
    EXPECT_FALSE(out.contains(QStringLiteral("MISMATCH"))) << qPrintable(out);
}
