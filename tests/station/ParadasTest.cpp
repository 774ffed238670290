// Production stops, on both backends: the stop rows of a station (opened against the order the terminal
// worked on, one open at a time, closed once with its reason), and the real station form with the scale
// simulator and the capture printer: a station left idle stops by itself from the start of its idle period
// (the test moves the workstation's clock instead of waiting), a weighing confirmed just before the interval
// starts it again, the stop screen does not close without a reason and keeps the operator's choice when its
// lists are read again, a stop left open is shown again at the next start and taken over by the operator now
// there, F12 stops the line on request, and the logoff closes the stop and the station in order.

#include "CaixasFixture.h"

#include "RegrasParada.h"
#include "U_ControleParadaProducao.h"

#include <QPushButton>

using caixas::Modais;
using caixas::tecla;
using RegrasParada::ControleParadas;
using RegrasParada::TPrograma;
using testsupport::MessageLog;
using zdb::Value;

// Reads a null, zero or negative idle time as the default of 30000 ms, and any other value as
// minutes times 60000 (5 minutes give 300000 ms). The stopwatch text is hours, minutes and seconds
// from a count of seconds.
TEST(RegrasParada, TheIdleIntervalAndTheStopwatchText) {
    struct Intervalo {
        Value minutos;
        qint64 ms;
    };
    // The three cases with no usable minutes (null, 0.0 and -2.0) all expect the same 30000 ms
    // default.
    for (const Intervalo& c : std::vector<Intervalo>{{Value(), 30000},
                                                     {Value(0.0), 30000},
                                                     {Value(-2.0), 30000},
                                                     {Value(1.0), 60000},
                                                     {Value(5.0), 300000}})
        EXPECT_EQ(RegrasParada::IntervaloOciosoMs(c.minutos), c.ms) << c.minutos.toString().toStdString();
    struct Cronometro {
        qint64 segundos;
        const char* texto;
    };
    // 3661 s is 1 h 1 min 1 s, so "01:01:01". 90000 s is 25 h, and the hours do not wrap at a day.
    // A negative count reads as zero.
    for (const Cronometro& c : std::vector<Cronometro>{
             {0, "00:00:00"}, {30, "00:00:30"}, {3661, "01:01:01"}, {90000, "25:00:00"}, {-5, "00:00:00"}})
        EXPECT_EQ(RegrasParada::Cronometro(c.segundos), QString::fromLatin1(c.texto)) << c.segundos;
}

