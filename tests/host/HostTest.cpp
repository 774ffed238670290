// The module inside its host: DBSync takes over the session parameters; the host program runs the
// three entry points headless and fails with a clear line and a non-zero code.

#include "PlantDbTest.h"

#include "C_Login.h"
#include "DataModule.h"
#include "Module.h"
#include "Segredos.h"
#include "Sessao.h"
#include "db/Query.h"
#include "db/SqlText.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using testsupport::BothBackends;
using zdb::Query;

namespace {

void addSessionRow(zdb::Database& db, const QString& name, const QString& value, double order) {
    Query q(&db);
    q.SetSQL(QStringLiteral("INSERT INTO zorva.zorva_session (name, c_value, n_value) VALUES (:n, :c, :o)"));
    q.ParamByName(QStringLiteral("n")).SetAsString(name);
    q.ParamByName(QStringLiteral("c")).SetAsString(value);
    q.ParamByName(QStringLiteral("o")).SetAsFloat(order);
    q.ExecSQL();
}

qint64 sessionRows(zdb::Database& db, const QString& like) {
    Query q(&db);
    q.SetSQL(QStringLiteral("SELECT count(*) FROM zorva.zorva_session WHERE name LIKE :l"));
    q.ParamByName(QStringLiteral("l")).SetAsString(like);
    q.Open();
    return q.Fields(0).AsInteger();
}

}  // namespace

class DBSyncTest : public BothBackends {
protected:
    void TearDown() override {
        Module::Unload();
        BothBackends::TearDown();
    }
};

TEST_P(DBSyncTest, TakesOverTheSessionRowsInOrderAndConsumesThem) {
    addSessionRow(database(), QStringLiteral("*BDE*LANGUAGE"), QStringLiteral("3"), 2);
    addSessionRow(database(), QStringLiteral("*BDE*DEFAULT COMPANY"), QStringLiteral("1"), 1);
    addSessionRow(database(), QStringLiteral("*BDE*SERVER NAME*BDE*"), QStringLiteral("x"), 3);
    addSessionRow(database(), QStringLiteral("OUTRO"), QStringLiteral("fica"), 0);

    Module::DBSync(&conn());
    zdb::Database& db1 = DataModule_Library->Database1;
    EXPECT_EQ(db1.Params().join(u'|'), QStringLiteral("DEFAULT COMPANY=1|LANGUAGE=3|SERVER NAME=x"));
    EXPECT_EQ(DataModule_Library->ActiveLanguage, 3);
    EXPECT_TRUE(db1.HandleAttached());
    EXPECT_EQ(sessionRows(database(), QStringLiteral("*BDE*%")), 0);
    EXPECT_EQ(sessionRows(database(), QStringLiteral("OUTRO")), 1);

    // Again without new rows: an empty list, language 1, and the borrowed connection still works.
    Module::DBSync(&conn());
    EXPECT_TRUE(db1.Params().isEmpty());
    EXPECT_EQ(DataModule_Library->ActiveLanguage, 1);
    Query q(&db1);
    q.SetSQL(QStringLiteral("SELECT user_name() FROM dual"));
    q.Open();
    EXPECT_EQ(q.Fields(0).AsString(), QStringLiteral("OPERADOR"));
}

TEST_P(DBSyncTest, LanguageThatIsNotANumberIs1) {
    addSessionRow(database(), QStringLiteral("*BDE*LANGUAGE"), QStringLiteral("ingles"), 1);
    Module::DBSync(&conn());
    EXPECT_EQ(DataModule_Library->ActiveLanguage, 1);
}

// The host leaves the connection parameters where every station user can read them: the server's name
// goes there without the secrets of its connection string, whichever form the string has.
TEST_P(DBSyncTest, StoredServerNameHoldsNoSecretOfTheConnectionString) {
    struct Caso {
        const char* forma;
        QString conexao;
        QString guardada;
    };
    const std::vector<Caso> casos = {
        {"key=value",
         QStringLiteral("host=db.exemplo port=5432 password='s3gr edo\\'1' dbname=planta sslpassword=chave2"),
         QStringLiteral("host=db.exemplo port=5432 dbname=planta")},
        {"URI",
         QStringLiteral(
             "postgresql://operador:s3gredo1@db.exemplo:5432/planta?sslmode=require&sslpassword=chave2"),
         QStringLiteral("postgresql://operador@db.exemplo:5432/planta?sslmode=require")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.forma);
        GravaParametrosSessao(database(),
                              {QStringLiteral("DRIVER=POSTGRES"), QStringLiteral("SERVER NAME=") + c.conexao,
                               QStringLiteral("USER NAME=OPERADOR"), QStringLiteral("PASSWORD=s3gredo1"),
                               QStringLiteral("LANGUAGE=2")});
        QStringList linhas;
        Query q(&database());
        q.SetSQL(QStringLiteral("SELECT name, c_value FROM zorva.zorva_session ORDER BY n_value"));
        q.Open();
        for (; !q.Eof(); q.Next()) linhas << q.Fields(0).AsString() + u'=' + q.Fields(1).AsString();
        EXPECT_EQ(linhas, (QStringList{QStringLiteral("*BDE*DRIVER=POSTGRES"),
                                       QStringLiteral("*BDE*SERVER NAME=") + c.guardada,
                                       QStringLiteral("*BDE*USER NAME=OPERADOR"),
                                       QStringLiteral("*BDE*LANGUAGE=2")}));
        for (const QString& l : linhas) {
            EXPECT_FALSE(l.contains(QStringLiteral("s3gr"))) << qPrintable(l);
            EXPECT_FALSE(l.contains(QStringLiteral("chave2"))) << qPrintable(l);
        }
        Module::DBSync(&conn());
        EXPECT_EQ(DataModule_Library->Database1.ParamValue(QStringLiteral("SERVER NAME")), c.guardada);
    }
}

