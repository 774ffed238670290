// The scale protocol routines: tables of frames per protocol (from the scale simulator's frame builders and
// by hand) for readiness and re-arming, captions and tares, negative weights, garbage; the weight file; the
// generic routine's wait on a timer; polled and network scales; and every protocol read from the simulator
// program on a pseudo-terminal.

#include "ConfiguracaoSimulador.h"
#include "PortaSerial.h"
#include "ProtocolosBalanca.h"
#include "Quadros.h"
#include "RotinasBalanca.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

using simbalanca::Formato;
using simbalanca::Protocolo;

namespace {

const std::vector<Protocolo> kProtocolos = {Protocolo::Generico, Protocolo::Toledo, Protocolo::Lider,
                                            Protocolo::LibraTek, Protocolo::Digitron};

QString texto(const std::string& s) {
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

std::string nome(Protocolo p) {
    return simbalanca::nomeDoProtocolo(p);
}

// A hand-made frame: "<" stands for STX (code 2), ">" for ETX (code 3).
QString ctl(const char* s) {
    QString r = QString::fromLatin1(s);
    r.replace(u'<', QChar(2));
    r.replace(u'>', QChar(3));
    return r;
}

// A product ready for weighing: details open, weight limit 3 kg, tare 0.5 kg.
ContextoPesagem contexto() {
    ContextoPesagem c;
    c.pesagemAtiva = true;
    c.parametrizado = true;
    c.detalhesAbertos = true;
    c.limite_peso = 3;
    c.descricaoProduto = QStringLiteral("PICANHA");
    c.p_tara = 0.5;
    return c;
}

QString quadro(Protocolo p, double peso, bool estavel) {
    return texto(simbalanca::quadro(Formato::padrao(p), peso, estavel));
}

// The frames of a simulator script, played once.
std::vector<QString> roteiro(Protocolo p, const std::string& script) {
    std::string erro;
    const auto passos = simbalanca::lerSequencia(script, Formato::padrao(p), erro);
    EXPECT_TRUE(passos) << erro;
    std::vector<QString> r;
    if (!passos) return r;
    simbalanca::Reprodutor rep(Formato::padrao(p), *passos, false);
    while (auto q = rep.proximo()) r.push_back(texto(*q));
    return r;
}

// What the station screen shows, applying readings as the form does.
struct Tela {
    QString bruto = QStringLiteral("0.000");
    QString liquido = QStringLiteral("0.000");
    double pesoGravar = 0;
    bool pronta = false;
    std::vector<double> confirmacoes;  // Peso_Gravar at each automatic confirmation

    void aplica(const LeituraBalanca& r) {
        if (r.exibePeso) {
            bruto = r.textoPesoBruto;
            liquido = r.textoPesoLiquido;
            pesoGravar = r.Peso_Gravar;
        }
        if (r.prontidao == Prontidao::Pronta) pronta = true;
        if (r.prontidao == Prontidao::NaoPronta) pronta = false;
        if (r.disparaConfirmacao) confirmacoes.push_back(pesoGravar);
    }
    bool operator==(const Tela&) const = default;
};

// One protocol routine with the screen it feeds. With confirma, an automatic confirmation is carried out
// as the confirm handler does it (the readings start over, the confirm button goes off).
struct Bancada {
    explicit Bancada(Protocolo p, const TParametrizacaoPeriferico& conf) : protocolo(p) { b.Configura(conf); }
    explicit Bancada(Protocolo p) : Bancada(p, testsupport::configuracaoDoSimulador(p)) {}

    LeituraBalanca envia(const QString& q) {
        const LeituraBalanca r = b.RecebePacote(q, c, 0);
        tela.aplica(r);
        if (r.disparaConfirmacao && confirma) {
            b.PesagemConfirmada();
            tela.pronta = false;
        }
        return r;
    }
    std::vector<LeituraBalanca> toca(const std::string& script) {
        std::vector<LeituraBalanca> r;
        for (const QString& q : roteiro(protocolo, script)) r.push_back(envia(q));
        return r;
    }
    // Arms a new weighing the way the station sees a scale emptied: a light moving weight, then zero.
    void arma() {
        toca("oscilando:1:2,vazia:2");
        ASSERT_TRUE(b.estado.Nova_Pesagem) << nome(protocolo);
    }

    Protocolo protocolo;
    ProtocolosBalanca b;
    ContextoPesagem c = contexto();
    Tela tela;
    bool confirma = false;
};

}  // namespace

// ---- dispatch and text rules -----------------------------------------------------------------------------

TEST(ProtocolosBalanca, ModelNameChoosesTheRoutine) {
    struct Caso {
        const char* tipo;
        const char* modelo;
        RotinaLeitura rotina;
    };
    for (const Caso& c :
         {Caso{"F", " toledo ", RotinaLeitura::Toledo}, Caso{"F", "LIDER", RotinaLeitura::Lider},
          Caso{"F", "LibraTek", RotinaLeitura::LibraTek}, Caso{"F", "digitron", RotinaLeitura::Digitron},
          Caso{"G", "TOLEDO", RotinaLeitura::Generica}, Caso{"g", "", RotinaLeitura::Generica},
          Caso{"", "TOLEDO", RotinaLeitura::Toledo}, Caso{"F", "FILIZOLA", RotinaLeitura::Nenhuma},
          Caso{"F", "TOLEDO PRIX", RotinaLeitura::Nenhuma}, Caso{"F", "", RotinaLeitura::Nenhuma}}) {
        EXPECT_EQ(RotinaDoModelo(QString::fromLatin1(c.tipo), QString::fromLatin1(c.modelo)), c.rotina)
            << c.tipo << " " << c.modelo;
    }

    // The scale list's model name decides, blanks and case aside.
    Bancada toledo(Protocolo::Toledo);
    toledo.b.Configura(testsupport::configuracaoDoSimulador(Protocolo::Toledo), QStringLiteral("  toledo "));
    toledo.arma();
    toledo.toca("estavel:12.34:2");
    EXPECT_TRUE(toledo.tela.pronta);
    EXPECT_EQ(toledo.tela.liquido, QStringLiteral("11.840"));

    // A model without a routine of its own drops every frame.
    Bancada outra(Protocolo::Toledo);
    outra.b.Configura(testsupport::configuracaoDoSimulador(Protocolo::Toledo), QStringLiteral("FILIZOLA"));
    const EstadoPesagem antes = outra.b.estado;
    for (const LeituraBalanca& r : outra.toca("vazia:2,estavel:12.34:4,oscilando:5:2")) {
        EXPECT_FALSE(r.exibePeso);
        EXPECT_EQ(r.prontidao, Prontidao::Inalterada);
    }
    EXPECT_EQ(outra.b.estado, antes);
    EXPECT_EQ(outra.tela, Tela());
}

TEST(ProtocolosBalanca, RetornaValorTakesThePayloadOfTheLastCompleteFrame) {
    struct Caso {
        const char* entrada;
        const char* carga;
    };
    for (const Caso& c :
         {Caso{"", ""}, Caso{"<0012.340E>", "0012.340E"}, Caso{"<0012.340E><0012.350E>", "0012.350E"},
          Caso{"xy><1E>", "1E"},  // an end left over from a cut frame
          Caso{"<1E><2", "1E"},   // the last frame is not complete
          Caso{"<1E", ""}, Caso{"1E>", ""}, Caso{"><", ""}, Caso{"<>", ""}, Caso{"<1<2E>", "1<2E"}}) {
        EXPECT_EQ(ProtocolosBalanca::RetornaValor(QChar(2), QChar(3), ctl(c.entrada)), ctl(c.carga))
            << c.entrada;
    }
    // The same character as start and end delimits nothing.
    EXPECT_EQ(ProtocolosBalanca::RetornaValor(u'x', u'x', u"xabx"), QString());
}

TEST(ProtocolosBalanca, TestaRealReadsNumbersAsTheStationWritesThem) {
    struct Caso {
        const char* texto;
        std::optional<double> valor;
    };
    for (const Caso& c : {Caso{"12.34", 12.34},
                          Caso{" 001234", 1234},
                          Caso{"-01234", -1234},
                          Caso{"+5", 5},
                          Caso{"0012.340 ", 12.34},
                          Caso{"1e3", 1000},
                          Caso{"5.", 5},
                          Caso{".5", 0.5},
                          Caso{"", std::nullopt},
                          Caso{"   ", std::nullopt},
                          Caso{"1,234", std::nullopt},
                          Caso{"12,34", std::nullopt},
                          Caso{"12.3.4", std::nullopt},
                          Caso{"12a", std::nullopt},
                          Caso{"-", std::nullopt},
                          Caso{".", std::nullopt},
                          Caso{"1e", std::nullopt},
                          Caso{"inf", std::nullopt},
                          Caso{"nan", std::nullopt},
                          Caso{"1 2", std::nullopt},
                          Caso{"1e999", std::nullopt}}) {
        double v = -1;
        const bool ok = ProtocolosBalanca::TestaReal(QString::fromLatin1(c.texto), &v);
        EXPECT_EQ(ok, c.valor.has_value()) << '"' << c.texto << '"';
        if (ok && c.valor) {
            EXPECT_DOUBLE_EQ(v, *c.valor) << c.texto;
        }
    }
}

TEST(ProtocolosBalanca, WeightCaptions) {
    struct Caso {
        double peso;
        bool lider;
        const char* texto;
    };
    for (const Caso& c :
         {Caso{9.7, false, "9.700"}, Caso{-0.5, false, "-0.500"}, Caso{1234.5678, false, "1234.568"},
          Caso{0, false, "0.000"}, Caso{-0.0001, false, "0.000"}, Caso{9.7, true, "009.700"},
          Caso{-0.5, true, "-000.500"}, Caso{1234.5, true, "1234.500"}, Caso{12.34, true, "012.340"}}) {
        EXPECT_EQ(ProtocolosBalanca::FormataPeso(c.peso, c.lider), QString::fromLatin1(c.texto)) << c.peso;
    }
}

TEST(ProtocolosBalanca, ConfiguraBalancaCopiesTheGenericSettings) {
    TParametrizacaoPeriferico p = testsupport::configuracaoDoSimulador(Protocolo::Generico);
    p.QuantidadeVerificacaoPeso = 4;
    p.UtilizaEstabilizacaoBalanca = 0;
    p.protocoloBalancaPrix = 1;
    p.FormaEnvioPeso = 1;
    p.PosicaoInicioIndicadorPesagem = 5;
    p.protocoloCapturaPeso = 2;
    ProtocolosBalanca b;
    b.Configura(p);
    const TBalanca& o = b.objBalanca;
    EXPECT_EQ(o.PosicaoCaracterEstabilizacao, 2);
    EXPECT_EQ(o.CaracterPesoEstavel, QStringLiteral("E"));
    EXPECT_EQ(o.PosicaoInicioPeso, 3);
    EXPECT_EQ(o.TamanhoPeso, 7);
    EXPECT_EQ(o.CasasDecimaisPeso, 3);
    EXPECT_EQ(o.UtilizaEstabilizacaoBalanca, 0);
    EXPECT_EQ(o.QuantidadeVerificacoesPeso, 4);
    EXPECT_TRUE(o.UtilizaProtocoloPrt1);
    EXPECT_EQ(o.TamanhoBuffer, 10);
    EXPECT_EQ(o.CaracterInicioString, 2);
    // The sequence and Tru-Test settings are not the station's.
    EXPECT_EQ(o.FormaEnvioPeso, 0);
    EXPECT_EQ(o.PosicaoInicioIndicadorPesagem, 0);
    EXPECT_EQ(o.ProtocoloCapturaPeso, 0);

    // A fixed routine leaves the processor alone.
    ProtocolosBalanca f;
    f.Configura(testsupport::configuracaoDoSimulador(Protocolo::Toledo));
    EXPECT_EQ(f.objBalanca.TamanhoPeso, 0);
}

// ---- readiness and re-arming -----------------------------------------------------------------------------

TEST(ProtocolosBalanca, SettlingWeightBecomesReadyOnlyByTheProtocolsRule) {
    struct Caso {
        const char* what;
        Protocolo p;
        int estaveis;           // stable frames of the weight until the first ready one
        int verificacoes = -1;  // generic: stability from repeated readings
    };
    for (const Caso& c :
         {Caso{"generic: the first stable frame", Protocolo::Generico, 1},
          Caso{"generic by repeats: the fourth equal reading", Protocolo::Generico, 4, 3},
          Caso{"Toledo: two equal stable readings", Protocolo::Toledo, 2},
          Caso{"Digitron: two", Protocolo::Digitron, 2}, Caso{"LibraTek: two", Protocolo::LibraTek, 2},
          Caso{"Lider: four equal readings", Protocolo::Lider, 4}}) {
        SCOPED_TRACE(c.what);
        TParametrizacaoPeriferico conf = testsupport::configuracaoDoSimulador(c.p);
        if (c.verificacoes >= 0) {
            conf.UtilizaEstabilizacaoBalanca = 0;
            conf.QuantidadeVerificacaoPeso = c.verificacoes;
        }
        Bancada t(c.p, conf);
        t.arma();
        // Four moving readings closing in on 12.34, then stable 12.34.
        const auto leituras = t.toca("estabilizando:12.34:5,estavel:12.34:5");
        ASSERT_EQ(leituras.size(), 10u);
        int primeira = 0;
        for (int i = 0; i < 10; ++i)
            if (leituras[static_cast<size_t>(i)].prontidao == Prontidao::Pronta) {
                primeira = i + 1;
                break;
            }
        EXPECT_EQ(primeira, 4 + c.estaveis) << "the frame that made the weighing ready";
        EXPECT_TRUE(t.tela.pronta);
        EXPECT_DOUBLE_EQ(t.tela.pesoGravar, 11.84);
        EXPECT_TRUE(t.tela.confirmacoes.empty()) << "no automatic weighing";
    }
}

TEST(ProtocolosBalanca, LiderNeedsFourEqualReadingsAndStartsOverOnADifferentOne) {
    TParametrizacaoPeriferico conf = testsupport::configuracaoDoSimulador(Protocolo::Lider);
    Bancada t(Protocolo::Lider, conf);
    t.c.limite_peso = 2;
    t.b.estado.Nova_Pesagem = true;
    const std::vector<std::pair<double, bool>> leituras{{12.34, false}, {12.34, false}, {12.36, false},
                                                        {12.34, false}, {12.34, false}, {12.34, false},
                                                        {12.34, true},  {12.34, true}};
    for (const auto& [peso, pronta] : leituras) {
        const LeituraBalanca r = t.envia(quadro(Protocolo::Lider, peso, true));
        EXPECT_EQ(r.prontidao, pronta ? Prontidao::Pronta : Prontidao::NaoPronta) << peso;
    }
    EXPECT_EQ(t.tela.bruto, QStringLiteral("012.340"));
    EXPECT_EQ(t.tela.liquido, QStringLiteral("011.840"));

    // From a fresh start, three equal readings are not enough.
    Bancada fresca(Protocolo::Lider, conf);
    fresca.b.estado.Nova_Pesagem = true;
    for (const bool pronta : {false, false, false, true})
        EXPECT_EQ(fresca.envia(quadro(Protocolo::Lider, 12.34, true)).prontidao,
                  pronta ? Prontidao::Pronta : Prontidao::NaoPronta);

    // Without the product details, or while the weight moves, never ready.
    Bancada sem(Protocolo::Lider, conf);
    sem.b.estado.Nova_Pesagem = true;
    sem.c.detalhesAbertos = false;
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(sem.envia(quadro(Protocolo::Lider, 12.34, true)).prontidao, Prontidao::NaoPronta);
    EXPECT_EQ(sem.tela.bruto, QStringLiteral("012.340")) << "the weight is still shown";
}

// The weighing switch turned on (also after every confirmation without automatic weighing): the Lider scale
// counts a weight only after it has shown one at or below the product's limit.
TEST(ProtocolosBalanca, LiderAfterTheSwitchIsTurnedOnWaitsForAnEmptiedScale) {
    Bancada t(Protocolo::Lider);
    t.c.limite_peso = 2;
    t.b.Liga();
    t.b.estado.Nova_Pesagem = true;
    for (const auto& r : t.toca("estavel:12.34:6")) {
        EXPECT_EQ(r.prontidao, Prontidao::NaoPronta);
        EXPECT_DOUBLE_EQ(r.pesoBalanca, 12.34) << "the weight is shown all the same";
    }
    EXPECT_EQ(t.b.estado.ligou, 1);
    t.toca("estavel:1.5:1");
    EXPECT_EQ(t.b.estado.ligou, 0);
    t.toca("estavel:12.34:4");
    EXPECT_TRUE(t.tela.pronta);
}

TEST(ProtocolosBalanca, LiderWithoutScaleLinkReadsStxEtxFramesAndNeverTakesAnIStatus) {
    TParametrizacaoPeriferico conf = testsupport::configuracaoDoSimulador(Protocolo::Lider);
    conf.CaracterInicio = 0;  // not used without a scale link
    conf.CaracterFim = 0;
    conf.CaracterOsc = QStringLiteral("X");
    Bancada t(Protocolo::Lider, conf);
    t.c.parametrizado = false;
    t.b.estado.Nova_Pesagem = true;
    for (int i = 0; i < 8; ++i) {
        const LeituraBalanca r = t.envia(ctl("<0012.340I>"));
        EXPECT_TRUE(r.exibePeso);
        EXPECT_EQ(r.prontidao, Prontidao::NaoPronta);
    }
    EXPECT_EQ(t.tela.bruto, QStringLiteral("012.340"));
    for (int i = 0; i < 4; ++i) t.envia(ctl("<0012.340X>"));
    EXPECT_TRUE(t.tela.pronta) << "another status is a settled weight";
}

TEST(ProtocolosBalanca, ReArmedOnlyAfterTheScaleIsEmptied) {
    for (const Protocolo p : kProtocolos) {
        SCOPED_TRACE(nome(p));
        Bancada t(p);
        t.arma();
        t.toca("estavel:12.34:4");
        ASSERT_TRUE(t.tela.pronta);
        // The operator confirms.
        t.b.PesagemConfirmada();
        t.tela.pronta = false;
        for (const auto& r : t.toca("estavel:12.34:6,estabilizando:15:3,estavel:15:6")) {
            EXPECT_NE(r.prontidao, Prontidao::Pronta) << "the box was not taken off";
            EXPECT_FALSE(r.rearmou);
        }
        EXPECT_FALSE(t.b.estado.Nova_Pesagem);
        int rearmou = 0;
        for (const auto& r : t.toca("oscilando:1:2,vazia:2")) rearmou += r.rearmou ? 1 : 0;
        EXPECT_EQ(rearmou, 1) << "emptying the scale arms one new weighing";
        EXPECT_TRUE(t.b.estado.Nova_Pesagem);
        t.toca("estavel:12.34:4");
        EXPECT_TRUE(t.tela.pronta) << "the same weight again, after the scale was emptied";
    }
}

TEST(ProtocolosBalanca, WhatCountsAsAnEmptiedScaleInEachProtocol) {
    struct Caso {
        const char* what;
        double peso;
        bool estavel;
        bool valida;
        bool detalhes;
        std::array<bool, 5> rearma;  // generic, Toledo, Lider, LibraTek, Digitron
    };
    // Weight limit 3 kg.
    const std::vector<Caso> casos{
        {"stable zero", 0, true, false, true, {true, true, true, true, true}},
        {"moving zero", 0, false, false, true, {true, true, true, false, true}},
        {"stable below zero", -0.5, true, false, true, {true, true, true, true, true}},
        {"moving below zero", -0.5, false, false, true, {true, true, true, false, true}},
        {"stable 2 kg", 2, true, false, true, {false, false, false, false, false}},
        {"stable 2 kg with weight validation", 2, true, true, true, {false, true, true, true, true}},
        {"moving 2 kg", 2, false, false, true, {true, false, false, false, false}},
        {"moving 2 kg with weight validation", 2, false, true, true, {true, true, true, false, true}},
        {"stable at the limit with validation", 3, true, true, true, {false, false, false, false, false}},
        {"moving at the limit", 3, false, false, true, {true, false, false, false, false}},
        {"moving 12.34 kg without product details",
         12.34,
         false,
         false,
         false,
         {true, false, false, false, false}},
    };
    for (const Caso& c : casos) {
        for (size_t i = 0; i < kProtocolos.size(); ++i) {
            const Protocolo p = kProtocolos[i];
            SCOPED_TRACE(std::string(c.what) + " on " + nome(p));
            Bancada t(p);
            t.c.validaPesoMinimoMaximo = c.valida;
            t.c.detalhesAbertos = c.detalhes;
            ASSERT_FALSE(t.b.estado.Nova_Pesagem);
            const LeituraBalanca r = t.envia(quadro(p, c.peso, c.estavel));
            EXPECT_EQ(t.b.estado.Nova_Pesagem, c.rearma[i]);
            EXPECT_EQ(r.rearmou, c.rearma[i]);
        }
    }
}

TEST(ProtocolosBalanca, AutomaticWeighingConfirmsOncePerBox) {
    for (const Protocolo p : kProtocolos) {
        SCOPED_TRACE(nome(p));
        Bancada t(p);
        t.c.pesagemAutomatica = true;
        t.confirma = true;
        t.arma();
        t.toca(
            "estabilizando:12.34:6,estavel:12.34:8,oscilando:1:2,vazia:3,estabilizando:8.5:6,estavel:8.5:8,"
            "oscilando:1:2,vazia:3");
        ASSERT_EQ(t.tela.confirmacoes.size(), 2u);
        EXPECT_DOUBLE_EQ(t.tela.confirmacoes[0], 11.84);
        EXPECT_DOUBLE_EQ(t.tela.confirmacoes[1], 8.0);
        EXPECT_TRUE(t.b.estado.Nova_Pesagem) << "armed for the next box";
    }
}

// The confirmation may refuse the box (no order, a missing lot...): the routine must not fire again for every
// further frame of the same box.
TEST(ProtocolosBalanca, AutomaticWeighingFiresOncePerBoxEvenWhenTheConfirmationIsRefused) {
    for (const Protocolo p : kProtocolos) {
        SCOPED_TRACE(nome(p));
        Bancada t(p);
        t.c.pesagemAutomatica = true;
        t.arma();
        t.toca("estabilizando:12.34:6,estavel:12.34:10");
        EXPECT_EQ(t.tela.confirmacoes.size(), 1u);
        EXPECT_FALSE(t.b.estado.Nova_Pesagem);
        EXPECT_FALSE(t.tela.pronta) << "the next frames turn the lamp off";
    }
}

TEST(ProtocolosBalanca, ToledoNeedsMoreThanOneKiloNetWhenWeightsAreValidated) {
    Bancada t(Protocolo::Toledo);
    t.c.validaPesoMinimoMaximo = true;
    t.c.limite_peso = 0.5;
    t.arma();
    for (const auto& r : t.toca("estavel:1.3:3"))
        EXPECT_EQ(r.prontidao, Prontidao::NaoPronta) << "net 0.8 kg";
    EXPECT_EQ(t.tela.liquido, QStringLiteral("0.800"));
    t.toca("estavel:1.6:2");
    EXPECT_TRUE(t.tela.pronta) << "net 1.1 kg";
}

TEST(ProtocolosBalanca, GenericNeedsAPositiveNetWhenWeightsAreValidated) {
    struct Caso {
        double peso;
        bool valida;
        bool pronta;
    };
    // Tare 0.5 kg, weight limit 0.1 kg.
    for (const Caso& c :
         {Caso{0.4, true, false}, Caso{0.5, true, false}, Caso{0.6, true, true}, Caso{0.4, false, true}}) {
        Bancada t(Protocolo::Generico);
        t.c.validaPesoMinimoMaximo = c.valida;
        t.c.limite_peso = 0.1;
        t.b.estado.Nova_Pesagem = true;
        t.toca("estavel:" + std::to_string(c.peso) + ":1");
        EXPECT_EQ(t.tela.pronta, c.pronta) << c.peso << (c.valida ? " validated" : "");
    }
}

TEST(ProtocolosBalanca, ToledoStableZeroReArmsTurnsTheLampOffAndShowsTheTareAsNegativeNet) {
    Bancada t(Protocolo::Toledo);
    t.tela.pronta = true;
    const LeituraBalanca r = t.envia(quadro(Protocolo::Toledo, 0, true));
    EXPECT_TRUE(r.rearmou);
    EXPECT_TRUE(t.b.estado.Nova_Pesagem);
    EXPECT_EQ(r.prontidao, Prontidao::NaoPronta) << "the box was taken off";
    EXPECT_EQ(t.tela.bruto, QStringLiteral("0.000"));
    EXPECT_EQ(t.tela.liquido, QStringLiteral("-0.500"));
    EXPECT_FALSE(t.tela.pronta);
}

TEST(ProtocolosBalanca, GenericStableZeroShowsTheTareAsNegativeNetAndTurnsTheLampOff) {
    for (const bool pronta : {true, false}) {
        Bancada t(Protocolo::Generico);
        t.tela.pronta = pronta;
        t.envia(quadro(Protocolo::Generico, 0, true));
        t.c.p_tara = 0.7;  // the product's tare changed meanwhile
        const LeituraBalanca r = t.envia(quadro(Protocolo::Generico, 0, true));
        EXPECT_TRUE(r.exibePeso);
        EXPECT_EQ(r.prontidao, Prontidao::NaoPronta);
        EXPECT_EQ(t.tela.liquido, QStringLiteral("-0.700"));
        EXPECT_FALSE(t.tela.pronta);
        EXPECT_TRUE(t.b.estado.Nova_Pesagem);
    }
}

// The box taken off leaves the scale at or below its zero (a stable -0.5 kg after the tray went with the
// box): in every protocol that is an emptied scale. The box that was ready is not any more, and once it was
// confirmed the next weighing is armed.
TEST(ProtocolosBalanca, AStableReadingAtOrBelowZeroIsAnEmptiedScaleInEveryProtocol) {
    for (const double abaixo : {-0.5, -0.01, 0.0}) {
        for (const Protocolo p : kProtocolos) {
            SCOPED_TRACE(nome(p) + " at " + std::to_string(abaixo));
            Bancada t(p);
            t.arma();
            t.toca("estavel:12.34:4");
            ASSERT_TRUE(t.tela.pronta);
            // Taken off without a confirmation: the lamp goes off at the first reading below zero.
            const LeituraBalanca r = t.envia(quadro(p, abaixo, true));
            EXPECT_EQ(r.prontidao, Prontidao::NaoPronta);
            EXPECT_FALSE(t.tela.pronta);
            if (abaixo < 0) {
                EXPECT_LT(r.pesoBalanca, 0) << "read with its sign";
            }
            t.toca("estavel:12.34:4");
            ASSERT_TRUE(t.tela.pronta);
            // Confirmed, then taken off: the reading below zero arms the next weighing.
            t.b.PesagemConfirmada();
            t.tela.pronta = false;
            int rearmou = 0;
            for (const auto& l : t.toca("estavel:" + std::to_string(abaixo) + ":3")) {
                EXPECT_NE(l.prontidao, Prontidao::Pronta);
                rearmou += l.rearmou ? 1 : 0;
            }
            EXPECT_EQ(rearmou, 1);
            EXPECT_TRUE(t.b.estado.Nova_Pesagem);
            t.toca("estavel:8.5:4");
            EXPECT_TRUE(t.tela.pronta) << "the next box";
        }
    }
}

// A frame that says the weight moves but whose weight cannot be read: the weight is not settled, so a
// weighing that was ready is not (the captions and the counts stay as they were).
TEST(ProtocolosBalanca, AMovingFrameWithAnUnreadableWeightTurnsTheLampOff) {
    auto semDigitos = [](QString q) {
        for (QChar& ch : q)
            if (ch.isDigit()) ch = u'Z';
        return q;
    };
    for (const Protocolo p :
         {Protocolo::Toledo, Protocolo::Digitron, Protocolo::Lider, Protocolo::LibraTek}) {
        SCOPED_TRACE(nome(p));
        Bancada t(p);
        t.arma();
        t.toca("estavel:12.34:4");
        ASSERT_TRUE(t.tela.pronta);
        const Tela antes = t.tela;
        const LeituraBalanca r = t.envia(semDigitos(quadro(p, 12.34, false)));
        EXPECT_EQ(r.prontidao, Prontidao::NaoPronta);
        EXPECT_FALSE(r.exibePeso);
        EXPECT_FALSE(t.tela.pronta);
        EXPECT_EQ(t.tela.bruto, antes.bruto);
        EXPECT_TRUE(t.b.estado.Nova_Pesagem) << "nothing was confirmed";
        t.toca("estavel:12.34:4");
        EXPECT_TRUE(t.tela.pronta) << "settled again";
    }
}

// What a scale showed before it was switched for another, went silent or dropped is no reading of now: the
// counts start over, so one reading before and one after never make two equal readings. A box of exactly
// 1, 2 or 3 kg, right after the scale was emptied, is counted like any other.
TEST(ProtocolosBalanca, ForgottenReadingsAreNeverCountedAgain) {
    struct Caso {
        const char* what;
        Protocolo p;
        int verificacoes = -1;  // generic: stability from repeated readings
    };
    for (const Caso& c : {Caso{"Toledo", Protocolo::Toledo}, Caso{"Digitron", Protocolo::Digitron},
                          Caso{"LibraTek", Protocolo::LibraTek}, Caso{"Lider", Protocolo::Lider},
                          Caso{"generic by repeats", Protocolo::Generico, 3}}) {
        SCOPED_TRACE(c.what);
        TParametrizacaoPeriferico conf = testsupport::configuracaoDoSimulador(c.p);
        if (c.verificacoes >= 0) {
            conf.UtilizaEstabilizacaoBalanca = 0;
            conf.QuantidadeVerificacaoPeso = c.verificacoes;
        }
        Bancada t(c.p, conf);
        t.arma();
        const int precisa = c.p == Protocolo::Lider ? 4 : c.p == Protocolo::Generico ? 4 : 2;
        t.toca("estavel:12.34:" + std::to_string(precisa - 1));
        ASSERT_FALSE(t.tela.pronta);
        t.b.EsqueceLeituras();
        EXPECT_TRUE(t.b.estado.Nova_Pesagem) << "forgetting readings arms nothing and disarms nothing";
        t.toca("estavel:12.34:" + std::to_string(precisa - 1));
        EXPECT_FALSE(t.tela.pronta) << "the readings before do not count";
        t.toca("estavel:12.34:1");
        EXPECT_TRUE(t.tela.pronta);
    }
    for (const double kg : {1.0, 2.0, 3.0}) {
        for (const Protocolo p : {Protocolo::Toledo, Protocolo::Digitron, Protocolo::LibraTek}) {
            SCOPED_TRACE(nome(p) + " " + std::to_string(kg) + " kg");
            Bancada t(p);
            t.c.limite_peso = 0.5;
            t.arma();
            EXPECT_NE(t.envia(quadro(p, kg, true)).prontidao, Prontidao::Pronta) << "one reading is not two";
            EXPECT_EQ(t.envia(quadro(p, kg, true)).prontidao, Prontidao::Pronta);
        }
    }
}

// A box left on the scale while no weighing is armed (a product changed with the box on it) is counted all
// the same. Taken off while the scale still moves (no stable zero in between), then a box of the same weight
// put on: the readings of the box before are no readings of this one, so one stable reading is not enough.
TEST(ProtocolosBalanca, AScaleEmptiedWhileMovingRestartsTheCount) {
    for (const Protocolo p : {Protocolo::Toledo, Protocolo::Digitron}) {
        SCOPED_TRACE(nome(p));
        Bancada t(p);
        t.c.pesagemAutomatica = true;
        t.confirma = true;
        ASSERT_FALSE(t.b.estado.Nova_Pesagem);
        t.toca("estavel:12.34:3");
        ASSERT_FALSE(t.tela.pronta) << "no weighing armed";
        t.toca("oscilando:0:1");
        ASSERT_TRUE(t.b.estado.Nova_Pesagem) << "the scale emptied while moving arms a new weighing";
        EXPECT_NE(t.envia(quadro(p, 12.34, true)).prontidao, Prontidao::Pronta) << "one reading is not two";
        EXPECT_TRUE(t.tela.confirmacoes.empty());
        EXPECT_EQ(t.envia(quadro(p, 12.34, true)).prontidao, Prontidao::Pronta);
        EXPECT_EQ(t.tela.confirmacoes.size(), 1u);
    }
}

TEST(ProtocolosBalanca, LibraTekReadsOnlyA25CharacterBody) {
    // STX, status, 17 blanks, the weight in 7 characters, ETX: a body of 25 characters.
    const QString bom = ctl("<E") + QString(17, u' ') + ctl("012.340>");
    ASSERT_EQ(bom, quadro(Protocolo::LibraTek, 12.34, true));
    struct Caso {
        const char* what;
        QString quadro;
        bool lido;
    };
    const std::vector<Caso> casos{
        {"25 characters", bom, true},
        {"24 characters", ctl("<E") + QString(16, u' ') + ctl("012.340>"), false},
        {"26 characters", ctl("<E") + QString(18, u' ') + ctl("012.340>"), false},
        {"moving", quadro(Protocolo::LibraTek, 12.34, false), false},
    };
    for (const Caso& c : casos) {
        Bancada t(Protocolo::LibraTek);
        const LeituraBalanca r = t.envia(c.quadro);
        EXPECT_EQ(r.exibePeso, c.lido) << c.what;
        if (c.lido) {
            EXPECT_EQ(t.tela.bruto, QStringLiteral("12.340"));
        }
    }
    // Without a scale link the weight reads as zero.
    Bancada sem(Protocolo::LibraTek);
    sem.c.parametrizado = false;
    sem.envia(bom);
    EXPECT_EQ(sem.tela.liquido, QStringLiteral("-0.500"));
    EXPECT_TRUE(sem.b.estado.Nova_Pesagem);
}

TEST(ProtocolosBalanca, ToledoAndDigitronScaleByTheConfiguredDecimals) {
    struct Caso {
        Protocolo p;
        int decimais;
        bool parametrizado;
        const char* bruto;
    };
    for (const Caso& c :
         {Caso{Protocolo::Toledo, 2, true, "12.340"}, Caso{Protocolo::Toledo, 3, true, "1.234"},
          Caso{Protocolo::Toledo, 3, false, "12.340"}, Caso{Protocolo::Digitron, 1, true, "123.400"},
          Caso{Protocolo::Digitron, 1, false, "12.340"}}) {
        TParametrizacaoPeriferico conf = testsupport::configuracaoDoSimulador(c.p);
        conf.NumeroDecimais = c.decimais;
        Bancada t(c.p, conf);
        t.c.parametrizado = c.parametrizado;
        t.envia(quadro(c.p, 12.34, true));
        EXPECT_EQ(t.tela.bruto, QString::fromLatin1(c.bruto)) << nome(c.p) << " " << c.decimais;
    }
}

// ---- tares, negative weights, garbage ------------------------------------------------------------------

TEST(ProtocolosBalanca, PlasticPackagingShowsGrossLessTheTarePlusTheOuterPackagingInEveryProtocol) {
    for (const bool plastica : {true, false}) {
        for (const Protocolo p : kProtocolos) {
            SCOPED_TRACE(nome(p) + (plastica ? " plastic packaging" : " no plastic packaging"));
            Bancada t(p);
            t.c.p_tara = 0.5;
            t.c.taraAgregada = 0.2;
            t.c.vUtilizaEmbalagemPlastica = plastica ? 1 : 0;
            t.arma();
            t.toca("estavel:10:4");
            const bool lider = p == Protocolo::Lider;
            EXPECT_EQ(t.tela.bruto, QString::fromLatin1(plastica ? (lider ? "009.700" : "9.700")
                                                                 : (lider ? "010.000" : "10.000")));
            EXPECT_EQ(t.tela.liquido, QString::fromLatin1(lider ? "009.500" : "9.500"));
            EXPECT_DOUBLE_EQ(t.tela.pesoGravar, 9.5);
            EXPECT_TRUE(t.tela.pronta);
        }
        // The weight file of a Lider scale.
        SCOPED_TRACE(plastica ? "weight file, plastic packaging" : "weight file");
        ProtocolosBalanca b;
        b.Configura(testsupport::configuracaoDoSimulador(Protocolo::Lider));
        ContextoPesagem c = contexto();
        c.taraAgregada = 0.2;
        c.vUtilizaEmbalagemPlastica = plastica ? 1 : 0;
        Tela tela;
        tela.aplica(b.Liga());
        for (const char* linha : {"0000.000", "0010.000", "0010.000", "0010.000"}) {
            const auto r = b.LeituraArquivo(QString::fromLatin1(linha), c);
            ASSERT_TRUE(r);
            tela.aplica(*r);
        }
        EXPECT_EQ(tela.bruto, QString::fromLatin1(plastica ? "9.700" : "10.000"));
        EXPECT_EQ(tela.liquido, QStringLiteral("9.500"));
    }
}

TEST(ProtocolosBalanca, NegativeWeightsAreShownButNeverReady) {
    struct Caso {
        Protocolo p;
        const char* bruto;
    };
    for (const Caso& c : {Caso{Protocolo::Generico, "-1.500"}, Caso{Protocolo::Toledo, "-1.500"},
                          Caso{Protocolo::Lider, "-001.500"}, Caso{Protocolo::LibraTek, "-1.500"},
                          Caso{Protocolo::Digitron, "-1.500"}}) {
        SCOPED_TRACE(nome(c.p));
        Bancada t(c.p);
        t.c.pesagemAutomatica = true;
        t.arma();
        const Tela antes = t.tela;
        for (const auto& r : t.toca("oscilando:-1.5:3,estavel:-1.5:6")) {
            EXPECT_NE(r.prontidao, Prontidao::Pronta);
            if (r.exibePeso) {
                EXPECT_LT(r.pesoBalanca, 0) << "the sign is kept";
            }
        }
        EXPECT_FALSE(t.tela.pronta);
        EXPECT_TRUE(t.tela.confirmacoes.empty());
        EXPECT_EQ(t.tela.bruto, QString::fromLatin1(c.bruto));
        EXPECT_EQ(t.tela.liquido,
                  c.p == Protocolo::Lider ? QStringLiteral("-002.000") : QStringLiteral("-2.000"));
        EXPECT_NE(t.tela, antes);
    }
}

TEST(ProtocolosBalanca, GarbageAndTruncatedFramesChangeNothing) {
    for (const Protocolo p : kProtocolos) {
        SCOPED_TRACE(nome(p));
        Bancada t(p);
        t.arma();
        t.toca("estavel:12.34:4");
        ASSERT_TRUE(t.tela.pronta);
        std::vector<QString> ruins = roteiro(p, "lixo:300,truncado:20:3");
        const QString vinte = quadro(p, 20, true);
        auto semDigitos = [](QString q) {
            for (QChar& ch : q)
                if (ch.isDigit()) ch = u'Z';
            return q;
        };
        // Frames cut short or without an end, stable weights without digits, delimiters only. (A moving
        // frame without digits says the weight moves: AMovingFrameWithAnUnreadableWeightTurnsTheLampOff.)
        ruins.insert(ruins.end(),
                     {QString(), ctl("><"), vinte.chopped(1), semDigitos(vinte), QString(40, QChar(2))});
        if (p == Protocolo::Generico) ruins.push_back(semDigitos(quadro(p, 20, false)));
        const Tela tela = t.tela;
        const EstadoPesagem estado = t.b.estado;
        const double peso = t.b.objBalanca.Peso;
        for (const QString& q : ruins) {
            const LeituraBalanca r = t.envia(q);
            ASSERT_FALSE(r.exibePeso) << q.toLatin1().toHex().constData();
            ASSERT_EQ(r.prontidao, Prontidao::Inalterada) << q.toLatin1().toHex().constData();
            ASSERT_EQ(t.tela, tela);
            ASSERT_EQ(t.b.estado, estado);
            ASSERT_EQ(t.b.objBalanca.Peso, peso);
        }
        // Nor do they break the count of equal readings under way.
        t.b.PesagemConfirmada();
        t.toca("oscilando:1:2,vazia:2,estavel:7:1");
        for (const QString& q : ruins) t.envia(q);
        t.toca("estavel:7:3");
        EXPECT_TRUE(t.tela.pronta);
        EXPECT_DOUBLE_EQ(t.tela.pesoGravar, 6.5);
    }
}

// ---- gates
// --------------------------------------------------------------------------------------------------

TEST(ProtocolosBalanca, FramesAreIgnoredWhileWeighingIsOffOrAnotherWeightIsInUse) {
    struct Caso {
        const char* what;
        void (*ajusta)(ContextoPesagem&);
    };
    for (const Caso& caso : {Caso{"weighing not active", [](ContextoPesagem& c) { c.pesagemAtiva = false; }},
                             Caso{"standard weight", [](ContextoPesagem& c) { c.pesoPadrao = true; }},
                             Caso{"weight file", [](ContextoPesagem& c) { c.arquivoBalanca = true; }}}) {
        for (const Protocolo p : kProtocolos) {
            SCOPED_TRACE(std::string(caso.what) + " " + nome(p));
            Bancada t(p);
            caso.ajusta(t.c);
            const EstadoPesagem antes = t.b.estado;
            t.toca("oscilando:1:2,vazia:2,estavel:12.34:4");
            EXPECT_EQ(t.tela, Tela());
            EXPECT_EQ(t.b.estado, antes);
        }
    }
}

TEST(ProtocolosBalanca, FixedProtocolsWithoutAProductForgetTheirReadings) {
    for (const Protocolo p : {Protocolo::Toledo, Protocolo::LibraTek, Protocolo::Digitron}) {
        for (const char* descricao : {"", "-"}) {
            SCOPED_TRACE(nome(p) + " \"" + descricao + "\"");
            Bancada t(p);
            t.arma();
            t.toca("estavel:12.34:1");
            t.c.descricaoProduto = QString::fromLatin1(descricao);
            const LeituraBalanca r = t.envia(quadro(p, 12.34, true));
            EXPECT_FALSE(r.exibePeso);
            EXPECT_EQ(t.b.estado.nPeso1, 0);
            EXPECT_EQ(t.b.estado.nPeso2, 0);
            EXPECT_EQ(t.b.estado.nPeso3, 0);
            EXPECT_FALSE(t.tela.pronta);
        }
    }
}

// ---- weight file ------------------------------------------------------------------------------------------

TEST(ProtocolosBalanca, WeightFileLineIsReadByModel) {
    struct Caso {
        const char* modelo;
        const char* linha;
        bool origemT;
        std::optional<double> peso;
    };
    for (const Caso& c :
         {Caso{"TOLEDO", "ABC001234XYZ", false, 12.34}, Caso{" toledo ", "ABC001234", true, 123.4},
          Caso{"LIDER", "0012.340 kg", false, 12.34}, Caso{"DIGITRON", "0012.340", false, 12.34},
          // Right-aligned, with a unit: the positions are those of the line as written.
          Caso{"LIDER", "   12.34 KG", false, 12.34}, Caso{"DIGITRON", "  -12.34 KG", false, -12.34},
          Caso{"TOLEDO", "P:   1234 KG", false, 12.34}, Caso{"FILIZOLA", "0012.340", false, 7.0},
          Caso{"LIDER", "ABC", false, std::nullopt}, Caso{"TOLEDO", "ABC", false, std::nullopt},
          Caso{"LIDER", "", false, std::nullopt}}) {
        const auto v = ProtocolosBalanca::LePesoArquivo(QString::fromLatin1(c.linha),
                                                        QString::fromLatin1(c.modelo), c.origemT, 7.0);
        ASSERT_EQ(v.has_value(), c.peso.has_value()) << c.modelo << " " << c.linha;
        if (v) {
            EXPECT_DOUBLE_EQ(*v, *c.peso) << c.modelo << " " << c.linha;
        }
    }
}

TEST(ProtocolosBalanca, WeightFileAcceptsReadingsWithinATenthOfAKilo) {
    struct Par {
        double a, b;
        bool conferem;
    };
    for (const Par& p :
         {Par{10.0, 10.1, true}, Par{10.1, 10.0, true}, Par{1.0, 1.1, true}, Par{10.0, 10.05, true},
          Par{0, 0, true}, Par{-0.05, 0.05, true}, Par{10.0, 10.11, false}, Par{10.0, 10.2, false},
          Par{1, 3, false},
          // Numbers no scale reads: no match, and no overflow on the way to grams.
          Par{1e300, 3, false}, Par{3, 1e300, false}, Par{-1e300, 1e300, false},
          Par{INFINITY, INFINITY, false}, Par{NAN, NAN, false}, Par{1e18, 1e18 + 1e3, false}}) {
        EXPECT_EQ(ProtocolosBalanca::PesosArquivoConferem(p.a, p.b), p.conferem) << p.a << " " << p.b;
    }

    struct Caso {
        std::vector<const char*> linhas;
        bool pronta;
    };
    for (const Caso& c : {Caso{{"0000.000", "0010.000", "0010.050", "0010.100"}, true},
                          Caso{{"0000.000", "0010.000", "0010.050", "0010.160"}, false},
                          Caso{{"0000.000", "0010.000", "0010.000", "0010.000"}, true}}) {
        ProtocolosBalanca b;
        b.Configura(testsupport::configuracaoDoSimulador(Protocolo::Lider));
        const ContextoPesagem ctx = contexto();
        b.Liga();
        std::optional<LeituraBalanca> r;
        for (const char* l : c.linhas) r = b.LeituraArquivo(QString::fromLatin1(l), ctx);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->prontidao, c.pronta ? Prontidao::Pronta : Prontidao::NaoPronta) << c.linhas.back();
        EXPECT_EQ(r->disparaConfirmacao, c.pronta);
        EXPECT_EQ(b.estado.habilita_botao, c.pronta ? 1 : 0);
    }
}

