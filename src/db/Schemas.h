#pragma once

#include <QStringList>

namespace zdb {

// The schemas of the plant database, in the order a name without schema is looked up.
inline const QStringList& plantSchemas() {
    static const QStringList s{QStringLiteral("zorva"),     QStringLiteral("zorva_pcp"), QStringLiteral("zorva_ven"),
                               QStringLiteral("zorva_mat"), QStringLiteral("zorva_rh"),  QStringLiteral("zorva_pec"),
                               QStringLiteral("zorva_fis"), QStringLiteral("zorva_fin")};
    return s;
}

inline bool isPlantSchema(const QString& name) { return plantSchemas().contains(name.toLower()); }

}  // namespace zdb
