// Session routines on both backends, and their pure parts on their own.

#include "ModuleFixture.h"

#include "Module.h"
#include "Sessao.h"
#include "db/Error.h"
#include "db/Query.h"
#include "db/SqlText.h"

#include <atomic>
#include <thread>

using zdb::Query;
using zdb::Value;

namespace {

// Runs f and returns the message of a zdb::Error it throws. The result is empty when f returns
// normally, so a non-empty result means it was refused. Other exception types are not caught and
// fail the test.
QString errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const zdb::Error& e) {
        return e.message();
    }
    return {};
}

}  // namespace

// The fixture runs every TEST_P below once per backend through INSTANTIATE_BOTH_BACKENDS.
class Sessao : public ModuleFixture {};

TEST_P(Sessao, ServerUserCompany) {
    EXPECT_EQ(UsuarioAtual(), QStringLiteral("OPERADOR"));
    const QDateTime agora = DataServidor();
    EXPECT_TRUE(agora.isValid());
    // The server date is asked for in whole seconds, so its milliseconds are always 0.
    EXPECT_EQ(agora.time().msec(), 0);
    EXPECT_EQ(EmpresaAtual().toInt(), 0) << "no company made current yet";
    DataModule_Library->SetEmpresa(1);
    // After SetEmpresa(1), the current company comes back as an Int value, not a double or a
    // string.
    EXPECT_EQ(EmpresaAtual().kind(), Value::Kind::Int);
    EXPECT_EQ(EmpresaAtual().toInt(), 1);
    EXPECT_EQ(NomeEmpresa(1), QStringLiteral("FRIGORÍFICO MODELO LTDA"));
    // An unknown company code gives an empty name rather than an error.
    EXPECT_EQ(NomeEmpresa(99), QString());
}

TEST_P(Sessao, NomeEmpresaOfZeroTouchesNoDatabase) {
    // With the handle detached, NomeEmpresa(0) and NomeEmpresa(-3) can only pass if they answer
    // "<Todas>" without a query. Code 1 must reach the database and so throws.
    DataModule_Library->Database1.DetachHandle();  // any query now fails: no handle, no parameters
    EXPECT_EQ(NomeEmpresa(0), QStringLiteral("<Todas>"));
    EXPECT_EQ(NomeEmpresa(-3), QStringLiteral("<Todas>"));
    EXPECT_THROW(NomeEmpresa(1), std::exception);
}

TEST_P(Sessao, BuscaValorAndLeConfiguracao) {
    const QString linha = QStringLiteral("ZORVA_PCP.LINHA_PRODUCAO");
    EXPECT_EQ(BuscaValor(linha, QStringLiteral("DESCRICAO"), QStringLiteral("ID_LINHA_PRODUCAO"), {}, Value(2)).toString(),
              QStringLiteral("MIÚDOS 01"));
    // A double key 1.0 still finds the integer id 1. The extra condition narrows the row it is
    // searched in.
    EXPECT_EQ(BuscaValor(linha, QStringLiteral("CODIGO_EMPRESA"), QStringLiteral("ID_LINHA_PRODUCAO"),
                         QStringLiteral("ATIVA = 1 AND TIPO_PROCESSO IN ('D', 'M')"), Value(1.0))
                  .toInt(),
              1);
    // No row for key 999 gives null, and so does a null key.
    EXPECT_TRUE(BuscaValor(linha, QStringLiteral("DESCRICAO"), QStringLiteral("ID_LINHA_PRODUCAO"), {}, Value(999)).isNull());
    EXPECT_TRUE(BuscaValor(linha, QStringLiteral("DESCRICAO"), QStringLiteral("ID_LINHA_PRODUCAO"), {}, Value()).isNull());
    // A key with a quote is searched as it is.
    EXPECT_TRUE(BuscaValor(QStringLiteral("zorva_ven.produto"), QStringLiteral("codigo_produto"), QStringLiteral("descricao"),
                           {}, Value(QStringLiteral("d'água' OR '1'='1")))
                    .isNull());
    // The selected text may be an expression. 40.0 here means product 1001's peso_liquido is 20.
    EXPECT_EQ(BuscaValor(QStringLiteral("zorva_ven.produto"), QStringLiteral("NVL(peso_liquido, 0) * 2"),
                         QStringLiteral("codigo_produto"), {}, Value(QStringLiteral("1001")))
                  .toDouble(),
              40.0);

    // Each case puts one unsafe construct into one text argument: a second statement, a
    // sub-select, spaces in a column, parentheses closing the condition, a comment, an open quote
    // or a bind. Every one must raise a zdb::Error.
    struct Refused {
        const char* what;
        QString tabela, selecionado, coluna, extra;
    };
    const std::vector<Refused> refused = {
        {"second statement", QStringLiteral("zorva_ven.produto; DELETE FROM x"), QStringLiteral("1"), QStringLiteral("a"), {}},
        {"sub-select", QStringLiteral("zorva_ven.produto"), QStringLiteral("(SELECT senha_hash FROM zorva.usuario)"),
         QStringLiteral("a"), {}},
        {"column with spaces", QStringLiteral("zorva_ven.produto"), QStringLiteral("1"), QStringLiteral("a OR 1=1"), {}},
        {"closing the extra condition", QStringLiteral("zorva_ven.produto"), QStringLiteral("1"), QStringLiteral("a"),
         QStringLiteral("1=1) OR (1=1")},
        {"comment", QStringLiteral("zorva_ven.produto"), QStringLiteral("1"), QStringLiteral("a"), QStringLiteral("1=1 --")},
        {"open quote", QStringLiteral("zorva_ven.produto"), QStringLiteral("'x"), QStringLiteral("a"), {}},
        {"bind", QStringLiteral("zorva_ven.produto"), QStringLiteral("1"), QStringLiteral("a"), QStringLiteral("x = :1")},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.what);
        EXPECT_FALSE(errorOf([&] { BuscaValor(r.tabela, r.selecionado, r.coluna, r.extra, Value(1)); }).isEmpty());
    }

    // The setting is null until the owner sets it; LeConfiguracao reads it through the session's
    // connection.
    EXPECT_TRUE(LeConfiguracao(QStringLiteral("arquivo_balanca")).isNull());
    Query q(&ownerDatabase());  // an installation setting: the owner's to change
    q.SetSQL(QStringLiteral("UPDATE zorva.config_zorva SET arquivo_balanca = :a"));
    q.ParamByName(QStringLiteral("a")).SetAsString(QStringLiteral("/var/lib/balanca/peso.txt"));
    q.ExecSQL();
    EXPECT_EQ(LeConfiguracao(QStringLiteral("arquivo_balanca")).toString(), QStringLiteral("/var/lib/balanca/peso.txt"));
    // A setting name that carries SQL text is refused rather than read.
    EXPECT_FALSE(errorOf([] { LeConfiguracao(QStringLiteral("x FROM zorva.usuario --")); }).isEmpty());
}