// Runs the stop tests on the station fixture. Tests that need exact times hold both clocks through
// `Relogio`, which reads `agora_` and `servidor_`, and move them with `avanca` instead of waiting.
class Paradas : public CaixasFixture {
protected:
    // The logoff test installs an application-ending hook whose lambda refers to that test's
    // local. Clearing it here keeps it from outliving the test.
    void TearDown() override {
        TF_ControleParadaProducao::DefineEncerramentoAplicacao({});
        CaixasFixture::TearDown();
    }
    // The company records stops, with its idle time in minutes (null: the default half minute).
    void ligaParadas(const Value& minutos = Value()) {
        // A null value is written as SQL NULL, which is what the code under test reads as the
        // default half minute. Otherwise the value's own text is used as the minutes.
        exec(QStringLiteral("UPDATE zorva_pcp.parametros SET utiliza_controle_paradas = 1, "
                            "tempo_ocioso_ctrl_paradas = %1 WHERE codigo_empresa = 1")
                 .arg(minutos.isNull() ? QStringLiteral("NULL") : minutos.toString()));
    }
    // The workstation's and the server's clocks, held by the test from now (whole seconds).
    void seguraRelogios() {
        // Milliseconds are dropped, so times stored from the held clock and the texts built from
        // `agora_` and `servidor_` agree to the second.
        const QDateTime agora = QDateTime::currentDateTime();
        agora_ =
            QDateTime(agora.date(), QTime(agora.time().hour(), agora.time().minute(), agora.time().second()));
        // The server clock is taken on its own and held apart from the workstation's. `avanca`
        // moves both by the same amount, so the gap between them stays fixed.
        const QDateTime s = DataServidor();
        servidor_ = QDateTime(s.date(), QTime(s.time().hour(), s.time().minute(), s.time().second()));
        Relogio::Define([this] { return agora_; });
        Relogio::DefineServidor([this] { return servidor_; });
    }
    // Only the held values change here. The monitor sees the new time on its next tick, so callers
    // wait (`qWait` or `espera`) after advancing.
    void avanca(qint64 ms) {
        agora_ = agora_.addMSecs(ms);
        servidor_ = servidor_.addMSecs(ms);
    }
    // The station's stops: "start|end|reason|operator|order|line|origin" each, oldest first.
    QStringList paradas() {
        // Rows are ordered by id, so "oldest first" means in the order they were inserted. Only
        // this station's rows count.
        zdb::Query q(&DataModule_Library->Database1);
        q.SetSQL(QStringLiteral(
            "SELECT data_hora_inicio, data_hora_final, id_categoria_parada_motivo, operador, id_tabela_pcp,"
            "       id_linha_producao, origem_parada FROM zorva_pcp.controle_parada_producao"
            " WHERE estacao_trabalho = :e ORDER BY id_controle_parada_producao"));
        q.ParamByName(QStringLiteral("e")).SetAsString(NomeEstacao());
        q.Open();
        QStringList r;
        // A null start or end prints as "-". The text format matches `texto`, so expected rows can
        // be built from the held clock.
        auto data = [](const zdb::Field& f) {
            return f.IsNull() ? QStringLiteral("-")
                              : f.AsDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        };
        // The reason column also prints "-" when null. The operator, order, line and origin
        // columns are taken as text.
        for (; !q.Eof(); q.Next())
            r << QStringList{data(q.Fields(0)),
                             data(q.Fields(1)),
                             q.Fields(2).IsNull() ? QStringLiteral("-") : q.Fields(2).AsString(),
                             q.Fields(3).AsString(),
                             q.Fields(4).AsString(),
                             q.Fields(5).AsString(),
                             q.Fields(6).AsString()}
                     .join(u'|');
        return r;
    }
    static QString texto(const QDateTime& d) { return d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }
    // A tile of the stop screen by its text.
    static QPushButton* bloco(QWidget* tela, const char* nome, const QString& descricao) {
        // Several tiles share one object name, so the text picks the tile. When nothing matches,
        // the test gets a failure and the caller gets null.
        for (QPushButton* b : tela->findChildren<QPushButton*>(QString::fromLatin1(nome)))
            if (b->text() == descricao) return b;
        ADD_FAILURE() << "no tile " << descricao.toStdString();
        return nullptr;
    }
    // Returns null, after recording a failure, when the modal shown is some other window.
    static TF_ControleParadaProducao* tela(QWidget* w) {
        auto* t = qobject_cast<TF_ControleParadaProducao*>(w);
        if (!t) ADD_FAILURE() << "not the stop screen: " << w->objectName().toStdString();
        return t;
    }
    // A stop screen that would not close fails the test and is closed anyway (a reason chosen, or put away),
    // so that the test cannot hang inside it.
    static void garanteFechada(TF_ControleParadaProducao* t) {
        // A screen that already closed by itself is the passing case.
        if (!t->isVisible()) return;
        ADD_FAILURE() << "the stop screen stayed open";
        // The monitor is stopped first. The qualified call is not virtual, so the screen is closed
        // through `QDialog` itself even where its own handling would refuse to close without a
        // reason.
        t->Monitor().Para();
        static_cast<QDialog*>(t)->QDialog::done(QDialog::Rejected);
    }
    // While it lives, a stop screen that opens fails the test and is closed (the test does not hang in it).
    class SemParada final {
    public:
        // Every 20 ms the active modal window is checked. The closing is queued with the screen as
        // its context, so it is dropped if the screen goes away first.
        SemParada() {
            QObject::connect(&t_, &QTimer::timeout, [] {
                if (auto* p = qobject_cast<TF_ControleParadaProducao*>(QApplication::activeModalWidget())) {
                    ADD_FAILURE() << "a stop opened";
                    QTimer::singleShot(0, p, [p] { garanteFechada(p); });
                }
            });
            t_.start(20);
        }

