#pragma once

#include <QString>

// Installation settings of the station (what an installer or plant IT sets, never what an operator
// types): read from the environment (ZORVA_<KEY> with "/" as "_", upper case) or from the settings file
// "estacao.ini" in the station's configuration folder, else the default.
namespace Settings {

QString value(const QString& key, const QString& defaultValue = {});
int intValue(const QString& key, int defaultValue);

// Folder of the station's own files (settings, the embedded demo database):
// $ZORVA_HOME, else ~/.local/share/zorva-estacao.
QString homeFolder();

}  // namespace Settings