TEST_P(Sessao, ProximoSequencial) {
    // The sequence hands out its next value as a double, starting at 1.
    EXPECT_EQ(ProximoSequencial(QStringLiteral("zorva_pcp.sq_lote_entrada")), 1.0);
    // Surrounding spaces are trimmed, so the same sequence advances to 2.
    EXPECT_EQ(ProximoSequencial(QStringLiteral("  zorva_pcp.sq_lote_entrada ")), 2.0);
    // The message names the sequence trimmed.
    EXPECT_EQ(errorOf([] { ProximoSequencial(QStringLiteral(" zorva_pcp.sq_nao_existe ")); }),
              QStringLiteral("Sequence zorva_pcp.sq_nao_existe não existe!"));
    // A name with no schema is reported the same way, as a sequence that does not exist.
    EXPECT_EQ(errorOf([] { ProximoSequencial(QStringLiteral("sq_sem_esquema")); }),
              QStringLiteral("Sequence sq_sem_esquema não existe!"));
}

TEST_P(Sessao, ClausulaInByType) {
    // Clearing key 5 first means the counts below cover only this test's rows.
    LimpaClausulaIn(5);
    // Integers and doubles land in numero, the date in data, the string in caracter. That gives
    // counts of 2, 1, 1 and 4 in all.
    InsereClausulaIn(5, Value(qint64(1001)));
    InsereClausulaIn(5, Value(2001.0));
    InsereClausulaIn(5, Value(QDateTime(QDate(2026, 12, 15), QTime(0, 0))));
    InsereClausulaIn(5, Value(QStringLiteral("D")));
    // A bool and a null are refused with this message and add no row.
    for (const Value& bad : {Value(true), Value()}) {
        EXPECT_EQ(errorOf([&] { InsereClausulaIn(5, bad); }), QStringLiteral("Tipo de dado inválido!"));
    }
    Query q(&DataModule_Library->Database1);
    q.SetSQL(QStringLiteral("SELECT count(numero), count(data), count(caracter), count(*) FROM zorva.clausula_in WHERE chave = 5"));
    q.Open();
    EXPECT_EQ(q.Fields(0).AsInteger(), 2);
    EXPECT_EQ(q.Fields(1).AsInteger(), 1);
    EXPECT_EQ(q.Fields(2).AsInteger(), 1);
    EXPECT_EQ(q.Fields(3).AsInteger(), 4) << "the refused values inserted nothing";
    Query p(&DataModule_Library->Database1);
    p.SetSQL(QStringLiteral("SELECT count(*) FROM zorva_ven.produto WHERE codigo_produto IN "
                            "(SELECT numero FROM zorva.clausula_in WHERE chave = 5)"));
    p.Open();
    // Both numeric values, 1001 and 2001, match a product code, so the IN subquery finds 2
    // products.
    EXPECT_EQ(p.Fields(0).AsInteger(), 2);
    // Every row of key 5 is removed; reopening q re-runs the count and shows 0.
    LimpaClausulaIn(5);
    q.Close();
    q.Open();
    EXPECT_EQ(q.Fields(3).AsInteger(), 0);
}

