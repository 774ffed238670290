// The station with a scale: the scale simulator on a pseudo-terminal and on TCP, live weights on the
// screen; what the weighing may trust: a scale that stops sending, drops or closes its port, comes back,
// is switched for another, bursts or reads below zero; the weight file of another program.

#include "EstacaoFixture.h"

#include "RegrasProduto.h"
#include "U_ImpressaoEtiquetasMensagem.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <pty.h>
#include <termios.h>
#include <unistd.h>
#include <csignal>

namespace {

// The scale simulator as a child process.
class Simulador final {
public:
    explicit Simulador(const QStringList& args) {
        p_.start(QStringLiteral(BALANCA_BIN), args);
        if (p_.waitForStarted(30000) && p_.waitForReadyRead(30000))
            linha_ = QString::fromLatin1(p_.readLine()).trimmed();
    }
    ~Simulador() { Para(); }
    // A script that takes over at once (the simulator runs with --comandos).
    bool Comanda(const QString& script) {
        p_.write((script + u'\n').toLatin1());
        while (p_.waitForReadyRead(10000)) {
            while (p_.canReadLine()) {
                const QString l = QString::fromLatin1(p_.readLine()).trimmed();
                if (l == u"ok") return true;
                if (l.startsWith(QStringLiteral("erro"))) return false;
                linha_ = l;
            }
        }
        return false;
    }
    // The next line the simulator prints (a new pseudo-terminal after the line dropped).
    QString ProximaLinha(int ms = 15000) {
        QElapsedTimer t;
        t.start();
        while (!p_.canReadLine() && t.elapsed() < ms) p_.waitForReadyRead(100);
        if (p_.canReadLine()) linha_ = QString::fromLatin1(p_.readLine()).trimmed();
        return linha_;
    }
    void Para() {
        if (p_.state() == QProcess::NotRunning) return;
        p_.terminate();
        if (!p_.waitForFinished(3000)) p_.kill();
        p_.waitForFinished(3000);
    }
    void Pausa(bool pausa) { ::kill(static_cast<pid_t>(p_.processId()), pausa ? SIGSTOP : SIGCONT); }
    const QString& linha() const { return linha_; }
    quint16 porta() const { return static_cast<quint16>(linha_.section(u':', -1).toUInt()); }

private:
    QProcess p_;
    QString linha_;
};

bool espera(const std::function<bool()>& pronto, int ms = 15000) {
    QElapsedTimer t;
    t.start();
    while (!pronto() && t.elapsed() < ms) QTest::qWait(20);
    return pronto();
}

// Whether something stays true for a while (the event loop runs meanwhile).
bool mantem(const std::function<bool()>& condicao, int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (!condicao()) return false;
        QTest::qWait(20);
    }
    return condicao();
}

const QString kConectadaCom9 = QStringLiteral("Balança: COM9 conectada");

}  // namespace

