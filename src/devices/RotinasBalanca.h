#pragma once

#include "db/Value.h"

#include <QString>

#include <functional>

class QObject;
class QTcpSocket;
class TComPort;
class TComDataPacket;

enum TParidadePeriferico { ppNenhum, ppPar, ppImpar, ppMarca, ppEspaco };
enum TControleFluxo { cfNenhum, cfHardware, cfSoftware };

// Texts of the configuration columns ("Ímpar", "Hardware", ... in any case).
TParidadePeriferico ParidadeDoTexto(const QString& texto);
TControleFluxo ControleFluxoDoTexto(const QString& texto);

// The peripherals of a station and of one of its scale items, as the database configures them.
struct TParametrizacaoPeriferico {
    bool Parametrizado = false;
    bool ArmazenaBuffer = false;
    QString Balanca;
    QString TipoRotinaBalanca;
    QString PortaComunicacao;
    qint32 TempoEspera = 0;
    QString CaracterEstab;
    QString CaracterOsc;
    QString MascaraStringPeso;
    qint32 UtilizaEstabilizacaoBalanca = 1;
    qint32 UtilizaEstabilizacaoBalancao = 1;
    qint32 TamanhoBuffer = 0;
    qint32 TamanhoString = 0;
    qint32 NumeroDecimais = 0;
    qint32 CaracterInicio = 0;
    qint32 CaracterFim = 0;
    qint32 PosicoesInicioPeso = 0;
    qint32 PosicoesInicioEstab = 0;
    qint32 QuantidadeVerificacaoPeso = 0;
    double VariacaoVerificacaoPeso = 0;
    qint32 BitsSegundos = 0;
    qint32 BitsDados = 0;
    double BitsParada = 0;
    TParidadePeriferico Paridade = ppNenhum;
    TControleFluxo ControleFluxo = cfNenhum;
    qint32 IntervaloPeso = 0;
    QString PortaComunicacaoLeitor;
    QString TipoLeitor;
    QString StringInicioLeitor;
    QString StringFimLeitor;
    qint32 BitsSegundosLeitor = 0;
    qint32 BitsDadosLeitor = 0;
    double BitsParadaLeitor = 0;
    TParidadePeriferico ParidadeLeitor = ppNenhum;
    TControleFluxo ControleFluxoLeitor = cfNenhum;
    qint32 EnviarFeedBackLeitorSerial = 0;
    qint32 FormaEnvioPeso = 0;
    qint32 PosicaoInicioIndicadorPesagem = 0;
    qint32 TamanhoIndicadorPesagem = 0;
    qint32 AtivaLeitor2 = 0;
    QString PortaComunicacaoLeitor2;
    QString TipoLeitor2;
    QString StringInicioLeitor2;
    QString StringFimLeitor2;
    qint32 BitsSegundosLeitor2 = 0;
    qint32 BitsDadosLeitor2 = 0;
    double BitsParadaLeitor2 = 0;
    TParidadePeriferico ParidadeLeitor2 = ppNenhum;
    TControleFluxo ControleFluxoLeitor2 = cfNenhum;
    qint32 EnviarFeedBackLeitorSerial2 = 0;
    QString PortaComunicacaoLeitorPH;
    QString TipoLeitorPH;
    qint32 BitsSegundosLeitorPH = 0;
    qint32 BitsDadosLeitorPH = 0;
    double BitsParadaLeitorPH = 0;
    TParidadePeriferico ParidadeLeitorPH = ppNenhum;
    TControleFluxo ControleFluxoLeitorPH = cfNenhum;
    qint32 TerminalPossuiLeitorPH = 0;
    QString StringInicioLeitorPH;
    QString StringFimLeitorPH;
    qint32 TamanhoMedicaoPH = 0;
    qint32 PosicaoInicioMedicaoPH = 0;
    qint32 NumeroDecimaisMedicaoPH = 0;
    bool UsaSpoolImpressaoEtiqueta = false;
    qint32 TerminalSemPortaSerial = 0;
    qint32 utilizaRFID = 0;
    bool EquipClasConfirmacaoAuto = false;
    QString EquipClasCarcIniStr;
    QString EquipClasCarcFimStr;
    QString EquipClasPortaComunicacao;
    qint32 EquipClasBitsSegundos = 0;
    qint32 EquipClasBitsDados = 0;
    double EquipClasBitsParada = 0;
    TParidadePeriferico EquipClasParidade = ppNenhum;
    TControleFluxo EquipClasControleFluxo = cfNenhum;
    qint16 PosicaoInicialToucinho = 0;
    qint16 TamanhoToucinho = 0;
    qint16 PosicaoInicialLombo = 0;
    qint16 TamanhoLombo = 0;
    qint16 PosicaoCarneMagra = 0;
    qint16 TamanhoCarneMagra = 0;
    qint16 ComandoLeituraPrix = 0;
    qint16 protocoloBalancaPrix = 0;
    qint16 trocarProdBalancaZerada = 0;
    qint16 protocoloCapturaPeso = 0;
    QString portaImpressora1;
    QString portaImpressora2;
    QString balancaComunicacao;
    QString balancaIP;
    quint16 balancaIpPorta = 0;  // TCP ports go up to 65535
    qint16 terminalDIF = 0;
    qint16 detectar_porta_serial = 0;
    zdb::Value id_parametro_balanca_item = zdb::Value(0.0);
    zdb::Value id_parametro_balanca = zdb::Value(0.0);
};

