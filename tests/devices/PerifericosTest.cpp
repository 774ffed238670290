// Station peripherals: the configuration loader on both backends, opening scale and reader ports on
// pseudo-terminals, the port settings file, the TCP scale, and finding the scale's port.

#include "ModuleFixture.h"

#include "PortaSerial.h"
#include "Quadros.h"
#include "RotinaBalanca.h"
#include "RotinasBalanca.h"
#include "db/Query.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextStream>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using zdb::Query;

namespace {

// One warning captured through AvisosPeriferico: its kind and its text, kept in the order shown.
struct Aviso {
    AvisosPeriferico::Tipo tipo;
    QString texto;
};

// A pseudo-terminal whose far end the test holds: bytes written to it reach the port, and what the port
// sends can be read back.
class Pty {
public:
    Pty() {
        // If no pseudo-terminal can be opened, mestre_ stays -1 and ok() reports false; tests
        // assert on ok() before use.
        if (openpty(&mestre_, &escravo_, nome_, nullptr, nullptr) != 0) return;
        termios t{};
        tcgetattr(escravo_, &t);
        // Raw mode on the slave side stops the line discipline from echoing or translating bytes,
        // so frames ending in CR reach the port unchanged.
        cfmakeraw(&t);
        tcsetattr(escravo_, TCSANOW, &t);
        ::close(escravo_);
        // The test's slave descriptor is closed; the port under test opens the slave by the path
        // caminho() returns.
        escravo_ = -1;
        // A non-blocking master makes ler() return empty and escreverParte() return 0 instead of
        // waiting.
        fcntl(mestre_, F_SETFL, fcntl(mestre_, F_GETFL) | O_NONBLOCK);
    }
    ~Pty() {
        if (mestre_ >= 0) ::close(mestre_);
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;
    bool ok() const { return mestre_ >= 0; }
    QString caminho() const { return QString::fromLocal8Bit(nome_); }
    // Fails the current test if the terminal takes fewer bytes than given.
    void escrever(const QByteArray& b) const { ASSERT_EQ(::write(mestre_, b.constData(), static_cast<size_t>(b.size())), b.size()); }
    // As much of b as the terminal takes now (0 when it is full).
    qsizetype escreverParte(const QByteArray& b) const {
        const ssize_t n = ::write(mestre_, b.constData(), static_cast<size_t>(b.size()));
        // A refused write returns -1; it is reported as 0 bytes so callers can subtract it from
        // what is pending.
        return n > 0 ? n : 0;
    }
    QByteArray ler() const {
        // Reads at most 512 bytes per call; an empty result means nothing was waiting or the read
        // failed.
        char buf[512];
        const ssize_t n = ::read(mestre_, buf, sizeof buf);
        return n > 0 ? QByteArray(buf, n) : QByteArray();
    }

private:
    int mestre_ = -1;
    int escravo_ = -1;
    // Filled by openpty with the slave device's path.
    char nome_[128] = {};
};

// The scale simulator as a child process; the pty path or TCP port it took.
class Simulador {
public:
    explicit Simulador(QStringList args) {
        // BALANCA_BIN is a macro holding the simulator program's path.
        proc_.setProgram(QStringLiteral(BALANCA_BIN));
        proc_.setArguments(args);
        proc_.start();
        // The first line the simulator prints names its pty ("pty <path>") or its TCP address. If
        // it does not start or print within 30 s, linha_ stays empty, so pty() is empty and
        // porta() is 0.
        if (!proc_.waitForStarted(30000) || !proc_.waitForReadyRead(30000)) return;
        linha_ = QString::fromLatin1(proc_.readLine()).trimmed();
    }
    ~Simulador() {
        proc_.terminate();
        // Asks the process to end, kills it if it has not finished in 3 s, and then waits once
        // more for the kill.
        if (!proc_.waitForFinished(3000)) proc_.kill();
        proc_.waitForFinished(3000);
    }
    QString pty() const { return linha_.startsWith(QStringLiteral("pty ")) ? linha_.mid(4) : QString(); }
    // The text after the last colon, read as a port number; 0 when there is no number.
    quint16 porta() const { return static_cast<quint16>(linha_.section(u':', -1).toUInt()); }

private:
    QProcess proc_;
    QString linha_;
};

// What the peripheral routines touch outside the test, set for one test and undone after it: a private
// working folder (TMPDIR), the warnings they show (kept here), and COMn names mapped to device paths.
class AmbientePerifericos {
public:
    AmbientePerifericos() = default;
    // After the test database exists (it is made under the real temporary folder).
    void ativar() {
        // Pointing TMPDIR at the private folder moves where the peripheral routines keep their
        // working files, such as PORT.INI.
        qputenv("TMPDIR", tmp.path().toLocal8Bit());
        // Warnings are appended here instead of being shown, so tests can count and compare them.
        AvisosPeriferico::Definir([this](AvisosPeriferico::Tipo t, const QString& s) { avisos.push_back({t, s}); });
    }
    ~AmbientePerifericos() {
        // Removing the handler first keeps later warnings from reaching the avisos vector that is
        // destroyed with this object.
        AvisosPeriferico::Definir({});
        for (const auto& n : mapeadas_) qunsetenv(n.constData());
        qunsetenv("TMPDIR");
    }
    AmbientePerifericos(const AmbientePerifericos&) = delete;
    AmbientePerifericos& operator=(const AmbientePerifericos&) = delete;
    void mapear(int n, const QString& caminho) {
        // Each COMn name is looked up in an environment variable ending in COM and the number. The
        // name is remembered so the destructor unsets it.
        const QByteArray nome = QByteArray("ZORVA_DEVICES_COM") + QByteArray::number(n);
        qputenv(nome.constData(), caminho.toLocal8Bit());
        mapeadas_.push_back(nome);
    }

