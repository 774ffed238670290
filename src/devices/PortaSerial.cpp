/*
 * Serial port support in two parts. TComPort maps configured names to devices, drops old input
 * while no one else listens to readyRead, and saves or loads its settings as the last section of
 * an ini file, keeping the other lines. TComDataPacket binds to any QIODevice, drains it whenever
 * readyRead fires, and passes the bytes to Receber. Receber accumulates them and emits Packet for
 * each complete frame. Receber can also be fed directly.
 */
#include "PortaSerial.h"

#include "ArquivosPrivados.h"
#include "Dispositivos.h"

#include <QStringList>
#include <QTextStream>

#include <algorithm>
#include <optional>

namespace {

const QString secao = QStringLiteral("[PortaSerial]");

// Every value other than the four named ones is written as "Nenhum", which paridadeDoTexto reads
// back as NoParity.
QString textoParidade(QSerialPort::Parity p) {
    switch (p) {
        case QSerialPort::EvenParity: return QStringLiteral("Par");
        case QSerialPort::OddParity: return QStringLiteral("Impar");
        case QSerialPort::MarkParity: return QStringLiteral("Marca");
        case QSerialPort::SpaceParity: return QStringLiteral("Espaco");
        default: return QStringLiteral("Nenhum");
    }
}

QSerialPort::Parity paridadeDoTexto(const QString& t) {
    if (t == u"Par") return QSerialPort::EvenParity;
    if (t == u"Impar") return QSerialPort::OddParity;
    if (t == u"Marca") return QSerialPort::MarkParity;
    if (t == u"Espaco") return QSerialPort::SpaceParity;
    return QSerialPort::NoParity;
}

QString textoFluxo(QSerialPort::FlowControl f) {
    switch (f) {
        case QSerialPort::HardwareControl: return QStringLiteral("Hardware");
        case QSerialPort::SoftwareControl: return QStringLiteral("Software");
        default: return QStringLiteral("Nenhum");
    }
}

QSerialPort::FlowControl fluxoDoTexto(const QString& t) {
    if (t == u"Hardware") return QSerialPort::HardwareControl;
    if (t == u"Software") return QSerialPort::SoftwareControl;
    return QSerialPort::NoFlowControl;
}

// The lines of an ini file outside our section, in order.
QStringList linhasFora(const QString& arquivo) {
    QStringList fora;
    // The file is read only when it is a file of this user, never through a link.
    std::optional<QByteArray> conteudo = ArquivosPrivados::Le(arquivo);
    if (!conteudo) return fora;
    QTextStream s(&*conteudo, QIODevice::ReadOnly);
    bool dentro = false;
    while (!s.atEnd()) {
        const QString linha = s.readLine();
        const QString t = linha.trimmed();
        // The header of our section sets dentro before the check, so it is dropped with its keys.
        // Another section's header is kept, and so is anything before the first header.
        if (t.startsWith(u'[') && t.endsWith(u']')) dentro = t.compare(secao, Qt::CaseInsensitive) == 0;
        if (!dentro) fora << linha;
    }
    return fora;
}

}  // namespace

TComPort::TComPort(QObject* parent) : QSerialPort(parent) {
    setReadBufferSize(LimiteLeitura);
    // Connected first, so it runs before any reader.
    connect(this, &QIODevice::readyRead, this, &TComPort::descartarAntigos);
    // Defaults until a configuration is loaded: COM1, 9600 baud, 8 data bits, no parity, no flow
    // control, one stop bit.
    SetPorta(QStringLiteral("COM1"));
    setBaudRate(9600);
    setDataBits(Data8);
    setParity(NoParity);
    setFlowControl(NoFlowControl);
    SetBitsParada(BitsParada::Um);
}

TComPort::~TComPort() {
    if (isOpen()) close();
}

void TComPort::descartarAntigos() {
    // Our own connection is the only one: nobody reads this port now.
    if (receivers(SIGNAL(readyRead())) > 1) return;
    // With 5000 bytes waiting, the 904 oldest are skipped and the newest 4096 stay.
    const qint64 excesso = bytesAvailable() - RetidoSemLeitor;
    if (excesso > 0) skip(excesso);
}

