// Printer output against real outputs: files and devices, a network printer (the capture printer on
// loopback) with its faults, and a private print spooler.

#include "CapturePrinter.h"

#include "Dispositivos.h"
#include "RawTcp.h"
#include "SaidaImpressora.h"
#include "Spooler.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

using testsupport::CapturePrinter;

namespace {

struct Shown {
    QString texto;
    int fonte;
    bool som;
};

class Recorder final : public ExibidorMensagens {
public:
    std::vector<Shown> shown;
    void MostrarMensagem(const QString& texto, int tamanhoFonte, bool somErro) override {
        shown.push_back({texto, tamanhoFonte, somErro});
    }
};

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& content) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

QString label(int bytes) {
    QString s = QStringLiteral("^XA^CI28^FO50,50^A0N,40,40^FDPicanha — Ação ÇÃO^FS");
    while (s.size() < bytes - 3) s += QStringLiteral("^FO10,10^FDx^FS");
    return s.left(bytes - 3) + QStringLiteral("^XZ");
}

// Runs each test in a folder of its own: the working folder, the installation's folder of file printers
// and the temporary folder (where PORT.INI is kept, in the user's private folder).
class InFolder : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = QDir::currentPath();
        QDir::setCurrent(dir_.path());
        previousTmp_ = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(dir_.path()));
        qputenv("ZORVA_PRINTER_FILE_FOLDER", QFile::encodeName(dir_.path()));
        // A printer device that is not there.
        qputenv("ZORVA_DEVICES_LPT9", QFile::encodeName(path(QStringLiteral("nao/existe"))));
    }
    void TearDown() override {
        qunsetenv("ZORVA_DEVICES_LPT9");
        qunsetenv("ZORVA_PRINTER_FILE_FOLDER");
        if (previousTmp_.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", previousTmp_);
        QDir::setCurrent(previous_);
    }
    QString path(const QString& name) const { return QDir(dir_.path()).filePath(name); }
    QTemporaryDir dir_;
    QString previous_;
    QByteArray previousTmp_;
};

}  // namespace

TEST(Dispositivos, PortNamesMapToDevices) {
    struct Case {
        const char* porta;
        const char* caminho;
    };
    for (const Case& c : {Case{"COM1", "/dev/ttyS0"}, Case{"com12", "/dev/ttyS11"}, Case{"\\\\.\\COM12", "/dev/ttyS11"},
                          Case{"COM3:", "/dev/ttyS2"}, Case{"LPT1", "/dev/lp0"}, Case{"PRN", "/dev/lp0"},
                          Case{"/dev/usb/lp0", "/dev/usb/lp0"}, Case{"saida.prn", "saida.prn"}, Case{"tsprn", "tsprn"},
                          Case{"COM0", "COM0"}}) {
        EXPECT_EQ(CaminhoDispositivo(QString::fromUtf8(c.porta)), QString::fromUtf8(c.caminho)) << c.porta;
    }
    qputenv("ZORVA_DEVICES_COM3", "/dev/ttyUSB0");
    EXPECT_EQ(CaminhoDispositivo(QStringLiteral("COM3")), QStringLiteral("/dev/ttyUSB0"));
    qunsetenv("ZORVA_DEVICES_COM3");
}

class PortaArquivo : public InFolder {};

TEST_F(PortaArquivo, TemplateTextGoesAsUtf8WithOneLineEnd) {
    EnviarParaPorta(QStringLiteral("^XA^FDAção^XZ"), path(QStringLiteral("saida.prn")));
    EXPECT_EQ(readAll(path(QStringLiteral("saida.prn"))), QByteArray("^XA^FDA\xC3\xA7\xC3\xA3o^XZ\r\n"));
    EnviarParaPorta(QStringLiteral("  \n "), path(QStringLiteral("vazio.prn")));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("vazio.prn")))) << "blank text sends nothing";
    // tsprn in lower case is not the default printer: it is a file of that name.
    EnviarParaPorta(QStringLiteral("^XA^XZ"), QStringLiteral("tsprn"));
    EXPECT_EQ(readAll(path(QStringLiteral("tsprn"))), QByteArray("^XA^XZ\r\n"));
    try {
        EnviarParaPorta(QStringLiteral("^XA^XZ"), path(QStringLiteral("nao/existe/porta")));
        FAIL();
    } catch (const FalhaImpressao& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()),
                  QStringLiteral("Problemas ao abrir conexão com a porta ") + path(QStringLiteral("nao/existe/porta")) +
                      QStringLiteral(" da impressora !"));
    }
}

