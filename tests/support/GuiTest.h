#pragma once

#include "Mensagens.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QString>
#include <QWidget>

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

// Answers every message the module shows and keeps what was shown.
class MessageLog final {
public:
    explicit MessageLog(int answer = mrOk);
    ~MessageLog();
    std::vector<MessageRequest> shown;
    int answer;
};

// A widget found by object name under a parent; fails the test loudly when it is missing.
template <typename T>
T* child(QWidget* parent, const QString& name) {
    T* w = parent->findChild<T*>(name);
    if (!w) ADD_FAILURE() << "no widget " << name.toStdString();
    return w;
}

}  // namespace testsupport
