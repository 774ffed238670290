/*
 * Holds the last label in a mutex-guarded static; reads return a copy, and a non-positive dpi is
 * stored as 203.
 */
#include "UltimaEtiqueta.h"

#include <QMutex>

namespace {

QMutex& trava() {
    static QMutex m;
    return m;
}
UltimaEtiquetaImpressa& guardada() {
    static UltimaEtiquetaImpressa u;
    return u;
}

}  // namespace

void GuardarUltimaEtiqueta(const QByteArray& zpl, int dpi) {
    QMutexLocker l(&trava());
    guardada() = {zpl, dpi > 0 ? dpi : 203};
}

UltimaEtiquetaImpressa UltimaEtiqueta() {
    QMutexLocker l(&trava());
    return guardada();
}