TEST_F(PortaArquivo, RenderedFileLinesAreJoined) {
    Recorder r;
    writeFile(path(QStringLiteral("etq.txt")), "^XA\r\n^FO10,10^FDCaixa 1^FS\n^XZ\n");
    EXPECT_FALSE(EnviarArquivoPorta(path(QStringLiteral("etq.txt")), QStringLiteral("tsprn"), r));
    EXPECT_EQ(readAll(path(QStringLiteral("tsprn"))), QByteArray("^XA^FO10,10^FDCaixa 1^FS^XZ\r\n"));
    EXPECT_TRUE(r.shown.empty());

    writeFile(path(QStringLiteral("vazia.txt")), "");
    EXPECT_FALSE(EnviarArquivoPorta(path(QStringLiteral("vazia.txt")), path(QStringLiteral("nunca.prn")), r))
        << "an empty file counts as printed";
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("nunca.prn"))));

    EXPECT_TRUE(EnviarArquivoPorta(path(QStringLiteral("sumiu.txt")), QStringLiteral("tsprn"), r));
    EXPECT_TRUE(r.shown.empty()) << "a missing file fails without a message";

    EXPECT_TRUE(EnviarArquivoPorta(path(QStringLiteral("etq.txt")), QStringLiteral("LPT9"), r));
    ASSERT_EQ(r.shown.size(), 1u);
    EXPECT_EQ(r.shown[0].texto, QStringLiteral("Problemas ao abrir a porta LPT9 da impressora !"));
    EXPECT_EQ(r.shown[0].fonte, 20);
    EXPECT_TRUE(r.shown[0].som);
}

TEST(PortaRede, BytesArriveExactly) {
    CapturePrinter printer;
    const QString etiqueta = label(2048);
    EnviarParaPorta(etiqueta, printer.address());
    EXPECT_EQ(printer.job(1), etiqueta.toUtf8() + "\r\n");

    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("etq.txt"));
    writeFile(arquivo, "^XA\n^FDL\xC3\xADnea 2^FS\n^XZ\n");
    Recorder r;
    EXPECT_FALSE(EnviarArquivoPorta(arquivo, QStringLiteral("tcp://") + printer.address(), r));
    EXPECT_EQ(printer.job(2), QByteArray("^XA^FDL\xC3\xADnea 2^FS^XZ\r\n"));
    EXPECT_TRUE(r.shown.empty());
}