// Where the login checks a password is the server the module is attached to: a session row naming another
// server (the last one, as a row slipped into the session would be) does not send the password there.
TEST_P(DBSyncTest, PasswordCheckGoesToTheServerOfTheModulesConnection) {
    QTemporaryDir vazia;
    const QString outro = backend() == zdb::Backend::SQLite
                              ? vazia.filePath(QStringLiteral("outra-planta"))
                              : QStringLiteral("host=127.0.0.1 port=1 dbname=outra connect_timeout=3");
    zdb::ConnectionParams p = db().params();
    p.password.clear();
    GravaParametrosSessao(database(), p.toList(false));
    addSessionRow(database(), QStringLiteral("*BDE*SERVER NAME"), outro, 99);
    Module::DBSync(&conn());
    zdb::Database login(QStringLiteral("Login"));
    EXPECT_TRUE(ConectaBancoLogin(login, QStringLiteral("OPERADOR"), QStringLiteral("operador")));
    ASSERT_TRUE(login.Connected());
    EXPECT_EQ(login.connection().server(), conn().server());
    EXPECT_EQ(login.connection().userName(), QStringLiteral("OPERADOR"));
    EXPECT_FALSE(ConectaBancoLogin(login, QStringLiteral("OPERADOR"), QStringLiteral("errada")));
    EXPECT_FALSE(login.ParamValue(QStringLiteral("PASSWORD")).contains(QStringLiteral("errada")));
}

INSTANTIATE_BOTH_BACKENDS(DBSyncTest);

TEST(ConexaoSemSegredos, RemovesEverySecretAndKeepsTheRest) {
    struct Caso {
        QString conexao;
        QString esperada;
        QStringList removidos;
    };
    const std::vector<Caso> casos = {
        {QStringLiteral("host=db dbname=planta"), QStringLiteral("host=db dbname=planta"), {}},
        {QStringLiteral("  host=db   dbname='a b'  "), QStringLiteral("  host=db   dbname='a b'  "), {}},
        {QStringLiteral("host=db password=x dbname=planta"),
         QStringLiteral("host=db dbname=planta"),
         {QStringLiteral("password")}},
        {QStringLiteral("password = 'a b\\' c' host=db"),
         QStringLiteral("host=db"),
         {QStringLiteral("password")}},
        {QStringLiteral("host=db password=a\\ b dbname=p"),
         QStringLiteral("host=db dbname=p"),
         {QStringLiteral("password")}},
        {QStringLiteral("sslpassword=k sslmode=verify-full PASSWORD=x oauth_client_secret=o"),
         QStringLiteral("sslmode=verify-full"),
         {QStringLiteral("sslpassword"), QStringLiteral("password"), QStringLiteral("oauth_client_secret")}},
        {QStringLiteral("host=db password='sem fim"), QStringLiteral("host=db"), {}},
        {QStringLiteral("postgresql://db/planta"), QStringLiteral("postgresql://db/planta"), {}},
        {QStringLiteral("postgresql://u@db/planta?sslmode=require"),
         QStringLiteral("postgresql://u@db/planta?sslmode=require"),
         {}},
        {QStringLiteral("postgresql://u:p%40ss@h1:5432,h2:5433/planta"),
         QStringLiteral("postgresql://u@h1:5432,h2:5433/planta"),
         {QStringLiteral("password")}},
        {QStringLiteral("postgres://:p@db"), QStringLiteral("postgres://db"), {QStringLiteral("password")}},
        {QStringLiteral("postgresql:///planta?host=/run/pg&pass%77ord=x&sslpassword=y&application_name=a"),
         QStringLiteral("postgresql:///planta?host=/run/pg&application_name=a"),
         {QStringLiteral("password"), QStringLiteral("sslpassword")}},
        {QStringLiteral("postgresql://db/planta?password=x"),
         QStringLiteral("postgresql://db/planta"),
         {QStringLiteral("password")}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.conexao.toStdString());
        QStringList removidos;
        EXPECT_EQ(ConexaoSemSegredos(c.conexao, &removidos), c.esperada);
        EXPECT_EQ(removidos, c.removidos);
    }
}

// ---- the demo plant database's bar codes
// -------------------------------------------------------------------

namespace {

// The GS1 check digit, computed apart from the plant database: from the right, the digits before the check
// digit weigh 3, 1, 3, ...; the check digit brings the sum up to a multiple of ten.
bool digitoVerificadorGs1Correto(const QString& codigo) {
    if (codigo.size() < 2) return false;
    int soma = 0;
    int peso = 3;
    for (qsizetype i = codigo.size() - 2; i >= 0; --i) {
        if (!codigo[i].isDigit()) return false;
        soma += codigo[i].digitValue() * peso;
        peso = peso == 3 ? 1 : 3;
    }
    return codigo.back().isDigit() && (10 - soma % 10) % 10 == codigo.back().digitValue();
}

// The GTINs of the (01) elements of a printed text.
QStringList gtinsImpressos(const QString& texto) {
    QStringList l;
    static const QRegularExpression ai01(QStringLiteral("\\(01\\)(\\d*)"));
    for (auto it = ai01.globalMatch(texto); it.hasNext();) l << it.next().captured(1);
    return l;
}

}  // namespace

