#pragma once

#include <QElapsedTimer>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <vector>

// Runs the station without a display, as an operator would: the login gets the password and its OK, the
// station form is reported as it stands (line, production start, devices) and then left with Sair (with a
// shift, the station form first runs the shift). Every other window that opens is reported on standard
// output with what it says and answered as scripted for its kind, so modal calls return:
//   mensagem  a message with one button (the station's standard message, an information or warning box)
//   pergunta  a question (Sim/Não)
//   erro      the error form
//   dialogo   any other window
// with ok (the window's OK, or accept), sim, nao or cancelar (reject). By default messages and errors get
// ok, questions nao, other windows cancelar. A window is known by each time it is shown, not by its address:
// a dialog shown again (or a new one where an old one was) is answered again.
// The list of boxes recorded without their label, which the station shows at its start, is reported box by
// box and answered as set (SetPendentes): "fechar" closes it (the default: nothing printed or cancelled),
// "reimprimir" has every label printed ("Reimprimir Todas") and "cancelar" cancels every box ("Cancelar
// Todas") with a reason, the supervisor's user and password typed into the password check.
// A run that takes longer than the time-out stops the shift's devices and ends the process with an error.
class Turno;

class HeadlessDriver final : public QObject {
public:
    HeadlessDriver(int timeoutSeconds, QString senha);
    ~HeadlessDriver() override;
    void report(const QString& line);
    bool ok() const { return ok_; }
    bool chegouEstacao() const { return estacao_; }
    // With a shift, the station form runs it before Sair; the windows shown meanwhile go to the shift.
    void setTurno(Turno* t) { turno_ = t; }
    // Called before the process ends on its time-out (stops the demo devices).
    void setAoExpirar(std::function<void()> f) { aoExpirar_ = std::move(f); }
    // "<kind> <answer>": how windows of that kind are answered from now on.
    void DefineResposta(const QString& tipoEResposta);
    // How the list of boxes without label is answered: reimprimir, cancelar or fechar.
    void SetPendentes(const QString& acao) { pendentes_ = acao; }
    // Who authorises the cancellation of boxes without label.
    void SetSupervisor(const QString& usuario, const QString& senha) {
        supervisor_ = usuario;
        senhaSupervisor_ = senha;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Abertura {
        QPointer<QWidget> janela;
        bool tratada = false;
    };
    void poll();
    void trata(Abertura& a);
    bool entra(QWidget* login);
    void relataEstacao(QWidget* estacao);
    void caixasSemEtiqueta(QWidget* lista);
    bool verificaSenha(QWidget* dialogo);
    void fechaLista(QWidget* lista);

    QTimer timer_;
    QElapsedTimer clock_;
    int timeoutMs_;
    QString senha_;
    std::vector<Abertura> aberturas_;
    QMap<QString, QString> respostas_;
    int tentativas_ = 0;
    bool estacao_ = false;
    bool ok_ = true;
    Turno* turno_ = nullptr;
    std::function<void()> aoExpirar_;
    QString pendentes_ = QStringLiteral("fechar");
    QString supervisor_, senhaSupervisor_;
    bool cancelando_ = false;  // the list's cancellation asks the supervisor's password
};
