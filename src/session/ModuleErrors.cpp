#include "ModuleErrors.h"

#include "ConexaoBanco.h"

#include <QDebug>

namespace ModuleErrors {
namespace {
ExceptionHandler& installed() {
    static ExceptionHandler h;
    return h;
}
ExceptionHandler& fallback() {
    static ExceptionHandler h;
    return h;
}
}  // namespace

void SetHandler(ExceptionHandler handler) { installed() = std::move(handler); }
void SetDefaultHandler(ExceptionHandler handler) { fallback() = std::move(handler); }
bool HandlerInstalled() { return static_cast<bool>(installed()); }

void Handle(QObject* sender, const std::exception& e) {
    // A failure inside the handler itself must not take the station down.
    try {
        // The database out of reach is no fault of what the operator did: the station says so in its own words
        // (once) and waits for the database, instead of showing the driver's text.
        if (ConexaoBanco::Falha(e)) return ConexaoBanco::Perdida(e);
        if (installed()) return installed()(sender, e);
        if (fallback()) return fallback()(sender, e);
    } catch (const std::exception& inner) {
        qWarning("exception handler failed: %s (handling: %s)", inner.what(), e.what());
        return;
    }
    qWarning("unhandled exception: %s", e.what());
}
}  // namespace ModuleErrors
