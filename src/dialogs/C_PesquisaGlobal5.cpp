/*
 * Implements the look-up dialog. Open rebuilds the statement in sql_, runs it through reabrir and
 * shows the dialog modally. A search (B_LocalizaClick) or a title click (DBGrid1TitleClick)
 * changes the condition or the order in sql_ and calls reabrir again, which reopens query_ and
 * refreshes the grid's model. Keys reach the same actions as the menus: the grid's event filter
 * handles Enter, and keyPressEvent handles F3 and Esc. On OK, Open reads the chosen row back from
 * query_.
 */
#include "C_PesquisaGlobal5.h"

#include "DataModule.h"
#include "ModuleErrors.h"
#include "QueryModel.h"
#include "db/Query.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The comparison ignores case, so "rowid" and "RowId" also match.
bool ehRowid(const QString& nome) { return nome.compare(QStringLiteral("ROWID"), Qt::CaseInsensitive) == 0; }

// The hourglass while a statement runs.
class Ampulheta final {
public:
    Ampulheta() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Ampulheta() { QApplication::restoreOverrideCursor(); }
    Ampulheta(const Ampulheta&) = delete;
    Ampulheta& operator=(const Ampulheta&) = delete;
};

// A menu item; its key is handled by the dialog's key handling (shown after a tab in the menu), so it works
// whichever window the system considers active.
QAction* acao(QWidget* dono, const QString& nome, const QString& texto, const QString& tecla) {
    // Only the menu text carries the key name; no shortcut is set on the action.
    auto* a = new QAction(texto + u'\t' + tecla, dono);
    a->setObjectName(nome);
    return a;
}

bool ehEnter(const QKeyEvent* k) { return k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter; }

}  // namespace

