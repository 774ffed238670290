#pragma once

#include "db/Value.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// Field data type codes of template parameters and columns (printed in a message, so part of the contract).
enum CodigoTipoDados : std::uint8_t {
    ftString = 1,
    ftInteger = 3,
    ftFloat = 6,
    ftDate = 9,
    ftDateTime = 11,
    ftMemo = 16
};

// One typed bind value of a template layout's SQL.
struct TParametrosEtiqueta {
    QString nome;
    zdb::Value valor;
    std::uint8_t tipoDados = ftString;
};
using PParametrosEtiqueta = TParametrosEtiqueta*;

// The typed bind values of one label; owns its records.
class TParametrosEtiquetaList final {
public:
    int Add(PParametrosEtiqueta value);  // takes ownership; returns the index
    int Add(const QString& nome, const zdb::Value& valor, std::uint8_t tipoDados);
    PParametrosEtiqueta Get(int index) const;
    // The first record whose name equals the name, without regard to letter case; null when none.
    PParametrosEtiqueta GetParam(const QString& paramName) const;
    int Count() const { return static_cast<int>(items_.size()); }

private:
    std::vector<std::unique_ptr<TParametrosEtiqueta>> items_;
};