    // Invalid when the folder cannot be created; fixtures assert isValid() before ativar().
    QTemporaryDir tmp;
    std::vector<Aviso> avisos;

private:
    std::vector<QByteArray> mapeadas_;
};

// Whether the port's terminal settings ask for two stop bits; false also when the settings cannot
// be read.
bool temCstopb(const TComPort& p) {
    termios t{};
    if (tcgetattr(static_cast<int>(p.handle()), &t) != 0) return false;
    return (t.c_cflag & CSTOPB) != 0;
}

// The output speed from the port's terminal settings, compared against the B constants of termios.
speed_t velocidade(const TComPort& p) {
    termios t{};
    tcgetattr(static_cast<int>(p.handle()), &t);
    return cfgetospeed(&t);
}

QString lerArquivo(const QString& caminho) {
    QFile f(caminho);
    // An unreadable file gives an empty string.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

}  // namespace

// ---- text mappings ------------------------------------------------------------------------------------

TEST(Perifericos, ParityAndFlowControlTexts) {
    // Parity texts match in the case variants shown, including an accented capital. A non-blank
    // text that matches nothing, even an unaccented spelling or an English word, maps to ppEspaco.
    // Empty or blank text maps to ppNenhum.
    const std::vector<std::pair<QString, TParidadePeriferico>> paridades{
        {QStringLiteral("Nenhum"), ppNenhum},  {QStringLiteral("PAR"), ppPar},         {QStringLiteral("Ímpar"), ppImpar},
        {QStringLiteral("ímpar"), ppImpar},    {QStringLiteral("ÍMPAR"), ppImpar},     {QStringLiteral("íMpAr"), ppImpar},
        {QStringLiteral("marca"), ppMarca},    {QStringLiteral("Espaço"), ppEspaco},   {QStringLiteral("Impar"), ppEspaco},
        {QStringLiteral("odd"), ppEspaco},     {QString(), ppNenhum},                  {QStringLiteral("  "), ppNenhum}};
    for (const auto& [texto, esperado] : paridades) EXPECT_EQ(ParidadeDoTexto(texto), esperado) << texto.toStdString();
    // Only the texts listed map to hardware or software flow control; "XON/XOFF" and empty text
    // give cfNenhum.
    const std::vector<std::pair<QString, TControleFluxo>> fluxos{{QStringLiteral("Nenhum"), cfNenhum},
                                                                 {QStringLiteral("hardware"), cfHardware},
                                                                 {QStringLiteral("Software"), cfSoftware},
                                                                 {QStringLiteral("XON/XOFF"), cfNenhum},
                                                                 {QString(), cfNenhum}};
    for (const auto& [texto, esperado] : fluxos) EXPECT_EQ(ControleFluxoDoTexto(texto), esperado) << texto.toStdString();
}

// ---- the packet splitter ------------------------------------------------------------------------------

TEST(Perifericos, PacketSplitterKeepsDelimitersAndDropsNoise) {
    // Each case feeds its chunks in order to a fresh splitter and compares the packets emitted,
    // delimiters included, and the bytes left pending.
    struct Caso {
        const char* nome;
        QByteArray inicio, fim;
        std::vector<QByteArray> pedacos;
        QStringList esperados;
        QByteArray pendente;
    };
    const QByteArray stx("\x02"), cr("\r");
    // Noise before a start is dropped, and a start arriving inside an unfinished packet discards
    // the unfinished one. Without a start string, each stop ends a packet and the rest stays
    // pending. Without a stop string, a packet runs from the start to the end of the chunk.
    // Two-character delimiters may be split across reads.
    const std::vector<Caso> casos{
        {"whole frames", stx, cr, {QByteArray("\x02" "E 012340\r\x02" "E 012350\r")},
         {QStringLiteral("\x02" "E 012340\r"), QStringLiteral("\x02" "E 012350\r")}, {}},
        {"split across reads", stx, cr, {QByteArray("xx\x02" "E 01"), QByteArray("2340"), QByteArray("\r\x02" "M")},
         {QStringLiteral("\x02" "E 012340\r")}, QByteArray("\x02" "M")},
        {"frame cut by a new start", stx, cr, {QByteArray("\x02" "E 01\x02" "E 012340\r")}, {QStringLiteral("\x02" "E 012340\r")}, {}},
        {"no start string", {}, cr, {QByteArray("7891234567895\r12")}, {QStringLiteral("7891234567895\r")}, QByteArray("12")},
        {"no stop string", stx, {}, {QByteArray("ab\x02" "123")}, {QStringLiteral("\x02" "123")}, {}},
        {"two-character delimiters", QByteArray("<<"), QByteArray(">>"), {QByteArray("<"), QByteArray("<7.5>"), QByteArray(">")},
         {QStringLiteral("<<7.5>>")}, {}},
        {"noise without a start", stx, cr, {QByteArray("\x7f\xff garbage\r")}, {}, {}},
        {"an overlong packet keeps its newest bytes: the frame begun in them completes",
         stx, cr, {stx + QByteArray(5000, 'x') + QByteArray("\x02" "E 01"), QByteArray("2340\r")}, {QStringLiteral("\x02" "E 012340\r")}, {}},
    };
    for (const auto& c : casos) {
        TComDataPacket p;
        p.StartString = c.inicio;
        p.StopString = c.fim;
        QStringList recebidos;
        // The connection ends when p is destroyed at the end of each iteration, so recebidos only
        // collects this case's packets.
        QObject::connect(&p, &TComDataPacket::Packet, [&recebidos](const QString& s) { recebidos << s; });
        for (const auto& b : c.pedacos) p.Receber(b);
        EXPECT_EQ(recebidos, c.esperados) << c.nome;
        EXPECT_EQ(p.Pendente(), c.pendente) << c.nome;
    }
    // A start without a stop never grows past the limit.
    TComDataPacket p;
    p.StartString = stx;
    p.StopString = cr;
    p.MaxBufferSize = 64;
    for (int i = 0; i < 100; ++i) p.Receber(QByteArray("\x02") + QByteArray(20, 'x'));
    // Each chunk is 21 bytes, so pending data may exceed MaxBufferSize by at most one chunk: 64 +
    // 21 = 85.
    EXPECT_LE(p.Pendente().size(), 64 + 21);
}

// ---- opening ports on pseudo-terminals ----------------------------------------------------------------

class PortasSeriais : public ::testing::Test {
protected:
    void SetUp() override {
        // Stops the test before TMPDIR and the warning handler are changed when the private folder
        // could not be made.
        ASSERT_TRUE(amb_.tmp.isValid());
        amb_.ativar();
    }
    void mapear(int n, const QString& caminho) { amb_.mapear(n, caminho); }
    TParametrizacaoPeriferico balanca(const QString& porta) {
        // Parametrizado must be true for the open routines to use these settings; without it they
        // take the stored port settings, as the PORT.INI test shows.
        TParametrizacaoPeriferico p;
        p.Parametrizado = true;
        p.PortaComunicacao = porta;
        p.BitsSegundos = 9600;
        p.BitsDados = 8;
        p.BitsParada = 1;
        return p;
    }

    AmbientePerifericos amb_;
    // References into amb_, which is declared first and so exists before they bind.
    QTemporaryDir& tmp_ = amb_.tmp;
    std::vector<Aviso>& avisos = amb_.avisos;
};

TEST_F(PortasSeriais, StopBitsBaudParityAndDataBitsReachTheTerminal) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    mapear(4, pty.caminho());
    struct Caso {
        double bitsParada;
        bool cstopb;
        TComPort::BitsParada pedido;
    };
    // 1.5 stop bits is kept as the requested value but sets CSTOPB, since the terminal flag offers
    // only one or two stop bits; 0 is taken as two.
    for (const Caso& c : {Caso{1, false, TComPort::BitsParada::Um}, Caso{1.5, true, TComPort::BitsParada::UmEMeio},
                          Caso{2, true, TComPort::BitsParada::Dois}, Caso{0, true, TComPort::BitsParada::Dois}}) {
        TComPort porta;
        TParametrizacaoPeriferico p = balanca(QStringLiteral("COM4"));
        p.BitsParada = c.bitsParada;
        // Each loop pass opens the same COM4 mapping again, which also shows that
        // FecharDispositivo releases the terminal.
        ASSERT_TRUE(AbrirDispositivoBalanca(&porta, p)) << c.bitsParada << " " << porta.errorString().toStdString();
        EXPECT_EQ(porta.GetBitsParada(), c.pedido) << c.bitsParada;
        EXPECT_EQ(temCstopb(porta), c.cstopb) << c.bitsParada;
        FecharDispositivo(&porta);
    }
    // Rates outside the list keep the port's rate; parity, data bits and flow control are applied.
    TComPort porta;
    // The upper-cased name is the same COM4 mapping; 12345 is not a rate the routine accepts.
    TParametrizacaoPeriferico p = balanca(QStringLiteral("com4").toUpper());
    p.BitsSegundos = 12345;
    p.BitsDados = 7;
    p.Paridade = ppImpar;
    p.ControleFluxo = cfHardware;
    ASSERT_TRUE(AbrirDispositivoBalanca(&porta, p));
    termios t{};
    ASSERT_EQ(tcgetattr(static_cast<int>(porta.handle()), &t), 0);
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B9600));
    // Hardware flow control shows up as CRTSCTS in the terminal flags.
    EXPECT_TRUE(t.c_cflag & CRTSCTS);
    // A pseudo-terminal always reports 8 bits without parity, so these are read from the port component.
    EXPECT_EQ(porta.dataBits(), QSerialPort::Data7);
    EXPECT_EQ(porta.parity(), QSerialPort::OddParity);
    EXPECT_EQ(porta.flowControl(), QSerialPort::HardwareControl);
    FecharDispositivo(&porta);
    // 115200 is accepted for a scale, unlike for the reader in the test below.
    p.BitsSegundos = 115200;
    ASSERT_TRUE(AbrirDispositivoBalanca(&porta, p));
    EXPECT_EQ(velocidade(porta), static_cast<speed_t>(B115200));
    FecharDispositivo(&porta);
    // None of these opens produced a warning.
    EXPECT_TRUE(avisos.empty());
}

