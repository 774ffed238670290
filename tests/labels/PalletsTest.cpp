// Pallets of the production output, on both backends: one open pallet per item (or per item and station),
// looked up the same way every time; full when the boxes reach the capacity (boxes or kilograms), never when
// there is no capacity; closed once, with its allocation, in one transaction; the previous pallet reopened
// leaves one open pallet; two stations filling one pallet at once never overfill it nor close it twice.

#include "PlantDbTest.h"

#include "Pallets.h"
#include "db/Query.h"

#include <QThread>

#include <atomic>
#include <map>
#include <set>
#include <thread>

using testsupport::BothBackends;
using zdb::Query;

namespace {

class Pallets : public BothBackends {
protected:
    static constexpr double kItem = 1;

    void item(const QString& unidade, const QString& capacidade, int distinto = 0) {
        owner().executeScript(
            QStringLiteral("UPDATE zorva_pcp.item_tabela_pcp SET imprime_etiqueta_pallet = 1, "
                           "unidade_produzida_pallet = '%1', quantidade_produzida_pallet = %2, "
                           "pallet_distinto = %3 WHERE id_item_tabela_pcp = 1;")
                .arg(unidade, capacidade)
                .arg(distinto));
    }
    qint64 contar(const QString& sql) {
        Query q(&database());
        q.SetSQL(sql);
        q.Open();
        return q.Fields(0).AsInteger();
    }
    QString situacao(double id) {
        Query q(&database());
        q.SetSQL(QStringLiteral("SELECT situacao FROM zorva_pcp.pallet WHERE id_pallet = %1").arg(id));
        q.Open();
        return q.IsEmpty() ? QString() : q.Fields(0).AsString();
    }
    qint64 abertos() {
        return contar(
            QStringLiteral("SELECT count(*) FROM zorva_pcp.pallet WHERE situacao = 'I' "
                           "AND id_item_tabela_pcp = 1"));
    }
    pallets::Abertura abertura(const QString& terminal = QStringLiteral("ESTACAO-A")) {
        pallets::Abertura a;
        a.idItem = kItem;
        a.terminal = terminal;
        a.codigoProduto = QStringLiteral("1001");
        return a;
    }
    // A box as the label run writes one: its pallet chosen, the row written, the pallet closed when full, in
    // one transaction. Returns the pallet the box went on.
    static double caixa(zdb::Database& db, double sugerido, double peso, std::vector<double>& encerrados,
                        const QString& terminal = QStringLiteral("ESTACAO-A")) {
        pallets::Pallets p(db);
        zdb::Transaction t(db);
        const double id = p.PalletDaCaixa(kItem, terminal, sugerido, encerrados);
        const double lote = db.connection().nextSequenceValue(QStringLiteral("zorva_pcp.sq_lote_entrada"));
        Query ins(&db);
        ins.SetSQL(
            QStringLiteral("INSERT INTO zorva_pcp.lote_entrada (id_lote_entrada, numero_caixa, "
                           "id_item_tabela_pcp, id_pallet, peso, "
                           "usuario_criacao) VALUES (:id, :numero, 1, :pallet, :peso, user_name())"));
        ins.ParamByName(QStringLiteral("id")).SetAsFloat(lote);
        ins.ParamByName(QStringLiteral("numero")).SetAsString(QString::number(static_cast<qint64>(lote)));
        ins.ParamByName(QStringLiteral("pallet")).SetAsFloat(id);
        ins.ParamByName(QStringLiteral("peso")).SetAsFloat(peso);
        ins.ExecSQL();
        p.AposCaixa(id, encerrados);
        t.commit();
        return id;
    }
};

// The capacity decides: boxes counted, kilograms summed and compared in whole grams (3 x 3.3 + 0.1 is 10 kg),
// and no capacity (null or 0) never fills a pallet, however many boxes it gets.
TEST_P(Pallets, CheioPelaCapacidadeNuncaSemCapacidade) {
    struct Caso {
        const char* unidade;
        const char* capacidade;
        std::vector<double> pesos;
        int encerraNa;  // the box (1-based) that closes the pallet; 0: none does
    };
    const Caso casos[] = {
        {"C", "3", {5, 5, 5, 5}, 3},    {"P", "10", {3.3, 3.3, 3.3, 0.1, 1}, 4},
        {"P", "10", {4, 4, 1.999}, 0},  {"C", "NULL", {5, 5, 5, 5, 5}, 0},
        {"C", "0", {5, 5, 5, 5, 5}, 0}, {"P", "0", {5, 5, 5}, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.unidade) + " " + c.capacidade);
        owner().executeScript(
            QStringLiteral("UPDATE zorva_pcp.pallet SET situacao = 'C' WHERE situacao = 'I';"));
        item(QString::fromLatin1(c.unidade), QString::fromLatin1(c.capacidade));
        pallets::Pallets p(database());
        const double primeiro = p.Abrir(abertura());
        double atual = primeiro;
        int encerrouNa = 0;
        for (size_t i = 0; i < c.pesos.size(); ++i) {
            std::vector<double> encerrados;
            const double id = caixa(database(), atual, c.pesos[i], encerrados);
            if (c.encerraNa == 0 || i + 1 <= static_cast<size_t>(c.encerraNa)) {
                EXPECT_EQ(id, primeiro);
            }
            if (!encerrados.empty() && encerrouNa == 0) encerrouNa = static_cast<int>(i + 1);
            atual = id;
            EXPECT_FALSE(p.EncerrarSeCheio(id)) << "a full pallet stayed open after its box";
        }
        EXPECT_EQ(encerrouNa, c.encerraNa);
        EXPECT_EQ(situacao(primeiro), c.encerraNa ? QStringLiteral("C") : QStringLiteral("I"));
        EXPECT_LE(abertos(), 1);
    }
}

