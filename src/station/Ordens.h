#pragma once

#include "RegrasOrdem.h"
#include "db/Query.h"

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class TF_ImpressaoEtiquetas;
class GradeConsulta;

// The station's production order: the order and item the next boxes belong to (chosen for the product
// entered, shown and chosen in the order combo cmbPrioridadeOP over Q_OrdemProducao), closing an item when
// its planned quantity is produced, the production summary of this terminal (DBCtrlGrid1 over Q_Resumo) and
// the product grid of a process station (ctrlProdutos over Q_SaldoProducao). The rules decide
// (RegrasOrdem::OrdensProducao owns the queries); this concern reads the screen, calls them and shows
// their result.
class OrdensEstacao final : public QObject {
private:
    std::unique_ptr<RegrasOrdem::OrdensProducao> regras_;  // first: the references below are its queries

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
    // The current order and item of the list (0: none).
    double IdTabelaPcp();
    double IdItemTabelaPcp();

    // The order and item for a product; the combo, the order checks, the summary and the slaughter-lot panel
    // follow.
    void LocalizaOrdemProducao(const QString& codigo_produto);
    // The next order with the product of Edit2 (an EAN code stands for its product).
    void LocalizaProximaOrdem();
    // The summary of this terminal for an order (NomeUser is not used: the terminal decides).
    void BuscaResumoProducao(const QString& NomeUser, double vIdOp);
    // A box just printed, as a row of the summary's own (nothing is written to the database): on top.
    void InsereResumoLocal(const zdb::Value& idLoteEntrada, const QString& codigoProduto, const QString& hora,
                           const QString& numeroCaixa, double peso);
    // A box confirmed whose run has not ended: a provisional line on top of the summary of its order, kept
    // there whenever the summary is read again, until the run ends (CaixaTerminada): then the summary shows
    // what was recorded, and a box refused or cancelled leaves no line.
    void CaixaEmAndamento(double idTabelaPcp, const QString& numeroCaixa, const QString& codigoProduto,
                          const QString& hora, double peso);
    void CaixaTerminada(const QString& numeroCaixa);
    // The product grid of a process station.
    void atualizarGridProdutosProcessos(double idTabelaPcp, double idProcessoProducao,
                                        double filtraMinhaEstacao, const QString& vNomeTerminal,
                                        RegrasOrdem::TOrdemProdutosProcesso ordenacao);
    // With the screen's values: the current order, the chosen process, cmbItens and cmbClassificar.
    void atualizarGridProdutosProcessos();
    // Closes the item when its planned quantity has been produced; the database decides on the order.
    RegrasOrdem::ItemProduzido VerificaQuantidadeProduzida();

    // Event handlers of the screen.
    void cmbPrioridadeOPEnter();
    void cmbPrioridadeOPClick();
    void cmbPrioridadeOPCloseUp();
    void cmbItensCloseUp();
    void cmbClassificarCloseUp();
    void ctrlProdutosClick();

    // The last search's outcome (what the rules decided).
    const RegrasOrdem::ResultadoOrdem& UltimaBusca() const { return ultima_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    RegrasOrdem::EntradaOrdem Entrada();
    RegrasOrdem::EstadoOrdem EstadoRegras() const;
    void GuardaEstado(const RegrasOrdem::EstadoOrdem& e);
    void ProximaEncontrada(const RegrasOrdem::ProximaOrdem& p);
    void PreencheCombo();
    void MostraOrdemAtual();
    void MostraProgresso();
    void ReabreDetalhes();
    bool PorProcesso() const;
    double IdProcesso() const;

    TF_ImpressaoEtiquetas& form_;
    std::unique_ptr<GradeConsulta> resumo_;
    std::unique_ptr<GradeConsulta> produtos_;
    RegrasOrdem::ResultadoOrdem ultima_;
    bool buscandoProxima_ = false;
    struct CaixaProvisoria {
        double idTabelaPcp;
        QString numero, codigoProduto, hora;
        double peso;
    };
    std::vector<CaixaProvisoria> provisorias_;  // oldest first
    void MostraProvisorias();
};
