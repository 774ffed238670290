/*
 * Tracks whether the plant database can be used. Perdida may be called from any thread: it clears
 * the shared atomic flag and queues marcaPerdida and any message onto the singleton's thread.
 * There a single-shot timer drives tentaDeNovo, and the wait doubles from 500 ms up to 8000 ms
 * until Tenta succeeds and Voltou is emitted. Caiu is emitted only when a retry cycle starts, so
 * one outage signals once. Reinicia stops the cycle and marks the database available without
 * trying it.
 */
#include "ConexaoBanco.h"

#include "DataModule.h"
#include "db/Error.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QStorageInfo>
#include <QTemporaryFile>
#include <QThread>

#include <mutex>

std::atomic<bool> ConexaoBanco::disponivel_{true};

namespace {
std::mutex& mutexExibidor() {
    static std::mutex m;
    return m;
}
std::function<void(const QString&)>& exibidor() {
    static std::function<void(const QString&)> e;
    return e;
}
// The displayer is copied under the lock and called after the lock is released. A displayer that
// blocks, or that calls DefinirExibidor, therefore never runs while the mutex is held.
void exibe(const QString& texto) {
    std::function<void(const QString&)> e;
    {
        std::lock_guard trava(mutexExibidor());
        e = exibidor();
    }
    if (e)
        e(texto);
    else
        qWarning("database message: %s", qPrintable(texto));
}
constexpr int kPrimeiraEsperaMs = 500;
constexpr int kMaiorEsperaMs = 8000;
}  // namespace

ConexaoBanco::ConexaoBanco() {
    tentativa_.setSingleShot(true);
    connect(&tentativa_, &QTimer::timeout, this, [this] { tentaDeNovo(); });
}

ConexaoBanco& ConexaoBanco::Instancia() {
    // Made once, by a thread-safe static initialisation. It is moved to the application's thread
    // so its timer and queued calls run there even when the first call comes from a worker thread.
    static ConexaoBanco* c = [] {
        auto* n = new ConexaoBanco;
        if (QCoreApplication::instance()) n->moveToThread(QCoreApplication::instance()->thread());
        return n;
    }();
    return *c;
}

bool ConexaoBanco::Falha(const std::exception& e) {
    return zdb::isConnectionLost(e) || zdb::isStorageFailure(e);
}

QString ConexaoBanco::MensagemIndisponivel() {
    return QStringLiteral("Sem conexão com o banco de dados! A pesagem está suspensa até a conexão voltar.");
}

QString ConexaoBanco::MensagemSemGravacao() {
    return QStringLiteral(
        "Não foi possível gravar no banco de dados (disco cheio ou pasta sem permissão de gravação)! A "
        "pesagem "
        "está suspensa até a gravação voltar.");
}

QString ConexaoBanco::Motivo(const std::exception& e) {
    return zdb::isConnectionLost(e) ? MensagemIndisponivel() : MensagemSemGravacao();
}

void ConexaoBanco::DefinirExibidor(std::function<void(const QString&)> e) {
    std::lock_guard trava(mutexExibidor());
    exibidor() = std::move(e);
}

bool ConexaoBanco::Disponivel() {
    return disponivel_.load();
}

void ConexaoBanco::Perdida(const std::exception& e, const QString& texto, bool mostrar) {
    qWarning("plant database failure: %s", e.what());
    // exchange returns the previous value. If the flag was still true, this call is the first to
    // meet the outage, so jaSabido is false and the bare reason is shown. Later failures in the
    // same outage show a message only when they bring their own texto.
    const bool jaSabido = !disponivel_.exchange(false);
    const QString motivo = Motivo(e);
    QString mensagem;
    if (mostrar && !texto.isEmpty())
        mensagem = texto + QStringLiteral("\r") + motivo;
    else if (mostrar && !jaSabido)
        mensagem = motivo;
    ConexaoBanco& c = Instancia();
    // mensagem is captured by value because the lambda may run later on another thread. c refers
    // to the singleton, which is never deleted.
    auto naInterface = [&c, mensagem] {
        c.marcaPerdida();
        if (!mensagem.isEmpty()) exibe(mensagem);
    };
    if (QThread::currentThread() == c.thread())
        naInterface();
    else
        QMetaObject::invokeMethod(&c, naInterface, Qt::QueuedConnection);
}

void ConexaoBanco::marcaPerdida() {
    disponivel_ = false;
    // An active timer means a retry cycle is already running. Restarting it would reset the wait
    // and emit Caiu a second time.
    if (!tentativa_.isActive()) {
        esperaMs_ = kPrimeiraEsperaMs;
        tentativa_.start(esperaMs_);
        Q_EMIT Caiu();
    }
}

bool ConexaoBanco::Tenta() {
    try {
        zdb::Connection& conn = ModuleDatabase().connection();
        conn.execute(QStringLiteral("SELECT 1"), {});
        if (conn.backend() == zdb::Backend::SQLite) {
            // A read answers even on a full or read-only disk: the embedded database is back when its folder
            // can be written again.
            QStorageInfo disco(conn.server());
            disco.refresh();
            // Less than 256 KiB free counts as not writable. An invalid QStorageInfo skips this
            // check and leaves the decision to the test file below.
            if (disco.isValid() && (disco.isReadOnly() || disco.bytesAvailable() < 256 * 1024)) return false;
            // A file system the kernel turned read-only after an error, or a folder without write
            // permission, may still look writable: a small file written there and removed decides.
            QTemporaryFile prova(QDir(conn.server()).filePath(QStringLiteral(".gravacao-XXXXXX")));
            if (!prova.open() || prova.write(QByteArray(512, '\0')) != 512 || !prova.flush()) return false;
        }
        return true;
    } catch (const std::exception& e) {
        qWarning("plant database still unavailable: %s", e.what());
        return false;
    }
}

void ConexaoBanco::tentaDeNovo() {
    if (Tenta()) {
        qWarning("plant database available again");
        disponivel_ = true;
        esperaMs_ = 0;
        Q_EMIT Voltou();
        return;
    }
    // Waits run 500, 1000, 2000, 4000, 8000, then stay at 8000 ms until the database answers.
    esperaMs_ = std::min(esperaMs_ * 2, kMaiorEsperaMs);
    tentativa_.start(esperaMs_);
}

void ConexaoBanco::Reinicia() {
    tentativa_.stop();
    esperaMs_ = 0;
    disponivel_ = true;
}
