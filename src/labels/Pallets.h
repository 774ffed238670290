#pragma once

#include "db/Value.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace zdb {
class Database;
}

// The pallets of the production output. An order item that works with pallets keeps one open pallet (one per
// station when its pallets are per station); every box of the item is linked to it; the pallet closes when
// its boxes reach its capacity (a count of boxes, or kilograms of net weight), or on request; the previous
// pallet may be reopened while the new one is still empty.
//
// Every decision that two stations (or two label runs of one station) could take at once is taken in one
// transaction that first locks the order item's row and then the pallet's row (PostgreSQL row locks; the
// embedded database's transactions already hold its single write lock), and reads the pallet's count in that
// same transaction: a pallet is never filled past its capacity, never closed twice, and an item never gets
// two open pallets from two stations.
namespace pallets {

// The pallet settings of an order item.
struct Item {
    double id = 0;  // 0: no such item
    bool trabalhaComPallet = false;
    bool distinto = false;   // each station keeps its own pallet
    bool porCaixas = true;   // capacity in boxes ('C'); otherwise kilograms of net weight
    double capacidade = 0;   // null or 0: the pallet never closes by itself
    bool enderecar = false;  // allocate the pallet to the item's warehouse address when it closes
    zdb::Value idEndereco;
};

// The open pallet of an item, as the station's panel shows it.
struct Aberto {
    double id = 0;
    double programado = 0;
    double produzido = 0;
    double saldo = 0;
    bool porCaixas = true;
};

struct Anterior {
    double id = 0;
    double produzido = 0;
};

// What opening a pallet records.
struct Abertura {
    double idItem = 0;
    QString terminal;
    QString codigoProduto;  // its sequencial_produto is recorded (0 when it cannot be read)
    zdb::Value almoxarifado;
    zdb::Value desmontarAutomatico;
};

// The open pallets of an item (for the station when the item keeps pallets per station), oldest first, with
// their planned and produced quantities and balance. Binds id_item_tabela_pcp and nome_terminal.
QStringList SqlBuscaPallet();

// A full pallet: capacity set (above 0) and reached. Weights are compared in whole grams.
bool Cheio(const Item& item, double produzido);

class Pallets {
public:
    explicit Pallets(zdb::Database& db) : db_(db) {}

    Item LerItem(double idItem);
    // The open pallet of the item for this station (the oldest when there are several).
    std::optional<Aberto> PalletAberto(double idItem, const QString& terminal);
    // The previous pallet (the greatest below idPallet, not discarded) of the item, for this station when
    // the item keeps pallets per station, with what it holds.
    std::optional<Anterior> PalletAnterior(double idPallet, double idItem, const QString& terminal);
    // What a pallet holds: its boxes, or their net weight in kilograms.
    double Produzido(double idPallet, bool porCaixas);

    // Opens a pallet for the item and station, unless one is open already: the open one is returned then.
    double Abrir(const Abertura& a);
    // Closes an open pallet (allocated to the item's address first when the item asks), in one transaction.
    // False when the pallet was no longer open (another station closed it): nothing is changed then.
    bool Encerrar(double idPallet);
    // Closes the pallet when it is full, deciding on its count read under the lock. True when this call
    // closed it.
    bool EncerrarSeCheio(double idPallet);
    // Makes the previous pallet the open one again, discarding the current pallet, which must be open and
    // still empty; one transaction. False (nothing changed) otherwise.
    bool ReabrirAnterior(double idAtual, double idAnterior);

    // For a label run, inside the transaction that writes the box: the pallet the box goes on. The pallet the
    // station showed (sugerido) while it is open and not full; otherwise the item's open pallet; otherwise a
    // new one like the suggested pallet. A full pallet found on the way is closed; its id is appended to
    // `encerrados`. 0 when the suggested pallet is unknown.
    double PalletDaCaixa(double idItem, const QString& terminal, double sugerido,
                         std::vector<double>& encerrados);
    // After the box was written on the pallet, in the same transaction: closes the pallet when the box filled
    // it (appending it to `encerrados`).
    void AposCaixa(double idPallet, std::vector<double>& encerrados);

private:
    Item travaItem(double idItem);
    double itemDoPallet(double idPallet);
    // Locks the pallet's row; its situation ('I', 'C', 'E'), empty when there is no such pallet.
    QString travaPallet(double idPallet, double* idItem = nullptr);
    void fecha(const Item& item, double idPallet);
    double insere(const Abertura& a, double sequencialProduto);

    zdb::Database& db_;
};

}  // namespace pallets
