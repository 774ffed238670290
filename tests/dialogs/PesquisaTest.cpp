// The look-up dialog: its statement text, and the dialog driven offscreen on both backends.

#include "ModuleFixtureDialogs.h"

#include "C_PesquisaGlobal5.h"
#include "GuiTest.h"
#include "ModuleErrors.h"
#include "PesquisaSql.h"
#include "QueryModel.h"
#include "db/Query.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

#include <algorithm>

// Each operator becomes a condition on the bind marker :PESQUISA_VALOR, and the word travels only
// as the bound value. The word "  ana " is trimmed before the wildcards are added. Contendo gives
// "%ana%", Iniciado gives "ana%" and Finalizado gives "%ana". The six comparison operators bind
// the trimmed word as it is.
TEST(PesquisaSql, PredicatesBindTheValue) {
    struct Caso {
        const char* operador;
        const char* condicao;
        const char* valor;
    };
    for (const Caso& c : {Caso{"Contendo", "LIKE :PESQUISA_VALOR", "%ana%"}, Caso{"Iniciado", "LIKE :PESQUISA_VALOR", "ana%"},
                          Caso{"Finalizado", "LIKE :PESQUISA_VALOR", "%ana"}, Caso{"=", "= :PESQUISA_VALOR", "ana"},
                          Caso{"<", "< :PESQUISA_VALOR", "ana"}, Caso{"<=", "<= :PESQUISA_VALOR", "ana"},
                          Caso{">", "> :PESQUISA_VALOR", "ana"}, Caso{">=", ">= :PESQUISA_VALOR", "ana"},
                          Caso{"<>", "<> :PESQUISA_VALOR", "ana"}}) {
        // The blanks around "ana" show that the trimming happens inside Predicado, since no case
        // expects them in the value.
        const TPredicado p = PesquisaSql::Predicado(QString::fromUtf8(c.operador), QStringLiteral("  ana "));
        EXPECT_EQ(p.condicao, QString::fromUtf8(c.condicao)) << c.operador;
        EXPECT_EQ(p.valor, QString::fromUtf8(c.valor)) << c.operador;
    }
}

