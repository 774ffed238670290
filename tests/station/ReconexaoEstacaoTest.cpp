// The plant database out of reach mid-shift, with the real form, the scale simulator on a pseudo-terminal and
// the capture printer: the PostgreSQL server restarted or stopped as a plant's maintenance does it (a server
// of the test's own). The operator is told in the station's words, no weighing is confirmed while the
// database is away, nothing is half-written, and the station weighs, records and labels the next box once
// the database answers again.

#include "CapturePrinter.h"
#include "EstacaoFixture.h"
#include "ServidorPostgres.h"
#include "SimuladorBalanca.h"

#include "ConexaoBanco.h"
#include "Confirmacao.h"
#include "GeradorEtiqueta.h"
#include "Mensagens.h"
#include "RawTcp.h"
#include "U_MensagemPadrao.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using testsupport::MessageLog;

namespace {

using estacao_teste::espera;
using Balanca = estacao_teste::SimuladorBalanca;

}  // namespace

class ReconexaoEstacao : public EstacaoFixture {
protected:
    void SetUp() override {
        if (backend() == zdb::Backend::PostgreSQL) {
            servidor_ = std::make_unique<testsupport::ServidorPostgres>();
            if (!servidor_->ok()) {
                if (!qEnvironmentVariableIsEmpty("ZORVA_TEST_REQUIRE_PG"))
                    FAIL() << servidor_->why().toStdString();
                GTEST_SKIP() << servidor_->why().toStdString();
            }
        }
        EstacaoFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        qputenv("ZORVA_STATION_CONFIRMATION_FLASH_MS", "0");
        qputenv("ZORVA_PRINTER_STATUS_TIMEOUT_MS", "300");
        qputenv("TMPDIR", tmp_.path().toLocal8Bit());
        RawTcp::EsqueceSilenciosas();
        MensagensEtiqueta::DefinirExibidor(MensagemPadrao);
        const QString link = tmp_.filePath(QStringLiteral("balanca"));
        balanca_ = std::make_unique<Balanca>(link);
        ASSERT_TRUE(balanca_->ok());
        qputenv("ZORVA_DEVICES_COM9", link.toLocal8Bit());
    }
    void TearDown() override {
        MensagensEtiqueta::DefinirExibidor({});
        EstacaoFixture::TearDown();
        balanca_.reset();
        // The database is closed and its files removed: its small file system goes too.
        if (!disco_.isEmpty()) {
            QProcess::execute(QStringLiteral("umount"), {disco_});
            QDir().rmdir(disco_);
        }
        for (const char* v :
             {"ZORVA_STATION_CONFIRMATION_FLASH_MS", "ZORVA_PRINTER_STATUS_TIMEOUT_MS", "ZORVA_DEVICES_COM9"})
            qunsetenv(v);
    }
    std::unique_ptr<testsupport::FreshPlantDb> makeDb() override {
        if (servidor_) return std::make_unique<testsupport::FreshPlantDb>(*servidor_);
        auto d = EstacaoFixture::makeDb();
        montaDisco(d->params().server);
        return d;
    }
    // The embedded database's folder on a small file system of its own (an ext4 image with a little room
    // beyond the database, mounted as the folder), so a test can fill it up or have the kernel turn it
    // read-only. Needs the right to mount (root); without it disco_ stays empty.
    void montaDisco(const QString& pasta) {
        QTemporaryDir copia;
        QDir origem(pasta);
        qint64 total = 0;
        for (const QFileInfo& fi : origem.entryInfoList(QDir::Files)) {
            total += fi.size();
            if (!QFile::copy(fi.filePath(), copia.filePath(fi.fileName()))) return;
        }
        const QString imagem = tmp_.filePath(QStringLiteral("disco.img"));
        {
            QFile img(imagem);
            if (!img.open(QIODevice::WriteOnly) || !img.resize(total + 8 * 1024 * 1024)) return;
        }
        if (QProcess::execute(
                QStringLiteral("mkfs.ext4"),
                {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-m"), QStringLiteral("0"),
                 QStringLiteral("-O"), QStringLiteral("^has_journal"), imagem}) != 0)
            return;
        if (QProcess::execute(
                QStringLiteral("mount"),
                {QStringLiteral("-o"), QStringLiteral("loop,errors=remount-ro"), imagem, pasta}) != 0)
            return;
        disco_ = pasta;
        QDir(pasta).rmdir(QStringLiteral("lost+found"));
        for (const QFileInfo& fi : QDir(copia.path()).entryInfoList(QDir::Files))
            QFile::copy(fi.filePath(), origem.filePath(fi.fileName()));
    }
    // The kernel turns the database's file system read-only under the open database, as after an error of
    // the disk (mounted with errors=remount-ro).
    bool erroDoDisco() {
        QProcess origem;
        origem.start(QStringLiteral("findmnt"),
                     {QStringLiteral("-n"), QStringLiteral("-o"), QStringLiteral("SOURCE"), disco_});
        if (!origem.waitForFinished(30000)) return false;
        const QString dispositivo =
            QFileInfo(QString::fromLocal8Bit(origem.readAllStandardOutput()).trimmed()).fileName();
        QFile gatilho(QStringLiteral("/sys/fs/ext4/%1/trigger_fs_error").arg(dispositivo));
        return !dispositivo.isEmpty() && gatilho.open(QIODevice::WriteOnly) && gatilho.write("teste\n") > 0;
    }

