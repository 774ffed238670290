#pragma once

#include "RegrasOrdem.h"
#include "db/Query.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class TF_ImpressaoEtiquetas;
class GradeConsulta;

// The station's production order: the order and item the next boxes belong to (chosen for the product
// entered, shown and chosen in the order combo cmbPrioridadeOP over Q_OrdemProducao), closing an item when
// its planned quantity is produced, the production summary of this terminal (DBCtrlGrid1 over Q_Resumo) and
// the product grid of a process station (ctrlProdutos over Q_SaldoProducao). The rules decide
// (RegrasOrdem::OrdensProducao owns the queries); this concern reads the screen, calls them and shows
// their result.
class OrdensEstacao final : public QObject {
public:
    explicit OrdensEstacao(TF_ImpressaoEtiquetas& form);
    ~OrdensEstacao() override;
    OrdensEstacao(const OrdensEstacao&) = delete;
    OrdensEstacao& operator=(const OrdensEstacao&) = delete;

    // The queries of the order rules. A label record carries Q_Resumo and Q_SaldoProducao so that its run
    // reopens them after each label; the grids follow.
    zdb::Query& Q_OrdemProducao;
    zdb::Query& Q_Resumo;
    zdb::Query& Q_SaldoProducao;
    RegrasOrdem::OrdensProducao& Regras() { return *regras_; }

    // The order list for the product in force (codigo_produto_new; at start-up none: the list is empty),
    // kept on the order the combo shows; id_item_tabela_pcp_new := its current item.
    void AbreOrdens();
    // The current order of the list (0: none).
    double IdTabelaPcp();
    double IdItemTabelaPcp();

    // The order and item for a product; the combo, the order checks, the summary and the slaughter-lot panel
    // follow.
    void LocalizaOrdemProducao(const QString& codigo_produto);
    // The next order with the product of Edit2 (replication, or the product entered again).
    void LocalizaProximaOrdem();
    // The summary of this terminal for an order (NomeUser is not used: the terminal decides).
    void BuscaResumoProducao(const QString& NomeUser, double vIdOp);
    // The product grid of a process station.
    void atualizarGridProdutosProcessos(double idTabelaPcp, double idProcessoProducao,
                                        double filtraMinhaEstacao, const QString& vNomeTerminal,
                                        RegrasOrdem::TOrdemProdutosProcesso ordenacao);
    // With the screen's values: the current order, the chosen process, cmbItens and cmbClassificar.
    void atualizarGridProdutosProcessos();
    // Closes the item when its planned quantity has been produced; the database decides on the order.
    RegrasOrdem::ItemProduzido VerificaQuantidadeProduzida();
    // The product field got the focus.
    void Edit2Enter();
    // The line or process changed: no candidate order, an empty list, the combo disabled.
    void LimpaOrdens();

    // Event handlers of the screen.
    void cmbPrioridadeOPEnter();
    void cmbPrioridadeOPClick();
    void cmbPrioridadeOPCloseUp();
    void cmbItensCloseUp();
    void cmbClassificarCloseUp();
    void ctrlProdutosClick();

    // Product entry's handler (Edit2Exit): run where a product is entered again (the grid, the next order).
    void DefineEntradaProduto(std::function<void()> edit2Exit) { edit2Exit_ = std::move(edit2Exit); }
    // The pallet mode of the order item (habilitarPallet); run after the combo's choice.
    void DefineHabilitarPallet(std::function<void(bool)> habilitarPallet) {
        habilitarPallet_ = std::move(habilitarPallet);
    }

    // The last search's outcome (what the rules decided).
    const RegrasOrdem::ResultadoOrdem& UltimaBusca() const { return ultima_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    RegrasOrdem::EntradaOrdem Entrada();
    RegrasOrdem::EstadoOrdem EstadoRegras() const;
    void GuardaEstado(const RegrasOrdem::EstadoOrdem& e);
    void PreencheCombo();
    void MostraOrdemAtual();
    void ReabreDetalhes();
    void MostraMensagem(const QString& texto);
    void AjustaLinhasProdutos();
    bool PorProcesso() const;

    TF_ImpressaoEtiquetas& form_;
    std::unique_ptr<RegrasOrdem::OrdensProducao> regras_;
    std::unique_ptr<GradeConsulta> resumo_;
    std::unique_ptr<GradeConsulta> produtos_;
    std::function<void()> edit2Exit_;
    std::function<void(bool)> habilitarPallet_;
    RegrasOrdem::ResultadoOrdem ultima_;
    bool preenchendo_ = false;
};
