/*
 * Packs named files into a ZIP through libzip and shows progress on two optional meters. Entries
 * are first only registered with the open archive; reading and deflating them happens when it is
 * closed, so the files must stay unchanged until then. The result is built under a temporary name
 * and then renamed. Errors after the start all leave through one local handler, which keeps the
 * cause, deletes the temporary and tells the user.
 */
#include "records/export/zip_helper.h"

#include "platform/ui/message_dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>

#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {
// The fastest deflate: an export is mostly markup and sample blocks, whose archive grows a
// little at this level but is packed in a fraction of the default level's time.
constexpr zip_uint32_t kDeflateLevel = 1;

QString ZipErrorText(zip_t *Archive)
{
    return QString::fromLocal8Bit(zip_strerror(Archive));
}

void SetMeter(QProgressBar *Meter, int Percent)
{
    if (Meter) Meter->setValue(Percent);
}
} // namespace

bool TZipHelper::ZipFolder(const QString &Folder, const QString &ArchiveFile, const QString &Password,
                           const QStringList &Entries, QProgressBar *ArchiveMeter, QProgressBar *ItemMeter)
{
    m_lastError.clear();
    // The suffix keeps it in the target's folder ("a.qvx" gives "a.qvx.part"), as a rename cannot
    // cross file systems.
    const QString temporary = ArchiveFile + QStringLiteral(".part");
    QFile::remove(temporary);
    auto fail = [&](const QString &Cause) {
        m_lastError = Cause;
        QFile::remove(temporary);
        MessageDlg(QStringLiteral("Unable to compress: ") + Cause, TMsgDlgType::mtError, mbOK);
        return false;
    };
    if (!Password.isEmpty()) return fail(QStringLiteral("archives with a password are not supported"));
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(temporary).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) {
        // Without an archive there is no handle to ask, so the code from zip_open is turned into
        // text; the text is copied before zip_error_fini frees it.
        zip_error_t ze;
        zip_error_init_with_code(&ze, error);
        const QString cause = QString::fromLocal8Bit(zip_error_strerror(&ze)) + QStringLiteral(": ") + temporary;
        zip_error_fini(&ze);
        return fail(cause);
    }
    SetMeter(ArchiveMeter, 0);
    for (int i = 0; i < Entries.size(); ++i) {
        const QString path = QDir(Folder).filePath(Entries[i]);
        if (!QFileInfo(path).isFile()) {
            zip_discard(archive);
            return fail(QStringLiteral("file not found: ") + path);
        }
        zip_source_t *source = zip_source_file(archive, QFile::encodeName(path).constData(), 0, -1);
        if (!source) {
            // The text belongs to the archive, so it is copied before zip_discard frees both.
            const QString cause = ZipErrorText(archive) + QStringLiteral(": ") + path;
            zip_discard(archive);
            return fail(cause);
        }
        const zip_int64_t index =
            zip_file_add(archive, Entries[i].toUtf8().constData(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
        // A successful add hands the source to the archive; after a failed one it is still ours to
        // free.
        if (index < 0) {
            zip_source_free(source);
            const QString cause = ZipErrorText(archive);
            zip_discard(archive);
            return fail(cause);
        }
        if (zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, kDeflateLevel) != 0) {
            const QString cause = ZipErrorText(archive);
            zip_discard(archive);
            return fail(cause);
        }
        SetMeter(ItemMeter, 100);
        // With three entries the meter shows 33, 66 and 100; an empty list never reaches this
        // division.
        SetMeter(ArchiveMeter, (i + 1) * 100 / int(Entries.size()));
    }
    // A failed zip_close leaves the archive open, so it still has to be discarded.
    if (zip_close(archive) != 0) {
        const QString cause = ZipErrorText(archive);
        zip_discard(archive);
        return fail(cause);
    }
    QString cause;
    if (!MoveArchiveIntoPlace(temporary, ArchiveFile, cause))
        return fail(QStringLiteral("cannot write ") + ArchiveFile + QStringLiteral(": ") + cause);
    return true;
}

bool MoveArchiveIntoPlace(const QString &Temporary, const QString &ArchiveFile, QString &Cause)
{
    // rename(2) replaces an older archive in one step, so a failure keeps it whole.
    if (::rename(QFile::encodeName(Temporary).constData(), QFile::encodeName(ArchiveFile).constData()) == 0)
        return true;
    Cause = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}