// The weight file's readings make a weighing ready only when they are a weight that can be confirmed: a
// finite number above zero, not an absurd one. An empty scale is never confirmed at 0.000, a scale below
// its zero never at a negative weight, a misread 1E300 never at all (with automatic weighing each would be
// confirmed and refused, over and over).
TEST(ProtocolosBalanca, WeightFileReadingsMustBeAFiniteWeightAboveZeroToBeReady) {
    for (const char* leitura : {"0000.000", "-001.000", "-0.001", "1E300", "1E30", "99999999", "1.7E308"}) {
        SCOPED_TRACE(leitura);
        ProtocolosBalanca b;
        b.Configura(testsupport::configuracaoDoSimulador(Protocolo::Lider));
        ContextoPesagem ctx = contexto();
        ctx.pesagemAutomatica = true;
        Tela tela;
        tela.aplica(b.Liga());
        // The emptied scale seen after switching on, then the reading over and over.
        for (const char* linha : {"0000.000", leitura, leitura, leitura, leitura, leitura}) {
            const auto r = b.LeituraArquivo(QString::fromLatin1(linha), ctx);
            ASSERT_TRUE(r);
            tela.aplica(*r);
            EXPECT_NE(r->prontidao, Prontidao::Pronta);
            EXPECT_FALSE(r->disparaConfirmacao);
        }
        EXPECT_FALSE(tela.pronta);
        EXPECT_EQ(b.estado.habilita_botao, 0);
        // A real box afterwards is weighed as ever.
        for (const char* linha : {"0012.340", "0012.340", "0012.340"})
            tela.aplica(*b.LeituraArquivo(QString::fromLatin1(linha), ctx));
        EXPECT_TRUE(tela.pronta);
        EXPECT_EQ(tela.confirmacoes.size(), 1u);
    }
}