    private:
        // Being a member, the timer stops when the guard leaves scope, which ends the check.
        QTimer t_;
    };
    // Closes the stop screen as the operator does: the reason's category, the reason, "Voltar".
    static Modais::Acao fechaCom(const QString& categoria, const QString& motivo) {
        // The strings are captured by value, so the action can be stored in `Modais` and run
        // later. A tile that is missing was already failed by `bloco`, and its click is skipped.
        return [categoria, motivo](QWidget* w) {
            TF_ControleParadaProducao* t = tela(w);
            if (!t) return;
            if (QPushButton* c = bloco(t, "lblDescricaoCategoriaParada", categoria))
                QTest::mouseClick(c, Qt::LeftButton);
            if (QPushButton* m = bloco(t, "lblDescricaoMotivo", motivo)) QTest::mouseClick(m, Qt::LeftButton);
            QTest::mouseClick(t->SpeedButton1, Qt::LeftButton);
            garanteFechada(t);
        };
    }
    // The id of a reason by its description.
    double motivo(const QString& descricao) {
        // Gives the id that the stop rows hold in their reason column, so expected rows can be
        // written by reason name.
        return valor(
                   QStringLiteral("SELECT id_categoria_parada_motivo FROM zorva_pcp.categoria_parada_motivo "
                                  "WHERE descricao = '%1'")
                       .arg(descricao))
            .toDouble();
    }
    // The order of the station's last box.
    QString ordemDaUltimaCaixa() {
        // Takes the last box of the whole table by id, not only this terminal's, and returns the
        // order that box was produced on.
        return valor(
                   QStringLiteral("SELECT id_tabela_pcp FROM zorva_pcp.lote_entrada WHERE id_lote_entrada = "
                                  "(SELECT max(id_lote_entrada) FROM zorva_pcp.lote_entrada)"))
            .toString();
    }

    // Read by the clock lambdas set in `seguraRelogios`, and changed only by `seguraRelogios` and
    // `avanca`.
    QDateTime agora_;
    QDateTime servidor_;
};

// ---- the stop rows
// ------------------------------------------------------------------------------------------------------

TEST_P(Paradas, TheOrderAStopIsRecordedAgainst) {
    // A fixed day, independent of the real clock. The boxes below are dated relative to it.
    const QDate hoje = QDate(2026, 12, 16);
    exec(QStringLiteral(
        "INSERT INTO zorva_pcp.tabela_pcp (id_tabela_pcp, id_linha_producao, descricao, situacao, "
        "data_encerramento) VALUES (900, 1, 'HOJE', 'A', NULL), (901, 1, 'ENCERRADA', 'A', '2026-12-16 "
        "08:00:00'), "
        "(902, 1, 'ONTEM', 'A', NULL), (903, 2, 'OUTRA LINHA', 'A', NULL)"));
    // Boxes: today at this terminal on 900 (and on the closed 901), yesterday on 902, today on line 2 and at
    // another terminal.
    exec(QStringLiteral("INSERT INTO zorva_pcp.lote_entrada (id_lote_entrada, numero_caixa, data_producao, "
                        "id_tabela_pcp, "
                        "id_linha_producao, nome_terminal) VALUES "
                        "(9001, 'P1', '2026-12-16 00:00:00', 900, 1, '%1'),"
                        "(9002, 'P2', '2026-12-16 00:00:00', 901, 1, '%1'),"
                        "(9003, 'P3', '2026-12-15 00:00:00', 902, 1, '%1'),"
                        "(9004, 'P4', '2026-12-16 00:00:00', 903, 2, '%1'),"
                        "(9005, 'P5', '2026-12-17 00:00:00', 900, 1, 'OUTRA')")
             .arg(NomeEstacao()));
    // Works directly on the library's database, without the station form.
    ControleParadas c(DataModule_Library->Database1);
    struct Caso {
        const char* oque;
        TPrograma programa;
        QString terminal;
        double linha, ordem;
        QDate dia;
        // Compared against `idTabelaPcp` of the result, with 0 standing for no order found.
        double esperada;  // 0: none
    };
    const QString eu = NomeEstacao();
    // For example, "another terminal's box" asks for terminal OUTRA on the day after, which
    // matches only box 9005, on order 900. "No box that day" asks for this terminal on that same
    // day and finds nothing, since that box is not this terminal's.
    for (const Caso& k : std::vector<Caso>{
             {"today's order of the terminal", TPrograma::SaidaProducao, eu, 1, 0, hoje, 900},
             {"the order given, whatever its day", TPrograma::SaidaProducao, eu, 1, 902, hoje, 902},
             {"a closed order given", TPrograma::SaidaProducao, eu, 1, 901, hoje, 0},
             {"another line", TPrograma::SaidaProducao, eu, 3, 0, hoje, 0},
             {"the line's own order only", TPrograma::SaidaProducao, eu, 2, 0, hoje, 903},
             {"no box that day", TPrograma::SaidaProducao, eu, 1, 0, hoje.addDays(1), 0},
             {"another terminal's box", TPrograma::SaidaProducao, QStringLiteral("OUTRA"), 1, 0,
              hoje.addDays(1), 900},
             {"the input program has no deboning weighing", TPrograma::EntradaProducao, eu, 1, 0, hoje, 0},
         }) {
        SCOPED_TRACE(k.oque);
        // A zero order means none was given, so the order is looked up from the terminal's boxes
        // of that day.
        const auto o = c.OrdemAtivaDoTerminal(k.programa, k.terminal, k.linha, k.ordem, k.dia);
        EXPECT_EQ(o ? o->idTabelaPcp : 0, k.esperada);
        // Every order found must belong to the line that was asked for.
        if (o) {
            EXPECT_EQ(o->idLinhaProducao, k.linha);
        }
    }
}

