/*
 * Session helpers that run short statements on the module database through zdb::Query. They read
 * the server clock, the user and the company, pick the station name, look up values by key, and
 * fetch sequence values. They also fill the CLAUSULA_IN work table, rewrite SQL text, and hand
 * connection parameters over through zorva.zorva_session. Names and expressions spliced into SQL
 * go through SafeSql first, while values are bound as parameters. Relogio wraps the workstation
 * and server clocks in replaceable function objects and falls back to the system clock and
 * DataServidor when none is set.
 */
#include "Sessao.h"

#include "DataModule.h"
#include "SafeSql.h"
#include "db/ConnInfo.h"
#include "db/Database.h"
#include "db/Error.h"
#include "db/Query.h"

#include <QSysInfo>

#include <functional>

using zdb::Query;
using zdb::Value;

namespace {

// Sets the SQL lines and returns the same query, so a caller can chain Open in one statement.
Query& prepare(Query& q, const QStringList& lines) {
    q.SetSQL(lines);
    return q;
}

}  // namespace

QDateTime DataServidor() {
    Query q(&ModuleDatabase());
    prepare(q, {QStringLiteral("SELECT sysdate() \"Data\" FROM dual")}).Open();
    return q.FieldByName(QStringLiteral("Data")).AsDateTime();
}

QString UsuarioAtual() {
    Query q(&ModuleDatabase());
    prepare(q, {QStringLiteral("select user_name() \"USER\" from dual")}).Open();
    return q.FieldByName(QStringLiteral("USER")).AsString();
}

Value EmpresaAtual() {
    Query q(&ModuleDatabase());
    prepare(q, {QStringLiteral("select pkg_zorva__get_empresa() EMPRESA from dual")}).Open();
    return Value(q.FieldByName(QStringLiteral("EMPRESA")).AsInteger());
}

QString NomeEmpresa(double codigo) {
    if (codigo <= 0) return QStringLiteral("<Todas>");
    Query q(&ModuleDatabase());
    prepare(
        q, {QStringLiteral("select RAZAO_SOCIAL NOME from ZORVA_FIS.EMPRESA WHERE Codigo_Empresa=:empresa")});
    q.ParamByName(QStringLiteral("empresa")).SetAsFloat(codigo);
    q.Open();
    return q.FieldByName(QStringLiteral("NOME")).AsString().toUpper();
}

QString EscolheNomeEstacao(const QByteArray& clientName, const QString& computerName) {
    const QString raw = QString::fromLocal8Bit(clientName);
    const QString trimmed = raw.trimmed();
    // The computer name is used when the client name, trimmed, is empty, one of the two listed
    // values, or shorter than 4 characters. It is also used when the client name has a '?' or
    // U+00FF in its text, or a 0xFF byte. For example "PC1" has 3 characters, so the computer name
    // wins; either result is upper-cased.
    const bool useComputer = trimmed.isEmpty() || trimmed == u"Console" || trimmed == u"MS Sans Serif" ||
                             trimmed.size() < 4 || raw.contains(u'?') || raw.contains(QChar(0x00FF)) ||
                             clientName.contains('\xFF');
    return (useComputer ? computerName : raw).toUpper();
}

QString NomeEstacao() {
    // The computer's name as a 16-character buffer holds it: at most 15 characters.
    return EscolheNomeEstacao(qgetenv("ClientName"), QSysInfo::machineHostName().left(15));
}

Value BuscaValor(const QString& tabela, const QString& selecionado, const QString& colunaChave,
                 const QString& condicaoExtra, const Value& chave) {
    QStringList sql{
        QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :1")
            .arg(SafeSql::expressao(selecionado), SafeSql::tabela(tabela), SafeSql::chave(colunaChave))};
    if (!condicaoExtra.trimmed().isEmpty())
        sql << QStringLiteral("AND (%1)").arg(SafeSql::expressao(condicaoExtra));
    Query q(&ModuleDatabase());
    q.SetSQL(sql);
    zdb::Param& p = q.ParamByName(QStringLiteral("1"));
    p.SetDataType(zdb::DataType::String);
    // The key is always bound as text, so a numeric key 42 is sent as "42"; a null key stays null,
    // and "= NULL" matches no row, so the result is null.
    p.SetValue(chave.isNull() ? Value() : Value(chave.toString()));
    q.Open();
    if (q.IsEmpty()) return {};
    // Only the first column of the first row is returned, however many rows match.
    return q.Fields(0).GetValue();
}

Value LeConfiguracao(const QString& coluna) {
    Query q(&ModuleDatabase());
    // The column goes through expressao rather than coluna, so an expression such as upper(X) is
    // accepted too.
    prepare(q, {QStringLiteral("SELECT %1 FROM ZORVA.CONFIG_ZORVA").arg(SafeSql::expressao(coluna))}).Open();
    if (q.IsEmpty()) return {};
    return q.Fields(0).GetValue();
}

