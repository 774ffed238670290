#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// What one station's shift did and whether it all adds up: every confirmation accounted for (recorded,
// refused with its message, or cancelled with its reason), every box row with its own label (matched by the
// box number it prints and its net weight), every label counted by its start and end (^XA ... ^XZ) in each
// job. A parent process adds up several stations.
struct ResultadoTurno {
    // ---- what the driver saw during the shift
    bool producao = false;         // production started on the station form
    bool interrompido = false;     // the shift could not go on (time-out, a control missing, ...)
    QString motivo;                // why it stopped
    int confirmadas = 0;           // F5 pressed on a ready weighing
    int janelas = 0;               // windows the station opened during the shift
    int respondidas = 0;           // ... and the driver answered
    QStringList mensagens;         // what those windows said, in order
    QStringList notas;             // the driver's own notes (never counted as the station's messages)
    std::vector<double> temposMs;  // F5 to the first label's arrival at the printer

    // ---- the accounting, after the station closed
    int gravadas = 0;         // confirmations whose boxes were all recorded
    int recusadas = 0;        // confirmations that recorded nothing, with the station's message
    int canceladas = 0;       // confirmations with a cancelled box (each with its reason)
    int perdidas = 0;         // confirmations with nothing recorded, cancelled or said
    int caixas = 0;           // box rows of the shift
    int cancelamentos = 0;    // cancelled boxes of the shift
    int trabalhos = 0;        // printed jobs
    int descartados = 0;      // jobs the printer dropped (not printed)
    int etiquetas = 0;        // labels in the printed jobs (^XA ... ^XZ)
    int conferidas = 0;       // labels matched to a recorded box by its number and net weight
    int etiquetasPallet = 0;  // ... of which labels of a closed pallet (they print the pallet, not a box)
    // The boxes the station listed at its start as recorded without their label (before this shift), and
    // what became of them: their label printed again (matched by number and net weight) or cancelled.
    int pendentes = 0;
    int pendentesReimpressas = 0;
    int pendentesCanceladas = 0;
    QStringList palletsRotulados;  // the numbers of the pallets whose label this station printed
    QStringList divergencias;

    // Everything adds up: production reached, the shift whole, no confirmation lost, no mismatch.
    bool Confere() const { return producao && !interrompido && perdidas == 0 && divergencias.isEmpty(); }

    QStringList Linhas() const;  // machine-readable, one "turno ..." line each
    static std::optional<ResultadoTurno> DeLinhas(const QStringList& linhas);
    static ResultadoTurno Soma(const std::vector<ResultadoTurno>& partes);
    QStringList Relatorio(const QString& titulo) const;  // the human report
};

double Percentil(std::vector<double> valores, double p);

// One F5 of the shift: the box number the station showed for it (its summary's new line; empty when no
// run started) and the messages the station showed until its run ended.
struct ConfirmacaoTurno {
    int indice = 0;
    QString produto;
    double peso = 0;  // on the scale
    double liquido =
        -1;  // the net weight the station showed (its standard weight when it uses one); < 0: unknown
    QString numero;
    QStringList mensagens;
};

// A box of the shift in the plant database: a row, or a cancellation with its reason. `etiquetasEsperadas`:
// the labels its item prints (two with a secondary layout).
struct CaixaTurno {
    double id = 0;
    QString numero;
    double peso = 0;
    bool cancelada = false;
    QString motivo;
    int etiquetasEsperadas = 1;
    // Recorded before the shift and listed at the station's start without its label: it belongs to no
    // confirmation; `etiquetasEsperadas` is 1 when its label was printed again (its row now marked), else 0.
    bool pendente = false;
};

// A pallet the shift's boxes went on. `numero` is the pallet number as its label prints it. A closed pallet
// `so` this station filled must have its label at this station; a shared one is checked across the stations.
struct PalletTurno {
    QString numero;
    bool fechado = false;
    bool so = true;
};

struct TrabalhoTurno {
    long numero = 0;
    QByteArray bytes;
};

// Accounts for the shift: boxes are attributed to confirmations by the first box number each confirmation
// showed and, for a run of several labels, the boxes that follow it at this station (runs of one station
// never interleave); labels to boxes by the number they print. The boxes of a confirmation together weigh
// what the station showed when it was confirmed (a box split into a label per piece too). Fills the
// accounting part of `r`.
// A label that prints a pallet's number and no box number is that pallet's label: matched to its closed
// pallet, counted apart.
void ConferirTurno(const std::vector<ConfirmacaoTurno>& confirmacoes, std::vector<CaixaTurno> caixas,
                   const std::vector<TrabalhoTurno>& trabalhos, int descartados, ResultadoTurno& r,
                   const std::vector<PalletTurno>& pallets = {});

// The pallet number as the pallet label prints it (eight digits, zeros in front).
QString NumeroPallet(double idPallet);

// The box number a confirmation made, from the numbers its summary showed anew: the one new number, or,
// when the summary was reloaded whole (after the database came back), the last (greatest) of them — a station
// numbers its boxes in order. Empty when none.
QString NumeroDaConfirmacao(const QStringList& novos);

// The labels of a job: the text of each ^XA ... ^XZ block; `incompleta` is set when a label has no end.
QStringList EtiquetasDoTrabalho(const QByteArray& bytes, bool* incompleta = nullptr);
