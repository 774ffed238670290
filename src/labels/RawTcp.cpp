#include "RawTcp.h"

#include "Settings.h"

#include <QRegularExpression>

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fcntl.h>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace RawTcp {

namespace {

using Clock = std::chrono::steady_clock;

int remainingMs(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

bool Interpreta(const QString& texto, Endereco& endereco) {
    static const QRegularExpression re(
        QStringLiteral(
            "^(?:tcp://)?(\\[[0-9A-Fa-f:.]+\\]|[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?):([0-9]{1,5})$"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(texto.trimmed());
    if (!m.hasMatch()) return false;
    const int porta = m.captured(3).toInt();
    if (porta < 1 || porta > 65535) return false;
    QString host = m.captured(1);
    if (host.startsWith(u'[')) host = host.mid(1, host.size() - 2);
    endereco.host = host;
    endereco.porta = static_cast<quint16>(porta);
    return true;
}

Falha Envia(const Endereco& destino, const QByteArray& dados, QString* detalhe) {
    const int connectMs = Settings::intValue(QStringLiteral("printer/connect_timeout_ms"), 3000);
    const int writeMs = Settings::intValue(QStringLiteral("printer/write_timeout_ms"), 5000);
    auto why = [&](const char* what, int err) {
        if (detalhe)
            *detalhe = QStringLiteral("%1: %2").arg(QString::fromLatin1(what),
                                                    QString::fromLocal8Bit(std::strerror(err)));
    };

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const QByteArray host = destino.host.toUtf8();
    const QByteArray service = QByteArray::number(destino.porta);
    if (getaddrinfo(host.constData(), service.constData(), &hints, &list) != 0 || !list) {
        if (detalhe) *detalhe = QStringLiteral("cannot resolve %1").arg(destino.host);
        return Falha::Nome;
    }
    Fd sock;
    int lastErr = 0;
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
        why("connect", lastErr);
        return Falha::Conexao;
    }

    const auto writeDeadline = Clock::now() + std::chrono::milliseconds(writeMs);
    qsizetype sent = 0;
    while (sent < dados.size()) {
        const ssize_t n =
            ::send(sock.fd, dados.constData() + sent, static_cast<size_t>(dados.size() - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            pollfd p{sock.fd, POLLOUT, 0};
            const int left = remainingMs(writeDeadline);
            if (left == 0 || ::poll(&p, 1, left) == 0) {
                why("write", ETIMEDOUT);
                return Falha::Escrita;
            }
            if (p.revents & (POLLERR | POLLHUP)) {
                int soErr = 0;
                socklen_t len = sizeof soErr;
                ::getsockopt(sock.fd, SOL_SOCKET, SO_ERROR, &soErr, &len);
                why("write", soErr ? soErr : EPIPE);
                return Falha::Escrita;
            }
            continue;
        }
        why("write", errno);
        return Falha::Escrita;
    }
    // Everything handed over: end the job. A peer that reset the connection meanwhile shows up here.
    if (::shutdown(sock.fd, SHUT_WR) < 0) {
        why("close", errno);
        return Falha::Fechamento;
    }
    int soErr = 0;
    socklen_t len = sizeof soErr;
    ::getsockopt(sock.fd, SOL_SOCKET, SO_ERROR, &soErr, &len);
    if (soErr) {
        why("close", soErr);
        return Falha::Fechamento;
    }
    const int fd = sock.fd;
    sock.fd = -1;
    if (::close(fd) < 0) {
        why("close", errno);
        return Falha::Fechamento;
    }
    return Falha::Nenhuma;
}

}  // namespace RawTcp
