/*
 * Three screen objects record what a label run does: Status keeps the status texts, Barra the
 * progress bar's maximum, position and forward moves, and Painel counts confirmation shows and can
 * call a test hook at each one. Gerador extends EtiquetasFixture. Its SetUp installs a message
 * display that appends every shown message to mensagens and then calls aoMostrarMensagem, and its
 * TearDown removes that display before the base teardown. roda starts a run through
 * TGeraEtiquetaTesteira::CriarEtq, and espera keeps processing the UI thread's events until the
 * run object is deleted, so messages sent to that thread are shown while the run works. The hooks
 * let a test change the database or stop the run at a chosen label.
 */
#pragma once

// Label runs on their thread, driven from the test's user-interface thread: screen objects that record what
// the run showed, and a fixture that collects the run's messages.

#include "EtiquetasFixture.h"

#include "GeradorEtiqueta.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QThread>

namespace {

// Keeps each text in order, with <limpo> marking each clear of the panels.
class Status final : public IBarraStatus {
public:
    QStringList textos;
    void LimparPaineis() override { textos << QStringLiteral("<limpo>"); }
    void DefinirTexto(const QString& t) override { textos << t; }
};

class Barra final : public IBarraProgresso {
public:
    // maximo starts at -1, so a test can tell that no maximum was ever set.
    int maximo = -1, posicao = 0, avancos = 0;
    void DefinirMaximo(int m) override { maximo = m; }
    void DefinirPosicao(int p) override {
        // Only forward moves count, so avancos is how many times the position went up.
        if (p > posicao) ++avancos;
        posicao = p;
    }
    int Posicao() const override { return posicao; }
};

class Painel final : public IPainel {
public:
    std::function<void(int)> aoMostrar;
    int vezes = 0;
    void Mostrar() override {
        // Counted before the callback, so aoMostrar receives 1 on the first show.
        ++vezes;
        if (aoMostrar) aoMostrar(vezes);
    }
    void Ocultar() override {}
};

class Gerador : public EtiquetasFixture {
protected:
    void SetUp() override {
        EtiquetasFixture::SetUp();
        // Nothing is installed when the base fixture skipped or failed.
        if (IsSkipped() || HasFatalFailure()) return;
        // Set before any run starts and removed in TearDown.
        qputenv("ZORVA_STATION_CONFIRMATION_FLASH_MS", "0");
        // Every message a run shows lands in mensagens with its text, font size and sound flag.
        MensagensEtiqueta::DefinirExibidor([this](const QString& t, int f, bool s) {
            EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread())
                << "messages show on the UI thread";
            mensagens.push_back({t, f, s});
            if (aoMostrarMensagem) aoMostrarMensagem(t);
        });
    }
    void TearDown() override {
        // Removed first: the display captures this, so no later message may reach a destroyed
        // fixture.
        MensagensEtiqueta::DefinirExibidor({});
        qunsetenv("ZORVA_STATION_CONFIRMATION_FLASH_MS");
        EtiquetasFixture::TearDown();
    }
    // Starts a run and waits for its end, keeping the user-interface thread's events going.
    void roda(const TEtiqueta& e, bool interna = false) {
        // The QPointer becomes null when the run object is deleted, and espera takes that as the
        // end of the run.
        QPointer<TGeraEtiquetaTesteira> run = TGeraEtiquetaTesteira::CriarEtq(e, interna);
        bool terminou = false;
        // Connected without a context object; the captured references stay valid because roda
        // waits until the run is gone.
        QObject::connect(run.data(), &TGeraEtiquetaTesteira::Terminou, [&] {
            terminou = true;
            // At Terminou the run must still exist and already report processoTerminado.
            EXPECT_TRUE(run && run->processoTerminado()) << "the end is told before the release";
        });
        espera([&] { return run.isNull(); });
        EXPECT_TRUE(terminou);
    }
    void espera(const std::function<bool()>& pronto) {
        QElapsedTimer t;
        t.start();
        while (!pronto() && t.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Being an ASSERT in a helper, a timeout only returns from espera; the calling test goes
        // on with its checks.
        ASSERT_TRUE(pronto()) << "a run did not end";
    }
    std::vector<Mostrada> mensagens;
    std::function<void(const QString&)> aoMostrarMensagem;
};

}  // namespace