    // This machine's station with the printer port given and the simulator's generic scale on COM9; the
    // form open on the default line, production started.
    TF_ImpressaoEtiquetas* producao(const QString& porta) {
        configuraEstacao(porta, 0);
        exec(QStringLiteral(
            "INSERT INTO zorva_pcp.parametro_balanca_item (id_parametro_balanca_item, id_parametro_balanca, "
            "id_balanca, porta, padrao, descricao, inicio_string, fim_string, caracter_estab, "
            "posicoes_estab, posicoes_peso, tamanho_string, numero_decimais, utiliza_estabilizacao_balanca, "
            "tamanho_buffer, bits_segundos, bits_dados, bits_parada, comunicacao) "
            "VALUES (501, 50, 1, 'COM9', 1, 'BALANÇA 1', 2, 13, 'E', 2, 3, 7, 3, 1, 10, 9600, 8, 1, 'S')"));
        TF_ImpressaoEtiquetas* f = abreEstacao();
        if (!f) return nullptr;
        QTest::mouseClick(f->B_Producao, Qt::LeftButton);
        return f;
    }
    bool produto(TF_ImpressaoEtiquetas* f, const QString& codigo) {
        f->Edit2->setFocus();
        f->Edit2->clear();
        QTest::keyClicks(f->Edit2, codigo);
        QTest::keyClick(f->Edit2, Qt::Key_Return);
        return espera([&] { return !f->Label5->text().trimmed().isEmpty(); }, 10000);
    }
    // A box comes onto the scale: true once the station shows its weight with F5 enabled.
    bool caixa(TF_ImpressaoEtiquetas* f, const QString& kg, int ms = 30000) {
        balanca_->script(QStringLiteral("vazia:3,oscilando:1.000:1,estabilizando:%1:3,estavel:%1:1").arg(kg));
        return espera([&] { return f->BitBtn3->isEnabled() && f->lblPesoBruto->text().trimmed() == kg; }, ms);
    }
    void confirma(TF_ImpressaoEtiquetas* f) {
        QTest::keyClick(f->Edit2, Qt::Key_F5);
        QPointer<TGeraEtiquetaTesteira> run = f->Confirmacao().v_gera_etiqueta();
        EXPECT_TRUE(espera([&] { return run.isNull(); })) << "the run ended";
    }
    void esvazia(TF_ImpressaoEtiquetas* f) {
        balanca_->script(QStringLiteral("vazia:1"));
        espera([&] { return f->lblPesoBruto->text().trimmed() == u"0.000"; }, 10000);
    }
    // The boxes recorded, as "number weight", in the order they were recorded (read as the owner, on a
    // connection of its own: the station's may be the one that was cut).
    QStringList caixas() {
        auto c = db().connectOwner();
        const zdb::Result r = c->execute(
            QStringLiteral("SELECT numero_caixa, peso FROM zorva_pcp.lote_entrada ORDER BY id_lote_entrada"),
            {});
        QStringList out;
        for (const auto& linha : r.rows)
            out << linha.at(0).toString() + u' ' + QString::number(linha.at(1).toDouble(), 'f', 3);
        return out;
    }
    static QString naoIngles(const std::vector<MessageRequest>& shown) {
        for (const MessageRequest& m : shown)
            for (const char* w : {"server", "connection", "terminating", "PostgreSQL", "database"})
                if (m.text.contains(QLatin1String(w), Qt::CaseInsensitive)) return m.text;
        return {};
    }

