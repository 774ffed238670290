#pragma once

#include "db/Query.h"

#include <QString>

class TF_ImpressaoEtiquetas;

// Products weighed in an industrial container hung on rods: the container and the rods are tare. Shown
// only for products that use a container; the station suggests the container and rods of the product's
// last box of the day on the line.
class RecipienteIndustrial final {
public:
    explicit RecipienteIndustrial(TF_ImpressaoEtiquetas& form);

    zdb::Query Q_RecipienteIndustrial;

    void ConfiguraRecipienteIndustrial(const QString& codigoProduto);
    void SugereRecipienteIndustrial();
    void CalculaTaraRecipiente();

private:
    void PreencheRecipientes();
    TF_ImpressaoEtiquetas& form_;
};
