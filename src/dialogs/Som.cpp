/*
 * Plays the station's error and OK sounds. Tocar finds the file through the settings, decodes it
 * with LerOnda into 16-bit PCM or falls back to a generated beep, and queues it on one
 * process-wide Tocador. The Tocador's worker thread plays queued sounds in turn through the
 * PulseAudio simple API and records when the server last failed. For 30 seconds after a failure
 * Tocar queues nothing and asks for the system bell. The observer is told of each request, and
 * Aguardar waits on the count of sounds not yet finished.
 */
#include "Som.h"

#include "Settings.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QtEndian>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

Q_LOGGING_CATEGORY(lcSom, "zorva.som")

namespace Som {

namespace {

Observador& observador() {
    static Observador o;
    return o;
}

// The beep: a short 1 kHz tone, for a sound file that cannot be played.
Onda bip() {
    Onda o;
    o.taxa = 22050;
    o.canais = 1;
    // At 22050 Hz, n is 5512 samples (a quarter second) and fade is 110 samples, a ramp of about 5
    // ms at each end.
    const int n = o.taxa / 4;
    const int fade = o.taxa / 200;
    // Two bytes per mono sample.
    o.amostras.resize(n * 2);
    for (int i = 0; i < n; ++i) {
        double env = 1.0;
        if (i < fade) env = static_cast<double>(i) / fade;
        if (n - i < fade) env = static_cast<double>(n - i) / fade;
        // Scaled to 0.7 of full scale and shaped by the ramps at start and end.
        const auto v = static_cast<qint16>(0.7 * env * 32767.0 * std::sin(2.0 * M_PI * 1000.0 * i / o.taxa));
        qToLittleEndian(v, o.amostras.data() + 2 * i);
    }
    return o;
}

// Plays the queued sounds one after the other, each to its end, on the desktop's sound server.
class Tocador final {
public:
    ~Tocador() {
        {
            std::lock_guard<std::mutex> l(m_);
            // Set under the lock so the worker, waiting on the same mutex, sees it when woken; it
            // then leaves without playing what is still queued.
            fim_ = true;
        }
        cv_.notify_all();
        if (t_.joinable()) t_.join();
    }
    void Enfileirar(Onda onda) {
        std::lock_guard<std::mutex> l(m_);
        // The worker starts with the first sound; doing this under the lock means only one thread
        // is ever started.
        if (!t_.joinable()) t_ = std::thread([this] { laco(); });
        fila_.push_back(std::move(onda));
        // Counts sounds queued or playing; it goes down only after a sound ends.
        ++pendentes_;
        cv_.notify_all();
    }
    bool Aguardar(int timeoutMs) {
        std::unique_lock<std::mutex> l(m_);
        return cv_.wait_for(l, std::chrono::milliseconds(timeoutMs), [this] { return pendentes_ == 0; });
    }
    // Whether the server answered at the last try; a server that did not is tried again after a while.
    bool ServidorProvavel() {
        std::lock_guard<std::mutex> l(m_);
        // A failure older than 30 seconds lets the server be tried again.
        return !falhouEm_ || std::chrono::steady_clock::now() - *falhouEm_ > std::chrono::seconds(30);
    }

private:
    void laco() {
        std::unique_lock<std::mutex> l(m_);
        for (;;) {
            // fim_ is checked before the queue, so shutdown drops any sounds still waiting.
            cv_.wait(l, [this] { return fim_ || !fila_.empty(); });
            if (fim_) return;
            Onda o = std::move(fila_.front());
            fila_.pop_front();
            // Unlocked while playing, so Enfileirar, Aguardar and ServidorProvavel never wait for
            // a sound to end.
            l.unlock();
            const bool ok = tocar(o);
            l.lock();
            if (ok)
                falhouEm_.reset();
            else
                falhouEm_ = std::chrono::steady_clock::now();
            // Counted down on failure too, so Aguardar also returns for sounds that were given up.
            --pendentes_;
            cv_.notify_all();
        }
    }
    static bool tocar(const Onda& o) {
        pa_sample_spec formatoSom;
        formatoSom.format = PA_SAMPLE_S16LE;
        formatoSom.rate = static_cast<uint32_t>(o.taxa);
        formatoSom.channels = static_cast<uint8_t>(o.canais);
        int erro = 0;
        pa_simple* s = pa_simple_new(nullptr, "estacao", PA_STREAM_PLAYBACK, nullptr, "som da estação",
                                     &formatoSom, nullptr, nullptr, &erro);
        if (!s) {
            qCWarning(lcSom) << "no sound server:" << pa_strerror(erro);
            // The bell is queued to the application's thread, because this runs on the worker
            // thread.
            QMetaObject::invokeMethod(
                qApp, [] { QApplication::beep(); }, Qt::QueuedConnection);
            return false;
        }
        const bool ok =
            pa_simple_write(s, o.amostras.constData(), static_cast<size_t>(o.amostras.size()), &erro) == 0 &&
            pa_simple_drain(s, &erro) == 0;
        if (!ok) qCWarning(lcSom) << "sound not played:" << pa_strerror(erro);
        pa_simple_free(s);
        return ok;
    }