TEST_P(Paradas, AStationHasOneStopOpenClosedOnceWithItsReason) {
    configuraEstacao();
    // The scale's alias is what the stop reports as its station description, both on `Registra`
    // and when read back as open.
    exec(QStringLiteral("UPDATE zorva_pcp.parametro_balanca SET nome_alias = 'BALANÇA DA DESOSSA'"));
    ControleParadas c(DataModule_Library->Database1);
    const QString eu = NomeEstacao();
    EXPECT_FALSE(c.ParadaAberta(eu).has_value());
    // The active order is built by hand, so this test needs no boxes.
    RegrasParada::OrdemAtiva o;
    o.codigoEmpresa = 1;
    o.idLinhaProducao = 1;
    o.idTabelaPcp = 101;
    o.descricaoLinha = QStringLiteral("DESOSSA");
    const QDateTime inicio(QDate(2026, 12, 16), QTime(9, 15, 0));
    const RegrasParada::Parada p =
        c.Registra(TPrograma::SaidaProducao, eu, o, inicio, QStringLiteral("OPERADOR"), 1);
    EXPECT_EQ(p.descricaoEstacao, QStringLiteral("BALANÇA DA DESOSSA"));
    std::optional<RegrasParada::Parada> aberta = c.ParadaAberta(eu);
    ASSERT_TRUE(aberta.has_value());
    EXPECT_EQ(aberta->id, p.id);
    EXPECT_EQ(aberta->inicio, inicio);
    EXPECT_EQ(aberta->descricaoEstacao, QStringLiteral("BALANÇA DA DESOSSA"));
    // Columns are start, end, reason, operator, order, line and origin. A new stop has no end and
    // no reason, and its origin is the 1 passed to `Registra`.
    EXPECT_EQ(paradas(), QStringList{texto(inicio) + QStringLiteral("|-|-|OPERADOR|101|1|1")});
    // A second stop while one is open is refused by the database itself.
    EXPECT_THROW(
        c.Registra(TPrograma::SaidaProducao, eu, o, inicio.addSecs(60), QStringLiteral("OPERADOR"), 1),
        std::exception);
    // Takes the stop over for SUPERVISOR. The closed row then names SUPERVISOR as its operator.
    c.Adota(*aberta, QStringLiteral("SUPERVISOR"));
    const QDateTime fim = inicio.addSecs(600);
    // The first close succeeds. The second returns false and leaves the row as it was, with its
    // first end and reason 6.
    EXPECT_TRUE(c.Encerra(*aberta, QStringLiteral("SUPERVISOR"), fim, 6));
    EXPECT_FALSE(c.Encerra(*aberta, QStringLiteral("OPERADOR"), fim.addSecs(60), 7)) << "closed once";
    EXPECT_EQ(paradas(),
              QStringList{texto(inicio) + u'|' + texto(fim) + QStringLiteral("|6|SUPERVISOR|101|1|1")});
    EXPECT_FALSE(c.ParadaAberta(eu).has_value());
    // The categories and the reasons of one, by description.
    QStringList categorias;
    // The expected list fixes both the descriptions and their order.
    for (const auto& i : c.Categorias()) categorias << i.descricao;
    EXPECT_EQ(categorias, (QStringList{QStringLiteral("FALTA DE MATÉRIA-PRIMA"), QStringLiteral("MANUTENÇÃO"),
                                       QStringLiteral("PAUSA")}));
    QStringList motivos;
    // Category 3 is the one whose tile reads PAUSA, as the idle test below shows when it checks
    // `vUltimaCategoriaParadaSelecionada`.
    for (const auto& i : c.Motivos(3)) motivos << i.descricao;
    EXPECT_EQ(motivos, (QStringList{QStringLiteral("REFEIÇÃO"), QStringLiteral("TROCA DE TURNO")}));
}