    std::unique_ptr<testsupport::ServidorPostgres> servidor_;
    QString disco_;  // the embedded database's folder, mounted on a small file system
    QTemporaryDir tmp_;
    std::unique_ptr<Balanca> balanca_;
};

// The server restarted between two boxes, then stopped with a box on the scale and started again: the box
// after the restart is recorded and labelled as any other; the box confirmed while the server is down is
// absent and the operator reads which box and why, in Portuguese; no weighing is taken while it is down; once
// it is back the station weighs, records and labels the next box.
TEST_P(ReconexaoEstacao, TheStationGoesOnAfterTheServerRestartsMidShift) {
    if (!servidor_) GTEST_SKIP() << "a server's case";
    testsupport::CapturePrinter impressora;
    TF_ImpressaoEtiquetas* f = producao(impressora.address());
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(produto(f, QStringLiteral("1001")));
    MessageLog log;
    int etiquetas = 0;
    QStringList liquidos;  // the net weight of each box that must be recorded
    auto caixaInteira = [&](const QString& kg) {
        SCOPED_TRACE(kg.toStdString());
        ASSERT_TRUE(caixa(f, kg)) << "gross " << qPrintable(f->lblPesoBruto->text());
        liquidos << f->lblPesoLiq->text().trimmed();
        confirma(f);
        esvazia(f);
        const QStringList gravadas = caixas();
        ASSERT_FALSE(gravadas.isEmpty());
        EXPECT_TRUE(gravadas.last().endsWith(u' ' + liquidos.last())) << qPrintable(gravadas.join(u','));
        ++etiquetas;
        EXPECT_TRUE(QString::fromUtf8(impressora.job(etiquetas))
                        .contains(QStringLiteral("Caixa ") + gravadas.last().section(u' ', 0, 0)))
            << "the label names its box";
    };
    caixaInteira(QStringLiteral("20.340"));

    // A maintenance restart between two boxes: nothing to tell, the next box goes as any other.
    ASSERT_TRUE(servidor_->reinicia());
    caixaInteira(QStringLiteral("21.110"));
    for (const MessageRequest& m : log.shown) ADD_FAILURE() << "message: " << m.text.toStdString();
    log.shown.clear();

    // The server stops with a box weighed: the box confirmed now is not recorded, and the operator is told
    // which box and why.
    ASSERT_TRUE(caixa(f, QStringLiteral("22.000")));
    const QString liquido = f->lblPesoLiq->text().trimmed();
    ASSERT_TRUE(servidor_->para());
    confirma(f);
    ASSERT_TRUE(espera([&] { return !log.shown.empty(); }, 30000)) << "the operator is told";
    EXPECT_EQ(
        log.shown[0].text,
        QStringLiteral("A caixa de %1 Kg do produto 1001 não foi gravada nem impressa!\r").arg(liquido) +
            ConexaoBanco::MensagemIndisponivel());
    EXPECT_EQ(naoIngles(log.shown), QString()) << "never the driver's text";
    EXPECT_TRUE(
        espera([&] { return f->lblBancoDados->text().contains(QStringLiteral("sem conexão")); }, 5000))
        << qPrintable(f->lblBancoDados->text());
    EXPECT_FALSE(f->BitBtn3->isEnabled());
    // No weighing is taken while the database is away.
    esvazia(f);
    EXPECT_FALSE(caixa(f, QStringLiteral("23.000"), 3000)) << "F5 enabled with the database down";

    // The server is back: the station finds it by itself and goes on.
    ASSERT_TRUE(servidor_->inicia());
    EXPECT_TRUE(espera(
        [&] { return f->lblBancoDados->text() == QStringLiteral("Banco de dados: conectado"); }, 60000))
        << qPrintable(f->lblBancoDados->text());
    esvazia(f);
    caixaInteira(QStringLiteral("21.500"));
    EXPECT_EQ(log.shown.size(), 1u) << "one message for the one box that was not recorded";

    const QStringList gravadas = caixas();
    ASSERT_EQ(gravadas.size(), 3) << qPrintable(gravadas.join(u','));
    ASSERT_EQ(liquidos.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(gravadas[i].endsWith(u' ' + liquidos[i])) << qPrintable(gravadas[i]);
    EXPECT_EQ(impressora.jobsBeforeMarker(), 3) << "one label per recorded box, no other";
}

// A box whose transaction the restart cut (its row written, not yet committed, when the server went down):
// nothing of it stays, the operator reads which box and why, and the next box is recorded and labelled.
TEST_P(ReconexaoEstacao, ABoxWhoseTransactionWasCutIsAbsentAndNamed) {
    if (!servidor_) GTEST_SKIP() << "a server's case";
    testsupport::CapturePrinter impressora;
    TF_ImpressaoEtiquetas* f = producao(impressora.address());
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(produto(f, QStringLiteral("1001")));
    MessageLog log;
    // Another session holds the box table: the box's insert waits inside its transaction.
    auto trava = db().connectOwner();
    trava->begin();
    trava->executeScript(QStringLiteral("LOCK TABLE zorva_pcp.lote_entrada IN SHARE ROW EXCLUSIVE MODE"));
    ASSERT_TRUE(caixa(f, QStringLiteral("20.340")));
    QTest::keyClick(f->Edit2, Qt::Key_F5);
    QPointer<TGeraEtiquetaTesteira> run = f->Confirmacao().v_gera_etiqueta();
    auto observa = db().connectOwner();
    ASSERT_TRUE(espera(
        [&] {
            return observa
                       ->execute(
                           QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = "
                                          "'Lock' AND query ILIKE '%lote_entrada%'"),
                           {})
                       .rows.at(0)
                       .at(0)
                       .toInt() > 0;
        },
        30000))
        << "the box's insert waits in its transaction";
    observa.reset();
    ASSERT_TRUE(servidor_->reinicia());
    EXPECT_TRUE(espera([&] { return run.isNull(); }, 60000)) << "the run ended";
    ASSERT_TRUE(espera([&] { return !log.shown.empty(); }, 10000)) << "the operator is told";
    EXPECT_TRUE(log.shown[0].text.startsWith(QStringLiteral("A caixa ")) &&
                log.shown[0].text.endsWith(QStringLiteral(" não foi gravada nem impressa!\r") +
                                           ConexaoBanco::MensagemIndisponivel()))
        << qPrintable(log.shown[0].text);
    EXPECT_EQ(naoIngles(log.shown), QString()) << "never the driver's text";
    EXPECT_TRUE(caixas().isEmpty()) << "nothing of the cut box stays";
    EXPECT_EQ(impressora.jobCount(), 0);

    // The station goes on.
    esvazia(f);
    EXPECT_TRUE(espera([&] { return ConexaoBanco::Disponivel(); }, 60000));
    ASSERT_TRUE(caixa(f, QStringLiteral("21.110")));
    const QString liquido = f->lblPesoLiq->text().trimmed();
    confirma(f);
    const QStringList gravadas = caixas();
    ASSERT_EQ(gravadas.size(), 1) << qPrintable(gravadas.join(u','));
    EXPECT_TRUE(gravadas[0].endsWith(u' ' + liquido));
    EXPECT_TRUE(QString::fromUtf8(impressora.job(1))
                    .contains(QStringLiteral("Caixa ") + gravadas[0].section(u' ', 0, 0)));
}

