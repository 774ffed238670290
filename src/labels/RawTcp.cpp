/*
 * Sends raw jobs to a network label printer over TCP and asks it for its host status, with every
 * blocking step bounded by a deadline. Envia and ConsultaEstado both open a non-blocking socket
 * through conecta; perguntaEstado then writes ~HS and reads until InterpretaEstado finds the two
 * flag strings. A process-wide map, touched only under its mutex, remembers per host and port
 * whether a printer answered, so Envia skips the question for silent printers and fails one that
 * answered before but now keeps quiet. Envia then writes the job, half-closes and reads until the
 * printer closes; only that clean close returns Falha::Nenhuma.
 */
#include "RawTcp.h"

#include "Settings.h"

#include <QRegularExpression>
#include <QStringList>

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fcntl.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>

namespace RawTcp {

namespace {

using Clock = std::chrono::steady_clock;

// A deadline already past gives 0, so poll returns at once instead of receiving a negative value,
// which would make it wait without limit.
int remainingMs(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Owns one descriptor and closes it on destruction unless it is -1; Envia sets it to -1 before
// closing by hand so the descriptor is not closed twice.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// Printers by address: whether they ever answered their status in this process.
enum class Resposta { Desconhecida, Responde, Silenciosa };

// Function-local statics are built on first use; the map below must only be read or written while
// this mutex is held.
std::mutex& mutexRespostas() {
    static std::mutex m;
    return m;
}
std::map<QString, Resposta>& respostas() {
    static std::map<QString, Resposta> r;
    return r;
}
QString chave(const Endereco& e) {
    return e.host + u':' + QString::number(e.porta);
}
Resposta respostaDe(const Endereco& e) {
    std::lock_guard<std::mutex> l(mutexRespostas());
    const auto it = respostas().find(chave(e));
    return it == respostas().end() ? Resposta::Desconhecida : it->second;
}
void anotaResposta(const Endereco& e, Resposta r) {
    std::lock_guard<std::mutex> l(mutexRespostas());
    respostas()[chave(e)] = r;
}

const QByteArray kPedidoEstado("~HS");

}  // namespace

bool Interpreta(const QString& texto, Endereco& endereco) {
    static const QRegularExpression re(
        QStringLiteral(
            "^(?:tcp://)?(\\[[0-9A-Fa-f:.]+\\]|[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?):([0-9]{1,5})$"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(texto.trimmed());
    if (!m.hasMatch()) return false;
    const int porta = m.captured(3).toInt();
    // Five digits also admit 0 and 99999, so the range is checked here: "printer:0" and
    // "printer:70000" both return false.
    if (porta < 1 || porta > 65535) return false;
    QString host = m.captured(1);
    // Drops the brackets: "[::1]:9100" gives host "::1", the form getaddrinfo takes.
    if (host.startsWith(u'[')) host = host.mid(1, host.size() - 2);
    endereco.host = host;
    endereco.porta = static_cast<quint16>(porta);
    return true;
}

QString Estado::Descricao() const {
    QStringList t;
    if (semPapel) t << QStringLiteral("A impressora está sem etiquetas!");
    if (semFita) t << QStringLiteral("A impressora está sem fita!");
    if (cabecaAberta) t << QStringLiteral("A cabeça da impressora está aberta!");
    if (pausada) t << QStringLiteral("A impressora está em pausa!");
    // Empty when every flag is clear; otherwise one sentence per fault, joined by carriage
    // returns.
    return t.join(u'\r');
}

bool InterpretaEstado(const QByteArray& resposta, Estado& estado) {
    // Each string: STX, fields separated by commas, ETX (then CR LF).
    QList<QByteArray> textos;
    qsizetype de = 0;
    // Only the first two STX…ETX strings are taken; if either is still incomplete the function
    // returns false, so the caller can read more and parse the whole buffer again.
    while (textos.size() < 2) {
        const qsizetype inicio = resposta.indexOf('\x02', de);
        if (inicio < 0) return false;
        const qsizetype fim = resposta.indexOf('\x03', inicio + 1);
        if (fim < 0) return false;
        textos << resposta.mid(inicio + 1, fim - inicio - 1);
        de = fim + 1;
    }
    const QList<QByteArray> um = textos[0].split(',');
    const QList<QByteArray> dois = textos[1].split(',');
    // String 1: b paper out, c pause; string 2: o head up, p ribbon out.
    if (um.size() < 3 || dois.size() < 4) return false;
    // Only a field that is exactly "1" after trimming counts as set; "0", an empty field or
    // anything else reads as clear.
    auto flag = [](const QByteArray& b) { return b.trimmed() == "1"; };
    estado.semPapel = flag(um[1]);
    estado.pausada = flag(um[2]);
    estado.cabecaAberta = flag(dois[2]);
    estado.semFita = flag(dois[3]);
    return true;
}

void EsqueceSilenciosas() {
    std::lock_guard<std::mutex> l(mutexRespostas());
    // Clears every entry, those that answered as well as the silent ones.
    respostas().clear();
}

namespace {

enum class Leitura { Dados, Fim, Tempo, Erro };

// One read with a deadline: data appended, the peer's clean end, the deadline, or an error (errno kept).
Leitura le(int fd, QByteArray& destino, Clock::time_point limite) {
    // Retries after EINTR; each poll gets only the time left until `limite`, so retries never
    // stretch the total wait.
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        const int r = ::poll(&p, 1, remainingMs(limite));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return Leitura::Erro;
        if (r == 0) return Leitura::Tempo;
        char buf[4096];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n > 0) {
            destino.append(buf, n);
            return Leitura::Dados;
        }
        // Zero from recv is the peer's orderly close (its FIN), distinct from a reset, which comes
        // back as an error.
        if (n == 0) return Leitura::Fim;
        // The socket is non-blocking, so recv can still report EAGAIN after poll; that case polls
        // again.
        if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
        return Leitura::Erro;
    }
}

// Everything written; a printer that takes nothing for `esperaMs` fails the write.
bool escreve(int fd, const QByteArray& dados, int esperaMs, int* erro) {
    qsizetype enviado = 0;
    // The deadline restarts after every accepted chunk, so `esperaMs` bounds a stall, not the
    // whole write: a large job may take longer in total as long as the printer keeps taking bytes.
    auto limite = Clock::now() + std::chrono::milliseconds(esperaMs);
    while (enviado < dados.size()) {
        const ssize_t n = ::send(fd, dados.constData() + enviado, static_cast<size_t>(dados.size() - enviado),
                                 MSG_NOSIGNAL);
        if (n > 0) {
            enviado += n;
            limite = Clock::now() + std::chrono::milliseconds(esperaMs);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            pollfd p{fd, POLLOUT, 0};
            const int resta = remainingMs(limite);
            // With no time left poll is skipped and the write fails as ETIMEDOUT.
            const int r = resta == 0 ? 0 : ::poll(&p, 1, resta);
            if (r < 0 && errno == EINTR) continue;
            if (r == 0) {
                *erro = ETIMEDOUT;
                return false;
            }
            if (r < 0) {
                *erro = errno;
                return false;
            }
            // A socket error or hang-up takes its code from SO_ERROR, or EPIPE when that is zero.
            if (p.revents & (POLLERR | POLLHUP)) {
                int soErr = 0;
                socklen_t len = sizeof soErr;
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soErr, &len);
                *erro = soErr ? soErr : EPIPE;
                return false;
            }
            continue;
        }
        *erro = n < 0 ? errno : EPIPE;
        return false;
    }
    return true;
}

}  // namespace

namespace {

// Connects within `connectMs`; Falha::Nenhuma with the socket in `sock`, or what failed.
Falha conecta(const Endereco& destino, int connectMs, Fd& sock, QString* detalhe) {
    auto why = [&](const char* what, int err) {
        if (detalhe)
            *detalhe = QStringLiteral("%1: %2").arg(QString::fromLatin1(what),
                                                    QString::fromLocal8Bit(std::strerror(err)));
    };
    addrinfo hints{};
    // AF_UNSPEC lets getaddrinfo return IPv4 and IPv6 addresses; each is tried in order until one
    // connects.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const QByteArray host = destino.host.toUtf8();
    const QByteArray service = QByteArray::number(destino.porta);
    if (getaddrinfo(host.constData(), service.constData(), &hints, &list) != 0 || !list) {
        if (detalhe) *detalhe = QStringLiteral("cannot resolve %1").arg(destino.host);
        return Falha::Nome;
    }
    int lastErr = 0;
    // One deadline covers every address, so later addresses get only the time left; once it is
    // spent poll returns 0 and the address fails as ETIMEDOUT.
    const auto connectDeadline = Clock::now() + std::chrono::milliseconds(connectMs);
    for (addrinfo* ai = list; ai && sock.fd < 0; ai = ai->ai_next) {
        const int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
        if (fd < 0) {
            lastErr = errno;
            continue;
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        int rc = ::connect(fd, ai->ai_addr, ai->ai_addrlen);
        if (rc < 0 && errno == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            rc = ::poll(&p, 1, remainingMs(connectDeadline));
            if (rc == 0) {
                lastErr = ETIMEDOUT;
                ::close(fd);
                continue;
            }
            int soErr = 0;
            socklen_t len = sizeof soErr;
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soErr, &len);
            // SO_ERROR gives the connection's outcome; it is copied into errno so the failure path
            // below records it.
            rc = soErr == 0 ? 0 : -1;
            if (soErr) errno = soErr;
        }
        if (rc < 0) {
            lastErr = errno;
            ::close(fd);
            continue;
        }
        sock.fd = fd;
    }
    freeaddrinfo(list);
    if (sock.fd < 0) {
        // Reports the error of the last address tried.
        why("connect", lastErr);
        return Falha::Conexao;
    }

    return Falha::Nenhuma;
}

// Asks the host status on an open connection: true with the flags when the printer answered in time;
// false with `falha` set when the connection failed meanwhile (Falha::Nenhuma when it merely kept quiet).
bool perguntaEstado(int fd, int writeMs, int statusMs, Estado& estado, Falha& falha, QString* detalhe) {
    falha = Falha::Nenhuma;
    int err = 0;
    if (!escreve(fd, kPedidoEstado, writeMs, &err)) {
        if (detalhe)
            *detalhe = QStringLiteral("status request: %1").arg(QString::fromLocal8Bit(std::strerror(err)));
        falha = Falha::Escrita;
        return false;
    }
    QByteArray resposta;
    const auto limite = Clock::now() + std::chrono::milliseconds(statusMs);
    for (;;) {
        const Leitura l = le(fd, resposta, limite);
        if (l == Leitura::Dados) {
            // The whole accumulated buffer is parsed again on each read, since the status strings
            // may arrive split across several reads.
            if (InterpretaEstado(resposta, estado)) return true;
            continue;
        }
        // Silence within `statusMs` returns false with `falha` still Falha::Nenhuma: the printer
        // is silent, not unreachable.
        if (l == Leitura::Tempo) return false;
        // The printer closed or dropped the connection.
        if (detalhe)
            *detalhe =
                QStringLiteral("status: %1")
                    .arg(QString::fromLocal8Bit(std::strerror(l == Leitura::Fim ? ECONNRESET : errno)));
        // A close by the printer is reported as ECONNRESET; either way it counts as a failed
        // write.
        falha = Falha::Escrita;
        return false;
    }
}

}  // namespace

Falha Envia(const Endereco& destino, const QByteArray& dados, QString* detalhe, QString* motivo) {
    // Time-outs are read from the settings on every call, so a change applies to the next job.
    const int connectMs = Settings::intValue(QStringLiteral("printer/connect_timeout_ms"), 3000);
    const int writeMs = Settings::intValue(QStringLiteral("printer/write_timeout_ms"), 5000);
    const int statusMs = Settings::intValue(QStringLiteral("printer/status_timeout_ms"), 1000);
    const int closeMs = Settings::intValue(QStringLiteral("printer/close_timeout_ms"), 5000);
    auto why = [&](const char* what, int err) {
        if (detalhe)
            *detalhe = QStringLiteral("%1: %2").arg(QString::fromLatin1(what),
                                                    QString::fromLocal8Bit(std::strerror(err)));
    };

    Fd sock;
    if (const Falha f = conecta(destino, connectMs, sock, detalhe); f != Falha::Nenhuma) return f;

    // The printer's own word first, where it answers: a printer that cannot print gets no label.
    const Resposta conhecida = respostaDe(destino);
    // A status time-out of zero or less turns the status question off altogether.
    if (statusMs > 0 && conhecida != Resposta::Silenciosa) {
        Estado estado;
        Falha falha = Falha::Nenhuma;
        const bool respondeu = perguntaEstado(sock.fd, writeMs, statusMs, estado, falha, detalhe);
        if (falha != Falha::Nenhuma) return falha;
        if (respondeu) {
            anotaResposta(destino, Resposta::Responde);
            if (!estado.Pronta()) {
                if (detalhe) *detalhe = QStringLiteral("printer status: not ready");
                if (motivo) *motivo = estado.Descricao();
                return Falha::Estado;
            }
        } else if (conhecida == Resposta::Responde) {
            // A printer that answered before and falls silent is in a fault it does not report.
            if (detalhe) *detalhe = QStringLiteral("printer status: no answer");
            if (motivo) *motivo = QStringLiteral("A impressora não respondeu!");
            return Falha::Estado;
        } else {
            // A printer silent on its first question is marked silent and, until
            // EsqueceSilenciosas, is never asked again, so its jobs go out unchecked.
            anotaResposta(destino, Resposta::Silenciosa);
        }
    }

    int err = 0;
    if (!escreve(sock.fd, dados, writeMs, &err)) {
        why("write", err);
        return Falha::Escrita;
    }
    // Everything handed over: our side ends the job, then the printer's side must end it too. Whatever the
    // printer still says meanwhile is read and dropped.
    if (::shutdown(sock.fd, SHUT_WR) < 0) {
        why("close", errno);
        return Falha::Fechamento;
    }
    const auto limite = Clock::now() + std::chrono::milliseconds(closeMs);
    QByteArray resto;
    for (;;) {
        const Leitura l = le(sock.fd, resto, limite);
        // The printer's orderly close is the only exit from this loop that counts as success.
        if (l == Leitura::Fim) break;
        if (l == Leitura::Dados) {
            // Data is dropped and reading goes on; `limite` does not restart, so a printer that
            // keeps talking still fails within `closeMs`.
            resto.clear();
            continue;
        }
        why("close", l == Leitura::Tempo ? ETIMEDOUT : errno);
        return Falha::Fechamento;
    }
    // The descriptor is taken out of `sock` before closing, so an error from close is reported and
    // the destructor does not close it again.
    const int fd = sock.fd;
    sock.fd = -1;
    // EINTR from close is not counted as a failure.
    if (::close(fd) < 0 && errno != EINTR) {
        why("close", errno);
        return Falha::Fechamento;
    }
    return Falha::Nenhuma;
}

Consulta ConsultaEstado(const Endereco& destino, Estado& estado, QString* detalhe) {
    const int connectMs = Settings::intValue(QStringLiteral("printer/connect_timeout_ms"), 3000);
    const int writeMs = Settings::intValue(QStringLiteral("printer/write_timeout_ms"), 5000);
    const int statusMs = Settings::intValue(QStringLiteral("printer/status_timeout_ms"), 1000);
    Fd sock;
    // Every connect failure, a name that does not resolve included, becomes NaoAtende.
    if (conecta(destino, connectMs, sock, detalhe) != Falha::Nenhuma) return Consulta::NaoAtende;
    Falha falha = Falha::Nenhuma;
    const bool respondeu =
        perguntaEstado(sock.fd, writeMs, statusMs > 0 ? statusMs : 1000, estado, falha, detalhe);
    if (falha != Falha::Nenhuma) return Consulta::NaoAtende;
    // Silence is returned without marking the printer silent; only an answer is recorded.
    if (!respondeu) return Consulta::Silenciosa;
    anotaResposta(destino, Resposta::Responde);
    // Nothing else goes on this connection: our side ends it and the rest of the answer is read until the
    // printer ends its side too (closing on unread bytes would reset the connection, which a printer may
    // take for a broken job).
    if (::shutdown(sock.fd, SHUT_WR) == 0) {
        const auto limite = Clock::now() + std::chrono::milliseconds(statusMs > 0 ? statusMs : 1000);
        QByteArray resto;
        while (le(sock.fd, resto, limite) == Leitura::Dados) resto.clear();
    }
    return Consulta::Respondeu;
}

}  // namespace RawTcp
