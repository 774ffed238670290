#pragma once

#include <QObject>

#include <exception>
#include <functional>

// How the module's screens handle an exception that escapes one of their event handlers: the handler
// installed by DBSync (the error form) gets it; before that, the default handler (a plain message).
// A validation that has already shown its message stops the handler with SilentAbort, which shows nothing.
class SilentAbort final : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

using ExceptionHandler = std::function<void(QObject* sender, const std::exception& e)>;

namespace ModuleErrors {
void SetHandler(ExceptionHandler handler);         // DBSync: the error form's Translate
void SetDefaultHandler(ExceptionHandler handler);  // before DBSync
bool HandlerInstalled();
void Handle(QObject* sender, const std::exception& e);
}  // namespace ModuleErrors

// Runs an event handler; whatever it throws goes to the module's exception handler.
template <typename F>
void Guarded(QObject* sender, F&& f) {
    try {
        f();
    } catch (const SilentAbort&) {
    } catch (const std::exception& e) {
        ModuleErrors::Handle(sender, e);
    }
}
