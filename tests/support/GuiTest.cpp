/*
 * Test helpers that stand in for the user. OnNextModal polls every 10 ms for an application-modal
 * widget and acts on the first one it sees. MessageLog installs itself as the module's message
 * answerer, recording each request and its thread. A held message runs a nested event loop until
 * Release quits it, or until the time-out releases it with mrCancel. The destructor clears the
 * answerer, so messages must stop before the log goes. LinhasVisiveis reads text lines off a
 * widget's rendered picture.
 */
#include <gtest/gtest.h>

#include "GuiTest.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cstdlib>

namespace testsupport {

struct OnNextModal::Impl {
    QTimer timer;
    QElapsedTimer clock;
    QSet<QWidget*> before;
};

OnNextModal::OnNextModal(std::function<void(QWidget*)> act, int timeoutMs) : impl_(new Impl) {
    impl_->clock.start();
    // The lambda captures this, so the object must not move while the timer runs. The timer lives
    // in impl_ and stops when it is deleted.
    QObject::connect(&impl_->timer, &QTimer::timeout, [this, act, timeoutMs] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && !ran_) {
            ran_ = true;
            name_ = modal->objectName();
            // Stopped before act, since act may run a nested loop in which the timer would keep
            // ticking and, past the time-out, reject the very modal act is using.
            impl_->timer.stop();
            QPointer<QWidget> guard(modal);
            act(modal);
            return;
        }
        if (impl_->clock.elapsed() > timeoutMs) {
            impl_->timer.stop();
            if (!ran_) ADD_FAILURE() << "no modal window opened";
            // Closes a modal left open so the test's exec call returns instead of hanging.
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->reject();
        }
    });
    impl_->timer.start(10);
}

OnNextModal::~OnNextModal() { delete impl_; }

MessageLog::MessageLog(int a) : answer(a) {
    Mensagens::SetAnswerer([this](const MessageRequest& r) {
        shown.push_back(r);
        threads.push_back(QThread::currentThread());
        return holding_ ? showHeld(r) : answer;
    });
}

void MessageLog::Hold(std::function<void(const MessageRequest&)> whileShown, int timeoutMs) {
    holding_ = true;
    timeoutMs_ = timeoutMs;
    whileShown_ = std::move(whileShown);
}

void MessageLog::Release(int a) {
    heldAnswer_ = a;
    released_ = true;
    if (loop_) loop_->quit();
}

int MessageLog::showHeld(const MessageRequest& r) {
    QEventLoop loop;
    loop_ = &loop;
    released_ = false;
    // Zero delay queues whileShown to run inside the nested loop, once the message counts as
    // shown.
    QTimer::singleShot(0, &loop, [this, r] {
        if (whileShown_) whileShown_(r);
    });
    QTimer::singleShot(timeoutMs_, &loop, [this] {
        if (released_) return;
        ADD_FAILURE() << "a held message was never released";
        Release(mrCancel);
    });
    // Skipped when Release came between resetting the flag and here, because a quit before exec
    // would not stop a later exec.
    if (!released_) loop.exec();
    loop_ = nullptr;
    return heldAnswer_;
}

std::vector<int> LinhasVisiveis(QWidget* w) {
    const QImage img = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The background is the commonest colour.
    QHash<QRgb, int> contagem;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) ++contagem[img.pixel(x, y)];
    // The most frequent pixel value becomes the background. On a tie, the first met in hash order
    // wins.
    QRgb fundo = 0;
    int maior = -1;
    for (auto it = contagem.cbegin(); it != contagem.cend(); ++it)
        if (it.value() > maior) {
            maior = it.value();
            fundo = it.key();
        }
    // A pixel is ink when any channel differs from the background by more than 64. For example,
    // grey 128 on white 255 differs by 127.
    auto tinta = [&](QRgb p) {
        return std::max({std::abs(qRed(p) - qRed(fundo)), std::abs(qGreen(p) - qGreen(fundo)),
                         std::abs(qBlue(p) - qBlue(fundo))}) > 64;
    };
    std::vector<int> linhas;
    bool dentro = false;
    for (int y = 0; y < img.height(); ++y) {
        bool temTinta = false;
        for (int x = 0; x < img.width() && !temTinta; ++x) temTinta = tinta(img.pixel(x, y));
        // Only the first row of each run of inked rows is recorded.
        if (temTinta && !dentro) linhas.push_back(y);
        dentro = temTinta;
    }
    return linhas;
}

MessageLog::~MessageLog() {
    Mensagens::SetAnswerer({});
}

}  // namespace testsupport
