#pragma once

#include "Connection.h"
#include "Value.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace zdb {

class Database;
class Query;

// A named bind of a query. Its data type is set before its value; the value is converted to that type
// when it is given, so a wrong value fails where it is set.
class Param final {
public:
    const QString& Name() const { return name_; }
    DataType GetDataType() const { return type_; }
    void SetDataType(DataType t);

    void SetValue(const Value& v);
    void SetAsString(const QString& s) { setTyped(DataType::String, Value(s)); }
    void SetAsFloat(double d) { setTyped(DataType::Float, Value(d)); }
    void SetAsInteger(qint64 i) { setTyped(DataType::Integer, Value(i)); }
    void SetAsDateTime(const QDateTime& dt) { setTyped(DataType::DateTime, Value(dt)); }
    void Clear() {
        value_ = Value();
        assigned_ = true;
    }

    const Value& GetValue() const { return value_; }
    bool IsNull() const { return value_.isNull(); }

private:
    friend class Query;
    explicit Param(QString name) : name_(std::move(name)) {}
    void setTyped(DataType t, const Value& v);
    static Value convert(DataType t, const Value& v);

    QString name_;
    DataType type_ = DataType::Unknown;
    Value value_;
    bool assigned_ = false;
};

// A column of a query's result, read on the query's current row.
class Field final {
public:
    const QString& FieldName() const { return name_; }
    DataType GetDataType() const { return type_; }
    int Index() const { return index_; }

    Value GetValue() const;
    QString AsString() const { return GetValue().toString(); }
    double AsFloat() const { return GetValue().toDouble(); }
    qint64 AsInteger() const { return GetValue().toInt(); }
    QDateTime AsDateTime() const { return GetValue().toDateTime(); }
    bool AsBoolean() const { return GetValue().toBool(); }
    bool IsNull() const { return GetValue().isNull(); }

    // Editing the cached rows (the query must be in edit or insert state).
    void SetValue(const Value& v);
    void SetAsString(const QString& s) { SetValue(Value(s)); }
    void SetAsFloat(double d) { SetValue(Value(d)); }
    void SetAsInteger(qint64 i) { SetValue(Value(i)); }
    void SetAsDateTime(const QDateTime& dt) { SetValue(Value(dt)); }
    void Clear() { SetValue(Value()); }

private:
    friend class Query;
    Field(Query* q, QString name, DataType t, int index) : query_(q), name_(std::move(name)), type_(t), index_(index) {}

    Query* query_;
    QString name_;
    DataType type_;
    int index_;
};

enum class LocateOption { CaseInsensitive = 1, PartialKey = 2 };
using LocateOptions = int;

// A statement on a database, with the rows of its result held in memory (the client-side cache).
// Rows may be edited, inserted, appended and deleted in the cache; nothing goes back to the database.
class Query final {
public:
    enum class State { Inactive, Browse, Edit, Insert };

    explicit Query(Database* db);
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    Database* GetDatabase() const { return db_; }

    // SQL text as lines. Changing it closes the query and rebuilds its bind list (values of binds that
    // keep their name are kept).
    const QStringList& SQL() const { return sql_; }
    void SetSQL(const QStringList& lines);
    void SetSQL(const QString& text) { SetSQL(QStringList{text}); }
    void AddSQL(const QString& line);
    void ClearSQL() { SetSQL(QStringList{}); }
    QString SQLText() const { return sql_.join(u'\n'); }

    int ParamCount() const { return static_cast<int>(params_.size()); }
    Param& Params(int i) { return *params_.at(static_cast<size_t>(i)); }
    Param& ParamByName(const QString& name);  // raises when the SQL has no such bind
    Param* FindParam(const QString& name);
    // Binds the value as the given type (converted to it; a null stays null).
    void Bind(const QString& name, DataType type, const Value& value) {
        Param& p = ParamByName(name);
        p.SetDataType(type);
        p.SetValue(value);
    }

    void Open();
    void Close();
    void ExecSQL();
    bool Active() const { return state_ != State::Inactive; }
    State GetState() const { return state_; }
    qint64 RowsAffected() const { return rowsAffected_; }

    // Navigation over the cached rows.
    void First();
    void Last();
    void Next();
    void Prior();
    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }
    bool IsEmpty() const { return rows_.empty(); }
    bool HasRows() const { return Active() && !rows_.empty(); }
    int RecordCount() const { return static_cast<int>(rows_.size()); }
    int RecNo() const { return rows_.empty() ? 0 : cur_ + 1; }
    void SetRecNo(int recNo);
    // Finds the first row whose key fields ("A;B") equal the values; moves there and returns true.
    bool Locate(const QString& keyFields, const std::vector<Value>& values, LocateOptions options = 0);

    // A cached row's value without moving to it (grids read rows this way).
    Value RowValue(int row, int column) const;

    int FieldCount() const { return static_cast<int>(fields_.size()); }
    Field& Fields(int i) { return *fields_.at(static_cast<size_t>(i)); }
    Field& FieldByName(const QString& name);  // raises when the result has no such column
    Field* FindField(const QString& name);
    QStringList FieldNames() const;

    // Cached editing.
    void Edit();
    void Insert();  // a new row before the current one
    void Append();  // a new row at the end
    void Post();
    void Cancel();
    void Delete();

    // What a screen bound to the query is told, after the change, on the thread that made it: the rows were
    // read (Opened) or dropped (Closed), the cached rows changed (a post, a delete, an edit or insert
    // cancelled), or the current row moved (Scrolled). One listener; it must not throw.
    enum class Change { Opened, Closed, RowsChanged, Scrolled };
    void SetListener(std::function<void(Change)> listener) { listener_ = std::move(listener); }

private:
    void notify(Change c) const {
        if (listener_) listener_(c);
    }
    friend class Field;
    void requireOpenForEdit(const char* what) const;
    Value cell(int column) const;
    void setCell(int column, const Value& v);
    Result run();
    void buildFields(const std::vector<Column>& columns);

    Database* db_;
    QStringList sql_;
    std::vector<std::unique_ptr<Param>> params_;
    std::vector<std::unique_ptr<Field>> fields_;
    std::vector<std::vector<Value>> rows_;
    std::vector<Value> editBuffer_;
    int cur_ = 0;
    int insertAt_ = -1;
    bool eof_ = true;
    bool bof_ = true;
    State state_ = State::Inactive;
    qint64 rowsAffected_ = 0;
    std::function<void(Change)> listener_;
};

}  // namespace zdb
