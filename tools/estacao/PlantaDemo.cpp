/*
 * Starts and stops the demo plant's two helper programs, a scale simulator and a capture printer,
 * each found in the host program's own folder and set up to get SIGTERM when the host dies. The
 * constructor starts the simulator on a link in the work folder and exports that link as COM1
 * through an environment variable. It then tries the capture printer on port 9100 and then on port
 * 0, keeping the address the printer announces. Afterwards Balanca and Impressora send the two
 * processes commands on their standard input, and the printer's output lines become the job and
 * drop callbacks. ConfiguraEstacaoDemo and ConfiguraImpressora write the database rows that point
 * the station at these devices.
 */
#include "PlantaDemo.h"

#include "db/Connection.h"
#include "db/Database.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

namespace {
// Looks a helper program up by name in the directory of the running executable, so the helpers
// must be installed beside it.
QString programa(const char* nome) {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(nome));
}

// Stops a helper politely, then by force: SIGTERM with up to 3 s to end, then kill and a second
// wait of up to 3 s so the process is reaped. A process that is not running is left alone.
void para(QProcess& p) {
    if (p.state() == QProcess::NotRunning) return;
    p.terminate();
    if (!p.waitForFinished(3000)) p.kill();
    p.waitForFinished(3000);
}
}  // namespace

void TerminaComEstePrograma(QProcess& p) {
    // The parent's pid is read here, in the parent, so the child can compare it with its own
    // parent after fork.
    const pid_t pai = ::getpid();
    // In the child, between fork and exec (only async-signal-safe calls): the request survives the exec; a
    // parent that ended before it was made is noticed by the child having been handed to another parent.
    p.setChildProcessModifier([pai] {
        // The child exits with 127 before exec when the death signal cannot be set, or when the
        // parent had already died (getppid then differs from the recorded pid), so no orphaned
        // helper keeps running.
        if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || ::getppid() != pai) ::_exit(127);
    });
}

PlantaDemo::PlantaDemo(const QString& pastaEtiquetas, const QString& pastaTrabalho, bool comandada)
    : pastaEtiquetas_(pastaEtiquetas) {
    // Both processes get the death-signal hook before any start call, as TerminaComEstePrograma
    // requires.
    TerminaComEstePrograma(simulador_);
    TerminaComEstePrograma(captura_);
    QDir().mkpath(pastaEtiquetas);
    QDir().mkpath(pastaTrabalho);
    const QString link = QDir(pastaTrabalho).filePath(QStringLiteral("balanca"));
    // A link left by an earlier run is removed so the simulator can create it again.
    QFile::remove(link);
    if (comandada) {
        // An empty scale until the shift puts a box on it; frames every 50 ms.
        simulador_.start(
            programa("zorva-balanca"),
            {QStringLiteral("--link"), link, QStringLiteral("--intervalo"), QStringLiteral("50"),
             QStringLiteral("--comandos"), QStringLiteral("--sequencia"), QStringLiteral("vazia:1")});
    } else {
        // Boxes of 20.34 kg and 26 kg (inside the weight windows of the demo products 1001 and 1002) put on
        // and taken off the scale, again and again; each comes on through a light, unsteady reading, which
        // arms the weighing.
        simulador_.start(
            programa("zorva-balanca"),
            {QStringLiteral("--link"), link, QStringLiteral("--intervalo"), QStringLiteral("100"),
             QStringLiteral("--sequencia"),
             QStringLiteral(
                 "vazia:30,oscilando:1:2,estabilizando:20.34:10,estavel:20.34:60,oscilando:2:5,vazia:30,"
                 "oscilando:1:2,estabilizando:26:10,estavel:26:60,oscilando:2:5")});
    }
    // The simulator counts as ready only once it has started and then written some output, each
    // within 30 s. Only then is COM1 mapped, so a failed simulator leaves balanca_ empty and
    // Pronta false.
    if (simulador_.waitForStarted(30000) && simulador_.waitForReadyRead(30000)) {
        balanca_ = link;
        // Set only once the link exists, so COM1 is mapped only to a running simulator.
        qputenv("ZORVA_DEVICES_COM1", link.toLocal8Bit());
        std::fprintf(stderr, "estacao: demo scale simulator (pid %lld) on COM1 (%s)\n",
                     static_cast<long long>(simulador_.processId()), qPrintable(link));
    } else {
        std::fprintf(stderr, "estacao: the demo scale simulator did not start\n");
    }
    // The capture printer on 9100 when free, else on any free port.
    for (const QString& porta : {QStringLiteral("9100"), QStringLiteral("0")}) {
        // Each attempt passes --anuncia. On port "0" the printer picks its own port, which is why
        // the address is read from its announcement instead of being built here.
        captura_.start(programa("zorva-captura"), {QStringLiteral("--port"), porta, QStringLiteral("--dir"),
                                                   pastaEtiquetas, QStringLiteral("--anuncia")});
        // A program that cannot start at all would not start on another port either, so the loop
        // gives up.
        if (!captura_.waitForStarted(30000)) break;
        if (captura_.waitForReadyRead(30000)) {
            const QString linha = QString::fromLatin1(captura_.readLine()).trimmed();
            if (linha.startsWith(QStringLiteral("listening on "))) {
                impressora_ = linha.mid(13);
                std::fprintf(stderr, "estacao: demo capture printer (pid %lld) on %s, labels kept in %s\n",
                             static_cast<long long>(captura_.processId()), qPrintable(impressora_),
                             qPrintable(pastaEtiquetas));
                // "job N BYTES MICROSECONDS" for every label printed, "drop ..." for every job dropped.
                QObject::connect(&captura_, &QProcess::readyReadStandardOutput, &captura_, [this] {
                    // Only complete lines are read, and a partial line waits for the next
                    // readyRead. A line "job 7 1234 567890", for example, calls aoTrabalho_(7,
                    // 567890); the byte count is not passed on.
                    while (captura_.canReadLine()) {
                        const QStringList c =
                            QString::fromLatin1(captura_.readLine()).trimmed().split(QLatin1Char(' '));
                        if (c.size() == 4 && c[0] == u"job" && aoTrabalho_)
                            aoTrabalho_(c[1].toLong(), c[3].toLongLong());
                        // Lines of any other shape, or lines that arrive while no callback is set,
                        // are skipped.
                        if (c.size() == 4 && c[0] == u"drop" && aoDescarte_) aoDescarte_(c[1].toLong());
                    }
                });
                // Returning here leaves the announced printer running; falling through means this
                // port failed.
                return;
            }
        }
        // A printer that started but did not announce itself within 30 s is stopped before the
        // next port is tried.
        para(captura_);
    }
    // Reached only when both ports failed, which leaves impressora_ empty.
    std::fprintf(stderr, "estacao: the demo capture printer did not start\n");
}

