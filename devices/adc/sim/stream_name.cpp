#include "devices/adc/sim/stream_name.h"

#include "common/config/base_paths.h"
#include "common/files/path_names.h"

QString SafeStreamFileName(const QString &StepName)
{
    // The characters no file name may hold (separators of both systems among them), then
    // the control characters.
    QString name = MakeValidFileName(StepName);
    for (QChar &ch : name)
        if (ch.unicode() < 0x20 || ch.unicode() == 0x7F) ch = QLatin1Char('_');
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