TEST_F(PortasSeriais, ScaleFramesArriveAsPackets) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    mapear(5, pty.caminho());
    TComPort porta;
    TComDataPacket pacote;
    pacote.SetComPort(&porta);
    pacote.StartString = QByteArray("\x02");
    pacote.StopString = QByteArray("\r");
    ASSERT_TRUE(AbrirDispositivoBalanca(&porta, balanca(QStringLiteral("COM5"))));
    QSignalSpy spy(&pacote, &TComDataPacket::Packet);
    // One frame written by the far end arrives as one packet, with its start and stop characters.
    pty.escrever(QByteArray("\x02" "E 012340\r"));
    ASSERT_TRUE(spy.wait(3000));
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("\x02" "E 012340\r"));
    // The scale's port, sent to the processor: a stable 12.34 kg.
    TBalanca b;
    // Positions are 1-based in "STX E blank 012340 CR": the 'E' at 2 is the stable character, and
    // the weight is the 6 characters from 4, giving 012340/10^3 = 12.34.
    b.PosicaoCaracterEstabilizacao = 2;
    b.CaracterPesoEstavel = QStringLiteral("E");
    b.UtilizaEstabilizacaoBalanca = 1;
    b.PosicaoInicioPeso = 4;
    b.TamanhoPeso = 6;
    b.CasasDecimaisPeso = 3;
    b.processarString(spy.at(0).at(0).toString());
    EXPECT_DOUBLE_EQ(b.Peso, 12.34);
    EXPECT_TRUE(b.PesoEstavel);
    FecharDispositivo(&porta);
}

// The station keeps the port of a scale it no longer reads open (choosing another scale only moves the
// packet splitter), and a continuous-output scale goes on sending. What the port holds must stay bounded,
// and once it is read again the newest frames come through.
TEST_F(PortasSeriais, PortNobodyReadsStaysBoundedAndKeepsTheNewestFrames) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    mapear(7, pty.caminho());
    TComPort porta;
    TComDataPacket pacote;
    pacote.SetComPort(&porta);
    pacote.StartString = QByteArray("\x02");
    pacote.StopString = QByteArray("\r");
    ASSERT_TRUE(AbrirDispositivoBalanca(&porta, balanca(QStringLiteral("COM7"))));
    // Detaching the splitter leaves the port open with nothing consuming its data.
    pacote.SetComPort(nullptr);  // another scale was chosen

    // Numbered frames of 11 bytes: far more than any buffer on the way.
    auto quadro = [](int i) { return QByteArray("\x02") + QByteArray::number(i).rightJustified(9, '0') + "\r"; };
    const int total = 200000;
    QByteArray pendente;
    int proximo = 0;
    qint64 maior = 0;
    int semProgresso = 0;
    while (proximo < total || !pendente.isEmpty()) {
        while (pendente.size() < 65536 && proximo < total) pendente += quadro(proximo++);
        const qsizetype n = pty.escreverParte(pendente);
        pendente.remove(0, n);
        // Counts consecutive rounds in which the terminal took nothing; 200 such rounds, each
        // waiting up to 20 ms, mean the port stopped draining it.
        semProgresso = n > 0 ? 0 : semProgresso + 1;
        ASSERT_LT(semProgresso, 200) << "the port stopped taking data after " << (proximo * 11 - pendente.size()) << " bytes";
        // Waiting lets the port read from the terminal, which frees room for the next write; the
        // largest backlog it reports is kept.
        porta.waitForReadyRead(20);
        maior = std::max(maior, porta.bytesAvailable());
    }
    EXPECT_LE(maior, 64 * 1024) << "unread data grows with what the scale sends";

    // Read again: packets follow on from the newest data, the last frame sent included.
    QStringList recebidos;
    QObject::connect(&pacote, &TComDataPacket::Packet, [&recebidos](const QString& p) { recebidos << p; });
    // Reattaches the splitter and writes one more frame; the loop waits up to 200 × 50 ms for that
    // frame to be the last packet.
    pacote.SetComPort(&porta);
    pty.escrever(quadro(total));
    const QString ultimo = QString::fromLatin1(quadro(total));
    for (int i = 0; i < 200 && (recebidos.isEmpty() || recebidos.last() != ultimo); ++i) porta.waitForReadyRead(50);
    ASSERT_FALSE(recebidos.isEmpty());
    EXPECT_EQ(recebidos.last(), ultimo);
    ASSERT_GE(recebidos.size(), 2);
    // The frame before it, the last of the flood, is also delivered, so what the port kept was its
    // newest data.
    EXPECT_EQ(recebidos.at(recebidos.size() - 2), QString::fromLatin1(quadro(total - 1)));
    // Consecutive frames up to the last: the oldest ones are what was dropped.
    const int primeiro = recebidos.first().mid(1, 9).toInt();
    // The first packet is not frame 0, and every packet after it carries the next number, so only
    // the oldest frames were lost and none in the middle.
    EXPECT_GT(primeiro, 0);
    for (qsizetype i = 0; i < recebidos.size(); ++i)
        EXPECT_EQ(recebidos.at(i), QString::fromLatin1(quadro(primeiro + static_cast<int>(i)))) << i;
    FecharDispositivo(&porta);
}

TEST_F(PortasSeriais, MissingOrBusyPortWarnsAndReturnsFalse) {
    // COM9 points at a path that does not exist.
    mapear(9, tmp_.filePath(QStringLiteral("nao-existe")));
    TComPort porta;
    EXPECT_FALSE(PortaComunicacaoDisponivel(QStringLiteral("COM9")));
    EXPECT_FALSE(AbrirDispositivoBalanca(&porta, balanca(QStringLiteral("COM9"))));
    ASSERT_EQ(avisos.size(), 1u);
    EXPECT_EQ(avisos[0].tipo, AvisosPeriferico::Tipo::Advertencia);
    EXPECT_EQ(avisos[0].texto, QStringLiteral("Porta de Comunicação parametrizada \"COM9\" não existe ou está indisponível."));

    // A port another component holds is busy, and free again once it is closed.
    Pty pty;
    ASSERT_TRUE(pty.ok());
    mapear(12, pty.caminho());
    TComPort dono;
    // A second open of a port already held fails and leaves outro closed. The availability check
    // also accepts the \\.\COM12 form of the name.
    ASSERT_TRUE(AbrirDispositivoBalanca(&dono, balanca(QStringLiteral("COM12"))));
    EXPECT_FALSE(PortaComunicacaoDisponivel(QStringLiteral("\\\\.\\COM12")));
    TComPort outro;
    EXPECT_FALSE(AbrirDispositivoBalanca(&outro, balanca(QStringLiteral("COM12"))));
    EXPECT_FALSE(outro.isOpen());
    FecharDispositivo(&dono);
    EXPECT_TRUE(PortaComunicacaoDisponivel(QStringLiteral("\\\\.\\COM12")));

    // A reader on a missing port.
    TComDataPacket pacote;
    TParametrizacaoPeriferico leitor;
    leitor.Parametrizado = true;
    leitor.PortaComunicacaoLeitor = QStringLiteral("COM9");
    EXPECT_FALSE(AbrirLeitorSerial(&porta, &pacote, leitor));
    // The third warning is the reader's, which names it as a serial reader rather than as the
    // configured port.
    ASSERT_EQ(avisos.size(), 3u);
    EXPECT_EQ(avisos[2].texto, QStringLiteral("Leitor Serial parametrizado \"COM9\" não existe ou está indisponível."));

    // Neither a serial port nor a socket.
    QObject outroObjeto;
    // An object that is neither a serial port nor a socket is refused with the unknown-device
    // warning.
    EXPECT_FALSE(AbrirDispositivoBalanca(&outroObjeto, balanca(QStringLiteral("COM12"))));
    EXPECT_EQ(avisos.back().texto, QStringLiteral("Dispositivo desconhecido.\rEntre em contato com o suporte técnico!"));
}