double ProximoSequencial(const QString& sequencia) {
    const QString nome = sequencia.trimmed();
    try {
        return ModuleDatabase().connection().nextSequenceValue(nome);
    } catch (const zdb::Error& e) {
        // A sequence that is not there reads as such; any other failure (a busy database, a lost
        // connection) keeps its own text, so the operator and the maintainer see what happened.
        const bool inexistente = e.sqlState() == u"42P01" ||
                                 e.message().contains(QStringLiteral("does not exist")) ||
                                 e.message().startsWith(QStringLiteral("sequence name must be")) ||
                                 e.message().contains(QStringLiteral("não existe"));
        if (!inexistente) throw;
        throw zdb::Error(QStringLiteral("Sequence ") + nome + QStringLiteral(" não existe!"), e.sqlState());
    }
}

void LimpaClausulaIn(int chave) {
    Query q(&ModuleDatabase());
    prepare(q, {QStringLiteral("DELETE FROM ZORVA.CLAUSULA_IN WHERE CHAVE = :Chave")});
    q.ParamByName(QStringLiteral("Chave")).SetAsInteger(chave);
    q.ExecSQL();
}

void InsereClausulaIn(int chave, const Value& valor) {
    QString coluna;
    // The kind picks the column: Int and Float go to NUMERO, DateTime to DATA, Text to CARACTER;
    // each string also closes the column list. Any other kind throws before a query is built.
    switch (valor.kind()) {
        case Value::Kind::Int:
        case Value::Kind::Float:
            coluna = QStringLiteral("NUMERO ) ");
            break;
        case Value::Kind::DateTime:
            coluna = QStringLiteral("DATA )");
            break;
        case Value::Kind::Text:
            coluna = QStringLiteral("CARACTER ) ");
            break;
        default:
            throw zdb::Error(QStringLiteral("Tipo de dado inválido!"));
    }
    Query q(&ModuleDatabase());
    prepare(q, {QStringLiteral("INSERT INTO ZORVA.CLAUSULA_IN ( CHAVE , "), coluna,
                QStringLiteral("VALUES ( :CHAVE , :DADOS )")});
    q.ParamByName(QStringLiteral("CHAVE")).SetAsInteger(chave);
    // Every value is bound as its text form, whichever column receives it.
    q.ParamByName(QStringLiteral("DADOS")).SetAsString(valor.toString());
    q.ExecSQL();
}

QString SubstituiTexto(const QString& texto, const QString& busca, const QString& troca) {
    // An empty search string returns the text unchanged instead of being handed to replace.
    if (busca.isEmpty()) return texto;
    QString r = texto;
    r.replace(busca, troca, Qt::CaseSensitive);
    return r;
}

void SubstituiNoSQL(Query& query, const QString& busca, const QString& troca) {
    QStringList lines = query.SQL();
    for (QString& l : lines) l = SubstituiTexto(l, busca, troca);
    query.SetSQL(lines);
}

QString AtivaSecaoSQLTexto(const QString& sql, const QStringList& secoes, bool ativa) {
    QString text = sql;
    for (const QString& n : secoes) {
        const QString start = ativa ? QStringLiteral("/*%1(R)").arg(n) : QStringLiteral("/*%1(I)*/").arg(n);
        const QString end = ativa ? QStringLiteral("%1(R)*/").arg(n) : QStringLiteral("/*%1(F)*/").arg(n);
        const QString newStart =
            ativa ? QStringLiteral("/*%1(I)*/").arg(n) : QStringLiteral("/*%1(R)").arg(n);
        const QString newEnd = ativa ? QStringLiteral("/*%1(F)*/").arg(n) : QStringLiteral("%1(R)*/").arg(n);
        // Repeats while a start marker with a later end marker remains; the rewritten markers
        // differ from the searched ones, so each section is rewritten once.
        for (;;) {
            const qsizetype s = text.indexOf(start);
            if (s < 0) break;
            const qsizetype e = text.indexOf(end, s + start.size());
            if (e < 0) break;
            const QString before = text.left(s);
            QString section = text.mid(s, e + end.size() - s);
            const QString rest = text.mid(e + end.size());
            section.replace(start, newStart);
            section.replace(end, newEnd);
            // Colons are halved on activation and doubled on deactivation, so ":p" and "::p" turn
            // into each other in the two directions.
            if (ativa)
                section.replace(QStringLiteral("::"), QStringLiteral(":"));
            else
                section.replace(QStringLiteral(":"), QStringLiteral("::"));
            text = before + section + rest;
        }
    }
    return text;
}

void AtivaSecaoSQL(Query& query, const QStringList& secoes, bool ativa) {
    // The lines are joined with newlines so that a section may span lines, then split back after
    // rewriting.
    query.SetSQL(AtivaSecaoSQLTexto(query.SQL().join(u'\n'), secoes, ativa).split(u'\n'));
}