// Ignored while the simulator is not running. Otherwise the script goes out as one Latin-1 line
// without waiting for the write to complete.
void PlantaDemo::Balanca(const QString& script) {
    if (simulador_.state() != QProcess::Running) return;
    simulador_.write(script.toLatin1() + '\n');
}

void PlantaDemo::Impressora(const QString& comando) {
    if (captura_.state() != QProcess::Running) return;
    captura_.write(comando.toLatin1() + '\n');
    // Unlike Balanca, this waits up to 3 s for the command to be written.
    captura_.waitForBytesWritten(3000);
}

void PlantaDemo::Para() {
    para(simulador_);
    para(captura_);
}

// Destruction stops both helpers, so they never outlive this object.
PlantaDemo::~PlantaDemo() {
    Para();
}

void PlantaDemo::ConfiguraImpressora(zdb::Connection& c, const QString& estacao) const {
    // Without an announced printer there is no address to write, so the row stays as it is.
    if (impressora_.isEmpty()) return;
    // Only a row whose first printer port is still a loopback address is rewritten, so a port the
    // operator pointed elsewhere is kept. The station name is matched case-insensitively within
    // company 1.
    c.execute(QStringLiteral("UPDATE zorva_pcp.parametro_balanca SET porta_impressora_1 = %1 "
                             "WHERE upper(estacao) = upper(%2) AND codigo_empresa = 1 AND porta_impressora_1 "
                             "LIKE '127.0.0.1:%'")
                  .arg(c.placeholder(1), c.placeholder(2)),
              {zdb::Value(impressora_), zdb::Value(estacao)});
}

void ConfiguraEstacaoDemo(zdb::Connection& c, const QString& estacao) {
    const QString p1 = c.placeholder(1);
    const auto existe = c.execute(QStringLiteral("SELECT count(*) FROM zorva_pcp.parametro_balanca WHERE "
                                                 "upper(estacao) = upper(%1) AND codigo_empresa = 1")
                                      .arg(p1),
                                  {zdb::Value(estacao)});
    // Any existing row for the station, in any letter case, leaves everything untouched, so the
    // settings are made only once.
    if (existe.rows.at(0).at(0).toInt() > 0) return;
    // On PostgreSQL a station may not write station settings: the demo database's routine adds them.
    if (c.backend() == zdb::Backend::PostgreSQL) {
        c.callRoutine(QStringLiteral("zorva_pcp.pkg_demo.configurar_estacao"), {zdb::Value(estacao)});
        return;
    }
    // On other backends both rows are written inside one transaction that is committed at the end,
    // so a failure partway leaves neither row.
    zdb::Transaction t(c);
    // A new id is the current maximum plus one, or 1 on an empty table, read inside the
    // transaction.
    const auto ids = c.execute(
        QStringLiteral("SELECT COALESCE(max(id_parametro_balanca), 0) + 1 FROM zorva_pcp.parametro_balanca"),
        {});
    const double id = ids.rows.at(0).at(0).toDouble();
    c.execute(QStringLiteral("INSERT INTO zorva_pcp.parametro_balanca (id_parametro_balanca, codigo_empresa, "
                             "estacao, porta_impressora_1, "
                             "terminal_sem_porta_serial) VALUES (%1, 1, %2, '127.0.0.1:9100', 0)")
                  .arg(c.placeholder(1), c.placeholder(2)),
              {zdb::Value(id), zdb::Value(estacao)});
    const auto itens = c.execute(
        QStringLiteral(
            "SELECT COALESCE(max(id_parametro_balanca_item), 0) + 1 FROM zorva_pcp.parametro_balanca_item"),
        {});
    // The simulator's generic frame: start 2, end 13, stability character E at 2, weight at 3 (7 characters,
    // 3 decimals), 9600 baud 8N1.
    c.execute(
        QStringLiteral(
            "INSERT INTO zorva_pcp.parametro_balanca_item (id_parametro_balanca_item, id_parametro_balanca, "
            "id_balanca, "
            "porta, padrao, descricao, inicio_string, fim_string, caracter_estab, posicoes_estab, "
            "posicoes_peso, "
            "tamanho_string, numero_decimais, utiliza_estabilizacao_balanca, tamanho_buffer, bits_segundos, "
            "bits_dados, bits_parada, comunicacao) "
            "VALUES (%1, %2, 1, 'COM1', 1, 'BALANÇA DEMO', 2, 13, 'E', 2, 3, 7, 3, 1, 10, 9600, 8, 1, 'S')")
            .arg(c.placeholder(1), c.placeholder(2)),
        {zdb::Value(itens.rows.at(0).at(0).toDouble()), zdb::Value(id)});
    t.commit();
}
