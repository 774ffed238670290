// The station's sounds as the operator hears them: played on a private sound server whose null sink is
// recorded from its monitor, and compared with the files' own length and loudness.

#include "Mensagens.h"
#include "Som.h"
#include "U_MensagemPadrao.h"

#include "GuiTest.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>

#include <cmath>

namespace {

constexpr int kTaxa = 22050;

// Sounding time: the 5 ms windows louder than the threshold, and their loudness. Robust to how the sound
// server lays plays end to end on a loaded machine.
struct Som_ {
    double segundos = 0, rms = 0;
};
Som_ soando(const std::vector<double>& s, int taxa) {
    const int janela = taxa / 200;
    double soma = 0;
    int janelas = 0;
    for (size_t i = 0; i + static_cast<size_t>(janela) <= s.size(); i += static_cast<size_t>(janela)) {
        double e = 0;
        for (int k = 0; k < janela; ++k) e += s[i + static_cast<size_t>(k)] * s[i + static_cast<size_t>(k)];
        if (std::sqrt(e / janela) > 0.02) {
            soma += e;
            ++janelas;
        }
    }
    return {static_cast<double>(janelas) / 200.0, janelas ? std::sqrt(soma / (janelas * janela)) : 0.0};
}

std::vector<double> normaliza(const QByteArray& pcm16, int canais) {
    std::vector<double> s;
    for (qsizetype i = 0; i + 2 * canais <= pcm16.size(); i += 2 * canais)
        s.push_back(qFromLittleEndian<qint16>(pcm16.constData() + i) / 32768.0);
    return s;
}

// Records the null sink's monitor, mono at 22050 Hz, into a file while it lives (a pipe nobody reads while
// the test waits would fill and make the server drop what it records).
class Gravador final {
public:
    Gravador() {
        arquivo_ = dir_.filePath(QStringLiteral("gravado.raw"));
        p_.setStandardOutputFile(arquivo_);
        p_.start(QStringLiteral("parec"),
                 {QStringLiteral("-d"), qEnvironmentVariable("PULSE_SINK") + QStringLiteral(".monitor"),
                  QStringLiteral("--raw"), QStringLiteral("--format=s16le"), QStringLiteral("--rate=22050"),
                  QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=100")});
        p_.waitForStarted(30000);
        // Recording has begun when the first bytes arrive.
        if (!cresce(1)) ADD_FAILURE() << "the recorder wrote nothing";
    }
    Som_ Parar() {
        // What was played is all in the file once the recorder has written 0.4 s more after it.
        if (!cresce(kTaxa * 2 * 4 / 10)) ADD_FAILURE() << "the recorder stopped writing";
        p_.terminate();
        p_.waitForFinished(5000);
        QFile f(arquivo_);
        f.open(QIODevice::ReadOnly);
        return soando(normaliza(f.readAll(), 1), kTaxa);
    }

private:
    // Waits (20 s at most) until the recording has grown by `bytes`.
    bool cresce(qint64 bytes) const {
        const qint64 alvo = QFileInfo(arquivo_).size() + bytes;
        QElapsedTimer t;
        t.start();
        while (QFileInfo(arquivo_).size() < alvo && t.elapsed() < 20000) QThread::msleep(10);
        return QFileInfo(arquivo_).size() >= alvo;
    }
    QTemporaryDir dir_;
    QString arquivo_;
    QProcess p_;
};

class Sons : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER") ||
            qEnvironmentVariableIsEmpty("ZORVA_TEST_SOM_SINK")) {
            if (!qEnvironmentVariableIsEmpty("ZORVA_TEST_REQUIRE_SOM"))
                FAIL() << "the private sound server is missing";
            GTEST_SKIP() << "no private sound server (run scripts/test)";
        }
        // Sounds earlier tests asked for play out first.
        ASSERT_TRUE(Som::Aguardar(30000));
        // A null sink of this test's own: other programs of the test run play their sounds on the server too.
        const QString nome = QStringLiteral("zorva_som_%1").arg(QCoreApplication::applicationPid());
        QProcess p;
        p.start(QStringLiteral("pactl"), {QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                                          QStringLiteral("sink_name=") + nome, QStringLiteral("rate=44100"),
                                          QStringLiteral("norewinds=1")});
        ASSERT_TRUE(p.waitForFinished(10000));
        modulo_ = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        ASSERT_FALSE(modulo_.isEmpty()) << "no null sink";
        qputenv("PULSE_SINK", nome.toUtf8());
        Som::SetObserver([this](Som::Tipo, const QString&, Som::Resultado r) { resultados.push_back(r); });
    }
    void TearDown() override {
        Som::Aguardar();
        Som::SetObserver({});
        qunsetenv("ZORVA_SOUND_ERRO");
        qunsetenv("PULSE_SINK");
        if (!modulo_.isEmpty())
            QProcess::execute(QStringLiteral("pactl"), {QStringLiteral("unload-module"), modulo_});
    }
    QString modulo_;
    // The file's own sound, measured the same way.
    static Som_ doArquivo(Som::Tipo t) {
        const Som::Onda o = Som::LerOnda(Som::Arquivo(t));
        return soando(normaliza(o.amostras, o.canais), o.taxa);
    }
    std::vector<Som::Resultado> resultados;
};

}  // namespace