TEST(ProtocolosBalanca, WeightFileRightAfterSwitchingOnWaitsForAnEmptiedScale) {
    ProtocolosBalanca b;
    b.Configura(testsupport::configuracaoDoSimulador(Protocolo::Lider));
    ContextoPesagem c = contexto();
    c.limite_peso = 2;
    const LeituraBalanca liga = b.Liga();
    EXPECT_EQ(liga.prontidao, Prontidao::NaoPronta);
    EXPECT_EQ(b.estado.ligou, 1);
    struct Passo {
        const char* linha;
        const char* bruto;
    };
    for (const Passo& p : {Passo{"0012.000", "0.000"}, Passo{"0012.000", "0.000"}, Passo{"0001.500", "1.500"},
                           Passo{"0012.000", "12.000"}}) {
        const auto r = b.LeituraArquivo(QString::fromLatin1(p.linha), c);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->textoPesoBruto, QString::fromLatin1(p.bruto)) << p.linha;
    }
    EXPECT_EQ(b.estado.ligou, 0);

    // An unreadable file changes nothing; a weight of zero leaves the tare below zero as net.
    const EstadoPesagem antes = b.estado;
    EXPECT_FALSE(b.LeituraArquivo(QStringLiteral("ERRO"), c));
    EXPECT_EQ(b.estado, antes);
    const auto zero = b.LeituraArquivo(QStringLiteral("-001.000"), c);
    ASSERT_TRUE(zero);
    EXPECT_EQ(zero->textoPesoLiquido, QStringLiteral("-0.500"));
}

