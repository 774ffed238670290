/*
 * Keeps one open pallet per production item, or per item and station, and moves pallets through
 * open ('I'), closed ('C') and discarded ('E') against the plant database. Each changing call
 * opens a zdb::Transaction and locks the item row with travaItem. Where a pallet is involved it
 * then locks the pallet row with travaPallet and reads its count with Produzido under those locks.
 * Only after that does it write through fecha, insere or an update. The label flow calls
 * PalletDaCaixa before a box is written and AposCaixa after it, and full pallets are reported
 * through the caller's encerrados vector.
 */
#include "Pallets.h"

#include "db/Connection.h"
#include "db/Database.h"
#include "db/Query.h"

#include <cmath>

using zdb::Query;
using zdb::Value;

namespace pallets {

namespace {

// The boxes of a pallet, or their net weight.
const char* const kProduzido =
    "SELECT count(*) AS caixas, coalesce(sum(l.peso), 0) AS peso FROM zorva_pcp.lote_entrada l "
    "WHERE l.id_pallet = :id_pallet";

// Null columns read as 0, so a missing id or an unset capacity takes the same path as zero;
// callers test ids with <= 0.
double numero(const zdb::Field& f) {
    return f.IsNull() ? 0.0 : f.AsFloat();
}

}  // namespace

// The inner query finds the item's open, production-origin pallets and measures each from its lots
// of that item: a count when the unit is 'C', otherwise the weight sum. saldo is planned minus
// produced with nulls as 0, so capacity 40 with 25 lots gives 15. pallet_distinto 1 keeps only the
// station's pallets, while 0 or null keeps every station's.
QStringList SqlBuscaPallet() {
    return {
        QStringLiteral("SELECT /*PRG# 4902*/ x.id_pallet, x.situacao, x.quantidade_programada,"),
        QStringLiteral("       x.unidade_produzida_pallet, x.quantidade_produzida,"),
        QStringLiteral(
            "       coalesce(x.quantidade_programada, 0) - coalesce(x.quantidade_produzida, 0) AS saldo"),
        QStringLiteral("  FROM (SELECT p.id_pallet, p.situacao, i.quantidade_produzida_pallet AS "
                       "quantidade_programada,"),
        QStringLiteral("               i.unidade_produzida_pallet,"),
        QStringLiteral("               CASE WHEN i.unidade_produzida_pallet = 'C'"),
        QStringLiteral("                    THEN (SELECT count(*) FROM zorva_pcp.lote_entrada l"),
        QStringLiteral("                           WHERE l.id_pallet = p.id_pallet"),
        QStringLiteral("                             AND l.id_item_tabela_pcp = i.id_item_tabela_pcp)"),
        QStringLiteral(
            "                    ELSE (SELECT coalesce(sum(l.peso), 0) FROM zorva_pcp.lote_entrada l"),
        QStringLiteral("                           WHERE l.id_pallet = p.id_pallet"),
        QStringLiteral("                             AND l.id_item_tabela_pcp = i.id_item_tabela_pcp)"),
        QStringLiteral("               END AS quantidade_produzida"),
        QStringLiteral("          FROM zorva_pcp.pallet p"),
        QStringLiteral(
            "          JOIN zorva_pcp.item_tabela_pcp i ON p.id_item_tabela_pcp = i.id_item_tabela_pcp"),
        QStringLiteral("         WHERE i.id_item_tabela_pcp = :id_item_tabela_pcp"),
        QStringLiteral("           AND p.situacao = 'I'"),
        QStringLiteral("           AND p.origem = 'P'"),
        QStringLiteral("           AND ((i.pallet_distinto = 1 AND p.nome_terminal = :nome_terminal)"),
        QStringLiteral("                OR coalesce(i.pallet_distinto, 0) = 0)) x"),
        // The open pallet is the same row every time: the oldest.
        QStringLiteral(" ORDER BY x.id_pallet"),
    };
}

// Counts are rounded to whole units and weights to thousandths before comparing. So 499.9996 kg
// against 500 gives 500000 against 500000 and counts as full.
bool Cheio(const Item& item, double produzido) {
    if (item.capacidade <= 0) return false;
    if (item.porCaixas) return std::llround(produzido) >= std::llround(item.capacidade);
    return std::llround(produzido * 1000.0) >= std::llround(item.capacidade * 1000.0);
}

namespace {
// Flags and capacity are coalesced to 0, so an unset value reads as off. leItem reads these
// columns by position, and travaItem appends FOR UPDATE to this same text.
const char* const kItem =
    "SELECT i.id_item_tabela_pcp, coalesce(i.imprime_etiqueta_pallet, 0), coalesce(i.pallet_distinto, 0),"
    "       i.unidade_produzida_pallet, coalesce(i.quantidade_produzida_pallet, 0),"
    "       coalesce(i.enderecar_automaticamente, 0), i.id_endereco_almoxarifado"
    "  FROM zorva_pcp.item_tabela_pcp i WHERE i.id_item_tabela_pcp = :id";

// With no row this returns a default Item whose id 0 marks it unknown. Flags count only when
// exactly 1, and any unit other than 'C' means weight.
Item leItem(Query& q) {
    Item it;
    if (q.IsEmpty()) return it;
    it.id = q.Fields(0).AsFloat();
    it.trabalhaComPallet = q.Fields(1).AsInteger() == 1;
    it.distinto = q.Fields(2).AsInteger() == 1;
    it.porCaixas = q.Fields(3).AsString() == u"C";
    it.capacidade = numero(q.Fields(4));
    it.enderecar = q.Fields(5).AsInteger() == 1;
    it.idEndereco = q.Fields(6).GetValue();
    return it;
}
}  // namespace

Item Pallets::LerItem(double idItem) {
    Query q(&db_);
    q.SetSQL(QString::fromLatin1(kItem));
    q.ParamByName(QStringLiteral("id")).SetAsFloat(idItem);
    q.Open();
    return leItem(q);
}

// Same read as LerItem but with FOR UPDATE, so the item row stays locked until the caller's
// transaction ends. Every caller here opens its transaction first, and this lock is always taken
// before any pallet lock.
Item Pallets::travaItem(double idItem) {
    Query q(&db_);
    q.SetSQL(QString::fromLatin1(kItem) + QStringLiteral(" FOR UPDATE"));
    q.ParamByName(QStringLiteral("id")).SetAsFloat(idItem);
    q.Open();
    return leItem(q);
}

// The item of a pallet, read without a lock: the item's row is always locked before a pallet's.
double Pallets::itemDoPallet(double idPallet) {
    Query q(&db_);
    q.SetSQL(QStringLiteral("SELECT id_item_tabela_pcp FROM zorva_pcp.pallet WHERE id_pallet = :id"));
    q.ParamByName(QStringLiteral("id")).SetAsFloat(idPallet);
    q.Open();
    // Gives 0 for an unknown pallet or one with no item, and callers then stop without opening a
    // transaction.
    return q.IsEmpty() ? 0.0 : numero(q.Fields(0));
}

// Returns an empty string for an unknown pallet, which never equals "I". idItem is written only
// when the row exists.
QString Pallets::travaPallet(double idPallet, double* idItem) {
    Query q(&db_);
    q.SetSQL(
        QStringLiteral("SELECT situacao, id_item_tabela_pcp FROM zorva_pcp.pallet WHERE id_pallet = :id "
                       "FOR UPDATE"));
    q.ParamByName(QStringLiteral("id")).SetAsFloat(idPallet);
    q.Open();
    if (q.IsEmpty()) return {};
    if (idItem) *idItem = numero(q.Fields(1));
    return q.Fields(0).AsString();
}

// Only the first row is kept, which is the lowest id by the query's ORDER BY.
std::optional<Aberto> Pallets::PalletAberto(double idItem, const QString& terminal) {
    Query q(&db_);
    q.SetSQL(SqlBuscaPallet());
    q.ParamByName(QStringLiteral("id_item_tabela_pcp")).SetAsFloat(idItem);
    q.ParamByName(QStringLiteral("nome_terminal")).SetAsString(terminal);
    q.Open();
    if (q.IsEmpty()) return std::nullopt;
    Aberto a;
    a.id = q.FieldByName(QStringLiteral("id_pallet")).AsFloat();
    a.programado = numero(q.FieldByName(QStringLiteral("quantidade_programada")));
    a.produzido = numero(q.FieldByName(QStringLiteral("quantidade_produzida")));
    a.saldo = numero(q.FieldByName(QStringLiteral("saldo")));
    a.porCaixas = q.FieldByName(QStringLiteral("unidade_produzida_pallet")).AsString() == u"C";
    return a;
}

// The item is read first because pallet_distinto is bound as a parameter. max() always gives one
// row, null when nothing earlier matches, hence the IsNull test. Closed pallets count as previous;
// discarded ones do not.
std::optional<Anterior> Pallets::PalletAnterior(double idPallet, double idItem, const QString& terminal) {
    const Item item = LerItem(idItem);
    Query q(&db_);
    q.SetSQL(QStringList{
        QStringLiteral("SELECT max(p.id_pallet) FROM zorva_pcp.pallet p"),
        QStringLiteral(" WHERE p.id_pallet < :id_pallet AND p.situacao <> 'E' AND p.origem = 'P'"),
        QStringLiteral("   AND p.id_item_tabela_pcp = :id_item_tabela_pcp"),
        QStringLiteral(
            "   AND ((:pallet_distinto = 1 AND p.nome_terminal = :nome_terminal) OR :pallet_distinto = 0)"),
    });
    q.ParamByName(QStringLiteral("id_pallet")).SetAsFloat(idPallet);
    q.ParamByName(QStringLiteral("id_item_tabela_pcp")).SetAsFloat(idItem);
    q.ParamByName(QStringLiteral("pallet_distinto")).SetAsInteger(item.distinto ? 1 : 0);
    q.ParamByName(QStringLiteral("nome_terminal")).SetAsString(terminal);
    q.Open();
    if (q.IsEmpty() || q.Fields(0).IsNull()) return std::nullopt;
    Anterior a;
    a.id = q.Fields(0).AsFloat();
    a.produzido = Produzido(a.id, item.porCaixas);
    return a;
}

// The aggregate always returns one row, so an empty pallet reads 0. It counts every lot on the
// pallet, whatever the lot's item.
double Pallets::Produzido(double idPallet, bool porCaixas) {
    Query q(&db_);
    q.SetSQL(QString::fromLatin1(kProduzido));
    q.ParamByName(QStringLiteral("id_pallet")).SetAsFloat(idPallet);
    q.Open();
    return porCaixas ? numero(q.Fields(0)) : numero(q.Fields(1));
}

// The id comes from the sequence before the insert, so it is returned without reading the row
// back. Nothing here checks for another open pallet; callers do that under the item lock.
double Pallets::insere(const Abertura& a, double sequencialProduto) {
    const double id = db_.connection().nextSequenceValue(QStringLiteral("zorva_pcp.sq_pallet"));
    Query ins(&db_);
    ins.SetSQL(QStringList{
        QStringLiteral(
            "INSERT INTO zorva_pcp.pallet (id_pallet, sequencial_produto, data_abertura, usuario_abertura,"),
        QStringLiteral("  situacao, codigo_almoxarifado, codigo_cliente, id_camara, id_ordem_venda, "
                       "desmontar_automatico,"),
        QStringLiteral("  id_destino_abate, tipo, tara_pallet, tara_rack, tara_strech, tara_cantoneira, "
                       "id_item_tabela_pcp,"),
        QStringLiteral("  origem, nome_terminal)"),
        QStringLiteral("VALUES (:id_pallet, :sequencial_produto, sysdate(), TRIM(user_name()), 'I', "
                       ":codigo_almoxarifado,"),
        QStringLiteral("  NULL, NULL, NULL, :desmontar, NULL, 'N', 0, 0, 0, 0, :id_item_tabela_pcp, 'P', "
                       ":nome_terminal)"),
    });
    ins.ParamByName(QStringLiteral("id_pallet")).SetAsFloat(id);
    ins.ParamByName(QStringLiteral("sequencial_produto")).SetAsFloat(sequencialProduto);
    ins.ParamByName(QStringLiteral("codigo_almoxarifado")).SetDataType(zdb::DataType::Float);
    ins.ParamByName(QStringLiteral("codigo_almoxarifado")).SetValue(a.almoxarifado);
    ins.ParamByName(QStringLiteral("desmontar")).SetDataType(zdb::DataType::Float);
    ins.ParamByName(QStringLiteral("desmontar")).SetValue(a.desmontarAutomatico);
    ins.ParamByName(QStringLiteral("id_item_tabela_pcp")).SetAsFloat(a.idItem);
    ins.ParamByName(QStringLiteral("nome_terminal")).SetAsString(a.terminal);
    ins.ExecSQL();
    return id;
}

// Under the item lock the function returns an open pallet if PalletAberto finds one, and inserts
// otherwise. Because the check and the insert share that lock, two stations calling at once get
// one pallet.
double Pallets::Abrir(const Abertura& a) {
    // The product is read before the lock: a failure opens the pallet with product 0.
    double sequencial = 0;
    try {
        Query p(&db_);
        p.SetSQL(QStringLiteral(
            "SELECT sequencial_produto FROM zorva_ven.produto WHERE codigo_produto = :codigo"));
        // A code that does not parse as a number becomes 0.
        p.ParamByName(QStringLiteral("codigo")).SetAsFloat(a.codigoProduto.trimmed().toDouble());
        p.Open();
        if (!p.IsEmpty()) sequencial = numero(p.Fields(0));
    } catch (const std::exception&) {
        sequencial = 0;
    }
    zdb::Transaction t(db_);
    travaItem(a.idItem);
    // Another station (or this one, a moment ago) may have opened the item's pallet meanwhile: that is the
    // one.
    if (const auto aberto = PalletAberto(a.idItem, a.terminal)) {
        t.commit();
        return aberto->id;
    }
    const double id = insere(a, sequencial);
    t.commit();
    return id;
}

// Runs inside the caller's locked transaction and checks nothing itself. For an addressed item,
// the pallet is allocated through the database routine first. The chamber passed is null when the
// item has no address or the address row is missing.
void Pallets::fecha(const Item& item, double idPallet) {
    if (item.enderecar) {
        Value camara;
        if (!item.idEndereco.isNull()) {
            Query c(&db_);
            c.SetSQL(
                QStringLiteral("SELECT id_camara FROM zorva_mat.endereco_almoxarifado "
                               "WHERE id_endereco_almoxarifado = :id"));
            c.ParamByName(QStringLiteral("id")).SetAsFloat(item.idEndereco.toDouble());
            c.Open();
            if (!c.IsEmpty()) camara = c.Fields(0).GetValue();
        }
        db_.connection().callRoutine(QStringLiteral("zorva_pcp.pkg_pallet.alocar_pallet"),
                                     {Value(idPallet), item.idEndereco, camara});
    }
    Query up(&db_);
    up.SetSQL(QStringLiteral("UPDATE zorva_pcp.pallet SET situacao = 'C' WHERE id_pallet = :id_pallet"));
    up.ParamByName(QStringLiteral("id_pallet")).SetAsFloat(idPallet);
    up.ExecSQL();
}

bool Pallets::Encerrar(double idPallet) {
    const double idItem = itemDoPallet(idPallet);
    if (idItem <= 0) return false;
    zdb::Transaction t(db_);
    const Item item = travaItem(idItem);
    // A pallet no longer open returns false before any write, so a pallet is closed once even when
    // two stations ask.
    if (travaPallet(idPallet) != u"I") return false;
    fecha(item, idPallet);
    t.commit();
    return true;
}

bool Pallets::EncerrarSeCheio(double idPallet) {
    const double idItem = itemDoPallet(idPallet);
    if (idItem <= 0) return false;
    zdb::Transaction t(db_);
    const Item item = travaItem(idItem);
    if (travaPallet(idPallet) != u"I") return false;
    // The count is read after both locks, so boxes written meanwhile by another station are
    // included; a box capacity of 40 with 39 lots returns false.
    if (!Cheio(item, Produzido(idPallet, item.porCaixas))) return false;
    fecha(item, idPallet);
    t.commit();
    return true;
}

bool Pallets::ReabrirAnterior(double idAtual, double idAnterior) {
    const double idItem = itemDoPallet(idAtual);
    if (idItem <= 0) return false;
    zdb::Transaction t(db_);
    travaItem(idItem);
    double itemAnterior = 0;
    // The current pallet is locked before the previous one. The previous one must exist, not be
    // discarded and belong to the same item.
    if (travaPallet(idAtual) != u"I") return false;
    const QString anterior = travaPallet(idAnterior, &itemAnterior);
    if (anterior.isEmpty() || anterior == u"E" || itemAnterior != idItem) return false;
    // Counts lots (porCaixas true) whatever the unit, so any lot, even one weighing 0, keeps the
    // pallet.
    if (Produzido(idAtual, true) > 0) return false;  // a pallet with boxes is never discarded
    Query up(&db_);
    // One statement sets the current pallet to 'E' and the previous one to 'I'.
    up.SetSQL(
        QStringLiteral("UPDATE zorva_pcp.pallet SET situacao = CASE WHEN id_pallet = :id_pallet THEN 'E' "
                       "ELSE 'I' END WHERE id_pallet IN (:id_pallet, :id_pallet_anterior)"));
    up.ParamByName(QStringLiteral("id_pallet")).SetAsFloat(idAtual);
    up.ParamByName(QStringLiteral("id_pallet_anterior")).SetAsFloat(idAnterior);
    up.ExecSQL();
    t.commit();
    return true;
}

// The suggested pallet's row gives the item when idItem is 0 or less. It also gives the warehouse,
// disassembly flag and product sequence that a new pallet copies.
double Pallets::PalletDaCaixa(double idItem, const QString& terminal, double sugerido,
                              std::vector<double>& encerrados) {
    if (sugerido <= 0) return 0;
    zdb::Transaction t(db_);
    double itemSugerido = 0;
    Query s(&db_);
    s.SetSQL(QStringLiteral(
        "SELECT id_item_tabela_pcp, codigo_almoxarifado, desmontar_automatico, sequencial_produto "
        "FROM zorva_pcp.pallet WHERE id_pallet = :id"));
    s.ParamByName(QStringLiteral("id")).SetAsFloat(sugerido);
    s.Open();
    if (s.IsEmpty()) return 0;
    itemSugerido = numero(s.Fields(0));
    if (idItem <= 0) idItem = itemSugerido;
    const Item item = travaItem(idItem);
    // True for an open pallet with room. A full one is closed on the spot and reported, and a
    // pallet no longer open is passed over.
    auto aceita = [&](double id) {
        if (travaPallet(id) != u"I") return false;
        if (!Cheio(item, Produzido(id, item.porCaixas))) return true;
        fecha(item, id);  // full already (its capacity was lowered, or boxes came from elsewhere)
        encerrados.push_back(id);
        return false;
    };
    double escolhido = 0;
    if (itemSugerido == idItem && aceita(sugerido)) escolhido = sugerido;
    // Under the item's lock the open pallets change only here: each one looked at is taken or closed.
    for (int i = 0; escolhido == 0 && i < 100; ++i) {
        const auto aberto = PalletAberto(idItem, terminal);
        if (!aberto) break;
        if (aceita(aberto->id)) escolhido = aberto->id;
    }
    // After 100 tries, or when none is open, a new pallet is inserted. Abertura's product code
    // stays empty because insere does not read it.
    if (escolhido == 0) {
        Abertura a;
        a.idItem = idItem;
        a.terminal = terminal;
        a.almoxarifado = s.Fields(1).GetValue();
        a.desmontarAutomatico = s.Fields(2).GetValue();
        escolhido = insere(a, numero(s.Fields(3)));
    }
    t.commit();
    return escolhido;
}

void Pallets::AposCaixa(double idPallet, std::vector<double>& encerrados) {
    if (idPallet <= 0) return;
    const double idItem = itemDoPallet(idPallet);
    zdb::Transaction t(db_);
    const Item item = travaItem(idItem);
    if (travaPallet(idPallet) != u"I") return;
    // Example: with a capacity of 500 kg, 499.2 kg plus a 0.9 kg box gives 500.1 kg, so the pallet
    // is closed and appended.
    if (Cheio(item, Produzido(idPallet, item.porCaixas))) {
        fecha(item, idPallet);
        encerrados.push_back(idPallet);
    }
    t.commit();
}

}  // namespace pallets