TF_PesquisaGlobal5::TF_PesquisaGlobal5(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("F_PesquisaGlobal5"));
    setWindowTitle(QStringLiteral("Pesquisa "));
    auto* layout = new QVBoxLayout(this);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* painel = new QHBoxLayout(Panel1);
    painel->setContentsMargins(0, 0, 0, 0);
    Word_Search = new QLineEdit(Panel1);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox2 = new QComboBox(Panel1);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->addItems(PesquisaSql::Operadores());
    auto* caixa = new QGroupBox(Panel1);
    auto* caixaLayout = new QHBoxLayout(caixa);
    RadioMaiuscula = new QRadioButton(QStringLiteral("&Maiúsculas"), caixa);
    RadioMaiuscula->setObjectName(QStringLiteral("RadioMaiuscula"));
    RadioMaiuscula->setChecked(true);
    RadioMinuscula = new QRadioButton(QStringLiteral("Mi&núsculas"), caixa);
    RadioMinuscula->setObjectName(QStringLiteral("RadioMinuscula"));
    RadioIdentico = new QRadioButton(QStringLiteral("&Idêntico"), caixa);
    RadioIdentico->setObjectName(QStringLiteral("RadioIdentico"));
    caixaLayout->addWidget(RadioMaiuscula);
    caixaLayout->addWidget(RadioMinuscula);
    caixaLayout->addWidget(RadioIdentico);
    painel->addWidget(Word_Search, 2);
    painel->addWidget(ComboBox1, 1);
    painel->addWidget(ComboBox2);
    painel->addWidget(caixa);
    layout->addWidget(Panel1);

    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->horizontalHeader()->setSectionsClickable(true);
    layout->addWidget(DBGrid1, 1);

    auto* botoes = new QHBoxLayout;
    B_Localiza = new QPushButton(QStringLiteral("&Localizar"), this);
    B_Localiza->setObjectName(QStringLiteral("B_Localiza"));
    B_Localiza->setToolTip(QStringLiteral("Localiza um registro"));
    // Enabled only once the search word has text, through the textChanged connection below.
    B_Localiza->setEnabled(false);
    B_Tabela = new QPushButton(QStringLiteral("&Tabela"), this);
    B_Tabela->setObjectName(QStringLiteral("B_Tabela"));
    B_Tabela->hide();
    B_OK = new QPushButton(QStringLiteral("&OK"), this);
    B_OK->setObjectName(QStringLiteral("B_OK"));
    B_Cancela = new QPushButton(QStringLiteral("&Cancela"), this);
    B_Cancela->setObjectName(QStringLiteral("B_Cancela"));
    // With no default or auto-default button, Enter never presses OK through the dialog's
    // default-button handling.
    for (QPushButton* b : {B_Localiza, B_Tabela, B_OK, B_Cancela}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    botoes->addWidget(B_Localiza);
    botoes->addWidget(B_Tabela);
    botoes->addStretch(1);
    botoes->addWidget(B_OK);
    botoes->addWidget(B_Cancela);
    layout->addLayout(botoes);

    // Pop-up menu of the form and the grid; the search word's own.
    Pesquisar1 = acao(this, QStringLiteral("Pesquisar1"), QStringLiteral("&Localizar"), QStringLiteral("F3"));
    // OK1 belongs to the grid, and Localizar1 to the search word, so each shows only in its own
    // pop-up menu.
    OK1 = acao(DBGrid1, QStringLiteral("OK1"), QStringLiteral("OK"), QStringLiteral("Enter"));
    Cancela1 = acao(this, QStringLiteral("Cancela1"), QStringLiteral("Cancela"), QStringLiteral("Esc"));
    Localizar1 = acao(Word_Search, QStringLiteral("Localizar1"), QStringLiteral("Localizar"), QStringLiteral("Enter"));
    DBGrid1->installEventFilter(this);
    connect(Word_Search, &QLineEdit::returnPressed, Localizar1, &QAction::trigger);
    addAction(Pesquisar1);
    addAction(Cancela1);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    DBGrid1->addAction(Pesquisar1);
    DBGrid1->addAction(OK1);
    DBGrid1->addAction(Cancela1);
    DBGrid1->setContextMenuPolicy(Qt::ActionsContextMenu);
    Word_Search->addAction(Localizar1);
    Word_Search->setContextMenuPolicy(Qt::ActionsContextMenu);

    connect(Word_Search, &QLineEdit::textChanged, this, [this](const QString& t) { B_Localiza->setEnabled(!t.isEmpty()); });
    connect(B_Localiza, &QPushButton::clicked, this, [this] { Guarded(this, [this] { B_LocalizaClick(); }); });
    connect(Pesquisar1, &QAction::triggered, this, [this] {
        // F3 and the menu item search only in word-search mode and with a non-empty word.
        if (pesquisaPalavra_ && B_Localiza->isEnabled()) Guarded(this, [this] { B_LocalizaClick(); });
    });
    connect(Localizar1, &QAction::triggered, this, [this] {
        if (Word_Search->text().isEmpty()) return;
        Guarded(this, [this] { B_LocalizaClick(); });
        // A search that found a single row has already accepted, so the focus moves to the grid
        // only while the dialog is still open.
        if (isVisible()) DBGrid1->setFocus();
    });
    connect(B_OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(OK1, &QAction::triggered, this, &QDialog::accept);
    connect(DBGrid1, &QTableView::doubleClicked, this, &QDialog::accept);
    connect(B_Cancela, &QPushButton::clicked, this, &QDialog::reject);
    connect(Cancela1, &QAction::triggered, this, &QDialog::reject);
    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int c) { Guarded(this, [this, c] { DBGrid1TitleClick(c); }); });
    resize(640, 420);
}

TF_PesquisaGlobal5::~TF_PesquisaGlobal5() = default;

