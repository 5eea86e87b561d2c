#include "devices/adc/sim/stream_name.h"

#include "common/config/base_paths.h"

QString SafeStreamFileName(const QString &StepName)
{
    QString name;
    for (const QChar ch : StepName) {
        // Separators of both systems, the characters Windows refuses in names, and controls.
        if (ch.unicode() < 0x20 || ch.unicode() == 0x7F || QStringLiteral("/\\:*?\"<>|").contains(ch))
            name += QLatin1Char('_');
        else
            name += ch;
    }
    name = name.trimmed();
    // Leading dots would make "." and ".." or a hidden file.
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    name = name.left(120);
    return name.isEmpty() ? QStringLiteral("stream") : name;
}

QString GetDemoStreamFilePath(const QString &StepName)
{
    return GetDemoFilePath(SafeStreamFileName(StepName));
}
