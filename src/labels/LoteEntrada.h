#pragma once

#include "ExecucaoEtiqueta.h"

#include <QString>

#include <optional>
#include <vector>

namespace zdb {
class Database;
}

// Box numbers and the box record of a label run.

// Whether the label about to be made gets a new number: never for "ISENTO" (any case); the first label of
// a run keeps a number the caller gave.
bool DeveGerarNumeroCaixa(const TEtiqueta& etiqueta);

// The next box number (the company's picture, "00000000" by default, and the line's factory code when the
// company asks for it); empty when no number can be made, with the reason in `erro`. Fills
// codigoFabricaCodBar.
QString GerarNumeroCaixa(ExecucaoEtiqueta& run, QString* erro = nullptr);

// The rows of a box are written together, in one transaction, and go together: a failure after the box row
// rolls back what followed it and cancels the box (its row is deleted while the database records why),
// and only then is the message shown. Each label prints the box row written for it (idLoteEntrada).

// Writes the box row and its side rows (reprocessed box, internal labels, automatic production). On
// failure it cancels the label with "05-", shows the error and ends the run (FimDaExecucao).
void GerarLoteEntrada(ExecucaoEtiqueta& run);

// Writes the box's slaughter-lot shares, once per run. On failure: "06-", message, end of the run.
void AtualizarLoteAbate(ExecucaoEtiqueta& run);

// Places the current box on a shelf position; false (after cancelling with "01-", no message) when it
// cannot.
bool AtualizarPrateleira(ExecucaoEtiqueta& run);

// The database steps of one label, as the label generator runs them: the box row and its side rows (when
// geraLoteEntrada), the slaughter-lot shares (atualizaLoteAbate 1) and the shelf position
// (atualizaPrateleira), all in one transaction. False when the label was cancelled and the run goes on.
bool GravarCaixa(ExecucaoEtiqueta& run);

// An internal label a box could not take: another box holds it (its number), or it is not in the plant
// database any more (no number).
struct EtiquetaInternaIndisponivel {
    double idEtiqueta = 0;
    QString codigoBarras;
    bool existe = false;
    QString numeroCaixa;
};
// Takes the internal labels read for a box for that box, inside the caller's transaction: a label is taken
// only while no box holds it, so two stations that read the same label cannot both record it (the second
// waits for the first one's transaction, then finds the label taken). Returns the first label that could
// not be taken (nothing taken after it); nothing when all were taken.
std::optional<EtiquetaInternaIndisponivel> ReservarEtiquetasInternas(zdb::Database& db, const zdb::Value& idCaixa,
                                                                    const std::vector<double>& ids);
// What the operator reads when a box could not take an internal label.
QString MensagemEtiquetaInternaIndisponivel(const QString& numeroCaixa, const EtiquetaInternaIndisponivel& e);

// Takes a free position on the product's ('P') or the loose ('A') shelves for the box, in the shelves'
// order; 0 when every position is taken. Safe against another station taking positions at the same time.
double OcuparPosicaoPrateleira(zdb::Database& db, const QString& tipoPrateleira, double sequencialProduto,
                               const zdb::Value& idCaixa);