class BalancaEstacao : public EstacaoFixture {
protected:
    void SetUp() override {
        EstacaoFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        qputenv("ZORVA_DEVICES_SCALE_SILENCE_MS", "400");
        qputenv("TMPDIR", tmp_.path().toLocal8Bit());
        pastaPesos_ = tmp_.filePath(QStringLiteral("pesos"));
        QDir().mkpath(pastaPesos_);
        qputenv("ZORVA_DEVICES_SCALE_FILE_FOLDER", pastaPesos_.toLocal8Bit());
    }
    void TearDown() override {
        qunsetenv("ZORVA_DEVICES_SCALE_SILENCE_MS");
        qunsetenv("ZORVA_DEVICES_COM9");
        qunsetenv("ZORVA_DEVICES_COM8");
        qunsetenv("ZORVA_DEVICES_SCALE_FILE_FOLDER");
        EstacaoFixture::TearDown();
    }
    // A scale item of this machine's station (configuraEstacao first): the model (1 generic, 2 Toledo,
    // 3 Lider), the port (a COM name, or the network when tcp is given) and the frame settings of the
    // simulator's frames of that model. The generic frame on the network reaches the processor without its
    // start character: its positions count one less.
    void item(int id, int modelo, const QString& porta, quint16 tcp = 0, int padrao = 1) {
        zdb::Query q(&ownerDatabase());
        q.SetSQL(QStringLiteral(
            "INSERT INTO zorva_pcp.parametro_balanca_item (id_parametro_balanca_item, id_parametro_balanca, "
            "id_balanca, porta, padrao, descricao, inicio_string, fim_string, caracter_estab, "
            "caracter_zerada, "
            "posicoes_estab, posicoes_peso, tamanho_string, numero_decimais, utiliza_estabilizacao_balanca, "
            "tamanho_buffer, bits_segundos, bits_dados, bits_parada, comunicacao, ip, ip_porta) "
            "VALUES (:id, 50, :modelo, :porta, :padrao, :descricao, 2, :fim, 'E', :osc, :estab, :peso, 7, "
            ":decimais, 1, :buffer, 9600, 8, 1, :com, '127.0.0.1', :tcp)"));
        const bool rede = tcp != 0;
        q.ParamByName(QStringLiteral("id")).SetAsFloat(id);
        q.ParamByName(QStringLiteral("modelo")).SetAsFloat(modelo);
        q.ParamByName(QStringLiteral("porta")).SetValue(rede ? zdb::Value() : zdb::Value(porta));
        q.ParamByName(QStringLiteral("padrao")).SetAsFloat(padrao);
        q.ParamByName(QStringLiteral("descricao")).SetAsString(QStringLiteral("BALANÇA %1").arg(id));
        q.ParamByName(QStringLiteral("fim")).SetAsFloat(modelo == 1 ? 13 : 3);
        q.ParamByName(QStringLiteral("osc"))
            .SetAsString(modelo == 3 ? QStringLiteral("I") : QStringLiteral("M"));
        q.ParamByName(QStringLiteral("estab")).SetAsFloat(rede ? 1 : 2);
        q.ParamByName(QStringLiteral("peso")).SetAsFloat(rede ? 2 : 3);
        q.ParamByName(QStringLiteral("decimais")).SetAsFloat(modelo == 2 ? 2 : 3);
        q.ParamByName(QStringLiteral("buffer")).SetAsFloat(modelo == 1 ? (rede ? 9 : 10) : 0);
        q.ParamByName(QStringLiteral("com")).SetValue(rede ? zdb::Value(QStringLiteral("I")) : zdb::Value());
        q.ParamByName(QStringLiteral("tcp")).SetAsFloat(tcp);
        q.ExecSQL();
    }
    // The simulator on a pseudo-terminal behind a link that COMn names.
    std::unique_ptr<Simulador> simuladorSerial(const QString& com, QStringList args) {
        const QString link = tmp_.filePath(QStringLiteral("balanca-") + com);
        args << QStringLiteral("--link") << link;
        if (!args.contains(QStringLiteral("--intervalo")))
            args << QStringLiteral("--intervalo") << QStringLiteral("20");
        auto sim = std::make_unique<Simulador>(args);
        EXPECT_TRUE(sim->linha().startsWith(QStringLiteral("pty "))) << qPrintable(sim->linha());
        qputenv(("ZORVA_DEVICES_" + com).toLatin1().constData(), link.toLocal8Bit());
        return sim;
    }
    std::unique_ptr<Simulador> simuladorRede(QStringList args) {
        args << QStringLiteral("--tcp") << QStringLiteral("0");
        if (!args.contains(QStringLiteral("--intervalo")))
            args << QStringLiteral("--intervalo") << QStringLiteral("20");
        auto sim = std::make_unique<Simulador>(args);
        EXPECT_TRUE(sim->linha().startsWith(QStringLiteral("listening on"))) << qPrintable(sim->linha());
        return sim;
    }
    static bool armada(TF_ImpressaoEtiquetas* f) {
        return f->BitBtn3->isEnabled() && f->LedConfirma->Ligada();
    }
    static bool desarmada(TF_ImpressaoEtiquetas* f) {
        return !f->BitBtn3->isEnabled() && !f->LedConfirma->Ligada();
    }
    // This machine's station with one generic scale item: on COM9, or on the network ("I").
    void balanca(const QString& comunicacao = QString(), quint16 portaTcp = 0) {
        configuraEstacao(QStringLiteral("LPT1"), 0);
        zdb::Query q(&ownerDatabase());
        q.SetSQL(
            QStringLiteral("INSERT INTO zorva_pcp.parametro_balanca_item (id_parametro_balanca_item, "
                           "id_parametro_balanca, id_balanca, porta, padrao, "
                           "descricao, inicio_string, fim_string, caracter_estab, posicoes_estab, "
                           "posicoes_peso, tamanho_string, numero_decimais, "
                           "utiliza_estabilizacao_balanca, tamanho_buffer, bits_segundos, bits_dados, "
                           "bits_parada, comunicacao, ip, ip_porta) "
                           "VALUES (501, 50, 1, 'COM9', 1, 'BALANÇA 1', 2, 13, 'E', 2, 3, 7, 3, 1, 10, 9600, "
                           "8, 1, :com, '127.0.0.1', :porta)"));
        q.ParamByName(QStringLiteral("com"))
            .SetValue(comunicacao.isEmpty() ? zdb::Value() : zdb::Value(comunicacao));
        q.ParamByName(QStringLiteral("porta")).SetAsFloat(portaTcp);
        q.ExecSQL();
    }
    // The station in production with a product on the scale's screen.
    TF_ImpressaoEtiquetas* produz() {
        testsupport::MessageLog log;
        TF_ImpressaoEtiquetas* f = abreEstacao(1);
        f->B_ProducaoClick();
        f->Label5->setText(QStringLiteral("PICANHA BOVINA RESFRIADA"));
        f->estado.detalhesProdutoAbertos = true;
        return f;
    }
    // The line reads its weights from a file another program writes (the database names the file; the
    // installation, its folder).
    void arquivoBalanca(const QString& nome) {
        zdb::Query q(&ownerDatabase());
        q.SetSQL(QStringLiteral("UPDATE zorva.config_zorva SET arquivo_balanca = :a"));
        q.ParamByName(QStringLiteral("a")).SetAsString(nome);
        q.ExecSQL();
    }
    // Writes a weight as the other program does, and waits until the station took it.
    static bool escreveLeitura(const QString& arquivo, const QByteArray& linha) {
        {
            QFile w(arquivo + QStringLiteral(".novo"));
            if (!w.open(QIODevice::WriteOnly)) return false;
            w.write(linha + "\r\n");
        }
        if (!QFile::rename(arquivo + QStringLiteral(".novo"), arquivo)) return false;
        return espera([&] { return !QFile::exists(arquivo); });
    }
    QTemporaryDir tmp_;
    QString pastaPesos_;
};

