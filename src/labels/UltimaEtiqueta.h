#pragma once

// The last label this station sent to its printer: its printer text as it went out and the resolution it
// was made for, kept for the operator to see again (the label preview). Any thread may set and read it.

#include <QByteArray>

struct UltimaEtiquetaImpressa {
    QByteArray zpl;  // empty: no label went out since the station started
    int dpi = 203;
};

void GuardarUltimaEtiqueta(const QByteArray& zpl, int dpi);
UltimaEtiquetaImpressa UltimaEtiqueta();
