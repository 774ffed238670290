#pragma once

#include "db/Query.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QTableView>

#include <functional>
#include <vector>

// A grid of the station bound to a query: one column per listed field, with its caption and the text it
// shows. The grid follows the query whoever changes it (reopened by a label run, rows added by the weighing,
// the current row moved by code), and a row the operator picks becomes the query's current row. The query's
// events (after open, after scroll) are offered to the screen through AoAbrir and AoRolar.
//
// The model is the query's only listener while it lives; it must be destroyed before the query (the
// concern that owns both declares the query first).
class GradeConsulta final : public QAbstractTableModel {
public:
    struct Coluna {
        QString campo{};
        QString titulo{};
        std::function<QString(const zdb::Value&)> texto{};  // empty: the value as the grids write it
        Qt::Alignment alinhamento = Qt::AlignLeft | Qt::AlignVCenter;
        QString campoValor{};  // a field whose value the column also offers (Qt::UserRole), e.g. for a bar
    };

    GradeConsulta(zdb::Query& query, std::vector<Coluna> colunas, QTableView* grade);
    ~GradeConsulta() override;
    GradeConsulta(const GradeConsulta&) = delete;
    GradeConsulta& operator=(const GradeConsulta&) = delete;

    std::function<void()> AoAbrir;  // after the query was opened
    std::function<void()> AoRolar;  // after the query's current row moved (not while it is being reopened)

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The grid's current row follows the query's.
    void MostraLinhaAtual();

private:
    void mudou(zdb::Query::Change c);
    void recarrega();

    zdb::Query& query_;
    std::vector<Coluna> colunas_;
    std::vector<int> indices_;
    std::vector<int> indicesValor_;
    QPointer<QTableView> grade_;
    bool sincronizando_ = false;
};