TEST(PesquisaSql, MarkersConditionAndOrder) {
    PesquisaSql s;
    // Montar wraps the statement in "SELECT * FROM (" … ") PESQUISA" and splits it at its
    // newlines. It leaves the WHERE and ORDER BY markers as their own lines. The order column "
    // Nome " is trimmed and double-quoted.
    s.Montar(QStringLiteral("SELECT A \"Código\",\n B \"Nome\" FROM T"), QStringLiteral(" Nome "));
    EXPECT_EQ(s.Linhas(), (QStringList{QStringLiteral("SELECT * FROM ("), QStringLiteral("SELECT A \"Código\","),
                                       QStringLiteral(" B \"Nome\" FROM T"), QStringLiteral(") PESQUISA"),
                                       QStringLiteral("/* Clausula WHERE */"), QStringLiteral("/* Clausula ORDER BY */"),
                                       QStringLiteral("ORDER BY \"Nome\"")}));
    // The word never enters the text; a new search replaces the old one; a new order keeps it.
    s.DefinirCondicao(QStringLiteral("Nome"), CaixaPesquisa::Maiusculas, QStringLiteral("Contendo"), QStringLiteral("d'água"));
    // This second condition replaces the first. Minusculas wraps the column in Lower(CAST(... AS
    // VARCHAR(4000))), and Iniciado makes the value "pão d'água%".
    s.DefinirCondicao(QStringLiteral("Nome"), CaixaPesquisa::Minusculas, QStringLiteral("Iniciado"), QStringLiteral("PÃO D'ÁGUA"));
    // A double quote inside the column name is doubled, so the name stays one quoted identifier:
    // Có"digo becomes "Có""digo".
    s.DefinirOrdem(QStringLiteral("Có\"digo"));
    // mid(4) skips the wrapped statement's four lines: the opening SELECT, the two original lines
    // and ") PESQUISA".
    EXPECT_EQ(s.Linhas().mid(4), (QStringList{QStringLiteral("/* Clausula WHERE */"),
                                              QStringLiteral("WHERE Lower(CAST(\"Nome\" AS VARCHAR(4000))) LIKE :PESQUISA_VALOR"),
                                              QStringLiteral("/* Clausula ORDER BY */"), QStringLiteral("ORDER BY \"Có\"\"digo\"")}));
    // Minusculas lowercases the accented capitals as well, so "PÃO D'ÁGUA" binds as "pão d'água%".
    EXPECT_EQ(s.ValorLigado().toString(), QStringLiteral("pão d'água%"));
    // No line holds an apostrophe, so the word's apostrophe reaches the database only through the
    // bound value.
    EXPECT_FALSE(s.Linhas().join(u'\n').contains(u'\''));

    // "Idêntico": as typed, and numeric columns compare as numbers.
    s.DefinirCondicao(QStringLiteral("Código"), CaixaPesquisa::Identico, QStringLiteral(">"),
                      QStringLiteral("9"), zdb::DataType::Integer);
    // On an integer column, Identico with a comparison operator compares the bare column, with no
    // CAST.
    EXPECT_TRUE(s.Linhas().contains(QStringLiteral("WHERE \"Código\" > :PESQUISA_VALOR")));
    // The word "9" is bound as the number 9, not the text "9".
    EXPECT_EQ(s.ValorLigado().toDouble(), 9.0);
    s.DefinirCondicao(QStringLiteral("Código"), CaixaPesquisa::Identico, QStringLiteral("Contendo"),
                      QStringLiteral("9"), zdb::DataType::Integer);
    // A LIKE operator on a number casts it to text, but without Lower, because Identico keeps the
    // case.
    EXPECT_TRUE(
        s.Linhas().contains(QStringLiteral("WHERE CAST(\"Código\" AS VARCHAR(4000)) LIKE :PESQUISA_VALOR")));
    // After three conditions the WHERE marker still appears once, so each new condition replaces
    // the text after it rather than adding a marker.
    EXPECT_EQ(s.Linhas().count(QStringLiteral("/* Clausula WHERE */")), 1);
}

namespace {

// Five rows with a ROWID first. The codes 1, 2, 10, 100 and 3 sort differently as text and as
// numbers. 'Pão d''água' is the SQL doubled apostrophe for d'água.
const QString instrucao = QStringLiteral(
    "SELECT 'r1' ROWID, 1 \"Código\", 'BANANA' \"Descrição\" FROM dual\n"
    "UNION ALL SELECT 'r2', 2, 'Ana' FROM dual\n"
    "UNION ALL SELECT 'r3', 10, 'Pão d''água' FROM dual\n"
    "UNION ALL SELECT 'r4', 100, 'LINGUIÇA' FROM dual\n"
    "UNION ALL SELECT 'r5', 3, 'Maçã' FROM dual");

// Reads column c of every record as text. c is the query's 0-based column, so 0 is ROWID, 1 is
// Código and 2 is Descrição.
QStringList coluna(zdb::Query* q, int c) {
    QStringList r;
    for (int i = 0; i < q->RecordCount(); ++i) r << q->RowValue(i, c).toString();
    return r;
}

}  // namespace

// The fixture is run once per database backend through INSTANTIATE_BOTH_BACKENDS at the end.
class PesquisaTest : public ModuleFixtureDialogs {};