// A scale on a serial port: the weight shows; a scale that stops sending turns the lamp off and the status
// says so, within the configured time; it comes back when the scale sends again. The weighing that was
// ready is disarmed at once (the confirmation off, the weights greyed as stale) and is ready again only on
// fresh readings.
TEST_P(BalancaEstacao, LiveWeightAndAScaleThatStopsSending) {
    const QString link = tmp_.filePath(QStringLiteral("balanca"));
    Simulador sim({QStringLiteral("--link"), link, QStringLiteral("--intervalo"), QStringLiteral("20"),
                   QStringLiteral("--peso"), QStringLiteral("12.345")});
    ASSERT_TRUE(sim.linha().startsWith(QStringLiteral("pty "))) << qPrintable(sim.linha());
    qputenv("ZORVA_DEVICES_COM9", link.toLocal8Bit());
    balanca();
    TF_ImpressaoEtiquetas* f = produz();
    ASSERT_TRUE(f->Balancas().PortaBalancaAberta());
    EXPECT_TRUE(espera([&] { return f->lblPesoLiq->text().contains(QStringLiteral("12.345")); }))
        << qPrintable(f->lblPesoLiq->text());
    EXPECT_TRUE(espera([&] {
        return f->lblStatusBalanca->text() == QStringLiteral("Balança: COM9 conectada");
    })) << qPrintable(f->lblStatusBalanca->text());
    EXPECT_EQ(f->LampadaBalanca->Cor(), QColor(46, 204, 64));
    ASSERT_TRUE(espera([&] { return armada(f); })) << "a box on the scale at production start is weighed";
    EXPECT_TRUE(f->lblPesoLiq->isEnabled());
    sim.Pausa(true);
    EXPECT_TRUE(espera([&] {
        return f->lblStatusBalanca->text() == QStringLiteral("Balança: COM9 sem leitura");
    })) << qPrintable(f->lblStatusBalanca->text());
    EXPECT_EQ(f->LampadaBalanca->Cor(), QColor(229, 57, 53));
    EXPECT_TRUE(espera([&] { return desarmada(f); })) << "a frozen weight is never confirmed";
    EXPECT_FALSE(f->lblPesoBruto->isEnabled()) << "the weights shown are stale";
    EXPECT_FALSE(f->lblPesoLiq->isEnabled());
    EXPECT_TRUE(f->Balancas().PesosDesatualizados());
    sim.Pausa(false);
    EXPECT_TRUE(espera([&] {
        return f->lblStatusBalanca->text() == QStringLiteral("Balança: COM9 conectada");
    })) << qPrintable(f->lblStatusBalanca->text());
    EXPECT_EQ(f->LampadaBalanca->Cor(), QColor(46, 204, 64));
    EXPECT_TRUE(espera([&] { return armada(f) && f->lblPesoLiq->isEnabled(); })) << "fresh readings";
    EXPECT_FALSE(f->Balancas().PesosDesatualizados());
}

// The scale's serial port closes under the station (the scale switched off, its cable pulled: here the
// simulator's pseudo-terminal goes away): the weighing is disarmed at once, long before the scale would
// count as silent, and when the port is back (a new terminal behind the same name) the station reads it
// again by itself.
TEST_P(BalancaEstacao, ASerialScaleWhosePortClosesDisarmsAtOnceAndIsReadAgainWhenItComesBack) {
    qputenv("ZORVA_DEVICES_SCALE_SILENCE_MS", "60000");
    auto sim = simuladorSerial(QStringLiteral("COM9"), {QStringLiteral("--comandos"),
                                                        QStringLiteral("--peso"), QStringLiteral("12.345")});
    item(501, 1, QStringLiteral("COM9"));
    configuraEstacao(QStringLiteral("LPT1"), 0);
    TF_ImpressaoEtiquetas* f = produz();
    ASSERT_TRUE(espera([&] { return armada(f) && f->lblPesoBruto->text() == u"12.345"; }));
    ASSERT_TRUE(sim->Comanda(QStringLiteral("cai:1500,estavel:7.5:1")));
    EXPECT_TRUE(espera([&] { return desarmada(f); }, 5000)) << "disarmed when the port closed";
    EXPECT_FALSE(f->lblPesoLiq->isEnabled());
    EXPECT_TRUE(espera([&] { return f->lblStatusBalanca->text() != kConectadaCom9; }, 5000));
    const QString depois = sim->ProximaLinha();
    ASSERT_TRUE(depois.startsWith(QStringLiteral("pty "))) << qPrintable(depois);
    EXPECT_TRUE(espera([&] { return f->lblStatusBalanca->text() == kConectadaCom9; }, 20000))
        << qPrintable(f->lblStatusBalanca->text());
    EXPECT_TRUE(espera([&] { return armada(f) && f->lblPesoBruto->text() == u"7.500"; }))
        << qPrintable(f->lblPesoBruto->text());
    EXPECT_TRUE(f->lblPesoLiq->isEnabled());
}