QString HexParaTexto(const QString& hex) {
    auto digit = [](QChar c) -> int {
        if (c >= u'0' && c <= u'9') return c.unicode() - u'0';
        if (c >= u'a' && c <= u'f') return c.unicode() - u'a' + 10;
        if (c >= u'A' && c <= u'F') return c.unicode() - u'A' + 10;
        return -1;
    };
    QByteArray bytes;
    // Hex pairs become bytes, stopping at the first invalid digit or a lone last digit. Every two
    // bytes then form one UTF-16 unit, low byte first, so "4100" gives "A", and an odd leftover
    // byte is dropped.
    for (qsizetype i = 0; i + 1 < hex.size(); i += 2) {
        const int hi = digit(hex[i]), lo = digit(hex[i + 1]);
        if (hi < 0 || lo < 0) break;  // what was decoded up to here is used
        bytes.append(static_cast<char>(hi * 16 + lo));
    }
    QString out;
    for (qsizetype k = 0; k + 1 < bytes.size(); k += 2)
        out += QChar(static_cast<char16_t>(static_cast<unsigned char>(bytes[k]) |
                                           (static_cast<unsigned char>(bytes[k + 1]) << 8)));
    return out;
}

QString ValorAposIgual(const QString& linha) {
    const qsizetype eq = linha.indexOf(u'=');
    // Up to 22 characters after the first '='; with no '=', the first 22 characters of the line.
    return eq < 0 ? linha.left(22) : linha.mid(eq + 1, 22);
}

void MarcaUsoLayout(const QString& database, double idLayout) {
    zdb::Database& db = ModuleDatabase();
    // The name must match the module database's name, ignoring case, before the routine is called
    // with the layout id.
    if (database.compare(db.DatabaseName(), Qt::CaseInsensitive) != 0)
        throw zdb::Error(QStringLiteral("Database '%1' not found").arg(database));
    db.connection().callRoutine(QStringLiteral("zorva_ven.pkg_layout_exp.setar_data_utilizacao"),
                                {Value(idLayout)});
}

QString LeParametrosSessao() {
    zdb::Database& db = ModuleDatabase();
    QStringList lines;
    {
        Query q(&db);
        q.SetSQL(
            QStringLiteral("select * from zorva.zorva_session where name like '*BDE*%' order by n_value"));
        q.Open();
        while (!q.Eof()) {
            QString name = q.FieldByName(QStringLiteral("name")).AsString();
            name.remove(QStringLiteral("*BDE*"), Qt::CaseSensitive);
            lines << name + u'=' + q.FieldByName(QStringLiteral("c_value")).AsString();
            q.Next();
        }
    }
    // The rows are deleted after reading, so parameters left by the host are taken once.
    Query del(&db);
    del.SetSQL(QStringLiteral("delete from zorva.zorva_session where name like '*BDE*%'"));
    del.ExecSQL();
    return lines.join(u'\n');
}

QString ConexaoSemSegredos(const QString& conninfo, QStringList* removidos) {
    return zdb::conninfoWithoutSecrets(conninfo, removidos);
}

void GravaParametrosSessao(zdb::Database& db, const QStringList& linhas) {
    // The backend comes from the lines themselves. For PostgreSQL every SERVER NAME value loses
    // its secrets; for another backend only a value in URI form does.
    const bool postgres = zdb::ConnectionParams::fromList(linhas).backend == zdb::Backend::PostgreSQL;
    zdb::Transaction t(db.connection());
    Query ins(&db);
    ins.SetSQL(QStringLiteral(
        "INSERT INTO zorva.zorva_session (name, c_value, n_value) VALUES (:name, :valor, :ordem)"));
    int ordem = 0;
    for (const QString& linha : linhas) {
        const qsizetype eq = linha.indexOf(u'=');
        // A line with no '=' gives eq of -1, so both the name and the value are the whole line.
        const QString nome = linha.left(eq);
        QString valor = linha.mid(eq + 1);
        const QString chave = nome.trimmed().toUpper();
        // Password lines are skipped before taking an ordem, so n_value stays consecutive for the
        // rows kept.
        if (chave == u"PASSWORD") continue;
        if (chave == u"SERVER NAME" && (postgres || zdb::conninfoIsUri(valor)))
            valor = ConexaoSemSegredos(valor);
        ins.ParamByName(QStringLiteral("name")).SetAsString(QStringLiteral("*BDE*") + nome);
        ins.ParamByName(QStringLiteral("valor")).SetAsString(valor);
        // ordem counts from 1 in line order; LeParametrosSessao sorts by it to restore that order.
        ins.ParamByName(QStringLiteral("ordem")).SetAsFloat(++ordem);
        ins.ExecSQL();
    }
    t.commit();
}

namespace Relogio {
namespace {
std::function<QDateTime()>& fonte() {
    static std::function<QDateTime()> f;
    return f;
}
}  // namespace
QDateTime Agora() {
    // An empty function object means no replacement, so the system clock is read.
    return fonte() ? fonte()() : QDateTime::currentDateTime();
}
void Define(std::function<QDateTime()> agora) {
    fonte() = std::move(agora);
}
namespace {
std::function<QDateTime()>& fonteServidor() {
    static std::function<QDateTime()> f;
    return f;
}
}  // namespace
QDateTime Servidor() {
    // Without a replacement, the server is queried on every call.
    return fonteServidor() ? fonteServidor()() : DataServidor();
}
void DefineServidor(std::function<QDateTime()> agora) {
    fonteServidor() = std::move(agora);
}
}  // namespace Relogio
