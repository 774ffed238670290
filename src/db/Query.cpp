#include "Query.h"

#include "Database.h"
#include "Error.h"
#include "SqlText.h"

namespace zdb {

// ---- Param -------------------------------------------------------------------------------------------

void Param::SetDataType(DataType t) {
    type_ = t;
    if (assigned_) value_ = convert(type_, value_);
}

void Param::SetValue(const Value& v) {
    value_ = convert(type_, v);
    assigned_ = true;
}

void Param::setTyped(DataType t, const Value& v) {
    if (type_ == DataType::Unknown) type_ = t;
    value_ = convert(type_, v);
    assigned_ = true;
}

Value Param::convert(DataType t, const Value& v) {
    if (v.isNull()) return v;
    switch (t) {
        case DataType::Unknown:
            return v;
        case DataType::String:
            return Value(v.toString());
        case DataType::Integer:
            return Value(v.toInt());
        case DataType::Float:
            return v.kind() == Value::Kind::Int ? Value(static_cast<double>(v.rawInt())) : Value(v.toDouble());
        case DataType::DateTime:
            return Value(v.toDateTime());
        case DataType::Boolean:
            return Value(v.toBool());
        case DataType::Blob:
            return v;
    }
    return v;
}

// ---- Field -------------------------------------------------------------------------------------------

Value Field::GetValue() const { return query_->cell(index_); }

void Field::SetValue(const Value& v) { query_->setCell(index_, v); }

// ---- Query -------------------------------------------------------------------------------------------

Query::Query(Database* db) : db_(db) {
    if (!db_) throw Error(QStringLiteral("query without a database"));
    db_->registerQuery(this);
}

Query::~Query() { db_->unregisterQuery(this); }

void Query::SetSQL(const QStringList& lines) {
    Close();
    sql_ = lines;
    const QStringList names = bindNames(SQLText());
    std::vector<std::unique_ptr<Param>> next;
    next.reserve(static_cast<size_t>(names.size()));
    for (const QString& n : names) {
        std::unique_ptr<Param> p;
        for (auto& old : params_) {
            if (old && old->name_.compare(n, Qt::CaseInsensitive) == 0) {
                p = std::move(old);
                break;
            }
        }
        if (!p) p.reset(new Param(n));
        next.push_back(std::move(p));
    }
    params_ = std::move(next);
}

void Query::AddSQL(const QString& line) {
    QStringList l = sql_;
    l << line;
    SetSQL(l);
}

Param* Query::FindParam(const QString& name) {
    for (auto& p : params_)
        if (p->name_.compare(name, Qt::CaseInsensitive) == 0) return p.get();
    return nullptr;
}

Param& Query::ParamByName(const QString& name) {
    if (Param* p = FindParam(name)) return *p;
    throw Error(QStringLiteral("Parameter '%1' not found").arg(name), {}, SQLText());
}

Result Query::run() {
    Connection& conn = db_->connection();
    const ParsedSql parsed = parseSql(SQLText(), [&conn](int i) { return conn.placeholder(i); });
    std::vector<Value> values;
    std::vector<DataType> types;
    values.reserve(static_cast<size_t>(parsed.names.size()));
    types.reserve(static_cast<size_t>(parsed.names.size()));
    for (const QString& n : parsed.names) {
        Param* p = FindParam(n);
        if (!p || !p->assigned_) throw Error(QStringLiteral("No value for parameter '%1'").arg(n), {}, SQLText());
        values.push_back(p->value_);
        types.push_back(p->type_);
    }
    return conn.execute(parsed.text, values, types);
}

void Query::buildFields(const std::vector<Column>& columns) {
    fields_.clear();
    fields_.reserve(columns.size());
    for (size_t i = 0; i < columns.size(); ++i) {
        // A repeated column name becomes NAME_1, NAME_2, ...
        QString name = columns[i].name;
        if (FindField(name)) {
            for (int k = 1;; ++k) {
                const QString candidate = QStringLiteral("%1_%2").arg(columns[i].name).arg(k);
                if (!FindField(candidate)) {
                    name = candidate;
                    break;
                }
            }
        }
        fields_.push_back(std::unique_ptr<Field>(new Field(this, name, columns[i].type, static_cast<int>(i))));
    }
}

void Query::Open() {
    Close();
    Result r = run();
    if (!r.hasResultSet) throw Error(QStringLiteral("the statement returns no rows to open; run it instead"), {}, SQLText());
    buildFields(r.columns);
    rows_ = std::move(r.rows);
    rowsAffected_ = r.rowsAffected;
    state_ = State::Browse;
    cur_ = 0;
    bof_ = true;
    eof_ = rows_.empty();
    notify(Change::Opened);
}

void Query::Close() {
    const bool wasActive = state_ != State::Inactive;
    state_ = State::Inactive;
    rows_.clear();
    fields_.clear();
    editBuffer_.clear();
    cur_ = 0;
    bof_ = eof_ = true;
    if (wasActive) notify(Change::Closed);
}

void Query::ExecSQL() {
    Close();
    const Result r = run();
    rowsAffected_ = r.rowsAffected;
}

void Query::First() {
    if (state_ == State::Edit || state_ == State::Insert) Post();
    cur_ = 0;
    bof_ = true;
    eof_ = rows_.empty();
    notify(Change::Scrolled);
}

void Query::Last() {
    if (state_ == State::Edit || state_ == State::Insert) Post();
    cur_ = rows_.empty() ? 0 : static_cast<int>(rows_.size()) - 1;
    eof_ = true;
    bof_ = rows_.empty();
    notify(Change::Scrolled);
}

void Query::Next() {
    if (state_ == State::Edit || state_ == State::Insert) Post();
    if (cur_ + 1 < static_cast<int>(rows_.size())) {
        ++cur_;
        bof_ = false;
        eof_ = false;
        notify(Change::Scrolled);
    } else {
        eof_ = true;
    }
}

void Query::Prior() {
    if (state_ == State::Edit || state_ == State::Insert) Post();
    if (cur_ > 0) {
        --cur_;
        eof_ = false;
        bof_ = false;
        notify(Change::Scrolled);
    } else {
        bof_ = true;
    }
}

void Query::SetRecNo(int recNo) {
    if (recNo < 1 || recNo > static_cast<int>(rows_.size())) return;
    cur_ = recNo - 1;
    bof_ = eof_ = false;
    notify(Change::Scrolled);
}

bool Query::Locate(const QString& keyFields, const std::vector<Value>& values, LocateOptions options) {
    const QStringList names = keyFields.split(u';', Qt::SkipEmptyParts);
    if (names.size() != static_cast<qsizetype>(values.size()))
        throw Error(QStringLiteral("Locate: %1 fields and %2 values").arg(names.size()).arg(values.size()));
    std::vector<int> cols;
    for (const QString& n : names) cols.push_back(FieldByName(n.trimmed()).Index());
    const bool ci = options & static_cast<int>(LocateOption::CaseInsensitive);
    const bool partial = options & static_cast<int>(LocateOption::PartialKey);
    for (size_t r = 0; r < rows_.size(); ++r) {
        bool match = true;
        for (size_t k = 0; k < cols.size() && match; ++k) {
            const Value& cellValue = rows_[r][static_cast<size_t>(cols[k])];
            const Value& want = values[k];
            if ((ci || partial) && want.kind() == Value::Kind::Text && !cellValue.isNull()) {
                const QString have = cellValue.toString();
                const auto cs = ci ? Qt::CaseInsensitive : Qt::CaseSensitive;
                match = partial ? have.startsWith(want.rawText(), cs) : have.compare(want.rawText(), cs) == 0;
            } else {
                match = cellValue == want;
            }
        }
        if (match) {
            if (state_ == State::Edit || state_ == State::Insert) Post();
            cur_ = static_cast<int>(r);
            bof_ = eof_ = false;
            notify(Change::Scrolled);
            return true;
        }
    }
    return false;
}

Value Query::RowValue(int row, int column) const {
    if (row < 0 || row >= static_cast<int>(rows_.size())) return {};
    if ((state_ == State::Edit && row == cur_) ) return editBuffer_.at(static_cast<size_t>(column));
    return rows_[static_cast<size_t>(row)].at(static_cast<size_t>(column));
}

Field* Query::FindField(const QString& name) {
    for (auto& f : fields_)
        if (f->name_.compare(name, Qt::CaseInsensitive) == 0) return f.get();
    return nullptr;
}

Field& Query::FieldByName(const QString& name) {
    if (Field* f = FindField(name)) return *f;
    throw Error(QStringLiteral("Field '%1' not found").arg(name), {}, SQLText());
}

QStringList Query::FieldNames() const {
    QStringList l;
    for (const auto& f : fields_) l << f->name_;
    return l;
}

Value Query::cell(int column) const {
    if (state_ == State::Edit || state_ == State::Insert) return editBuffer_.at(static_cast<size_t>(column));
    if (rows_.empty() || state_ == State::Inactive) return {};
    return rows_[static_cast<size_t>(cur_)].at(static_cast<size_t>(column));
}

void Query::setCell(int column, const Value& v) {
    if (state_ != State::Edit && state_ != State::Insert)
        throw Error(QStringLiteral("Dataset not in edit or insert mode"), {}, SQLText());
    editBuffer_.at(static_cast<size_t>(column)) = v;
}

void Query::requireOpenForEdit(const char* what) const {
    if (state_ == State::Inactive)
        throw Error(QStringLiteral("Cannot %1 a closed dataset").arg(QString::fromLatin1(what)), {}, SQLText());
}

void Query::Edit() {
    requireOpenForEdit("edit");
    if (state_ != State::Browse) return;
    if (rows_.empty()) {
        Append();
        return;
    }
    editBuffer_ = rows_[static_cast<size_t>(cur_)];
    state_ = State::Edit;
}

void Query::Insert() {
    requireOpenForEdit("insert into");
    if (state_ != State::Browse) Post();
    editBuffer_.assign(fields_.size(), Value());
    insertAt_ = rows_.empty() ? 0 : cur_;
    state_ = State::Insert;
}

void Query::Append() {
    requireOpenForEdit("append to");
    if (state_ != State::Browse) Post();
    editBuffer_.assign(fields_.size(), Value());
    insertAt_ = static_cast<int>(rows_.size());
    state_ = State::Insert;
}

void Query::Post() {
    if (state_ == State::Edit) {
        rows_[static_cast<size_t>(cur_)] = editBuffer_;
    } else if (state_ == State::Insert) {
        rows_.insert(rows_.begin() + insertAt_, editBuffer_);
        cur_ = insertAt_;
    } else {
        return;
    }
    editBuffer_.clear();
    state_ = State::Browse;
    eof_ = bof_ = false;
    notify(Change::RowsChanged);
}

void Query::Cancel() {
    if (state_ != State::Edit && state_ != State::Insert) return;
    editBuffer_.clear();
    state_ = State::Browse;
    notify(Change::RowsChanged);
}

void Query::Delete() {
    requireOpenForEdit("delete from");
    if (state_ == State::Insert) {
        Cancel();
        return;
    }
    state_ = State::Browse;
    editBuffer_.clear();
    if (rows_.empty()) throw Error(QStringLiteral("Cannot perform this operation on an empty dataset"), {}, SQLText());
    rows_.erase(rows_.begin() + cur_);
    if (cur_ >= static_cast<int>(rows_.size())) cur_ = rows_.empty() ? 0 : static_cast<int>(rows_.size()) - 1;
    eof_ = rows_.empty();
    notify(Change::RowsChanged);
}

}  // namespace zdb
