#include "HeadlessDriver.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

HeadlessDriver::HeadlessDriver(int timeoutSeconds) : timeoutMs_(timeoutSeconds * 1000) {
    clock_.start();
    connect(&timer_, &QTimer::timeout, this, &HeadlessDriver::poll);
    timer_.start(20);
}

void HeadlessDriver::report(const QString& line) {
    std::printf("estacao: %s\n", qPrintable(line));
    std::fflush(stdout);
}

void HeadlessDriver::poll() {
    if (timeoutMs_ > 0 && clock_.elapsed() > timeoutMs_) {
        report(QStringLiteral("headless run timed out"));
        std::_Exit(6);
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || seen_.contains(w)) continue;
        seen_.insert(w);
        report(QStringLiteral("window %1 \"%2\" opened").arg(w->objectName(), w->windowTitle()));
        QPointer<QWidget> target(w);
        QTimer::singleShot(0, w, [this, target] {
            if (!target) return;
            report(QStringLiteral("window %1 closed").arg(target->objectName()));
            if (auto* d = qobject_cast<QDialog*>(target.data()))
                d->reject();
            else
                target->close();
        });
    }
}
