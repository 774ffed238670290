#include "GeradorEtiqueta.h"

#include "LoteEntrada.h"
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
Exibidor& exibidor() {
    static Exibidor e;
    return e;
}
}  // namespace
void DefinirExibidor(Exibidor e) { exibidor() = std::move(e); }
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
    std::thread([run] { run->Execute(); }).detach();
    return run;
}

void TGeraEtiquetaTesteira::NaInterface(const std::function<void()>& passo) {
    if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
        passo();
        return;
    }
    QMetaObject::invokeMethod(QCoreApplication::instance(), passo, Qt::BlockingQueuedConnection);
}

void TGeraEtiquetaTesteira::MostrarMensagem(const QString& texto, int tamanhoFonte, bool somErro) {
    NaInterface([&] { MensagensEtiqueta::Exibir(texto, tamanhoFonte, somErro); });
}

void TGeraEtiquetaTesteira::AtualizarSegundaVia(int valor) {
    Query q(&Banco());
    q.SetSQL(QStringList{QStringLiteral(" update /*PRG #8214*/ zorva_pcp.lote_entrada "),
                         valor == 1 ? QStringLiteral("    set segunda_via = 1 ") : QStringLiteral("    set segunda_via = 0 "),
                         QStringLiteral("  where numero_caixa = :numero_caixa ")});
    q.ParamByName(QStringLiteral("numero_caixa")).SetAsString(etiqueta.numeroCaixa);
    q.ExecSQL();
}

bool TGeraEtiquetaTesteira::AtualizarPrateleira() {
    zdb::Database& db = Banco();
    try {
        zdb::Transaction t(db);
        const bool porProduto = etiqueta.tipoPrateleira == u"P";
        // The shelves of the product ('P') or the loose shelves ('A').
        const QString filtro = porProduto ? QStringLiteral("%1.sequencial_produto = :sequencial_produto")
                                          : QStringLiteral("%1.sequencial_produto IS NULL");
        auto bindProduto = [&](Query& q) {
            if (zdb::Param* p = q.FindParam(QStringLiteral("sequencial_produto"))) p->SetAsFloat(etiqueta.sequencialProduto);
        };
        Query cheio(&db);
        cheio.SetSQL(QStringLiteral(
                         "SELECT count(*) FROM zorva_pcp.item_prateleira ip JOIN zorva_pcp.prateleira p ON p.id_prateleira = ip.id_prateleira "
                         " WHERE %1 AND ip.id_lote_entrada IS NOT NULL"
                         "   AND ip.id_item_prateleira = (SELECT max(ip2.id_item_prateleira) FROM zorva_pcp.item_prateleira ip2"
                         "         JOIN zorva_pcp.prateleira p2 ON p2.id_prateleira = ip2.id_prateleira"
                         "        WHERE p2.numero_prateleira = p.numero_prateleira AND %2)")
                         .arg(filtro.arg(QStringLiteral("p")), filtro.arg(QStringLiteral("p2"))));
        bindProduto(cheio);
        cheio.Open();
        const bool lotado = cheio.Fields(0).AsInteger() > 0;
        Query posicao(&db);
        if (lotado) {
            posicao.SetSQL(QStringLiteral(
                               "SELECT ip.id_item_prateleira FROM zorva_pcp.item_prateleira ip"
                               "  JOIN zorva_pcp.prateleira p ON p.id_prateleira = ip.id_prateleira"
                               " WHERE %1 AND ip.id_lote_entrada IS NULL"
                               "   AND ip.ordem = (SELECT min(ip2.ordem) FROM zorva_pcp.item_prateleira ip2"
                               "         JOIN zorva_pcp.prateleira p2 ON p2.id_prateleira = ip2.id_prateleira"
                               "        WHERE p2.numero_prateleira = p.numero_prateleira AND %2 AND ip2.id_lote_entrada IS NULL)"
                               " ORDER BY p.corredor, p.numero_prateleira LIMIT 1")
                               .arg(filtro.arg(QStringLiteral("p")), filtro.arg(QStringLiteral("p2"))));
        } else {
            posicao.SetSQL(QStringLiteral(
                               "SELECT ip.id_item_prateleira FROM zorva_pcp.item_prateleira ip"
                               "  JOIN zorva_pcp.prateleira p ON p.id_prateleira = ip.id_prateleira"
                               " WHERE %1 AND ip.id_lote_entrada IS NULL"
                               "   AND ip.ordem = COALESCE((SELECT max(ip2.ordem) FROM zorva_pcp.item_prateleira ip2"
                               "         JOIN zorva_pcp.prateleira p2 ON p2.id_prateleira = ip2.id_prateleira"
                               "        WHERE %2 AND ip2.id_lote_entrada IS NOT NULL), 0) + 1"
                               "%3 LIMIT 1")
                               .arg(filtro.arg(QStringLiteral("p")), filtro.arg(QStringLiteral("p2")),
                                    porProduto ? QStringLiteral(" ORDER BY p.corredor, p.numero_prateleira") : QString()));
        }
        bindProduto(posicao);
        posicao.Open();
        if (!posicao.IsEmpty()) {
            Query up(&db);
            up.SetSQL(QStringLiteral("UPDATE zorva_pcp.item_prateleira SET id_lote_entrada = "
                                     "(SELECT max(l.id_lote_entrada) FROM zorva_pcp.lote_entrada l WHERE l.numero_caixa = :numero_caixa) "
                                     "WHERE id_item_prateleira = :id_item_prateleira"));
            up.ParamByName(QStringLiteral("numero_caixa")).SetAsString(etiqueta.numeroCaixa);
            up.ParamByName(QStringLiteral("id_item_prateleira")).SetAsFloat(posicao.Fields(0).AsFloat());
            up.ExecSQL();
        }
        t.commit();
        return true;
    } catch (const std::exception& ex) {
        CancelarEtiqueta(QStringLiteral("01-") + zdb::errorText(ex));
        return false;
    }
}