// ---- waiting frames, polled and network scales --------------------------------------------------------

TEST(ProtocolosBalanca, GenericWaitRunsOnATimerAndKeepsFramesInOrder) {
    TParametrizacaoPeriferico conf = testsupport::configuracaoDoSimulador(Protocolo::Generico);
    conf.TempoEspera = 200;
    ProtocolosBalanca b;
    b.Configura(conf);
    ContextoPesagem c = contexto();
    b.estado.Nova_Pesagem = true;

    const LeituraBalanca r1 = b.RecebePacote(quadro(Protocolo::Generico, 12.34, true), c, 1000);
    EXPECT_TRUE(r1.pendente);
    EXPECT_FALSE(r1.exibePeso);
    EXPECT_EQ(b.EsperaPendente(1000), 200);
    EXPECT_TRUE(b.RecebePacote(quadro(Protocolo::Generico, 12.5, true), c, 1050).pendente);
    EXPECT_EQ(b.Pendentes(), 2);
    EXPECT_FALSE(b.ProcessaPendente(c, 1199)) << "not before its time";
    auto p1 = b.ProcessaPendente(c, 1200);
    ASSERT_TRUE(p1);
    EXPECT_DOUBLE_EQ(p1->pesoBalanca, 12.34) << "the first frame first";
    EXPECT_EQ(p1->prontidao, Prontidao::Pronta);
    EXPECT_FALSE(b.ProcessaPendente(c, 1200));
    EXPECT_EQ(b.EsperaPendente(1200), 50);
    auto p2 = b.ProcessaPendente(c, 5000);
    ASSERT_TRUE(p2);
    EXPECT_DOUBLE_EQ(p2->pesoBalanca, 12.5);
    EXPECT_EQ(b.EsperaPendente(5000), -1);

    // A frame that arrived while weighing was off, or one due while a confirmation runs, is not read.
    c.pesagemAtiva = false;
    b.RecebePacote(quadro(Protocolo::Generico, 3, true), c, 6000);
    c.pesagemAtiva = true;
    b.RecebePacote(quadro(Protocolo::Generico, 4, true), c, 6000);
    auto inativa = b.ProcessaPendente(c, 6200);
    ASSERT_TRUE(inativa);
    EXPECT_FALSE(inativa->exibePeso);
    c.pesagemAtiva = false;
    auto durante = b.ProcessaPendente(c, 6200);
    ASSERT_TRUE(durante);
    EXPECT_FALSE(durante->exibePeso);
    EXPECT_DOUBLE_EQ(b.objBalanca.Peso, 12.5) << "neither reached the frame processor";

    // Another scale selected: what waited for the previous one goes.
    c.pesagemAtiva = true;
    b.RecebePacote(quadro(Protocolo::Generico, 5, true), c, 7000);
    b.Configura(conf);
    EXPECT_EQ(b.Pendentes(), 0);

    // Without a wait the frame is read at once.
    conf.TempoEspera = 0;
    b.Configura(conf);
    const LeituraBalanca ja = b.RecebePacote(quadro(Protocolo::Generico, 6, true), c, 8000);
    EXPECT_FALSE(ja.pendente);
    EXPECT_DOUBLE_EQ(ja.pesoBalanca, 6);
}

