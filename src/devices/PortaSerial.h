#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QSerialPort>
#include <QString>

// A serial port named as the station's configuration names it (COM1, COM12, "\\.\COM3"): the name is
// mapped to a Linux device through CaminhoDispositivo, and the port keeps its basic settings (name,
// baud rate, data bits, stop bits, parity, flow control) in an ini file between runs.
//
// Received data is bounded. The station keeps the ports of scales it no longer reads open, and a scale
// sends all the time: while nothing is connected to readyRead the port keeps only the newest
// RetidoSemLeitor bytes, so whoever reads it later gets the latest frames. Whatever happens, it never holds
// more than LimiteLeitura bytes unread (beyond that it stops taking data until it is read).
class TComPort final : public QSerialPort {
    Q_OBJECT
public:
    static constexpr qint64 RetidoSemLeitor = 4096;
    static constexpr qint64 LimiteLeitura = 64 * 1024;

    // One and a half stop bits are asked for as such; Linux termios has no 1.5 setting, and a UART
    // programmed with two stop bits sends one and a half with 5-bit words, so the port opens with two.
    enum class BitsParada { Um, UmEMeio, Dois };

    explicit TComPort(QObject* parent = nullptr);
    ~TComPort() override;

    // The configured name (upper case, as stored in the database) and the device it maps to.
    QString Porta() const { return porta_; }
    void SetPorta(const QString& porta);
    QString Caminho() const;

    void SetBitsParada(BitsParada b);
    BitsParada GetBitsParada() const { return bitsParada_; }

    // Opens the port for reading and writing with its settings; false (and errorString()) on failure.
    bool Abrir();
    bool Conectado() const { return isOpen(); }
    // Discards what is waiting in both directions.
    void LimparBuffers();
    // Null characters received are dropped before anyone reads them (a bar-code reader that pads its
    // codes with them).
    void SetDescartaNulos(bool sim) { descartaNulos_ = sim; }
    bool DescartaNulos() const { return descartaNulos_; }

    // Stores and loads the settings in the section "[PortaSerial]" of an ini file. Other content of the
    // file (the printer port's first line) is kept. Storing returns false when the file cannot be written.
    bool GravarConfiguracao(const QString& arquivo) const;
    bool CarregarConfiguracao(const QString& arquivo);

private:
    void descartarAntigos();

    QString porta_;
    BitsParada bitsParada_ = BitsParada::Um;
    bool descartaNulos_ = false;
};

// Splits what a port receives into packets: a packet runs from the start string to the stop string,
// both included. Without a start string a packet starts with the first byte after the previous one;
// without a stop string everything received so far is a packet. Bytes before a start string are dropped,
// and of an unfinished packet longer than the limit only the newest MaxBufferSize bytes are kept (a start
// string among them begins the next packet), so line noise cannot grow the buffer.
class TComDataPacket final : public QObject {
    Q_OBJECT
public:
    explicit TComDataPacket(QObject* parent = nullptr);

    // Binds the splitter to a device (nullptr detaches it); the pending buffer is cleared.
    void SetComPort(QIODevice* dispositivo);
    QIODevice* ComPort() const { return dispositivo_; }

    QByteArray StartString;
    QByteArray StopString;
    int MaxBufferSize = 4096;

    // Feeds received bytes (what the bound device delivers goes through here).
    void Receber(const QByteArray& dados);
    void Limpar() { buffer_.clear(); }
    const QByteArray& Pendente() const { return buffer_; }

Q_SIGNALS:
    // The packet as text, one character per byte.
    void Packet(const QString& str);

private:
    void lerDispositivo();

    QPointer<QIODevice> dispositivo_;
    QMetaObject::Connection conexao_;
    QByteArray buffer_;
};
