#pragma once

#include "C_Form5.h"
#include "MonitorOcioso.h"
#include "RegrasParada.h"

#include <QDateTime>

#include <functional>
#include <optional>
#include <vector>

class QGridLayout;
class QLabel;
class QPushButton;
class QTimer;
class QVBoxLayout;

// "Controle Parada Produção": the stop of a production line. Opened over the station when the operator asks
// for a stop (F12) or when the station stood idle for the company's idle time, it shows the running stop with
// its stopwatch and closes only once the operator has chosen the stop's category and reason; the stop row is
// opened when the stop starts and closed with its end and its reason when the screen closes. A stop left open
// (the station ended before its reason was given) is shown again when the station starts.
class TF_ControleParadaProducao final : public TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_ControleParadaProducao(QWidget* estacao);
    ~TF_ControleParadaProducao() override;

    // ---- what the station calls
    // Stop control from now on: the idle time of the current company, the idle monitor, and the open stop of
    // this station, if any, taken over by the operator and shown (ExibeParadaPendente).
    void gerenciarParada(RegrasParada::TPrograma programa, double linhaProducaoDefault);
    // The open stop found by gerenciarParada, shown now (the station calls it once it shows). False: none.
    bool ExibeParadaPendente();
    // A stop now, on the operator's request.
    void ativaParadaProducao();
    // The station changed its line: the stops are recorded for it, and the idle period starts again.
    void atualizaLinhaProducao(double novaLinha);
    // The line the stops are recorded for.
    double LinhaProducaoAtiva() const { return vIdLinhaProducaoAtiva; }
    // The station's current production order (0: none).
    void setIdTabelaPCP(double idTabelaPCP);
    // The screen is up (the station cannot be used meanwhile).
    bool Mostrando() const { return mostrando_; }
    MonitorOcioso& Monitor() { return monitor_; }

    // The stop shown (none when it was closed).
    const std::optional<RegrasParada::Parada>& ParadaAtual() const { return parada_; }
    double vUltimaCategoriaParadaSelecionada = 0;
    double vUltimoMotivoParadaSelecioado = 0;

    // A category or a reason tile clicked (with its press effect); the lists read again keep the choice.
    void EscolheCategoria(double id);
    void EscolheMotivo(double id);
    void AtualizaListas();

    // Ending the application after an orderly logoff (production: the host application quits). Tests replace
    // it.
    static void DefineEncerramentoAplicacao(std::function<void()> encerra);
    static void EncerraAplicacao();

    QLabel* lblOperador;
    QLabel* lblEstacao;
    QLabel* lblLinha;
    QLabel* lblParadoDesde;
    QLabel* lblCronometro;
    QWidget* DBCtrlGrid1;  // the category tiles (lblDescricaoCategoriaParada)
    QWidget* DBCtrlGrid2;  // the reason tiles (lblDescricaoMotivo)
    QPushButton* B_Logoff;
    QPushButton* SpeedButton1;  // "&Voltar"
    QTimer* cronoTimer;

Q_SIGNALS:
    // The operator confirmed the logoff: the station closes in order (its label runs finish, its devices
    // close).
    void LogoffConfirmado();

protected:
    void done(int r) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void TimerOciosoTimer();
    void registraParada(bool avisaSemOrdem);
    void Exibe();
    void MostraDados();
    void MontaCategorias();
    void MontaMotivos();
    void PintaBlocos();
    void efeitoBotoes(QPushButton* bloco);
    void cronoTimerTimer();
    void B_LogoffClick();
    bool PodeParar() const;

    RegrasParada::ControleParadas regras_;
    MonitorOcioso monitor_;
    std::optional<RegrasParada::Parada> parada_;
    RegrasParada::TPrograma programaAtivo = RegrasParada::TPrograma::SaidaProducao;
    QString nomeTerminal;
    double vIdLinhaProducaoAtiva = 0;
    double vIdTabelaPCP = 0;
    QDateTime dataInicial;
    double categoriaMostrada_ = 0;  // the category whose reasons are shown
    std::vector<RegrasParada::Item> categorias_;
    std::vector<RegrasParada::Item> motivos_;
    std::vector<QPushButton*> blocosCategoria_;
    std::vector<QPushButton*> blocosMotivo_;
    QVBoxLayout* layoutCategorias_ = nullptr;
    QGridLayout* layoutMotivos_ = nullptr;
    bool mostrando_ = false;
    bool pendente_ = false;
    bool fechamentoForcado_ = false;
    bool logoff_ = false;
};