class DemoCodigosBarras : public BothBackends {};

TEST(DigitoVerificadorGs1, KnownCodes) {
    for (const char* certo : {"4006381333931", "5901234123457", "10012345678902", "96385074"})
        EXPECT_TRUE(digitoVerificadorGs1Correto(QString::fromLatin1(certo))) << certo;
    for (const char* errado : {"4006381333932", "5901234123450", "00012345678902", "", "7", "590123412345X"})
        EXPECT_FALSE(digitoVerificadorGs1Correto(QString::fromLatin1(errado))) << errado;
}

TEST_P(DemoCodigosBarras, EveryEan13AndEveryGtinTheLayoutsPrintHasItsCheckDigit) {
    const auto produtos = conn().execute(
        QStringLiteral(
            "SELECT sequencial_produto, codigo_ean13 FROM zorva_ven.produto ORDER BY sequencial_produto"),
        {});
    int eans = 0;
    for (const auto& p : produtos.rows) {
        if (p.at(1).isNull()) continue;
        const QString ean = p.at(1).toString();
        EXPECT_EQ(ean.size(), 13) << qPrintable(ean);
        EXPECT_TRUE(digitoVerificadorGs1Correto(ean))
            << "product " << p.at(0).toInt() << ": " << qPrintable(ean);
        ++eans;
    }
    EXPECT_GT(eans, 0);

    // A box of each demo product, printed with each demo layout: what the layout's SQL computes for the
    // label.
    const QDateTime producao(QDate(2026, 12, 15), QTime(14, 30));
    for (const auto& p : produtos.rows) {
        Query box(&database());
        box.SetSQL(
            QStringLiteral("INSERT INTO zorva_pcp.lote_entrada (id_lote_entrada, numero_caixa, "
                           "data_producao, data_validade, "
                           "sequencial_produto, peso, id_linha_producao) VALUES (:id, :caixa, :producao, "
                           ":validade, :produto, "
                           ":peso, 1)"));
        box.ParamByName(QStringLiteral("id")).SetAsFloat(900000 + p.at(0).toDouble());
        box.ParamByName(QStringLiteral("caixa"))
            .SetAsString(QStringLiteral("%1").arg(p.at(0).toInt(), 9, 10, QChar(u'0')));
        box.ParamByName(QStringLiteral("producao")).SetAsDateTime(producao);
        box.ParamByName(QStringLiteral("validade")).SetAsDateTime(producao.addDays(90));
        box.ParamByName(QStringLiteral("produto")).SetAsFloat(p.at(0).toDouble());
        box.ParamByName(QStringLiteral("peso")).SetAsFloat(20.5);
        box.ExecSQL();
    }
    int gtins = 0;
    auto confere = [&](const QString& onde, const QString& texto) {
        for (const QString& gtin : gtinsImpressos(texto)) {
            EXPECT_EQ(gtin.size(), 14) << qPrintable(onde) << ": (01)" << qPrintable(gtin);
            EXPECT_TRUE(digitoVerificadorGs1Correto(gtin))
                << qPrintable(onde) << ": (01)" << qPrintable(gtin);
            ++gtins;
        }
    };
    const auto layouts = conn().execute(
        QStringLiteral(
            "SELECT id_layout_exp, sql, layout_etiqueta, layout_etiqueta_300dpi, layout_etiqueta_600dpi "
            "FROM zorva_ven.layout_exp ORDER BY id_layout_exp"),
        {});
    for (const auto& l : layouts.rows) {
        const QString layout = QStringLiteral("layout %1").arg(l.at(0).toInt());
        for (int c = 2; c <= 4; ++c) confere(layout + QStringLiteral(" template"), l.at(c).toString());
        if (l.at(1).toString().trimmed().isEmpty()) continue;
        for (const auto& p : produtos.rows) {
            const QString onde = layout + QStringLiteral(", product %1").arg(p.at(0).toInt());
            Query q(&database());
            q.SetSQL(l.at(1).toString());
            for (const QString& nome : zdb::bindNames(l.at(1).toString())) {
                const QString n = nome.toUpper();
                zdb::Param& b = q.ParamByName(nome);
                if (n == u"ID_LOTE_ENTRADA")
                    b.SetAsFloat(900000 + p.at(0).toDouble());
                else if (n == u"ID_IDIOMA")
                    b.SetAsFloat(1);
                else if (n == u"NUMERO_LOTE")
                    b.SetAsFloat(4711);
                else if (n == u"ID_PALLET")  // a pallet label: the pallet's boxes
                    b.SetAsFloat(1);
                else
                    ADD_FAILURE() << qPrintable(onde)
                                  << ": a bind this test does not fill: " << qPrintable(nome);
            }
            q.Open();
            for (; !q.Eof(); q.Next())
                for (int f = 0; f < q.FieldCount(); ++f) confere(onde, q.Fields(f).AsString());
        }
    }
    const auto campos = conn().execute(
        QStringLiteral("SELECT id_layout_exp_campo, conteudo FROM zorva_ven.layout_exp_campo"), {});
    for (const auto& c : campos.rows)
        confere(QStringLiteral("layout field %1").arg(c.at(0).toInt()), c.at(1).toString());
    EXPECT_GT(gtins, 0) << "the demo layouts print GTINs";
}

