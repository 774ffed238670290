#pragma once

#include "db/Database.h"
#include "db/Value.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

// Production stops: the rows of zorva_pcp.controle_parada_producao a station opens when its line stops (on
// the operator's request or after it stood idle) and closes with the reason the operator gives, and the rules
// of the idle time and the stopwatch. The stop screen and the idle monitor ask these.
namespace RegrasParada {

// The program a stop is recorded for: production input (deboning weighings) or production output (the label
// station's boxes). The label station always records for the output.
enum class TPrograma { EntradaProducao, SaidaProducao };

// The idle time after which a stop is recorded, from the company's TEMPO_OCIOSO_CTRL_PARADAS (minutes): null,
// zero or less is half a minute.
qint64 IntervaloOciosoMs(const zdb::Value& tempoOciosoMinutos);

// The stopwatch's text for a stop that has lasted `segundos`: "hh:mm:ss", the hours counting on past a day; a
// negative time (the server's clock set back) shows as "00:00:00".
QString Cronometro(qint64 segundos);

// A stop row as the stop screen shows it.
struct Parada {
    double id = 0;
    double idLinhaProducao = 0;
    double idTabelaPcp = 0;
    QString estacaoTrabalho;
    QDateTime inicio;
    QString operador;
    QString descricaoLinha;
    QString descricaoEstacao;  // the station's alias in its scale parameters
};

// The order a stop is recorded against: the line's order that the station worked on.
struct OrdemAtiva {
    double codigoEmpresa = 0;
    double idLinhaProducao = 0;
    double idTabelaPcp = 0;
    QString descricaoLinha;
};

// A category or a reason, as its tile shows it.
struct Item {
    double id = 0;
    QString descricao;
};

class ControleParadas final {
public:
    explicit ControleParadas(zdb::Database& db) : db_(db) {}

    // The company's idle time (zorva_pcp.parametros.TEMPO_OCIOSO_CTRL_PARADAS).
    qint64 IntervaloOcioso(double codigoEmpresa);

    // The station's open stop (no end yet), if any.
    std::optional<Parada> ParadaAberta(const QString& estacao);

    // The order a stop at this terminal is recorded against: with an order given (idTabelaPcp > 0) that
    // order, whatever the day, when it is on the line and not closed; with none, the line's order (not
    // closed) that the terminal worked on on `hoje`, the most recent first. Output: the boxes the terminal
    // recorded; input: the deboning weighings it made.
    std::optional<OrdemAtiva> OrdemAtivaDoTerminal(TPrograma programa, const QString& terminal,
                                                   double idLinha, double idTabelaPcp, const QDate& hoje);

    // Opens a stop at the station from `inicio`, by the operator, against the order; the station's alias is
    // that of its scale parameters for the company. Returns the row as recorded.
    Parada Registra(TPrograma programa, const QString& estacao, const OrdemAtiva& ordem,
                    const QDateTime& inicio, const QString& operador, double codigoEmpresa);

    // The open stop found at start-up is taken over by the operator now at the station.
    void Adota(Parada& parada, const QString& operador);

    // Closes the stop with its end and its reason. False when the stop was no longer open (closed meanwhile).
    bool Encerra(const Parada& parada, const QString& operador, const QDateTime& fim, double idMotivo);

    // The stop categories, by description, and the reasons of one, by description.
    std::vector<Item> Categorias();
    std::vector<Item> Motivos(double idCategoria);

private:
    zdb::Database& db_;
};

}  // namespace RegrasParada
