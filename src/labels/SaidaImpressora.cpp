/*
 * Moves rendered label bytes to a printer and records how the last send went. Each sender resolves
 * the port name with ResolvePortaImpressora and dispatches on the destination kind: spooler queues
 * through Spooler, raw network printers through RawTcp, or devices and files through
 * SaidaDispositivo, which writes without blocking and with a time-out. EnviarParaPorta throws
 * FalhaImpressao, EnviarArquivoPorta and EnviarArquivoSpooler report through an ExibidorMensagens
 * and a return value, and EnviarDadosPorta returns a FalhaEnvioPorta with an optional reason. The
 * public wrappers store each outcome in a mutex-guarded SituacaoImpressora record. PORT.INI in the
 * private working folder holds a chosen port.
 */
#include "SaidaImpressora.h"

#include "ArquivosPrivados.h"
#include "PortaImpressora.h"
#include "RawTcp.h"
#include "Settings.h"
#include "Spooler.h"

#include <cups/ipp.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTextStream>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

Q_LOGGING_CATEGORY(lcSaidaImpressora, "zorva.impressora")

namespace {

// Appended after the data by the text and file senders (except the Generic queue path);
// EnviarDadosPorta sends its bytes without it.
const QByteArray kFimLinha("\r\n");
// Job name of raw spooler jobs; EnviarArquivoSpooler names its job after the file instead.
const QString kDocumento = QStringLiteral("Spooler Document Name");

using Via = DestinoImpressora::Via;

// The destination of a port name; a refused one is logged with the reason.
DestinoImpressora destino(const QString& porta, bool arquivoRenderizado) {
    // The file senders and EnviarDadosPorta pass true, and EnviarParaPorta passes false; what the
    // flag changes is decided inside ResolvePortaImpressora.
    DestinoImpressora d = ResolvePortaImpressora(porta, arquivoRenderizado);
    if (d.via == Via::Recusada)
        qCWarning(lcSaidaImpressora).noquote() << "printer port" << porta << "refused:" << d.motivo;
    return d;
}

QString abrirConexao(const QString& porta) {
    return QStringLiteral("Problemas ao abrir conexão com a porta ") + porta +
           QStringLiteral(" da impressora !");
}

// Writing a label to a file or a device (COMn, LPTn, a device path). A printer that is offline does not
// drain its port, so nothing here may block: the device is opened non-blocking (and without waiting for a
// serial line's carrier), and the write gives up when the device has accepted nothing for
// printer/write_timeout_ms, the time-out of network printers. Regular files behave as plain files.
enum class FalhaDispositivo { Nenhuma, Abertura, Escrita, Fechamento };

using Relogio = std::chrono::steady_clock;

class SaidaDispositivo {
public:
    // The time-out is read once per object from printer/write_timeout_ms, defaulting to 5000 ms.
    SaidaDispositivo()
        : espera_(std::chrono::milliseconds(
              Settings::intValue(QStringLiteral("printer/write_timeout_ms"), 5000))) {}
    // An object dropped while still open discards queued output before closing, so destruction
    // never waits for a device to drain.
    ~SaidaDispositivo() {
        if (fd_ >= 0) descartarEFechar();
    }
    SaidaDispositivo(const SaidaDispositivo&) = delete;
    SaidaDispositivo& operator=(const SaidaDispositivo&) = delete;

    // On a terminal OPOST is cleared only when it is set, so a CRLF in the label reaches the
    // printer as two bytes and not translated; the result of tcsetattr is not checked.
    bool Abrir(const DestinoImpressora& destino) {
        QString motivo;
        fd_ = AbrePortaImpressora(destino, &motivo);
        if (fd_ < 0) {
            qCWarning(lcSaidaImpressora).noquote() << "printer port not opened:" << motivo;
            return false;
        }
        terminal_ = ::isatty(fd_) == 1;
        if (terminal_) {
            // The label's bytes go out as they are: no line-end translation by the terminal layer.
            termios t{};
            if (::tcgetattr(fd_, &t) == 0 && (t.c_oflag & OPOST)) {
                t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
                ::tcsetattr(fd_, TCSANOW, &t);
            }
        }
        return true;
    }

