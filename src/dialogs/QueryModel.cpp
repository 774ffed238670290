/*
 * Shows a query's cached rows as a read-only table. Atualiza resolves each listed field name to
 * the query's field index once per reset; data then reads each cell by row and that index and
 * formats it with Texto. A field the query lacks, or an inactive query, leaves its column empty.
 */
#include "QueryModel.h"

#include "db/Compat.h"

const QString QueryModel::MascaraDecimal = QStringLiteral("FM99999999999999999990.9999999999");

QString QueryModel::Texto(const zdb::Value& valor) {
    if (valor.kind() != zdb::Value::Kind::Float) return valor.toString();
    QString t = zdb::compat::formatNumber(valor.rawFloat(), MascaraDecimal);
    // A whole value formatted with the mask ends in "."; chopping it matches the SQL side's rtrim.
    if (t.endsWith(u'.')) t.chop(1);
    return t;
}

QueryModel::QueryModel(zdb::Query* query, std::vector<Coluna> colunas, QObject* parent)
    : QAbstractTableModel(parent), query_(query), colunas_(std::move(colunas)) {
    Atualiza();
}

void QueryModel::Atualiza() {
    beginResetModel();
    indices_.clear();
    for (const Coluna& c : colunas_) {
        // While the query is not active every column gets -1, which data turns into an empty cell.
        const zdb::Field* f = query_->Active() ? query_->FindField(c.campo) : nullptr;
        indices_.push_back(f ? f->Index() : -1);
    }
    endResetModel();
}

void QueryModel::DefinirColunas(std::vector<Coluna> colunas) {
    colunas_ = std::move(colunas);
    Atualiza();
}

int QueryModel::rowCount(const QModelIndex& parent) const {
    // Only the top level has rows; an inactive query has none.
    return parent.isValid() || !query_->Active() ? 0 : query_->RecordCount();
}

int QueryModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(colunas_.size());
}

QVariant QueryModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    // indices_ has one entry per listed column, because Atualiza rebuilds it whenever the columns
    // change.
    const int col = indices_.at(static_cast<size_t>(index.column()));
    if (col < 0) return {};
    return Texto(query_->RowValue(index.row(), col));
}

QVariant QueryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
    return colunas_.at(static_cast<size_t>(section)).titulo;
}
