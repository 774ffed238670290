#pragma once

#include "RotinaBalanca.h"
#include "RotinasBalanca.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <deque>
#include <optional>

// The scale protocols of the station: a frame from the scale goes in, a reading for the screen comes out
// (gross and net weight captions, the weight to record, whether the weighing may be confirmed, whether a
// new weighing was armed). Four fixed protocols are chosen by the scale model name (Lider, Toledo,
// LibraTek, Digitron); the generic protocol reads frames through the configurable frame processor
// (TBalanca); a weight file written by another program is read on a timer.
//
// No widgets, no timers, no event loops: the station screen feeds frames and applies the readings. The
// generic protocol may have to wait TempoEspera ms before a frame is read; instead of blocking, the frame
// is queued and the caller runs a single-shot timer (see RecebePacote and ProcessaPendente). Nothing here
// processes window events, so a routine never runs inside another one.

// Which routine reads the selected scale's frames.
enum class RotinaLeitura { Nenhuma, Generica, Lider, Toledo, LibraTek, Digitron };

// "G" (generic routine) reads every frame through the frame processor. Otherwise the scale model name,
// trimmed, in any case: "LIDER", "TOLEDO", "LIBRATEK" or "DIGITRON"; any other model has no routine and
// its frames are dropped.
RotinaLeitura RotinaDoModelo(const QString& tipoRotinaBalanca, const QString& nomeModelo);

// What the station screen knows when a frame is read. The caller fills it from its state for every call.
struct ContextoPesagem {
    bool pesagemAtiva = false;     // a product is ready and weights are being taken; gates every routine
    bool parametrizado = false;    // the station has a scale link (not TerminalSemPortaSerial)
    bool detalhesAbertos = false;  // the product details are loaded (Q_DetalhesProduto open)
    double limite_peso = 0;        // the product's weight limit: below it the scale counts as emptied
    bool validaPesoMinimoMaximo = false;
    QString descricaoProduto;  // Label5: empty or "-" while no product is chosen
    double p_tara = 0;         // the tare in force (lblTara)
    double taraAgregada = 0;   // the outer packaging added to the gross weight under plastic packaging
    double vUtilizaEmbalagemPlastica = 0;  // 1: plastic packaging in use
    bool pesagemAutomatica = false;        // CheckBox2 "&Pesagem Automática"
    bool pesoPadrao = false;               // CheckBox5 "Peso Padrão": a standard weight replaces the scale
    bool arquivoBalanca = false;           // the line reads its weights from a file (arquivo_balanca set)
    bool origemT = false;                  // the login's line origin is "T" (weight file of a Toledo scale)
};

enum class Prontidao {
    Inalterada,  // leave the confirm button and lamp as they are
    Pronta,      // enable BitBtn3, lamp LedConfirma on
    NaoPronta    // disable BitBtn3, lamp off
};

// What one frame (or one weight-file reading) does to the screen.
struct LeituraBalanca {
    bool exibePeso = false;  // the captions and Peso_Gravar take the values below
    double pesoBalanca = 0;  // the scale weight read, in kg
    double pesoBruto = 0;    // gross weight shown (with plastic packaging: scale − tare + aggregated tare)
    double Peso_Gravar = 0;  // net weight: scale − tare
    QString textoPesoBruto;  // lblPesoBruto
    QString textoPesoLiquido;  // lblPesoLiq
    Prontidao prontidao = Prontidao::Inalterada;
    bool rearmou = false;             // a new weighing was armed (Nova_Pesagem became true)
    bool disparaConfirmacao = false;  // run DisparaConfirmacaoPesagem now (after applying the above)
    bool confirmaPrt1 = false;  // polled scale: call the confirm handler with the packet splitter as sender
    bool pendente = false;      // the frame waits TempoEspera: run a timer of EsperaPendente() ms
    QString erro;               // generic routine failure: show it in an error box
    int quadros = 0;            // frames the data held (a packet is one; a network chunk may hold several)
};

