// The station's working files under the shared temporary folder: a private folder per user, files created
// exclusively, never through a link someone planted. The temporary folder of each test is its own (TMPDIR).

#include "ArquivosPrivados.h"
#include "EtiquetasFixture.h"
#include "PortaSerial.h"
#include "RotinasBalanca.h"
#include "SaidaImpressora.h"

#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// TMPDIR points at a folder of the test while the object lives.
class TemporariaDeTeste {
public:
    TemporariaDeTeste() : antigo_(qgetenv("TMPDIR")), tinha_(qEnvironmentVariableIsSet("TMPDIR")) {
        qputenv("TMPDIR", QFile::encodeName(pasta_.path()));
    }
    ~TemporariaDeTeste() {
        if (tinha_)
            qputenv("TMPDIR", antigo_);
        else
            qunsetenv("TMPDIR");
    }
    TemporariaDeTeste(const TemporariaDeTeste&) = delete;
    TemporariaDeTeste& operator=(const TemporariaDeTeste&) = delete;
    QString caminho(const QString& nome) const { return QDir(pasta_.path()).filePath(nome); }
    // The fixed name of this user's private folder.
    QString privada() const { return caminho(QStringLiteral("zorva-%1").arg(::geteuid())); }

private:
    QTemporaryDir pasta_;
    QByteArray antigo_;
    bool tinha_;
};

struct stat estado(const QString& caminho) {
    struct stat st {};
    ::lstat(QFile::encodeName(caminho).constData(), &st);
    return st;
}

bool pastaPrivadaDesteUsuario(const QString& caminho) {
    const struct stat st = estado(caminho);
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 07777) == 0700;
}

bool link(const QString& alvo, const QString& nome) {
    return ::symlink(QFile::encodeName(alvo).constData(), QFile::encodeName(nome).constData()) == 0;
}

QByteArray ler(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(ArquivosPrivados, TheFolderIsThisUsersAndNobodyElses) {
    TemporariaDeTeste tmp;
    const QString pasta = ArquivosPrivados::Pasta();
    EXPECT_EQ(pasta, tmp.privada());
    EXPECT_TRUE(pastaPrivadaDesteUsuario(pasta));
    const QString sub = ArquivosPrivados::Pasta(QStringLiteral("ZORVA"));
    EXPECT_EQ(sub, QDir(pasta).filePath(QStringLiteral("ZORVA")));
    EXPECT_TRUE(pastaPrivadaDesteUsuario(sub));
}

// What someone planted under the fixed name is never used: a link (whatever it points to), a folder others
// may write into, a folder of another user.
TEST(ArquivosPrivados, WhatWasPlantedUnderTheNameIsNeverUsed) {
    {
        SCOPED_TRACE("a link to a folder of someone else's choosing");
        TemporariaDeTeste tmp;
        QTemporaryDir alvo;
        ASSERT_TRUE(link(alvo.path(), tmp.privada()));
        const QString pasta = ArquivosPrivados::Pasta(QStringLiteral("ZORVA"));
        EXPECT_EQ(pasta, QDir(tmp.privada()).filePath(QStringLiteral("ZORVA")));
        EXPECT_TRUE(pastaPrivadaDesteUsuario(tmp.privada())) << "the link is replaced by a folder";
        EXPECT_TRUE(QDir(alvo.path()).isEmpty()) << "nothing made where the link pointed";
    }
    {
        SCOPED_TRACE("a folder of ours open to everyone, with a planted file");
        TemporariaDeTeste tmp;
        ASSERT_TRUE(QDir().mkdir(tmp.privada()));
        ASSERT_EQ(::chmod(QFile::encodeName(tmp.privada()).constData(), 0777), 0);
        QFile plantado(QDir(tmp.privada()).filePath(QStringLiteral("PORT.INI")));
        ASSERT_TRUE(plantado.open(QIODevice::WriteOnly));
        plantado.close();
        EXPECT_EQ(ArquivosPrivados::Pasta(), tmp.privada());
        EXPECT_TRUE(pastaPrivadaDesteUsuario(tmp.privada()));
        EXPECT_TRUE(QDir(tmp.privada()).isEmpty()) << "what it held was put aside with it";
    }
    if (::geteuid() != 0) GTEST_SKIP() << "another user's folder needs root to make";
    {
        SCOPED_TRACE("a folder of another user");
        TemporariaDeTeste tmp;
        ASSERT_TRUE(QDir().mkdir(tmp.privada()));
        ASSERT_EQ(::chmod(QFile::encodeName(tmp.privada()).constData(), 0700), 0);
        ASSERT_EQ(::chown(QFile::encodeName(tmp.privada()).constData(), 65534, 65534), 0);
        const QString pasta = ArquivosPrivados::Pasta(QStringLiteral("ZORVA"));
        ASSERT_FALSE(pasta.isEmpty());
        EXPECT_FALSE(pasta.startsWith(tmp.privada() + u'/')) << qPrintable(pasta);
        EXPECT_TRUE(pastaPrivadaDesteUsuario(QFileInfo(pasta).path()));
        EXPECT_TRUE(QDir(tmp.privada()).isEmpty()) << "the other user's folder is left alone";
        EXPECT_EQ(estado(tmp.privada()).st_uid, 65534u);
        EXPECT_EQ(ArquivosPrivados::Pasta(QStringLiteral("ZORVA")), pasta) << "the same folder for the run";
    }
}

TEST(ArquivosPrivados, FilesAreCreatedExclusivelyAndNeverThroughALink) {
    QTemporaryDir pasta;
    const QString alvo = pasta.filePath(QStringLiteral("alvo"));
    const QString nome = pasta.filePath(QStringLiteral("arquivo"));
    ASSERT_TRUE(link(alvo, nome));
    EXPECT_LT(ArquivosPrivados::CriaExclusivo(nome), 0) << "a dangling link is not a free name";
    EXPECT_EQ(errno, EEXIST);
    EXPECT_FALSE(ArquivosPrivados::Le(nome)) << "not read through a link";
    EXPECT_TRUE(ArquivosPrivados::Grava(nome, "novo"));
    EXPECT_FALSE(QFile::exists(alvo)) << "the link was replaced, not followed";
    EXPECT_FALSE(QFileInfo(nome).isSymLink());
    EXPECT_EQ(ArquivosPrivados::Le(nome).value_or(QByteArray()), QByteArray("novo"));
    EXPECT_EQ(QDir(pasta.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 1)
        << "no temporary file left beside it";
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(QFile::encodeName(nome).constData(), 65534, 65534), 0);
        EXPECT_FALSE(ArquivosPrivados::Le(nome)) << "another user's file is not read";
    }
}

