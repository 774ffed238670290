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

    // The text a grid shows for a value: dates as dd/mm/yyyy (with hh:mm:ss when the time is not midnight),
    // decimals in the station's number format ("." before up to ten decimals, no thousands separator, no
    // trailing zeros), everything else as its own text. The look-up dialog searches this same text (it
    // builds it in SQL with MascaraDecimal), so the two must change together.
    static QString Texto(const zdb::Value& valor);
    // TO_CHAR mask of the decimals, the same on every backend; a trailing "." is dropped afterwards.
    static const QString MascaraDecimal;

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