// The label of a recorded box fails while the server is down: the box may not stay without its label, so its
// cancellation waits for the database and is made once the server is back (never a box half-written: a row
// with no label).
TEST_P(ReconexaoEstacao, ABoxWhoseLabelFailedWhileTheServerWasDownIsCancelledOnceItIsBack) {
    if (!servidor_) GTEST_SKIP() << "a server's case";
    qputenv("ZORVA_PRINTER_CLOSE_TIMEOUT_MS", "3000");
    qputenv("ZORVA_PRINTER_WRITE_TIMEOUT_MS", "3000");
    testsupport::CapturePrinter parada({QStringLiteral("--mode"), QStringLiteral("stall")});
    TF_ImpressaoEtiquetas* f = producao(parada.address());
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(produto(f, QStringLiteral("1001")));
    MessageLog log;
    ASSERT_TRUE(caixa(f, QStringLiteral("20.340")));
    QTest::keyClick(f->Edit2, Qt::Key_F5);
    QPointer<TGeraEtiquetaTesteira> run = f->Confirmacao().v_gera_etiqueta();
    // The box is recorded; its label waits for a printer that never reads.
    ASSERT_TRUE(espera([&] { return caixas().size() == 1; }, 30000));
    ASSERT_TRUE(servidor_->para());
    QTest::qWait(8000);  // the label fails meanwhile, and its cancellation meets the server down
    ASSERT_TRUE(servidor_->inicia());
    EXPECT_TRUE(espera([&] { return run.isNull(); }, 120000)) << "the run ended";
    EXPECT_TRUE(caixas().isEmpty()) << "no box stays without its label";
    auto c = db().connectOwner();
    const zdb::Result r = c->execute(
        QStringLiteral("SELECT motivo FROM zorva_pcp.lote_entrada_cancelado ORDER BY id_lote_entrada"), {});
    ASSERT_EQ(r.rows.size(), 1u) << "the box is cancelled with its reason";
    EXPECT_TRUE(r.rows[0][0].toString().startsWith(QStringLiteral("04-")))
        << qPrintable(r.rows[0][0].toString());
    for (const MessageRequest& m : log.shown)
        EXPECT_FALSE(m.text.startsWith(QStringLiteral("Não foi possível cancelar"))) << qPrintable(m.text);
    EXPECT_EQ(naoIngles(log.shown), QString()) << "never the driver's text";
}

