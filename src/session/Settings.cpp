/*
 * Resolves installation settings in order: an environment variable named after the key, then the
 * key in estacao.ini under the home folder, then the caller's default; intValue parses that text.
 */
#include "Settings.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace Settings {

QString homeFolder() {
    const QByteArray env = qgetenv("ZORVA_HOME");
    // An empty ZORVA_HOME counts as unset.
    if (!env.isEmpty()) return QString::fromLocal8Bit(env);
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("zorva-estacao"));
}

QString value(const QString& key, const QString& defaultValue) {
    QString envName = QStringLiteral("ZORVA_") + key.toUpper();
    // For example the key "devices/scale_silence_ms" reads ZORVA_DEVICES_SCALE_SILENCE_MS.
    envName.replace(u'/', u'_');
    const QByteArray env = qgetenv(envName.toLatin1().constData());
    if (!env.isNull()) return QString::fromLocal8Bit(env);
    const QString file = QDir(homeFolder()).filePath(QStringLiteral("estacao.ini"));
    if (QFile::exists(file)) {
        QSettings s(file, QSettings::IniFormat);
        if (s.contains(key)) return s.value(key).toString();
    }
    return defaultValue;
}

int intValue(const QString& key, int defaultValue) {
    bool ok = false;
    const int v = value(key).toInt(&ok);
    // Text that is not a whole integer, empty text included, gives the default.
    return ok ? v : defaultValue;
}

}  // namespace Settings
