#pragma once

#include "ExecucaoEtiqueta.h"

// Renders the current label of the run from its primary (or, with secundario, its secondary) layout and
// sends it to the printer. True when the label went out (or when there is no secondary layout). A missing
// layout ends the run (FimDaExecucao); a label that cannot be printed is cancelled with its reason.
bool ImprimirLayout(ExecucaoEtiqueta& run, bool secundario);

// Folder of the print files: ZORVA under the temporary folder.
QString PastaArquivosImpressao();
