/*
 * Maps a configured port name to a device path. For example, "\\.\COM3:" is reduced to "COM3" and
 * looked up under devices/COM3, with /dev/ttyS2 as the default. "COM0" or "COM100" fail the
 * pattern and come back trimmed.
 */
#include "Dispositivos.h"

#include "Settings.h"

#include <QRegularExpression>

QString CaminhoDispositivo(const QString& porta) {
    QString nome = porta.trimmed();
    if (nome.startsWith(u'/')) return nome;
    if (nome.startsWith(QStringLiteral("\\\\.\\"))) nome = nome.mid(4);
    if (nome.endsWith(u':')) nome.chop(1);
    if (nome.compare(QStringLiteral("PRN"), Qt::CaseInsensitive) == 0) nome = QStringLiteral("LPT1");
    static const QRegularExpression re(QStringLiteral("^(COM|LPT)([1-9][0-9]?)$"), QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(nome);
    if (!m.hasMatch()) return porta.trimmed();
    const QString tipo = m.captured(1).toUpper();
    const int n = m.captured(2).toInt();
    const QString padrao = tipo == u"COM" ? QStringLiteral("/dev/ttyS%1").arg(n - 1) : QStringLiteral("/dev/lp%1").arg(n - 1);
    return Settings::value(QStringLiteral("devices/%1%2").arg(tipo).arg(n), padrao);
}