TEST(PortaRede, FaultsGiveTheMessageAndNeverHang) {
    qputenv("ZORVA_PRINTER_WRITE_TIMEOUT_MS", "700");
    qputenv("ZORVA_PRINTER_CONNECT_TIMEOUT_MS", "700");
    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("grande.txt"));
    // A job larger than the socket buffers, so a printer that stops reading is noticed.
    writeFile(arquivo, label(16 * 1024 * 1024).toUtf8());

    quint16 freePort = 0;
    {
        CapturePrinter gone;
        freePort = gone.port();
    }  // nothing listens there any more
    struct Case {
        const char* what;
        QStringList mode;
        QString expected;  // message of EnviarArquivoPorta; %1 is the port
    };
    const std::vector<Case> cases = {
        {"refused", {}, QStringLiteral("Problemas ao abrir a porta %1 da impressora !")},
        {"stalled", {QStringLiteral("--mode"), QStringLiteral("stall")}, QStringLiteral("Problemas ao enviar dados para a impressora !")},
        {"closed mid-job", {QStringLiteral("--mode"), QStringLiteral("drop"), QStringLiteral("--drop-after"), QStringLiteral("65536")},
         QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<CapturePrinter> printer;
        QString porta = QStringLiteral("127.0.0.1:%1").arg(freePort);
        if (!c.mode.isEmpty()) {
            printer = std::make_unique<CapturePrinter>(c.mode);
            porta = printer->address();
        }
        Recorder r;
        EXPECT_TRUE(EnviarArquivoPorta(arquivo, porta, r));
        ASSERT_EQ(r.shown.size(), 1u);
        if (!c.expected.isEmpty()) {
            EXPECT_EQ(r.shown[0].texto, c.expected.arg(porta));
        } else {
            EXPECT_TRUE(r.shown[0].texto == QStringLiteral("Problemas ao enviar dados para a impressora !") ||
                        r.shown[0].texto == QStringLiteral("Problemas ao fechar a conexão com a impressora !"))
                << qPrintable(r.shown[0].texto);
        }
        try {
            EnviarParaPorta(label(16 * 1024 * 1024), porta);
            ADD_FAILURE() << "the template sender did not fail";
        } catch (const FalhaImpressao& e) {
            // The sender's message, then what the printer did, in the operator's words.
            const QString texto = QString::fromUtf8(e.what());
            EXPECT_TRUE(texto.startsWith(QStringLiteral("Problemas ao abrir conexão com a porta ") + porta +
                                         QStringLiteral(" da impressora !\r")))
                << qPrintable(texto);
        }
    }
    qunsetenv("ZORVA_PRINTER_WRITE_TIMEOUT_MS");
    qunsetenv("ZORVA_PRINTER_CONNECT_TIMEOUT_MS");
}

// ---- serial and parallel ports (devices) -----------------------------------------------------------------------

namespace {

// A pseudo-terminal standing in for a printer on a serial or parallel port: its slave's path is the port
// name. The test keeps a slave descriptor of its own, so the master reads what the port was sent and
// nothing else reads the port unless the test does.
class PortaPty {
public:
    PortaPty() {
        mestre_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (mestre_ < 0 || grantpt(mestre_) != 0 || unlockpt(mestre_) != 0) return;
        const char* nome = ptsname(mestre_);
        if (!nome) return;
        caminho_ = QString::fromLocal8Bit(nome);
        escravo_ = ::open(nome, O_RDWR | O_NOCTTY | O_CLOEXEC);
    }
    ~PortaPty() {
        if (escravo_ >= 0) ::close(escravo_);
        if (mestre_ >= 0) ::close(mestre_);
    }
    PortaPty(const PortaPty&) = delete;
    PortaPty& operator=(const PortaPty&) = delete;
    bool ok() const { return escravo_ >= 0; }
    QString caminho() const { return caminho_; }

    // What the printer has received so far, waiting up to esperaMs for more.
    QByteArray ler(int esperaMs) const {
        pollfd p{mestre_, POLLIN, 0};
        if (::poll(&p, 1, esperaMs) <= 0 || !(p.revents & POLLIN)) return {};
        char buf[65536];
        const ssize_t n = ::read(mestre_, buf, sizeof buf);
        return n > 0 ? QByteArray(buf, n) : QByteArray();
    }

private:
    int mestre_ = -1;
    int escravo_ = -1;
    QString caminho_;
};

struct Envio {
    bool falhou = false;
    std::vector<QString> mensagens;
};

// Which sender a case goes through: the template sender raises, the file sender shows and returns.
enum class Remetente { Template, Arquivo };

Envio enviar(Remetente remetente, const QString& etiqueta, const QString& porta, const QString& arquivo) {
    Envio e;
    if (remetente == Remetente::Template) {
        try {
            EnviarParaPorta(etiqueta, porta);
        } catch (const FalhaImpressao& f) {
            e.falhou = true;
            e.mensagens.push_back(QString::fromUtf8(f.what()));
        }
    } else {
        QFile f(arquivo);
        if (!f.open(QIODevice::WriteOnly) || f.write(etiqueta.toUtf8()) != etiqueta.toUtf8().size()) {
            e.mensagens.push_back(QStringLiteral("cannot write the label file"));
            return e;
        }
        f.close();
        Recorder r;
        e.falhou = EnviarArquivoPorta(arquivo, porta, r);
        for (const Shown& s : r.shown) e.mensagens.push_back(s.texto);
    }
    return e;
}

// The installation names the pseudo-terminal as the device of COM9.
struct Dispositivo {
    explicit Dispositivo(const QString& caminho) { qputenv("ZORVA_DEVICES_COM9", QFile::encodeName(caminho)); }
    ~Dispositivo() { qunsetenv("ZORVA_DEVICES_COM9"); }
};

struct TempoEscrita {
    explicit TempoEscrita(const char* ms) { qputenv("ZORVA_PRINTER_WRITE_TIMEOUT_MS", ms); }
    ~TempoEscrita() { qunsetenv("ZORVA_PRINTER_WRITE_TIMEOUT_MS"); }
};

}  // namespace

