#pragma once

#include "C_Form5.h"
#include "db/Query.h"

class QPushButton;
class QTableView;
class QueryModel;

// Listing of the accounting inconsistencies the database found, with its printed report.
class TF_ProcessarContabilizacaoInconsistencia final : public TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_ProcessarContabilizacaoInconsistencia(QWidget* parent = nullptr);

    zdb::Query Q_Inconsistencia;
    QTableView* Grade;
    QPushButton* B_Imprime;
    QString sEmpresaContabil;
    QString sPeriodoContabil;

    void Atualiza();
    // Prints the report "Relação Inconsistências Contabilização"; returns where it went (the printer's
    // name, or the PDF file when the station has no printer).
    QString Imprime();

private:
    QueryModel* model_;
};
