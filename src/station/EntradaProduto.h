#pragma once

#include "CodigoBarras.h"
#include "FocoCampo.h"
#include "db/Query.h"

#include <QObject>
#include <QString>

class QLabel;
class QTimer;
class TF_ImpressaoEtiquetas;

// The station's message box with only its OK button, the text at a font size (points); mrOk, or mrCancel
// when the operator left it with Esc.
int MensagemEstacao(TF_ImpressaoEtiquetas& form, const QString& texto, int tamanho);

// Product entry: each box begins with a product in the product field Edit2, typed, read by a keyboard
// reader (EAN-13 codes on lines that identify products by bar code), a portioned product's bar code, or the
// 22-digit internal label of a piece. Leaving the field resolves the order in force, loads the product's
// details, refuses what cannot be produced here and sets up the lot, the weight window, the pieces, the tare,
// the standard weight and the dates for the weighing.
class EntradaProduto final : public QObject {
    Q_OBJECT
public:
    explicit EntradaProduto(TF_ImpressaoEtiquetas& form);

    // Clears the product field 200 ms after a keyboard reader began typing into it, unless Enter came first
    // (a reader types a whole code within that time; a person does not).
    QTimer* TimerLeitorUSB;
    // The piece balance of the order item (pieces of raw material traced into the order still to produce).
    zdb::Query Q_Rastreabilidade;

    void Edit2Enter();
    void Edit2Change();
    void Edit2KeyDown(int tecla);
    // True when the key is swallowed.
    bool Edit2KeyPress(QChar tecla);
    void Edit2Exit();
    // Whether the product in force requires its internal labels to be read (vProdutoExigeLeituraEtiqueta).
    bool ConfereEtiquetasInternas(bool abrir);
    void AbreRastreabilidadePecas(const QString& codigoProduto, double idItemTabelaPcp);
    void TimerLeitorUSBTimer();
    // Weighing off.
    void Desliga();

    // The order in force and its item (0: none), as the order search left them.
    double OrdemEmVigor();
    double ItemOrdemEmVigor();
    // The product details are open with the product in force.
    bool DetalhesAbertos();
    // A column of the product details (null when they are not open or have no such column).
    zdb::Value Detalhe(const QString& coluna);
    // Reopens the product details with their binds as they are.
    void ReabreDetalhes();
    // At a weighing's confirmation: true when a product is in force and its order item is still active. An
    // item closed or paused since the product was entered makes the product be entered again (for the order
    // that has it now, saying so) and gives false: nothing is recorded for this confirmation.
    bool OrdemContinuaEmVigor();
    // The operator's notice that the weighing goes on in another order: "Item da Ordem de Produção
    // concluído! O produto passou para a Ordem de Produção " + order + ". Confirme a pesagem novamente."
    static QString MensagemOrdemSubstituida(const QString& ordem);

    // The digits the keys of the product field collected (pending internal label, EAN code).
    const CodigoBarras::LeitorCampoProduto& Leitor() const { return leitor_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SaiCampo();
    // Steps of leaving the product field.
    bool ProdutoAlterado();
    bool ConfiguraPorcionado();
    bool ConferePrePesagem();
    bool ConfereBloqueio();
    void AbreDetalhes();
    void AplicaDetalhes();
    void AplicaPecasPadrao();
    void AplicaLote();
    void SemDetalhes();
    void PassosFinais();
    void DestinoDaOrdem();
    // A product refused at entry: weighing off, the message, the lot captions cleared, the field focused, and
    // the product entered again next time.
    void Recusa(const QString& texto, int tamanho);
    // A refusal that ends the entry: nothing of a product stays in force (DescarregaProduto).
    void RecusaProduto(const QString& texto, int tamanho);
    void RecusaPorcionado();
    void DescarregaProduto();
    void LimpaEtiquetaInterna();
    void FocaEdit2();

    TF_ImpressaoEtiquetas& form_;
    CodigoBarras::LeitorCampoProduto leitor_;
    QLabel* lblPecasRestantes_;
    FocoCampo foco_;
    int saindo_ = 0;  // the exit handler is running (nested runs counted)
};
