/*
 * Counts the operator's idle time against the workstation clock and signals once for each whole
 * idle interval. While started, an application-wide event filter restarts the period on input and
 * on weighings, and a 250 ms timer compares the idle time with the interval. Para, also run by the
 * destructor, removes the filter so the application never keeps one pointing at a destroyed
 * monitor.
 */
#include "MonitorOcioso.h"

#include "Sessao.h"

#include <QCoreApplication>

MonitorOcioso::MonitorOcioso(QObject* parent) : QObject(parent) {
    verifica_.setInterval(250);
    connect(&verifica_, &QTimer::timeout, this, &MonitorOcioso::Verifica);
}

MonitorOcioso::~MonitorOcioso() {
    Para();
}

void MonitorOcioso::DefineIntervalo(qint64 ms) {
    // Zero or a negative value falls back to 30 s.
    intervaloMs_ = ms > 0 ? ms : 30000;
    ultimaAtividade_ = Relogio::Agora();
}

void MonitorOcioso::Inicia() {
    ultimaAtividade_ = Relogio::Agora();
    // The filter is installed only when not already active, so a second Inicia does not install it
    // twice.
    if (!ativo_ && QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(this);
    ativo_ = true;
    verifica_.start();
}

void MonitorOcioso::Para() {
    if (ativo_ && QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
    ativo_ = false;
    verifica_.stop();
}

void MonitorOcioso::Atividade() {
    ultimaAtividade_ = Relogio::Agora();
}

qint64 MonitorOcioso::OciosoMs() const {
    return ultimaAtividade_.msecsTo(Relogio::Agora());
}

bool MonitorOcioso::eventFilter(QObject* watched, QEvent* event) {
    // A key, a click (a menu opened with it), or a weighing confirmed.
    const QEvent::Type t = event->type();
    if (t == QEvent::KeyPress || t == QEvent::MouseButtonPress || t == QEvent::MouseButtonDblClick ||
        t == QEvent::ContextMenu || t == kEventoPesagem)
        Atividade();
    // The base result is returned, so every event still reaches its target.
    return QObject::eventFilter(watched, event);
}

void MonitorOcioso::Verifica() {
    if (!ativo_) return;
    const qint64 ocioso = OciosoMs();
    // A clock set back starts the period again rather than waiting for the time it went back.
    if (ocioso < 0) {
        Atividade();
        return;
    }
    if (ocioso < intervaloMs_) return;
    // Restarting before the signal makes the next one wait another whole interval. With 30000 ms
    // and 250 ms checks, signals come about 30 s apart while the station stays idle.
    Atividade();
    Q_EMIT Ocioso();
}
