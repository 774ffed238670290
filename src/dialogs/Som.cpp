#include "Som.h"

#include "Settings.h"

#include <QApplication>
#include <QAudioDevice>
#include <QDir>
#include <QFileInfo>
#include <QMediaDevices>
#include <QPointer>
#include <QSoundEffect>
#include <QUrl>

namespace Som {

namespace {
Observador& observador() {
    static Observador o;
    return o;
}
}  // namespace

void SetObserver(Observador o) { observador() = std::move(o); }

QString Arquivo(Tipo tipo) {
    const bool erro = tipo == Tipo::Erro;
    const QString padrao = QDir(QCoreApplication::applicationDirPath())
                               .filePath(erro ? QStringLiteral("sons/Erro.wav") : QStringLiteral("sons/Ok.wav"));
    return Settings::value(erro ? QStringLiteral("sound/erro") : QStringLiteral("sound/ok"), padrao);
}

void Tocar(Tipo tipo) {
    const QString arquivo = Arquivo(tipo);
    bool bip = true;
    try {
        if (QFileInfo::exists(arquivo) && !QMediaDevices::defaultAudioOutput().isNull()) {
            // One player per sound, kept for the life of the application; a player that fails beeps.
            static QPointer<QSoundEffect> players[2];
            QPointer<QSoundEffect>& p = players[tipo == Tipo::Erro ? 0 : 1];
            if (!p) {
                p = new QSoundEffect(qApp);
                QObject::connect(p.data(), &QSoundEffect::statusChanged, p.data(), [e = p.data()] {
                    if (e->status() == QSoundEffect::Error) QApplication::beep();
                });
            }
            if (p->source() != QUrl::fromLocalFile(arquivo)) p->setSource(QUrl::fromLocalFile(arquivo));
            p->play();
            bip = false;
        }
    } catch (...) {
        bip = true;
    }
    if (bip) QApplication::beep();
    if (observador()) observador()(tipo, arquivo, bip);
}

}  // namespace Som
