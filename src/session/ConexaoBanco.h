#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <exception>
#include <functional>

// The plant database as the station sees it: reachable and writable, or not (the server restarted or
// stopped, the network failed; the embedded database's disk full or read-only). A failure of that kind met
// anywhere (an operator's action, a label run) is reported here: the operator is told once, in Portuguese,
// the station is told (it stops taking weighings), and the database is tried again with a growing wait until
// it answers; then the station is told it is back and goes on.
class ConexaoBanco final : public QObject {
    Q_OBJECT
public:
    // The one instance, on the user-interface thread (made at the first call there).
    static ConexaoBanco& Instancia();

    // The database could not be reached, or could not write (never a fault of the statement itself).
    static bool Falha(const std::exception& e);
    // What the operator reads for such a failure.
    static QString Motivo(const std::exception& e);
    static QString MensagemIndisponivel();
    static QString MensagemSemGravacao();

    // How messages reach the operator (the module sets its standard message); without one, they are logged.
    static void DefinirExibidor(std::function<void(const QString&)> exibidor);

    // A failure of the database was met (any thread). The operator reads `texto` (a box's fate) followed by
    // the reason; with no text, the reason alone, and only when the database was not already known to be
    // down. With `mostrar` false nothing is shown (the caller has shown its own message).
    static void Perdida(const std::exception& e, const QString& texto = {}, bool mostrar = true);
    static bool Disponivel();

    // Tries the database now (user-interface thread); true when it answers (and writes, for the embedded
    // one).
    bool Tenta();

    // Forgets a failure (a module unloaded, a test's start).
    void Reinicia();

Q_SIGNALS:
    void Caiu();
    void Voltou();

private:
    ConexaoBanco();
    void marcaPerdida();
    void tentaDeNovo();

    QTimer tentativa_;
    int esperaMs_ = 0;
    static std::atomic<bool> disponivel_;
};
