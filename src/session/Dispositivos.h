#pragma once

#include <QString>

// Windows-style port names of the station's configuration, as Linux devices: COMn and LPTn map through the
// settings devices/COMn and devices/LPTn (defaults /dev/ttyS{n-1} and /dev/lp{n-1}); "\\.\COMn" and a
// trailing ":" are accepted; PRN is LPT1. A name beginning with "/" is a path and any other name is
// returned as it is (a file name in the working folder).
QString CaminhoDispositivo(const QString& porta);