// A label counts as printed only when the printer closed the connection cleanly after taking all of it: a
// printer that resets the connection at once, never reads, or drops it (mid-label or after the whole label
// came) has printed nothing, and the sender says so. Each case a label of the usual size, which fits in the
// socket buffers: the write alone proves nothing.
TEST(PortaRede, ALabelIsPrintedOnlyWhenThePrinterClosesCleanly) {
    qputenv("ZORVA_PRINTER_WRITE_TIMEOUT_MS", "700");
    qputenv("ZORVA_PRINTER_CLOSE_TIMEOUT_MS", "700");
    qputenv("ZORVA_PRINTER_STATUS_TIMEOUT_MS", "300");
    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("etq.txt"));
    const QString etiqueta = label(1500);
    writeFile(arquivo, etiqueta.toUtf8());
    struct Case {
        const char* what;
        QStringList args;
        bool printed;
    };
    const std::vector<Case> cases = {
        {"a printer that takes the label", {}, true},
        {"a printer that resets at once", {QStringLiteral("--mode"), QStringLiteral("refuse")}, false},
        {"a printer that never reads", {QStringLiteral("--mode"), QStringLiteral("stall")}, false},
        {"a printer that drops mid-label",
         {QStringLiteral("--mode"), QStringLiteral("drop"), QStringLiteral("--drop-after"), QStringLiteral("64")},
         false},
        {"a printer that drops after the whole label came",
         {QStringLiteral("--mode"), QStringLiteral("drop"), QStringLiteral("--drop-after"), QStringLiteral("100000")},
         false},
        {"a printer that does not answer its status", {QStringLiteral("--status"), QStringLiteral("silent")}, true},
    };
    for (const Case& c : cases) {
        for (const Remetente remetente : {Remetente::Arquivo, Remetente::Template}) {
            SCOPED_TRACE(std::string(c.what) + (remetente == Remetente::Arquivo ? " (file)" : " (template)"));
            RawTcp::EsqueceSilenciosas();  // a port number may come back for another printer
            CapturePrinter printer(c.args);
            const Envio e = enviar(remetente, etiqueta, printer.address(), arquivo);
            EXPECT_EQ(e.falhou, !c.printed);
            if (c.printed) {
                EXPECT_TRUE(e.mensagens.empty());
                // Once the sender saw the clean close, the job is there: no waiting.
                EXPECT_EQ(printer.job(1, 0), etiqueta.toUtf8() + "\r\n");
            } else {
                ASSERT_EQ(e.mensagens.size(), 1u);
                // A printer stores a job before it closes its side: after the failure nothing can come.
                EXPECT_EQ(printer.jobCount(), 0) << "nothing was printed";
            }
        }
    }
    qunsetenv("ZORVA_PRINTER_WRITE_TIMEOUT_MS");
    qunsetenv("ZORVA_PRINTER_CLOSE_TIMEOUT_MS");
    qunsetenv("ZORVA_PRINTER_STATUS_TIMEOUT_MS");
}