// The embedded database's disk full mid-shift (the plant database folder on a small file system of the
// test's own, filled up): the box confirmed then is absent and named, the operator reads why in Portuguese,
// no weighing is taken until the disk has room again, and then the next box is recorded and labelled.
TEST_P(ReconexaoEstacao, TheEmbeddedDatabasesDiskFullIsSaidAndTheStationGoesOn) {
    if (backend() != zdb::Backend::SQLite) GTEST_SKIP() << "the embedded database's case";
    ASSERT_FALSE(disco_.isEmpty()) << "no small file system for the database";
    testsupport::CapturePrinter impressora;
    TF_ImpressaoEtiquetas* f = producao(impressora.address());
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(produto(f, QStringLiteral("1001")));
    MessageLog log;
    ASSERT_TRUE(caixa(f, QStringLiteral("20.340")));
    // The disk fills up.
    const QString enchimento = QDir(disco_).filePath(QStringLiteral("enchimento"));
    {
        QFile cheio(enchimento);
        ASSERT_TRUE(cheio.open(QIODevice::WriteOnly));
        const QByteArray bloco(64 * 1024, '\0');
        while (cheio.write(bloco) == bloco.size() && cheio.flush()) {
        }
    }
    confirma(f);
    ASSERT_TRUE(espera([&] { return !log.shown.empty(); }, 30000)) << "the operator is told";
    EXPECT_TRUE(log.shown[0].text.contains(ConexaoBanco::MensagemSemGravacao()))
        << qPrintable(log.shown[0].text);
    EXPECT_TRUE(log.shown[0].text.contains(QStringLiteral(" não foi gravada nem impressa!")))
        << qPrintable(log.shown[0].text);
    EXPECT_EQ(naoIngles(log.shown), QString()) << "never the driver's text";
    EXPECT_TRUE(caixas().isEmpty()) << "nothing of the box stays";
    EXPECT_EQ(impressora.jobCount(), 0);
    esvazia(f);
    EXPECT_FALSE(caixa(f, QStringLiteral("23.000"), 3000)) << "F5 enabled with the disk full";
    // Room again: the station finds it by itself and goes on.
    ASSERT_TRUE(QFile::remove(enchimento));
    EXPECT_TRUE(espera(
        [&] { return f->lblBancoDados->text() == QStringLiteral("Banco de dados: conectado"); }, 60000))
        << qPrintable(f->lblBancoDados->text());
    esvazia(f);
    ASSERT_TRUE(caixa(f, QStringLiteral("21.500")));
    const QString liquido = f->lblPesoLiq->text().trimmed();
    confirma(f);
    const QStringList gravadas = caixas();
    ASSERT_EQ(gravadas.size(), 1) << qPrintable(gravadas.join(u','));
    EXPECT_TRUE(gravadas[0].endsWith(u' ' + liquido));
    EXPECT_TRUE(QString::fromUtf8(impressora.job(1))
                    .contains(QStringLiteral("Caixa ") + gravadas[0].section(u' ', 0, 0)));
}

