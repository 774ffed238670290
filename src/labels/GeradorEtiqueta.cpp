/*
 * Creates a label run and drives it on a thread of its own. CriarEtq builds the run, registers it
 * with RegistroExecucoes and starts Execute on a new thread. Execute loops over the labels: box
 * number, checks, box row, print, then the screen refresh. Every screen step goes to the
 * user-interface thread through NaInterface while the run thread blocks. Runs that print through
 * ports hold SecaoImpressaoPorta through their labels, so such runs print one at a time. At the
 * end the run queues its own join, the Terminou signal, its deletion and its registry release on
 * the user-interface thread.
 */
#include "GeradorEtiqueta.h"

#include "ConexaoBanco.h"
#include "LoteEntrada.h"
#include "RegistroExecucoes.h"
#include "Renderizador.h"
#include "Settings.h"
#include "Validacao.h"
#include "db/Database.h"
#include "db/Error.h"
#include "db/Query.h"

#include <QCoreApplication>
#include <QDebug>
#include <QThread>

#include <chrono>
#include <thread>

using zdb::Query;
using zdb::Value;

namespace MensagensEtiqueta {
namespace {
// A function-local static is built on first use, so the shared displayer exists before any run or
// DefinirExibidor reaches it, whatever the order of static initialisation.
Exibidor& exibidor() {
    static Exibidor e;
    return e;
}
}  // namespace
void DefinirExibidor(Exibidor e) {
    exibidor() = std::move(e);
}
// With no displayer set, the text is only logged, so a run with no dialog configured still goes
// on.
void Exibir(const QString& texto, int tamanho, bool som) {
    if (exibidor())
        exibidor()(texto, tamanho, som);
    else
        qWarning("label run message: %s", qPrintable(texto));
}
}  // namespace MensagensEtiqueta

std::mutex& SecaoImpressaoPorta() {
    static std::mutex secao;
    return secao;
}

// For an internal label, the requested count moves to quantidadeEtiquetasInternas and the run
// itself makes one label: qtdEtiquetas 5 gives quantidadeEtiquetasInternas 5 and a single pass of
// the loop. Otherwise the internal-label fields are cleared in the run's copy.
TGeraEtiquetaTesteira::TGeraEtiquetaTesteira(const TEtiqueta& etq, bool etqInterna) : ExecucaoEtiqueta(etq) {
    if (etqInterna) {
        etiqueta.etiquetaInterna = true;
        quantidadeEtiquetasInternas = etiqueta.qtdEtiquetas;
        etiqueta.qtdEtiquetas = 1;
    } else {
        etiqueta.Q_ParametrosAdicionais = nullptr;
        etiqueta.atualizarQuantidadeEtiquetasInternasImpressas = false;
        etiqueta.etiquetaInterna = false;
    }
}

TGeraEtiquetaTesteira* TGeraEtiquetaTesteira::CriarEtq(const TEtiqueta& etq, bool etqInterna) {
    auto* run = new TGeraEtiquetaTesteira(etq, etqInterna);
    // The object lives on the user-interface thread (for its signal and its release); the run has a thread
    // of its own, which never touches the object after it has asked for its release.
    run->moveToThread(QCoreApplication::instance()->thread());
    // The pending count starts at the number of labels, at least 1, so the registry sees the right
    // count from the moment it learns of the run.
    run->pendentes_->store(std::max(1, run->etiqueta.qtdEtiquetas));
    // The registry keeps a stop callback, which only sets terminar_, and the shared counter. A
    // registry id of 0 means the run was refused; the object is then deleted before any thread
    // starts.
    run->registro_ = RegistroExecucoes::Registrar([run] { run->Terminate(); }, run->pendentes_);
    if (run->registro_ == 0) {
        qWarning("label run refused: the module is closing");
        delete run;
        return nullptr;
    }
    // The thread starts only after registration succeeded. It is not joined here: the queued
    // release at the end of Execute joins it on the user-interface thread.
    run->thread_ = std::thread([run] { run->Execute(); });
    return run;
}