// Each sound ten times in a row: ten times the file's sounding time at the file's loudness, so no play is
// lost, cut or garbled.
TEST_F(Sons, EachSoundIsHeardWholeTenTimesInARow) {
    for (Som::Tipo tipo : {Som::Tipo::Erro, Som::Tipo::Ok}) {
        SCOPED_TRACE(tipo == Som::Tipo::Erro ? "Erro.wav" : "Ok.wav");
        const Som_ arquivo = doArquivo(tipo);
        ASSERT_GT(arquivo.segundos, 0.1);
        resultados.clear();
        Gravador g;
        for (int i = 0; i < 10; ++i) {
            Som::Tocar(tipo);
            ASSERT_TRUE(Som::Aguardar());
            QThread::msleep(200);
        }
        const Som_ ouvido = g.Parar();
        EXPECT_EQ(resultados, std::vector<Som::Resultado>(10, Som::Resultado::Servidor));
        EXPECT_NEAR(ouvido.segundos / (10 * arquivo.segundos), 1.0, 0.05) << "each play heard whole";
        EXPECT_NEAR(ouvido.rms / arquivo.rms, 1.0, 0.25) << "as loud as the file";
    }
}

// Two messages right after each other: both sounds heard, one after the other, none cut.
TEST_F(Sons, TwoMessagesInQuickSuccessionAreBothHeard) {
    const double erro = doArquivo(Som::Tipo::Erro).segundos;
    const double ok = doArquivo(Som::Tipo::Ok).segundos;
    Gravador g;
    // As two error messages and a confirmation ask for their sounds, one right after the other.
    Som::Tocar(Som::Tipo::Erro);
    Som::Tocar(Som::Tipo::Erro);
    Som::Tocar(Som::Tipo::Ok);
    ASSERT_TRUE(Som::Aguardar());
    EXPECT_NEAR(g.Parar().segundos / (2 * erro + ok), 1.0, 0.05);
}

// A missing, an empty and a broken file: the beep tone plays instead, and the sound says so.
TEST_F(Sons, AFileThatCannotPlayFallsBackToTheBeep) {
    QTemporaryDir d;
    const QString vazio = d.filePath(QStringLiteral("vazio.wav")),
                  corrompido = d.filePath(QStringLiteral("corrompido.wav"));
    QFile(vazio).open(QIODevice::WriteOnly);
    {
        QFile f(corrompido);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("RIFF\x10\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x07\x00", 24) +
                QByteArray(200, '\x55'));
    }
    Gravador g;
    for (const QString& f : {d.filePath(QStringLiteral("nao_existe.wav")), vazio, corrompido}) {
        qputenv("ZORVA_SOUND_ERRO", f.toUtf8());
        Som::Tocar(Som::Tipo::Erro);
        ASSERT_TRUE(Som::Aguardar());
        QThread::msleep(200);
    }
    const Som_ ouvido = g.Parar();
    EXPECT_EQ(resultados, std::vector<Som::Resultado>(3, Som::Resultado::Bip));
    EXPECT_NEAR(ouvido.segundos, 3 * 0.25, 0.05) << "the beep tone, whole, each time";
}

// The wave reader: what the station can play and what it cannot.
TEST(LerOnda, FormatsAndBrokenFiles) {
    QTemporaryDir d;
    auto grava = [&](const QString& nome, int formato, int canais, int bits, const QByteArray& dados) {
        QByteArray w("RIFF");
        auto u32 = [&](quint32 v) { w.append(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [&](quint16 v) { w.append(reinterpret_cast<const char*>(&v), 2); };
        u32(static_cast<quint32>(36 + dados.size()));
        w += "WAVEfmt ";
        u32(16);
        u16(static_cast<quint16>(formato));
        u16(static_cast<quint16>(canais));
        u32(8000);
        u32(static_cast<quint32>(8000 * canais * bits / 8));
        u16(static_cast<quint16>(canais * bits / 8));
        u16(static_cast<quint16>(bits));
        w += "data";
        u32(static_cast<quint32>(dados.size()));
        w += dados;
        QFile f(d.filePath(nome));
        f.open(QIODevice::WriteOnly);
        f.write(w);
        return d.filePath(nome);
    };
    struct Caso {
        const char* nome;
        int formato, canais, bits;
        QByteArray dados;
        int amostras;  // -1: not playable
    };
    const std::vector<Caso> casos = {
        {"16 bits", 1, 1, 16, QByteArray("\x00\x40\x00\xc0", 4), 2},
        {"8 bits", 1, 1, 8, QByteArray("\x80\xff", 2), 2},
        {"24 bits stereo", 1, 2, 24, QByteArray(12, '\x01'), 4},
        {"float", 3, 1, 32, QByteArray("\x00\x00\x80\x3f", 4), 1},
        {"compressed", 2, 1, 16, QByteArray(4, '\x01'), -1},
        {"no samples", 1, 1, 16, QByteArray(), -1},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const Som::Onda o = Som::LerOnda(grava(QString::fromLatin1(c.nome) + QStringLiteral(".wav"),
                                               c.formato, c.canais, c.bits, c.dados));
        EXPECT_EQ(o.valida(), c.amostras > 0);
        if (c.amostras > 0) {
            EXPECT_EQ(o.amostras.size(), 2 * c.amostras);
        }
    }
    const Som::Onda f =
        Som::LerOnda(grava(QStringLiteral("um.wav"), 3, 1, 32, QByteArray("\x00\x00\x80\x3f", 4)));
    EXPECT_EQ(qFromLittleEndian<qint16>(f.amostras.constData()), 32767);
    EXPECT_FALSE(Som::LerOnda(d.filePath(QStringLiteral("nada.wav"))).valida());
}