// A network scale that drops: the weighing is disarmed at once, not after the silence time.
TEST_P(BalancaEstacao, ANetworkScaleThatDropsDisarmsAtOnce) {
    qputenv("ZORVA_DEVICES_SCALE_SILENCE_MS", "60000");
    auto sim = simuladorRede({QStringLiteral("--peso"), QStringLiteral("8.5")});
    configuraEstacao(QStringLiteral("LPT1"), 0);
    item(501, 1, QString(), sim->porta());
    TF_ImpressaoEtiquetas* f = produz();
    ASSERT_TRUE(espera([&] { return armada(f) && f->lblPesoBruto->text() == u"8.500"; }))
        << qPrintable(f->lblPesoBruto->text());
    sim.reset();
    EXPECT_TRUE(espera([&] { return desarmada(f); }, 5000));
    EXPECT_TRUE(f->Balancas().PesosDesatualizados());
}

// A network scale that is killed and started again is called again without the operator.
TEST_P(BalancaEstacao, ANetworkScaleThatGoesAwayIsReconnected) {
    auto sim = std::make_unique<Simulador>(QStringList{QStringLiteral("--tcp"), QStringLiteral("0"),
                                                       QStringLiteral("--intervalo"), QStringLiteral("20"),
                                                       QStringLiteral("--peso"), QStringLiteral("8.5")});
    ASSERT_TRUE(sim->linha().startsWith(QStringLiteral("listening on"))) << qPrintable(sim->linha());
    const quint16 porta = sim->porta();
    balanca(QStringLiteral("I"), porta);
    TF_ImpressaoEtiquetas* f = produz();
    const QString conectada = QStringLiteral("Balança: 127.0.0.1:%1 conectada").arg(porta);
    EXPECT_TRUE(espera([&] { return f->lblStatusBalanca->text() == conectada; }))
        << qPrintable(f->lblStatusBalanca->text());
    sim.reset();
    EXPECT_TRUE(espera([&] { return f->lblStatusBalanca->text() != conectada; }))
        << "the operator sees the scale gone";
    EXPECT_EQ(f->LampadaBalanca->Cor(), QColor(229, 57, 53));
    sim = std::make_unique<Simulador>(QStringList{QStringLiteral("--tcp"), QString::number(porta),
                                                  QStringLiteral("--intervalo"), QStringLiteral("20"),
                                                  QStringLiteral("--peso"), QStringLiteral("8.5")});
    ASSERT_TRUE(sim->linha().startsWith(QStringLiteral("listening on"))) << qPrintable(sim->linha());
    EXPECT_TRUE(espera([&] { return f->lblStatusBalanca->text() == conectada; }, 30000))
        << qPrintable(f->lblStatusBalanca->text());
    EXPECT_TRUE(espera([&] { return !f->Balancas().Silenciosa(); })) << "frames flow again";
}

// The weight file another program writes: read while the weighing switch is on; three equal readings make
// the weighing ready.
TEST_P(BalancaEstacao, TheWeightFileWhileTheSwitchIsOn) {
    // The database keeps the name the line's other program was given; the file is in the installation's
    // folder.
    arquivoBalanca(QStringLiteral("C:\\BALANCA\\peso.txt"));
    const QString arquivo = QDir(pastaPesos_).filePath(QStringLiteral("peso.txt"));
    configuraEstacao(QStringLiteral("LPT1"), 0);
    exec(
        QStringLiteral("INSERT INTO zorva_pcp.parametro_balanca_item (id_parametro_balanca_item, "
                       "id_parametro_balanca, id_balanca, "
                       "porta, padrao, descricao) VALUES (501, 50, 3, 'COM9', 1, 'LIDER')"));
    TF_ImpressaoEtiquetas* f = produz();
    f->Edit2->setText(QStringLiteral("1001"));
    ASSERT_TRUE(f->b_Liga->isChecked()) << "production start switches the weighing on";
    ASSERT_TRUE(f->Balancas().LendoArquivo());
    auto le = [&](const char* leitura) {
        QFile w(arquivo);
        if (!w.open(QIODevice::WriteOnly)) return false;
        w.write(leitura);
        w.write("\r\n");
        w.close();
        return espera([&] { return !QFile::exists(arquivo); });  // each reading takes the file
    };
    // Switched on, the station waits for the empty scale before it takes a weight.
    ASSERT_TRUE(le("0012.340"));
    EXPECT_EQ(f->lblPesoLiq->text(), QStringLiteral("0.000"));
    ASSERT_TRUE(le("0000.000"));
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(le("0012.340"));
    EXPECT_EQ(f->lblPesoLiq->text(), QStringLiteral("12.340"));
    EXPECT_TRUE(f->BitBtn3->isEnabled()) << "three equal readings make the weighing ready";
    f->b_Liga->setChecked(false);
    EXPECT_FALSE(f->Balancas().LendoArquivo()) << "the switch off stops the reading";
}

