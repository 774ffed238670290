/*
 * Exposes a zdb::Query's rows as a Qt table model and keeps a QTableView's current row and the
 * query's current record in step in both directions. Each column is resolved to a field index
 * whenever the query opens, closes or changes its rows, and the query's listener resets the model
 * at those times. On scroll the listener only moves the selection. Clicking row r moves the query
 * to record r+1, and sincronizando_ stops the selection the model sets itself from feeding back
 * into the query.
 */
#include "GradeConsulta.h"

#include "QueryModel.h"

#include <QItemSelectionModel>

using zdb::Query;
using zdb::Value;

GradeConsulta::GradeConsulta(Query& query, std::vector<Coluna> colunas, QTableView* grade)
    : query_(query), colunas_(std::move(colunas)), grade_(grade) {
    recarrega();
    // The listener captures this, so the destructor clears it.
    query_.SetListener([this](Query::Change c) { mudou(c); });
    if (grade_) {
        grade_->setModel(this);
        connect(grade_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this](const QModelIndex& atual, const QModelIndex&) {
                    // Ignores selection changes the model makes itself (sincronizando_), invalid
                    // indexes and a closed query.
                    if (sincronizando_ || !atual.isValid() || !query_.Active()) return;
                    // Row r maps to record r+1: clicking row 2 sets RecNo 3, and nothing moves
                    // when the query is already there.
                    if (query_.RecNo() == atual.row() + 1) return;
                    // A row being typed is stored by its own screen, never by a click elsewhere.
                    if (query_.GetState() != Query::State::Browse) {
                        MostraLinhaAtual();
                        return;
                    }
                    query_.SetRecNo(atual.row() + 1);
                });
    }
}

GradeConsulta::~GradeConsulta() {
    query_.SetListener({});
    // Detaches from the view only if the view still exists and still shows this model.
    if (QTableView* g = grade_.data(); g != nullptr && g->model() == this) g->setModel(nullptr);
}

void GradeConsulta::recarrega() {
    indices_.clear();
    indicesValor_.clear();
    for (const Coluna& c : colunas_) {
        const zdb::Field* f = query_.Active() ? query_.FindField(c.campo) : nullptr;
        // -1 marks a column whose field is missing or whose query is closed; data() then returns
        // nothing for it.
        indices_.push_back(f ? f->Index() : -1);
        const zdb::Field* v =
            query_.Active() && !c.campoValor.isEmpty() ? query_.FindField(c.campoValor) : nullptr;
        indicesValor_.push_back(v ? v->Index() : -1);
    }
}

void GradeConsulta::mudou(Query::Change c) {
    switch (c) {
        case Query::Change::Opened:
        case Query::Change::Closed:
        case Query::Change::RowsChanged:
            // Field positions may differ after a reopen, so the indices are rebuilt inside the
            // model reset.
            beginResetModel();
            recarrega();
            endResetModel();
            MostraLinhaAtual();
            // AoAbrir runs only on Opened, after the selection already shows the current record.
            if (c == Query::Change::Opened && AoAbrir) AoAbrir();
            break;
        case Query::Change::Scrolled:
            MostraLinhaAtual();
            if (AoRolar) AoRolar();
            break;
    }
}

void GradeConsulta::MostraLinhaAtual() {
    QTableView* g = grade_.data();
    if (g == nullptr) return;
    QItemSelectionModel* selecao = g->selectionModel();
    if (selecao == nullptr) return;
    sincronizando_ = true;
    if (query_.Active() && !query_.IsEmpty()) {
        const QModelIndex i = index(query_.RecNo() - 1, 0);
        selecao->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        g->scrollTo(i);
    } else {
        selecao->clear();
    }
    sincronizando_ = false;
}

int GradeConsulta::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !query_.Active() ? 0 : query_.RecordCount();
}

int GradeConsulta::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(colunas_.size());
}

QVariant GradeConsulta::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !query_.Active()) return {};
    const auto c = static_cast<size_t>(index.column());
    if (c >= colunas_.size()) return {};
    switch (role) {
        case Qt::DisplayRole: {
            if (indices_[c] < 0) return {};
            const Value v = query_.RowValue(index.row(), indices_[c]);
            return colunas_[c].texto ? colunas_[c].texto(v) : QueryModel::Texto(v);
        }
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(colunas_[c].alinhamento);
        case Qt::UserRole:
            if (indicesValor_[c] < 0) return {};
            // UserRole gives the column's campoValor field as a number, or nothing when the column
            // has no such field.
            return query_.RowValue(index.row(), indicesValor_[c]).toDouble();
        default:
            return {};
    }
}

QVariant GradeConsulta::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
    if (section < 0 || static_cast<size_t>(section) >= colunas_.size()) return {};
    return colunas_[static_cast<size_t>(section)].titulo;
}