TEST_P(PesquisaTest, WordSearchMatchesBothCasesAndStaysOnSeveralRows) {
    TF_PesquisaGlobal5 d;
    zdb::Value resultado;
    QStringList colunasGrade, colunasBusca, achados;
    bool ficou = false;
    // The lambda runs once the dialog opened by Open below enters its modal loop. Everything in it
    // acts on the live dialog.
    testsupport::OnNextModal act([&](QWidget*) {
        // The grid shows only Código and Descrição, so the ROWID column is kept out of both the
        // grid and the search list.
        for (int i = 0; i < d.DBGrid1->model()->columnCount(); ++i)
            colunasGrade << d.DBGrid1->model()->headerData(i, Qt::Horizontal).toString();
        for (int i = 0; i < d.ComboBox1->count(); ++i) colunasBusca << d.ComboBox1->itemText(i);
        EXPECT_EQ(d.ComboBox1->currentText(), QStringLiteral("Código"));  // field 2 counts ROWID
        d.ComboBox1->setCurrentText(QStringLiteral("Descrição"));
        EXPECT_EQ(d.ComboBox2->currentText(), QStringLiteral("Contendo"));
        EXPECT_TRUE(d.RadioMaiuscula->isChecked());
        EXPECT_EQ(d.focusWidget(), d.Word_Search);
        // Localiza stays disabled while the word is empty. Typing "ana" enables it.
        EXPECT_FALSE(d.B_Localiza->isEnabled());
        QTest::keyClicks(d.Word_Search, QStringLiteral("ana"));
        EXPECT_TRUE(d.B_Localiza->isEnabled());
        d.B_Localiza->click();
        achados = coluna(d.Query(), 2);
        // Two rows match, so the dialog stays open for the operator to choose.
        ficou = d.isVisible();
        EXPECT_EQ(d.DBGrid1->currentIndex().row(), 0);
        // Selecting the second row before OK decides which record Open returns.
        d.DBGrid1->setCurrentIndex(d.DBGrid1->model()->index(1, 0));
        d.B_OK->click();
    });
    // Open's field number is 1-based and counts ROWID: 1 is ROWID, 2 is Código and 3 is Descrição.
    ASSERT_TRUE(d.Open(instrucao, 2, resultado));
    EXPECT_EQ(colunasGrade, (QStringList{QStringLiteral("Código"), QStringLiteral("Descrição")}));
    EXPECT_EQ(colunasBusca, colunasGrade);
    achados.sort();
    // The default case choice, Maiusculas, matches "BANANA" and "Ana" with the single word "ana".
    EXPECT_EQ(achados, (QStringList{QStringLiteral("Ana"), QStringLiteral("BANANA")}));
    EXPECT_TRUE(ficou);
    EXPECT_EQ(resultado.toString(), QStringLiteral("2"));  // column 2 of the second row found (Ana)
    // The query is closed once Open returns.
    EXPECT_FALSE(d.Query()->Active());
}

TEST_P(PesquisaTest, OneRowClosesAtOnceAndAccentsAndApostrophesAreLiteral) {
    struct Caso {
        QString palavra;
        QString operador;
        // A pointer to member chooses which case radio button each case checks on the reused
        // dialog.
        QRadioButton* TF_PesquisaGlobal5::*caixa;
        QString esperado;
    };
    // Expected matches: "d'ÁGUA" Finalizado, uppercased, matches Pão d'água (r3); "linguiça" =
    // matches LINGUIÇA; "MAÇ" Iniciado, lowercased, becomes "maç%" and matches Maçã; Identico =
    // needs "Maçã" exactly.
    const std::vector<Caso> casos{
        {QStringLiteral("d'ÁGUA"), QStringLiteral("Finalizado"), &TF_PesquisaGlobal5::RadioMaiuscula, QStringLiteral("r3")},
        {QStringLiteral("linguiça"), QStringLiteral("="), &TF_PesquisaGlobal5::RadioMaiuscula, QStringLiteral("r4")},
        {QStringLiteral("MAÇ"), QStringLiteral("Iniciado"), &TF_PesquisaGlobal5::RadioMinuscula, QStringLiteral("r5")},
        {QStringLiteral("Maçã"), QStringLiteral("="), &TF_PesquisaGlobal5::RadioIdentico, QStringLiteral("r5")},
    };
    TF_PesquisaGlobal5 d;
    for (const Caso& c : casos) {
        zdb::Value resultado;
        testsupport::OnNextModal act([&](QWidget*) {
            (d.*c.caixa)->setChecked(true);
            d.ComboBox1->setCurrentText(QStringLiteral("Descrição"));
            d.ComboBox2->setCurrentText(c.operador);
            d.Word_Search->setText(c.palavra);
            // Enter in the search word runs the search; one row closes the dialog with it.
            QTest::keyClick(d.Word_Search, Qt::Key_Return);
        });
        // Field 1 is ROWID, so the result names the single row found.
        EXPECT_TRUE(d.Open(instrucao, 1, resultado)) << c.palavra.toStdString();
        EXPECT_EQ(resultado.toString(), c.esperado) << c.palavra.toStdString();
        // The same dialog object serves every case, so the default radio is checked again before
        // the next case.
        d.RadioMaiuscula->setChecked(true);
    }
}