// A printer that answers its status and cannot print gets no label, and the operator reads why; one that
// answered before and falls silent is not trusted with the label either.
TEST(PortaRede, APrinterThatSaysItCannotPrintGetsNoLabel) {
    qputenv("ZORVA_PRINTER_STATUS_TIMEOUT_MS", "500");
    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("etq.txt"));
    const QString etiqueta = label(800);
    writeFile(arquivo, etiqueta.toUtf8());
    RawTcp::EsqueceSilenciosas();
    CapturePrinter printer;
    const Envio primeiro = enviar(Remetente::Arquivo, etiqueta, printer.address(), arquivo);
    EXPECT_FALSE(primeiro.falhou);
    struct Case {
        const char* status;
        QString reason;
    };
    const std::vector<Case> cases = {
        {"paper-out", QStringLiteral("A impressora está sem etiquetas!")},
        {"paused", QStringLiteral("A impressora está em pausa!")},
        {"head-open", QStringLiteral("A cabeça da impressora está aberta!")},
        {"ribbon-out", QStringLiteral("A impressora está sem fita!")},
        {"silent", QStringLiteral("A impressora não respondeu!")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        ASSERT_TRUE(printer.command(QStringLiteral("status ") + QString::fromLatin1(c.status)));
        const Envio f = enviar(Remetente::Arquivo, etiqueta, printer.address(), arquivo);
        EXPECT_TRUE(f.falhou);
        ASSERT_EQ(f.mensagens.size(), 1u);
        EXPECT_EQ(f.mensagens[0], QStringLiteral("Problemas ao enviar dados para a impressora !\r") + c.reason);
        const Envio t = enviar(Remetente::Template, etiqueta, printer.address(), arquivo);
        EXPECT_TRUE(t.falhou);
        ASSERT_EQ(t.mensagens.size(), 1u);
        EXPECT_TRUE(t.mensagens[0].endsWith(c.reason)) << qPrintable(t.mensagens[0]);
    }
    ASSERT_TRUE(printer.command(QStringLiteral("status ok")));
    EXPECT_FALSE(enviar(Remetente::Arquivo, etiqueta, printer.address(), arquivo).falhou);
    EXPECT_EQ(printer.jobsBeforeMarker(), 2) << "the first and the last label, nothing between";
    qunsetenv("ZORVA_PRINTER_STATUS_TIMEOUT_MS");
}

// An offline printer on a serial or parallel port takes nothing: the label run must not wait for it forever
// while it holds the module's port lock, but give up with the sender's message when the write time-out
// passes without the device taking data. The label is larger than what the terminal layer buffers.
TEST(PortaDispositivo, PrinterThatTakesNothingFailsWithTheMessageInsteadOfHanging) {
    const TempoEscrita tempo("500");
    QTemporaryDir dir;
    const QString etiqueta = label(1024 * 1024);
    for (const Remetente remetente : {Remetente::Template, Remetente::Arquivo}) {
        const bool template_ = remetente == Remetente::Template;
        SCOPED_TRACE(template_ ? "EnviarParaPorta" : "EnviarArquivoPorta");
        PortaPty pty;
        ASSERT_TRUE(pty.ok());
        const Dispositivo com9(pty.caminho());
        const QString porta = QStringLiteral("COM9");
        auto envio = std::async(std::launch::async, enviar, remetente, etiqueta, porta, dir.filePath(QStringLiteral("etq.txt")));
        // Only a guard against hanging the whole suite: far beyond the time-out. Should the sender hang, the
        // port is drained to free it, and the test fails.
        if (envio.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            ADD_FAILURE() << "the sender is still blocked on the device";
            while (envio.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) pty.ler(10);
        }
        const Envio e = envio.get();
        EXPECT_TRUE(e.falhou);
        const QString esperada = template_ ? QStringLiteral("Problemas ao abrir conexão com a porta ") + porta + QStringLiteral(" da impressora !")
                                           : QStringLiteral("Problemas ao enviar dados para a impressora !");
        ASSERT_EQ(e.mensagens.size(), 1u);
        EXPECT_EQ(e.mensagens[0], esperada);
    }
}