// The weighing state the routines share with the confirmation and the rest of the station: one home for
// each fact (the station keeps it in its state; a ProtocolosBalanca made on its own keeps its own).
struct EstadoPesagem {
    bool Nova_Pesagem = false;                              // armed: the previous box has been removed
    double ligou = 0;                                       // 1 right after the weighing switch was turned on
    double nPeso = 0;                                       // last weight of the weight file
    double nPeso1 = 0, nPeso2 = 0, nPeso3 = 0, npeso4 = 0;  // recent readings compared for stability
    int contador = 0;                                       // weight-file readings
    int contador1 = 0;                                      // Lider readings
    int contador2 = 0;                                      // Toledo, LibraTek and Digitron readings
    int contador_botao = 0;
    int habilita_botao = 0;
    bool Gravou = false;

    bool operator==(const EstadoPesagem&) const = default;
};

class ProtocolosBalanca final {
public:
    static inline const QString ErroGenerica = QStringLiteral("Erro na Rotina de Pesagem Genérica. Erro:");
    // The heaviest reading that can be a weighing (kg): anything above it is a misread, never confirmed.
    static constexpr double PesoMaximo = 99999.999;

    // Routines that keep the weighing state of their own.
    ProtocolosBalanca() : estado(proprio_) {}
    // Routines that read and write the station's weighing state.
    explicit ProtocolosBalanca(EstadoPesagem& estadoDaEstacao) : estado(estadoDaEstacao) {}
    ProtocolosBalanca(const ProtocolosBalanca&) = delete;
    ProtocolosBalanca& operator=(const ProtocolosBalanca&) = delete;

private:
    EstadoPesagem proprio_;

public:
    TBalanca objBalanca;    // the generic frame processor
    EstadoPesagem& estado;  // shared by every routine and the confirmation

    // The selected scale item: its configuration and the model name of its scale (the scale list's
    // NOME_MODELO_BALANCA; the first form takes the record's). With the generic routine ("G") the
    // processor gets the generic settings (ConfiguraBalanca). Frames still waiting are dropped.
    void Configura(const TParametrizacaoPeriferico& parametros);
    void Configura(const TParametrizacaoPeriferico& parametros, const QString& nomeModelo);
    RotinaLeitura Rotina() const { return rotina_; }
    const TParametrizacaoPeriferico& Parametros() const { return p_; }
    // Copies the generic settings of a configuration into a frame processor (16-bit fields narrowed).
    static void ConfiguraBalanca(TBalanca& balanca, const TParametrizacaoPeriferico& p);
    // Every reading so far is forgotten: the counts of equal readings start over, the frame processor's
    // previous reading and stream buffer go, frames waiting are dropped. Whether a new weighing is armed
    // stays as it is. For a scale that was switched, went silent, dropped or came back: what it showed
    // before is no reading of now.
    void EsqueceLeituras();
    // Drops the bytes of a frame begun on the network stream (a connection made or lost).
    void LimpaFluxo() { objBalanca.LimpaFluxo(); }
    // A weight that may be confirmed: a finite number above zero and not beyond PesoMaximo.
    static bool PesoConfirmavel(double peso);

    // ---- frames as the devices deliver them ----------------------------------------------------------
    // A packet of the serial packet splitter (ComDataPacketBalancaPacket). agoraMs: a monotonic clock in
    // milliseconds, used only to schedule frames that wait TempoEspera.
    LeituraBalanca RecebePacote(const QString& pacote, const ContextoPesagem& c, qint64 agoraMs);
    // Data received on the TCP scale (ssClientBalancaRead): cut into frames by the processor, no PRT1 step.
    // Every complete frame received is read in order (the counts see each one); the newest decides what
    // the screen shows: the result is what applying each frame's reading in turn would leave.
    LeituraBalanca RecebeSocket(const QString& dados, const ContextoPesagem& c, qint64 agoraMs);
    // The readings of several frames as one: the captions of the last that shows a weight, the readiness
    // of the last that sets it, the last error, and whatever any of them asked for.
    static LeituraBalanca Combina(const LeituraBalanca& antes, const LeituraBalanca& depois);
    // Frames of the generic routine waiting TempoEspera, in the order they arrived.
    qsizetype Pendentes() const { return static_cast<qsizetype>(fila_.size()); }
    // Milliseconds until the oldest waiting frame is due (0: now); -1 when none waits.
    qint64 EsperaPendente(qint64 agoraMs) const;
    // Reads the oldest waiting frame when it is due, with the screen's state at that moment; nothing when
    // none is due. Call it until it returns nothing, then start the timer again when EsperaPendente ≥ 0.
    std::optional<LeituraBalanca> ProcessaPendente(const ContextoPesagem& c, qint64 agoraMs);
    void DescartaPendentes() { fila_.clear(); }