INSTANTIATE_BOTH_BACKENDS(DemoCodigosBarras);

// ---- the host program ----------------------------------------------------------------------------------

namespace {

struct HostRun {
    int code = -1;
    QString out;
    QString err;
};

// What another local user could read of a process while it runs (as root or as its owner): its command line,
// its environment and its core-dump limit, sampled again and again.
struct Amostra {
    qint64 pid = 0;
    bool estacaoFilha = false;     // one of the stations of --estacoes
    bool depoisDasFilhas = false;  // taken once a station's process had been seen
    QString linha, ambiente, limiteCore;
};

QString lerProc(qint64 pid, const char* arquivo) {
    QFile f(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(arquivo)));
    if (!f.open(QIODevice::ReadOnly)) return {};
    QByteArray b = f.readAll();
    b.replace('\0', ' ');
    return QString::fromLocal8Bit(b);
}

// The processes whose command line holds `marca` (a path of the run's own).
void amostra(const QString& marca, bool& filhasVistas, std::vector<Amostra>& amostras) {
    for (const QString& d : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const qint64 pid = d.toLongLong(&ok);
        if (!ok) continue;
        Amostra a;
        a.pid = pid;
        a.linha = lerProc(pid, "cmdline");
        if (!a.linha.contains(marca)) continue;
        a.estacaoFilha = a.linha.contains(QStringLiteral("--estacao "));
        if (a.estacaoFilha) filhasVistas = true;
        a.depoisDasFilhas = filhasVistas;
        a.ambiente = lerProc(pid, "environ");
        for (const QString& l : lerProc(pid, "limits").split(u'\n'))
            if (l.startsWith(QStringLiteral("Max core file size"))) a.limiteCore = l.simplified();
        amostras.push_back(std::move(a));
    }
}

HostRun runHost(const QStringList& args, const QMap<QString, QString>& env = {}, const QString& marca = {},
                std::vector<Amostra>* amostras = nullptr) {
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.remove(QStringLiteral("ZORVA_PASSWORD"));
    e.remove(QStringLiteral("DISPLAY"));
    for (auto it = env.cbegin(); it != env.cend(); ++it) e.insert(it.key(), it.value());
    p.setProcessEnvironment(e);
    p.start(QStringLiteral(ESTACAO_BIN), args);
    p.closeWriteChannel();
    QElapsedTimer limite;
    limite.start();
    bool filhasVistas = false;
    while (!p.waitForFinished(amostras ? 20 : 1000)) {
        if (limite.elapsed() > 300000) {
            p.kill();
            p.waitForFinished();
            return {};
        }
        if (amostras) amostra(marca, filhasVistas, *amostras);
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// A shift file of a few boxes, in `dir`.
QString turnoCurto(const QTemporaryDir& dir) {
    const QString turno = dir.filePath(QStringLiteral("turno.txt"));
    QFile f(turno);
    if (f.open(QIODevice::WriteOnly)) f.write("# two products\n1001 20.340 3\n7891234500021 26.000 2 lido\n");
    return turno;
}

// The test server's keyword values, the last occurrence winning as in libpq.
QString valorConexao(const QString& servidor, const char* chave) {
    QString v;
    for (auto it = QRegularExpression(QStringLiteral("\\b%1=(\\S+)").arg(QLatin1String(chave)))
                       .globalMatch(servidor);
         it.hasNext();)
        v = it.next().captured(1);
    return v;
}

}  // namespace

TEST(HostProgram, MainJobOnTheEmbeddedDemoDatabase) {
    QTemporaryDir home;
    const QMap<QString, QString> env{{QStringLiteral("ZORVA_HOME"), home.path()}};
    // The first run creates the demo database and works the demo shift; the second reuses the database and
    // only logs in.
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        const HostRun r = runHost(run == 1 ? QStringList{QStringLiteral("--headless")}
                                           : QStringList{QStringLiteral("--headless"), QStringLiteral("--sem-turno")},
                                  env);
        EXPECT_EQ(r.code, 0) << qPrintable(r.err);
        EXPECT_TRUE(r.out.contains(QStringLiteral("DBSync done")));
        EXPECT_TRUE(r.out.contains(QStringLiteral("session rows left after DBSync: 0")));
        EXPECT_TRUE(r.out.contains(QStringLiteral("window F_ImpressaoEtiquetasLogin \"Login\" opened")));
        // The demo operator logs in and reaches the station, ready for production on this machine's station.
        EXPECT_TRUE(r.out.contains(QStringLiteral("password typed, OK"))) << qPrintable(r.out);
        EXPECT_TRUE(r.out.contains(QStringLiteral("window F_ImpressaoEtiquetas \"Saída da Produção\" opened"))) << qPrintable(r.out);
        EXPECT_TRUE(r.out.contains(QStringLiteral("station form ready: Desossa on line \"DESOSSA 01\", user OPERADOR")))
            << qPrintable(r.out);
        EXPECT_TRUE(r.out.contains(QStringLiteral("production start enabled"))) << qPrintable(r.out);
        EXPECT_TRUE(r.out.contains(QStringLiteral("LibExit done")));
        EXPECT_FALSE(r.out.contains(QStringLiteral("operador"))) << "the password is never shown";
        EXPECT_EQ(r.err.contains(QStringLiteral("creating the demo plant database")), run == 1);
        if (run == 1) {
            // The demo shift: 50 boxes typed and scanned, weighed on the simulator, each on its own label.
            EXPECT_TRUE(
                r.out.contains(QStringLiteral("50 confirmations: 50 recorded, 0 refused with their message, "
                                              "0 cancelled with their reason, 0 "
                                              "unaccounted")))
                << qPrintable(r.out);
            EXPECT_TRUE(
                r.out.contains(QStringLiteral("50 box rows, 0 cancelled boxes; 50 labels in 50 printed jobs "
                                              "(0 dropped by the printer), 50 matched "
                                              "to their box by number and net weight")))
                << qPrintable(r.out);
            EXPECT_TRUE(r.out.contains(QStringLiteral("0 windows opened by the station, 0 answered")))
                << qPrintable(r.out);
            EXPECT_TRUE(r.out.contains(QStringLiteral("confirmation to printer: median"))) << qPrintable(r.out);
            EXPECT_EQ(QDir(QDir(home.path()).filePath(QStringLiteral("etiquetas")))
                          .entryList({QStringLiteral("job-*.prn")}, QDir::Files)
                          .size(),
                      50);
        }
    }
}

