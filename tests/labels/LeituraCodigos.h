#pragma once

// Bar codes read back from an image by a real reader (zbarimg, Debian package zbar-tools).

#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// What a bar-code reader finds in the image: one line per symbol, GS1 separators left out.
[[maybe_unused]] QStringList decodifica(const QImage& img) {
    const QString zbar = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
    if (zbar.isEmpty()) {
        ADD_FAILURE() << "zbarimg not found (Debian package zbar-tools; scripts/setup installs it)";
        return {};
    }
    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("etiqueta.png"));
    if (!img.save(arquivo)) {
        ADD_FAILURE() << "the image could not be written";
        return {};
    }
    QProcess p;
    p.start(zbar, {QStringLiteral("--raw"), QStringLiteral("-q"), arquivo});
    if (!p.waitForFinished(120000)) {
        ADD_FAILURE() << "zbarimg did not end";
        return {};
    }
    QString saida = QString::fromUtf8(p.readAllStandardOutput());
    saida.remove(QChar(0x1D));
    QStringList linhas = saida.split(u'\n', Qt::SkipEmptyParts);
    linhas.sort();
    return linhas;
}

}  // namespace
