#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace zdb {
class Connection;
}

// A scripted shift for a station without a display: the real station form driven as an operator drives it
// (production start, products typed or scanned, boxes put on the simulated scale, F5), with a report of what
// the plant database and the printer got.
//
// The shift file, one line per product (blank lines and lines starting with # are ignored):
//   <product code or bar code>  <weight on the scale, kg>  <boxes>  [digitado | lido]
// "digitado" types the code and presses Enter; "lido" sends it as a keyboard bar-code reader does (the
// characters in quick succession, then Enter).
struct LinhaTurno {
    QString codigo;
    double peso = 0;
    int caixas = 0;
    bool lido = false;
    int numeroLinha = 0;
};

// The lines of a shift file; nullopt and the reason (with its line number) when a line is wrong.
std::optional<std::vector<LinhaTurno>> LerTurno(const QString& texto, QString* erro);

// What one station's shift did, for the report and for a parent process adding up several stations.
struct ResultadoTurno {
    int confirmadas = 0;           // F5 pressed on a ready weighing
    int recusas = 0;               // messages the station showed during the shift
    QStringList mensagens;         // their texts (each once, with how often)
    std::vector<double> temposMs;  // F5 to the label's arrival at the printer
    std::vector<long> trabalhos;   // the printer's job numbers of this shift
    bool interrompido = false;     // the shift could not go on (no production start, time-out)
    QString motivo;

    // The box rows, cancellations and labels of the shift, read after the station closed.
    int caixas = 0, canceladas = 0, etiquetas = 0, conferidas = 0, duplicadas = 0;
    QStringList divergencias;

    QStringList Linhas() const;  // machine-readable summary, one "turno ..." line each
    static ResultadoTurno Soma(const std::vector<ResultadoTurno>& partes);
    static std::optional<ResultadoTurno> DeLinhas(const QStringList& linhas);
    QStringList Relatorio(const QString& titulo) const;  // the human report
};

double Percentil(std::vector<double> valores, double p);

class Turno final : public QObject {
public:
    using Balanca = std::function<void(const QString& script)>;
    using Relata = std::function<void(const QString&)>;

    Turno(std::vector<LinhaTurno> linhas, Balanca balanca, Relata relata);

    // The station form appeared: production starts and the shift runs; `fim` is called once at its end.
    void Comeca(QWidget* estacao, std::function<void()> fim);
    // A window the station opened during the shift (a message): its text counts as a refusal.
    void Mensagem(const QString& texto);
    // The printer received a job (its number and the monotonic clock in microseconds).
    void Trabalho(long numero, qint64 microssegundos);
    bool Rodando() const { return rodando_; }

    // After the station closed: the shift's box rows, cancellations and labels checked one against the other.
    void Confere(zdb::Connection& c, const QString& estacao, double idAntes, const QString& pastaEtiquetas);
    const ResultadoTurno& Resultado() const { return r_; }

private:
    enum class Etapa { Producao, Produto, EsperaProduto, Caixa, EsperaPronta, EsperaEtiqueta, Esvazia, Fim };
    void passo();
    void vai(Etapa e);
    void esvazia();
    void termina(const QString& motivo = {});
    template <class T>
    T* controle(const char* nome) const;
    void tecla(QWidget* alvo, int tecla, const QString& texto = {});
    qint64 agoraUs() const;

    std::vector<LinhaTurno> linhas_;
    Balanca balanca_;
    Relata relata_;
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
    std::vector<std::pair<long, qint64>> chegadas_;
    std::map<QString, int> contagem_;
    ResultadoTurno r_;
};
