// Printer port names lead only where the installation allows: the forms the README lists, devices the
// installation names, files in the installation's folder of file printers. A refused port is never
// created, truncated or written.

#include "PortaImpressora.h"
#include "SaidaImpressora.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

namespace {

// An installation setting for the life of the object.
class Ambiente {
public:
    Ambiente(const char* nome, const QString& valor) : nome_(nome) {
        antigo_ = qgetenv(nome);
        tinha_ = qEnvironmentVariableIsSet(nome);
        qputenv(nome, valor.toLocal8Bit());
    }
    ~Ambiente() {
        if (tinha_)
            qputenv(nome_, antigo_);
        else
            qunsetenv(nome_);
    }
    Ambiente(const Ambiente&) = delete;
    Ambiente& operator=(const Ambiente&) = delete;

private:
    const char* nome_;
    QByteArray antigo_;
    bool tinha_ = false;
};

QByteArray ler(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void escrever(const QString& caminho, const QByteArray& dados) {
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(dados);
}

class ExibidorDeTeste final : public ExibidorMensagens {
public:
    QStringList textos;
    void MostrarMensagem(const QString& texto, int, bool) override { textos << texto; }
};

// Both senders to a port: the template sender's error, or the file sender's message; empty when sent.
QString enviaPelosDois(const QString& porta, const QString& pastaArquivo, bool modelo) {
    if (modelo) {
        try {
            EnviarParaPorta(QStringLiteral("^XA^FDetiqueta^FS^XZ"), porta);
            return {};
        } catch (const FalhaImpressao& e) {
            return QString::fromUtf8(e.what());
        }
    }
    const QString arquivo = QDir(pastaArquivo).filePath(QStringLiteral("etiqueta.txt"));
    QFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly)) return QStringLiteral("no label file");
    f.write("^XA^FDetiqueta^FS^XZ\r\n");
    f.close();
    ExibidorDeTeste exibidor;
    const bool falhou = EnviarArquivoPorta(arquivo, porta, exibidor);
    return falhou ? exibidor.textos.value(0, QStringLiteral("failed without a message")) : QString();
}

}  // namespace

TEST(PortasImpressora, OnlyTheListedFormsLeadToAPrinter) {
    QTemporaryDir pasta;
    const Ambiente arquivos("ZORVA_PRINTER_FILE_FOLDER", pasta.path());
    const Ambiente com7("ZORVA_DEVICES_COM7", QStringLiteral("/dev/ttyUSB0"));
    using V = DestinoImpressora::Via;
    struct Caso {
        QString porta;
        bool renderizado;
        V via;
        QString caminho;
    };
    const QString dentro = QDir(pasta.path()).filePath(QStringLiteral("linha1.prn"));
    const std::vector<Caso> casos = {
        {QStringLiteral("generic"), false, V::Generic, {}},
        {QStringLiteral("TSPRN"), false, V::Padrao, {}},
        {QStringLiteral("PRN"), true, V::Padrao, {}},
        {QStringLiteral("PRN"), false, V::Dispositivo, QStringLiteral("/dev/lp0")},
        {QStringLiteral("192.168.0.50:9100"), false, V::Tcp, {}},
        {QStringLiteral("tcp://etiquetas.local:9100"), true, V::Tcp, {}},
        {QStringLiteral("COM1"), false, V::Dispositivo, QStringLiteral("/dev/ttyS0")},
        {QStringLiteral("\\\\.\\COM7"), false, V::Dispositivo, QStringLiteral("/dev/ttyUSB0")},
        {QStringLiteral("lpt2:"), true, V::Dispositivo, QStringLiteral("/dev/lp1")},
        {QStringLiteral("linha1.prn"), false, V::Arquivo, dentro},
        {QStringLiteral("tsprn"), false, V::Arquivo, QDir(pasta.path()).filePath(QStringLiteral("tsprn"))},
        {dentro, true, V::Arquivo, dentro},
        {QStringLiteral("/etc/passwd"), false, V::Recusada, {}},
        {QStringLiteral("/dev/ttyS0"), false, V::Recusada, {}},
        {QDir(pasta.path()).filePath(QStringLiteral("sub/linha1.prn")), false, V::Recusada, {}},
        {pasta.path() + QStringLiteral("/../linha1.prn"), false, V::Recusada, {}},
        {QStringLiteral("../linha1.prn"), false, V::Recusada, {}},
        {QStringLiteral(".oculto"), false, V::Recusada, {}},
        {QStringLiteral("\\\\servidor\\impressora"), false, V::Recusada, {}},
        {QStringLiteral(""), false, V::Recusada, {}},
    };
    for (const Caso& c : casos) {
        const DestinoImpressora d = ResolvePortaImpressora(c.porta, c.renderizado);
        EXPECT_EQ(d.via, c.via) << c.porta.toStdString() << ": " << d.motivo.toStdString();
        if (c.via == V::Dispositivo || c.via == V::Arquivo) {
            EXPECT_EQ(QFileInfo(d.caminho).absoluteFilePath(), QFileInfo(c.caminho).absoluteFilePath())
                << c.porta.toStdString();
        }
        EXPECT_EQ(PortaImpressoraAceita(c.porta), c.via != V::Recusada) << c.porta.toStdString();
    }
    const Ambiente semPasta("ZORVA_PRINTER_FILE_FOLDER", QString());
    EXPECT_EQ(ResolvePortaImpressora(QStringLiteral("linha1.prn"), false).via, V::Recusada)
        << "no file printers unless the installation names their folder";
}

