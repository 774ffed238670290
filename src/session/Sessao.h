#pragma once

#include "db/Value.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

namespace zdb {
class Database;
class Query;
}  // namespace zdb

// Session routines of the module. Each runs its SQL on a query of its own on the module's database
// ("Data_Base") and frees it before returning; database errors reach the caller unchanged unless a
// routine says otherwise.

QDateTime DataServidor();           // the server's date and time
QString UsuarioAtual();             // the database user, upper case
zdb::Value EmpresaAtual();          // the current company code, as an integer value
QString NomeEmpresa(double codigo); // company name in upper case; "<Todas>" for 0 or less, without a query
QString NomeEstacao();              // the station's name (remote-desktop client name, else the computer's)

// One column of one row by key; null when there is no row. The table, the selected expression, the key
// column and the extra condition come from the module's own code and are checked to be plain names and
// simple expressions; the key value is always bound.
zdb::Value BuscaValor(const QString& tabela, const QString& selecionado, const QString& colunaChave,
                      const QString& condicaoExtra, const zdb::Value& chave);
zdb::Value LeConfiguracao(const QString& coluna);  // a column of ZORVA.CONFIG_ZORVA; null without a row

double ProximoSequencial(const QString& sequencia);

void LimpaClausulaIn(int chave);
void InsereClausulaIn(int chave, const zdb::Value& valor);

QString SubstituiTexto(const QString& texto, const QString& busca, const QString& troca);
void SubstituiNoSQL(zdb::Query& query, const QString& busca, const QString& troca);
void AtivaSecaoSQL(zdb::Query& query, const QStringList& secoes, bool ativa);
QString AtivaSecaoSQLTexto(const QString& sql, const QStringList& secoes, bool ativa);

QString HexParaTexto(const QString& hex);
QString ValorAposIgual(const QString& linha);
void MarcaUsoLayout(const QString& database, double idLayout);

// Takes over the host's session parameters: the rows of zorva.zorva_session named "*BDE*..." in n_value
// order, as NAME=VALUE lines ("*BDE*" removed from the names). The rows are consumed.
QString LeParametrosSessao();

// The host's side of LeParametrosSessao: leaves the connection parameter lines (NAME=VALUE) for the module
// as "*BDE*" rows of zorva.zorva_session, in order, in one transaction. Every station user can read that
// table, so no row carries a secret: a PASSWORD line is left out, and a PostgreSQL server name is stored
// without the secrets of its connection string.
void GravaParametrosSessao(zdb::Database& db, const QStringList& linhas);

// A PostgreSQL connection string, in key=value or URI form, without its secrets (password, sslpassword,
// oauth_client_secret; in a URI also the password of its user part). The names of the secrets removed are
// added to `removidos`. A string without secrets comes back unchanged; of a string libpq would refuse only
// the part before the fault is kept.
QString ConexaoSemSegredos(const QString& conninfo, QStringList* removidos = nullptr);

// The computer-name rule of NomeEstacao, apart from the environment: exposed for tests.
QString EscolheNomeEstacao(const QByteArray& clientName, const QString& computerName);

// The workstation's clock. Tests may replace it; production reads the system clock.
namespace Relogio {
QDateTime Agora();
void Define(std::function<QDateTime()> agora);  // empty: the system clock again
// The database server's clock, which decides the production day and the print dates at every station alike
// (DataServidor). Tests may replace it.
QDateTime Servidor();
void DefineServidor(std::function<QDateTime()> agora);  // empty: the server's clock again
}  // namespace Relogio