// The configuration of a station's scale item (0: the station's default item) on the module's database.
TParametrizacaoPeriferico CarregarParametrizacaoPeriferico(int codigoEmpresa, const QString& nomeEstacao, int itemBalanca);
TParametrizacaoPeriferico CarregarParametrizacaoPadrao(int codigoEmpresa, const QString& nomeEstacao);

// Opens the scale on a serial port (TComPort, true when opened) or starts connecting a TCP socket
// (QTcpSocket, false: VerificarConexaoRede tells whether it connected).
bool AbrirDispositivoBalanca(QObject* dispositivo, const TParametrizacaoPeriferico& parametros);
// Opens the serial bar-code reader 1 with its packet splitter.
bool AbrirLeitorSerial(TComPort* porta, TComDataPacket* pacote, const TParametrizacaoPeriferico& parametros);
// Closes a serial port (storing its settings in PORT.INI first) or a TCP socket.
void FecharDispositivo(QObject* dispositivo);
// Stores a port's settings in an ini file; a blank folder is the working folder.
bool GravarConfiguracaoPorta(const TComPort* porta, const QString& diretorio, const QString& arquivo);
// Whether the port exists and nobody else has it open.
bool PortaComunicacaoDisponivel(const QString& porta);
// Waits for the TCP scale's connection (pumping events); warns and returns false when it did not connect.
bool VerificarConexaoRede(QTcpSocket* socket);
// Finds the serial port on which the scale is transmitting; stores it for the item when it changed.
void DetectarPortaSerialBalanca(const TParametrizacaoPeriferico& parametros, TComPort* porta);
// Opens the port on that name and returns the first text it receives (empty: nothing, or no such port).
QString LerPortaSerial(TComPort* porta, const QString& nomePorta);
void GravarPortaSerialBalanca(const TParametrizacaoPeriferico& parametros, const QString& porta);
// The module's working folder (the user's private folder for it), ending in "/", created when missing;
// empty when it cannot be had.
QString DiretorioTrabalho();

// Warnings of the peripheral routines. The screens route them to message boxes; without a display they
// go to the log.
namespace AvisosPeriferico {
enum class Tipo {
    Advertencia,  // caption ".:: Advertência ::.", warning icon
    Atencao       // a plain warning box with an OK button
};
using Exibidor = std::function<void(Tipo, const QString&)>;
void Definir(Exibidor exibidor);
void Mostrar(Tipo tipo, const QString& texto);
}  // namespace AvisosPeriferico
