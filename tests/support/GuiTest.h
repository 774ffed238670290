#pragma once

#include "Mensagens.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QString>
#include <QThread>
#include <QWidget>

#include <atomic>
#include <functional>
#include <vector>

namespace testsupport {

// Runs `act` on the next modal window that opens (from inside its event loop), once. If none opens within
// the time-out the test fails; a modal window that then stays open is closed so the test cannot hang.
class OnNextModal final {
public:
    explicit OnNextModal(std::function<void(QWidget*)> act, int timeoutMs = 10000);
    ~OnNextModal();
    bool ran() const { return ran_; }
    QString seenObjectName() const { return name_; }

private:
    struct Impl;
    Impl* impl_;
    bool ran_ = false;
    QString name_;
};

// Answers every message the module shows and keeps what was shown (and on which thread it was shown).
// By default a message is answered at once. After Hold(), a message stays up like a real one: whoever
// showed it waits while the user-interface thread keeps running its events, `whileShown` runs once
// inside that wait, and the message is answered only when the test calls Release(). A message still held
// after the time-out fails the test and is answered with mrCancel, so the test cannot hang.
class MessageLog final {
public:
    explicit MessageLog(int answer = mrOk);
    ~MessageLog();
    MessageLog(const MessageLog&) = delete;
    MessageLog& operator=(const MessageLog&) = delete;

    void Hold(std::function<void(const MessageRequest&)> whileShown, int timeoutMs = 10000);
    void Release(int answer);
    // The held message was answered (also readable from other threads).
    bool Released() const { return released_; }

    std::vector<MessageRequest> shown;
    std::vector<QThread*> threads;
    int answer;

private:
    int showHeld(const MessageRequest& r);

    bool holding_ = false;
    int timeoutMs_ = 10000;
    std::function<void(const MessageRequest&)> whileShown_;
    std::atomic<bool> released_{false};
    int heldAnswer_ = mrCancel;
    QEventLoop* loop_ = nullptr;
};

// The lines of text a widget shows, as the operator sees them: the widget's picture is taken and every
// band of pixel rows holding ink (pixels clearly unlike the background) is one line. Returns the top row of
// each band, top to bottom. A blank line shows as no band, only as a wider gap between its neighbours.
std::vector<int> LinhasVisiveis(QWidget* w);

// A widget found by object name under a parent; fails the test loudly when it is missing.
template <typename T>
T* child(QWidget* parent, const QString& name) {
    T* w = parent->findChild<T*>(name);
    if (!w) ADD_FAILURE() << "no widget " << name.toStdString();
    return w;
}

}  // namespace testsupport