// The operator picks another scale: the station reads it at once.
TEST_P(BalancaEstacao, PickingAnotherScale) {
    const QString link = tmp_.filePath(QStringLiteral("balanca"));
    Simulador serial({QStringLiteral("--link"), link, QStringLiteral("--intervalo"), QStringLiteral("20"),
                      QStringLiteral("--peso"), QStringLiteral("12.345")});
    Simulador rede({QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--intervalo"),
                    QStringLiteral("20"), QStringLiteral("--peso"), QStringLiteral("8.5")});
    qputenv("ZORVA_DEVICES_COM9", link.toLocal8Bit());
    balanca();
    zdb::Query q(&ownerDatabase());
    q.SetSQL(
        QStringLiteral("INSERT INTO zorva_pcp.parametro_balanca_item (id_parametro_balanca_item, "
                       "id_parametro_balanca, id_balanca, porta, padrao, "
                       "descricao, inicio_string, fim_string, caracter_estab, posicoes_estab, posicoes_peso, "
                       "tamanho_string, numero_decimais, "
                       "utiliza_estabilizacao_balanca, tamanho_buffer, comunicacao, ip, ip_porta) "
                       "VALUES (502, 50, 1, NULL, 0, 'BALANÇA 2', 2, 13, 'E', 2, 3, 7, 3, 1, 10, 'I', "
                       "'127.0.0.1', :porta)"));
    q.ParamByName(QStringLiteral("porta")).SetAsFloat(rede.porta());
    q.ExecSQL();
    TF_ImpressaoEtiquetas* f = produz();
    EXPECT_TRUE(f->cmbBalanca->isEnabled()) << "two scales to choose from";
    EXPECT_TRUE(
        espera([&] { return f->lblStatusBalanca->text() == QStringLiteral("Balança: COM9 conectada"); }));
    f->cmbBalanca->setCurrentIndex(1);
    Q_EMIT f->cmbBalanca->activated(1);
    const QString conectada = QStringLiteral("Balança: 127.0.0.1:%1 conectada").arg(rede.porta());
    EXPECT_TRUE(espera([&] { return f->lblStatusBalanca->text() == conectada; }))
        << qPrintable(f->lblStatusBalanca->text());
}

// The box taken off leaves the scale reading below its zero (the generic frame carries the sign in its
// weight field): that is an emptied scale, read with its sign. The box that was ready is not any more, and
// the next box is weighed.
TEST_P(BalancaEstacao, AScaleReadingBelowZeroIsAnEmptiedScale) {
    auto sim = simuladorSerial(QStringLiteral("COM9"), {QStringLiteral("--comandos"),
                                                        QStringLiteral("--peso"), QStringLiteral("12.34")});
    configuraEstacao(QStringLiteral("LPT1"), 0);
    item(501, 1, QStringLiteral("COM9"));
    TF_ImpressaoEtiquetas* f = produz();
    ASSERT_TRUE(espera([&] { return armada(f) && f->lblPesoBruto->text() == u"12.340"; }));
    ASSERT_TRUE(sim->Comanda(QStringLiteral("estavel:-0.5:1")));
    EXPECT_TRUE(espera([&] { return f->lblPesoBruto->text() == u"-0.500"; }))
        << qPrintable(f->lblPesoBruto->text());
    EXPECT_TRUE(desarmada(f)) << "the box is gone";
    EXPECT_TRUE(f->estado.pesagem.Nova_Pesagem);
    // Confirmed and taken off: the reading below zero arms the next weighing.
    ASSERT_TRUE(sim->Comanda(QStringLiteral("estavel:9.75:1")));
    ASSERT_TRUE(espera([&] { return armada(f) && f->lblPesoBruto->text() == u"9.750"; }));
    f->Balancas().protocolos.PesagemConfirmada();
    EXPECT_FALSE(f->estado.pesagem.Nova_Pesagem);
    ASSERT_TRUE(sim->Comanda(QStringLiteral("estavel:-0.2:1")));
    EXPECT_TRUE(espera([&] { return f->estado.pesagem.Nova_Pesagem; }));
    EXPECT_TRUE(desarmada(f));
    ASSERT_TRUE(sim->Comanda(QStringLiteral("estavel:11:1")));
    EXPECT_TRUE(espera([&] { return armada(f) && f->lblPesoBruto->text() == u"11.000"; }));
}

// One "new weighing" fact for the whole station: the scale routines read what production start and the
// product change write. A box on the scale at production start is weighed; with the line's rule that the
// product changes only with the scale emptied, a box left on the scale after the product changed is never
// confirmable as the new product until it is taken off.
TEST_P(BalancaEstacao, ProductChangeWithTheScaleZeroedWaitsForTheBoxToBeTakenOff) {
    auto sim = simuladorSerial(QStringLiteral("COM9"), {QStringLiteral("--comandos"),
                                                        QStringLiteral("--peso"), QStringLiteral("12.34")});
    configuraEstacao(QStringLiteral("LPT1"), 0);
    item(501, 1, QStringLiteral("COM9"));
    exec(QStringLiteral("UPDATE zorva_pcp.parametro_balanca SET trocar_prod_balanca_zerada = 1"));
    TF_ImpressaoEtiquetas* f = produz();
    ASSERT_TRUE(espera([&] { return armada(f); })) << "production start arms the weighing";
    // The product changes (the product field's change handler), then the new product is entered.
    f->Edit2->setText(QStringLiteral("1002"));
    EXPECT_TRUE(desarmada(f));
    EXPECT_FALSE(f->estado.pesagem.Nova_Pesagem);
    f->estado.pesagemAtiva = true;
    EXPECT_TRUE(mantem([&] { return desarmada(f); }, 2500)) << "the same box, never taken off";
    EXPECT_EQ(f->lblPesoBruto->text(), QStringLiteral("12.340")) << "still read";
    ASSERT_TRUE(sim->Comanda(QStringLiteral("vazia:3,estavel:12.34:1")));
    EXPECT_TRUE(espera([&] { return armada(f); })) << "taken off and put back";
}