void TComPort::SetPorta(const QString& porta) {
    porta_ = porta.trimmed();
    setPortName(CaminhoDispositivo(porta_));
}

QString TComPort::Caminho() const { return CaminhoDispositivo(porta_); }

void TComPort::SetBitsParada(BitsParada b) {
    bitsParada_ = b;
    setStopBits(b == BitsParada::Um ? OneStop : TwoStop);
}

bool TComPort::Abrir() {
    if (isOpen()) return true;
    // The device path is derived again from porta_, overriding any setPortName made directly on
    // the base class.
    setPortName(CaminhoDispositivo(porta_));
    return open(QIODevice::ReadWrite);
}

void TComPort::LimparBuffers() {
    if (!isOpen()) return;
    clear(AllDirections);
    // Whatever is still buffered after clear is read and thrown away.
    readAll();
}

bool TComPort::GravarConfiguracao(const QString& arquivo) const {
    // Trailing blank lines are dropped, so repeated saves do not pile up empty lines before the
    // section.
    QStringList linhas = linhasFora(arquivo);
    while (!linhas.isEmpty() && linhas.last().trimmed().isEmpty()) linhas.removeLast();
    // UmEMeio is written as "1.5" even though the port itself is set to two stop bits.
    const QString bits = bitsParada_ == BitsParada::Um ? QStringLiteral("1")
                         : bitsParada_ == BitsParada::UmEMeio ? QStringLiteral("1.5")
                                                              : QStringLiteral("2");
    // Our section is always appended at the end, so it moves there from wherever it was.
    linhas << secao << QStringLiteral("Porta=") + porta_ << QStringLiteral("BitsSegundos=%1").arg(baudRate())
           << QStringLiteral("BitsDados=%1").arg(static_cast<int>(dataBits())) << QStringLiteral("BitsParada=") + bits
           << QStringLiteral("Paridade=") + textoParidade(parity()) << QStringLiteral("ControleFluxo=") + textoFluxo(flowControl());
    // Replaced whole by a new file: a link at its name is replaced, never written through.
    if (arquivo.isEmpty()) return false;
    return ArquivosPrivados::Grava(arquivo, (linhas.join(u'\n') + u'\n').toUtf8());
}

// True when the section header exists, even with no keys. Keys apply in file order, so a repeated
// key's last value wins.
bool TComPort::CarregarConfiguracao(const QString& arquivo) {
    std::optional<QByteArray> conteudo = ArquivosPrivados::Le(arquivo);
    if (!conteudo) return false;
    QTextStream s(&*conteudo, QIODevice::ReadOnly);
    bool dentro = false;
    bool achou = false;
    while (!s.atEnd()) {
        const QString t = s.readLine().trimmed();
        if (t.startsWith(u'[') && t.endsWith(u']')) {
            dentro = t.compare(secao, Qt::CaseInsensitive) == 0;
            achou = achou || dentro;
            continue;
        }
        if (!dentro) continue;
        const qsizetype igual = t.indexOf(u'=');
        if (igual < 0) continue;
        const QString chave = t.left(igual).trimmed();
        const QString valor = t.mid(igual + 1).trimmed();
        bool ok = false;
        if (chave == u"Porta") {
            // Upper-cased as stored, so "com3" becomes "COM3".
            SetPorta(valor.toUpper());
        } else if (chave == u"BitsSegundos") {
            const int b = valor.toInt(&ok);
            // A non-numeric or non-positive rate leaves the current one. Unknown parity or flow
            // text, by contrast, resets to none.
            if (ok && b > 0) setBaudRate(b);
        } else if (chave == u"BitsDados") {
            const int b = valor.toInt(&ok);
            // Qt's Data5 to Data8 have the values 5 to 8, so the number converts directly.
            if (ok && b >= 5 && b <= 8) setDataBits(static_cast<DataBits>(b));
        } else if (chave == u"BitsParada") {
            SetBitsParada(valor == u"1.5" ? BitsParada::UmEMeio : valor == u"2" ? BitsParada::Dois : BitsParada::Um);
        } else if (chave == u"Paridade") {
            setParity(paridadeDoTexto(valor));
        } else if (chave == u"ControleFluxo") {
            setFlowControl(fluxoDoTexto(valor));
        }
    }
    return achou;
}

