#pragma once

#include "ProtocolosBalanca.h"
#include "RotinasBalanca.h"
#include "db/Query.h"

#include <QElapsedTimer>
#include <QSerialPort>
#include <QString>
#include <QTimer>

#include <exception>
#include <vector>

class QTcpSocket;
class TComDataPacket;
class TComPort;
class TF_ImpressaoEtiquetas;

// The station's scales and bar-code readers: the scale items configured for the station, the selected
// scale's port (serial or TCP) with its packet splitter, the serial reader. Frames become weights in the
// scale protocol routines; this class opens, lists and closes the devices and tells their state.
class BalancasEstacao final {
public:
    explicit BalancasEstacao(TF_ImpressaoEtiquetas& form);
    ~BalancasEstacao();

    // The selected scale's protocol: frames in, readings out.
    ProtocolosBalanca protocolos;
    // The scale's configuration took effect: the protocol is chosen by the item's model.
    void ConfiguraProtocolo();
    // What the station knows when a frame is read.
    ContextoPesagem Contexto() const;
    // Shows a reading: captions, the weight to record, the confirmation's state; queues what it asks for.
    void Aplica(const LeituraBalanca& r);
    // A polled scale (one that answers when asked) waits for the next weighing when a product is entered and
    // the weighing is not automatic: the confirmation enabled, its lamp lit, the waiting captions. False when
    // that is not the case.
    bool AguardaPesagemConsultada();
    // Frames seen lately: a scale that stopped sending for this long (ms, setting devices/scale_silence_ms)
    // shows as silent. A polled scale, which sends only when asked, is never silent.
    int SilencioMs() const { return silencioMs_; }
    bool Silenciosa() const;
    // The weights on the screen are no reading of now: the scale went silent, dropped or its port closed.
    // The weighing was disarmed (the confirmation off, the readings forgotten) and the weight captions are
    // greyed until the scale's next weight shows.
    bool PesosDesatualizados() const { return desatualizado_; }

    zdb::Query qryBalanca;  // the station's scale items, the default first
    TComPort* ComPortBalanca;
    TComDataPacket* ComDataPacketBalanca;
    QTcpSocket* SocketBalanca;
    TComPort* ComPortLeitor;
    TComDataPacket* ComDataPacketLeitor;

    // Reopens qryBalanca for the company and station and fills the scale box; false without items.
    bool AbreLista(double codigoEmpresa, const QString& nomeEstacao);
    // The company whose scale items the list holds (0 before the first AbreLista).
    double EmpresaLista() const { return empresaLista_; }
    double ItemSelecionado() const;
    QString ModeloSelecionado();

    // The station's scale devices, one per item (FListaDeBalanca).
    void MontaListaBalancas();
    bool ListaMontada() const { return listaMontada_; }
    int QuantidadeBalancas() const { return static_cast<int>(lista_.size()); }
    void ExibeSelecaoBalanca();
    void ConectaLeitor();
    void FechaLeitor();
    void AbreBalancaSelecionada();
    void ConfiguraBalanca();
    bool PortaBalancaAberta() const;
    // The selected scale was opened (it may be reconnecting now) and has not been closed since.
    bool BalancaEmUso() const { return PortaBalancaAberta() || serialAberta_ || reconectando_; }
    bool PortaLeitorAberta() const;
    void LimpaBuffersBalanca();
    // Whether the product field takes bar codes from a reader (greyed as the operator does not type).
    bool IdentificaProdutoCodigoBarra() const;
    // The device state as the status bar shows it, and whether it is good.
    QString Situacao(bool* bom) const;
    // Closes every device and forgets the list.
    void FechaTudo();

    // The operator picked another scale item.
    void cmbBalancaClick();
    // The weight file written by another program (arquivo_balanca): read every 500 ms between Liga and
    // Desliga (the weighing switch b_Liga).
    void Liga();
    void Desliga();
    bool LendoArquivo() const { return timerArquivo_.isActive(); }
    // A code from the serial reader.
    void DataPacketLeitorPacket(const QString& codigo);
    // The product of an EAN-13 code of the line's company into the product field; a code of no product
    // says so and switches the scale off.
    void LocalizaProdutoEAN(const QString& codigo);

private:
    void RecebePacote(const QString& pacote);
    void RecebeSocket();
    void ProcessaPendentes();
    void ReconectaDepois();
    void Vigia();
    // The weighing can no longer trust what the screen shows: the confirmation off, the readings forgotten,
    // the weights greyed (once, until the next weight shows).
    void Desarma(const char* motivo);
    // Whether the selected scale's frames are the weighing's weights (not a standard weight, a weight file
    // or a polled scale, which the operator asks).
    bool BalancaFonteDoPeso() const;
    void PortaSerialFalhou(QSerialPort::SerialPortError erro);
    void ReabreSerialDepois();
    void ReabreSerial();
    void EsqueceBalanca();
    qint64 Agora() const { return relogio_.elapsed(); }
    // Runs a device or timer handler: nothing it throws escapes into the event loop. A failure is reported
    // after the handler (never a message inside it), one at a time.
    template <typename F>
    void Protegido(F&& f);
    void Reporta(std::exception_ptr erro);

    TF_ImpressaoEtiquetas& form_;
    QElapsedTimer relogio_;
    QTimer timerPendente_;
    QTimer timerReconexao_;
    QTimer timerReabertura_;
    QTimer timerVigia_;
    QTimer timerArquivo_;
    void LeArquivo();
    // Whether a line of the weight file is a weight of the configured model.
    bool LinhaEhPeso(const QString& linha) const;
    qint64 ultimoQuadroMs_ = -1;
    qint64 aberturaMs_ = -1;
    int silencioMs_ = 3000;
    int esperaReconexaoMs_ = 500;
    int esperaReaberturaMs_ = 500;
    bool reconectando_ = false;
    bool reabrindo_ = false;     // the serial scale's port closed under it; it is opened again
    bool serialAberta_ = false;  // the serial scale's port was opened (and should stay so)
    bool fechando_ = false;
    bool desatualizado_ = false;
    bool silencioVisto_ = false;
    bool lendoArquivo_ = false;
    bool taraFalhou_ = false;  // the tare could not be had: no weight from the file until it can
    bool arquivoIlegivel_ = false;
    bool erroPendente_ = false;
    struct Item {
        double id = 0;
        QString descricao;
    };
    std::vector<Item> lista_;
    bool listaMontada_ = false;
    double empresaLista_ = 0;
};