// ---- the station form
// ----------------------------------------------------------------------------------------------------

TEST_P(Paradas, AnIdleStationStopsFromTheStartOfItsIdlePeriodAndTheScreenWantsAReason) {
    testsupport::CapturePrinter impressora;
    MessageLog log;
    ligaParadas();
    TF_ImpressaoEtiquetas* f = producao(impressora.address());
    ASSERT_NE(f, nullptr);
    // The stop button's panel shows only because `ligaParadas` turned stop control on.
    ASSERT_TRUE(f->pnlParar->isVisible());
    ASSERT_TRUE(produto(f, QStringLiteral("1001")));
    // A box gives the terminal an active order for today, which the stop is recorded against.
    ASSERT_FALSE(pesa(f, QStringLiteral("20.340")).isEmpty());
    const QString ordem = ordemDaUltimaCaixa();
    seguraRelogios();
    // Marks activity at the held time, so the idle period starts at the held clock's start.
    f->F_ControleParadaProducao->Monitor().Atividade();
    // 30000 ms is the default, since `ligaParadas` left the minutes null.
    EXPECT_EQ(f->F_ControleParadaProducao->Monitor().Intervalo(), 30000);
    // Just short of the interval nothing happens.
    avanca(29999);
    QTest::qWait(1000);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(paradas(), QStringList());
    QString cronometro;
    QStringList durante;
    bool semMotivoFicou = false;
    bool escolhaMantida = false;
    {
        // The action runs when the stop screen opens, and reads and drives it while it is modal.
        Modais m({[&](QWidget* w) {
            TF_ControleParadaProducao* t = tela(w);
            if (!t) return;
            // Read at opening, the stopwatch has run the 30 s since the idle start, so "00:00:30".
            cronometro = t->lblCronometro->text();
            durante = paradas();
            // The category alone does not close it.
            QTest::mouseClick(bloco(t, "lblDescricaoCategoriaParada", QStringLiteral("PAUSA")),
                              Qt::LeftButton);
            // Only the message from the reasonless attempt should be left to check.
            log.shown.clear();
            QTest::mouseClick(t->SpeedButton1, Qt::LeftButton);
            semMotivoFicou =
                t->isVisible() && log.shown.size() == 1 &&
                log.shown[0].text == QStringLiteral("ATENÇÃO! É obrigatório informar o motivo da parada!");
            // The reason chosen survives the lists being read again.
            QTest::mouseClick(bloco(t, "lblDescricaoMotivo", QStringLiteral("REFEIÇÃO")), Qt::LeftButton);
            // The lists are rebuilt while a reason is chosen. The 300 ms wait lets the press
            // effect end before the saved choice is read.
            t->AtualizaListas();
            QTest::qWait(300);  // past the press effect
            escolhaMantida =
                t->vUltimoMotivoParadaSelecioado != 0 && t->vUltimaCategoriaParadaSelecionada == 3;
            // Five seconds pass on the screen, so the stop's end is 5 s after it fired.
            avanca(5000);
            QTest::mouseClick(t->SpeedButton1, Qt::LeftButton);
            garanteFechada(t);
        }});
        // 29999 + 1 reaches the 30000 ms interval, and the monitor fires the stop.
        avanca(1);
        ASSERT_TRUE(
            caixas::espera([&] { return m.vistas.size() == 1 && !QApplication::activeModalWidget(); }));
    }
    // The stop starts where the idle period started: the server's time when it fired, less the interval.
    const QDateTime disparo = servidor_.addMSecs(-5000);
    const QDateTime inicio = disparo.addMSecs(-30000);
    EXPECT_EQ(cronometro, QStringLiteral("00:00:30"));
    EXPECT_EQ(durante,
              QStringList{texto(inicio) + QStringLiteral("|-|-|OPERADOR|") + ordem + QStringLiteral("|1|1")});
    EXPECT_TRUE(semMotivoFicou) << "no reason, no closing";
    EXPECT_TRUE(escolhaMantida);
    EXPECT_EQ(paradas(), QStringList{texto(inicio) + u'|' + texto(servidor_) + u'|' +
                                     QString::number(motivo(QStringLiteral("REFEIÇÃO"))) +
                                     QStringLiteral("|OPERADOR|") + ordem + QStringLiteral("|1|1")});
    // Once it has been closed with a reason, the screen no longer counts as shown.
    EXPECT_FALSE(f->F_ControleParadaProducao->Mostrando());
}