    // Everything written, and on a terminal also sent on; false when the device stopped taking data.
    bool Escrever(const QByteArray& dados) {
        // The deadline restarts after every accepted chunk, so a slow printer that keeps taking
        // data is never cut off; with the default 5000 ms the write fails only after 5 s with no
        // byte accepted. A zero write and EAGAIN both fall through to poll with the time left.
        qsizetype feito = 0;
        auto limite = Relogio::now() + espera_;
        bool prontoSemProgresso = false;
        while (feito < dados.size()) {
            const ssize_t n =
                ::write(fd_, dados.constData() + feito, static_cast<size_t>(dados.size() - feito));
            if (n > 0) {
                feito += n;
                limite = Relogio::now() + espera_;
                prontoSemProgresso = false;
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
            const int resta = restante(limite);
            if (resta == 0) return false;
            // A driver that cannot wait reports "writable" at once while refusing data: do not spin on it.
            if (prontoSemProgresso) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            pollfd p{fd_, POLLOUT, 0};
            const int r = ::poll(&p, 1, resta);
            if (r < 0 && errno != EINTR) return false;
            if (r > 0 && (p.revents & (POLLERR | POLLNVAL))) return false;
            // Set when poll reported the device writable; if the next write still takes nothing,
            // the loop sleeps 5 ms before polling again.
            prontoSemProgresso = r > 0;
        }
        return !terminal_ || aguardarEnvio();
    }

    // After a failed write whatever is still queued for the device is dropped first, so that closing a
    // terminal does not wait for it to drain.
    bool Fechar(bool descartar) {
        // fd_ is set to -1 before close, so the destructor never closes the descriptor twice;
        // EINTR counts as closed.
        if (descartar) return descartarEFechar();
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0 || errno == EINTR;
    }

private:
    // Milliseconds left until the deadline, clamped to 0 so poll never gets a negative wait.
    static int restante(Relogio::time_point limite) {
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(limite - Relogio::now()).count();
        return ms > 0 ? static_cast<int>(ms) : 0;
    }

    // The terminal's output queue empties, or stops shrinking for the time-out.
    bool aguardarEnvio() {
        int pendente = 0;
        int antes = -1;
        auto limite = Relogio::now() + espera_;
        while (::ioctl(fd_, TIOCOUTQ, &pendente) == 0 && pendente > 0) {
            if (pendente != antes) {
                antes = pendente;
                limite = Relogio::now() + espera_;
            } else if (restante(limite) == 0) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    bool descartarEFechar() {
        // TCOFLUSH drops output still queued in the terminal, so the close that follows does not
        // wait for it.
        if (terminal_) ::tcflush(fd_, TCOFLUSH);
        return Fechar(false);
    }

    std::chrono::milliseconds espera_;
    int fd_ = -1;
    bool terminal_ = false;
};

// A failed write outranks the close result, and after a failed write the close discards pending
// output first.
FalhaDispositivo escreverDispositivo(const DestinoImpressora& destino, const QByteArray& dados) {
    SaidaDispositivo saida;
    if (!saida.Abrir(destino)) return FalhaDispositivo::Abertura;
    const bool escrito = saida.Escrever(dados);
    const bool fechado = saida.Fechar(!escrito);
    if (!escrito) return FalhaDispositivo::Escrita;
    return fechado ? FalhaDispositivo::Nenhuma : FalhaDispositivo::Fechamento;
}

// The operator's short words for a network printer's failure.
QString motivoTcp(RawTcp::Falha falha, const QString& estado) {
    switch (falha) {
        case RawTcp::Falha::Nenhuma:
            return {};
        case RawTcp::Falha::Nome:
        case RawTcp::Falha::Conexao:
            return QStringLiteral("A impressora não atende!");
        case RawTcp::Falha::Estado:
            // For a state failure the printer's own state text is the reason, passed on as RawTcp
            // gave it.
            return estado;
        case RawTcp::Falha::Escrita:
            return QStringLiteral("A impressora não recebeu a etiqueta!");
        case RawTcp::Falha::Fechamento:
            return QStringLiteral("A impressora não confirmou a etiqueta!");
    }
    return {};
}

// Function-local statics are built on first use; every read or write of the record goes through
// this lock.
std::mutex& mutexSituacao() {
    static std::mutex m;
    return m;
}
SituacaoImpressora::Situacao& situacao() {
    static SituacaoImpressora::Situacao s;
    return s;
}

}  // namespace

namespace SituacaoImpressora {
void Registra(const QString& porta, bool falhou, const QString& motivo) {
    std::lock_guard<std::mutex> l(mutexSituacao());
    // The reason is kept only for a failure, so a success always clears the previous reason.
    situacao() = Situacao{porta, falhou, falhou ? motivo : QString()};
}
Situacao Ultima() {
    std::lock_guard<std::mutex> l(mutexSituacao());
    // Returns a copy taken under the lock, so the caller can read it while others update the
    // record.
    return situacao();
}
void Esquece() {
    std::lock_guard<std::mutex> l(mutexSituacao());
    situacao() = Situacao{};
}
}  // namespace SituacaoImpressora

// Takes the first queue, in list order, whose name contains the fragment regardless of case, or
// else the default queue; with neither nothing is sent. The send's result is not returned, so
// callers see no failure from this path.
void ImprimirSpoolerRaw(const QString& nomeImpressora, const QByteArray& dados) {
    QString alvo;
    const QString fragmento = nomeImpressora.toUpper();
    for (const QString& p : Spooler::Impressoras()) {
        if (p.toUpper().contains(fragmento)) {
            alvo = p;
            break;
        }
    }
    if (alvo.isEmpty()) alvo = Spooler::ImpressoraPadrao();
    if (alvo.isEmpty()) return;
    Spooler::EnviarRaw(alvo, dados, kDocumento);
}

namespace {

void enviarParaPorta(const QString& dados, const QString& porta) {
    // Blank text sends nothing and throws nothing; EnviarParaPorta then leaves the status record
    // unchanged.
    if (dados.trimmed().isEmpty()) return;
    const QByteArray bytes = dados.toUtf8();
    const DestinoImpressora d = destino(porta, false);
    switch (d.via) {
        case Via::Generic:
            ImprimirSpoolerRaw(QStringLiteral("Generic"), bytes);
            return;
        case Via::Padrao: {
            const QString padrao = Spooler::ImpressoraPadrao();
            if (padrao.isEmpty() ||
                Spooler::EnviarRaw(padrao, bytes + kFimLinha, kDocumento).falha != Spooler::Etapa::Nenhuma)
                throw FalhaImpressao(abrirConexao(porta));
            return;
        }
        case Via::Tcp: {
            QString detalhe, estado;
            const RawTcp::Falha falha = RawTcp::Envia(d.endereco, bytes + kFimLinha, &detalhe, &estado);
            if (falha != RawTcp::Falha::Nenhuma) {
                qWarning("label to %s not printed: %s", qPrintable(porta), qPrintable(detalhe));
                throw FalhaImpressao(abrirConexao(porta) + u'\r' + motivoTcp(falha, estado));
            }
            return;
        }
        case Via::Dispositivo:
        case Via::Arquivo:
            if (escreverDispositivo(d, bytes + kFimLinha) != FalhaDispositivo::Nenhuma)
                throw FalhaImpressao(abrirConexao(porta));
            return;
        case Via::Recusada:
            throw FalhaImpressao(abrirConexao(porta));
    }
}

// Returns true when the send failed and a message was shown. A file that does not exist returns
// true with no message, and an empty file returns false without sending.
bool enviarArquivoPorta(const QString& arquivo, const QString& porta, ExibidorMensagens& exibidor) {
    bool disparaSomErro = false;
    auto mostra = [&](const QString& texto) {
        exibidor.MostrarMensagem(texto, 20, true);
        disparaSomErro = true;
    };
    if (!QFile::exists(arquivo)) return true;

    QFile in(arquivo);
    if (!in.open(QIODevice::ReadOnly)) {
        mostra(QStringLiteral("Problemas ao acessar o arquivo de impressão \"") + arquivo +
               QStringLiteral("\"!"));
        return disparaSomErro;
    }
    QByteArray texto;
    while (!in.atEnd()) {
        QByteArray linha = in.readLine();
        if (linha.isEmpty() && in.error() != QFileDevice::NoError) {
            mostra(QStringLiteral("Problemas ao ler o arquivo de impressão \"") + arquivo +
                   QStringLiteral("\"!"));
            return disparaSomErro;
        }
        while (linha.endsWith('\n') || linha.endsWith('\r')) linha.chop(1);
        texto += linha;
    }
    in.close();
    if (texto.isEmpty()) return disparaSomErro;

    const DestinoImpressora d = destino(porta, true);
    switch (d.via) {
        case Via::Generic:
            // Here the port name itself is the queue fragment, whereas the text sender looks for a
            // queue named like "Generic".
            ImprimirSpoolerRaw(porta, texto);
            break;
        case Via::Padrao: {
            const QString padrao = Spooler::ImpressoraPadrao();
            if (padrao.isEmpty()) {
                mostra(QStringLiteral("Problemas ao abrir a porta ") + porta +
                       QStringLiteral(" da impressora !"));
                break;
            }
            switch (Spooler::EnviarRaw(padrao, texto + kFimLinha, kDocumento).falha) {
                case Spooler::Etapa::Nenhuma:
                    break;
                case Spooler::Etapa::Impressora:
                case Spooler::Etapa::Adicionar:
                    mostra(QStringLiteral("Problemas ao abrir a porta ") + porta +
                           QStringLiteral(" da impressora !"));
                    break;
                case Spooler::Etapa::Transferir:
                    mostra(QStringLiteral("Problemas ao enviar dados para a impressora !"));
                    break;
                case Spooler::Etapa::Escalonar:
                    mostra(QStringLiteral("Problemas ao fechar a conexão com a impressora !"));
                    break;
            }
            break;
        }
        case Via::Tcp: {
            QString detalhe, motivo;
            const RawTcp::Falha falha = RawTcp::Envia(d.endereco, texto + kFimLinha, &detalhe, &motivo);
            if (falha != RawTcp::Falha::Nenhuma)
                qWarning("label to %s not printed: %s", qPrintable(porta), qPrintable(detalhe));
            switch (falha) {
                case RawTcp::Falha::Nenhuma:
                    break;
                case RawTcp::Falha::Nome:
                    mostra(abrirConexao(porta));
                    break;
                case RawTcp::Falha::Conexao:
                    mostra(QStringLiteral("Problemas ao abrir a porta ") + porta +
                           QStringLiteral(" da impressora !"));
                    break;
                case RawTcp::Falha::Escrita:
                    mostra(QStringLiteral("Problemas ao enviar dados para a impressora !"));
                    break;
                case RawTcp::Falha::Estado:
                    mostra(QStringLiteral("Problemas ao enviar dados para a impressora !\r") +
                           motivoTcp(falha, motivo));
                    break;
                case RawTcp::Falha::Fechamento:
                    mostra(QStringLiteral("Problemas ao fechar a conexão com a impressora !"));
                    break;
            }
            break;
        }
        case Via::Recusada:
            // A name that leads to no printer: refused before anything is opened.
            mostra(abrirConexao(porta));
            break;
        case Via::Dispositivo:
        case Via::Arquivo: {
            switch (escreverDispositivo(d, texto + kFimLinha)) {
                case FalhaDispositivo::Nenhuma:
                    break;
                case FalhaDispositivo::Abertura:
                    mostra(QStringLiteral("Problemas ao abrir a porta ") + porta +
                           QStringLiteral(" da impressora !"));
                    break;
                case FalhaDispositivo::Escrita:
                    mostra(QStringLiteral("Problemas ao enviar dados para a impressora !"));
                    break;
                case FalhaDispositivo::Fechamento:
                    mostra(QStringLiteral("Problemas ao fechar a conexão com a impressora !"));
                    break;
            }
            break;
        }
    }
    return disparaSomErro;
}

quint32 enviarArquivoSpooler(const QString& arquivo, const QString& impressora, ExibidorMensagens& exibidor) {
    // Returns 0 on success, otherwise the stage's error code or 1 when that code is 0, so a
    // failure is never 0. A missing printer reports the IPP not-found status and an unreadable
    // file reports the QFile error code.
    const QString nome = impressora.isEmpty() ? Spooler::ImpressoraPadrao() : impressora;
    auto codigo = [](int c) { return QStringLiteral("\r\rCódigo Técnico do Erro => ") + QString::number(c); };
    QByteArray dados;
    QFile in(arquivo);
    const bool legivel = in.open(QIODevice::ReadOnly);
    if (legivel) dados = in.readAll();
    Spooler::Resultado r;
    if (nome.isEmpty()) {
        r.falha = Spooler::Etapa::Impressora;
        r.codigo = static_cast<int>(IPP_STATUS_ERROR_NOT_FOUND);
    } else if (!legivel) {
        // Without the file there is nothing to copy into the job.
        r.falha = Spooler::Etapa::Transferir;
        r.codigo = static_cast<int>(in.error());
    } else {
        r = Spooler::EnviarRaw(nome, dados, QFileInfo(arquivo).fileName());
    }
    switch (r.falha) {
        case Spooler::Etapa::Nenhuma:
            return 0;
        case Spooler::Etapa::Impressora:
            exibidor.MostrarMensagem(QStringLiteral("Impressora Padrão não localizada !\rCaso não exista "
                                                    "impressora Padrão Instale uma ou use "
                                                    "impressão diretamente para porta da Impressora "
                                                    "selecionando por exemplo a porta \"LPT1\"!"),
                                     9, true);
            break;
        case Spooler::Etapa::Adicionar:
            exibidor.MostrarMensagem(
                QStringLiteral("Problemas ao adicionar a impressão na fila de Impressão!") + codigo(r.codigo),
                9, true);
            break;
        case Spooler::Etapa::Transferir:
            exibidor.MostrarMensagem(
                QStringLiteral("Problemas ao transferir dados da impressão para fila de Impressão!") +
                    codigo(r.codigo),
                9, true);
            break;
        case Spooler::Etapa::Escalonar:
            exibidor.MostrarMensagem(
                QStringLiteral("Problemas ao escalonar impressão na fila de Impressão!") + codigo(r.codigo),
                9, true);
            break;
    }
    return static_cast<quint32>(r.codigo ? r.codigo : 1);
}

// Passes a sender's messages on and keeps the last, the reason of a failure.
class Testemunha final : public ExibidorMensagens {
public:
    explicit Testemunha(ExibidorMensagens& destino) : destino_(destino) {}
    // Keeps the text before passing it on, so the wrapper can record the failure's reason while
    // the operator still sees the message.
    void MostrarMensagem(const QString& texto, int tamanhoFonte, bool somErro) override {
        ultima = texto;
        destino_.MostrarMensagem(texto, tamanhoFonte, somErro);
    }
    // Stays empty when nothing was shown, which gives an empty reason for a success.
    QString ultima;

private:
    ExibidorMensagens& destino_;
};

// The operator's reason of a failure: the last line of what was shown.
QString motivoDe(const QString& mensagem) {
    const QString m = mensagem.trimmed();
    // Takes the text after the last CR, e.g. "Problemas ao abrir...\rA impressora não atende!"
    // gives "A impressora não atende!"; with no CR, lastIndexOf gives -1 and the whole trimmed
    // text is kept.
    return m.mid(m.lastIndexOf(u'\r') + 1).trimmed();
}

}  // namespace

void EnviarParaPorta(const QString& dados, const QString& porta) {
    try {
        enviarParaPorta(dados, porta);
    } catch (const FalhaImpressao& f) {
        // The failure is recorded with the last line of the exception text and then rethrown to
        // the caller unchanged.
        SituacaoImpressora::Registra(porta, true, motivoDe(QString::fromUtf8(f.what())));
        throw;
    }
    if (!dados.trimmed().isEmpty()) SituacaoImpressora::Registra(porta, false);
}

bool EnviarArquivoPorta(const QString& arquivo, const QString& porta, ExibidorMensagens& exibidor) {
    Testemunha t(exibidor);
    const bool falhou = enviarArquivoPorta(arquivo, porta, t);
    // Both success and failure are recorded under the port name.
    SituacaoImpressora::Registra(porta, falhou, motivoDe(t.ultima));
    return falhou;
}

quint32 EnviarArquivoSpooler(const QString& arquivo, const QString& impressora, ExibidorMensagens& exibidor) {
    Testemunha t(exibidor);
    const quint32 codigo = enviarArquivoSpooler(arquivo, impressora, t);
    // With no printer named, the record is stored under "spooler".
    SituacaoImpressora::Registra(impressora.isEmpty() ? QStringLiteral("spooler") : impressora, codigo != 0,
                                 motivoDe(t.ultima));
    return codigo;
}

// Sends the bytes exactly as given, with no CRLF added; motivo may be null, in which case only the
// result is returned. The Generic kind looks for a queue containing "GENERIC" and falls back to
// the default queue.
FalhaEnvioPorta EnviarDadosPorta(const QByteArray& dados, const QString& porta, QString* motivo) {
    auto falha = [motivo](FalhaEnvioPorta f, const QString& texto) {
        if (motivo) *motivo = texto;
        return f;
    };
    const QString naoEnviado = QStringLiteral("Problemas ao enviar dados para a impressora");
    const DestinoImpressora d = destino(porta, true);
    switch (d.via) {
        case Via::Generic:
        case Via::Padrao: {
            QString alvo;
            if (d.via == Via::Generic)
                for (const QString& p : Spooler::Impressoras())
                    if (p.toUpper().contains(QStringLiteral("GENERIC"))) {
                        alvo = p;
                        break;
                    }
            if (alvo.isEmpty()) alvo = Spooler::ImpressoraPadrao();
            if (alvo.isEmpty()) return falha(FalhaEnvioPorta::Abertura, abrirConexao(porta));
            const Spooler::Resultado r = Spooler::EnviarRaw(alvo, dados, kDocumento);
            if (r.falha == Spooler::Etapa::Impressora)
                return falha(FalhaEnvioPorta::Abertura, abrirConexao(porta));
            if (r.falha != Spooler::Etapa::Nenhuma) return falha(FalhaEnvioPorta::Escrita, naoEnviado);
            return FalhaEnvioPorta::Nenhuma;
        }
        case Via::Tcp: {
            QString detalhe, estado;
            const RawTcp::Falha f = RawTcp::Envia(d.endereco, dados, &detalhe, &estado);
            if (f == RawTcp::Falha::Nenhuma) return FalhaEnvioPorta::Nenhuma;
            qCWarning(lcSaidaImpressora).noquote() << "data to" << porta << "not sent:" << detalhe;
            if (f == RawTcp::Falha::Nome || f == RawTcp::Falha::Conexao)
                return falha(FalhaEnvioPorta::Abertura, motivoTcp(f, estado));
            if (f == RawTcp::Falha::Estado) return falha(FalhaEnvioPorta::Escrita, estado);
            return falha(FalhaEnvioPorta::Escrita, naoEnviado);
        }
        case Via::Dispositivo:
        case Via::Arquivo:
            switch (escreverDispositivo(d, dados)) {
                case FalhaDispositivo::Nenhuma:
                    return FalhaEnvioPorta::Nenhuma;
                case FalhaDispositivo::Abertura:
                    return falha(FalhaEnvioPorta::Abertura, abrirConexao(porta));
                case FalhaDispositivo::Escrita:
                case FalhaDispositivo::Fechamento:
                    return falha(FalhaEnvioPorta::Escrita, naoEnviado);
            }
            break;
        case Via::Recusada:
            break;
    }
    // Refused ports, and device cases not handled above, end here as an opening failure.
    return falha(FalhaEnvioPorta::Abertura, abrirConexao(porta));
}

QString CaminhoPortaImpressaoIni() {
    const QString pasta = ArquivosPrivados::PastaTrabalho();
    // Empty when the working folder is not available; the reader and the writer both treat that as
    // no file.
    return pasta.isEmpty() ? QString() : QDir(pasta).filePath(QStringLiteral("PORT.INI"));
}

QString LePortaImpressaoIni() {
    const QString caminho = CaminhoPortaImpressaoIni();
    const std::optional<QByteArray> conteudo =
        caminho.isEmpty() ? std::nullopt : ArquivosPrivados::Le(caminho);
    if (!conteudo) return {};
    QByteArray linha = *conteudo;
    QTextStream s(&linha, QIODevice::ReadOnly);
    // Only the first line counts, and its first 7 characters are dropped; for "[PORTA] COM1" that
    // leaves " COM1", which the trim turns into "COM1".
    return s.readLine().mid(7).trimmed();
}

bool GravaPortaImpressaoIni(const QString& porta) {
    const QString caminho = CaminhoPortaImpressaoIni();
    // Writes "[PORTA] " followed by the port, the form LePortaImpressaoIni reads back; false when
    // there is no folder or the write fails.
    return !caminho.isEmpty() &&
           ArquivosPrivados::Grava(caminho, (QStringLiteral("[PORTA] ") + porta).toUtf8());
}