TEST(ProtocolosBalanca, PolledScaleRequestArmsAndItsAnswerConfirms) {
    TParametrizacaoPeriferico conf = testsupport::configuracaoDoSimulador(Protocolo::Generico);
    conf.protocoloBalancaPrix = 1;
    conf.ComandoLeituraPrix = 5;
    ProtocolosBalanca b;
    b.Configura(conf);
    const ContextoPesagem c = contexto();
    EXPECT_FALSE(b.estado.Nova_Pesagem);
    EXPECT_EQ(b.PedidoLeituraPrt1(), QByteArray("\x05"));
    EXPECT_TRUE(b.estado.Nova_Pesagem);
    // The answer of a polled scale counts as settled even when it says it moves.
    const LeituraBalanca r = b.RecebePacote(quadro(Protocolo::Generico, 12.34, false), c, 0);
    EXPECT_EQ(r.prontidao, Prontidao::Pronta);
    EXPECT_TRUE(r.confirmaPrt1);

    // With a wait the confirmation comes after the reading, not before.
    conf.TempoEspera = 100;
    b.Configura(conf);
    EXPECT_FALSE(b.RecebePacote(quadro(Protocolo::Generico, 12.34, true), c, 0).confirmaPrt1);
    const auto depois = b.ProcessaPendente(c, 100);
    ASSERT_TRUE(depois);
    EXPECT_TRUE(depois->confirmaPrt1);
    EXPECT_TRUE(depois->exibePeso);

    conf.ComandoLeituraPrix = 200;
    conf.TempoEspera = 0;
    b.Configura(conf);
    EXPECT_EQ(b.PedidoLeituraPrt1(), QByteArray(1, static_cast<char>(200)));
    // Not a polled scale: no confirmation after a frame.
    b.Configura(testsupport::configuracaoDoSimulador(Protocolo::Generico));
    EXPECT_FALSE(b.RecebePacote(quadro(Protocolo::Generico, 12.34, true), c, 0).confirmaPrt1);
}

