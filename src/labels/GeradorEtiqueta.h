#pragma once

#include "ExecucaoEtiqueta.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// How label runs talk to the operator: the station sets the standard message dialog here when it loads.
// The function runs on the user-interface thread.
namespace MensagensEtiqueta {
using Exibidor = std::function<void(const QString& texto, int tamanhoFonte, bool somErro)>;
void DefinirExibidor(Exibidor exibidor);
}  // namespace MensagensEtiqueta

// The module-wide lock of runs that print through ports: such runs never interleave.
std::mutex& SecaoImpressaoPorta();

// One label run on its own thread: for each label, the number, the checks, the box row and its side rows,
// the shelf, the second-copy record, the render and the print, and the progress on the calling screen.
// Screen work runs on the user-interface thread while the run waits. The object releases itself when the
// run ends: hold it in a QPointer or connect to Terminou, and never touch it afterwards. Every run is in the
// module's run registry from its start to its release, so the module can wait for it.
class TGeraEtiquetaTesteira final : public QObject, public ExecucaoEtiqueta {
    Q_OBJECT
public:
    // Copies the record (adjusted for an internal label) and starts the run at once. Null when the module
    // is closing and takes no new runs (see RegistroExecucoes).
    static TGeraEtiquetaTesteira* CriarEtq(const TEtiqueta& etq, bool etqInterna);

    bool processoTerminado() const { return terminado_.load(); }
    // Asks the run to stop before its next label.
    void Terminate() { terminar_.store(true); }

    void MostrarMensagem(const QString& texto, int tamanhoFonte, bool somErro) override;

    // Places the current box on a shelf position; false (after cancelling with "01-") when it cannot.
    bool AtualizarPrateleira();

Q_SIGNALS:
    // On the user-interface thread, just before the object is released.
    void Terminou();

private:
    TGeraEtiquetaTesteira(const TEtiqueta& etq, bool etqInterna);
    void Execute();
    void NaInterface(const std::function<void()>& passo);
    void AtualizarSegundaVia(int valor);
    // A second copy whose run ended before its label went out is unmarked (errors logged).
    void DesfazSegundaVia();
    // The printer took the label (its last byte written and the connection closed cleanly, or the
    // spooler's job accepted): the box row is marked printed (errors logged; the label is out).
    void MarcarEtiquetaImpressa();

    std::atomic<bool> terminar_{false};
    std::atomic<bool> terminado_{false};
    // Labels still to make (or cancel), for the module's count while it waits for its runs.
    std::shared_ptr<std::atomic<int>> pendentes_ = std::make_shared<std::atomic<int>>(1);
    std::thread thread_;
    int registro_ = 0;
};