TEST_F(PortasSeriais, ReaderAppliesOnlyItsRatesAndDeliversCodes) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    mapear(2, pty.caminho());
    TParametrizacaoPeriferico p;
    p.Parametrizado = true;
    p.PortaComunicacaoLeitor = QStringLiteral("COM2");
    p.BitsSegundosLeitor = 115200;  // not a reader rate: the component keeps 9600
    p.BitsDadosLeitor = 8;
    p.BitsParadaLeitor = 1;
    p.StringFimLeitor = QStringLiteral("\r");
    TComPort porta;
    TComDataPacket pacote;
    ASSERT_TRUE(AbrirLeitorSerial(&porta, &pacote, p));
    EXPECT_EQ(velocidade(porta), static_cast<speed_t>(B9600));
    QSignalSpy spy(&pacote, &TComDataPacket::Packet);
    // The code arrives as one packet ending with the configured CR.
    pty.escrever(QByteArray("7891234567895\r"));
    ASSERT_TRUE(spy.wait(3000));
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("7891234567895\r"));
    FecharDispositivo(&porta);

    // 19200 is a reader rate and is applied.
    p.BitsSegundosLeitor = 19200;
    ASSERT_TRUE(AbrirLeitorSerial(&porta, &pacote, p));
    EXPECT_EQ(velocidade(porta), static_cast<speed_t>(B19200));
    FecharDispositivo(&porta);
}

TEST_F(PortasSeriais, ClosingStoresSettingsInPortIniBesideThePrinterLine) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    mapear(3, pty.caminho());
    // The working folder lies under the private TMPDIR, in a per-user folder named with the
    // effective user id.
    const QString ini = DiretorioTrabalho() + QStringLiteral("PORT.INI");
    EXPECT_TRUE(ini.startsWith(tmp_.path() + QStringLiteral("/zorva-%1/CORVALTA/").arg(::geteuid())));
    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // An existing printer line, with no newline after it, must survive the scale settings
        // being written.
        f.write("[PORTA] LPT1");
    }
    TComPort porta;
    TParametrizacaoPeriferico p = balanca(QStringLiteral("COM3"));
    p.BitsSegundos = 4800;
    p.BitsDados = 7;
    p.BitsParada = 2;
    p.Paridade = ppPar;
    ASSERT_TRUE(AbrirDispositivoBalanca(&porta, p));
    FecharDispositivo(&porta);
    EXPECT_FALSE(porta.isOpen());
    const QString texto = lerArquivo(ini);
    // Closing writes the settings after that line, which now ends with a newline.
    EXPECT_TRUE(texto.startsWith(QStringLiteral("[PORTA] LPT1\n"))) << texto.toStdString();

    // Without a configuration the port takes the stored settings and stays closed.
    TComPort outra;
    // An unconfigured open returns false and leaves the port closed. It still copies the settings
    // stored by the close above: COM3, 4800, 7 data bits, two stop bits and even parity.
    EXPECT_FALSE(AbrirDispositivoBalanca(&outra, TParametrizacaoPeriferico{}));
    EXPECT_FALSE(outra.isOpen());
    EXPECT_EQ(outra.Porta(), QStringLiteral("COM3"));
    EXPECT_EQ(outra.baudRate(), 4800);
    EXPECT_EQ(outra.dataBits(), QSerialPort::Data7);
    EXPECT_EQ(outra.GetBitsParada(), TComPort::BitsParada::Dois);
    EXPECT_EQ(outra.parity(), QSerialPort::EvenParity);

    // A reader without a configuration opens on the stored port.
    TComDataPacket pacote;
    // The reader, unlike the scale, opens when unconfigured, on the stored port.
    ASSERT_TRUE(AbrirLeitorSerial(&outra, &pacote, TParametrizacaoPeriferico{}));
    EXPECT_EQ(outra.Porta(), QStringLiteral("COM3"));
    FecharDispositivo(&outra);

    // Closing twice, or a folder that cannot be written, still closes.
    ASSERT_TRUE(AbrirDispositivoBalanca(&porta, p));
    // Writing to a folder that does not exist reports false.
    EXPECT_FALSE(GravarConfiguracaoPorta(&porta, tmp_.filePath(QStringLiteral("nao/existe")), QStringLiteral("PORT.INI")));
    FecharDispositivo(&porta);
    // A second close leaves the port closed without failing.
    FecharDispositivo(&porta);
    EXPECT_FALSE(porta.isOpen());
}

TEST_F(PortasSeriais, SimulatorServesPolledAndScriptedScales) {
    const QString link = tmp_.filePath(QStringLiteral("balanca-polled"));
    // --link names a path for the simulator's pty, and --comando 5 makes it answer only after
    // receiving byte 5. The sequence sends a stable 1.5 kg, a garbage frame and an empty scale.
    Simulador sim({QStringLiteral("--link"), link, QStringLiteral("--comando"), QStringLiteral("5"), QStringLiteral("--sequencia"),
                   QStringLiteral("estavel:1.5:1,lixo:1,vazia:1")});
    ASSERT_FALSE(sim.pty().isEmpty());
    // COM6 resolves to the link rather than to the pty path.
    mapear(6, link);
    TComPort porta;
    TComDataPacket pacote;
    pacote.SetComPort(&porta);
    pacote.StartString = QByteArray("\x02");
    pacote.StopString = QByteArray("\r");
    ASSERT_TRUE(AbrirDispositivoBalanca(&porta, balanca(QStringLiteral("COM6"))));
    QSignalSpy spy(&pacote, &TComDataPacket::Packet);
    // Nothing until asked.
    EXPECT_FALSE(spy.wait(300));
    porta.write("\x05");
    ASSERT_TRUE(spy.wait(15000));
    // 1.5 kg appears as 6 digits with 3 implied decimals: 001500.
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("\x02" "E 001500\r"));
    porta.write("\x05");  // garbage frame: may or may not hold a packet
    porta.write("\x05");
    // The garbage frame may or may not produce packets, so the wait runs until the empty-scale
    // frame is the newest packet, up to 75 × 200 ms.
    for (int i = 0; i < 75 && (spy.isEmpty() || spy.last().at(0).toString() != QStringLiteral("\x02" "E 000000\r")); ++i) spy.wait(200);
    EXPECT_EQ(spy.last().at(0).toString(), QStringLiteral("\x02" "E 000000\r"));
    FecharDispositivo(&porta);
}

