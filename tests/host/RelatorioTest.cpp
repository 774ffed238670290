// A report the station cannot print is saved as a PDF file: into the installation's folder when it names
// one, otherwise into the user's private folder, never under a name others can foresee in the shared
// temporary folder.

#include "Relatorio.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// An environment variable set while the object lives.
class Variavel {
public:
    Variavel(const char* nome, const QByteArray& valor)
        : nome_(nome), antigo_(qgetenv(nome)), tinha_(qEnvironmentVariableIsSet(nome)) {
        if (valor.isNull())
            qunsetenv(nome);
        else
            qputenv(nome, valor);
    }
    ~Variavel() {
        if (tinha_)
            qputenv(nome_, antigo_);
        else
            qunsetenv(nome_);
    }
    Variavel(const Variavel&) = delete;
    Variavel& operator=(const Variavel&) = delete;

private:
    const char* nome_;
    QByteArray antigo_;
    bool tinha_;
};

Relatorio exemplo() {
    Relatorio r;
    r.titulo = QStringLiteral("Relação / teste");
    r.colunas = {QStringLiteral("CAIXA"), QStringLiteral("DESCRICAO")};
    r.linhas = {{QStringLiteral("1"), QStringLiteral("<b>não é marcação</b>")}};
    return r;
}

mode_t modo(const QString& caminho) {
    struct stat st {};
    ::lstat(QFile::encodeName(caminho).constData(), &st);
    return st.st_mode;
}

QByteArray inicio(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.read(5) : QByteArray();
}

}  // namespace

TEST(Relatorio, WithoutAFolderOfItsOwnTheReportGoesToThePrivateFolder) {
    QTemporaryDir tmp;
    const Variavel temporaria("TMPDIR", QFile::encodeName(tmp.path()));
    const Variavel semPasta("ZORVA_REPORT_PDF_FOLDER", QByteArray());
    const QString privada = QDir(tmp.path()).filePath(QStringLiteral("zorva-%1").arg(::geteuid()));

    const QString arquivo = exemplo().GravaPdf();
    ASSERT_FALSE(arquivo.isEmpty());
    EXPECT_TRUE(arquivo.startsWith(privada + u'/')) << arquivo.toStdString();
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("zorva-%1").arg(::geteuid())})
        << "nothing else in the shared temporary folder";
    EXPECT_EQ(modo(privada) & 07777, 0700u);
    EXPECT_TRUE(S_ISREG(modo(arquivo)));
    EXPECT_EQ(modo(arquivo) & 07777, 0600u);
    EXPECT_EQ(inicio(arquivo), QByteArray("%PDF-"));

    // A second report of the same second is a file of its own.
    const QString outro = exemplo().GravaPdf();
    ASSERT_FALSE(outro.isEmpty());
    EXPECT_NE(outro, arquivo);
    EXPECT_EQ(inicio(outro), QByteArray("%PDF-"));
}

TEST(Relatorio, TheInstallationsFolderIsUsedWhenNamed) {
    QTemporaryDir pasta;
    const QString destino = QDir(pasta.path()).filePath(QStringLiteral("relatorios/pdf"));
    const Variavel comPasta("ZORVA_REPORT_PDF_FOLDER", QFile::encodeName(destino));
    const QString arquivo = exemplo().GravaPdf();
    ASSERT_FALSE(arquivo.isEmpty());
    EXPECT_EQ(QFileInfo(arquivo).absolutePath(), destino);
    EXPECT_TRUE(QFileInfo(arquivo).fileName().startsWith(QStringLiteral("Relação___teste_")));
    EXPECT_EQ(inicio(arquivo), QByteArray("%PDF-"));
}
