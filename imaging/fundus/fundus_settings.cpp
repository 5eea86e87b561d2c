/*
 * Reads the folders and the file extension of the Visucam section, manages the private snapshot
 * folder and judges whether a picture file is complete. Settings are read from the configuration
 * at each call and fall back to a default when there is none. The snapshot functions build on
 * SnapshotDir, so a base folder set beforehand moves them all.
 */
#include "imaging/fundus/fundus_settings.h"

#include "common/config/general_data.h"
#include "common/ini/ext_inifile.h"
#include "platform/clock/clock.h"
#include "platform/delphi/datetime.h"
#include "platform/paths/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>

namespace {
const QString sVisucam = QStringLiteral("Visucam");

QString VisucamString(const QString &Key, const QString &Default)
{
    const TExtInifile *ini = GeneralData().SysIni;
    return ini ? ini->ReadString(sVisucam, Key, Default) : Default;
}

QString &SnapshotBase()
{
    // A static inside the function is built at first use, so it does not depend on the order in
    // which other files set up their globals.
    static QString base;
    return base;
}

constexpr int kBmpHeaderSize = 14;
} // namespace

QString FundusExchangeDir()
{
    const QString dir = VisucamString(QStringLiteral("XchgDir"), QString()).trimmed();
    return QDir::isAbsolutePath(dir) ? QDir::cleanPath(dir) : QString();
}

QString FundusPictureDir(const QString &DatabaseImageDir)
{
    const QString dir = VisucamString(QStringLiteral("PictDir"), QString()).trimmed();
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    // A relative name would depend on the working folder.
    if (dir.isEmpty() || drive.match(dir).hasMatch() || !QDir::isAbsolutePath(dir)) return DatabaseImageDir;
    return QDir::cleanPath(dir);
}

QString FundusFileExt(const QString &Default)
{
    return VisucamString(QStringLiteral("FExt"), Default);
}

QString SnapshotDir()
{
    const QString base = SnapshotBase().isEmpty() ? WritableProgramDir() : SnapshotBase();
    return base + QStringLiteral("/snapshot");
}

void SetSnapshotBaseDir(const QString &Folder)
{
    SnapshotBase() = Folder;
}

bool EnsureSnapshotDir()
{
    const QString dir = SnapshotDir();
    if (QFileInfo(dir).isDir()) return true;
    // Makes just the parents; the last folder is left to mkdir, which sets its mode in the same
    // step.
    if (!QDir().mkpath(QFileInfo(dir).path())) return false;
    // Made with its final mode, so it is never open to others for a moment.
    return ::mkdir(QFile::encodeName(dir).constData(), 0700) == 0 || QFileInfo(dir).isDir();
}

QString NewSeriesPrefix()
{
    // In this format "nn" stands for minutes and "mm" for the month. The milliseconds keep series
    // started within one second apart.
    return SnapshotDir() + QLatin1Char('/') + FormatDateTime(QStringLiteral("yymmdd-hhnnss-zzz"), Clock().Now()) +
           QLatin1Char('_');
}

bool IsCompletePictureFile(const QString &FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QString suffix = QFileInfo(FileName).suffix().toLower();
    const qint64 size = file.size();
    if (suffix == QLatin1String("bmp")) {
        const QByteArray header = file.read(kBmpHeaderSize);
        if (header.size() < kBmpHeaderSize || !header.startsWith("BM")) return false;
        const auto *b = reinterpret_cast<const uint8_t *>(header.constData());
        // The length is stored with the lowest byte first: 36 10 0E 00 in hex is 0x0E1036, or
        // 921654 bytes, a 640 x 480 picture of 24 bits with 54 bytes of headers. The casts keep
        // the shift by 24 unsigned.
        const quint32 declared = quint32(b[2]) | quint32(b[3]) << 8 | quint32(b[4]) << 16 | quint32(b[5]) << 24;
        // A file longer than declared passes, as extra bytes at the end do not harm the picture.
        return size >= qint64(declared);
    }
    if (suffix.startsWith(QLatin1String("jp"))) {
        if (size < 4) return false;
        file.seek(size - 2);
        // A JPEG still being written lacks its end marker.
        return file.read(2) == QByteArray("\xFF\xD9", 2);
    }
    return size > 0;
}