// Two stations fill the same key over and over at the same time; each always reads back its own rows.
TEST_P(Sessao, TwoStationsShareNoClausulaInRows) {
    std::atomic<int> wrong{0};
    // Each thread opens its own connection as its own user and fills the same key 0 with the first
    // letter of its user name. A round counts as wrong unless it reads back exactly its own count
    // (3 or 5) with that letter as both min and max. Any row of the other station breaks one of
    // these.
    auto station = [&](int values, const QString& user, const QString& password) {
        auto conn = db().connect(user, password);
        zdb::Database d;
        d.AttachHandle(conn.get());
        // Forty rounds each, run concurrently, give the two stations many chances to interleave
        // their deletes and inserts.
        for (int round = 0; round < 40; ++round) {
            Query del(&d);
            del.SetSQL(QStringLiteral("DELETE FROM ZORVA.CLAUSULA_IN WHERE CHAVE = :Chave"));
            del.ParamByName(QStringLiteral("Chave")).SetAsInteger(0);
            del.ExecSQL();
            for (int v = 0; v < values; ++v) {
                Query ins(&d);
                ins.SetSQL(QStringList{QStringLiteral("INSERT INTO ZORVA.CLAUSULA_IN ( CHAVE , "), QStringLiteral("CARACTER ) "),
                                       QStringLiteral("VALUES ( :CHAVE , :DADOS )")});
                ins.ParamByName(QStringLiteral("CHAVE")).SetAsInteger(0);
                ins.ParamByName(QStringLiteral("DADOS")).SetAsString(user.left(1));
                ins.ExecSQL();
            }
            Query c(&d);
            c.SetSQL(QStringLiteral("SELECT count(*), min(caracter), max(caracter) FROM zorva.clausula_in WHERE chave = 0"));
            c.Open();
            if (c.Fields(0).AsInteger() != values || c.Fields(1).AsString() != user.left(1) ||
                c.Fields(2).AsString() != user.left(1))
                ++wrong;
        }
    };
    std::thread a(station, 3, QStringLiteral("OPERADOR"), QStringLiteral("operador"));
    std::thread b(station, 5, QStringLiteral("SUPERVISOR"), QStringLiteral("supervisor"));
    a.join();
    b.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_P(Sessao, MarcaUsoLayout) {
    // Stamps data_utilizacao of layout 1 under the base name "data_base". Any other base name is
    // refused with a zdb::Error.
    MarcaUsoLayout(QStringLiteral("data_base"), 1);
    Query q(&DataModule_Library->Database1);
    q.SetSQL(QStringLiteral("SELECT data_utilizacao FROM zorva_ven.layout_exp WHERE id_layout_exp = 1"));
    q.Open();
    EXPECT_FALSE(q.Fields(0).IsNull());
    EXPECT_FALSE(errorOf([] { MarcaUsoLayout(QStringLiteral("OutraBase"), 1); }).isEmpty());
}

INSTANTIATE_BOTH_BACKENDS(Sessao);

// ---- routines that need no database ----------------------------------------------------------------------

TEST(SessaoTexto, SubstituiTextoNeverRescans) {
    // Inserted text is not searched again: each of the three 'a' becomes "aa", giving six.
    // Matching is case-sensitive, so "Abc" stays as it is.
    EXPECT_EQ(SubstituiTexto(QStringLiteral("aaa"), QStringLiteral("a"), QStringLiteral("aa")), QStringLiteral("aaaaaa"));
    EXPECT_EQ(SubstituiTexto(QStringLiteral("Abc abc"), QStringLiteral("abc"), QStringLiteral("x")), QStringLiteral("Abc x"));
}

TEST(SessaoTexto, AtivaSecaoSQL) {
    const QString ativo = QStringLiteral(
        "SELECT * FROM t WHERE 1 = 1\n/*FILTRO(I)*/ AND a = :a /*FILTRO(F)*/\n/*OUTRO(I)*/ AND b = :b /*OUTRO(F)*/\n"
        "/*FILTRO(I)*/ AND c = :c /*FILTRO(F)*/");
    // Switching FILTRO off turns each marked span into one comment tagged FILTRO(R). It also
    // doubles the colon of its binds, so bindNames no longer reports a or c. The OUTRO section is
    // left alone.
    const QString desligado = AtivaSecaoSQLTexto(ativo, {QStringLiteral("FILTRO")}, false);
    EXPECT_EQ(desligado, QStringLiteral("SELECT * FROM t WHERE 1 = 1\n/*FILTRO(R) AND a = ::a FILTRO(R)*/\n"
                                        "/*OUTRO(I)*/ AND b = :b /*OUTRO(F)*/\n/*FILTRO(R) AND c = ::c FILTRO(R)*/"));
    EXPECT_EQ(zdb::bindNames(desligado).join(u','), QStringLiteral("b")) << "the switched-off binds are gone";
    // Switching back on restores the original text exactly.
    EXPECT_EQ(AtivaSecaoSQLTexto(desligado, {QStringLiteral("FILTRO")}, true), ativo);
    // An unknown section name changes nothing.
    EXPECT_EQ(AtivaSecaoSQLTexto(ativo, {QStringLiteral("NENHUMA")}, false), ativo);
    EXPECT_EQ(AtivaSecaoSQLTexto(ativo, {QStringLiteral("FILTRO")}, true), ativo) << "already on";
}

TEST(SessaoTexto, HexValorAposIgualNomeEstacao) {
    struct Hex {
        const char* in;
        QString out;
    };
    // Each group of four hex digits is one character, low byte first: "4100" is 'A'. An incomplete
    // trailing group is dropped. Decoding stops at the first group that is not hex, so "41004X00"
    // gives "A".
    for (const Hex& h : {Hex{"41004200", QStringLiteral("AB")}, Hex{"4100420", QStringLiteral("A")},
                         Hex{"410042", QStringLiteral("A")}, Hex{"41004X00", QStringLiteral("A")},
                         Hex{"E700E300", QStringLiteral("çã")}, Hex{"", QString()}}) {
        EXPECT_EQ(HexParaTexto(QString::fromLatin1(h.in)), h.out) << h.in;
    }
    // Takes the text after the first '=' and keeps at most 22 characters. With no '=', the whole
    // text is cut to 22. Nothing after '=' gives an empty result.
    EXPECT_EQ(ValorAposIgual(QStringLiteral("CODIGO=")), QString());
    EXPECT_EQ(ValorAposIgual(QStringLiteral("1234567890123456789012345")), QStringLiteral("1234567890123456789012"));
    EXPECT_EQ(ValorAposIgual(QStringLiteral("X=") + QString(30, u'7')), QString(22, u'7'));
    EXPECT_EQ(ValorAposIgual(QStringLiteral("A=b=c")), QStringLiteral("b=c"));

    struct Nome {
        const char* client;
        const char* expected;
    };
    // An accepted client name is upper-cased with its spaces kept, as " abcd " shows. A refused
    // one gives the fallback upper-cased. "Console" is refused while "console" is accepted, so the
    // comparison is case-sensitive.
    for (const Nome& n : {Nome{"abc", "MAQUINA"}, Nome{"caixa1", "CAIXA1"}, Nome{"", "MAQUINA"}, Nome{"Console", "MAQUINA"},
                          Nome{"MS Sans Serif", "MAQUINA"}, Nome{"ab?cd", "MAQUINA"}, Nome{" abcd ", " ABCD "},
                          Nome{"  ab  ", "MAQUINA"}, Nome{"console", "CONSOLE"}}) {
        EXPECT_EQ(EscolheNomeEstacao(QByteArray(n.client), QStringLiteral("maquina")), QString::fromUtf8(n.expected))
            << n.client;
    }
    // Client bytes that begin with 0xFF are refused and fall back to the default name.
    EXPECT_EQ(EscolheNomeEstacao(QByteArray("\xFF" "abcd"), QStringLiteral("maquina")), QStringLiteral("MAQUINA"));
}

TEST(SessaoTexto, ClockCheckBoundary) {
    // The clock counts as divergent only when it differs from the server by more than 3 hours,
    // either way. Exactly 3 hours, or no difference at all, is not divergent.
    const QDateTime s(QDate(2026, 12, 15), QTime(10, 0, 0));
    EXPECT_FALSE(Module::RelogioDivergente(s, s.addSecs(3 * 3600)));
    EXPECT_TRUE(Module::RelogioDivergente(s, s.addSecs(3 * 3600 + 1)));
    EXPECT_FALSE(Module::RelogioDivergente(s, s.addSecs(-3 * 3600)));
    EXPECT_TRUE(Module::RelogioDivergente(s, s.addSecs(-3 * 3600 - 1)));
    EXPECT_FALSE(Module::RelogioDivergente(s, s));
}
