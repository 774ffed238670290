// Who may open the plant database and what its files and messages give away: the embedded database names its
// user, its files are its owner's, and a connection error never repeats a secret of the connection string.

#include "PlantDbTest.h"

#include "PlantDb.h"
#include "db/ConnInfo.h"
#include "db/Database.h"
#include "db/Error.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

mode_t modo(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

gid_t grupo(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return static_cast<gid_t>(-1);
    return st.st_gid;
}

QString erroAo(const std::function<void()>& f) {
    try {
        f();
    } catch (const zdb::Error& e) {
        return e.message();
    }
    return QStringLiteral("(no error)");
}

}  // namespace

// A station names its user and its password is checked; an empty user name, from the parameters or from a
// parameter list that asks for more, never opens the embedded database.
TEST(EmbeddedAccess, AnEmptyUserNameNeverOpensTheDatabase) {
    testsupport::FreshPlantDb db(zdb::Backend::SQLite);
    for (const QString& usuario : {QString(), QStringLiteral("   ")}) {
        SCOPED_TRACE(usuario.toStdString());
        for (const QString& senha : {QString(), QStringLiteral("qualquer")}) {
            const QString msg = erroAo([&] { zdb::openConnection(db.params(usuario, senha)); });
            EXPECT_TRUE(msg.contains(QStringLiteral("no user name"))) << qPrintable(msg);
        }
    }
    // A parameter list, as the module's own connection and the login's check build it.
    zdb::Database d;
    d.SetParams({QStringLiteral("DRIVER=SQLITE"), QStringLiteral("SERVER NAME=") + db.params().server,
                 QStringLiteral("USER NAME="), QStringLiteral("PASSWORD="),
                 QStringLiteral("ADMINISTRATOR=1")});
    const QString msg = erroAo([&] { d.Open(); });
    EXPECT_TRUE(msg.contains(QStringLiteral("no user name"))) << qPrintable(msg);
    EXPECT_FALSE(d.Connected());
    // The owner's explicit open, for the plant-database tool, still works; so does a user with its password.
    EXPECT_EQ(db.connectOwner()->userName(), QStringLiteral("ZORVA"));
    EXPECT_EQ(db.connect()->userName(), QStringLiteral("OPERADOR"));
}

// The files of a new embedded database are readable by their owner only; with a group named by the
// installation, by that group too (never by every local user).
TEST(EmbeddedAccess, NewDatabaseFilesAreTheOwnersOrTheNamedGroups) {
    group* g = ::getgrgid(::getegid());
    ASSERT_NE(g, nullptr);
    const QString meuGrupo = QString::fromLocal8Bit(g->gr_name);
    struct Caso {
        const char* nome;
        QString grupo;
        mode_t pasta, arquivo;
    };
    for (const Caso& c :
         {Caso{"owner only", QString(), 0700, 0600}, Caso{"with a group", meuGrupo, 02750, 0640}}) {
        SCOPED_TRACE(c.nome);
        QTemporaryDir raiz;
        const QString pasta = QDir(raiz.path()).filePath(QStringLiteral("nova/plantdb"));
        zdb::ConnectionParams p;
        p.backend = zdb::Backend::SQLite;
        p.server = pasta;
        p.fileGroup = c.grupo;
        {
            auto conn = plantdb::openForAdmin(p);
            plantdb::upgrade(*conn);
            conn->nextSequenceValue(QStringLiteral("zorva_pcp.sq_lote_entrada"));
            // While the session is open its log and the log's index are there too.
            EXPECT_EQ(modo(pasta), c.pasta);
            for (const char* f :
                 {"planta.db", "planta.db-wal", "planta.db-shm", "sequencias.db", "sequencias.db-wal"}) {
                const QString arquivo = QDir(pasta).filePath(QString::fromLatin1(f));
                SCOPED_TRACE(f);
                ASSERT_TRUE(QFileInfo::exists(arquivo));
                EXPECT_EQ(modo(arquivo), c.arquivo);
                EXPECT_EQ(grupo(arquivo), ::getegid());
            }
        }
    }
    // A group that does not exist is a clear error, and no database is made.
    QTemporaryDir raiz;
    zdb::ConnectionParams p;
    p.backend = zdb::Backend::SQLite;
    p.server = QDir(raiz.path()).filePath(QStringLiteral("plantdb"));
    p.fileGroup = QStringLiteral("grupo_que_nao_existe_zz");
    const QString msg = erroAo([&] { plantdb::openForAdmin(p); });
    EXPECT_TRUE(msg.contains(QStringLiteral("grupo_que_nao_existe_zz")) &&
                msg.contains(QStringLiteral("does not exist")))
        << qPrintable(msg);
    EXPECT_FALSE(QFileInfo::exists(QDir(p.server).filePath(QStringLiteral("planta.db"))));
}

