#pragma once

#include "Etiqueta.h"
#include "GeradorEtiqueta.h"
#include "Peso.h"
#include "db/Value.h"

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>

class TF_ImpressaoEtiquetas;

// The weighing's confirmation, the station's main loop: the checks of a confirmed weighing, the label
// record filled from the screen, the first label number, and the label run started (never awaited) while
// the screen gets ready for the next box.
class ConfirmacaoPesagem final {
public:
    explicit ConfirmacaoPesagem(TF_ImpressaoEtiquetas& form);
    ~ConfirmacaoPesagem();

    // BitBtn3, F5, automatic weighing, a portioned label; `doPacote`: the polled scale's answer.
    void BitBtn31Click(bool doPacote);
    // Fills a label record from the screen and starts its run; `numeroCaixa` empty: a new number. Returns
    // the label number used ("" when nothing was started).
    QString ImprimeEtiqueta(int qtdEtq, const QString& numeroCaixa, bool somenteImpressao);
    double EscolheLayoutImpressao();
    double buscaLayoutImpressaoSecundario();
    bool ImprimirEtiqueta(const QString& codigoProduto);
    // The replication switch (CheckBox1, CheckBox2).
    void CheckBox1Click();
    // One weighing, several labels: the quantity dialog prints them from the weighing confirmed (its weights
    // kept for every request of the dialog); afterwards replication is off.
    void ReplicaPesagem();
    // A print request of the quantity dialog: `quantidade` labels of the replicated weighing; the run started,
    // or null.
    TGeraEtiquetaTesteira* ImprimeReplicacao(int quantidade);

    // The run started last (null once it ended).
    TGeraEtiquetaTesteira* v_gera_etiqueta() const { return run_.data(); }
    // The polled-scale re-arm waits on a timer (the screen keeps working meanwhile).
    bool RearmeAgendado() const { return rearme_.isActive(); }

private:
    // The end of every path: buffers, the polled-scale re-arm after the label-read interval, weighing on.
    void Sai();
    void Fim();
    QString NumeroEtiqueta(const QString& numeroCaixa);
    zdb::Value Detalhe(const char* coluna);
    // Whether a box of these pieces is printed as raw-material return labels, one per piece (the product asks
    // for it and the production lot in force is a return lot); the run's size and the record follow it.
    bool EtiquetaPorPeca(int pecas);

    TF_ImpressaoEtiquetas& form_;
    // The weighing a replication prints, as it was confirmed.
    struct PesagemReplicada {
        Peso pesoGravar;
        Peso tara;
        Peso pesoPadraoReal;
        QDateTime data;
        int pecas = 0;
    };
    std::optional<PesagemReplicada> replicada_;
    QPointer<TGeraEtiquetaTesteira> run_;
    QTimer rearme_;
    class PainelConfirmacao;
    std::unique_ptr<PainelConfirmacao> painel_;
};