// The same port read by a printer that is online gets the whole label, byte for byte (no line-end
// translation by the terminal layer), with one line end.
TEST(PortaDispositivo, PrinterThatReadsGetsTheWholeLabel) {
    const TempoEscrita tempo("5000");
    QTemporaryDir dir;
    const QString etiqueta = label(1024 * 1024);
    const QByteArray esperado = etiqueta.toUtf8() + "\r\n";
    for (const Remetente remetente : {Remetente::Template, Remetente::Arquivo}) {
        SCOPED_TRACE(remetente == Remetente::Template ? "EnviarParaPorta" : "EnviarArquivoPorta");
        PortaPty pty;
        ASSERT_TRUE(pty.ok());
        std::atomic<bool> fim{false};
        QByteArray recebido;
        std::thread impressora([&] {
            // Reads while the sender writes, then what is left once it is done.
            for (;;) {
                const bool acabou = fim.load();
                const QByteArray b = pty.ler(100);
                recebido += b;
                if (acabou && b.isEmpty()) break;
            }
        });
        const Dispositivo com9(pty.caminho());
        const Envio e = enviar(remetente, etiqueta, QStringLiteral("COM9"), dir.filePath(QStringLiteral("etq.txt")));
        fim = true;
        impressora.join();
        EXPECT_FALSE(e.falhou);
        EXPECT_TRUE(e.mensagens.empty()) << (e.mensagens.empty() ? std::string() : e.mensagens[0].toStdString());
        EXPECT_EQ(recebido.size(), esperado.size());
        EXPECT_TRUE(recebido == esperado) << "the label arrived altered";
    }
}

// ---- the print spooler -------------------------------------------------------------------------------------