// A connection string that cannot be used is reported without its secrets, whichever form and case it has;
// a URI whose scheme is in upper case is read as a URI.
TEST(ConnectionSecrets, ErrorsNeverRepeatASecretOfTheConnectionString) {
    const std::vector<QString> conexoes = {
        QStringLiteral("POSTGRESQL://operador:s3gr3d0@127.0.0.1:1/planta?connect_timeout=5"),
        QStringLiteral("Postgres://operador:s3gr3d0@127.0.0.1:1/planta?sslpassword=s3gr3d0"),
        QStringLiteral("postgresql://operador:s3gr3d0@127.0.0.1:1/planta?x=1"),
        QStringLiteral("host=127.0.0.1 port=1 password=s3gr3d0 lixo"),
        QStringLiteral("host=127.0.0.1 port=1 password=s3gr3d0 sslpassword='s3gr3d0"),
        QStringLiteral("POSTGRESQL://operador:s3gr\"3d0@127.0.0.1:1/planta"),
        QStringLiteral("host=127.0.0.1 port=1 connect_timeout=5 password=s3gr3d0"),
    };
    for (const QString& c : conexoes) {
        SCOPED_TRACE(c.toStdString());
        zdb::ConnectionParams p;
        p.backend = zdb::Backend::PostgreSQL;
        p.server = c;
        p.user = QStringLiteral("OPERADOR");
        const QString msg = erroAo([&] { zdb::openConnection(p); });
        EXPECT_NE(msg, QStringLiteral("(no error)"));
        EXPECT_FALSE(msg.contains(QStringLiteral("s3gr"))) << qPrintable(msg);
        EXPECT_FALSE(msg.contains(QStringLiteral("3d0"))) << qPrintable(msg);
    }
    // The upper-case scheme is a URI to libpq too: its parts are read, not taken for a keyword.
    EXPECT_EQ(zdb::conninfoValue(QStringLiteral("POSTGRESQL://u:p%40ss@db:5433/planta"), "password"),
              QStringLiteral("p@ss"));
    EXPECT_EQ(zdb::conninfoValue(QStringLiteral("POSTGRESQL://u:p%40ss@db:5433/planta"), "port"),
              QStringLiteral("5433"));
    EXPECT_EQ(zdb::conninfoValue(QStringLiteral("host=db password='a b'"), "password"),
              QStringLiteral("a b"));
    EXPECT_EQ(zdb::conninfoValue(QStringLiteral("host=db"), "password"), QString());
    EXPECT_EQ(zdb::conninfoWithoutSecrets(QStringLiteral("POSTGRESQL://u:pw@db/planta")),
              QStringLiteral("POSTGRESQL://u@db/planta"));
}

// ---- PostgreSQL: what the station's role may write
// ---------------------------------------------------------

namespace {

// A plant database on the test server, with a connection of the demo operator (a station) and of the owner.
class StationRole : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testsupport::postgresAvailable()) {
            if (!qEnvironmentVariableIsEmpty("ZORVA_TEST_REQUIRE_PG"))
                FAIL() << "PostgreSQL test server not configured";
            GTEST_SKIP() << "no PostgreSQL test server (run scripts/test)";
        }
        db_ = std::make_unique<testsupport::FreshPlantDb>(zdb::Backend::PostgreSQL);
        station_ = db_->connect();
        owner_ = db_->connectOwner();
    }
    // One value read by the owner.
    zdb::Value read(const QString& sql) {
        const auto r = owner_->execute(sql, {});
        return r.rows.empty() || r.rows[0].empty() ? zdb::Value() : r.rows[0][0];
    }
    std::unique_ptr<testsupport::FreshPlantDb> db_;
    std::unique_ptr<zdb::Connection> station_;
    std::unique_ptr<zdb::Connection> owner_;
};

}  // namespace