// Código > 2 compared as numbers keeps 3, 10 and 100. As text, "10" and "100" would sort below "2"
// and be left out.
TEST_P(PesquisaTest, SortingKeepsTheFilterAndNumbersCompareAsNumbers) {
    TF_PesquisaGlobal5 d;
    zdb::Value resultado;
    QStringList depoisBusca, ordemCodigo, ordemDescricao;
    testsupport::OnNextModal act([&](QWidget*) {
        d.RadioIdentico->setChecked(true);
        d.ComboBox1->setCurrentText(QStringLiteral("Código"));
        d.ComboBox2->setCurrentText(QStringLiteral(">"));
        d.Word_Search->setText(QStringLiteral("2"));
        // F3 on the dialog runs the search, like Localiza.
        QTest::keyClick(&d, Qt::Key_F3);
        depoisBusca = coluna(d.Query(), 1);
        // Section 0 is Código because the grid hides ROWID. Calling the header signal directly
        // sorts the query without a mouse click.
        d.DBGrid1->horizontalHeader()->sectionClicked(0);  // Código
        ordemCodigo = coluna(d.Query(), 1);
        // The Descrição order replaces the Código order, and the rows still hold only the three
        // the filter found.
        d.DBGrid1->horizontalHeader()->sectionClicked(1);  // Descrição replaces it
        ordemDescricao = coluna(d.Query(), 2);
        EXPECT_EQ(d.Sql().Linhas().filter(QStringLiteral("ORDER BY \"")).size(), 1);
        EXPECT_EQ(std::count_if(d.Sql().Linhas().begin(), d.Sql().Linhas().end(), [](const QString& l) { return l.startsWith(QStringLiteral("WHERE ")); }), 1);
        d.B_Cancela->click();
    });
    // Cancel makes Open return false and leaves the result null. The last argument, 2, is the
    // default search column.
    EXPECT_FALSE(d.Open(instrucao, 1, resultado, QString(), pgWordSearch, 3, 2));
    EXPECT_TRUE(resultado.isNull());
    depoisBusca.sort();
    // depoisBusca is sorted as text, so "100" comes before "3".
    EXPECT_EQ(depoisBusca, (QStringList{QStringLiteral("10"), QStringLiteral("100"), QStringLiteral("3")}));
    EXPECT_EQ(ordemCodigo, (QStringList{QStringLiteral("3"), QStringLiteral("10"), QStringLiteral("100")}));
    EXPECT_EQ(ordemDescricao, (QStringList{QStringLiteral("LINGUIÇA"), QStringLiteral("Maçã"), QStringLiteral("Pão d'água")}));
}

TEST_P(PesquisaTest, PlainListNoMatchesAndOrderField) {
    TF_PesquisaGlobal5 d;
    zdb::Value resultado;
    QStringList ordem;
    // The flag starts true so that the EXPECT_FALSE below fails if the lambda never ran.
    bool painelVisivel = true;
    testsupport::OnNextModal act([&](QWidget*) {
        painelVisivel = d.Panel1->isVisible() || d.B_Localiza->isVisible();
        EXPECT_EQ(d.focusWidget(), d.DBGrid1);
        ordem = coluna(d.Query(), 2);
        QTest::keyClick(d.DBGrid1, Qt::Key_Return);  // OK on the first row
    });
    // pgSingle hides the search panel, puts focus on the grid and orders the rows by the column
    // named here, so Ana comes first.
    ASSERT_TRUE(d.Open(instrucao, 3, resultado, QStringLiteral("Descrição"), pgSingle));
    EXPECT_FALSE(painelVisivel);
    EXPECT_EQ(ordem.first(), QStringLiteral("Ana"));
    EXPECT_EQ(resultado.toString(), QStringLiteral("Ana"));

    // A search without rows stays with an empty grid; OK then returns null.
    testsupport::OnNextModal vazio([&](QWidget*) {
        d.Word_Search->setText(QStringLiteral("nada disso"));
        d.B_Localiza->click();
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.DBGrid1->model()->rowCount(), 0);
        d.B_OK->click();
    });
    EXPECT_TRUE(d.Open(instrucao, 2, resultado));
    EXPECT_TRUE(resultado.isNull());
}

