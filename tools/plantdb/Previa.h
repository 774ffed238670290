#pragma once

#include <QStringList>

// zorva-plantdb preview ARGS (the arguments after "preview"); the process's exit code.
int ComandoPreview(const QStringList& args);