TEST(ProtocolosBalanca, NetworkScaleFramesAreCutFromTheStream) {
    // Frames reach the processor without their start character: positions count one less.
    TParametrizacaoPeriferico conf = testsupport::configuracaoDoSimulador(Protocolo::Generico);
    conf.TamanhoBuffer = 9;
    conf.PosicoesInicioEstab = 1;
    conf.PosicoesInicioPeso = 2;
    conf.protocoloBalancaPrix = 1;  // the network path has no polled step
    ProtocolosBalanca b;
    b.Configura(conf);
    const ContextoPesagem c = contexto();
    QString fluxo = QStringLiteral("lixo");
    for (double peso : {1.5, 2.25, 12.34}) fluxo += quadro(Protocolo::Generico, peso, true);
    std::vector<double> pesos;
    for (qsizetype i = 0; i < fluxo.size(); i += 4) {
        const LeituraBalanca r = b.RecebeSocket(fluxo.mid(i, 4), c, 0);
        EXPECT_FALSE(r.confirmaPrt1);
        if (r.exibePeso) pesos.push_back(r.pesoBalanca);
    }
    EXPECT_EQ(pesos, (std::vector<double>{1.5, 2.25, 12.34}));
    EXPECT_TRUE(b.objBalanca.UltimaLeituraBalanca.isValid());
}