// "The open pallet" is the same row every time, the oldest, whatever order the rows are kept in.
TEST_P(Pallets, BuscaPalletSempreOMesmo) {
    item(QStringLiteral("C"), QStringLiteral("40"));
    owner().executeScript(QStringLiteral(
        "INSERT INTO zorva_pcp.pallet (id_pallet, situacao, origem, id_item_tabela_pcp, nome_terminal) "
        "VALUES (9, 'I', 'P', 1, 'X');"
        "INSERT INTO zorva_pcp.pallet (id_pallet, situacao, origem, id_item_tabela_pcp, nome_terminal) "
        "VALUES (4, 'I', 'P', 1, 'X');"
        "INSERT INTO zorva_pcp.pallet (id_pallet, situacao, origem, id_item_tabela_pcp, nome_terminal) "
        "VALUES (6, 'I', 'P', 1, 'X');"));
    pallets::Pallets p(database());
    for (int i = 0; i < 3; ++i) {
        const auto a = p.PalletAberto(kItem, QStringLiteral("ESTACAO-A"));
        ASSERT_TRUE(a);
        EXPECT_EQ(a->id, 4);
    }
    Query q(&database());
    q.SetSQL(pallets::SqlBuscaPallet());
    q.ParamByName(QStringLiteral("id_item_tabela_pcp")).SetAsFloat(kItem);
    q.ParamByName(QStringLiteral("nome_terminal")).SetAsString(QStringLiteral("X"));
    q.Open();
    std::vector<double> ids;
    for (; !q.Eof(); q.Next()) ids.push_back(q.FieldByName(QStringLiteral("id_pallet")).AsFloat());
    EXPECT_EQ(ids, (std::vector<double>{4, 6, 9}));
}