// Half a frame received before a network scale dropped is never the start of a frame after it came back
// (the stream resumes in the middle of a frame): the halves would make a weight the scale never read.
TEST_P(BalancaEstacao, ANetworkScaleReconnectedMidFrameShowsNoSplicedWeight) {
    auto sim = simuladorRede({QStringLiteral("--sequencia"),
                              QStringLiteral("vazia:25,truncado:11.234:1,cai:700,resto:11.234:1,para")});
    configuraEstacao(QStringLiteral("LPT1"), 0);
    item(501, 1, QString(), sim->porta());
    TF_ImpressaoEtiquetas* f = produz();
    BalancasEstacao& b = f->Balancas();
    ASSERT_TRUE(espera([&] { return b.PortaBalancaAberta() && f->lblPesoBruto->text() == u"0.000"; }))
        << qPrintable(f->lblPesoBruto->text());
    ASSERT_TRUE(espera([&] { return !b.PortaBalancaAberta(); })) << "the line dropped";
    ASSERT_TRUE(espera([&] { return b.PortaBalancaAberta(); }, 20000)) << "and came back";
    EXPECT_TRUE(mantem([&] { return f->lblPesoBruto->text() == u"0.000" && !f->BitBtn3->isEnabled(); }, 1500))
        << qPrintable(f->lblPesoBruto->text());
}

// A burst of frames in one read of a network scale: all are read, and the screen shows the newest at once
// (not one frame per read, lagging behind for good).
TEST_P(BalancaEstacao, ANetworkBurstShowsTheNewestWeight) {
    auto sim = simuladorRede({QStringLiteral("--sequencia"), QStringLiteral("vazia:10,rajada:8.5:200,para")});
    configuraEstacao(QStringLiteral("LPT1"), 0);
    item(501, 1, QString(), sim->porta());
    TF_ImpressaoEtiquetas* f = produz();
    EXPECT_TRUE(espera([&] { return f->lblPesoBruto->text() == u"8.500"; }))
        << qPrintable(f->lblPesoBruto->text());
    EXPECT_TRUE(armada(f)) << "the newest frame is a settled weight";
}

// The operator switches from a generic scale to a Lider scale: the packets are cut by the Lider scale's
// delimiters, so its weights show.
TEST_P(BalancaEstacao, SwitchingToAFixedProtocolScaleTakesItsDelimiters) {
    auto generica = simuladorSerial(QStringLiteral("COM9"), {QStringLiteral("--peso"), QStringLiteral("5")});
    auto lider =
        simuladorSerial(QStringLiteral("COM8"), {QStringLiteral("--protocolo"), QStringLiteral("lider"),
                                                 QStringLiteral("--peso"), QStringLiteral("12.34")});
    configuraEstacao(QStringLiteral("LPT1"), 0);
    item(501, 1, QStringLiteral("COM9"));
    item(502, 3, QStringLiteral("COM8"), 0, 0);
    TF_ImpressaoEtiquetas* f = produz();
    ASSERT_TRUE(espera([&] { return f->lblPesoBruto->text() == u"5.000"; }));
    f->cmbBalanca->setCurrentIndex(1);
    Q_EMIT f->cmbBalanca->activated(1);
    EXPECT_TRUE(espera([&] { return f->lblPesoBruto->text() == u"012.340"; }))
        << qPrintable(f->lblPesoBruto->text());
    EXPECT_TRUE(espera([&] {
        return f->lblStatusBalanca->text() == QStringLiteral("Balança: COM8 conectada");
    })) << qPrintable(f->lblStatusBalanca->text());
    EXPECT_TRUE(espera([&] { return armada(f); })) << "four equal Lider readings";
}

// The operator switches scales: what the scale before showed and counted is gone (its net weight and its
// readings); the new scale's first reading is one reading, not the second of a pair.
TEST_P(BalancaEstacao, SwitchingScalesForgetsTheOldScalesWeightAndReadings) {
    auto a = simuladorSerial(QStringLiteral("COM9"), {QStringLiteral("--protocolo"), QStringLiteral("toledo"),
                                                      QStringLiteral("--peso"), QStringLiteral("12.34")});
    auto b = simuladorSerial(QStringLiteral("COM8"), {QStringLiteral("--protocolo"), QStringLiteral("toledo"),
                                                      QStringLiteral("--sequencia"),
                                                      QStringLiteral("silencio:1500,estavel:12.34:1,para")});
    configuraEstacao(QStringLiteral("LPT1"), 0);
    item(501, 2, QStringLiteral("COM9"));
    item(502, 2, QStringLiteral("COM8"), 0, 0);
    TF_ImpressaoEtiquetas* f = produz();
    ASSERT_TRUE(espera([&] { return armada(f) && f->lblPesoLiq->text() == u"12.340"; }))
        << qPrintable(f->lblPesoLiq->text());
    f->cmbBalanca->setCurrentIndex(1);
    Q_EMIT f->cmbBalanca->activated(1);
    EXPECT_EQ(f->lblPesoLiq->text(), QStringLiteral("0.000")) << "no net weight of the other scale";
    EXPECT_EQ(f->estado.Peso_Gravar, Peso());
    EXPECT_TRUE(desarmada(f));
    ASSERT_TRUE(espera([&] { return f->lblPesoBruto->text() == u"12.340"; })) << "the new scale's one frame";
    EXPECT_TRUE(mantem([&] { return desarmada(f); }, 1000)) << "one reading of the new scale is not two";
}

