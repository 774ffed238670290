// The host program answers the list of boxes recorded without their label that the station shows at its
// start (a station stopped between recording a box and printing it): each box reported, then the list
// closed, every label printed again, or every box cancelled with the supervisor's password; the shift report
// accounts for them and matches each label printed again to its row. On both backends.

#include "PlantDbTest.h"

#include "db/Connection.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

using testsupport::BothBackends;

namespace {

struct Rodada {
    int codigo = -1;
    QString saida;
};

class CaixasSemEtiquetaNaAbertura : public BothBackends {
protected:
    // The host on this test's database, as station PEND-01, working `turno`.
    Rodada roda(const QString& turno, const QString& pendentes, const QString& senhaSupervisor = {}) {
        QStringList args{QStringLiteral("--headless"),
                         QStringLiteral("--user"),
                         QStringLiteral("OPERADOR"),
                         QStringLiteral("--turno"),
                         turno,
                         QStringLiteral("--pendentes"),
                         pendentes};
        // A run that hangs fails on its own time-out (the shift takes a few seconds).
        if (!senhaSupervisor.isEmpty()) args << QStringLiteral("--timeout") << QStringLiteral("120");
        args << (backend() == zdb::Backend::PostgreSQL ? QStringLiteral("--pg") : QStringLiteral("--data"))
             << db().params().server;
        QProcess p;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.remove(QStringLiteral("DISPLAY"));
        e.remove(QStringLiteral("ZORVA_SUPERVISOR_PASSWORD"));
        e.insert(QStringLiteral("ZORVA_PASSWORD"), QStringLiteral("operador"));
        if (!senhaSupervisor.isEmpty())
            e.insert(QStringLiteral("ZORVA_SUPERVISOR_PASSWORD"), senhaSupervisor);
        e.insert(QStringLiteral("ZORVA_HOME"), home_.path());
        e.insert(QStringLiteral("ClientName"), QStringLiteral("PEND-01"));
        p.setProcessEnvironment(e);
        p.start(QStringLiteral(ESTACAO_BIN), args);
        p.closeWriteChannel();
        if (!p.waitForFinished(300000)) {
            p.kill();
            p.waitForFinished();
            return {};
        }
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError())};
    }

    // The station's boxes: number -> (label mark, cancelled).
    std::map<QString, std::pair<int, int>> caixas() {
        const auto r = owner().execute(
            QStringLiteral("SELECT numero_caixa, COALESCE(etiqueta_impressa, 0), COALESCE(cancelado, 0) FROM "
                           "zorva_pcp.lote_entrada WHERE nome_terminal = 'PEND-01'"),
            {});
        std::map<QString, std::pair<int, int>> m;
        for (const auto& row : r.rows)
            m[row.at(0).toString()] = {static_cast<int>(row.at(1).toInt()),
                                       static_cast<int>(row.at(2).toInt())};
        return m;
    }

    // The station stopped after recording these boxes and before their labels reached the printer.
    void semEtiqueta(const QStringList& numeros) {
        for (const QString& n : numeros)
            owner().execute(QStringLiteral("UPDATE zorva_pcp.lote_entrada SET etiqueta_impressa = 0 WHERE "
                                           "numero_caixa = %1")
                                .arg(owner().placeholder(1)),
                            {zdb::Value(n)});
    }

    // How many captured labels print the box number (the jobs after `depois`).
    int rotulos(const QString& numero, long depois) {
        int n = 0;
        static const QRegularExpression re(QStringLiteral("^job-(\\d+)\\.prn$"));
        const QDir pasta(QDir(home_.path()).filePath(QStringLiteral("etiquetas")));
        for (const QString& f : pasta.entryList(QDir::Files)) {
            const auto m = re.match(f);
            if (!m.hasMatch() || m.captured(1).toLong() <= depois) continue;
            QFile arquivo(pasta.filePath(f));
            if (!arquivo.open(QIODevice::ReadOnly)) continue;
            const QString texto = QString::fromUtf8(arquivo.readAll());
            n +=
                static_cast<int>(texto.count(QRegularExpression(QStringLiteral("\\b%1\\b").arg(numero))) > 0);
        }
        return n;
    }

    long ultimoTrabalho() {
        long n = 0;
        const QDir pasta(QDir(home_.path()).filePath(QStringLiteral("etiquetas")));
        for (const QString& f : pasta.entryList({QStringLiteral("job-*.prn")}, QDir::Files))
            n = std::max(n, f.mid(4, f.size() - 8).toLong());
        return n;
    }

    QTemporaryDir home_;
};

bool diz(const Rodada& r, const QString& linha) {
    return r.saida.contains(linha);
}

}  // namespace