// The print file of a record-and-field label and PORT.INI, with links planted under every fixed name a
// station used in the temporary folder: the label is printed, and nothing is written where a link pointed.
class ArquivosTemporarios : public EtiquetasFixture {};

TEST_P(ArquivosTemporarios, APlantedLinkNeverReceivesTheLabel) {
    TemporariaDeTeste tmp;
    QTemporaryDir atacante;
    const QString alvo = QDir(atacante.path()).filePath(QStringLiteral("alvo"));
    // The folders a station might use, each a link to the attacker's folder, where the print file's name is
    // a link to the target.
    for (const QString& nome :
         {QStringLiteral("ZORVA"), QStringLiteral("CORVALTA"), QStringLiteral("zorva-%1").arg(::geteuid())})
        ASSERT_TRUE(link(atacante.path(), tmp.caminho(nome)));
    ASSERT_TRUE(link(alvo, QDir(atacante.path()).filePath(QStringLiteral("etiqueta_000000123"))));
    ASSERT_TRUE(link(alvo, QDir(atacante.path()).filePath(QStringLiteral("PORT.INI"))));

    RunDeTeste run(caixa(3, 20));
    ASSERT_TRUE(imprime(run));
    comparaComGolden(QStringLiteral("registros.zpl"), lerArquivo(porta()));
    EXPECT_FALSE(QFile::exists(alvo)) << "the label went where the planted link pointed";
    EXPECT_TRUE(pastaPrivadaDesteUsuario(tmp.privada()));

    // The serial ports' settings and the printer port of the port dialog.
    TComPort serial;
    EXPECT_TRUE(GravarConfiguracaoPorta(&serial, QString(), QStringLiteral("PORT.INI")));
    EXPECT_TRUE(GravaPortaImpressaoIni(QStringLiteral("LPT2")));
    EXPECT_FALSE(QFile::exists(alvo)) << "PORT.INI was written where the planted link pointed";
    EXPECT_TRUE(DiretorioTrabalho().startsWith(tmp.privada() + u'/')) << qPrintable(DiretorioTrabalho());
    EXPECT_EQ(QFileInfo(CaminhoPortaImpressaoIni()).path() + u'/', DiretorioTrabalho())
        << "one PORT.INI for the printer and the serial ports";
    EXPECT_EQ(LePortaImpressaoIni(), QStringLiteral("LPT2"));
}

// The print file's name is taken by something planted there: the label gets a new name of its own.
TEST_P(ArquivosTemporarios, APrintFileNameThatIsTakenIsNeverOpened) {
    TemporariaDeTeste tmp;
    QTemporaryDir atacante;
    const QString alvo = QDir(atacante.path()).filePath(QStringLiteral("alvo"));
    const QString pasta = PastaArquivosImpressao();
    ASSERT_FALSE(pasta.isEmpty());
    ASSERT_TRUE(link(alvo, QDir(pasta).filePath(QStringLiteral("etiqueta_000000123"))));
    RunDeTeste run(caixa(3, 20));
    ASSERT_TRUE(imprime(run));
    EXPECT_FALSE(QFile::exists(alvo));
    EXPECT_TRUE(ler(porta()).contains("000000123"));
}

INSTANTIATE_BOTH_BACKENDS(ArquivosTemporarios);
