/*
 * Builds a list of labelled text lines from three sources: QSysInfo for names and versions, the
 * Linux /proc files for processor and memory, and QStorageInfo for mounted volumes. Each /proc
 * file is read whole into a string once, and its values are then looked up there by key. A missing
 * file or key comes back as an empty string, so a failed read shows as "unknown" or "0 MB" in the
 * text instead of ending the list.
 */
#include "common/log/sys_info.h"

#include <QFile>
#include <QStorageInfo>
#include <QSysInfo>
#include <QThread>

namespace {
QString ProcFile(const char *name)
{
    QFile file(QString::fromLatin1(name));
    if (!file.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(file.readAll());
}

// The value of "key : value" lines of /proc/cpuinfo or /proc/meminfo.
QString ProcValue(const QString &text, const QString &key)
{
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        // The first matching line wins, so for /proc/cpuinfo, which repeats its keys per
        // processor, the first processor answers. Cutting at the first colon keeps later colons in
        // the value.
        if (colon > 0 && line.left(colon).trimmed() == key) return line.mid(colon + 1).trimmed();
    }
    return QString();
}

QString MegaBytes(qint64 bytes)
{
    return QString::number(bytes / (1024 * 1024)) + QStringLiteral(" MB");
}

// "/proc/meminfo" gives kB.
QString KiloToMega(const QString &value)
{
    // Takes the number before the unit: "16384256 kB" gives 16384256, and the integer division in
    // MegaBytes cuts that down to "16000 MB". An empty value converts to 0.
    const qint64 kb = value.section(QLatin1Char(' '), 0, 0).toLongLong();
    return MegaBytes(kb * 1024);
}
} // namespace

QStringList GetSystemInfoText()
{
    QStringList lines;
    lines << QStringLiteral("Computer    : ") + QSysInfo::machineHostName();
    lines << QStringLiteral("Kernel      : ") + QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::kernelVersion();
    lines << QStringLiteral("Distribution: ") + QSysInfo::prettyProductName();

    const QString cpuinfo = ProcFile("/proc/cpuinfo");
    QString model = ProcValue(cpuinfo, QStringLiteral("model name"));
    // The key comparison is case-sensitive, so this does not pick up the numeric "model" line
    // found on x86.
    if (model.isEmpty()) model = ProcValue(cpuinfo, QStringLiteral("Model"));
    if (model.isEmpty()) model = QStringLiteral("unknown");
    lines << QStringLiteral("Processor   : ") + model + QStringLiteral(", ") +
                 QString::number(QThread::idealThreadCount()) + QStringLiteral(" logical CPUs, ") +
                 QSysInfo::currentCpuArchitecture();

    const QString meminfo = ProcFile("/proc/meminfo");
    lines << QStringLiteral("Memory      : total ") + KiloToMega(ProcValue(meminfo, QStringLiteral("MemTotal"))) +
                 QStringLiteral(", available ") + KiloToMega(ProcValue(meminfo, QStringLiteral("MemAvailable"))) +
                 QStringLiteral(", swap ") + KiloToMega(ProcValue(meminfo, QStringLiteral("SwapTotal")));

    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
        // Volumes without capacity, such as pseudo file systems, drop out here.
        if (!volume.isValid() || !volume.isReady() || volume.bytesTotal() <= 0) continue;
        const QByteArray type = volume.fileSystemType();
        if (type == "tmpfs" || type == "devtmpfs" || type == "squashfs") continue;
        lines << QStringLiteral("Disk        : ") + volume.rootPath() + QStringLiteral(" (") +
                     QString::fromLocal8Bit(volume.device()) + QStringLiteral(", ") + QString::fromLatin1(type) +
                     QStringLiteral("), total ") + MegaBytes(volume.bytesTotal()) + QStringLiteral(", free ") +
                     MegaBytes(volume.bytesAvailable()) +
                     (volume.isReadOnly() ? QStringLiteral(", read-only") : QString());
    }
    return lines;
}