namespace {

// Where each routine of the station cuts the weight text out of a simulator frame (the generic frame: its
// sign position and digits), and whether the frame says stable.
std::string corte(simbalanca::Protocolo p, const std::string& q, bool& estavel) {
    using namespace simbalanca;
    // The frame is searched for its start (code 2) and end (code 3) bytes. Each protocol then
    // takes its status and weight text at its own offsets, and estavel is set from the status
    // found.
    const Formato f = Formato::padrao(p);
    const auto a = q.find('\x02'), b = q.find('\x03');
    switch (p) {
        case Protocolo::Toledo: {  // skip start and next; status, one more, 6 characters
            const std::string linha = q.substr(a + 2, b - a - 2);
            estavel = linha.find(f.estavel) != std::string::npos;
            return linha.substr((estavel ? linha.find(f.estavel) : linha.find(f.oscilando)) + 2, 6);
        }
        case Protocolo::Digitron: {  // from the start: status at 2, 7 characters from 3
            const std::string linha = q.substr(a, b);  // Copy(frame, a, b - 1), 1-based
            estavel = linha[1] == f.estavel;
            return linha.substr(2, 7);
        }
        case Protocolo::LibraTek: {  // 25-character body, 7 characters from 19
            const std::string linha = q.substr(a + 1, b - 1);  // Copy(frame, a + 1, b - 2), 1-based
            if (linha.size() != 25) return {};
            estavel = linha.find(f.estavel) != std::string::npos;
            return linha.substr(18, 7);
        }
        case Protocolo::Lider: {  // payload between STX and ETX, status last
            const std::string carga = q.substr(a + 1, b - a - 1);
            // Any status other than the oscillating character counts as stable.
            estavel = carga.back() != f.oscilando;
            return carga.substr(0, carga.size() - 1);
        }
        case Protocolo::Generico: {  // STX status sign digits CR
            estavel = q[1] == f.estavel;
            // The sign position plus the format's number of digits.
            return q.substr(2, static_cast<std::size_t>(1 + f.digitos));
        }
    }
    return {};
}

// The weight a cut text stands for: digits with implied decimals (generic, Toledo, Digitron), or a number
// with its point (Lider, LibraTek). Nothing when the text is not a number.
std::optional<double> leitura(simbalanca::Protocolo p, const std::string& texto) {
    using namespace simbalanca;
    std::string t = texto;
    // Only one blank is removed; a sign character stays for strtod.
    if (!t.empty() && t[0] == ' ') t.erase(0, 1);  // the blank sign position of a positive weight
    char* fim = nullptr;
    const double v = std::strtod(t.c_str(), &fim);
    // The whole text must be a number: anything strtod leaves unread, or no text at all, gives
    // nothing.
    if (t.empty() || *fim) return std::nullopt;
    if (p == Protocolo::Lider || p == Protocolo::LibraTek) return v;
    // Texts without a point are scaled by the format's decimals: "-012340" with 3 decimals gives
    // -12340 / 1000 = -12.34.
    return v / std::pow(10.0, Formato::padrao(p).decimais);
}

}  // namespace

TEST(Simulador, FramesCarryTheWeightWhereEachProtocolReadsIt) {
    using namespace simbalanca;
    // Where each routine of the station cuts the weight text, and how it scales it.
    struct Caso {
        Protocolo p;
        double peso;
        std::string texto;  // weight text at the protocol's position
    };
    const std::vector<Caso> casos{{Protocolo::Toledo, 12.34, "001234"},
                                  {Protocolo::Digitron, 12.34, " 001234"},
                                  {Protocolo::LibraTek, 12.34, "012.340"},
                                  {Protocolo::Lider, 12.34, "0012.340"}};
    for (const auto& c : casos) {
        for (bool estavel : {true, false}) {
            // Starting from the opposite value proves that corte set the flag rather than left it.
            bool lido = !estavel;
            const std::string q = quadro(Formato::padrao(c.p), c.peso, estavel);
            EXPECT_EQ(corte(c.p, q, lido), c.texto) << nomeDoProtocolo(c.p);
            EXPECT_EQ(lido, estavel) << nomeDoProtocolo(c.p);
        }
    }

    // The generic frame goes through the frame processor as configured for a serial scale.
    const Formato g = Formato::padrao(Protocolo::Generico);
    TBalanca b;
    b.PosicaoCaracterEstabilizacao = 2;
    b.CaracterPesoEstavel = QStringLiteral("E");
    b.UtilizaEstabilizacaoBalanca = 1;
    b.PosicaoInicioPeso = 4;
    b.TamanhoPeso = static_cast<qint16>(g.digitos);
    b.CasasDecimaisPeso = static_cast<qint16>(g.decimais);
    std::string erro;
    // A stabilizing step of 4 frames settles on its last one, so frames 4 to 6 are stable at 7.25
    // and the empty step gives a stable zero; 7 frames in all.
    const auto passos = lerSequencia("estabilizando:7.25:4, estavel:7.25:2, vazia:1", g, erro);
    ASSERT_TRUE(passos) << erro;
    Reprodutor r(g, *passos, false);
    std::vector<std::pair<double, bool>> lidos;
    while (auto q = r.proximo()) {
        b.processarString(QString::fromLatin1(q->data(), static_cast<qsizetype>(q->size())));
        lidos.emplace_back(b.Peso, b.PesoEstavel);
    }
    ASSERT_EQ(lidos.size(), 7u);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(lidos[static_cast<size_t>(i)].second) << i;
    for (int i = 3; i < 6; ++i) EXPECT_TRUE(lidos[static_cast<size_t>(i)].second && lidos[static_cast<size_t>(i)].first == 7.25) << i;
    EXPECT_EQ(lidos[6], std::make_pair(0.0, true));

    // Refused scripts: empty, an unknown step, a weight that is not a number, a count of 0, and a
    // step without its count.
    for (const char* ruim : {"", "pesado:1:1", "estavel:x:1", "vazia:0", "estavel:1"}) {
        EXPECT_FALSE(lerSequencia(ruim, g, erro)) << ruim;
    }
}

TEST(Simulador, NegativeWeightsKeepTheirSignInEveryProtocol) {
    using namespace simbalanca;
    struct Caso {
        Protocolo p;
        double peso;
        std::string texto;  // the weight text where the frame carries it, sign included
        double lido;        // what that text stands for
    };
    const std::vector<Caso> casos{
        {Protocolo::Generico, -12.34, "-012340", -12.34},  {Protocolo::Toledo, -12.34, "-01234", -12.34},
        {Protocolo::Digitron, -12.34, "-001234", -12.34},  {Protocolo::LibraTek, -12.34, "-12.340", -12.34},
        {Protocolo::Lider, -12.34, "-012.340", -12.34},    {Protocolo::Toledo, -999.99, "-99999", -999.99},
        {Protocolo::LibraTek, -99.999, "-99.999", -99.999}, {Protocolo::Lider, -999.999, "-999.999", -999.999},
        // Below the frame's last decimal a negative weight is zero, without a sign.
        {Protocolo::Toledo, -0.001, "000000", 0},          {Protocolo::Lider, -0.0001, "0000.000", 0},
        {Protocolo::Generico, -0.0001, " 000000", 0},
    };
    for (const Caso& c : casos) {
        for (bool estavel : {true, false}) {
            // Each case runs for both a stable and a moving frame, named in the failure trace.
            SCOPED_TRACE(std::string(nomeDoProtocolo(c.p)) + " " + std::to_string(c.peso) + (estavel ? " stable" : " moving"));
            bool lido = !estavel;
            const std::string texto = corte(c.p, quadro(Formato::padrao(c.p), c.peso, estavel), lido);
            EXPECT_EQ(texto, c.texto);
            EXPECT_EQ(lido, estavel);
            // The cut text must read back as the weight with its sign.
            const auto v = leitura(c.p, texto);
            ASSERT_TRUE(v);
            EXPECT_DOUBLE_EQ(*v, c.lido);
        }
    }
}