// The shift on PostgreSQL with two stations, each a process of its own with its own scale and printer: every
// box recorded once, on its own label, no number twice across the stations.
TEST(HostProgram, ShiftOfTwoStationsOnPostgreSQL) {
    if (!testsupport::postgresAvailable()) GTEST_SKIP() << "no PostgreSQL test server (run scripts/test)";
    testsupport::FreshPlantDb db(zdb::Backend::PostgreSQL);
    QTemporaryDir home;
    const QString turno = turnoCurto(home);
    std::vector<Amostra> vistos;
    const HostRun r =
        runHost({QStringLiteral("--headless"), QStringLiteral("--pg"), db.params().server,
                 QStringLiteral("--turno"), turno, QStringLiteral("--estacoes"), QStringLiteral("2")},
                {{QStringLiteral("ZORVA_PASSWORD"), QStringLiteral("operador")},
                 {QStringLiteral("ZORVA_HOME"), home.path()}},
                turno, &vistos);
    EXPECT_EQ(r.code, 0) << qPrintable(r.out) << qPrintable(r.err);
    EXPECT_TRUE(
        r.out.contains(QStringLiteral("shift report (2 stations): 10 confirmations: 10 recorded, 0 refused "
                                      "with their message, 0 cancelled with "
                                      "their reason, 0 unaccounted")))
        << qPrintable(r.out);
    EXPECT_TRUE(
        r.out.contains(QStringLiteral("shift report (2 stations): 10 box rows, 0 cancelled boxes; 10 labels "
                                      "in 10 printed jobs (0 dropped by the "
                                      "printer), 10 matched to their box by number and net weight")))
        << qPrintable(r.out);
    EXPECT_TRUE(r.out.contains(QStringLiteral("10 box rows in the database, 10 distinct box numbers")))
        << qPrintable(r.out);
    EXPECT_FALSE(r.out.contains(QStringLiteral("operador"))) << "the password is never shown";
    // The password left the host's environment once read (the stations' processes started later), and the
    // stations never had it in theirs; no process of the run may leave a core dump.
    int filhas = 0, depois = 0;
    for (const Amostra& a : vistos) {
        if (a.estacaoFilha) ++filhas;
        if (!a.depoisDasFilhas) continue;
        ++depois;
        EXPECT_FALSE(a.ambiente.contains(QStringLiteral("ZORVA_PASSWORD=operador"))) << a.pid;
        EXPECT_EQ(a.limiteCore, QStringLiteral("Max core file size 0 0 bytes")) << a.pid;
    }
    EXPECT_GT(filhas, 0) << "the stations' processes were seen";
    EXPECT_GT(depois, filhas) << "the host's process was seen while its stations ran";
}