TComDataPacket::TComDataPacket(QObject* parent) : QObject(parent) {}

void TComDataPacket::SetComPort(QIODevice* dispositivo) {
    // The old connection goes first, so a device is never read twice.
    if (conexao_) QObject::disconnect(conexao_);
    dispositivo_ = dispositivo;
    // The buffer is cleared so bytes from the previous device never join the new one's frames.
    buffer_.clear();
    if (dispositivo) conexao_ = connect(dispositivo, &QIODevice::readyRead, this, &TComDataPacket::lerDispositivo);
}

void TComDataPacket::lerDispositivo() {
    // Until nothing is left: what arrived while a packet was handled (a handler may run a nested event
    // loop, during which the port signals nothing) is read too, and reading lets a full port go on.
    for (QIODevice* d = dispositivo_.data(); d && d->bytesAvailable() > 0; d = dispositivo_.data()) {
        QByteArray dados = d->readAll();
        // Guards against looping forever when bytesAvailable stays positive but nothing can be
        // read.
        if (dados.isEmpty()) break;
        // Only a TComPort can ask for null bytes to be dropped. A chunk made only of nulls is
        // skipped.
        if (auto* porta = qobject_cast<TComPort*>(d); porta && porta->DescartaNulos()) {
            dados.removeIf([](char c) { return c == '\0'; });
            if (dados.isEmpty()) continue;
        }
        Receber(dados);
    }
}

void TComDataPacket::Receber(const QByteArray& dados) {
    if (dados.isEmpty()) return;
    buffer_.append(dados);
    for (;;) {
        qsizetype inicio = 0;
        if (!StartString.isEmpty()) {
            // With start "S" and stop "E", a buffer "xxSabcE" drops "xx", finds the stop at 4,
            // emits "SabcE" and empties.
            inicio = buffer_.indexOf(StartString);
            if (inicio < 0) {
                // Keep only a tail that may be the beginning of a start string.
                buffer_ = buffer_.right(StartString.size() - 1);
                return;
            }
            buffer_.remove(0, inicio);
            inicio = 0;
        }
        if (StopString.isEmpty()) {
            // Holding only the start string itself, it waits for more. With neither string, every
            // chunk becomes a packet.
            if (buffer_.size() <= StartString.size() && !StartString.isEmpty()) return;
            const QByteArray pacote = buffer_;
            buffer_.clear();
            Q_EMIT Packet(QString::fromLatin1(pacote));
            return;
        }
        // Searched from after the start string, so the stop cannot overlap it.
        const qsizetype fim = buffer_.indexOf(StopString, StartString.size());
        if (fim < 0) {
            if (buffer_.size() <= MaxBufferSize) return;
            // Too long for a packet: the oldest bytes go. A start string among the rest begins a packet.
            buffer_.remove(0, buffer_.size() - std::max(MaxBufferSize, 0));
            if (StartString.isEmpty()) return;
            // Looping again searches the rest for a start string and drops the bytes before it.
            continue;
        }
        const qsizetype tamanho = fim + StopString.size();
        // A frame cut short by a new start: the packet is the last complete one.
        if (!StartString.isEmpty()) {
            // "SabSxyE" gives fim 6, and the backward search finds the second "S" at 3, so "SxyE"
            // is emitted.
            const qsizetype ultimoInicio = buffer_.lastIndexOf(StartString, fim - StartString.size());
            if (ultimoInicio > 0) inicio = ultimoInicio;
        }
        const QByteArray pacote = buffer_.mid(inicio, tamanho - inicio);
        // Everything through the stop goes, including the abandoned partial frame. The loop then
        // looks for further packets in what is left.
        buffer_.remove(0, tamanho);
        Q_EMIT Packet(QString::fromLatin1(pacote));
    }
}