TEST_P(Paradas, AWeighingConfirmedJustBeforeTheIntervalStartsItAgain) {
    testsupport::CapturePrinter impressora;
    MessageLog log;
    // One minute gives a 60000 ms interval.
    ligaParadas(Value(1.0));  // a minute
    TF_ImpressaoEtiquetas* f = producao(impressora.address());
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(produto(f, QStringLiteral("1001")));
    ASSERT_FALSE(pesa(f, QStringLiteral("20.340")).isEmpty());
    seguraRelogios();
    f->F_ControleParadaProducao->Monitor().Atividade();
    EXPECT_EQ(f->F_ControleParadaProducao->Monitor().Intervalo(), 60000);
    // A second before the minute ends a box is weighed and confirmed by the scale alone (automatic weighing:
    // no key pressed, nothing clicked).
    avanca(59000);
    QTest::qWait(600);
    ASSERT_EQ(paradas(), QStringList());
    const double antes = ultimoId();
    // Turns on automatic weighing. The script then runs the scale from empty through a swing to a
    // stable 18.100 kg, which the station confirms as a box with no input.
    f->CheckBox2->setChecked(true);
    balanca_->script(QStringLiteral("vazia:3,oscilando:1.000:1,estabilizando:18.100:3,estavel:18.100:3"));
    ASSERT_TRUE(caixas::espera([&] { return ultimoId() > antes; })) << "the scale's box confirmed";
    f->CheckBox2->setChecked(false);
    // All running work of the confirmation must finish before the weighing time is taken and the
    // clocks move again.
    ASSERT_TRUE(caixas::espera([&] { return RegistroExecucoes::Ativas() == 0; }));
    balanca_->script(QStringLiteral("vazia:1"));
    // The clocks have not moved since 59000 ms, so this is when the weighing happened.
    const QDateTime pesagem = servidor_;
    // The minute since the start passes, and more: the station is not idle, it weighed.
    {
        SemParada nenhuma;
        // 61 s since the first activity, but only 2 s since the weighing, so no stop may open
        // while `nenhuma` watches.
        avanca(2000);
        QTest::qWait(1000);
        EXPECT_EQ(paradas(), QStringList()) << "the weighing started the idle period again";
    }
    // A minute after the weighing it is.
    {
        Modais m({fechaCom(QStringLiteral("MANUTENÇÃO"), QStringLiteral("LIMPEZA"))});
        // 2000 + 58000 makes 60 s since the weighing, so the stop fires, and `fechaCom` closes it
        // with its reason.
        avanca(58000);
        ASSERT_TRUE(
            caixas::espera([&] { return m.vistas.size() == 1 && !QApplication::activeModalWidget(); }));
    }
    const QStringList r = paradas();
    ASSERT_EQ(r.size(), 1);
    // The start is the weighing time, not the first activity 59 s earlier.
    EXPECT_EQ(r[0].section(u'|', 0, 0), texto(pesagem)) << "the idle period started with the weighing";
    EXPECT_EQ(r[0].section(u'|', 2, 2), QString::number(motivo(QStringLiteral("LIMPEZA"))));
}