namespace {

// Boxes with a date (with and without a time of day) and a weight with three decimals, written as the
// station writes them.
void gravaCaixas() {
    // Rows are written through bound parameters, so the date and weight reach the table with their
    // own types and are not formatted as text first.
    struct Caixa {
        int id;
        const char* caixa;
        double peso;
        QDateTime data;
    };
    const std::vector<Caixa> caixas{
        {1, "CX1", 12.5, QDateTime(QDate(2024, 3, 5), QTime(0, 0))},
        {2, "CX2", 1234.25, QDateTime(QDate(2024, 11, 20), QTime(14, 30, 15))},
        {3, "CX3", 7, QDateTime(QDate(2023, 3, 5), QTime(0, 0))},
        {4, "CX4", 0.125, QDateTime(QDate(2024, 3, 15), QTime(0, 0))},
    };
    for (const Caixa& c : caixas) {
        // Each row gets a fresh query for its own insert.
        zdb::Query q(&ModuleDatabase());
        q.SetSQL(QStringLiteral(
            "INSERT INTO zorva_pcp.lote_entrada_cancelado "
            "(id_lote_entrada_cancelado, id_lote_entrada, numero_caixa, peso, data_cancelamento) "
            "VALUES (:ID, :ID_LOTE, :CAIXA, :PESO, :DATA)"));
        q.ParamByName(QStringLiteral("ID")).SetValue(zdb::Value(c.id));
        q.ParamByName(QStringLiteral("ID_LOTE")).SetValue(zdb::Value(c.id));
        q.ParamByName(QStringLiteral("CAIXA")).SetValue(zdb::Value(c.caixa));
        q.ParamByName(QStringLiteral("PESO")).SetValue(zdb::Value(c.peso));
        q.ParamByName(QStringLiteral("DATA")).SetValue(zdb::Value(c.data));
        q.ExecSQL();
    }
}

// Errors that reach the module's handler while the dialog runs.
struct Falhas {
    // The handler captures this, so the destructor clears it before the object goes away.
    QStringList textos;
    Falhas() {
        ModuleErrors::SetHandler(
            [this](QObject*, const std::exception& e) { textos << QString::fromUtf8(e.what()); });
    }
    ~Falhas() { ModuleErrors::SetHandler({}); }
};

// No ROWID here: field 1 is Caixa, 2 is Data and 3 is Peso.
const QString instrucaoCaixas = QStringLiteral(
    "SELECT numero_caixa \"Caixa\", data_cancelamento \"Data\", peso \"Peso\"\n"
    "  FROM zorva_pcp.lote_entrada_cancelado");

}  // namespace