// On the user-interface thread the step runs directly, since a blocking queued call to its own
// thread would never return. From the run thread the call blocks until the step has run, so locals
// captured by reference stay valid.
void TGeraEtiquetaTesteira::NaInterface(const std::function<void()>& passo) {
    if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
        passo();
        return;
    }
    QMetaObject::invokeMethod(QCoreApplication::instance(), passo, Qt::BlockingQueuedConnection);
}

// The reference capture of the arguments holds because NaInterface blocks until the message has
// been shown and closed.
void TGeraEtiquetaTesteira::MostrarMensagem(const QString& texto, int tamanhoFonte, bool somErro) {
    NaInterface([&] { MensagensEtiqueta::Exibir(texto, tamanhoFonte, somErro); });
}

// A failure here is only logged, so it cannot replace the error that ended the run.
void TGeraEtiquetaTesteira::DesfazSegundaVia() {
    if (!etiqueta.seta2ViaImpressa) return;
    try {
        AtualizarSegundaVia(0);
    } catch (const std::exception& ex) {
        qWarning("second copy of box %s left marked: %s", qPrintable(etiqueta.numeroCaixa), ex.what());
    }
}

// A valor of 1 sets segunda_via and any other value clears it. The update is keyed by box number,
// so every row with that number changes.
void TGeraEtiquetaTesteira::AtualizarSegundaVia(int valor) {
    Query q(&Banco());
    q.SetSQL(QStringList{
        QStringLiteral(" update /*PRG #8214*/ zorva_pcp.lote_entrada "),
        valor == 1 ? QStringLiteral("    set segunda_via = 1 ") : QStringLiteral("    set segunda_via = 0 "),
        QStringLiteral("  where numero_caixa = :numero_caixa ")});
    q.ParamByName(QStringLiteral("numero_caixa")).SetAsString(etiqueta.numeroCaixa);
    q.ExecSQL();
}

// The id is chosen in order: the id this run generated, else the record's idLoteEntrada, else the
// box number. With none of them, nothing is marked. The "<> 1" clause makes a repeated mark change
// no row.
void TGeraEtiquetaTesteira::MarcarEtiquetaImpressa() {
    const TEtiqueta& e = etiqueta;
    const Value id = !e.idLoteEntradaGerado.isNull() ? e.idLoteEntradaGerado : e.idLoteEntrada;
    if (id.isNull() && e.numeroCaixa.trimmed().isEmpty()) return;
    try {
        Query q(&Banco());
        if (!id.isNull()) {
            q.SetSQL(QStringLiteral("UPDATE zorva_pcp.lote_entrada SET etiqueta_impressa = 1 "
                                    "WHERE id_lote_entrada = :id AND COALESCE(etiqueta_impressa, 0) <> 1"));
            q.Bind(QStringLiteral("id"), zdb::DataType::Float, id);
        } else {
            q.SetSQL(QStringLiteral("UPDATE zorva_pcp.lote_entrada SET etiqueta_impressa = 1 "
                                    "WHERE numero_caixa = :numero_caixa AND COALESCE(etiqueta_impressa, 0) <> 1"));
            q.Bind(QStringLiteral("numero_caixa"), zdb::DataType::String, Value(e.numeroCaixa));
        }
        q.ExecSQL();
    } catch (const std::exception& ex) {
        // The label went out: the box stays. Without its mark the station lists it at its next start, and
        // the operator, who holds the label, says what to do.
        qWarning("box %s printed but not marked as printed: %s", qPrintable(e.numeroCaixa), ex.what());
    }
}

bool TGeraEtiquetaTesteira::AtualizarPrateleira() {
    return ::AtualizarPrateleira(*this);
}