TEST(Simulador, WeightsBeyondTheFrameAreRefusedInsteadOfOverflowing) {
    using namespace simbalanca;
    struct Caso {
        Protocolo p;
        const char* cabe;     // the largest weight on that side the frame carries
        const char* naoCabe;  // the next one, refused
        const char* faixa;
    };
    // Where the sign takes a digit's place, the negative side loses a digit: a 6-character field
    // carries 9999.99 but only -999.99. A field with its own sign position is symmetric.
    const std::vector<Caso> casos{
        {Protocolo::Generico, "999.999", "1000", "(-999.999 to 999.999 kg)"},
        {Protocolo::Generico, "-999.999", "-1000", "(-999.999 to 999.999 kg)"},
        {Protocolo::Toledo, "9999.99", "10000", "(-999.99 to 9999.99 kg)"},
        {Protocolo::Toledo, "-999.99", "-1000", "(-999.99 to 9999.99 kg)"},
        {Protocolo::Toledo, "9999.99", "9999.996", "(-999.99 to 9999.99 kg)"},  // rounds up beyond
        {Protocolo::Lider, "9999.999", "10000", "(-999.999 to 9999.999 kg)"},
        {Protocolo::Lider, "-999.999", "-1000", "(-999.999 to 9999.999 kg)"},
        {Protocolo::LibraTek, "999.999", "1000", "(-99.999 to 999.999 kg)"},
        {Protocolo::LibraTek, "999.999", "999.9996", "(-99.999 to 999.999 kg)"},
        {Protocolo::LibraTek, "-99.999", "-100", "(-99.999 to 999.999 kg)"},
        {Protocolo::Digitron, "9999.99", "10000", "(-9999.99 to 9999.99 kg)"},
        {Protocolo::Digitron, "-9999.99", "-10000", "(-9999.99 to 9999.99 kg)"},
    };
    for (const Caso& c : casos) {
        const Formato f = Formato::padrao(c.p);
        SCOPED_TRACE(std::string(nomeDoProtocolo(c.p)) + " " + c.cabe + " / " + c.naoCabe);
        const double cabe = std::stod(c.cabe), naoCabe = std::stod(c.naoCabe);

        // The edge still reads back as itself.
        bool lido = false;
        const auto v = leitura(c.p, corte(c.p, quadro(f, cabe, true), lido));
        ASSERT_TRUE(v);
        EXPECT_DOUBLE_EQ(*v, cabe);
        std::string erro;
        // The edge weight is also accepted in a script.
        EXPECT_TRUE(lerSequencia(std::string("estavel:") + c.cabe + ":1", f, erro)) << erro;

        // One step beyond is refused by the script with a message saying why, and never framed.
        for (const char* passo : {"estavel", "oscilando", "estabilizando", "truncado"}) {
            // Every step kind is refused for the weight one step beyond, after a valid first step.
            // The message names the step, the frame and its range.
            const std::string script = std::string("vazia:1,") + passo + ":" + c.naoCabe + ":3";
            erro.clear();
            EXPECT_FALSE(lerSequencia(script, f, erro)) << script;
            EXPECT_EQ(erro, std::string("step \"") + passo + ":" + c.naoCabe + ":3\": " + c.naoCabe + " kg does not fit the " +
                                nomeDoProtocolo(c.p) + " frame " + c.faixa);
        }
        // Building a frame for that weight directly throws std::out_of_range.
        EXPECT_THROW(quadro(f, naoCabe, true), std::out_of_range);

        // Moving readings around the edge stay inside the frame and never show the settled weight.
        const auto passos = lerSequencia(std::string("oscilando:") + c.cabe + ":40,estabilizando:" + c.cabe + ":12", f, erro);
        ASSERT_TRUE(passos) << erro;
        Reprodutor r(f, *passos, false);
        int quadros = 0;
        while (auto q = r.proximo()) {
            const bool ultimo = ++quadros == 52;
            bool estavel = false;
            const auto m = leitura(c.p, corte(c.p, *q, estavel));
            ASSERT_TRUE(m) << *q;
            EXPECT_EQ(estavel, ultimo);
            if (!ultimo) {
                EXPECT_NE(*m, cabe);
            }
            // The 1e-9 allows for floating rounding in the value read back.
            EXPECT_LE(std::fabs(*m), std::fabs(cabe) + 1e-9) << "moved outwards beyond the frame";
        }
        EXPECT_EQ(quadros, 52);
    }
}

TEST(Simulador, RefusesAWeightItsFrameCannotCarryWhenReadingOptionsAndScripts) {
    struct Caso {
        QStringList args;
        QString mensagem;
    };
    // A generic frame of 4 digits with 2 decimals carries only -99.99 to 99.99, so a script step
    // of 100 is refused; the options are also given in either order.
    const std::vector<Caso> casos{
        {{QStringLiteral("--protocolo"), QStringLiteral("libratek"), QStringLiteral("--peso"), QStringLiteral("1000")},
         QStringLiteral("--peso 1000: does not fit the LibraTek frame (-99.999 to 999.999 kg)")},
        {{QStringLiteral("--peso"), QStringLiteral("-1000"), QStringLiteral("--protocolo"), QStringLiteral("toledo")},
         QStringLiteral("--peso -1000: does not fit the Toledo frame (-999.99 to 9999.99 kg)")},
        {{QStringLiteral("--digitos"), QStringLiteral("4"), QStringLiteral("--decimais"), QStringLiteral("2"), QStringLiteral("--sequencia"),
          QStringLiteral("vazia:2,estabilizando:100:5")},
         QStringLiteral("step \"estabilizando:100:5\": 100 kg does not fit the generic frame (-99.99 to 99.99 kg)")},
    };
    for (const Caso& c : casos) {
        QProcess p;
        p.start(QStringLiteral(BALANCA_BIN), c.args);
        ASSERT_TRUE(p.waitForFinished(10000)) << "the simulator did not refuse " << c.args.join(u' ').toStdString();
        // Exit code 2 and an empty standard output show it refused before printing the line that
        // Simulador waits for.
        EXPECT_EQ(p.exitCode(), 2);
        EXPECT_TRUE(p.readAllStandardOutput().isEmpty()) << "no port was opened";
        const QString erro = QString::fromUtf8(p.readAllStandardError());
        EXPECT_TRUE(erro.contains(c.mensagem)) << erro.toStdString();
    }
}

// ---- the TCP scale --------------------------------------------------------------------------------------

