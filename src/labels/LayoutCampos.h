#pragma once

#include <QString>

namespace zdb {
class Query;
}

// A result column's name as the plant's server reports it: an unquoted name in upper case (a backend that
// reports it in lower case gets it upper-cased; a name in mixed case was quoted and stays as it is).
QString NomeColunaCanonico(const QString& reportado);

// Appends the column expression of the field at the current row of the field query to the select list
// of a record-and-field layout. `dados` is the open data query of the layout (it gives the column types);
// `impressaodll` is raised for a Unicode field. A field naming no column of the data query raises.
void MontarColunaCampo(zdb::Query& campo, zdb::Query& dados, QString& selectList, bool& impressaodll);
