#pragma once

#include "ConferenciaTurno.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace zdb {
class Connection;
}

// A scripted shift for a station without a display: the real station form driven as an operator drives it
// (production start, products typed or scanned, boxes put on the simulated scale, F5), with a report of what
// the plant database and the printer got.
//
// The shift file, one line each (blank lines and lines starting with # are ignored):
//   <product code or bar code>  <weight on the scale, kg>  <boxes>  [digitado | lido]  [pecas=N]  [varas=N]
//       a product and its boxes: "digitado" types the code and presses Enter; "lido" sends it as a keyboard
//       bar-code reader does (the characters in quick succession, then Enter); pecas and varas are typed
//       into the pieces and rods fields once the product is in. Consecutive lines of the same product go on
//       with it (the product is not entered again). "{hoje}" in a code is today's date as ddMMyyyy (the
//       production day of a portioned bar code).
//   impressora <command>
//       the capture printer changes: "normal", "refuse", "stall", "drop [BYTES]", "status <flag>",
//       "delay <MS>" (see zorva-captura)
//   resposta <kind> <answer>
//       how the driver answers the station's windows from then on: kinds mensagem, pergunta, erro, dialogo;
//       answers ok, sim, nao, cancelar
struct LinhaTurno {
    enum class Tipo { Produto, Impressora, Resposta };
    Tipo tipo = Tipo::Produto;
    QString codigo;
    double peso = 0;
    int caixas = 0;
    bool lido = false;
    int pecas = -1;  // -1: as the station proposes
    int varas = -1;
    QString comando;  // impressora: the printer's command; resposta: "<kind> <answer>"
    int numeroLinha = 0;
};

// A box the station listed at its start as recorded without its label.
struct PendenteTurno {
    QString numero;
    QString produto;
    double peso = 0;
};

// The lines of a shift file; nullopt and the reason (with its line number) when a line is wrong.
std::optional<std::vector<LinhaTurno>> LerTurno(const QString& texto, QString* erro);

class Turno final : public QObject {
public:
    using Balanca = std::function<void(const QString& script)>;
    using Relata = std::function<void(const QString&)>;
    using Comando = std::function<void(const QString&)>;

    Turno(std::vector<LinhaTurno> linhas, Balanca balanca, Relata relata);

    // The capture printer's commands and the driver's answers, as the shift file changes them.
    void AoComandarImpressora(Comando c) { impressora_ = std::move(c); }
    void AoDefinirResposta(Comando c) { resposta_ = std::move(c); }

    // The station form appeared: production starts and the shift runs; `fim` is called once at its end.
    void Comeca(QWidget* estacao, std::function<void()> fim);
    // A window the station opened during the shift, with what it said; it belongs to the confirmation or
    // the product entry in progress.
    void Janela(const QString& texto, bool respondida);
    // The printer received a job (its number and the monotonic clock in microseconds), or dropped one.
    void Trabalho(long numero, qint64 microssegundos);
    void Descartado(long numero);
    bool Rodando() const { return rodando_; }
    // The boxes the station listed at its start as recorded without their label (before the shift).
    void Pendentes(std::vector<PendenteTurno> p) { pendentes_ = std::move(p); }
    // Stops the shift from outside (the host's time-out): what was done is still checked.
    void Interrompe(const QString& motivo);

    // The capture printer's folder, before the shift: the jobs of the shift are the ones after.
    void Pasta(const QString& pastaEtiquetas);
    // After the station closed: the shift's box rows, cancellations and labels checked one against the other.
    void Confere(zdb::Connection& c, const QString& estacao, double idAntes);
    const ResultadoTurno& Resultado() const { return r_; }

private:
    enum class Etapa { Producao, Linha, EsperaProduto, Caixa, EsperaPronta, EsperaFim, Esvazia, Fim };
    void passo();
    void vai(Etapa e);
    void esvazia();
    void termina(const QString& motivo = {});
    void nota(const QString& texto);
    template <class T>
    T* controle(const char* nome) const;
    void tecla(QWidget* alvo, int tecla, const QString& texto = {});
    void digita(QWidget* alvo, const QString& texto);
    void campoNumerico(const char* nome, int valor);
    QSet<QString> numerosDoResumo() const;
    bool imprimindo() const;
    qint64 agoraUs() const;

    std::vector<LinhaTurno> linhas_;
    Balanca balanca_;
    Relata relata_;
    Comando impressora_;
    Comando resposta_;
    std::function<void()> fim_;
    QPointer<QWidget> estacao_;
    QTimer timer_;
    QElapsedTimer relogio_;
    Etapa etapa_ = Etapa::Producao;
    bool rodando_ = false;
    std::size_t linha_ = 0;
    int caixa_ = 0;
    QString produtoAtual_;
    qint64 desde_ = 0;
    qint64 confirmouUs_ = 0;
    std::size_t trabalhosAntes_ = 0;
    int mensagensAntes_ = 0;
    bool produtoRecusado_ = false;
    QString descricaoAntes_;
    QString ultimoCodigo_, ultimaDescricao_;
    QString pasta_;
    long trabalhoInicial_ = 0;
    QSet<QString> resumoAntes_;
    std::vector<std::pair<long, qint64>> chegadas_;
    std::vector<ConfirmacaoTurno> confirmacoes_;
    std::vector<PendenteTurno> pendentes_;
    ResultadoTurno r_;
};