// A run printing through the spooler takes no port lock. A port run holds the lock from here until
// the flash after its last label, or until the end.
void TGeraEtiquetaTesteira::Execute() {
    std::unique_lock<std::mutex> porta;
    if (!etiqueta.usaSpoolImpressora) porta = std::unique_lock<std::mutex>(SecaoImpressaoPorta());
    TEtiqueta& e = etiqueta;
    // The confirmation panel stays up 800 ms when station/confirmation_flash_ms is not set.
    const int flashMs = Settings::intValue(QStringLiteral("station/confirmation_flash_ms"), 800);
    try {
        terminado_ = false;
        e.iteracaoEtiquetas = 0;
        // A count of zero or less becomes one label.
        if (e.qtdEtiquetas <= 0) e.qtdEtiquetas = 1;
        NaInterface([&] {
            if (e.BarraStatus) {
                e.BarraStatus->LimparPaineis();
                e.BarraStatus->DefinirTexto(QStringLiteral("Etiquetas : 1 de ") +
                                            QString::number(e.qtdEtiquetas));
            }
        });
        NaInterface([&] {
            if (e.BarraProgressao) {
                e.BarraProgressao->DefinirMaximo(e.qtdEtiquetas);
                e.BarraProgressao->DefinirPosicao(0);
            }
        });
        // total is fixed before the loop. iteracaoEtiquetas is the 1-based number of the current
        // label, k the 0-based one.
        const int total = e.qtdEtiquetas;
        for (int k = 0; k < total; ++k) {
            // Checked before each label, so a stop request never cuts a label in half. With total
            // 5 and a stop at k 2, the message says 3 of 5 were not made. At k 0 it names the box
            // instead.
            if (terminar_) {
                // Stopped before this label: what was not made is said, never dropped in silence.
                qWarning("label run stopped: %d of %d labels not made (first box %s)", total - k, total,
                         qPrintable(e.numeroCaixa));
                MostrarMensagem(k == 0 ? QStringLiteral("A caixa %1 não foi gravada nem impressa: a impressão foi "
                                                        "interrompida!")
                                             .arg(e.numeroCaixa)
                                       : QStringLiteral("Impressão interrompida: %1 de %2 etiquetas não foram "
                                                        "gravadas nem impressas!")
                                             .arg(total - k)
                                             .arg(total),
                                20, true);
                break;
            }
            ++e.iteracaoEtiquetas;
            // The flags are reset for each label, so a cancellation touches only the current box.
            caixaPendente = false;
            reprocessamentoGravado = false;
            // An empty number ends the whole run through FimDaExecucao, not just this label.
            if (DeveGerarNumeroCaixa(e)) {
                // A label never goes out, nor is recorded, without its number.
                QString erro;
                e.numeroCaixa = GerarNumeroCaixa(*this, &erro);
                if (e.numeroCaixa.isEmpty()) {
                    MostrarMensagem(QStringLiteral("Não foi possível gerar o número da etiqueta!\r") + erro,
                                    20, true);
                    throw FimDaExecucao();
                }
            }
            validouEtq = true;
            e.retornoValidacaoTesteira = true;
            etiquetaImpressa = false;
            // For a raw-material return, the remaining return weight and count drop by this label
            // even when validation failed. A failed one then leaves the loop without recording the
            // box.
            if (e.validaTesteira) {
                ValidarEtiqueta(*this);
                if (e.etiquetaRetornoMateriaPrima) {
                    e.pesoRetornoMateriaPrima -= e.pesoLiquido;
                    e.qtdeEtiquetaRetorno -= 1;
                    if (!validouEtq) break;
                }
            }
            if (validouEtq && e.geraLoteEntrada) e.producao = 1;
            // A box that could not be recorded is not printed either, but the loop still goes on
            // to the screen refresh.
            if (!GravarCaixa(*this)) validouEtq = false;
            if (validouEtq && e.imprimeTesteira) {
                try {
                    // Before printing, the box is marked as a second copy and a SEGUNDA_VIA row is
                    // inserted with the record's idLoteEntrada, the reason and the terminal name.
                    // A failed print unmarks the box again.
                    if (e.seta2ViaImpressa) {
                        AtualizarSegundaVia(1);
                        Query ins(&Banco());
                        ins.SetSQL(
                            QStringLiteral("INSERT INTO ZORVA_PCP.SEGUNDA_VIA (ID_LOTE_ENTRADA, "
                                           "ID_MOTIVO_SEGUNDA_VIA, ESTACAO) "
                                           "VALUES (:ID_LOTE_ENTRADA, :ID_MOTIVO_SEGUNDA_VIA, :ESTACAO)"));
                        ins.ParamByName(QStringLiteral("ID_LOTE_ENTRADA")).SetDataType(zdb::DataType::Float);
                        ins.ParamByName(QStringLiteral("ID_LOTE_ENTRADA")).SetValue(e.idLoteEntrada);
                        ins.ParamByName(QStringLiteral("ID_MOTIVO_SEGUNDA_VIA"))
                            .SetDataType(zdb::DataType::Float);
                        ins.ParamByName(QStringLiteral("ID_MOTIVO_SEGUNDA_VIA"))
                            .SetValue(e.idMotivoSegundaVia);
                        ins.ParamByName(QStringLiteral("ESTACAO")).SetAsString(e.nomeTerminal);
                        ins.ExecSQL();
                    }
                    // The second layout is printed only after the first one succeeded.
                    bool ok = ImprimirLayout(*this, false);
                    // The box has its label once the first layout went out: a second layout that fails
                    // does not take the box away.
                    if (ok) caixaPendente = false;
                    if (ok) MarcarEtiquetaImpressa();
                    if (ok) ok = ImprimirLayout(*this, true);
                    // This runs if either layout failed.
                    if (!ok && e.seta2ViaImpressa) AtualizarSegundaVia(0);
                } catch (const FimDaExecucao&) {
                    CancelarCaixaPendente(QStringLiteral("08-Falha na impressão"));
                    DesfazSegundaVia();
                    throw;
                } catch (const std::exception& ex) {
                    const QString msg =
                        QStringLiteral("Problemas ao imprimir a etiqueta! \r") + zdb::errorText(ex);
                    CancelarCaixaPendente(QStringLiteral("08-") + msg);
                    DesfazSegundaVia();
                    MostrarMensagem(msg, 12, true);
                    throw FimDaExecucao();
                }
                // A box whose label did not go out does not stay.
                CancelarCaixaPendente(QStringLiteral("04-Falha na impressão"));
            }
            // From here the box is settled, so a failure in the refresh or the flash never cancels
            // it.
            caixaPendente = false;
            // With total 3, the count becomes 2 after the first label and 0 after the last.
            pendentes_->store(total - k - 1);
            e.retornoValidacaoTesteira = validouEtq;
            NaInterface([&] {
                if (e.BarraProgressao) e.BarraProgressao->DefinirPosicao(e.BarraProgressao->Posicao() + 1);
                if (e.BarraStatus)
                    e.BarraStatus->DefinirTexto(QStringLiteral("Etiquetas Impressas: ") +
                                                QString::number(e.iteracaoEtiquetas) +
                                                QStringLiteral(" de ") + QString::number(e.qtdEtiquetas));
                // Each open screen query is reopened so it shows the new box. A failure is
                // ignored, so a screen query cannot end the run.
                auto reabre = [](zdb::Query* q) {
                    if (!q) return;
                    try {
                        q->Close();
                        q->Open();
                    } catch (const std::exception&) {
                    }
                };
                reabre(e.Q_Rastreabilidade);
                reabre(e.Q_Resumo);
                if (e.Q_BuscaPallet) {
                    try {
                        e.Q_BuscaPallet->Close();
                        e.Q_BuscaPallet->Open();
                    } catch (const std::exception&) {
                        MensagensEtiqueta::Exibir(
                            QStringLiteral("Problemas com a impressão da Etiqueta Pallet!"), 20, true);
                    }
                }
                if (e.AtualizarPallet && !e.idPallet.isNull()) {
                    // std::exchange empties the list before the callback, so the closed pallets
                    // are handed over once, even when the callback throws.
                    const std::vector<double> encerrados = std::exchange(e.palletsEncerrados, {});
                    try {
                        e.AtualizarPallet(encerrados);
                    } catch (const std::exception& ex) {
                        qWarning("pallet panel after box %s: %s", qPrintable(e.numeroCaixa), ex.what());
                    }
                }
                // The selected product is remembered, the balance query is reopened, and the same
                // product is located again. A balance that comes back empty is closed.
                if (e.Q_SaldoProducao) {
                    try {
                        const zdb::Field* f =
                            e.Q_SaldoProducao->Active()
                                ? e.Q_SaldoProducao->FindField(QStringLiteral("CODIGO_PRODUTO"))
                                : nullptr;
                        const Value atual = f && !e.Q_SaldoProducao->IsEmpty() ? f->GetValue() : Value();
                        e.Q_SaldoProducao->Close();
                        e.Q_SaldoProducao->Open();
                        if (!atual.isNull())
                            e.Q_SaldoProducao->Locate(QStringLiteral("CODIGO_PRODUTO"), {atual});
                        if (e.Q_SaldoProducao->IsEmpty()) e.Q_SaldoProducao->Close();
                    } catch (const std::exception&) {
                    }
                }
            });
            if (validouEtq) {
                // The confirmation shows when the label was printed or when printing was not
                // requested.
                if (etiquetaImpressa || !e.imprimeTesteira) {
                    NaInterface([&] {
                        if (e.pnlConfirmaPesagem) e.pnlConfirmaPesagem->Mostrar();
                    });
                    // After the run's last label the port is free for the next box's run while the
                    // confirmation shows: a box weighed within the flash is printed at once.
                    if (k == total - 1 && porta.owns_lock()) porta.unlock();
                    // A run asked to stop (the station or the module closing) ends the show at once.
                    const auto fimDoFlash =
                        std::chrono::steady_clock::now() + std::chrono::milliseconds(flashMs);
                    // So does a module waiting for its runs (the station closing).
                    while (!terminar_.load() && RegistroExecucoes::Aceitando() &&
                           std::chrono::steady_clock::now() < fimDoFlash)
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    NaInterface([&] {
                        if (e.pnlConfirmaPesagem) e.pnlConfirmaPesagem->Ocultar();
                    });
                } else {
                    // Printing was requested but no label was reported printed, so the caller's
                    // result becomes that failure.
                    e.retornoValidacaoTesteira = etiquetaImpressa;
                }
            } else {
                e.retornoValidacaoTesteira = etiquetaImpressa;
            }
        }
    } catch (const FimDaExecucao&) {
        // Ended silently: what had to be shown was shown.
    } catch (const std::exception& ex) {
        qWarning("label run ended by an error: %s", ex.what());
        // Only database connection failures cancel the pending box and tell the operator. Other
        // errors are only logged.
        if (ConexaoBanco::Falha(ex)) {
            // The database out of reach mid-label: a box recorded without its label goes (the cancellation
            // waits for the database), and the operator reads which box is missing and why.
            CancelarCaixaPendente(QStringLiteral("05-") + ConexaoBanco::Motivo(ex));
            MostrarMensagem(QStringLiteral("A caixa %1 não foi gravada nem impressa!\r").arg(e.numeroCaixa) +
                                ConexaoBanco::Motivo(ex),
                            20, true);
        }
    } catch (...) {
        qWarning("label run ended by an unknown error");
    }
    // The counter drops to 0 and terminado_ is set before the release is queued.
    pendentes_->store(0);
    terminado_ = true;
    if (porta.owns_lock()) porta.unlock();
    // The last act of the run: the holder hears of the end on the user-interface thread, then the object
    // goes.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // This runs on the user-interface thread that owns the object. The join waits at most
            // for Execute to return. The registry id is copied before delete this because the
            // member is gone afterwards, and Concluir comes last so the registry counts the run
            // until its object is released.
            if (thread_.joinable()) thread_.join();
            Q_EMIT Terminou();
            const int registro = registro_;
            delete this;
            RegistroExecucoes::Concluir(registro);
        },
        Qt::QueuedConnection);
}
