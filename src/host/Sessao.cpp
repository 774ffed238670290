/*
 * Reads the host's "*BDE*" session rows into NAME=VALUE lines and then deletes them; the reading
 * query is closed in its own scope before the delete runs.
 */
#include "Sessao.h"

#include "DataModule.h"
#include "db/Query.h"

#include <QStringList>

QString LeParametrosSessao() {
    zdb::Database& db = ModuleDatabase();
    QStringList lines;
    {
        zdb::Query q(&db);
        // In LIKE only "%" is a wildcard, so "*BDE*" matches literally as the name's prefix.
        q.SetSQL(QStringLiteral("select * from zorva.zorva_session where name like '*BDE*%' order by n_value"));
        q.Open();
        while (!q.Eof()) {
            QString name = q.FieldByName(QStringLiteral("name")).AsString();
            name.remove(QStringLiteral("*BDE*"), Qt::CaseSensitive);
            lines << name + u'=' + q.FieldByName(QStringLiteral("c_value")).AsString();
            q.Next();
        }
    }
    zdb::Query del(&db);
    del.SetSQL(QStringLiteral("delete from zorva.zorva_session where name like '*BDE*%'"));
    del.ExecSQL();
    return lines.join(u'\n');
}