// A network scale's read may bring a burst of frames (the scale or the network held them back): every one is
// read, the counts see them all, and the newest decides what the screen shows.
TEST(ProtocolosBalanca, ABurstOfNetworkFramesIsReadWholeAndTheNewestDecides) {
    TParametrizacaoPeriferico conf = testsupport::configuracaoDoSimulador(Protocolo::Generico);
    conf.TamanhoBuffer = 9;
    conf.PosicoesInicioEstab = 1;
    conf.PosicoesInicioPeso = 2;
    ProtocolosBalanca b;
    b.Configura(conf);
    b.estado.Nova_Pesagem = true;
    const ContextoPesagem c = contexto();
    QString rajada;
    for (int i = 0; i < 200; ++i) rajada += quadro(Protocolo::Generico, 5 + 0.001 * i, i == 199);
    LeituraBalanca r = b.RecebeSocket(rajada, c, 0);
    EXPECT_EQ(r.quadros, 200);
    EXPECT_DOUBLE_EQ(r.pesoBalanca, 5.199) << "the newest frame";
    EXPECT_EQ(r.textoPesoBruto, QStringLiteral("5.199"));
    EXPECT_EQ(r.prontidao, Prontidao::Pronta);
    // Settled frames, and the newest moves: not ready.
    rajada.clear();
    for (int i = 0; i < 199; ++i) rajada += quadro(Protocolo::Generico, 7, true);
    rajada += quadro(Protocolo::Generico, 7.5, false);
    r = b.RecebeSocket(rajada, c, 0);
    EXPECT_EQ(r.quadros, 200);
    EXPECT_EQ(r.textoPesoBruto, QStringLiteral("7.500"));
    EXPECT_EQ(r.prontidao, Prontidao::NaoPronta);
    // A frame begun at the end of a burst is read when its end comes.
    const QString ultimo = quadro(Protocolo::Generico, 8.25, true);
    r = b.RecebeSocket(quadro(Protocolo::Generico, 8, true) + ultimo.left(4), c, 0);
    EXPECT_EQ(r.quadros, 1);
    EXPECT_EQ(r.textoPesoBruto, QStringLiteral("8.000"));
    r = b.RecebeSocket(ultimo.mid(4), c, 0);
    EXPECT_EQ(r.textoPesoBruto, QStringLiteral("8.250"));
    // Unless the connection dropped in between: then its first half is gone.
    b.RecebeSocket(ultimo.left(4), c, 0);
    b.LimpaFluxo();
    r = b.RecebeSocket(ultimo.mid(4), c, 0);
    EXPECT_EQ(r.quadros, 0);
    EXPECT_FALSE(r.exibePeso);
}

