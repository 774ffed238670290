#pragma once

#include <QDateTime>
#include <QEvent>
#include <QObject>
#include <QTimer>

// Watches the application for the operator's activity and says when the station has stood idle for a whole
// interval. Activity is a key pressed, a mouse button pressed, a menu used or a weighing the
// station confirmed (kEventoPesagem, posted to the station screen); anything else (timers, paints, device
// reads) is not. Time is read from the workstation's clock (Relogio::Agora), so a test moves the clock
// instead of waiting; the clock is looked at every `verificacaoMs` of real time.
class MonitorOcioso final : public QObject {
    Q_OBJECT
public:
    // The event a confirmed weighing posts to the station screen: operator activity.
    static constexpr QEvent::Type kEventoPesagem = static_cast<QEvent::Type>(QEvent::User + 1);

    explicit MonitorOcioso(QObject* parent = nullptr);
    ~MonitorOcioso() override;

    // The idle interval; the period running starts again.
    void DefineIntervalo(qint64 ms);
    qint64 Intervalo() const { return intervaloMs_; }
    // Starts watching (from now) or stops.
    void Inicia();
    void Para();
    bool Ativo() const { return ativo_; }
    // The operator did something: the idle period starts again now.
    void Atividade();
    // How long the station has been idle.
    qint64 OciosoMs() const;
    // The period of the look at the clock (tests shorten it).
    void DefineVerificacao(int ms) { verifica_.setInterval(ms); }

Q_SIGNALS:
    // A whole interval passed without activity; the next period starts from now.
    void Ocioso();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Verifica();

    QTimer verifica_;
    QDateTime ultimaAtividade_;
    qint64 intervaloMs_ = 30000;
    bool ativo_ = false;
};