bool TF_PesquisaGlobal5::Open(const QString& instrucao, int ResultField, zdb::Value& result, const QString& OrderField,
                              pgStyle Style, int DefaultOperator, int DefaultField,
                              const std::vector<std::pair<QString, zdb::Value>>& parametros) {
    // The result is reset first, so every path except a successful OK leaves it null.
    result = zdb::Value();
    parametros_ = parametros;
    // The query and its model are created on the first Open and reused by later ones.
    if (!query_) query_ = std::make_unique<zdb::Query>(&ModuleDatabase());
    if (!modelo_) {
        modelo_ = new QueryModel(query_.get(), {}, this);
        DBGrid1->setModel(modelo_);
    }
    Word_Search->clear();
    sql_.Montar(instrucao, OrderField);
    reabrir();
    tipos_.clear();
    // Types are read right after the caller's statement opens, before any search narrows the rows.
    for (const QString& nome : query_->FieldNames())
        if (const zdb::Field* f = query_->FindField(nome)) tipos_.insert(nome, f->GetDataType());

    pesquisaPalavra_ = Style == pgWordSearch;
    B_Localiza->setVisible(pesquisaPalavra_);
    Panel1->setVisible(pesquisaPalavra_);
    Pesquisar1->setEnabled(pesquisaPalavra_);
    if (pesquisaPalavra_) {
        ComboBox1->clear();
        ComboBox1->addItems(query_->FieldNames());
        // A default column or operator the list does not have falls back to the first column and "Contendo".
        const bool colunaExiste = DefaultField >= 1 && DefaultField <= ComboBox1->count();
        // DefaultField is 1-based and is applied before ROWID entries are removed, so it counts
        // the statement's columns including ROWID. The default 2 selects index 1.
        ComboBox1->setCurrentIndex(colunaExiste ? DefaultField - 1 : 0);
        // Removal runs from the end so that the indexes still to be checked do not shift.
        for (int i = ComboBox1->count() - 1; i >= 0; --i)
            if (ehRowid(ComboBox1->itemText(i))) ComboBox1->removeItem(i);
        // Covers a current item lost to the removal.
        if (ComboBox1->currentIndex() < 0 && ComboBox1->count() > 0) ComboBox1->setCurrentIndex(0);
        const bool operadorExiste = DefaultOperator >= 1 && DefaultOperator <= ComboBox2->count();
        // The 1-based DefaultOperator of 3 selects index 2. Out of range, findText gives
        // "Contendo", or -1 if the list lacks it.
        ComboBox2->setCurrentIndex(operadorExiste ? DefaultOperator - 1
                                                  : ComboBox2->findText(QStringLiteral("Contendo")));
    }

    const bool ok = exec() == QDialog::Accepted;
    // ResultField counts the query's fields, ROWID included, even though the grid hides ROWID.
    if (ok && query_->Active() && ResultField >= 1 && ResultField <= query_->FieldCount()) {
        const int linha = DBGrid1->currentIndex().isValid() ? DBGrid1->currentIndex().row() : 0;
        // The grid row is clamped to the query's rows. With 5 rows and a row of 7, row 4 is read.
        if (!query_->IsEmpty()) result = query_->RowValue(qBound(0, linha, query_->RecordCount() - 1), ResultField - 1);
    }
    // Closing the query and emptying the columns leaves the dialog holding no rows between calls.
    query_->Close();
    modelo_->DefinirColunas({});
    return ok;
}

void TF_PesquisaGlobal5::reabrir() {
    query_->SetSQL(sql_.Linhas());  // closes the query
    // The search value is bound only when a condition exists; the caller's parameters are bound
    // again on every reopen.
    if (sql_.TemCondicao()) query_->ParamByName(PesquisaSql::Parametro).SetValue(sql_.ValorLigado());
    for (const auto& [nome, valor] : parametros_) query_->ParamByName(nome).SetValue(valor);
    query_->Open();
    std::vector<QueryModel::Coluna> colunas;
    for (const QString& nome : query_->FieldNames())
        if (!ehRowid(nome)) colunas.push_back({nome, nome});
    modelo_->DefinirColunas(std::move(colunas));
    // The first row becomes current, so OK on an untouched grid returns row 0.
    if (!query_->IsEmpty()) DBGrid1->setCurrentIndex(modelo_->index(0, 0));
}

