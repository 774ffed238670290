#pragma once

#include "db/Query.h"

#include <QAbstractTableModel>
#include <QStringList>

// A grid's view of a query's cached rows: one column per listed field, with its caption.
class QueryModel final : public QAbstractTableModel {
public:
    struct Coluna {
        QString campo;
        QString titulo;
    };
    QueryModel(zdb::Query* query, std::vector<Coluna> colunas, QObject* parent = nullptr);

    // Call after the query was reopened or its cached rows changed.
    void Atualiza();
    // Replaces the listed fields (and refreshes).
    void DefinirColunas(std::vector<Coluna> colunas);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    zdb::Query* query_;
    std::vector<Coluna> colunas_;
    std::vector<int> indices_;
};