// The weight file another program writes: a right-aligned weight with its unit is read where the model
// says (its blanks kept); the station takes away only the file it has just read as a weight.
TEST_P(BalancaEstacao, TheWeightFileRightAlignedWithAUnit) {
    arquivoBalanca(QStringLiteral("peso.txt"));
    const QString arquivo = QDir(pastaPesos_).filePath(QStringLiteral("peso.txt"));
    configuraEstacao(QStringLiteral("LPT1"), 0);
    exec(QStringLiteral(
        "INSERT INTO zorva_pcp.parametro_balanca_item (id_parametro_balanca_item, id_parametro_balanca, "
        "id_balanca, porta, padrao, descricao) VALUES (501, 50, 3, 'COM9', 1, 'LIDER')"));
    TF_ImpressaoEtiquetas* f = produz();
    f->Edit2->setText(QStringLiteral("1001"));
    ASSERT_TRUE(f->Balancas().LendoArquivo());
    ASSERT_TRUE(escreveLeitura(arquivo, "    0.00 KG"));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(escreveLeitura(arquivo, "   12.34 KG"));
    EXPECT_EQ(f->lblPesoBruto->text(), QStringLiteral("12.340"));
    EXPECT_TRUE(armada(f));
    // Not a weight (the other program half-way through writing it): left for the next reading.
    {
        QFile w(arquivo);
        ASSERT_TRUE(w.open(QIODevice::WriteOnly));
        w.write("PESANDO\r\n");
    }
    EXPECT_TRUE(mantem([&] { return QFile::exists(arquivo); }, 1500));
    EXPECT_EQ(f->lblPesoBruto->text(), QStringLiteral("12.340"));
}

// The weight file's name comes from the database, its folder from the installation: a name that points
// anywhere else never makes the station delete that file.
TEST_P(BalancaEstacao, TheWeightFileSettingCannotMakeTheStationDeleteAnyOtherFile) {
    QDir().mkpath(tmp_.filePath(QStringLiteral("outra")));
    const QString alheio = tmp_.filePath(QStringLiteral("outra/importante.txt"));
    for (const QString& f : {alheio, QDir(pastaPesos_).filePath(QStringLiteral("importante.txt"))}) {
        QFile w(f);
        ASSERT_TRUE(w.open(QIODevice::WriteOnly));
        w.write("0012.340\r\n");
    }
    arquivoBalanca(alheio);
    configuraEstacao(QStringLiteral("LPT1"), 0);
    exec(QStringLiteral(
        "INSERT INTO zorva_pcp.parametro_balanca_item (id_parametro_balanca_item, id_parametro_balanca, "
        "id_balanca, porta, padrao, descricao) VALUES (501, 50, 3, 'COM9', 1, 'LIDER')"));
    TF_ImpressaoEtiquetas* f = produz();
    f->Edit2->setText(QStringLiteral("1001"));
    ASSERT_TRUE(f->Balancas().LendoArquivo());
    // The weight in the installation's folder is read (and taken); the file elsewhere is untouched.
    EXPECT_TRUE(
        espera([&] { return !QFile::exists(QDir(pastaPesos_).filePath(QStringLiteral("importante.txt"))); }));
    EXPECT_TRUE(mantem([&] { return QFile::exists(alheio); }, 1500));
    f->b_Liga->setChecked(false);
    f->b_Liga->setChecked(true);
    EXPECT_TRUE(QFile::exists(alheio)) << "nor when the switch is turned on";
    // Nor through a link planted in the folder.
    const QString vitima = tmp_.filePath(QStringLiteral("outra/vitima.txt"));
    {
        QFile w(vitima);
        ASSERT_TRUE(w.open(QIODevice::WriteOnly));
        w.write("0012.340\r\n");
    }
    ASSERT_TRUE(QFile::link(vitima, QDir(pastaPesos_).filePath(QStringLiteral("importante.txt"))));
    EXPECT_TRUE(mantem([&] { return QFile::exists(vitima); }, 1500));
}

