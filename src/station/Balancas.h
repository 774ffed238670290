#pragma once

#include "RotinasBalanca.h"
#include "db/Query.h"

#include <QString>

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

    zdb::Query qryBalanca;  // the station's scale items, the default first
    TComPort* ComPortBalanca;
    TComDataPacket* ComDataPacketBalanca;
    QTcpSocket* SocketBalanca;
    TComPort* ComPortLeitor;
    TComDataPacket* ComDataPacketLeitor;

    // Reopens qryBalanca for the company and station and fills the scale box; false without items.
    bool AbreLista(double codigoEmpresa, const QString& nomeEstacao);
    double ItemSelecionado() const;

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
    bool PortaLeitorAberta() const;
    void LimpaBuffersBalanca();
    // Whether the product field takes bar codes from a reader (greyed as the operator does not type).
    bool IdentificaProdutoCodigoBarra() const;
    // The device state as the status bar shows it, and whether it is good.
    QString Situacao(bool* bom) const;
    // Closes every device and forgets the list.
    void FechaTudo();

private:
    TF_ImpressaoEtiquetas& form_;
    struct Item {
        double id = 0;
        QString descricao;
    };
    std::vector<Item> lista_;
    bool listaMontada_ = false;
};
