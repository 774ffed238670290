/*
 * Reads the first line of the weight file in the installation's folder, and deletes that file only
 * if it is unchanged since that read. LePrimeiraLinha records the file's identity in lido_.
 * RemoveLido compares that identity with the path's current state before unlinking, and clears
 * lido_ either way, so one read allows at most one removal.
 */
#include "ArquivoPeso.h"

#include "Settings.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads take two bytes more than this, so a 256-character line followed by "\r\n" still has its
// break found and stripped.
constexpr qsizetype kLinhaMaxima = 256;

long long nanossegundos(const struct stat& st) {
    return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

}  // namespace

QString ArquivoPeso::Pasta() {
    return Settings::value(QStringLiteral("devices/scale_file_folder"),
                           QDir(Settings::homeFolder()).filePath(QStringLiteral("balanca")));
}

QString ArquivoPeso::Caminho(const QString& configurado) {
    QString nome = configurado.trimmed();
    // Whichever separator comes last counts: "C:\dados\peso.txt" becomes "peso.txt". When neither
    // is present both searches give -1 and the name is kept whole.
    const qsizetype corte = std::max(nome.lastIndexOf(u'/'), nome.lastIndexOf(u'\\'));
    if (corte >= 0) nome = nome.mid(corte + 1);
    if (nome.isEmpty() || nome == u"." || nome == u"..") return {};
    return QDir(Pasta()).filePath(nome);
}

ArquivoPeso::ArquivoPeso(const QString& configurado) : caminho_(Caminho(configurado)) {}

std::optional<QString> ArquivoPeso::LePrimeiraLinha() {
    // Cleared first, so a failed read leaves nothing for RemoveLido to delete.
    lido_.reset();
    if (caminho_.isEmpty()) return std::nullopt;
    const QByteArray nome = QFile::encodeName(caminho_);
    // O_NOFOLLOW refuses a symbolic link as the last component, and O_NONBLOCK keeps a FIFO at
    // that name from blocking the open.
    const int fd = ::open(nome.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    QByteArray dados;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        dados.resize(kLinhaMaxima + 2);
        qsizetype lidos = 0;
        while (lidos < dados.size()) {
            const ssize_t n = ::read(fd, dados.data() + lidos, static_cast<size_t>(dados.size() - lidos));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            lidos += n;
        }
        dados.truncate(lidos);
        // Set only for a regular file, even an empty one. The identity comes from fstat on the
        // descriptor actually read, not from the path.
        lido_ = Identidade{st.st_dev, st.st_ino, st.st_size, nanossegundos(st)};
    }
    ::close(fd);
    if (!lido_) return std::nullopt;
    const qsizetype fim = dados.indexOf('\n');
    if (fim >= 0) dados.truncate(fim);
    if (dados.endsWith('\r')) dados.chop(1);
    if (dados.size() > kLinhaMaxima) dados.truncate(kLinhaMaxima);
    return QString::fromLatin1(dados);
}

bool ArquivoPeso::RemoveLido() {
    if (!lido_) return false;
    const Identidade lido = *lido_;
    lido_.reset();
    const QByteArray nome = QFile::encodeName(caminho_);
    struct stat st {};
    // lstat, so a link now at the name is not followed and does not match.
    if (::lstat(nome.constData(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (!(Identidade{st.st_dev, st.st_ino, st.st_size, nanossegundos(st)} == lido)) return false;
    return ::unlink(nome.constData()) == 0;
}