// Opening when a pallet is open gives the open one; a pallet per station when the item asks for it.
TEST_P(Pallets, AbrirNuncaDoisPorItemOuEstacao) {
    item(QStringLiteral("C"), QStringLiteral("40"));
    pallets::Pallets p(database());
    const double a = p.Abrir(abertura(QStringLiteral("ESTACAO-A")));
    EXPECT_EQ(p.Abrir(abertura(QStringLiteral("ESTACAO-B"))), a);
    EXPECT_EQ(abertos(), 1);
    Query q(&database());
    q.SetSQL(QStringLiteral("SELECT sequencial_produto, tipo, origem, nome_terminal, usuario_abertura "
                            "FROM zorva_pcp.pallet WHERE id_pallet = %1")
                 .arg(a));
    q.Open();
    EXPECT_EQ(q.Fields(1).AsString(), QStringLiteral("N"));
    EXPECT_EQ(q.Fields(2).AsString(), QStringLiteral("P"));
    EXPECT_EQ(q.Fields(3).AsString(), QStringLiteral("ESTACAO-A"));
    EXPECT_FALSE(q.Fields(4).AsString().isEmpty());

    item(QStringLiteral("C"), QStringLiteral("40"), 1);
    const double b = p.Abrir(abertura(QStringLiteral("ESTACAO-B")));
    EXPECT_NE(b, a);
    EXPECT_EQ(p.Abrir(abertura(QStringLiteral("ESTACAO-B"))), b);
    EXPECT_EQ(p.PalletAberto(kItem, QStringLiteral("ESTACAO-A"))->id, a);
    EXPECT_EQ(p.PalletAberto(kItem, QStringLiteral("ESTACAO-B"))->id, b);
}

// Closing allocates the pallet to the item's address (with its chamber) and closes it, once.
TEST_P(Pallets, EncerrarAlocaEFechaUmaVez) {
    item(QStringLiteral("C"), QStringLiteral("40"));
    owner().executeScript(QStringLiteral(
        "INSERT INTO zorva_mat.endereco_almoxarifado (id_endereco_almoxarifado, descricao, id_camara) "
        "VALUES (77, 'RUA 1', 5);"
        "UPDATE zorva_pcp.item_tabela_pcp SET enderecar_automaticamente = 1, id_endereco_almoxarifado = 77 "
        "WHERE id_item_tabela_pcp = 1;"));
    pallets::Pallets p(database());
    const double id = p.Abrir(abertura());
    std::vector<double> encerrados;
    caixa(database(), id, 10, encerrados);
    EXPECT_TRUE(p.Encerrar(id));
    EXPECT_FALSE(p.Encerrar(id)) << "a closed pallet was closed again";
    EXPECT_EQ(situacao(id), QStringLiteral("C"));
    EXPECT_EQ(
        contar(QStringLiteral("SELECT id_endereco_almoxarifado FROM zorva_pcp.pallet WHERE id_pallet = %1")
                   .arg(id)),
        77);
    EXPECT_EQ(contar(QStringLiteral("SELECT id_camara FROM zorva_pcp.pallet WHERE id_pallet = %1").arg(id)),
              5);
    EXPECT_EQ(abertos(), 0);
}