    std::mutex m_;
    std::condition_variable cv_;
    std::deque<Onda> fila_;
    int pendentes_ = 0;
    bool fim_ = false;
    std::optional<std::chrono::steady_clock::time_point> falhouEm_;
    std::thread t_;
};

Tocador& tocador() {
    static Tocador t;
    return t;
}

}  // namespace

void SetObserver(Observador o) {
    observador() = std::move(o);
}

QString Arquivo(Tipo tipo) {
    const bool erro = tipo == Tipo::Erro;
    const QString padrao =
        QDir(QCoreApplication::applicationDirPath())
            .filePath(erro ? QStringLiteral("sons/Erro.wav") : QStringLiteral("sons/Ok.wav"));
    // padrao, the file beside the executable, is passed to Settings::value as the fallback.
    return Settings::value(erro ? QStringLiteral("sound/erro") : QStringLiteral("sound/ok"), padrao);
}

Onda LerOnda(const QString& arquivo) {
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly)) return {};
    // At most 16 MiB is read; a longer file's data chunk is cut short and handled below.
    const QByteArray d = f.read(16 * 1024 * 1024);
    // The first 12 bytes must be the "RIFF" tag, a size, and "WAVE".
    if (d.size() < 12 || !d.startsWith("RIFF") || d.mid(8, 4) != "WAVE") return {};
    int formato = 0, canais = 0, taxa = 0, bits = 0;
    QByteArray dados;
    // Each chunk is an id and a little-endian size, 8 bytes in all, followed by its body.
    for (qsizetype p = 12; p + 8 <= d.size();) {
        const QByteArray id = d.mid(p, 4);
        const quint32 tam = qFromLittleEndian<quint32>(d.constData() + p + 4);
        const qsizetype corpo = p + 8;
        // Compared as unsigned against what is left, so a huge size cannot wrap the arithmetic.
        if (tam > static_cast<quint32>(d.size() - corpo)) {
            // A chunk that runs past the end: only the data chunk may be cut short (what is there plays).
            if (id == "data") dados = d.mid(corpo);
            break;
        }
        if (id == "fmt " && tam >= 16) {
            // Offsets in the fmt body: format code at 0, channels at 2, sample rate at 4, bits per
            // sample at 14.
            formato = qFromLittleEndian<quint16>(d.constData() + corpo);
            canais = qFromLittleEndian<quint16>(d.constData() + corpo + 2);
            taxa = static_cast<int>(qFromLittleEndian<quint32>(d.constData() + corpo + 4));
            bits = qFromLittleEndian<quint16>(d.constData() + corpo + 14);
            // An extensible header keeps the real format code in the first two bytes of its
            // sub-format, at offset 24.
            if (formato == 0xFFFE && tam >= 26)
                formato = qFromLittleEndian<quint16>(d.constData() + corpo + 24);
        } else if (id == "data") {
            dados = d.mid(corpo, tam);
        }
        // Bodies of odd size are followed by one pad byte.
        p = corpo + tam + (tam & 1);
    }
    // Format code 1 is integer PCM and 3 is IEEE float.
    const bool pcm = formato == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    const bool flutuante = formato == 3 && bits == 32;
    if ((!pcm && !flutuante) || canais < 1 || canais > 8 || taxa < 1000 || taxa > 384000) return {};
    const int bytes = bits / 8;
    // n counts single sample values across all channels; a trailing partial frame is dropped, so
    // stereo 16-bit data of 10 bytes gives n = 5 and keeps 4.
    const qsizetype n = dados.size() / bytes;
    if (n < canais) return {};
    Onda o;
    o.taxa = taxa;
    o.canais = canais;
    o.amostras.resize((n - n % canais) * 2);
    const char* s = dados.constData();
    for (qsizetype i = 0; i < n - n % canais; ++i) {
        const char* a = s + i * bytes;
        qint32 v = 0;
        if (flutuante) {
            const float x = qFromLittleEndian<float>(a);
            v = static_cast<qint32>(std::lround(std::clamp(static_cast<double>(x), -1.0, 1.0) * 32767.0));
        } else if (bits == 8) {
            // 8-bit samples are unsigned around 128; subtracting and shifting gives the signed
            // 16-bit range.
            v = (static_cast<quint8>(a[0]) - 128) << 8;
        } else if (bits == 16) {
            v = qFromLittleEndian<qint16>(a);
        } else if (bits == 24) {
            // Only the two high bytes are kept, the top one signed; the low byte is dropped.
            v = static_cast<qint32>(static_cast<quint8>(a[1]) | (static_cast<qint8>(a[2]) << 8));
        } else {
            // 32-bit integers keep their top 16 bits.
            v = qFromLittleEndian<qint32>(a) >> 16;
        }
        qToLittleEndian(static_cast<qint16>(v), o.amostras.data() + 2 * i);
    }
    return o;
}

void Tocar(Tipo tipo) {
    const QString arquivo = Arquivo(tipo);
    Onda onda = LerOnda(arquivo);
    // The outcome is decided before the server check, which may still change it to Nenhum.
    Resultado r = onda.valida() ? Resultado::Servidor : Resultado::Bip;
    if (!onda.valida()) {
        qCWarning(lcSom) << "sound file" << arquivo << "cannot be played: the beep plays instead";
        onda = bip();
    }
    if (tocador().ServidorProvavel()) {
        tocador().Enfileirar(std::move(onda));
    } else {
        // With the server taken as down nothing is queued, so Aguardar does not wait for this
        // sound.
        r = Resultado::Nenhum;
        QApplication::beep();
    }
    // Told after the sound was queued or the bell asked for.
    if (observador()) observador()(tipo, arquivo, r);
}

bool Aguardar(int timeoutMs) {
    return tocador().Aguardar(timeoutMs);
}

}  // namespace Som
