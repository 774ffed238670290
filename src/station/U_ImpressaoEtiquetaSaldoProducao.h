#pragma once

#include "SaldoProducao.h"

#include <QDialog>

#include <functional>
#include <optional>

class QGroupBox;
class QLabel;
class QTimer;

// "Saldo Produção": the balance of the order in force for the product on the station (planned, produced,
// still to produce, with the order's contract and customer). A tool window over the station that refreshes
// itself every two seconds while it is shown, and only then.
class TF_ImpressaoEtiquetaSaldoProducao final : public QDialog {
    Q_OBJECT
public:
    // The order and product the balance is of (the station's product details); none when no product is in
    // force.
    struct Produto {
        double idTabelaPcp = 0;
        double sequencialProduto = 0;
    };
    using ProdutoAtual = std::function<std::optional<Produto>()>;

    explicit TF_ImpressaoEtiquetaSaldoProducao(ProdutoAtual produto, QWidget* parent = nullptr);

    QLabel* dbtOrdemProducao;       // "Ordem de Produção"
    QLabel* dbtContrato;            // "Contrato"
    QLabel* dbtCliente;             // "Cliente"
    QLabel* dbtQuantidadeEstimada;  // "Quantidade Estimada"
    QGroupBox* gbProduzida;         // "Produzida"
    QLabel* dbtProduzida;
    QGroupBox* gbFaltaProduzir;  // "Falta Produzir"
    QLabel* dbtFaltaProduzir;
    QTimer* TimerSaldo;  // 2000 ms, running only while the window is shown

    // One refresh (a tick of TimerSaldo): the balance read again and shown; nothing shown when the order has
    // no item of the product.
    void Atualiza();
    SaldoProducao::ConsultaSaldo& Consulta() { return consulta_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void Limpa();

    ProdutoAtual produto_;
    SaldoProducao::ConsultaSaldo consulta_;
};