    // ---- the protocol routines, one frame each, without waiting ------------------------------------
    LeituraBalanca Leitura(const QString& quadro, const ContextoPesagem& c);  // by Rotina()
    LeituraBalanca LeituraGenerica(const QString& quadro, const ContextoPesagem& c);
    LeituraBalanca LeituraLider(const QString& quadro, const ContextoPesagem& c);
    LeituraBalanca LeituraToledo(const QString& quadro, const ContextoPesagem& c);
    LeituraBalanca LeituraLibraTek(const QString& quadro, const ContextoPesagem& c);
    LeituraBalanca LeituraDigitron(const QString& quadro, const ContextoPesagem& c);

    // ---- weight file -------------------------------------------------------------------------------
    // The weighing switch turned on (Liga): the caller also deletes the file and starts its 500 ms timer.
    // Turning it off (Desliga) only stops that timer.
    LeituraBalanca Liga();
    // One poll of the file (Timer2Timer), when the product field is filled and the file exists: its first
    // line as written (without its line break: the positions are fixed, a right-aligned weight keeps its
    // blanks), read by the configured model. Before calling, the caller refreshes the tare (Atualiza_Tara)
    // unless verifica_tara, and passes it in c.p_tara. Nothing when the weight cannot be read. Ready when
    // the first and third readings match and the weight read is one that may be confirmed (above zero,
    // finite, not absurd).
    std::optional<LeituraBalanca> LeituraArquivo(const QString& primeiraLinha, const ContextoPesagem& c);
    // The weight of a file line by model: Toledo the 6 characters from position 4 / 100 (/ 10 on "T"
    // lines), Lider and Digitron the first 8 characters; other models keep nPesoAnterior.
    static std::optional<double> LePesoArquivo(QStringView linha, const QString& nomeModelo, bool origemT,
                                               double nPesoAnterior);
    // Whether the model's weight file has a format (Toledo, Lider, Digitron): only such a file is read.
    static bool ModeloLeArquivo(const QString& nomeModelo);
    const QString& Modelo() const { return modelo_; }
    // Two file readings match when they lie within 0.1 kg of each other (compared in grams); readings that
    // are not finite never match.
    static bool PesosArquivoConferem(double a, double b);

    // ---- confirmation ------------------------------------------------------------------------------
    // Polled scale (protocoloBalancaPrix = 1), the operator asks for a weight: arms a new weighing and
    // returns the bytes to write to the scale port (the character ComandoLeituraPrix).
    QByteArray PedidoLeituraPrt1();
    // A weighing was confirmed on a station with serial devices: the readings start over and the scale
    // must be emptied before the next one.
    void PesagemConfirmada();

    // ---- text rules --------------------------------------------------------------------------------
    // A number as the station reads it: blanks around it, a sign, digits with "." as decimal point, an
    // exponent; no thousands separator.
    static bool TestaReal(QStringView texto, double* valor = nullptr);
    // The text strictly between cIni and cFim of the last complete frame of sS (empty when none).
    static QString RetornaValor(QChar cIni, QChar cFim, QStringView sS);
    // A weight caption: "###0.000", or "#000.000" (at least three integer digits) for the Lider scale.
    static QString FormataPeso(double peso, bool lider = false);

private:
    struct Pendente {
        QString quadro;
        qint64 prazo = 0;
        bool ativa = false;
        bool prt1 = false;
    };

    LeituraBalanca despacha(const QString& quadro, const ContextoPesagem& c, qint64 agoraMs, bool prt1);
    void exibe(LeituraBalanca& r, double w, const ContextoPesagem& c, bool lider = false) const;
    void pronta(LeituraBalanca& r, bool sim, const ContextoPesagem& c);
    void rearma(LeituraBalanca& r);
    void rearmaContagem(LeituraBalanca& r);
    void registraLeitura(LeituraBalanca& r, double w, const ContextoPesagem& c);
    void emMovimento(LeituraBalanca& r, double w, const ContextoPesagem& c);
    void estavel(LeituraBalanca& r, double w, bool completo, const ContextoPesagem& c);
    double divisor(const ContextoPesagem& c) const;

    TParametrizacaoPeriferico p_;
    QString modelo_;
    RotinaLeitura rotina_ = RotinaLeitura::Nenhuma;
    std::deque<Pendente> fila_;
};
