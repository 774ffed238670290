#pragma once

#include "ExecucaoEtiqueta.h"

#include <QString>

// Box numbers and the box record of a label run.

// Whether the label about to be made gets a new number: never for "ISENTO" (any case); the first label of
// a run keeps a number the caller gave.
bool DeveGerarNumeroCaixa(const TEtiqueta& etiqueta);

// The next box number (the company's picture, "00000000" by default, and the line's factory code when the
// company asks for it); empty when no number can be made. Fills codigoFabricaCodBar.
QString GerarNumeroCaixa(ExecucaoEtiqueta& run);

// Writes the box row and its side rows (reprocessed box, internal labels, automatic production). On
// failure it shows the error, cancels the label with "05-" and ends the run (FimDaExecucao).
void GerarLoteEntrada(ExecucaoEtiqueta& run);

// Writes the box's slaughter-lot shares, once per run. On failure: message, "06-", end of the run.
void AtualizarLoteAbate(ExecucaoEtiqueta& run);
