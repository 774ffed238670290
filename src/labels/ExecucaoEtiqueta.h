#pragma once

#include "Etiqueta.h"
#include "SaidaImpressora.h"

#include <QString>

#include <exception>
#include <functional>

namespace zdb {
class Database;
}

// Ends a label run silently: the remaining labels are not made (what was shown has been shown).
class FimDaExecucao final : public std::exception {
public:
    const char* what() const noexcept override { return "label run ended"; }
};

// The state of one label run that the label engine's steps share: the run's own copy of the label record,
// its database, its flags, and how it talks to the operator. The label generator runs it on its thread;
// tests drive the steps directly.
class ExecucaoEtiqueta : public ExibidorMensagens {
public:
    explicit ExecucaoEtiqueta(const TEtiqueta& etq);
    ~ExecucaoEtiqueta() override = default;

    TEtiqueta etiqueta;
    QString dataBaseNameThread;  // the record's dataBaseName, or data_base
    bool validouEtq = true;
    bool etiquetaImpressa = false;
    bool Impressaodll = false;
    int quantidadeEtiquetasInternas = 0;
    // The current label's box row is written and neither printed nor cancelled yet.
    bool caixaPendente = false;
    // The current box marked an earlier box reprocessed (a cancellation gives that box its state back).
    bool reprocessamentoGravado = false;

    // The database the run's queries name (the module's "Data_Base").
    zdb::Database& Banco();

    // Shows a message to the operator and waits for it to be closed.
    void MostrarMensagem(const QString& texto, int tamanhoFonte, bool somErro) override = 0;

    // Undoes the current box, in one transaction: its side rows go (shelf position, slaughter-lot shares,
    // internal-label links, automatic-production log), the box row is deleted while the session records the
    // cancelled print with the reason, and a box it reprocessed gets its state back.
    virtual void CancelarEtiqueta(const QString& motivo);

    // Runs `tentar` until the plant database answers: while it cannot be reached (or written) the run waits,
    // with a growing pause and the connection free for others, up to `limiteMs`. Any other failure is thrown.
    // False when the time ran out.
    bool InsistirNoBanco(const std::function<void()>& tentar, int limiteMs);
    // How long a run waits for the database to settle what it must (setting database/wait_ms).
    static int EsperaBancoMs();

    // Cancels the current box when it is still recorded without a printed label (waiting for the database
    // when it is out of reach); a cancellation that fails is logged and shown, never thrown.
    void CancelarCaixaPendente(const QString& motivo);

    // Marks the slaughter record of the current tag as printed (or its second copy).
    virtual void AtualizarRegistroAbate();
};
