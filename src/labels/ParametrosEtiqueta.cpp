/*
 * Holds a label's typed bind values in insertion order, owns each record, and finds records by
 * name regardless of case.
 */
#include "ParametrosEtiqueta.h"

int TParametrosEtiquetaList::Add(PParametrosEtiqueta value) {
    items_.emplace_back(value);
    // Indices are positions at insertion and stay valid, since nothing is removed.
    return static_cast<int>(items_.size()) - 1;
}

int TParametrosEtiquetaList::Add(const QString& nome, const zdb::Value& valor, std::uint8_t tipoDados) {
    return Add(new TParametrosEtiqueta{nome, valor, tipoDados});
}

PParametrosEtiqueta TParametrosEtiquetaList::Get(int index) const {
    return items_.at(static_cast<size_t>(index)).get();
}

PParametrosEtiqueta TParametrosEtiquetaList::GetParam(const QString& paramName) const {
    const QString wanted = paramName.toUpper();
    // The first match wins, so a duplicate name added later is never returned.
    for (const auto& p : items_)
        if (p->nome.toUpper() == wanted) return p.get();
    return nullptr;
}