// The weight file while the product's tare cannot be had (a negative tare): no weight is taken, the
// station says so once and goes on (no exception out of the timer, no crash); once the product changes, the
// weights are read again.
TEST_P(BalancaEstacao, TheWeightFileWithAnInvalidTareTakesNoWeightAndKeepsTheStationUp) {
    arquivoBalanca(QStringLiteral("peso.txt"));
    const QString arquivo = QDir(pastaPesos_).filePath(QStringLiteral("peso.txt"));
    configuraEstacao(QStringLiteral("LPT1"), 0);
    exec(QStringLiteral(
        "INSERT INTO zorva_pcp.parametro_balanca_item (id_parametro_balanca_item, id_parametro_balanca, "
        "id_balanca, porta, padrao, descricao) VALUES (501, 50, 3, 'COM9', 1, 'LIDER')"));
    TF_ImpressaoEtiquetas* f = produz();
    testsupport::MessageLog log;
    f->Edit2->setText(QStringLiteral("1001"));
    f->estado.vTaraTotalRecipiente = Peso::Kg(-5);  // the container's tare makes the box's tare negative
    ASSERT_TRUE(f->Balancas().LendoArquivo());
    {
        QFile w(arquivo);
        ASSERT_TRUE(w.open(QIODevice::WriteOnly));
        w.write("0012.340\r\n");
    }
    EXPECT_TRUE(espera([&] { return !log.shown.empty(); }));
    EXPECT_TRUE(mantem([&] { return QFile::exists(arquivo) && desarmada(f); }, 2000)) << "no weight taken";
    ASSERT_EQ(log.shown.size(), 1u) << "said once";
    EXPECT_EQ(log.shown[0].text, RegrasProduto::MensagemTaraNegativa());
    EXPECT_NE(f->lblPesoBruto->text(), QStringLiteral("12.340"));
    // Another product, a tare again.
    f->estado.vTaraTotalRecipiente = Peso();
    f->Edit2->setText(QStringLiteral("1003"));
    f->estado.pesagemAtiva = true;
    EXPECT_TRUE(espera([&] { return !QFile::exists(arquivo); }));
    EXPECT_EQ(f->lblPesoBruto->text(), QStringLiteral("0.000"))
        << "switched on: a weight counts once the scale was emptied";
}

INSTANTIATE_BOTH_BACKENDS(BalancaEstacao);

// A serial bar-code reader that pads its codes with null characters: the code is still read whole. A code of
// no product is said on the screen (after the reader's handler, never inside it) and switches the weighing
// off; a known one enters its product.
TEST_P(BalancaEstacao, TheSerialReaderDropsNullsAndAnUnknownCodeSwitchesTheWeighingOff) {
    int mestre = -1, escravo = -1;
    char nome[256] = {};
    termios raw{};
    cfmakeraw(&raw);
    ASSERT_EQ(openpty(&mestre, &escravo, nome, &raw, nullptr), 0);
    const auto fecha = qScopeGuard([&] {
        ::close(mestre);
        ::close(escravo);
        qunsetenv("ZORVA_DEVICES_COM8");
    });
    qputenv("ZORVA_DEVICES_COM8", nome);
    balanca();
    {
        zdb::Query q(&ownerDatabase());
        q.SetSQL(
            QStringLiteral("UPDATE zorva_pcp.parametro_balanca SET tipo_leitor = 'S', porta_leitor = 'COM8', "
                           "string_fim_leitor = :fim, bits_segundos_leitor = 9600, bits_dados_leitor = 8, "
                           "bits_parada_leitor = 1 WHERE id_parametro_balanca = 50"));
        q.ParamByName(QStringLiteral("fim")).SetAsString(QStringLiteral("\r"));
        q.ExecSQL();
    }
    exec(
        QStringLiteral("UPDATE zorva_pcp.linha_producao SET localiza_op_said_prod_codbarra = 0, "
                       "identifica_produto_produzir = 'B'"));
    TF_ImpressaoEtiquetas* f = produz();
    ASSERT_TRUE(f->Balancas().PortaLeitorAberta());
    ASSERT_TRUE(f->b_Liga->isChecked());
    // The station's notices are answered as an operator would, their texts kept.
    QStringList avisos;
    QTimer operador;
    QObject::connect(&operador, &QTimer::timeout, [&] {
        if (auto* m = qobject_cast<TF_ImpressaoEtiquetasMensagem*>(QApplication::activeModalWidget())) {
            avisos << m->Panel1->text();
            m->accept();
        }
    });
    operador.start(20);
    const QByteArray desconhecido(
        "\0"
        "7891234599990"
        "\0\r",
        16);
    ASSERT_EQ(::write(mestre, desconhecido.constData(), desconhecido.size()), desconhecido.size());
    EXPECT_TRUE(espera([&] { return !avisos.isEmpty(); }));
    EXPECT_EQ(avisos.value(0),
              QStringLiteral("Produto não localizado. Verifique o código GTIN-13 informado."));
    EXPECT_FALSE(f->b_Liga->isChecked()) << "an unknown code switches the weighing off";
    EXPECT_TRUE(f->Edit2->text().isEmpty());
    // What the reader sends while its code is handled is dropped with the port's buffers: the next code
    // comes once the notice is answered.
    EXPECT_TRUE(espera([&] { return QApplication::activeModalWidget() == nullptr; }));
    QTest::qWait(100);
    const QByteArray conhecido(
        "78912345\0"
        "00021\r",
        15);
    ASSERT_EQ(::write(mestre, conhecido.constData(), conhecido.size()), conhecido.size());
    EXPECT_TRUE(espera([&] { return f->Edit2->text() == QStringLiteral("1002"); }))
        << qPrintable(f->Edit2->text());
    EXPECT_EQ(avisos.size(), 1) << qPrintable(avisos.join(u'|'));
}