namespace {

bool cupsAvailable() { return !qEnvironmentVariableIsEmpty("CUPS_SERVER"); }

void lpadmin(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("lpadmin"), args);
    ASSERT_TRUE(p.waitForFinished(20000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

class Spool : public InFolder {
protected:
    void SetUp() override {
        if (!cupsAvailable()) {
            if (!qEnvironmentVariableIsEmpty("ZORVA_TEST_REQUIRE_CUPS")) FAIL() << "no private print spooler";
            GTEST_SKIP() << "no private print spooler (scripts/test starts one)";
        }
        InFolder::SetUp();
        generic_ = std::make_unique<CapturePrinter>();
        other_ = std::make_unique<CapturePrinter>();
        suffix_ = QString::number(QCoreApplication::applicationPid());
        lpadmin({QStringLiteral("-p"), genericName(), QStringLiteral("-E"), QStringLiteral("-v"),
                 QStringLiteral("socket://") + generic_->address(), QStringLiteral("-m"), QStringLiteral("raw")});
        lpadmin({QStringLiteral("-p"), otherName(), QStringLiteral("-E"), QStringLiteral("-v"),
                 QStringLiteral("socket://") + other_->address(), QStringLiteral("-m"), QStringLiteral("raw")});
        qunsetenv("LPDEST");
        qunsetenv("PRINTER");
    }
    void TearDown() override {
        if (!cupsAvailable()) return;
        QProcess::execute(QStringLiteral("lpadmin"), {QStringLiteral("-x"), genericName()});
        QProcess::execute(QStringLiteral("lpadmin"), {QStringLiteral("-x"), otherName()});
        qunsetenv("LPDEST");
        InFolder::TearDown();
    }
    QString genericName() const { return QStringLiteral("Zebra_Generic_") + suffix_; }
    QString otherName() const { return QStringLiteral("Linha_") + suffix_; }
    std::unique_ptr<CapturePrinter> generic_, other_;
    QString suffix_;
};

}  // namespace

TEST_F(Spool, GenericGoesToThePrinterWhoseNameHasIt) {
    EXPECT_TRUE(Spooler::Impressoras().contains(genericName()));
    EnviarParaPorta(QStringLiteral("^XA^FDgeneric^XZ"), QStringLiteral("generic"));
    EXPECT_EQ(generic_->job(1), QByteArray("^XA^FDgeneric^XZ")) << "a RAW document of the bytes, without a line end";
    writeFile(path(QStringLiteral("etq.txt")), "^XA\n^FDdois^XZ\n");
    Recorder r;
    EXPECT_FALSE(EnviarArquivoPorta(path(QStringLiteral("etq.txt")), QStringLiteral("GENERIC"), r));
    EXPECT_EQ(generic_->job(2), QByteArray("^XA^FDdois^XZ"));
    EXPECT_EQ(other_->jobCount(), 0);
}

TEST_F(Spool, DefaultPrinterForTheTextStreamAndTheSpooledFile) {
    qputenv("LPDEST", otherName().toUtf8());
    EXPECT_EQ(Spooler::ImpressoraPadrao(), otherName());
    EnviarParaPorta(QStringLiteral("^XA^FDtsprn^XZ"), QStringLiteral("TSPRN"));
    EXPECT_EQ(other_->job(1), QByteArray("^XA^FDtsprn^XZ\r\n"));
    writeFile(path(QStringLiteral("etq.txt")), "^XA\n^FDspool^XZ\n");
    Recorder r;
    EXPECT_EQ(EnviarArquivoSpooler(path(QStringLiteral("etq.txt")), QString(), r), 0u);
    EXPECT_EQ(other_->job(2), QByteArray("^XA\n^FDspool^XZ\n")) << "the spooled file goes as it is";
    EXPECT_EQ(EnviarArquivoSpooler(path(QStringLiteral("etq.txt")), genericName(), r), 0u);
    EXPECT_EQ(generic_->job(1), QByteArray("^XA\n^FDspool^XZ\n"));
    EXPECT_TRUE(r.shown.empty());
}

TEST_F(Spool, WithoutADefaultPrinterTheOperatorIsTold) {
    EXPECT_EQ(Spooler::ImpressoraPadrao(), QString());
    writeFile(path(QStringLiteral("etq.txt")), "^XA^XZ\n");
    Recorder r;
    EXPECT_NE(EnviarArquivoSpooler(path(QStringLiteral("etq.txt")), QString(), r), 0u);
    ASSERT_EQ(r.shown.size(), 1u);
    EXPECT_EQ(r.shown[0].texto,
              QStringLiteral("Impressora Padrão não localizada !\rCaso não exista impressora Padrão Instale uma ou use "
                             "impressão diretamente para porta da Impressora selecionando por exemplo a porta \"LPT1\"!"));
    EXPECT_EQ(r.shown[0].fonte, 9);
    EXPECT_TRUE(r.shown[0].som);
    EXPECT_TRUE(EnviarArquivoPorta(path(QStringLiteral("etq.txt")), QStringLiteral("TSPRN"), r));
    EXPECT_EQ(r.shown.back().texto, QStringLiteral("Problemas ao abrir a porta TSPRN da impressora !"));
    EXPECT_THROW(EnviarParaPorta(QStringLiteral("^XA^XZ"), QStringLiteral("TSPRN")), FalhaImpressao);
    EXPECT_NE(EnviarArquivoSpooler(path(QStringLiteral("etq.txt")), QStringLiteral("NaoExiste"), r), 0u);
}

TEST_F(Spool, WithoutAGenericPrinterTheRawDocumentGoesToTheDefault) {
    QProcess::execute(QStringLiteral("lpadmin"), {QStringLiteral("-x"), genericName()});
    qputenv("LPDEST", otherName().toUtf8());
    EnviarParaPorta(QStringLiteral("^XA^FDsem generic^XZ"), QStringLiteral("GENERIC"));
    EXPECT_EQ(other_->job(1), QByteArray("^XA^FDsem generic^XZ"));
}

// ---- the port file -------------------------------------------------------------------------------------------

class PortaIni : public InFolder {};

TEST_F(PortaIni, WrittenWithoutLineEndAndReadFromTheEighthCharacter) {
    EXPECT_EQ(LePortaImpressaoIni(), QString());
    const QString ini = CaminhoPortaImpressaoIni();
    ASSERT_TRUE(ini.startsWith(dir_.path() + u'/')) << qPrintable(ini);
    writeFile(ini, "[PORTA] LPT2  \r\nresto");
    EXPECT_EQ(LePortaImpressaoIni(), QStringLiteral("LPT2"));
    ASSERT_TRUE(GravaPortaImpressaoIni(QStringLiteral("COM3")));
    EXPECT_EQ(readAll(ini), QByteArray("[PORTA] COM3"));
}
