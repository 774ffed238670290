#pragma once

#include "PesquisaSql.h"
#include "db/Value.h"

#include <QDialog>
#include <QHash>

#include <memory>
#include <utility>
#include <vector>

class QAction;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class QWidget;
class QueryModel;

namespace zdb {
class Query;
}

enum pgStyle { pgSingle, pgWordSearch };

// The module's look-up dialog: shows the rows of any SELECT statement, narrows them with a word search on
// a chosen column, re-sorts them by a column title and returns one column of the chosen row. One instance
// lives while the module is loaded; every Open starts from the caller's statement again.
class TF_PesquisaGlobal5 : public QDialog {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5(QWidget* parent = nullptr);
    ~TF_PesquisaGlobal5() override;

    // Shows the dialog modally. On OK `result` is column ResultField (1-based) of the chosen row and the
    // return is true; otherwise `result` is null. Database errors while opening reach the caller.
    // `parametros` are values bound to the statement's own parameters, by name.
    bool Open(const QString& instrucao, int ResultField, zdb::Value& result, const QString& OrderField = {},
              pgStyle Style = pgWordSearch, int DefaultOperator = 3, int DefaultField = 2,
              const std::vector<std::pair<QString, zdb::Value>>& parametros = {});

    static TPredicado Predicado(const QString& operador, const QString& valor) { return PesquisaSql::Predicado(operador, valor); }

    // The statement as it was last run, and the dialog's query (tests and callers read the rows).
    const PesquisaSql& Sql() const { return sql_; }
    zdb::Query* Query() const { return query_.get(); }

    QWidget* Panel1;
    QLineEdit* Word_Search;
    QComboBox* ComboBox1;
    QComboBox* ComboBox2;
    QRadioButton* RadioMaiuscula;
    QRadioButton* RadioMinuscula;
    QRadioButton* RadioIdentico;
    QTableView* DBGrid1;
    QPushButton* B_OK;
    QPushButton* B_Cancela;
    QPushButton* B_Localiza;
    QPushButton* B_Tabela;
    QAction* Pesquisar1;
    QAction* OK1;
    QAction* Cancela1;
    QAction* Localizar1;

    // Handlers (also reachable by keys and menus).
    void B_LocalizaClick();
    void DBGrid1TitleClick(int coluna);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;

private:
    void reabrir();
    QString colunaPesquisa() const;

    PesquisaSql sql_;
    std::unique_ptr<zdb::Query> query_;
    QueryModel* modelo_ = nullptr;
    bool pesquisaPalavra_ = false;
    // Column types as the caller's statement gave them (a search that finds nothing cannot tell them).
    QHash<QString, zdb::DataType> tipos_;
    std::vector<std::pair<QString, zdb::Value>> parametros_;
};

class TF_PesquisaGlobal final : public TF_PesquisaGlobal5 {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal(QWidget* parent = nullptr);
};

class TF_PesquisaGlobal2 final : public TF_PesquisaGlobal5 {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal2(QWidget* parent = nullptr);
};

class TF_PesquisaGlobal5Report final : public TF_PesquisaGlobal5 {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5Report(QWidget* parent = nullptr);
};
