#pragma once

#include "db/Query.h"

#include <QString>

#include <optional>

class TF_ImpressaoEtiquetas;
class TF_ImpressaoEtiquetasDetalhe;

// Reversing a box already printed: any box, identified in the label identification dialog, with a reason
// (F11), or the station's newest box with the company's reason (Alt+F11), each by the user's reversal
// permission. The box reversed is the one the dialog checked; its reversal runs in one transaction, so a
// failure leaves it exactly as it was and the operator is told. A reversed box no longer counts as produced.
class EstornoEstacao final {
public:
    explicit EstornoEstacao(TF_ImpressaoEtiquetas& form);

    void B_EstornoClick();
    void b_EstornaUltimaEtiquetaClick();

    // The box row lookup (the reprints' and reversals' Q_Produto; binds numero_caixa).
    zdb::Query Q_Produto;
    // The station's newest box (the last-box reversal).
    zdb::Query Q_UltimaEtiqueta;

private:
    QString FormaLeitura();
    bool FormaLeituraConfigurada();
    // Step 5's checks on Q_Produto's row, in their order; false when the operation ends (after its message).
    bool ConfereCaixa(const QString& numero, bool ultima);
    // Step 6: the reversal's statements in one transaction; false (after telling the operator) when it
    // failed.
    bool Estorna(const QString& numero, const zdb::Value& id, const zdb::Value& motivo,
                 bool producaoAutomatica);
    // A box of a closed pallet holding other boxes: asked whether to go on, its pallet's label is printed again
    // after the reversal. Answers the pallet whose label is to be printed again, or nothing to go on with (No).
    struct Pallet {
        bool continua = true;
        std::optional<double> reimprimir;
    };
    Pallet PerguntaPallet(const QString& numero);
    // Step 8: the screen back to work (the label dates refreshed when asked).
    void Fim(bool atualizaDatas);
    void AtualizaTela();

    TF_ImpressaoEtiquetas& form_;
};
