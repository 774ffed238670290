#include <gtest/gtest.h>

#include "GuiTest.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

namespace testsupport {

struct OnNextModal::Impl {
    QTimer timer;
    QElapsedTimer clock;
    QSet<QWidget*> before;
};

OnNextModal::OnNextModal(std::function<void(QWidget*)> act, int timeoutMs) : impl_(new Impl) {
    impl_->clock.start();
    QObject::connect(&impl_->timer, &QTimer::timeout, [this, act, timeoutMs] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && !ran_) {
            ran_ = true;
            name_ = modal->objectName();
            impl_->timer.stop();
            QPointer<QWidget> guard(modal);
            act(modal);
            return;
        }
        if (impl_->clock.elapsed() > timeoutMs) {
            impl_->timer.stop();
            if (!ran_) ADD_FAILURE() << "no modal window opened";
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->reject();
        }
    });
    impl_->timer.start(10);
}

OnNextModal::~OnNextModal() { delete impl_; }

MessageLog::MessageLog(int a) : answer(a) {
    Mensagens::SetAnswerer([this](const MessageRequest& r) {
        shown.push_back(r);
        return answer;
    });
}

MessageLog::~MessageLog() { Mensagens::SetAnswerer({}); }

}  // namespace testsupport
