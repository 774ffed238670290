/*
 * Gives each effective user a private temporary root under the system temp folder, "zorva-<uid>",
 * or a folder made by mkdtemp when another user owns that name. Pasta resolves the root and a
 * sub-folder under one mutex, and garante checks or repairs each one. Grava replaces a file
 * through an exclusive temporary file, fsync and rename. Le reads only regular files of this user
 * without following links.
 */
#include "ArquivosPrivados.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

Q_LOGGING_CATEGORY(lcArquivosPrivados, "zorva.arquivos")

namespace ArquivosPrivados {

namespace {

// Pasta holds this lock, so threads of this process do not race over substituta or over checking
// and repairing the same folder.
std::mutex& trava() {
    static std::mutex m;
    return m;
}

// The folder used instead of the fixed name when another user holds that name.
QString& substituta() {
    // Kept between calls and tried before the fixed name; cleared once it no longer passes
    // garante.
    static QString s;
    return s;
}

QString erroTexto() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

enum class Estado { Pronta, Alheia, Falha };

// Makes `caminho` a private folder of this user: made when missing, put right when it is ours but not
// private, refused when it is someone else's.
Estado garante(const QString& caminho) {
    // Up to four passes, each starting with lstat so a link is seen as itself. A missing name is
    // created 0700; a folder open to others is renamed aside; a link or file is unlinked; each
    // step is checked again on the next pass. E.g. a world-writable folder: pass 1 renames it,
    // pass 2 creates it, pass 3 returns Pronta. Four passes without result give Falha.
    const QByteArray c = QFile::encodeName(caminho);
    for (int tentativa = 0; tentativa < 4; ++tentativa) {
        struct stat st {};
        if (::lstat(c.constData(), &st) != 0) {
            if (errno != ENOENT) {
                qCWarning(lcArquivosPrivados).noquote() << "cannot inspect" << caminho << ":" << erroTexto();
                return Estado::Falha;
            }
            if (::mkdir(c.constData(), 0700) != 0 && errno != EEXIST) {
                qCWarning(lcArquivosPrivados).noquote() << "cannot create" << caminho << ":" << erroTexto();
                return Estado::Falha;
            }
            continue;  // checked again: something may have taken the name first
        }
        if (st.st_uid != ::geteuid()) return Estado::Alheia;
        if (S_ISDIR(st.st_mode) && (st.st_mode & 077) == 0) {
            // A private folder lacking owner bits (e.g. mode 0500) is set to 0700; a failing chmod
            // gives Falha.
            if ((st.st_mode & 0700) != 0700 && ::chmod(c.constData(), 0700) != 0) return Estado::Falha;
            return Estado::Pronta;
        }
        if (S_ISDIR(st.st_mode)) {
            // Ours, but others could write into it: what it holds may have been planted. Put aside whole.
            const QString aparte =
                caminho +
                QStringLiteral(".aparte-%1-%2").arg(::getpid()).arg(QDateTime::currentMSecsSinceEpoch());
            qCWarning(lcArquivosPrivados).noquote()
                << caminho
                << QStringLiteral("was open to other users (mode %1); put aside as")
                       .arg(QString::number(st.st_mode & 07777, 8))
                << aparte;
            if (::rename(c.constData(), QFile::encodeName(aparte).constData()) != 0) {
                qCWarning(lcArquivosPrivados).noquote() << "cannot put" << caminho << "aside:" << erroTexto();
                return Estado::Falha;
            }
            continue;
        }
        // A link or a file of ours where the folder should be: the entry goes, never what it points to.
        qCWarning(lcArquivosPrivados).noquote() << caminho << "was not a folder; removed";
        if (::unlink(c.constData()) != 0) {
            qCWarning(lcArquivosPrivados).noquote() << "cannot remove" << caminho << ":" << erroTexto();
            return Estado::Falha;
        }
    }
    return Estado::Falha;
}

QString raiz() {
    const QString base = QDir::tempPath();
    const QString fixa = QDir(base).filePath(QStringLiteral("zorva-%1").arg(::geteuid()));
    QString& outra = substituta();
    if (!outra.isEmpty()) {
        if (garante(outra) == Estado::Pronta) return outra;
        outra.clear();
    }
    switch (garante(fixa)) {
        case Estado::Pronta:
            return fixa;
        case Estado::Falha:
            return {};
        case Estado::Alheia:
            break;
    }
    // mkdtemp replaces the X's with a unique suffix and creates the folder 0700.
    QByteArray modelo = QFile::encodeName(fixa + QStringLiteral("-XXXXXX"));
    if (!::mkdtemp(modelo.data())) {
        qCWarning(lcArquivosPrivados).noquote()
            << "cannot create a private folder in" << base << ":" << erroTexto();
        return {};
    }
    outra = QFile::decodeName(modelo);
    qCWarning(lcArquivosPrivados).noquote() << fixa << "belongs to another user; this station uses" << outra;
    return outra;
}

}  // namespace

QString Pasta(const QString& sub) {
    const std::lock_guard<std::mutex> bloqueio(trava());
    const QString r = raiz();
    // An empty sub returns the root itself; an empty result always means no usable folder.
    if (r.isEmpty() || sub.isEmpty()) return r;
    const QString pasta = QDir(r).filePath(sub);
    // The sub-folder goes through the same checks as the root.
    return garante(pasta) == Estado::Pronta ? pasta : QString();
}

QString PastaTrabalho() {
    return Pasta(QStringLiteral("CORVALTA"));
}

int CriaExclusivo(const QString& caminho) {
    const QByteArray c = QFile::encodeName(caminho);
    int fd = -1;
    do {
        // O_EXCL fails when the name exists and O_NOFOLLOW refuses a link; on -1, errno tells why,
        // and the caller owns and closes the descriptor.
        fd = ::open(c.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool Grava(const QString& caminho, const QByteArray& dados) {
    const QFileInfo info(caminho);
    // The temporary name ".<name>.<pid>-<n>" is in the target's folder so rename stays on one file
    // system; only EEXIST moves on to the next n, up to 100.
    for (int tentativa = 0; tentativa < 100; ++tentativa) {
        const QString temporario = info.dir().filePath(
            QStringLiteral(".%1.%2-%3").arg(info.fileName()).arg(::getpid()).arg(tentativa));
        const int fd = CriaExclusivo(temporario);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        const QByteArray t = QFile::encodeName(temporario);
        qsizetype feito = 0;
        bool ok = true;
        // Partial writes continue from where they stopped; a write returning 0 ends the loop as a
        // failure.
        while (ok && feito < dados.size()) {
            const ssize_t n =
                ::write(fd, dados.constData() + feito, static_cast<size_t>(dados.size() - feito));
            if (n > 0)
                feito += n;
            else if (n < 0 && errno == EINTR)
                continue;
            else
                ok = false;
        }
        // The data is flushed before the rename, so the target holds either its old content or the
        // complete new one; on failure the temporary file is removed and the target is untouched.
        ok = ::fsync(fd) == 0 && ok;
        ok = ::close(fd) == 0 && ok;
        ok = ok && ::rename(t.constData(), QFile::encodeName(caminho).constData()) == 0;
        if (!ok) ::unlink(t.constData());
        return ok;
    }
    return false;
}

std::optional<QByteArray> Le(const QString& caminho) {
    int fd = -1;
    do {
        // O_NONBLOCK keeps a FIFO from blocking the open; fstat then rejects anything not a
        // regular file owned by this user.
        fd = ::open(QFile::encodeName(caminho).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        return std::nullopt;
    }
    QByteArray dados;
    char buf[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            dados.append(buf, n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            if (n < 0) {
                ::close(fd);
                return std::nullopt;
            }
            break;
        }
    }
    ::close(fd);
    // An empty file gives an empty array, not nullopt.
    return dados;
}

}  // namespace ArquivosPrivados