TEST_P(CaixasSemEtiquetaNaAbertura, ListedThenLeftReprintedOrCancelledAndAccountedFor) {
    const QString turno = home_.filePath(QStringLiteral("turno.txt"));
    {
        QFile f(turno);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("1001 20.340 3\n");
    }
    // A first shift records three boxes, each labelled.
    const Rodada primeiro = roda(turno, QStringLiteral("fechar"));
    ASSERT_EQ(primeiro.codigo, 0) << qPrintable(primeiro.saida);
    auto antes = caixas();
    ASSERT_EQ(antes.size(), 3u);
    QStringList numeros;
    for (const auto& [n, estado] : antes) numeros << n;
    // The station stopped before the labels of the last two reached the printer.
    semEtiqueta({numeros[1], numeros[2]});

    // Closed: reported box by box, nothing printed or cancelled; the shift itself adds up.
    long depois = ultimoTrabalho();
    const Rodada fechada = roda(turno, QStringLiteral("fechar"));
    EXPECT_EQ(fechada.codigo, 0) << qPrintable(fechada.saida);
    for (const QString& n : {numeros[1], numeros[2]})
        EXPECT_TRUE(diz(fechada, QStringLiteral("box without label: %1, product 1001, 19.540 kg").arg(n)))
            << qPrintable(fechada.saida);
    EXPECT_FALSE(diz(fechada, QStringLiteral("box without label: %1,").arg(numeros[0])));
    EXPECT_TRUE(diz(fechada, QStringLiteral("boxes without label: Fechar, 2 still listed")))
        << qPrintable(fechada.saida);
    EXPECT_TRUE(
        diz(fechada, QStringLiteral("2 boxes listed at the start without their label: 0 printed again "
                                    "(matched by number and net weight), 0 cancelled with their "
                                    "reason, 2 left as they were")))
        << qPrintable(fechada.saida);
    EXPECT_EQ(rotulos(numeros[1], depois) + rotulos(numeros[2], depois), 0);
    EXPECT_EQ(caixas()[numeros[1]], std::make_pair(0, 0));

    // Reprinted: each label once, its row marked, the report matches each to its row.
    depois = ultimoTrabalho();
    const Rodada reimpressa = roda(turno, QStringLiteral("reimprimir"));
    EXPECT_EQ(reimpressa.codigo, 0) << qPrintable(reimpressa.saida);
    EXPECT_TRUE(
        diz(reimpressa, QStringLiteral("boxes without label: every box settled, the list closed itself")))
        << qPrintable(reimpressa.saida);
    EXPECT_TRUE(diz(reimpressa, QStringLiteral("2 boxes listed at the start without their label: 2 printed "
                                               "again (matched by number and net weight), 0 cancelled with "
                                               "their reason, 0 left as they were")))
        << qPrintable(reimpressa.saida);
    EXPECT_FALSE(diz(reimpressa, QStringLiteral("MISMATCH"))) << qPrintable(reimpressa.saida);
    for (const QString& n : {numeros[1], numeros[2]}) {
        EXPECT_EQ(rotulos(n, depois), 1) << qPrintable(n);
        EXPECT_EQ(caixas()[n], std::make_pair(1, 0)) << qPrintable(n);
    }
    EXPECT_EQ(rotulos(numeros[0], depois), 0);

    // A supervisor's password the check refuses: the check is cancelled, the list closed, the box left as it
    // was (listed again at the next start); the shift goes on.
    semEtiqueta({numeros[0]});
    const Rodada recusada = roda(turno, QStringLiteral("cancelar"), QStringLiteral("errada"));
    EXPECT_EQ(recusada.codigo, 0) << qPrintable(recusada.saida);
    EXPECT_TRUE(diz(recusada, QStringLiteral("window F_VerificaSenha: the password was refused; Cancela")))
        << qPrintable(recusada.saida);
    EXPECT_TRUE(diz(recusada, QStringLiteral("1 boxes listed at the start without their label: 0 printed "
                                             "again (matched by number and net weight), 0 cancelled with "
                                             "their reason, 1 left as they were")))
        << qPrintable(recusada.saida);
    EXPECT_EQ(caixas()[numeros[0]], std::make_pair(0, 0));

    // Cancelled with the supervisor's password: the row cancelled, its reason recorded, no label.
    depois = ultimoTrabalho();
    const Rodada cancelada = roda(turno, QStringLiteral("cancelar"));
    EXPECT_EQ(cancelada.codigo, 0) << qPrintable(cancelada.saida);
    EXPECT_TRUE(diz(cancelada, QStringLiteral("window F_VerificaSenha: user SUPERVISOR, password typed, OK")))
        << qPrintable(cancelada.saida);
    EXPECT_TRUE(diz(cancelada, QStringLiteral("1 boxes listed at the start without their label: 0 printed "
                                              "again (matched by number and net weight), 1 cancelled with "
                                              "their reason, 0 left as they were")))
        << qPrintable(cancelada.saida);
    EXPECT_FALSE(cancelada.saida.contains(QStringLiteral("supervisor,"))) << "no password is shown";
    EXPECT_EQ(rotulos(numeros[0], depois), 0);
    EXPECT_EQ(caixas()[numeros[0]].second, 1);
    const auto motivo = owner().execute(
        QStringLiteral("SELECT motivo FROM zorva_pcp.lote_entrada_cancelado WHERE numero_caixa = %1")
            .arg(owner().placeholder(1)),
        {zdb::Value(numeros[0])});
    ASSERT_EQ(motivo.rows.size(), 1u);
    EXPECT_TRUE(motivo.rows.at(0).at(0).toString().contains(QStringLiteral("SUPERVISOR")));
}

INSTANTIATE_BOTH_BACKENDS(CaixasSemEtiquetaNaAbertura);