void TGeraEtiquetaTesteira::Execute() {
    std::unique_lock<std::mutex> porta;
    if (!etiqueta.usaSpoolImpressora) porta = std::unique_lock<std::mutex>(SecaoImpressaoPorta());
    TEtiqueta& e = etiqueta;
    const int flashMs = Settings::intValue(QStringLiteral("station/confirmation_flash_ms"), 800);
    try {
        terminado_ = false;
        e.iteracaoEtiquetas = 0;
        if (e.qtdEtiquetas <= 0) e.qtdEtiquetas = 1;
        NaInterface([&] {
            if (e.BarraStatus) {
                e.BarraStatus->LimparPaineis();
                e.BarraStatus->DefinirTexto(QStringLiteral("Etiquetas : 1 de ") + QString::number(e.qtdEtiquetas));
            }
        });
        NaInterface([&] {
            if (e.BarraProgressao) {
                e.BarraProgressao->DefinirMaximo(e.qtdEtiquetas);
                e.BarraProgressao->DefinirPosicao(0);
            }
        });
        const int total = e.qtdEtiquetas;
        for (int k = 0; k < total; ++k) {
            if (terminar_) break;
            ++e.iteracaoEtiquetas;
            if (DeveGerarNumeroCaixa(e)) e.numeroCaixa = GerarNumeroCaixa(*this);
            validouEtq = true;
            e.retornoValidacaoTesteira = true;
            etiquetaImpressa = false;
            if (e.validaTesteira) {
                ValidarEtiqueta(*this);
                if (e.etiquetaRetornoMateriaPrima) {
                    e.pesoRetornoMateriaPrima -= e.pesoLiquido;
                    e.qtdeEtiquetaRetorno -= 1;
                    if (!validouEtq) break;
                }
            }
            if (validouEtq && e.geraLoteEntrada) {
                e.producao = 1;
                GerarLoteEntrada(*this);
            }
            if (e.atualizaLoteAbate == 1) AtualizarLoteAbate(*this);
            if (validouEtq && e.atualizaPrateleira && !AtualizarPrateleira()) validouEtq = false;
            if (validouEtq && e.imprimeTesteira) {
                if (e.seta2ViaImpressa) {
                    AtualizarSegundaVia(1);
                    Query ins(&Banco());
                    ins.SetSQL(QStringLiteral("INSERT INTO ZORVA_PCP.SEGUNDA_VIA (ID_LOTE_ENTRADA, ID_MOTIVO_SEGUNDA_VIA, ESTACAO) "
                                              "VALUES (:ID_LOTE_ENTRADA, :ID_MOTIVO_SEGUNDA_VIA, :ESTACAO)"));
                    ins.ParamByName(QStringLiteral("ID_LOTE_ENTRADA")).SetDataType(zdb::DataType::Float);
                    ins.ParamByName(QStringLiteral("ID_LOTE_ENTRADA")).SetValue(e.idLoteEntrada);
                    ins.ParamByName(QStringLiteral("ID_MOTIVO_SEGUNDA_VIA")).SetDataType(zdb::DataType::Float);
                    ins.ParamByName(QStringLiteral("ID_MOTIVO_SEGUNDA_VIA")).SetValue(e.idMotivoSegundaVia);
                    ins.ParamByName(QStringLiteral("ESTACAO")).SetAsString(e.nomeTerminal);
                    ins.ExecSQL();
                }
                bool ok = ImprimirLayout(*this, false);
                if (ok) ok = ImprimirLayout(*this, true);
                if (!ok && e.seta2ViaImpressa) AtualizarSegundaVia(0);
            }
            e.retornoValidacaoTesteira = validouEtq;
            NaInterface([&] {
                if (e.BarraProgressao) e.BarraProgressao->DefinirPosicao(e.BarraProgressao->Posicao() + 1);
                if (e.BarraStatus)
                    e.BarraStatus->DefinirTexto(QStringLiteral("Etiquetas Impressas: ") + QString::number(e.iteracaoEtiquetas) +
                                                QStringLiteral(" de ") + QString::number(e.qtdEtiquetas));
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
                        MensagensEtiqueta::Exibir(QStringLiteral("Problemas com a impressão da Etiqueta Pallet!"), 20, true);
                    }
                }
                if (e.Q_SaldoProducao) {
                    try {
                        const zdb::Field* f = e.Q_SaldoProducao->Active() ? e.Q_SaldoProducao->FindField(QStringLiteral("CODIGO_PRODUTO"))
                                                                          : nullptr;
                        const Value atual = f && !e.Q_SaldoProducao->IsEmpty() ? f->GetValue() : Value();
                        e.Q_SaldoProducao->Close();
                        e.Q_SaldoProducao->Open();
                        if (!atual.isNull()) e.Q_SaldoProducao->Locate(QStringLiteral("CODIGO_PRODUTO"), {atual});
                        if (e.Q_SaldoProducao->IsEmpty()) e.Q_SaldoProducao->Close();
                    } catch (const std::exception&) {
                    }
                }
            });
            if (validouEtq) {
                if (etiquetaImpressa || !e.imprimeTesteira) {
                    NaInterface([&] {
                        if (e.pnlConfirmaPesagem) e.pnlConfirmaPesagem->Mostrar();
                    });
                    if (flashMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(flashMs));
                    NaInterface([&] {
                        if (e.pnlConfirmaPesagem) e.pnlConfirmaPesagem->Ocultar();
                    });
                } else {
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
    } catch (...) {
        qWarning("label run ended by an unknown error");
    }
    terminado_ = true;
    if (porta.owns_lock()) porta.unlock();
    // The last act of the run: the holder hears of the end on the user-interface thread, then the object goes.
    QMetaObject::invokeMethod(
        this,
        [this] {
            Q_EMIT Terminou();
            delete this;
        },
        Qt::QueuedConnection);
}
