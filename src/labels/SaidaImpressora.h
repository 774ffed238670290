#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>

// Getting a rendered label to its printer. The port name chooses the way out (PortaImpressora.h): the
// spooler (GENERIC, TSPRN, PRN for rendered files), a network printer (host:port), a device the
// installation names (COMn, LPTn; PRN for templates is LPT1) or a file in the installation's folder of file
// printers. Any other name is refused with the message of a port that cannot be opened.
// A device never blocks a sender: it is opened non-blocking, and a printer that takes no data for
// printer/write_timeout_ms (as for network printers) fails the write; what it still had queued is dropped.

// Shows the messages of a sender; the label generator shows them to the operator and waits.
class ExibidorMensagens {
public:
    virtual ~ExibidorMensagens() = default;
    virtual void MostrarMensagem(const QString& texto, int tamanhoFonte, bool somErro) = 0;
};

class FalhaImpressao final : public std::runtime_error {
public:
    explicit FalhaImpressao(const QString& mensagem) : std::runtime_error(mensagem.toStdString()) {}
};

// Sends the text as UTF-8 followed by CR LF; nothing when it is blank. Raises FalhaImpressao with
// "Problemas ao abrir conexão com a porta <porta> da impressora !" when it cannot.
void EnviarParaPorta(const QString& dados, const QString& porta);

// Sends a rendered label file: its lines joined, then CR LF. Shows its failures and returns true when it
// failed (false when printed, also when the file was empty).
bool EnviarArquivoPorta(const QString& arquivo, const QString& porta, ExibidorMensagens& exibidor);

// Makes the file a RAW job of the printer (empty: the default printer). Returns 0 when the job was
// scheduled, otherwise the spooler's error code, after showing what failed.
quint32 EnviarArquivoSpooler(const QString& arquivo, const QString& impressora, ExibidorMensagens& exibidor);

// The bytes in one RAW document on the first printer whose name contains the fragment (without one: the
// default printer). Silent.
void ImprimirSpoolerRaw(const QString& nomeImpressora, const QByteArray& dados);

// Sends bytes to a port exactly as they are (no line end added), by the same ways and time-outs as a label
// (GENERIC, TSPRN and PRN: a RAW job; host:port; a device or file printer the installation names). What went
// wrong: the port could not be opened (or its name is not accepted), or it did not take the bytes; `motivo`
// gets the operator's words for a failure to send.
enum class FalhaEnvioPorta { Nenhuma, Abertura, Escrita };
FalhaEnvioPorta EnviarDadosPorta(const QByteArray& dados, const QString& porta, QString* motivo = nullptr);

// What the last label sent told of its printer, for the station's status bar: the port, whether the label
// failed and, when it did, why in the operator's words. Every sender above records its outcome here.
namespace SituacaoImpressora {
struct Situacao {
    QString porta;
    bool falhou = false;
    QString motivo;
};
void Registra(const QString& porta, bool falhou, const QString& motivo = {});
// Nothing sent yet: an empty port.
Situacao Ultima();
void Esquece();
}  // namespace SituacaoImpressora

// The port file of the port dialog: "PORT.INI" in the module's private working folder
// (ArquivosPrivados::PastaTrabalho), one line "[PORTA] " + port; read only when it is a file of this user,
// written whole by a new file (never through a link).
QString CaminhoPortaImpressaoIni();
QString LePortaImpressaoIni();
bool GravaPortaImpressaoIni(const QString& porta);
