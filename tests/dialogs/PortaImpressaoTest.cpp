// The printer port dialog and its PORT.INI.

#include "GuiTest.h"

#include "ArquivosPrivados.h"
#include "SaidaImpressora.h"
#include "U_PortaImpressao.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QToolButton>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The working folder and the temporary folder are the test's own: a shared folder anyone may write into,
// as /tmp is.
class PastasDeTeste {
public:
    // The temporary folder gets mode 01777, writable by anyone with the sticky bit. It then
    // becomes both the working folder and TMPDIR, and the earlier values are kept for the
    // destructor.
    PastasDeTeste() : anterior_(QDir::currentPath()), tmpAnterior_(qgetenv("TMPDIR")) {
        ::chmod(QFile::encodeName(pasta_.path()).constData(), 01777);
        QDir::setCurrent(pasta_.path());
        qputenv("TMPDIR", QFile::encodeName(pasta_.path()));
    }
    ~PastasDeTeste() {
        QDir::setCurrent(anterior_);
        // qgetenv gives a null array when TMPDIR was unset, so it is unset again rather than set
        // to empty.
        if (tmpAnterior_.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", tmpAnterior_);
    }
    // A copy would restore the working folder and TMPDIR twice.
    PastasDeTeste(const PastasDeTeste&) = delete;
    PastasDeTeste& operator=(const PastasDeTeste&) = delete;
    QString caminho(const QString& nome) const { return QDir(pasta_.path()).filePath(nome); }

private:
    // The destructor body restores the working folder before pasta_, the member declared first, is
    // removed.
    QTemporaryDir pasta_;
    QString anterior_;
    QByteArray tmpAnterior_;
};

// A file that cannot be opened reads as an empty array.
QByteArray ler(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(PortaImpressao, ShowsTheStoredPortAndStoresTheChosenOne) {
    PastasDeTeste pastas;
    const QString ini = CaminhoPortaImpressaoIni();
    ASSERT_FALSE(ini.isEmpty());
    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file is written without a line break, as a single "[PORTA] port" line.
        f.write("[PORTA] LPT2");
    }
    TF_PortaImpressao dlg;
    dlg.show();
    EXPECT_EQ(dlg.ComboBox1->currentText(), QStringLiteral("LPT2"));
    // Besides the stored port, the combo offers eleven entries in all.
    EXPECT_EQ(dlg.ComboBox1->count(), 11);

    testsupport::MessageLog log;
    // An empty port shows the message and keeps the dialog open. Nothing is written.
    dlg.ComboBox1->setEditText(QString());
    dlg.b_OK->click();
    ASSERT_EQ(log.shown.size(), 1u);
    EXPECT_EQ(log.shown[0].text, QStringLiteral("A porta de impressão não foi selecionada!"));
    EXPECT_TRUE(dlg.isVisible()) << "the dialog stays";

    dlg.ComboBox1->setEditText(QStringLiteral("192.168.0.50:9100"));
    dlg.b_OK->click();
    EXPECT_FALSE(dlg.isVisible());
    // The file holds exactly the chosen port after the "[PORTA] " prefix.
    EXPECT_EQ(ler(ini), QByteArray("[PORTA] 192.168.0.50:9100"));
}

// The port file lives in the user's private folder: not in the working folder, which may be shared, and
// never written through a link found at its name.
TEST(PortaImpressao, ThePortFileIsPrivateAndNeverWrittenThroughALink) {
    PastasDeTeste pastas;
    QTemporaryDir atacante;
    const QString alvo = QDir(atacante.path()).filePath(QStringLiteral("alvo"));
    // A link named PORT.INI in the working folder points at a file that does not exist yet.
    ASSERT_TRUE(QFile::link(alvo, pastas.caminho(QStringLiteral("PORT.INI"))));
    const QString ini = CaminhoPortaImpressaoIni();
    // When the port file's path is a different file, a link to the same target is planted there as
    // well.
    if (!QFileInfo(ini).isSymLink()) {
        ASSERT_TRUE(QFile::link(alvo, ini));
    }

    TF_PortaImpressao dlg;
    dlg.show();
    dlg.ComboBox1->setEditText(QStringLiteral("LPT3"));
    dlg.b_OK->click();
    EXPECT_FALSE(dlg.isVisible());
    // The target was never created, so nothing was written through either link.
    EXPECT_FALSE(QFile::exists(alvo)) << "written through a link";
    EXPECT_EQ(ler(ini), QByteArray("[PORTA] LPT3"));
    EXPECT_FALSE(QFileInfo(ini).isSymLink());
    struct stat st {};
    // lstat checks the port file's folder itself: it belongs to the effective user and has no
    // group or other permission bits.
    ASSERT_EQ(::lstat(QFile::encodeName(QFileInfo(ini).path()).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(st.st_mode & 077, 0u) << "the folder is the user's alone";
    EXPECT_TRUE(QFileInfo(pastas.caminho(QStringLiteral("PORT.INI"))).isSymLink())
        << "the working folder is not used";
}

// A port the station would refuse to print to is not kept: the operator is told and chooses again.
TEST(PortaImpressao, ARefusedPortIsNotKept) {
    PastasDeTeste pastas;
    const QString ini = CaminhoPortaImpressaoIni();
    // The port is stored first through ArquivosPrivados, so that a refused choice can be shown to
    // leave it in place.
    ASSERT_TRUE(ArquivosPrivados::Grava(ini, "[PORTA] LPT2"));
    TF_PortaImpressao dlg;
    dlg.show();
    testsupport::MessageLog log;
    // An absolute system path, a relative path that climbs out of the folder, and a Windows share
    // name are each refused.
    for (const QString& porta : {QStringLiteral("/etc/passwd"), QStringLiteral("../PORT.INI"),
                                 QStringLiteral("\\\\servidor\\etiquetas")}) {
        dlg.ComboBox1->setEditText(porta);
        dlg.b_OK->click();
        EXPECT_TRUE(dlg.isVisible()) << porta.toStdString();
    }
    // Each refused port shows its own error message, three in all.
    ASSERT_EQ(log.shown.size(), 3u);
    EXPECT_EQ(log.shown[0].kind, MessageRequest::Kind::Error);
    EXPECT_EQ(
        log.shown[0].text,
        QStringLiteral("A porta de impressão \"/etc/passwd\" não é aceita nesta estação!\rUse TSPRN, "
                       "GENERIC, PRN, LPT1 a LPT99, COM1 a COM99, um endereço de rede (servidor:porta) ou "
                       "o nome de um arquivo da pasta de impressão da instalação."));
    EXPECT_EQ(ler(ini), QByteArray("[PORTA] LPT2")) << "the kept port stays";
}