TEST_P(Paradas, AStopLeftOpenIsShownAtTheNextStartAndTakenOverByTheOperator) {
    testsupport::CapturePrinter impressora;
    MessageLog log;
    ligaParadas();
    seguraRelogios();
    // One hour back, so the screen's stopwatch reads "01:00:00".
    const QDateTime inicio = servidor_.addSecs(-3600);
    // A stop with no end, opened by SUPERVISOR, already waiting before the station starts.
    exec(QStringLiteral("INSERT INTO zorva_pcp.controle_parada_producao (id_controle_parada_producao, "
                        "id_linha_producao, id_tabela_pcp, estacao_trabalho, data_hora_inicio, operador, "
                        "origem_parada) VALUES (77, 1, 101, '%1', '%2', 'SUPERVISOR', 1)")
             .arg(NomeEstacao(), texto(inicio)));
    QString operador, cronometro, linha;
    QStringList durante;
    TF_ImpressaoEtiquetas* f = nullptr;
    {
        Modais m({[&](QWidget* w) {
            TF_ControleParadaProducao* t = tela(w);
            if (!t) return;
            operador = t->lblOperador->text();
            cronometro = t->lblCronometro->text();
            linha = t->lblLinha->text();
            durante = paradas();
            // After reading the screen, it is closed the same way the other tests close it.
            fechaCom(QStringLiteral("FALTA DE MATÉRIA-PRIMA"), QStringLiteral("AGUARDANDO CÂMARA"))(w);
        }});
        // Starting the station shows the open stop. The action above runs during this call, which
        // is why `f` is only checked afterwards.
        f = producao(impressora.address());
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(
            caixas::espera([&] { return m.vistas.size() == 1 && !QApplication::activeModalWidget(); }));
    }
    EXPECT_EQ(operador, QStringLiteral("OPERADOR"));
    EXPECT_EQ(cronometro, QStringLiteral("01:00:00"));
    EXPECT_EQ(linha, login().Linha(QStringLiteral("DESCRICAO")).toString());
    // The row read while the screen was open already names OPERADOR, the user logged in now.
    EXPECT_EQ(durante, QStringList{texto(inicio) + QStringLiteral("|-|-|OPERADOR|101|1|1")})
        << "taken over by the operator now at the station";
    EXPECT_EQ(paradas(), QStringList{texto(inicio) + u'|' + texto(servidor_) + u'|' +
                                     QString::number(motivo(QStringLiteral("AGUARDANDO CÂMARA"))) +
                                     QStringLiteral("|OPERADOR|101|1|1")});
    // The station works on afterwards.
    ASSERT_TRUE(produto(f, QStringLiteral("1001")));
    EXPECT_FALSE(pesa(f, QStringLiteral("20.340")).isEmpty());
    for (const MessageRequest& r : log.shown) ADD_FAILURE() << "message: " << r.text.toStdString();
}