// The password only in the --pg connection string, in the URI form, with --estacoes: the stations get the
// string without it (never in their command lines, which every local user can read) and log in; every box
// is recorded and labelled.
TEST(HostProgram, ShiftOfTwoStationsWithThePasswordOnlyInTheConnectionString) {
    if (!testsupport::postgresAvailable()) GTEST_SKIP() << "no PostgreSQL test server (run scripts/test)";
    testsupport::FreshPlantDb db(zdb::Backend::PostgreSQL);
    QTemporaryDir home;
    const QString turno = turnoCurto(home);
    const QString servidor = db.params().server;
    const QString uri = QStringLiteral("postgresql://operador:operador@%1:%2/%3?sslmode=disable")
                            .arg(valorConexao(servidor, "host"), valorConexao(servidor, "port"),
                                 valorConexao(servidor, "dbname"));
    std::vector<Amostra> vistos;
    const HostRun r =
        runHost({QStringLiteral("--headless"), QStringLiteral("--pg"), uri, QStringLiteral("--turno"), turno,
                 QStringLiteral("--estacoes"), QStringLiteral("2")},
                {{QStringLiteral("ZORVA_HOME"), home.path()}}, turno, &vistos);
    EXPECT_EQ(r.code, 0) << qPrintable(r.out) << qPrintable(r.err);
    EXPECT_TRUE(r.out.contains(
        QStringLiteral("shift report (2 stations): 10 box rows, 0 cancelled boxes; 10 labels in 10 "
                       "printed jobs (0 dropped by the printer), 10 matched to their box by number "
                       "and net weight")))
        << qPrintable(r.out);
    int filhas = 0;
    for (const Amostra& a : vistos) {
        if (!a.estacaoFilha) continue;
        ++filhas;
        EXPECT_FALSE(a.linha.contains(QStringLiteral(":operador@"))) << qPrintable(a.linha);
        EXPECT_FALSE(a.linha.contains(QStringLiteral("password="))) << qPrintable(a.linha);
        EXPECT_FALSE(a.ambiente.contains(QStringLiteral("operador"))) << a.pid;
        EXPECT_EQ(a.limiteCore, QStringLiteral("Max core file size 0 0 bytes")) << a.pid;
    }
    EXPECT_GT(filhas, 0) << "the stations' processes were seen";
}

// A shift that repeats a product on consecutive lines, meets two refused products (the station shows the
// same message window again), a printer that refuses and one that stalls: every window is answered, every
// confirmation accounted for (recorded, or cancelled with its reason), every label matched, and the shift
// adds up (exit 0).
TEST(HostProgram, TheShiftReportAccountsForEveryConfirmationThroughRefusalsAndPrinterFaults) {
    QTemporaryDir home;
    const QString turno = home.filePath(QStringLiteral("turno.txt"));
    {
        QFile f(turno);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(
            "1001 20.340 2\n1001 21.000 1\n9999 10.000 1\n8888 10.000 1\nimpressora refuse\n1001 20.500 1\n"
            "impressora stall\n1001 20.600 1\nimpressora normal\n7891234500021 26.000 2 lido\n");
    }
    const HostRun r = runHost({QStringLiteral("--headless"), QStringLiteral("--turno"), turno},
                              {{QStringLiteral("ZORVA_HOME"), home.path()}});
    EXPECT_EQ(r.code, 0) << qPrintable(r.out) << qPrintable(r.err);
    for (const QString& linha :
         {QStringLiteral(
              "7 confirmations: 5 recorded, 0 refused with their message, 2 cancelled with their reason, 0 "
              "unaccounted"),
          QStringLiteral(
              "5 box rows, 2 cancelled boxes; 5 labels in 5 printed jobs (0 dropped by the printer), 5 "
              "matched to their box by number and net weight"),
          QStringLiteral("4 windows opened by the station, 4 answered"),
          QStringLiteral("station message (1x): \"Não existe Ordem de Produção ativa para o Produto 8888!\""),
          QStringLiteral(
              "station message (1x): \"Não existe Ordem de Produção ativa para o Produto 9999!\"")})
        EXPECT_TRUE(r.out.contains(linha)) << qPrintable(linha) << "\n" << qPrintable(r.out);
    EXPECT_FALSE(r.out.contains(QStringLiteral("MISMATCH"))) << qPrintable(r.out);
    EXPECT_FALSE(r.out.contains(QStringLiteral("station message (1x): \"the product field")))
        << "the driver's notes are not the station's messages";
}

namespace {
// The demo devices' process ids, as the host names them when it starts them.
std::vector<qint64> pidsDosDispositivos(const QString& err) {
    std::vector<qint64> pids;
    static const QRegularExpression re(
        QStringLiteral("demo (?:scale simulator|capture printer) \\(pid (\\d+)\\)"));
    for (auto it = re.globalMatch(err); it.hasNext();) pids.push_back(it.next().captured(1).toLongLong());
    return pids;
}
// Gone: no such process, or one that has ended and only waits to be reaped.
bool terminou(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return true;
    const QByteArray t = stat.readAll();
    const qsizetype fecha = t.lastIndexOf(')');
    return fecha > 0 && t.mid(fecha + 2, 1) == "Z";
}
bool todosTerminam(const std::vector<qint64>& pids) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 20000) {
        if (std::all_of(pids.begin(), pids.end(), terminou)) return true;
        QThread::msleep(50);
    }
    return false;
}
}  // namespace