// What a station user tried against the plant: every one of these is refused, and nothing changed.
TEST_F(StationRole, RefusesWhatAStationNeverWrites) {
    owner_->executeScript(
        QStringLiteral("INSERT INTO zorva_pcp.parametro_balanca (id_parametro_balanca, codigo_empresa, "
                       "estacao, porta_impressora_1) "
                       "VALUES (70, 1, 'ESTACAO-X', '127.0.0.1:9100')"));
    struct Caso {
        const char* what;
        const char* sql;
    };
    const std::vector<Caso> casos = {
        {"raise its own rights",
         "UPDATE zorva_rh.funcionario SET imprimir_etiq_industrializado = 1 WHERE username = 'OPERADOR'"},
        {"join a line of the supervisor's",
         "INSERT INTO zorva_pcp.usuario_linha_producao VALUES (4, 'OPERADOR')"},
        {"let itself reverse boxes",
         "INSERT INTO zorva_pcp.parametro_usuario_estorno VALUES (1, 'OPERADOR', 'T', 'D')"},
        {"rewrite a layout's query", "UPDATE zorva_ven.layout_exp SET sql = 'SELECT 1 FROM dual'"},
        {"rewrite a layout's template", "UPDATE zorva_ven.layout_exp SET layout_etiqueta = '^XA^XZ'"},
        {"change a layout's field", "UPDATE zorva_ven.layout_exp_campo SET conteudo = 'x'"},
        {"change a product", "UPDATE zorva_ven.produto SET descricao = 'X'"},
        {"change an installation setting", "UPDATE zorva.config_zorva SET arquivo_balanca = '/etc/passwd'"},
        {"change the company's parameters", "UPDATE zorva_pcp.parametros SET producao_por_local = 1"},
        {"change a station's scale settings",
         "UPDATE zorva_pcp.parametro_balanca SET porta_leitor = '/dev/x'"},
        {"add a station",
         "INSERT INTO zorva_pcp.parametro_balanca (id_parametro_balanca, codigo_empresa, estacao) "
         "VALUES (71, 1, 'OUTRA')"},
        {"change the schema version",
         "INSERT INTO zorva.versao_esquema (versao, descricao) VALUES (999, 'x')"},
        {"set the box numbers back", "SELECT setval('zorva_pcp.sq_numero_caixa', 1)"},
        {"set the box row ids back", "SELECT setval('zorva_pcp.sq_lote_entrada', 1, false)"},
        {"close an order by hand", "UPDATE zorva_pcp.tabela_pcp SET situacao = 'E'"},
        {"change an order item's quantity", "UPDATE zorva_pcp.item_tabela_pcp SET quantidade_produzir = 1"},
        {"record a box as another user",
         "INSERT INTO zorva_pcp.lote_entrada (id_lote_entrada, numero_caixa, usuario_criacao) "
         "VALUES (900001, 'H1', 'SUPERVISOR')"},
        {"make a table", "CREATE TABLE zorva.intrusa (x integer)"},
        {"replace a routine",
         "CREATE OR REPLACE FUNCTION zorva.user_name() RETURNS varchar LANGUAGE sql AS $$ SELECT "
         "'X'::varchar $$"},
        {"make itself a supervisor", "GRANT zorva_supervisor TO operador"},
        {"turn the row security off", "ALTER TABLE zorva_pcp.lote_entrada DISABLE ROW LEVEL SECURITY"},
        {"move a stop's start", "UPDATE zorva_pcp.controle_parada_producao SET data_hora_inicio = now()"},
        {"remove a stop", "DELETE FROM zorva_pcp.controle_parada_producao"},
        {"add a stop reason",
         "INSERT INTO zorva_pcp.categoria_parada_motivo (id_categoria_parada_motivo, id_categoria_parada, "
         "descricao) VALUES (99, 1, 'X')"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(station_->executeScript(QString::fromUtf8(c.sql)), zdb::Error) << c.sql;
    }
    // Nothing of it happened.
    EXPECT_EQ(read(QStringLiteral("SELECT imprimir_etiq_industrializado FROM zorva_rh.funcionario "
                                  "WHERE username = 'OPERADOR'"))
                  .toInt(),
              0);
    EXPECT_EQ(
        read(QStringLiteral("SELECT count(*) FROM zorva_ven.layout_exp WHERE sql = 'SELECT 1 FROM dual'"))
            .toInt(),
        0);
    EXPECT_EQ(read(QStringLiteral("SELECT count(*) FROM zorva.versao_esquema WHERE versao = 999")).toInt(),
              0);
    EXPECT_TRUE(read(QStringLiteral("SELECT to_regclass('zorva.intrusa')")).isNull());
    EXPECT_EQ(read(QStringLiteral("SELECT count(*) FROM zorva_pcp.parametro_balanca WHERE estacao = 'OUTRA'"))
                  .toInt(),
              0);
    EXPECT_FALSE(
        read(QStringLiteral("SELECT pg_has_role('operador', 'zorva_supervisor', 'MEMBER')")).toBool());
}

// Box numbers: a station takes the next number, never sets the sequence back, and a number already on a box
// row is refused to any other.
TEST_F(StationRole, TakesBoxNumbersButNeverReusesOne) {
    const double n = station_->nextSequenceValue(QStringLiteral("zorva_pcp.sq_numero_caixa"));
    EXPECT_GT(station_->nextSequenceValue(QStringLiteral("zorva_pcp.sq_numero_caixa")), n);
    EXPECT_THROW(
        station_->execute(QStringLiteral("SELECT setval('zorva_pcp.sq_numero_caixa', $1)"), {zdb::Value(n)}),
        zdb::Error);
    const QString ins = QStringLiteral(
        "INSERT INTO zorva_pcp.lote_entrada (id_lote_entrada, numero_caixa, sequencial_produto, peso, "
        "producao) "
        "VALUES ($1, $2, 1, 10.5, 1)");
    station_->execute(ins, {zdb::Value(800001), zdb::Value(QStringLiteral("000000777"))});
    EXPECT_THROW(station_->execute(ins, {zdb::Value(800002), zdb::Value(QStringLiteral("000000777"))}),
                 zdb::Error);
    EXPECT_EQ(
        read(QStringLiteral("SELECT count(*) FROM zorva_pcp.lote_entrada WHERE numero_caixa = '000000777'"))
            .toInt(),
        1);
}

// Everything the station writes, it still may: a box and its side rows, its marks, its removal when its label
// failed, the printer port of a station, a layout's use and an order's closing (through their routines).
TEST_F(StationRole, WritesWhatTheStationWrites) {
    owner_->executeScript(QStringLiteral(
        "INSERT INTO zorva_pcp.parametro_balanca (id_parametro_balanca, codigo_empresa, estacao, "
        "porta_impressora_1) "
        "VALUES (70, 1, 'ESTACAO-X', '127.0.0.1:9100');"
        "INSERT INTO zorva_pcp.etiqueta_interna (id_etiqueta_interna, codigo_barras) VALUES (1, '123');"));
    zdb::Transaction t(*station_);
    station_->executeScript(QStringLiteral(
        "INSERT INTO zorva_pcp.lote_entrada (id_lote_entrada, numero_caixa, sequencial_produto, peso, "
        "producao) "
        "VALUES (800010, 'W1', 1, 10.5, 1);"
        "INSERT INTO zorva_pcp.lote_entrada_lote_abate (id_lote_entrada_lote_abate, id_lote_entrada, "
        "id_lote_abate, "
        "quantidade_peca) VALUES (nextval('zorva_pcp.sq_lote_entrada_lote_abate'), 800010, 1, 2);"
        "UPDATE zorva_pcp.lote_entrada_lote_abate SET quantidade_peca = 3 WHERE id_lote_entrada = 800010;"
        "INSERT INTO zorva_pcp.producao_automatica (id_producao_automatica, id_lote_entrada) "
        "VALUES (nextval('zorva_pcp.sq_producao_automatica'), 800010);"
        "UPDATE zorva_pcp.etiqueta_interna SET id_lote_entrada = 800010 WHERE id_etiqueta_interna = 1;"
        "INSERT INTO zorva_pcp.segunda_via (id_lote_entrada, id_motivo_segunda_via, estacao) VALUES (800010, "
        "1, 'X');"
        "UPDATE zorva_pcp.lote_entrada SET segunda_via = 1, reprocessamento = 0, cancelado = 0 "
        "WHERE numero_caixa = 'W1';"
        "UPDATE zorva_pcp.item_tabela_pcp SET situacao = situacao, id_parametro_lote = id_parametro_lote;"
        "UPDATE zorva_pcp.parametro_balanca SET porta_impressora_1 = '127.0.0.1:9101' WHERE estacao = "
        "'ESTACAO-X';"
        "INSERT INTO zorva.clausula_in (chave, numero) VALUES (1, 1); DELETE FROM zorva.clausula_in;"
        "INSERT INTO zorva_pcp.controle_parada_producao (id_controle_parada_producao, estacao_trabalho, "
        "data_hora_inicio, operador, origem_parada) "
        "VALUES (nextval('zorva_pcp.sq_controle_parada_producao'), 'ESTACAO-X', now(), 'OPERADOR', 1);"
        "UPDATE zorva_pcp.controle_parada_producao SET operador = 'OPERADOR', data_hora_final = now(), "
        "id_categoria_parada_motivo = 1 WHERE estacao_trabalho = 'ESTACAO-X';"));
    station_->callRoutine(QStringLiteral("zorva_pcp.pkg_conta_corrente_lote.incluir"),
                          {zdb::Value(800010),
                           {},
                           {},
                           {},
                           {},
                           {},
                           zdb::Value(1),
                           {},
                           zdb::Value(QStringLiteral("W1")),
                           {},
                           zdb::Value(10.5),
                           {},
                           {},
                           {},
                           {},
                           zdb::Value(QStringLiteral("S")),
                           zdb::Value(0)});
    // A label that failed: the box goes, recorded as cancelled with its reason.
    station_->setSessionVariable(QStringLiteral("pkg_lote_entrada.v_cancelando_impressao"),
                                 QStringLiteral("1"));
    station_->setSessionVariable(QStringLiteral("pkg_lote_entrada.v_motivo_nao_impressao"),
                                 QStringLiteral("teste"));
    station_->executeScript(
        QStringLiteral("DELETE FROM zorva_pcp.lote_entrada_lote_abate WHERE id_lote_entrada = 800010;"
                       "DELETE FROM zorva_pcp.producao_automatica WHERE id_lote_entrada = 800010;"
                       "DELETE FROM zorva_pcp.conta_corrente_lote WHERE id_lote_entrada = 800010;"
                       "DELETE FROM zorva_pcp.lote_entrada WHERE id_lote_entrada = 800010;"));
    station_->setSessionVariable(QStringLiteral("pkg_lote_entrada.v_cancelando_impressao"),
                                 QStringLiteral("0"));
    station_->callRoutine(QStringLiteral("zorva_ven.pkg_layout_exp.setar_data_utilizacao"),
                          {zdb::Value(20.0)});
    station_->callRoutine(QStringLiteral("zorva_pcp.pkg_tabela_pcp.encerra_ordem_producao"),
                          {zdb::Value(1.0)});
    t.commit();
    EXPECT_EQ(
        read(QStringLiteral("SELECT count(*) FROM zorva_pcp.lote_entrada_cancelado WHERE numero_caixa = 'W1' "
                            "AND motivo = 'teste' AND usuario = 'OPERADOR'"))
            .toInt(),
        1);
    EXPECT_EQ(
        read(QStringLiteral("SELECT count(*) FROM zorva_pcp.lote_entrada WHERE id_lote_entrada = 800010"))
            .toInt(),
        0);
    EXPECT_EQ(
        read(QStringLiteral(
                 "SELECT porta_impressora_1 FROM zorva_pcp.parametro_balanca WHERE estacao = 'ESTACAO-X'"))
            .toString(),
        QStringLiteral("127.0.0.1:9101"));
    EXPECT_FALSE(
        read(QStringLiteral("SELECT data_utilizacao FROM zorva_ven.layout_exp WHERE id_layout_exp = 20"))
            .isNull());
}

// A box row is removed only by the user who recorded it; another user's is left alone.
TEST_F(StationRole, RemovesOnlyItsOwnBoxRows) {
    auto supervisor = db_->connect(QStringLiteral("SUPERVISOR"), QStringLiteral("supervisor"));
    supervisor->executeScript(
        QStringLiteral("INSERT INTO zorva_pcp.lote_entrada (id_lote_entrada, numero_caixa, "
                       "sequencial_produto, peso, producao) "
                       "VALUES (800020, 'S1', 1, 10.5, 1)"));
    const zdb::Result r = station_->execute(QStringLiteral("DELETE FROM zorva_pcp.lote_entrada"), {});
    EXPECT_EQ(r.rowsAffected, 0);
    EXPECT_EQ(read(QStringLiteral(
                       "SELECT usuario_criacao FROM zorva_pcp.lote_entrada WHERE id_lote_entrada = 800020"))
                  .toString(),
              QStringLiteral("SUPERVISOR"));
}

// The supervisor's role changes layouts, products and rights; it is no more the owner than a station is.
TEST_F(StationRole, SupervisorChangesLayoutsProductsAndRights) {
    auto supervisor = db_->connect(QStringLiteral("SUPERVISOR"), QStringLiteral("supervisor"));
    supervisor->executeScript(QStringLiteral(
        "UPDATE zorva_ven.layout_exp SET descricao = descricao || ' (rev)' WHERE id_layout_exp = 20;"
        "UPDATE zorva_ven.produto SET descricao = descricao WHERE codigo_produto = 1001;"
        "UPDATE zorva_rh.funcionario SET imprimir_etiqueta_desossa = 1 WHERE username = 'OPERADOR';"
        "UPDATE zorva.config_zorva SET utiliza_rendimento = utiliza_rendimento;"));
    EXPECT_TRUE(read(QStringLiteral("SELECT descricao FROM zorva_ven.layout_exp WHERE id_layout_exp = 20"))
                    .toString()
                    .endsWith(QStringLiteral("(rev)")));
    EXPECT_THROW(supervisor->executeScript(QStringLiteral("SELECT setval('zorva_pcp.sq_numero_caixa', 1)")),
                 zdb::Error);
    EXPECT_THROW(supervisor->executeScript(QStringLiteral("DELETE FROM zorva.versao_esquema")), zdb::Error);
    EXPECT_THROW(supervisor->executeScript(QStringLiteral("CREATE TABLE zorva.intrusa (x integer)")),
                 zdb::Error);
}

// Session rows: another user's session can neither be written into nor read; a row of one's own cannot be
// moved into another session.
TEST_F(StationRole, SessionRowsAreReachedOnlyByTheirSession) {
    const qint64 pid =
        station_->execute(QStringLiteral("SELECT pg_backend_pid()"), {}).rows.at(0).at(0).toInt();
    station_->executeScript(QStringLiteral(
        "INSERT INTO zorva.zorva_session (name, c_value, n_value) VALUES ('*BDE*SERVER NAME', 'host=db', 1);"
        "INSERT INTO zorva.clausula_in (chave, numero) VALUES (7, 1001);"));
    auto outro = db_->connect(QStringLiteral("SUPERVISOR"), QStringLiteral("supervisor"));
    for (const char* tabela : {"zorva.zorva_session_dados", "zorva.clausula_in_dados"}) {
        SCOPED_TRACE(tabela);
        const QString t = QString::fromLatin1(tabela);
        const QString colunas = t.contains(QStringLiteral("session"))
                                    ? QStringLiteral(
                                          "(sessao, name, c_value, n_value) "
                                          "VALUES ($1, '*BDE*SERVER NAME', "
                                          "'host=127.0.0.1 port=1', 99)")
                                    : QStringLiteral("(sessao, chave, numero) VALUES ($1, 7, 9)");
        EXPECT_THROW(outro->execute(QStringLiteral("INSERT INTO %1 %2").arg(t, colunas), {zdb::Value(pid)}),
                     zdb::Error);
        EXPECT_EQ(
            outro->execute(QStringLiteral("SELECT count(*) FROM %1").arg(t), {}).rows.at(0).at(0).toInt(), 0);
        EXPECT_EQ(outro->execute(QStringLiteral("DELETE FROM %1").arg(t), {}).rowsAffected, 0);
        EXPECT_EQ(outro->execute(QStringLiteral("UPDATE %1 SET sessao = sessao").arg(t), {}).rowsAffected, 0);
    }
    // Its own row, moved to the other session, is refused.
    outro->executeScript(QStringLiteral("INSERT INTO zorva.zorva_session (name, c_value) VALUES ('x', 'y')"));
    EXPECT_THROW(
        outro->execute(QStringLiteral("UPDATE zorva.zorva_session_dados SET sessao = $1"), {zdb::Value(pid)}),
        zdb::Error);
    // The station still sees exactly what it wrote.
    const auto minhas = station_->execute(
        QStringLiteral("SELECT name, c_value FROM zorva.zorva_session ORDER BY n_value"), {});
    ASSERT_EQ(minhas.rows.size(), 1u);
    EXPECT_EQ(minhas.rows[0][1].toString(), QStringLiteral("host=db"));
    EXPECT_EQ(station_->execute(QStringLiteral("SELECT count(*) FROM zorva.clausula_in WHERE chave = 7"), {})
                  .rows.at(0)
                  .at(0)
                  .toInt(),
              1);
}

// ---- both backends: the version that makes box numbers unique
// ------------------------------------------------

class BoxNumberVersion : public ::testing::TestWithParam<zdb::Backend> {};

// A database that already holds a box number twice is not upgraded blindly: the error lists the numbers,
// nothing changes; once they are put right the version applies, and a number is refused a second time.
TEST_P(BoxNumberVersion, ReportsDuplicatedNumbersBeforeMakingThemUnique) {
    if (GetParam() == zdb::Backend::PostgreSQL && !testsupport::postgresAvailable())
        GTEST_SKIP() << "no PostgreSQL";
    testsupport::FreshPlantDb db(GetParam(), testsupport::FreshPlantDb::Contents::Empty);
    auto conn = plantdb::openForAdmin(db.ownerParams());
    plantdb::upgrade(*conn, {}, 13);
    ASSERT_EQ(plantdb::currentVersion(*conn), 13);
    const QString ins =
        QStringLiteral("INSERT INTO zorva_pcp.lote_entrada (id_lote_entrada, numero_caixa) VALUES (%1, %2)")
            .arg(conn->placeholder(1), conn->placeholder(2));
    int id = 0;
    for (const char* n : {"000000007", "000000008", "000000007", "000000009", "000000009", "000000009", ""})
        conn->execute(ins, {zdb::Value(++id), zdb::Value(QString::fromLatin1(n))});
    conn->execute(ins, {zdb::Value(++id), zdb::Value()});
    conn->execute(ins, {zdb::Value(++id), zdb::Value()});
    const QString msg = erroAo([&] { plantdb::upgrade(*conn); });
    EXPECT_TRUE(msg.contains(QStringLiteral("0014"))) << qPrintable(msg);
    EXPECT_TRUE(msg.contains(QStringLiteral("000000007 (2 box rows)"))) << qPrintable(msg);
    EXPECT_TRUE(msg.contains(QStringLiteral("000000009 (3 box rows)"))) << qPrintable(msg);
    EXPECT_FALSE(msg.contains(QStringLiteral("000000008"))) << qPrintable(msg);
    EXPECT_EQ(plantdb::currentVersion(*conn), 13);

    conn->executeScript(
        QStringLiteral("DELETE FROM zorva_pcp.lote_entrada WHERE id_lote_entrada IN (3, 5, 6)"));
    plantdb::upgrade(*conn);
    EXPECT_EQ(plantdb::currentVersion(*conn), plantdb::latestVersion());
    EXPECT_THROW(conn->execute(ins, {zdb::Value(++id), zdb::Value(QStringLiteral("000000008"))}), zdb::Error);
    // Rows without a number (a label whose number could not be made) are not numbers.
    conn->execute(ins, {zdb::Value(++id), zdb::Value(QString())});
    conn->execute(ins, {zdb::Value(++id), zdb::Value()});
}

INSTANTIATE_TEST_SUITE_P(Backends, BoxNumberVersion,
                         ::testing::Values(zdb::Backend::SQLite, zdb::Backend::PostgreSQL),
                         testsupport::backendName);