TEST_P(Paradas, F12StopsTheLineOnlyWithAnOrderOfTheTerminal) {
    testsupport::CapturePrinter impressora;
    MessageLog log;
    ligaParadas();
    TF_ImpressaoEtiquetas* f = producao(impressora.address());
    ASSERT_NE(f, nullptr);
    // No box of this terminal today: no order to stop.
    tecla(f, Qt::Key_F12);
    ASSERT_EQ(log.shown.size(), 1u);
    EXPECT_EQ(log.shown[0].text, QStringLiteral("ATENÇÃO! Não existe Ordem de Produção Ativa."));
    EXPECT_EQ(paradas(), QStringList());
    ASSERT_TRUE(produto(f, QStringLiteral("1001")));
    ASSERT_FALSE(pesa(f, QStringLiteral("20.340")).isEmpty());
    const QString ordem = ordemDaUltimaCaixa();
    seguraRelogios();
    log.shown.clear();
    {
        Modais m({[&](QWidget* w) {
            // 125 s pass while the screen is open, so the start (when F12 was pressed) is 125 s
            // before the end.
            avanca(125000);
            fechaCom(QStringLiteral("MANUTENÇÃO"), QStringLiteral("AJUSTE DA BALANÇA"))(w);
        }});
        tecla(f, Qt::Key_F12);
        ASSERT_TRUE(
            caixas::espera([&] { return m.vistas.size() == 1 && !QApplication::activeModalWidget(); }));
    }
    EXPECT_EQ(paradas(), QStringList{texto(servidor_.addSecs(-125)) + u'|' + texto(servidor_) + u'|' +
                                     QString::number(motivo(QStringLiteral("AJUSTE DA BALANÇA"))) +
                                     QStringLiteral("|OPERADOR|") + ordem + QStringLiteral("|1|1")});
    // Once the terminal has an order, F12 shows no message of its own.
    EXPECT_TRUE(log.shown.empty());
}

TEST_P(Paradas, TheLogoffClosesTheStopWithItsReasonAndTheStationInOrder) {
    testsupport::CapturePrinter impressora;
    // Answers Yes to the logoff question.
    MessageLog log(mrYes);
    ligaParadas();
    bool encerrou = false;
    // Records the request to end the application instead of ending it. `TearDown` clears this
    // hook.
    TF_ControleParadaProducao::DefineEncerramentoAplicacao([&] { encerrou = true; });
    TF_ImpressaoEtiquetas* f = producao(impressora.address());
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(produto(f, QStringLiteral("1001")));
    ASSERT_FALSE(pesa(f, QStringLiteral("20.340")).isEmpty());
    seguraRelogios();
    {
        Modais m({[&](QWidget* w) {
            TF_ControleParadaProducao* t = tela(w);
            if (!t) return;
            QTest::mouseClick(bloco(t, "lblDescricaoCategoriaParada", QStringLiteral("PAUSA")),
                              Qt::LeftButton);
            QTest::mouseClick(bloco(t, "lblDescricaoMotivo", QStringLiteral("TROCA DE TURNO")),
                              Qt::LeftButton);
            // The reason is chosen and 60 s pass before the logoff, so the stop closes with that
            // reason at the held server time.
            avanca(60000);
            QTest::mouseClick(t->B_Logoff, Qt::LeftButton);
            garanteFechada(t);
        }});
        tecla(f, Qt::Key_F12);
        ASSERT_TRUE(
            caixas::espera([&] { return m.vistas.size() == 1 && !QApplication::activeModalWidget(); }));
    }
    // The logoff confirmation is the only message.
    ASSERT_EQ(log.shown.size(), 1u);
    EXPECT_EQ(log.shown[0].text, QStringLiteral("Confirma o Logoff da Aplicação?"));
    const QStringList r = paradas();
    ASSERT_EQ(r.size(), 1);
    // Columns 1 to 2 are the end and the reason.
    EXPECT_EQ(r[0].section(u'|', 1, 2),
              texto(servidor_) + u'|' + QString::number(motivo(QStringLiteral("TROCA DE TURNO"))));
    // Closing the station and asking the application to end both happen after the stop was closed.
    EXPECT_TRUE(f->Fechando()) << "the station closed";
    EXPECT_FALSE(f->isVisible());
    EXPECT_TRUE(encerrou) << "and the application was asked to end";
}

// Each `Paradas` test runs once per database backend.
INSTANTIATE_BOTH_BACKENDS(Paradas);