void TF_PesquisaGlobal5::B_LocalizaClick() {
    if (!query_) return;
    const QString campo = colunaPesquisa();
    if (campo.isEmpty()) return;
    // The destructor restores the cursor even if reabrir throws.
    Ampulheta ampulheta;
    const CaixaPesquisa caixa = RadioMinuscula->isChecked() ? CaixaPesquisa::Minusculas
                                : RadioIdentico->isChecked() ? CaixaPesquisa::Identico
                                                             : CaixaPesquisa::Maiusculas;
    // Without a radio choice the case is Maiusculas. A column missing from tipos_ is searched as a
    // string.
    sql_.DefinirCondicao(campo, caixa, ComboBox2->currentText(), Word_Search->text(),
                         tipos_.value(campo, zdb::DataType::String));
    reabrir();
    // A search that leaves exactly one row chooses it at once.
    if (query_->RecordCount() == 1) accept();
}

QString TF_PesquisaGlobal5::colunaPesquisa() const {
    // With no current item, the first column is used. An empty list gives an empty name, and
    // B_LocalizaClick then does nothing.
    if (ComboBox1->currentIndex() >= 0) return ComboBox1->currentText();
    return ComboBox1->count() > 0 ? ComboBox1->itemText(0) : QString();
}

void TF_PesquisaGlobal5::DBGrid1TitleClick(int coluna) {
    if (!query_ || !modelo_) return;
    // The title text is the field name set in reabrir.
    const QString campo = modelo_->headerData(coluna, Qt::Horizontal, Qt::DisplayRole).toString();
    if (campo.isEmpty()) return;
    Ampulheta ampulheta;
    sql_.DefinirOrdem(campo);
    reabrir();
}

bool TF_PesquisaGlobal5::eventFilter(QObject* objeto, QEvent* evento) {
    // Enter in the grid chooses the current row.
    if (objeto == DBGrid1 && evento->type() == QEvent::KeyPress && ehEnter(static_cast<QKeyEvent*>(evento))) {
        OK1->trigger();
        return true;
    }
    // Other events and objects keep the dialog's normal handling.
    return QDialog::eventFilter(objeto, evento);
}

void TF_PesquisaGlobal5::keyPressEvent(QKeyEvent* evento) {
    // Keys the focused control leaves unused: F3 searches, Esc cancels, Enter does nothing by itself.
    if (evento->key() == Qt::Key_F3) {
        Pesquisar1->trigger();
        return;
    }
    if (evento->key() == Qt::Key_Escape) {
        Cancela1->trigger();
        return;
    }
    // Enter is swallowed rather than passed to QDialog, which would otherwise treat it as
    // accepting the dialog.
    if (ehEnter(evento)) return;
    QDialog::keyPressEvent(evento);
}

void TF_PesquisaGlobal5::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (pesquisaPalavra_) {
        // The focus is set after the base showEvent, once the dialog is visible. selectAll lets
        // the next typing replace the old word.
        Word_Search->setFocus();
        Word_Search->selectAll();
    } else {
        DBGrid1->setFocus();
    }
}

TF_PesquisaGlobal::TF_PesquisaGlobal(QWidget* parent) : TF_PesquisaGlobal5(parent) {
    // Subclasses differ from the base only in objectName.
    setObjectName(QStringLiteral("F_PesquisaGlobal"));
}

TF_PesquisaGlobal2::TF_PesquisaGlobal2(QWidget* parent) : TF_PesquisaGlobal5(parent) {
    setObjectName(QStringLiteral("F_PesquisaGlobal2"));
}

TF_PesquisaGlobal5Report::TF_PesquisaGlobal5Report(QWidget* parent) : TF_PesquisaGlobal5(parent) {
    setObjectName(QStringLiteral("F_PesquisaGlobal5Report"));
}
