#pragma once

// A pseudo-terminal standing for a serial device in the station tests (the bar-code reader): the station opens
// its name as a serial port, the test writes what the device would send.

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace estacao_teste {

class Pty {
public:
    Pty() {
        mestre_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (mestre_ < 0 || ::grantpt(mestre_) != 0 || ::unlockpt(mestre_) != 0) return;
        if (const char* nome = ::ptsname(mestre_)) nome_ = QString::fromLocal8Bit(nome);
    }
    ~Pty() {
        if (mestre_ >= 0) ::close(mestre_);
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;
    bool ok() const { return mestre_ >= 0 && !nome_.isEmpty(); }
    const QString& caminho() const { return nome_; }
    void escrever(const QByteArray& b) const {
        ASSERT_EQ(::write(mestre_, b.constData(), static_cast<size_t>(b.size())), b.size());
    }

private:
    int mestre_ = -1;
    QString nome_;
};

}  // namespace estacao_teste
