#pragma once

#include <QString>

// Session routines of the module. Each runs its SQL on a query of its own on the module's database.

// Takes over the host's session parameters: the rows of zorva.zorva_session named "*BDE*..." in n_value
// order, as NAME=VALUE lines ("*BDE*" removed from the names). The rows are consumed.
QString LeParametrosSessao();