// A path typed as the port, or stored in the station's row, is refused before anything is opened: an
// existing file keeps its content, a missing one is not created.
TEST(PortasImpressora, APathOutsideTheFolderIsNeverWritten) {
    QTemporaryDir pasta, alheia;
    const Ambiente arquivos("ZORVA_PRINTER_FILE_FOLDER", pasta.path());
    const QString existente = alheia.filePath(QStringLiteral("dados.txt"));
    const QString ausente = alheia.filePath(QStringLiteral("novo.txt"));
    for (const bool modelo : {true, false}) {
        SCOPED_TRACE(modelo ? "EnviarParaPorta" : "EnviarArquivoPorta");
        escrever(existente, "conteudo importante\n");
        for (const QString& porta : {existente, ausente}) {
            EXPECT_EQ(enviaPelosDois(porta, pasta.path(), modelo),
                      QStringLiteral("Problemas ao abrir conexão com a porta ") + porta +
                          QStringLiteral(" da impressora !"));
        }
        EXPECT_EQ(ler(existente), QByteArray("conteudo importante\n"));
        EXPECT_FALSE(QFile::exists(ausente));
    }
}

// A device name leads to what the installation names, and only a character device or a pipe is written:
// a setting that names a regular file, or nothing, leaves the file system as it was.
TEST(PortasImpressora, ADeviceMustBeACharacterDeviceOrAPipe) {
    QTemporaryDir pasta;
    const QString regular = pasta.filePath(QStringLiteral("regular"));
    const QString ausente = pasta.filePath(QStringLiteral("ausente"));
    const QString fifo = pasta.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const bool modelo : {true, false}) {
        SCOPED_TRACE(modelo ? "EnviarParaPorta" : "EnviarArquivoPorta");
        escrever(regular, "nao sou uma impressora\n");
        {
            const Ambiente com7("ZORVA_DEVICES_COM7", regular);
            EXPECT_FALSE(enviaPelosDois(QStringLiteral("COM7"), pasta.path(), modelo).isEmpty());
        }
        {
            const Ambiente com7("ZORVA_DEVICES_COM7", ausente);
            EXPECT_FALSE(enviaPelosDois(QStringLiteral("COM7"), pasta.path(), modelo).isEmpty());
        }
        EXPECT_EQ(ler(regular), QByteArray("nao sou uma impressora\n")) << "not truncated, not written";
        EXPECT_FALSE(QFile::exists(ausente)) << "not created";

        // A pipe with a reader is a printer: it gets the label.
        const Ambiente lpt3("ZORVA_DEVICES_LPT3", fifo);
        QByteArray recebido;
        std::thread leitor([&] {
            const int fd = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_CLOEXEC);
            char buf[4096];
            for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) recebido.append(buf, n);
            ::close(fd);
        });
        // The reader blocks in open until the writer comes: the sender finds a reader there.
        QString erro;
        for (int i = 0; i < 2000; ++i) {
            erro = enviaPelosDois(QStringLiteral("LPT3"), pasta.path(), modelo);
            if (erro.isEmpty()) break;
            usleep(5000);
        }
        if (!erro.isEmpty()) ::close(::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK));
        leitor.join();
        EXPECT_TRUE(erro.isEmpty()) << erro.toStdString();
        EXPECT_EQ(recebido, QByteArray("^XA^FDetiqueta^FS^XZ\r\n"));
    }
}

// A file printer writes a file of its own in the folder: not through a link planted at its name, not into a
// file that has other names.
TEST(PortasImpressora, AFilePrinterNeverWritesThroughALinkOrAHardLink) {
    QTemporaryDir pasta, alheia;
    const Ambiente arquivos("ZORVA_PRINTER_FILE_FOLDER", pasta.path());
    const QString alvo = alheia.filePath(QStringLiteral("alvo"));
    const QString outroNome = alheia.filePath(QStringLiteral("outro"));
    for (const bool modelo : {true, false}) {
        SCOPED_TRACE(modelo ? "EnviarParaPorta" : "EnviarArquivoPorta");
        EXPECT_EQ(enviaPelosDois(QStringLiteral("saida.prn"), pasta.path(), modelo), QString());
        EXPECT_EQ(ler(pasta.filePath(QStringLiteral("saida.prn"))), QByteArray("^XA^FDetiqueta^FS^XZ\r\n"));

        QFile::remove(alvo);
        ASSERT_TRUE(QFile::link(alvo, pasta.filePath(QStringLiteral("link.prn"))));
        EXPECT_FALSE(enviaPelosDois(QStringLiteral("link.prn"), pasta.path(), modelo).isEmpty());
        EXPECT_FALSE(QFile::exists(alvo)) << "the dangling link was followed";
        QFile::remove(pasta.filePath(QStringLiteral("link.prn")));

        escrever(outroNome, "outro arquivo\n");
        ASSERT_EQ(::link(QFile::encodeName(outroNome).constData(),
                         QFile::encodeName(pasta.filePath(QStringLiteral("duplo.prn"))).constData()),
                  0);
        EXPECT_FALSE(enviaPelosDois(QStringLiteral("duplo.prn"), pasta.path(), modelo).isEmpty());
        EXPECT_EQ(ler(outroNome), QByteArray("outro arquivo\n"));
        QFile::remove(pasta.filePath(QStringLiteral("duplo.prn")));
    }
}