// ---- the simulator program on a pseudo-terminal -----------------------------------------------------------

namespace {

// The scale simulator as a child process; the path of its pseudo-terminal.
class Simulador {
public:
    explicit Simulador(const QStringList& args) {
        proc_.start(QStringLiteral(BALANCA_BIN), args);
        if (!proc_.waitForStarted(30000) || !proc_.waitForReadyRead(30000)) return;
        linha_ = QString::fromLatin1(proc_.readLine()).trimmed();
    }
    ~Simulador() {
        proc_.terminate();
        if (!proc_.waitForFinished(3000)) proc_.kill();
        proc_.waitForFinished(3000);
    }
    Simulador(const Simulador&) = delete;
    Simulador& operator=(const Simulador&) = delete;
    bool ok() const { return linha_.startsWith(QStringLiteral("pty ")); }

private:
    QProcess proc_;
    QString linha_;
};

const char* opcao(Protocolo p) {
    switch (p) {
        case Protocolo::Generico:
            return "generico";
        case Protocolo::Toledo:
            return "toledo";
        case Protocolo::Lider:
            return "lider";
        case Protocolo::LibraTek:
            return "libratek";
        case Protocolo::Digitron:
            return "digitron";
    }
    return "";
}

}  // namespace

TEST(ProtocolosBalancaSimulador, EveryProtocolReadsTheScaleProgramOnASerialPortAndConfirmsOncePerBox) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    // The port routines keep their settings file in the temporary folder and report warnings here.
    qputenv("TMPDIR", tmp.path().toLocal8Bit());
    std::vector<QString> avisos;
    AvisosPeriferico::Definir([&avisos](AvisosPeriferico::Tipo, const QString& s) { avisos.push_back(s); });
    for (const Protocolo p : kProtocolos) {
        SCOPED_TRACE(nome(p));
        const QString link = tmp.filePath(QStringLiteral("balanca-") + QString::fromLatin1(opcao(p)));
        Simulador sim({QStringLiteral("--link"), link, QStringLiteral("--protocolo"),
                       QString::fromLatin1(opcao(p)), QStringLiteral("--intervalo"), QStringLiteral("5"),
                       QStringLiteral("--sequencia"),
                       QStringLiteral("vazia:3,estabilizando:12.34:6,estavel:12.34:8,oscilando:1:2,vazia:3,"
                                      "estabilizando:8.5:6,estavel:8.5:8,oscilando:1:2,vazia:3")});
        ASSERT_TRUE(sim.ok());
        qputenv("ZORVA_DEVICES_COM9", link.toLocal8Bit());

        const TParametrizacaoPeriferico conf = testsupport::configuracaoDoSimulador(p);
        ProtocolosBalanca protocolos;
        protocolos.Configura(conf);
        ContextoPesagem c = contexto();
        c.pesagemAutomatica = true;
        Tela tela;
        TComPort porta;
        TComDataPacket pacote;
        pacote.SetComPort(&porta);
        pacote.StartString = QByteArray(1, static_cast<char>(conf.CaracterInicio));
        pacote.StopString = QByteArray(1, static_cast<char>(conf.CaracterFim));
        QObject::connect(&pacote, &TComDataPacket::Packet, [&](const QString& str) {
            const LeituraBalanca r = protocolos.RecebePacote(str, c, 0);
            tela.aplica(r);
            if (r.disparaConfirmacao) protocolos.PesagemConfirmada();  // the confirmation records the box
        });
        TParametrizacaoPeriferico porto = conf;
        porto.PortaComunicacao = QStringLiteral("COM9");
        porto.BitsSegundos = 9600;
        porto.BitsDados = 8;
        porto.BitsParada = 1;
        ASSERT_TRUE(AbrirDispositivoBalanca(&porta, porto));

        QSignalSpy spy(&pacote, &TComDataPacket::Packet);
        QElapsedTimer relogio;
        relogio.start();
        while (tela.confirmacoes.size() < 3 && relogio.elapsed() < 30000) spy.wait(200);
        FecharDispositivo(&porta);
        ASSERT_GE(tela.confirmacoes.size(), 3u) << spy.size() << " frames";
        // One confirmation per box: the two boxes take turns.
        const double a = tela.confirmacoes[0], b2 = tela.confirmacoes[1];
        EXPECT_TRUE((a == 11.84 && b2 == 8.0) || (a == 8.0 && b2 == 11.84)) << a << " " << b2;
        EXPECT_DOUBLE_EQ(tela.confirmacoes[2], a);
    }
    AvisosPeriferico::Definir({});
    qunsetenv("ZORVA_DEVICES_COM9");
    qunsetenv("TMPDIR");
    EXPECT_TRUE(avisos.empty());
}
