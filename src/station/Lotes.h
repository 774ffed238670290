#pragma once

#include "RegrasLote.h"

#include <QObject>

#include <memory>

class TF_ImpressaoEtiquetas;
class GradeConsulta;
class QLineEdit;

// The lots of the station's next box: the production lot in force (Label22 and Label16, chosen by BuscaLote
// or by the operator through B_Lote and the lot dialog) and the slaughter lots typed in pnlLoteAbate
// (DBCtrlGrid3 over Q_LoteAbate, the current row in dbeNumeroLote and dbeQuantidadePecas), which make up the
// box's pieces; pnlResumoLote shows the lots of the box chosen in the summary. The rules decide (RegrasLote);
// this concern reads the screen, calls them and shows their result.
class LotesEstacao final : public QObject {
private:
    RegrasLote::LotesAbate regras_;  // first: the grids below show its queries

public:
    explicit LotesEstacao(TF_ImpressaoEtiquetas& form);
    ~LotesEstacao() override;
    LotesEstacao(const LotesEstacao&) = delete;
    LotesEstacao& operator=(const LotesEstacao&) = delete;

    RegrasLote::LotesAbate& Abate() { return regras_; }

    // ---- production lot
    void BuscaLote();
    void AplicaLoteProducao();
    void B_LoteClick();

    // ---- slaughter lots
    void AtualizaPainelLoteAbate();
    void PreparaLoteAbateOrdem(double idTabelaPcp);
    void GroupBox3Enter();
    void CarregaUltimoLoteAbate();
    void b_confirmaLoteClick();
    // Stores the row being typed (Q_LoteAbateBeforePost and after); false when the rules refused it.
    bool GravaLinha();
    // Stores the row being typed and starts a new one at the end.
    void NovaLinha();
    void ExcluiLinha();
    // Up and Down in the lot editors: the row is stored (cancelled when it has no pieces), then the cursor
    // moves; Down past the last row starts a new one.
    void MoveLinha(bool abaixo);
    void SomaPecasLoteAbate();
    // The summary's current box changed (Q_ResumoAfterScroll): its lots.
    void Q_ResumoAfterScroll();

    // ---- the slaughter lots of the box being confirmed
    // Whether the box takes slaughter lots: the order asks for them and the lot panel is shown.
    bool LotesExigidos();
    // The lots confirmed for the box (the pieces field becomes their sum); empty when none was given.
    std::vector<RegrasLote::LotesAbate::LoteDaCaixa> LotesDaCaixa();
    // The lots were handed to the box's label run: into the lot summary, and the next box starts with none.
    void LotesEntregues(const std::vector<RegrasLote::LotesAbate::LoteDaCaixa>& lotes);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    double OrdemAtual();
    void Digitado(const QString& campo, const QString& texto);
    void MostraLinhaAtual();
    void MostraMensagem(const QString& texto, int tamanho, bool acima, bool vermelho);
    void Foca(RegrasLote::LotesAbate::Foco foco);
    // The pieces field takes the lots' sum; when that changed the pieces, the tare (and a standard weight)
    // is computed again for them.
    void PecasDosLotes();
    void Recusa(const RegrasLote::LotesAbate::Gravacao& g);
    void PintaLote(RegrasLote::CorLote cor);

    TF_ImpressaoEtiquetas& form_;
    std::unique_ptr<GradeConsulta> digitados_;
    std::unique_ptr<GradeConsulta> resumoLote_;
    bool noGrupo_ = false;
};
