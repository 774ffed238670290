// The station with a scale: the scale simulator on a pseudo-terminal and on TCP, live weights on the
// screen, a scale that stops sending, a network scale that goes away and comes back.

#include "EstacaoFixture.h"

#include "U_ImpressaoEtiquetasMensagem.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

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

}  // namespace

class BalancaEstacao : public EstacaoFixture {
protected:
    void SetUp() override {
        EstacaoFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        qputenv("ZORVA_DEVICES_SCALE_SILENCE_MS", "400");
        qputenv("TMPDIR", tmp_.path().toLocal8Bit());
    }
    void TearDown() override {
        qunsetenv("ZORVA_DEVICES_SCALE_SILENCE_MS");
        qunsetenv("ZORVA_DEVICES_COM9");
        EstacaoFixture::TearDown();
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
    QTemporaryDir tmp_;
};

// A scale on a serial port: the weight shows; a scale that stops sending turns the lamp off and the status
// says so, within the configured time; it comes back when the scale sends again.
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
    sim.Pausa(true);
    EXPECT_TRUE(espera([&] {
        return f->lblStatusBalanca->text() == QStringLiteral("Balança: COM9 sem leitura");
    })) << qPrintable(f->lblStatusBalanca->text());
    EXPECT_EQ(f->LampadaBalanca->Cor(), QColor(229, 57, 53));
    sim.Pausa(false);
    EXPECT_TRUE(espera([&] {
        return f->lblStatusBalanca->text() == QStringLiteral("Balança: COM9 conectada");
    })) << qPrintable(f->lblStatusBalanca->text());
    EXPECT_EQ(f->LampadaBalanca->Cor(), QColor(46, 204, 64));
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
    const QString arquivo = tmp_.filePath(QStringLiteral("peso.txt"));
    {
        zdb::Query q(&ownerDatabase());
        q.SetSQL(QStringLiteral("UPDATE zorva.config_zorva SET arquivo_balanca = :a"));
        q.ParamByName(QStringLiteral("a")).SetAsString(arquivo);
        q.ExecSQL();
    }
    configuraEstacao(QStringLiteral("LPT1"), 0);
    exec(QStringLiteral("INSERT INTO zorva_pcp.parametro_balanca_item (id_parametro_balanca_item, id_parametro_balanca, id_balanca, "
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
    Simulador serial({QStringLiteral("--link"), link, QStringLiteral("--intervalo"), QStringLiteral("20"), QStringLiteral("--peso"),
                      QStringLiteral("12.345")});
    Simulador rede({QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--intervalo"), QStringLiteral("20"),
                    QStringLiteral("--peso"), QStringLiteral("8.5")});
    qputenv("ZORVA_DEVICES_COM9", link.toLocal8Bit());
    balanca();
    zdb::Query q(&ownerDatabase());
    q.SetSQL(QStringLiteral(
        "INSERT INTO zorva_pcp.parametro_balanca_item (id_parametro_balanca_item, id_parametro_balanca, id_balanca, porta, padrao, "
        "descricao, inicio_string, fim_string, caracter_estab, posicoes_estab, posicoes_peso, tamanho_string, numero_decimais, "
        "utiliza_estabilizacao_balanca, tamanho_buffer, comunicacao, ip, ip_porta) "
        "VALUES (502, 50, 1, NULL, 0, 'BALANÇA 2', 2, 13, 'E', 2, 3, 7, 3, 1, 10, 'I', '127.0.0.1', :porta)"));
    q.ParamByName(QStringLiteral("porta")).SetAsFloat(rede.porta());
    q.ExecSQL();
    TF_ImpressaoEtiquetas* f = produz();
    EXPECT_TRUE(f->cmbBalanca->isEnabled()) << "two scales to choose from";
    EXPECT_TRUE(espera([&] { return f->lblStatusBalanca->text() == QStringLiteral("Balança: COM9 conectada"); }));
    f->cmbBalanca->setCurrentIndex(1);
    Q_EMIT f->cmbBalanca->activated(1);
    const QString conectada = QStringLiteral("Balança: 127.0.0.1:%1 conectada").arg(rede.porta());
    EXPECT_TRUE(espera([&] { return f->lblStatusBalanca->text() == conectada; })) << qPrintable(f->lblStatusBalanca->text());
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
        q.SetSQL(QStringLiteral("UPDATE zorva_pcp.parametro_balanca SET tipo_leitor = 'S', porta_leitor = 'COM8', "
                                "string_fim_leitor = :fim, bits_segundos_leitor = 9600, bits_dados_leitor = 8, "
                                "bits_parada_leitor = 1 WHERE id_parametro_balanca = 50"));
        q.ParamByName(QStringLiteral("fim")).SetAsString(QStringLiteral("\r"));
        q.ExecSQL();
    }
    exec(QStringLiteral("UPDATE zorva_pcp.linha_producao SET localiza_op_said_prod_codbarra = 0, "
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
    const QByteArray desconhecido("\0" "7891234599990" "\0\r", 16);
    ASSERT_EQ(::write(mestre, desconhecido.constData(), desconhecido.size()), desconhecido.size());
    EXPECT_TRUE(espera([&] { return !avisos.isEmpty(); }));
    EXPECT_EQ(avisos.value(0), QStringLiteral("Produto não localizado. Verifique o código GTIN-13 informado."));
    EXPECT_FALSE(f->b_Liga->isChecked()) << "an unknown code switches the weighing off";
    EXPECT_TRUE(f->Edit2->text().isEmpty());
    // What the reader sends while its code is handled is dropped with the port's buffers: the next code
    // comes once the notice is answered.
    EXPECT_TRUE(espera([&] { return QApplication::activeModalWidget() == nullptr; }));
    QTest::qWait(100);
    const QByteArray conhecido("78912345\0" "00021\r", 15);
    ASSERT_EQ(::write(mestre, conhecido.constData(), conhecido.size()), conhecido.size());
    EXPECT_TRUE(espera([&] { return f->Edit2->text() == QStringLiteral("1002"); })) << qPrintable(f->Edit2->text());
    EXPECT_EQ(avisos.size(), 1) << qPrintable(avisos.join(u'|'));
}
