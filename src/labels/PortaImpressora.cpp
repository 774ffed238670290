/*
 * Resolves a printer port name into a generic or default printer, a TCP address, a serial or
 * parallel device, or a file in the configured folder. ResolvePortaImpressora tries these forms in
 * a fixed order and ends with the file form, which refuses anything else. PortaImpressoraAceita
 * reuses that resolution to check names. AbrePortaImpressora opens only device and file results
 * and rechecks them on the opened descriptor.
 */
#include "PortaImpressora.h"

#include "Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

QString erroTexto(int e) {
    return QString::fromLocal8Bit(std::strerror(e));
}

bool nomeDeArquivo(const QString& nome) {
    // The first character cannot be a dot, so ".", ".." and hidden names fail, and separators
    // never match.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_-][A-Za-z0-9._-]*$"));
    return re.match(nome).hasMatch();
}

// COMn and LPTn as the installation maps them.
bool dispositivo(const QString& porta, QString& caminho) {
    QString nome = porta.trimmed();
    // "\\.\COM3" and "COM3:" both reduce to "COM3".
    if (nome.startsWith(QStringLiteral("\\\\.\\"))) nome = nome.mid(4);
    if (nome.endsWith(u':')) nome.chop(1);
    static const QRegularExpression re(QStringLiteral("^(COM|LPT)([1-9][0-9]?)$"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(nome);
    if (!m.hasMatch()) return false;
    const QString tipo = m.captured(1).toUpper();
    const int n = m.captured(2).toInt();
    // Without a setting, COM1 becomes /dev/ttyS0 and LPT2 becomes /dev/lp1.
    const QString padrao =
        tipo == u"COM" ? QStringLiteral("/dev/ttyS%1").arg(n - 1) : QStringLiteral("/dev/lp%1").arg(n - 1);
    caminho = Settings::value(QStringLiteral("devices/%1%2").arg(tipo).arg(n), padrao);
    return true;
}

// A file name, or a path to a file right in the folder of file printers.
DestinoImpressora arquivo(const QString& porta) {
    DestinoImpressora d;
    const QString nome = porta.trimmed();
    const QString pasta = Settings::value(QStringLiteral("printer/file_folder")).trimmed();
    QString arquivoNome = nome;
    // A path is accepted only when it is absolute, has no backslash, and its canonical folder
    // equals the canonical file folder, so links and ".." in the folder are resolved first. Only
    // the last part is kept, and the path is rebuilt from the configured folder.
    if (nome.contains(u'/') || nome.contains(u'\\')) {
        const QFileInfo info(nome);
        const QString pastaCanonica = QDir(pasta).canonicalPath();
        if (!info.isAbsolute() || nome.contains(u'\\') || pasta.isEmpty() || pastaCanonica.isEmpty() ||
            QDir(info.absolutePath()).canonicalPath() != pastaCanonica) {
            d.motivo = QStringLiteral("a path outside the folder of file printers (printer/file_folder)");
            return d;
        }
        arquivoNome = info.fileName();
    }
    if (!nomeDeArquivo(arquivoNome)) {
        d.motivo = QStringLiteral("not a port name, a network address or a plain file name");
        return d;
    }
    if (pasta.isEmpty()) {
        d.motivo = QStringLiteral(
            "a file printer, and the installation names no folder for them "
            "(printer/file_folder)");
        return d;
    }
    d.via = DestinoImpressora::Via::Arquivo;
    d.caminho = QDir(pasta).filePath(arquivoNome);
    return d;
}

}  // namespace

DestinoImpressora ResolvePortaImpressora(const QString& porta, bool arquivoRenderizado) {
    DestinoImpressora d;
    // Network addresses are tried before devices and files, so "host:9100" never reaches them.
    // Bare PRN means the default printer only for rendered files; otherwise it becomes LPT1.
    if (porta.compare(QStringLiteral("GENERIC"), Qt::CaseInsensitive) == 0) {
        d.via = DestinoImpressora::Via::Generic;
        return d;
    }
    if (porta == u"TSPRN" || (arquivoRenderizado && porta == u"PRN")) {
        d.via = DestinoImpressora::Via::Padrao;
        return d;
    }
    if (RawTcp::Interpreta(porta, d.endereco)) {
        d.via = DestinoImpressora::Via::Tcp;
        return d;
    }
    if (porta.trimmed().isEmpty()) {
        d.motivo = QStringLiteral("no port");
        return d;
    }
    const QString nome = porta.trimmed().compare(QStringLiteral("PRN"), Qt::CaseInsensitive) == 0
                             ? QStringLiteral("LPT1")
                             : porta;
    if (dispositivo(nome, d.caminho)) {
        // A relative device setting is refused and its path cleared.
        if (!d.caminho.startsWith(u'/')) {
            d.motivo = QStringLiteral("the installation's device setting for it is not an absolute path: ") +
                       d.caminho;
            d.caminho.clear();
            return d;
        }
        d.via = DestinoImpressora::Via::Dispositivo;
        return d;
    }
    return arquivo(porta);
}

bool PortaImpressoraAceita(const QString& porta, QString* motivo) {
    const DestinoImpressora d = ResolvePortaImpressora(porta, false);
    if (motivo) *motivo = d.motivo;
    return d.via != DestinoImpressora::Via::Recusada;
}

QString MensagemPortaRecusada(const QString& porta) {
    return QStringLiteral("A porta de impressão \"") + porta +
           QStringLiteral(
               "\" não é aceita nesta estação!\rUse TSPRN, GENERIC, PRN, LPT1 a LPT99, COM1 a "
               "COM99, um endereço de rede (servidor:porta) ou o nome de um arquivo da pasta de "
               "impressão da instalação.");
}

// Returns -1 with errno set and the reason in motivo on any failure. Files are created when
// missing but never opened through a final symbolic link.
int AbrePortaImpressora(const DestinoImpressora& destino, QString* motivo) {
    const QByteArray nome = QFile::encodeName(destino.caminho);
    auto falha = [&](const QString& porque, int e) {
        if (motivo) *motivo = porque;
        errno = e;
        return -1;
    };
    const bool ehArquivo = destino.via == DestinoImpressora::Via::Arquivo;
    if (!ehArquivo && destino.via != DestinoImpressora::Via::Dispositivo)
        return falha(QStringLiteral("not a device or a file printer"), EINVAL);
    if (!ehArquivo) {
        // Refused before it is opened when it is plainly no device (opening some files has effects).
        struct stat st {};
        if (::stat(nome.constData(), &st) == 0 && !S_ISCHR(st.st_mode) && !S_ISFIFO(st.st_mode))
            return falha(destino.caminho + QStringLiteral(" is not a character device or a pipe"), ENODEV);
    }
    const int flags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (ehArquivo ? O_CREAT | O_NOFOLLOW : 0);
    int fd = -1;
    do {
        fd = ::open(nome.constData(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int e = errno;
        return falha(destino.caminho + QStringLiteral(": ") + erroTexto(e), e);
    }
    // The opened descriptor is checked again. A device must still be a character device or pipe,
    // and a file must be regular with one name before it is emptied.
    struct stat st {};
    QString porque;
    if (::fstat(fd, &st) != 0)
        porque = destino.caminho + QStringLiteral(": ") + erroTexto(errno);
    else if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))
        return fd;
    else if (!ehArquivo)
        porque = destino.caminho + QStringLiteral(" is not a character device or a pipe");
    else if (!S_ISREG(st.st_mode))
        porque = destino.caminho + QStringLiteral(" is not a regular file");
    else if (st.st_nlink != 1)
        porque = destino.caminho + QStringLiteral(" has other names (hard links)");
    else if (::ftruncate(fd, 0) != 0)
        porque = destino.caminho + QStringLiteral(": ") + erroTexto(errno);
    else
        return fd;
    ::close(fd);
    // Each refusal after opening closes the descriptor and reports EACCES.
    return falha(porque, EACCES);
}