// The demo scale simulator and capture printer end with the host, whether the host times out or is killed.
TEST(HostProgram, TheDemoDevicesEndWithTheHost) {
    QTemporaryDir home;
    const QString turno = home.filePath(QStringLiteral("turno.txt"));
    {
        QFile f(turno);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("1001 20.340 10000\n");
    }
    const QMap<QString, QString> env{{QStringLiteral("ZORVA_HOME"), home.path()}};
    {
        SCOPED_TRACE("timed out");
        const HostRun r = runHost({QStringLiteral("--headless"), QStringLiteral("--turno"), turno,
                                   QStringLiteral("--timeout"), QStringLiteral("20")},
                                  env);
        EXPECT_EQ(r.code, 6) << qPrintable(r.err);
        const auto pids = pidsDosDispositivos(r.err);
        ASSERT_EQ(pids.size(), 2u) << qPrintable(r.err);
        EXPECT_TRUE(todosTerminam(pids));
    }
    {
        SCOPED_TRACE("killed");
        QProcess p;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.remove(QStringLiteral("DISPLAY"));
        e.insert(QStringLiteral("ZORVA_HOME"), home.path());
        p.setProcessEnvironment(e);
        p.start(QStringLiteral(ESTACAO_BIN),
                {QStringLiteral("--headless"), QStringLiteral("--turno"), turno});
        ASSERT_TRUE(p.waitForStarted(30000));
        p.closeWriteChannel();
        QString out;
        QElapsedTimer t;
        t.start();
        while (!out.contains(QStringLiteral("shift: production start")) && t.elapsed() < 120000 &&
               p.state() == QProcess::Running) {
            p.waitForReadyRead(500);
            out += QString::fromUtf8(p.readAllStandardOutput());
        }
        ASSERT_TRUE(out.contains(QStringLiteral("shift: production start"))) << qPrintable(out);
        const auto pids = pidsDosDispositivos(QString::fromUtf8(p.readAllStandardError()));
        ASSERT_EQ(pids.size(), 2u);
        p.kill();
        p.waitForFinished(10000);
        EXPECT_TRUE(todosTerminam(pids));
    }
}

