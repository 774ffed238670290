#pragma once

#include "ParametrosEtiqueta.h"

#include <QString>

#include <stdexcept>

namespace zdb {
class Query;
}

class FalhaLayout final : public std::runtime_error {
public:
    explicit FalhaLayout(const QString& mensagem) : std::runtime_error(mensagem.toStdString()) {}
};

// Fills the template layout once per row of its SQL (or of sqlFixo when not empty) with the typed
// parameters and sends each filled text to the port; records the layout's use once per label. The
// resolution is "1" (203 dpi), "2" (300 dpi) or "3" (600 dpi); empty: the station's. Raises FalhaLayout
// with the operator's message, or the database's or the port's error.
bool ImprimirLayoutZPL(const TParametrosEtiquetaList& parametros, const QString& porta,
                       const QString& sqlFixo, const QString& resolucao, double idLayout);

// The template filled with the current row of its data query: each <<COLUMN>> (and <<UNICODE COLUMN>>) of the
// template's own text becomes the column's value, encoded where it lands. The whole label text.
QString PreencherModeloZpl(const QString& modelo, zdb::Query& dados);