// The previous pallet made open again discards the empty new one: one open pallet. A new pallet with a box is
// never discarded.
TEST_P(Pallets, ReabrirAnteriorDeixaUmAberto) {
    item(QStringLiteral("C"), QStringLiteral("2"));
    pallets::Pallets p(database());
    const double primeiro = p.Abrir(abertura());
    std::vector<double> encerrados;
    caixa(database(), primeiro, 10, encerrados);
    caixa(database(), primeiro, 10, encerrados);
    ASSERT_EQ(encerrados, std::vector<double>{primeiro});
    const double novo = p.Abrir(abertura());
    ASSERT_NE(novo, primeiro);
    const auto anterior = p.PalletAnterior(novo, kItem, QStringLiteral("ESTACAO-A"));
    ASSERT_TRUE(anterior);
    EXPECT_EQ(anterior->id, primeiro);
    EXPECT_EQ(anterior->produzido, 2);

    EXPECT_TRUE(p.ReabrirAnterior(novo, primeiro));
    EXPECT_EQ(situacao(primeiro), QStringLiteral("I"));
    EXPECT_EQ(situacao(novo), QStringLiteral("E"));
    EXPECT_EQ(abertos(), 1);
    EXPECT_EQ(p.PalletAberto(kItem, QStringLiteral("ESTACAO-A"))->id, primeiro);

    // Closed again, a new pallet gets a box: it stays.
    EXPECT_TRUE(p.Encerrar(primeiro));
    const double terceiro = p.Abrir(abertura());
    caixa(database(), terceiro, 10, encerrados);
    EXPECT_FALSE(p.ReabrirAnterior(terceiro, primeiro));
    EXPECT_EQ(situacao(terceiro), QStringLiteral("I"));
    EXPECT_EQ(situacao(primeiro), QStringLiteral("C"));
    // The discarded pallet is no one's previous pallet.
    EXPECT_EQ(p.PalletAnterior(terceiro, kItem, QStringLiteral("ESTACAO-A"))->id, primeiro);
}

// Two stations (two sessions) put boxes on the item's shared pallet at once: every closed pallet holds
// exactly its capacity, each was closed by one box only, and there is never more than one open pallet.
TEST_P(Pallets, DuasEstacoesNuncaPassamDaCapacidade) {
    item(QStringLiteral("C"), QStringLiteral("5"));
    const double primeiro = pallets::Pallets(database()).Abrir(abertura());
    constexpr int kCaixas = 40;
    auto outra = db().connect();
    zdb::Database dbB(QStringLiteral("outra"));
    dbB.AttachHandle(outra.get());
    std::vector<double> encA, encB;
    std::string erroB;
    std::atomic<bool> partida{false};
    std::thread b([&] {
        while (!partida) QThread::yieldCurrentThread();
        try {
            double atual = primeiro;
            for (int i = 0; i < kCaixas; ++i)
                atual = caixa(dbB, atual, 10, encB, QStringLiteral("ESTACAO-B"));
        } catch (const std::exception& ex) {
            erroB = ex.what();
        }
    });
    partida = true;
    double atual = primeiro;
    for (int i = 0; i < kCaixas; ++i) atual = caixa(database(), atual, 10, encA);
    b.join();
    ASSERT_TRUE(erroB.empty()) << erroB;

    std::multiset<double> encerrados(encA.begin(), encA.end());
    encerrados.insert(encB.begin(), encB.end());
    EXPECT_EQ(encerrados.size(), 2u * kCaixas / 5);
    EXPECT_EQ(std::set<double>(encerrados.begin(), encerrados.end()).size(), encerrados.size())
        << "a pallet was closed twice";
    Query q(&database());
    q.SetSQL(
        QStringLiteral("SELECT p.id_pallet, p.situacao, (SELECT count(*) FROM zorva_pcp.lote_entrada l "
                       "WHERE l.id_pallet = p.id_pallet) FROM zorva_pcp.pallet p ORDER BY p.id_pallet"));
    q.Open();
    int fechados = 0;
    for (; !q.Eof(); q.Next()) {
        const QString s = q.Fields(1).AsString();
        if (s == u"C") {
            ++fechados;
            EXPECT_EQ(q.Fields(2).AsInteger(), 5) << "pallet " << q.Fields(0).AsFloat();
            EXPECT_EQ(encerrados.count(q.Fields(0).AsFloat()), 1u);
        } else {
            EXPECT_LT(q.Fields(2).AsInteger(), 5);
        }
    }
    EXPECT_EQ(fechados, 2 * kCaixas / 5);
    EXPECT_LE(abertos(), 1);
    EXPECT_EQ(
        contar(QStringLiteral("SELECT count(*) FROM zorva_pcp.lote_entrada WHERE id_pallet IS NOT NULL")),
        2 * kCaixas);
}

}  // namespace

INSTANTIATE_BOTH_BACKENDS(Pallets);