// The embedded database's file system turned read-only by the kernel mid-shift (an error of the disk): the
// box confirmed then is absent and named, the operator reads why in Portuguese, and no weighing is taken
// while the folder cannot be written, however long the station keeps trying.
TEST_P(ReconexaoEstacao, TheEmbeddedDatabasesReadOnlyFolderIsSaidAndNoBoxIsTaken) {
    if (backend() != zdb::Backend::SQLite) GTEST_SKIP() << "the embedded database's case";
    ASSERT_FALSE(disco_.isEmpty()) << "no small file system for the database";
    testsupport::CapturePrinter impressora;
    TF_ImpressaoEtiquetas* f = producao(impressora.address());
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(produto(f, QStringLiteral("1001")));
    MessageLog log;
    ASSERT_TRUE(caixa(f, QStringLiteral("20.340")));
    ASSERT_TRUE(erroDoDisco()) << "the file system made read-only";
    confirma(f);
    ASSERT_TRUE(espera([&] { return !log.shown.empty(); }, 30000)) << "the operator is told";
    EXPECT_TRUE(log.shown[0].text.contains(ConexaoBanco::MensagemSemGravacao()))
        << qPrintable(log.shown[0].text);
    EXPECT_TRUE(log.shown[0].text.contains(QStringLiteral(" não foi gravada nem impressa!")))
        << qPrintable(log.shown[0].text);
    EXPECT_EQ(naoIngles(log.shown), QString()) << "never the driver's text";
    EXPECT_TRUE(caixas().isEmpty()) << "nothing of the box stays";
    EXPECT_EQ(impressora.jobCount(), 0);
    // The station tries the database again meanwhile (its first waits are short): the folder still cannot be
    // written, so it stays suspended.
    QTest::qWait(4000);
    EXPECT_NE(f->lblBancoDados->text(), QStringLiteral("Banco de dados: conectado"));
    esvazia(f);
    EXPECT_FALSE(caixa(f, QStringLiteral("23.000"), 5000)) << "F5 enabled on a read-only folder";
    EXPECT_TRUE(caixas().isEmpty());
}

INSTANTIATE_BOTH_BACKENDS(ReconexaoEstacao);