TEST(HostProgram, FailuresAreOneClearLineAndANonZeroCode) {
    QTemporaryDir home;
    struct Case {
        const char* what;
        QStringList args;
        QMap<QString, QString> env;
        int code;
        QString message;
    };
    const QMap<QString, QString> base{{QStringLiteral("ZORVA_HOME"), home.path()}};
    auto with = [&](const QString& k, const QString& v) {
        auto m = base;
        m.insert(k, v);
        return m;
    };
    const std::vector<Case> cases = {
        {"wrong password", {QStringLiteral("--headless")}, with(QStringLiteral("ZORVA_PASSWORD"), QStringLiteral("errada")), 2,
         QStringLiteral("invalid user name or password for OPERADOR")},
        {"missing database", {QStringLiteral("--headless"), QStringLiteral("--data"), home.filePath(QStringLiteral("nada"))},
         with(QStringLiteral("ZORVA_PASSWORD"), QStringLiteral("x")), 2, QStringLiteral("plant database not found")},
        {"missing plug-in", {QStringLiteral("--headless"), QStringLiteral("--plugin"), home.filePath(QStringLiteral("x.so"))},
         base, 3, QStringLiteral("plug-in not found")},
        {"unknown option", {QStringLiteral("--headless"), QStringLiteral("--nada")}, base, 2, QStringLiteral("usage:")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const HostRun r = runHost(c.args, c.env);
        EXPECT_EQ(r.code, c.code) << qPrintable(r.err);
        EXPECT_TRUE(r.err.contains(c.message)) << qPrintable(r.err);
        EXPECT_FALSE(r.err.contains(QStringLiteral("errada"))) << "the password is never shown";
    }
}

TEST(HostProgram, MainJobOnPostgreSQL) {
    if (!testsupport::postgresAvailable()) GTEST_SKIP() << "no PostgreSQL test server (run scripts/test)";
    testsupport::FreshPlantDb db(zdb::Backend::PostgreSQL);
    const zdb::ConnectionParams p = db.params();
    const HostRun r = runHost({QStringLiteral("--headless"), QStringLiteral("--pg"), p.server},
                          {{QStringLiteral("ZORVA_PASSWORD"), QStringLiteral("operador")}});
    EXPECT_EQ(r.code, 0) << qPrintable(r.err);
    EXPECT_TRUE(r.out.contains(QStringLiteral("session rows left after DBSync: 0")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("window F_ImpressaoEtiquetasLogin \"Login\" opened")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("LibExit done")));
}

// A password only in the connection string (key=value or URI, its scheme in any case) is the user's password:
// the connection opens, the login takes it and the shift is worked; the string is stored without it. The
// same string with a wrong password ends at once with a clear line and code 2, never repeating it.
TEST(HostProgram, PasswordInTheConnectionStringConnectsAndIsNeverStored) {
    if (!testsupport::postgresAvailable()) GTEST_SKIP() << "no PostgreSQL test server (run scripts/test)";
    testsupport::FreshPlantDb db(zdb::Backend::PostgreSQL);
    const QString servidor = db.params().server;
    auto valor = [&](const char* chave) { return valorConexao(servidor, chave); };
    const QString uri =
        QStringLiteral("postgresql://operador:operador@%1:%2/%3?sslmode=disable&sslpassword=chave2")
            .arg(valor("host"), valor("port"), valor("dbname"));
    QTemporaryDir home;
    const QString turno = turnoCurto(home);
    for (const QString& conexao :
         {servidor + QStringLiteral(" password=operador sslpassword='chave2'"), uri,
          QString(uri).replace(QStringLiteral("postgresql://"), QStringLiteral("POSTGRESQL://"))}) {
        SCOPED_TRACE(conexao.toStdString());
        const HostRun r = runHost(
            {QStringLiteral("--headless"), QStringLiteral("--pg"), conexao, QStringLiteral("--turno"), turno},
            {{QStringLiteral("ZORVA_HOME"), home.path()}});
        EXPECT_EQ(r.code, 0) << qPrintable(r.out) << qPrintable(r.err);
        EXPECT_TRUE(r.out.contains(
            QStringLiteral("station form ready: Desossa on line \"DESOSSA 01\", user OPERADOR")))
            << qPrintable(r.out);
        EXPECT_TRUE(r.out.contains(QStringLiteral(
            "5 confirmations: 5 recorded, 0 refused with their message, 0 cancelled with their "
            "reason, 0 unaccounted")))
            << qPrintable(r.out);
        EXPECT_TRUE(r.err.contains(QStringLiteral("used for this connection only"))) << qPrintable(r.err);
        const QRegularExpressionMatch guardada =
            QRegularExpression(QStringLiteral("session server name: (.*)")).match(r.out);
        ASSERT_TRUE(guardada.hasMatch()) << qPrintable(r.out);
        EXPECT_TRUE(guardada.captured(1).contains(valor("dbname"))) << qPrintable(guardada.captured(1));
        for (const QString& segredo :
             {QStringLiteral("password"), QStringLiteral(":operador@"), QStringLiteral("chave2")})
            EXPECT_FALSE(guardada.captured(1).contains(segredo)) << qPrintable(guardada.captured(1));
    }
    for (const QString& conexao :
         {servidor + QStringLiteral(" password=errada9"),
          QString(uri).replace(QStringLiteral("operador:operador@"), QStringLiteral("operador:errada9@"))}) {
        SCOPED_TRACE(conexao.toStdString());
        const HostRun r = runHost({QStringLiteral("--headless"), QStringLiteral("--pg"), conexao},
                                  {{QStringLiteral("ZORVA_HOME"), home.path()}});
        EXPECT_EQ(r.code, 2) << qPrintable(r.out) << qPrintable(r.err);
        EXPECT_TRUE(r.err.contains(QStringLiteral("invalid user name or password for OPERADOR")))
            << qPrintable(r.err);
        EXPECT_FALSE((r.out + r.err).contains(QStringLiteral("errada9")));
    }
}

// A headless run whose login never opens the station form (here: no line has an order running, so the login
// refuses to start the weighing) fails with a line saying so, instead of reporting an empty shift as done.
TEST(HostProgram, HeadlessRunThatNeverReachesTheStationFails) {
    if (!testsupport::postgresAvailable()) GTEST_SKIP() << "no PostgreSQL test server (run scripts/test)";
    testsupport::FreshPlantDb db(zdb::Backend::PostgreSQL);
    db.connectOwner()->executeScript(QStringLiteral(
        "UPDATE zorva_pcp.historico_horas_tabela_pcp SET data_fim = sysdate() WHERE data_fim IS NULL"));
    QTemporaryDir home;
    const QString turno = turnoCurto(home);
    for (const QStringList& extra :
         {QStringList{QStringLiteral("--sem-turno")}, QStringList{QStringLiteral("--turno"), turno}}) {
        SCOPED_TRACE(extra.join(u' ').toStdString());
        const HostRun r = runHost(
            QStringList{QStringLiteral("--headless"), QStringLiteral("--pg"), db.params().server} + extra,
            {{QStringLiteral("ZORVA_HOME"), home.path()},
             {QStringLiteral("ZORVA_PASSWORD"), QStringLiteral("operador")}});
        EXPECT_EQ(r.code, 2) << qPrintable(r.out) << qPrintable(r.err);
        EXPECT_TRUE(r.out.contains(QStringLiteral("window F_MensagemPadrao \"Mensagem\" opened")))
            << qPrintable(r.out);
        EXPECT_TRUE(r.err.contains(QStringLiteral("the login did not open the station form")))
            << qPrintable(r.err);
        EXPECT_FALSE(r.out.contains(QStringLiteral("station form ready"))) << qPrintable(r.out);
    }
}

// The host's secrets, in a process of their own: the password leaves the environment once taken from it, and
// the process leaves no core dump.
TEST(HostSecrets, PasswordLeavesTheEnvironmentAndTheProcessLeavesNoCoreDump) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::setenv("ZORVA_TESTE_SENHA", "s3gr3d0", 1);
        const char* onde = ::getenv("ZORVA_TESTE_SENHA");
        int falhas = 0;
        if (Segredos::TomaDoAmbiente("ZORVA_TESTE_SENHA") != QStringLiteral("s3gr3d0")) falhas |= 1;
        if (::getenv("ZORVA_TESTE_SENHA")) falhas |= 2;
        if (onde[0] != '\0') falhas |= 4;  // the text itself was overwritten
        if (!Segredos::TomaDoAmbiente("ZORVA_TESTE_SENHA").isEmpty()) falhas |= 8;
        if (!Segredos::ProtegeProcesso()) falhas |= 16;
        if (::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) != 0) falhas |= 32;
        rlimit core{};
        ::getrlimit(RLIMIT_CORE, &core);
        if (core.rlim_cur != 0 || core.rlim_max != 0) falhas |= 64;
        ::_exit(falhas);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(HostProgram, TranslationFileReplacesStandardTexts) {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("traducaodevexpress.ini"));
    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[1]\nCancel=Cancelar\n[2]\nCancel=Cancelar (es)\n");
    }
    EXPECT_FALSE(Module::CarregaTraducao(dir.filePath(QStringLiteral("nada.ini"))));
    ASSERT_TRUE(Module::CarregaTraducao(ini));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancelar"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "OK"), QStringLiteral("OK"));
    Module::Load();
    Module::Unload();  // removes the translation again
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
}