TEST_F(PortasSeriais, NetworkScaleConnectsOrWarns) {
    // --tcp 0 lets the simulator choose a port, which it prints and porta() reads back.
    Simulador sim({QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--intervalo"), QStringLiteral("20")});
    ASSERT_NE(sim.porta(), 0);
    TParametrizacaoPeriferico p;
    p.Parametrizado = true;
    // Communication "I" selects the network scale at balancaIP and balancaIpPorta.
    p.balancaComunicacao = QStringLiteral("I");
    p.balancaIP = QStringLiteral("127.0.0.1");
    p.balancaIpPorta = sim.porta();
    QTcpSocket socket;
    // For a socket the open call returns false here; VerificarConexaoRede is what reports the
    // connection as made.
    EXPECT_FALSE(AbrirDispositivoBalanca(&socket, p));
    ASSERT_TRUE(VerificarConexaoRede(&socket));
    // The stream, framed by the processor, carries the simulator's frames without their start character.
    TBalanca b;
    b.CaracterInicioString = 2;
    QString quadro;
    // Reads for up to 150 × 100 ms until the cutter returns its first frame.
    for (int i = 0; i < 150 && quadro.isEmpty(); ++i) {
        socket.waitForReadyRead(100);
        quadro = b.geraStringLeitura(QString::fromLatin1(socket.readAll()));
    }
    EXPECT_TRUE(quadro.startsWith(QStringLiteral("E 0"))) << quadro.toStdString();
    FecharDispositivo(&socket);
    EXPECT_EQ(socket.state(), QAbstractSocket::UnconnectedState);
    EXPECT_TRUE(avisos.empty());

    // Nobody listening.
    QTcpServer livre;
    // Listening and then closing again gives a local port that nothing listens on.
    ASSERT_TRUE(livre.listen(QHostAddress::LocalHost));
    p.balancaIpPorta = livre.serverPort();
    livre.close();
    EXPECT_FALSE(AbrirDispositivoBalanca(&socket, p));
    EXPECT_FALSE(VerificarConexaoRede(&socket));
    ASSERT_FALSE(avisos.empty());
    // The warning names the network address as host:port.
    EXPECT_EQ(avisos.back().texto.toStdString(), QStringLiteral("Porta de Comunicação parametrizada \"127.0.0.1:%1\" não existe ou está indisponível.")
                                       .arg(p.balancaIpPorta).toStdString());
}

// ---- configuration rows on both backends ----------------------------------------------------------------

class ParametrizacaoTest : public ModuleFixture {
protected:
    void SetUp() override {
        ModuleFixture::SetUp();
        // A skipped backend or a failed base setup leaves the environment untouched.
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(amb_.tmp.isValid());
        amb_.ativar();
        // Every row the tests insert belongs to company 1.
        DataModule_Library->SetEmpresa(1);
    }
    QString portaDoItem(int item) {
        Query q(&DataModule_Library->Database1);
        q.SetSQL(QStringLiteral("SELECT porta FROM zorva_pcp.parametro_balanca_item WHERE id_parametro_balanca_item = :i"));
        q.ParamByName(QStringLiteral("i")).SetAsInteger(item);
        q.Open();
        // The stored port of one item, used to check what detection wrote.
        return q.Fields(0).AsString();
    }
    void mapear(int n, const QString& caminho) { amb_.mapear(n, caminho); }
    // Station LINHA1 of company 1 with a Toledo model, and the plant's scale models.
    void estacao() {
        // Model 91 has routine 'f' and sends in sequence mode, with the weighing number at 5 and 3
        // long; model 92 has no routine.
        exec(QStringLiteral("INSERT INTO zorva_pcp.balanca (id_balanca, nome_modelo_balanca, rotina, forma_envio_peso, "
                            "posicao_inicio_seq_pesagem, tamanho_seq_pesagem) VALUES (91, 'toledo', 'f', 1, 5, 3)"));
        exec(QStringLiteral("INSERT INTO zorva_pcp.balanca (id_balanca, nome_modelo_balanca, rotina) VALUES (92, 'GENERICA X', NULL)"));
        // The station row stores texts the loader normalizes. 'com1' becomes COM1, 'SX' and 'MZ'
        // give their first characters, and 'ímpar' gives odd parity. 'xyz' and 'xon' give the
        // fallbacks of the text mappings.
        exec(QStringLiteral(
            "INSERT INTO zorva_pcp.parametro_balanca (id_parametro_balanca, codigo_empresa, estacao, porta_impressora_1, balanca, "
            "porta, bits_segundos, bits_dados, bits_parada, paridade, controle_fluxo, caracter_estab, caracter_zerada, "
            "variacao_verificacao_peso, sleep, utiliza_estabilizacao_balanca, utiliza_estabilizacao_balancao, armazena_buffer, "
            "porta_leitor, tipo_leitor, bits_segundos_leitor, paridade_leitor, controle_fluxo_leitor, usa_spool_impressao_etiqueta, "
            "equip_clas_bits_parada, equip_clas_paridade, porta_impressora_2, terminal_dif, trocar_prod_balanca_zerada) "
            "VALUES (10, 1, 'LINHA1', 'TSPRN', 'MODELO ESTACAO', 'com1', 4800, 7, 1.5, 'ímpar', 'hardware', 'SX', 'MZ', 0.5, 30, 0, "
            "NULL, 1, 'com2', 'S', 9600, 'xyz', 'xon', 1, 1.5, 'Par', 'LPT2', 1, 1)"));
    }

    AmbientePerifericos amb_;
    QTemporaryDir& tmp_ = amb_.tmp;
    std::vector<Aviso>& avisos = amb_.avisos;
};

TEST_P(ParametrizacaoTest, NoRowGivesTheDefaults) {
    // With no row for the station, it is not configured, both stabilization flags are 1, and
    // everything else is empty or none.
    const TParametrizacaoPeriferico r = CarregarParametrizacaoPadrao(1, QStringLiteral("SEM-ESTACAO"));
    EXPECT_FALSE(r.Parametrizado);
    EXPECT_EQ(r.UtilizaEstabilizacaoBalanca, 1);
    EXPECT_EQ(r.UtilizaEstabilizacaoBalancao, 1);
    EXPECT_EQ(r.Paridade, ppNenhum);
    EXPECT_EQ(r.ControleFluxo, cfNenhum);
    EXPECT_TRUE(r.PortaComunicacao.isEmpty());
    // With no item either, the item key reads 0.
    EXPECT_EQ(r.id_parametro_balanca_item.toDouble(), 0.0);
}

TEST_P(ParametrizacaoTest, StationRowItemsAndModels) {
    estacao();
    // A station without items: its own row, the generic routine.
    TParametrizacaoPeriferico r = CarregarParametrizacaoPadrao(1, QStringLiteral("LINHA1"));
    ASSERT_TRUE(r.Parametrizado);
    EXPECT_EQ(r.Balanca, QStringLiteral("MODELO ESTACAO"));
    // With no item and no model routine, the routine type is G.
    EXPECT_EQ(r.TipoRotinaBalanca, QStringLiteral("G"));
    EXPECT_EQ(r.PortaComunicacao, QStringLiteral("COM1"));
    EXPECT_EQ(r.BitsSegundos, 4800);
    EXPECT_EQ(r.BitsDados, 7);
    EXPECT_DOUBLE_EQ(r.BitsParada, 1.5);
    EXPECT_EQ(r.Paridade, ppImpar);
    EXPECT_EQ(r.ControleFluxo, cfHardware);
    EXPECT_EQ(r.CaracterEstab, QStringLiteral("S"));
    EXPECT_EQ(r.CaracterOsc, QStringLiteral("M"));
    // The 0.5 stored for the variation and the 1.5 for the classifier stop bits read back as whole
    // numbers: 0 and 1.
    EXPECT_EQ(r.VariacaoVerificacaoPeso, 0.0);
    EXPECT_EQ(r.TempoEspera, 30);
    EXPECT_EQ(r.UtilizaEstabilizacaoBalanca, 0);
    EXPECT_EQ(r.UtilizaEstabilizacaoBalancao, 0);  // a found row with a null column reads 0
    EXPECT_TRUE(r.ArmazenaBuffer);
    EXPECT_EQ(r.PortaComunicacaoLeitor, QStringLiteral("COM2"));
    EXPECT_EQ(r.ParidadeLeitor, ppEspaco);
    EXPECT_EQ(r.ControleFluxoLeitor, cfNenhum);
    EXPECT_TRUE(r.UsaSpoolImpressaoEtiqueta);
    EXPECT_EQ(r.EquipClasBitsParada, 1.0);
    EXPECT_EQ(r.EquipClasParidade, ppPar);
    EXPECT_EQ(r.portaImpressora1, QStringLiteral("TSPRN"));
    EXPECT_EQ(r.portaImpressora2, QStringLiteral("LPT2"));
    EXPECT_EQ(r.terminalDIF, 1);
    EXPECT_EQ(r.trocarProdBalancaZerada, 1);
    EXPECT_EQ(r.id_parametro_balanca.toDouble(), 10.0);
    EXPECT_EQ(r.id_parametro_balanca_item.toDouble(), 0.0);
    // Another company has no row for this station.
    EXPECT_FALSE(CarregarParametrizacaoPadrao(2, QStringLiteral("LINHA1")).Parametrizado);

    // Items: 21 (default by a null PADRAO), 22 (PADRAO 1), 23 (PADRAO 0), each overriding some columns.
    exec(QStringLiteral(
        "INSERT INTO zorva_pcp.parametro_balanca_item (id_parametro_balanca_item, id_parametro_balanca, id_balanca, porta, padrao, "
        "bits_segundos, paridade, tamanho_buffer, comunicacao, ip, ip_porta, comando_leitura_balanca, protocolo_captura_peso, "
        "detectar_porta_serial, forma_envio_peso, descricao) "
        "VALUES (22, 10, 92, 'com7', 1, NULL, NULL, NULL, 'S', NULL, NULL, 5, 1, 1, NULL, 'SEGUNDA'), "
        "(21, 10, 91, NULL, NULL, 19200, 'Nenhum', 25, 'I', '10.0.0.5', 4001, NULL, 2, 0, 0, 'PRIMEIRA'), "
        "(23, 10, NULL, 'com9', 0, 2400, 'Marca', NULL, 'S', NULL, NULL, NULL, NULL, NULL, NULL, 'RESERVA')"));
    // Both 21 and 22 are defaults, and 22 was inserted first, yet 21 is loaded. Its model 91 gives
    // the upper-cased name and routine, and its null columns fall back to the station row.
    r = CarregarParametrizacaoPadrao(1, QStringLiteral("LINHA1"));
    ASSERT_TRUE(r.Parametrizado);
    EXPECT_EQ(r.id_parametro_balanca_item.toDouble(), 21.0);
    EXPECT_EQ(r.Balanca, QStringLiteral("TOLEDO"));
    EXPECT_EQ(r.TipoRotinaBalanca, QStringLiteral("F"));
    EXPECT_EQ(r.PortaComunicacao, QStringLiteral("COM1"));  // the item's null port: the station's
    EXPECT_EQ(r.BitsSegundos, 19200);
    EXPECT_EQ(r.Paridade, ppNenhum);
    // The item has no flow-control column, so the station's hardware setting stays.
    EXPECT_EQ(r.ControleFluxo, cfHardware);
    EXPECT_EQ(r.TamanhoBuffer, 25);
    EXPECT_EQ(r.FormaEnvioPeso, 0);                 // the item's 0 over the model's 1
    EXPECT_EQ(r.PosicaoInicioIndicadorPesagem, 5);  // the model's, the item has none
    EXPECT_EQ(r.TamanhoIndicadorPesagem, 3);
    EXPECT_EQ(r.balancaComunicacao, QStringLiteral("I"));
    EXPECT_EQ(r.balancaIP, QStringLiteral("10.0.0.5"));
    EXPECT_EQ(r.balancaIpPorta, 4001);
    // The item's protocolo_captura_peso fills both protocol fields.
    EXPECT_EQ(r.protocoloBalancaPrix, 2);
    EXPECT_EQ(r.protocoloCapturaPeso, 2);

    // Item 22 is asked for by its key. Model 92's null routine gives G. Its null rate and parity
    // fall back to the station's 4800 and odd parity, and its null buffer size reads 0.
    r = CarregarParametrizacaoPeriferico(1, QStringLiteral("LINHA1"), 22);
    EXPECT_EQ(r.id_parametro_balanca_item.toDouble(), 22.0);
    EXPECT_EQ(r.Balanca, QStringLiteral("GENERICA X"));
    EXPECT_EQ(r.TipoRotinaBalanca, QStringLiteral("G"));
    EXPECT_EQ(r.PortaComunicacao, QStringLiteral("COM7"));
    EXPECT_EQ(r.BitsSegundos, 4800);
    EXPECT_EQ(r.Paridade, ppImpar);
    EXPECT_EQ(r.ComandoLeituraPrix, 5);
    EXPECT_EQ(r.protocoloBalancaPrix, 1);
    EXPECT_EQ(r.detectar_porta_serial, 1);
    EXPECT_EQ(r.TamanhoBuffer, 0);

    // An item asked for by its key loads even when it is not a default one; a key of another station does not.
    r = CarregarParametrizacaoPeriferico(1, QStringLiteral("LINHA1"), 23);
    ASSERT_TRUE(r.Parametrizado);
    EXPECT_EQ(r.Paridade, ppMarca);
    // Item 23 has no model, so the station's model name stays.
    EXPECT_EQ(r.Balanca, QStringLiteral("MODELO ESTACAO"));
    // No item 99 exists for this station.
    EXPECT_FALSE(CarregarParametrizacaoPeriferico(1, QStringLiteral("LINHA1"), 99).Parametrizado);

    // A station whose only item is not a default one has no default configuration.
    exec(QStringLiteral("DELETE FROM zorva_pcp.parametro_balanca_item WHERE id_parametro_balanca_item IN (21, 22)"));
    EXPECT_FALSE(CarregarParametrizacaoPadrao(1, QStringLiteral("LINHA1")).Parametrizado);
}

TEST_P(ParametrizacaoTest, DetectionFindsTheScaleOnTheSeventhPortAndStoresIt) {
    estacao();
    // Detection is on for the default item 31, which is configured on COM3.
    exec(QStringLiteral("INSERT INTO zorva_pcp.parametro_balanca_item (id_parametro_balanca_item, id_parametro_balanca, porta, "
                        "padrao, detectar_porta_serial) VALUES (31, 10, 'COM3', 1, 1)"));
    // COM1 to COM6 are silent terminals, COM7 is the scale, COM8 to COM20 do not exist.
    std::vector<std::unique_ptr<Pty>> silenciosas;
    // Six silent terminals answer nothing, so the probe must pass over them without a frame.
    for (int n = 1; n <= 6; ++n) {
        silenciosas.push_back(std::make_unique<Pty>());
        ASSERT_TRUE(silenciosas.back()->ok());
        mapear(n, silenciosas.back()->caminho());
    }
    // The scale's frame waits in its terminal before each probe, so the probe's short read finds it however
    // late a scale process would be scheduled.
    Pty balanca;
    ASSERT_TRUE(balanca.ok());
    // Ten bytes: the start byte, E, seven digits and CR.
    const QByteArray quadro("\x02" "E0012340\r", 10);
    mapear(7, balanca.caminho());
    // COM8 to COM20 point at paths that do not exist.
    for (int n = 8; n <= 20; ++n) mapear(n, tmp_.filePath(QStringLiteral("sem-porta-%1").arg(n)));

    TParametrizacaoPeriferico r = CarregarParametrizacaoPadrao(1, QStringLiteral("LINHA1"));
    ASSERT_EQ(r.detectar_porta_serial, 1);
    ASSERT_EQ(r.PortaComunicacao, QStringLiteral("COM3"));
    TComPort porta;
    TComDataPacket pacote;
    pacote.SetComPort(&porta);
    ASSERT_TRUE(AbrirDispositivoBalanca(&porta, r));
    // The frame is written again before each probe below.
    balanca.escrever(quadro);
    // Detection moves the port to COM7, leaves it open there, and stores COM7 in item 31.
    DetectarPortaSerialBalanca(r, &porta);
    EXPECT_EQ(porta.Porta(), QStringLiteral("COM7"));
    EXPECT_TRUE(porta.isOpen());
    EXPECT_EQ(portaDoItem(31), QStringLiteral("COM7"));
    EXPECT_TRUE(avisos.empty());

    // Found on the port already configured: nothing is stored.
    exec(QStringLiteral("UPDATE zorva_pcp.parametro_balanca_item SET porta = 'COM7-ANTIGA' WHERE id_parametro_balanca_item = 31"));
    // The scale is found on the port the configuration already names, so the stored 'COM7-ANTIGA'
    // stays.
    r.PortaComunicacao = QStringLiteral("COM7");
    balanca.escrever(quadro);
    DetectarPortaSerialBalanca(r, &porta);
    EXPECT_EQ(portaDoItem(31), QStringLiteral("COM7-ANTIGA"));

    // Without detection nothing is probed; with no scale anywhere, a warning and nothing stored.
    r.detectar_porta_serial = 0;
    // With detection off, the port stays where it is set.
    porta.SetPorta(QStringLiteral("COM2"));
    DetectarPortaSerialBalanca(r, &porta);
    EXPECT_EQ(porta.Porta(), QStringLiteral("COM2"));
    r.detectar_porta_serial = 1;
    // COM7 now points nowhere, so no port answers. The result is one Atencao warning, the port
    // left on COM20 (the last name probed), and nothing stored.
    mapear(7, tmp_.filePath(QStringLiteral("desligada")));
    DetectarPortaSerialBalanca(r, &porta);
    ASSERT_EQ(avisos.size(), 1u);
    EXPECT_EQ(avisos[0].tipo, AvisosPeriferico::Tipo::Atencao);
    EXPECT_EQ(avisos[0].texto, QStringLiteral("Atenção! Balança não localizada! Verifique se a Balança está ligada e conectada na "
                                              "Estação de Trabalho!!"));
    EXPECT_EQ(porta.Porta(), QStringLiteral("COM20"));
    EXPECT_EQ(portaDoItem(31), QStringLiteral("COM7-ANTIGA"));

    // A blank name stores nothing.
    GravarPortaSerialBalanca(r, QStringLiteral("  "));
    EXPECT_EQ(portaDoItem(31), QStringLiteral("COM7-ANTIGA"));
}

// Runs each test of ParametrizacaoTest once on each database backend.
INSTANTIATE_BOTH_BACKENDS(ParametrizacaoTest);