// Searches compare against the texts the grid shows. A date at midnight shows without a time, and
// a weight shows without trailing zeros: 7 is "7" and 0.125 is "0.125".
TEST_P(PesquisaTest, DatesAndDecimalsAreFoundAsTheGridShowsThem) {
    gravaCaixas();
    struct Caso {
        const char* coluna;
        const char* operador;
        const char* palavra;
        QRadioButton* TF_PesquisaGlobal5::*caixa;
        const char* achados;  // the boxes found, in order
    };
    const auto maiusculas = &TF_PesquisaGlobal5::RadioMaiuscula;
    const auto identico = &TF_PesquisaGlobal5::RadioIdentico;
    const std::vector<Caso> casos{
        {"Data", "=", "05/03/2024", maiusculas, "CX1"},
        {"Data", "Contendo", "/03/", maiusculas, "CX1,CX3,CX4"},
        {"Data", "Iniciado", "05/03/", identico, "CX1,CX3"},
        {"Data", "=", "20/11/2024 14:30:15", identico, "CX2"},
        {"Data", "Finalizado", "2024", maiusculas, "CX1,CX4"},
        {"Peso", "=", "12.5", maiusculas, "CX1"},
        {"Peso", "=", "7", maiusculas, "CX3"},
        {"Peso", "Finalizado", ".25", maiusculas, "CX2"},
        {"Peso", "Iniciado", "0.12", identico, "CX4"},
        {"Peso", "=", "1234.25", identico, "CX2"},
    };
    TF_PesquisaGlobal5 d;
    Falhas falhas;
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.coluna) + " " + c.operador + " " + c.palavra);
        zdb::Value resultado;
        QStringList achados, gradeAntes;
        testsupport::OnNextModal act([&](QWidget*) {
            // The grid shows the texts the operator types.
            const int colData = 1, colPeso = 2;
            for (int i = 0; i < d.DBGrid1->model()->rowCount(); ++i)
                gradeAntes << d.DBGrid1->model()->index(i, 0).data().toString() + u'|' +
                                  d.DBGrid1->model()->index(i, colData).data().toString() + u'|' +
                                  d.DBGrid1->model()->index(i, colPeso).data().toString();
            (d.*c.caixa)->setChecked(true);
            d.ComboBox1->setCurrentText(QString::fromUtf8(c.coluna));
            d.ComboBox2->setCurrentText(QString::fromUtf8(c.operador));
            d.Word_Search->setText(QString::fromUtf8(c.palavra));
            d.B_Localiza->click();
            // Query column 0 is Caixa.
            achados = coluna(d.Query(), 0);
            // When one row is found, the dialog has already closed with it. Otherwise the dialog
            // is cancelled so that Open returns.
            if (d.isVisible()) d.B_Cancela->click();
        });
        // Open's result is not checked because both outcomes occur. act.ran() instead checks that
        // the lambda ran.
        d.Open(instrucaoCaixas, 1, resultado);
        EXPECT_TRUE(act.ran());
        gradeAntes.sort();
        EXPECT_EQ(gradeAntes.join(u' '), QStringLiteral("CX1|05/03/2024|12.5 CX2|20/11/2024 14:30:15|1234.25 "
                                                        "CX3|05/03/2023|7 CX4|15/03/2024|0.125"));
        achados.sort();
        EXPECT_EQ(achados.join(u','), QString::fromUtf8(c.achados));
        d.RadioMaiuscula->setChecked(true);
    }
    // The whole run must send no error to the module's handler.
    EXPECT_EQ(falhas.textos.join(u'\n'), QString());
}

TEST_P(PesquisaTest, ADefaultColumnOutOfRangeSearchesTheFirstColumn) {
    gravaCaixas();
    TF_PesquisaGlobal5 d;
    Falhas falhas;
    // With three fields, 4 and 9 lie past the end, and 0 and -1 lie before the start. Each must
    // fall back to the first column, Caixa.
    for (int coluna : {4, 9, 0, -1}) {
        SCOPED_TRACE(coluna);
        zdb::Value resultado;
        QString escolhida;
        testsupport::OnNextModal act([&](QWidget*) {
            escolhida = d.ComboBox1->currentText();
            d.Word_Search->setText(QStringLiteral("cx2"));
            d.B_Localiza->click();  // one row: the dialog closes with it
            if (d.isVisible()) d.B_Cancela->click();
        });
        // "cx2" with the default Maiusculas matches only CX2, so the dialog closes with it. Field
        // 3, the weight, comes back as "1234.25".
        EXPECT_TRUE(d.Open(instrucaoCaixas, 3, resultado, QString(), pgWordSearch, 3, coluna));
        EXPECT_EQ(escolhida, QStringLiteral("Caixa"));
        EXPECT_EQ(resultado.toString(), QStringLiteral("1234.25"));
    }
    EXPECT_EQ(falhas.textos.join(u'\n'), QString());
}

INSTANTIATE_BOTH_BACKENDS(PesquisaTest);
