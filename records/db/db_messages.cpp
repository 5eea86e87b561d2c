/*
 * Routes database messages to one of two places, chosen at each call by whether a report stream is
 * set. Errors, warnings and questions all end in DBMessageBox, which writes a line or shows a
 * modal box; DBInfo and DBLogException test the stream themselves because their lines carry fixed
 * prefixes. The stream pointer and the log name are shared by the whole process.
 */
#include "records/db/db_messages.h"

#include "common/files/text_log.h"
#include "common/translate/translate.h"
#include "platform/paths/paths.h"
#include "platform/ui/message_dialogs.h"

#include <QApplication>
#include <QIODevice>
#include <QPointer>
#include <QWidget>

namespace {

// Returns a reference to the pointer itself, so the same accessor serves for reading and replacing
// it; the stream is borrowed and is not deleted here.
QIODevice *&ReportStream()
{
    static QIODevice *stream = nullptr;
    return stream;
}

QString &ExceptLogOverride()
{
    static QString name;
    return name;
}

void WriteReportLine(const QString &Line)
{
    // A line the report stream refuses is lost: the report of a failure must not raise one of
    // its own.
    (void)WriteTextToStream(*ReportStream(), Line);
}

TMsgDlgType BoxType(unsigned Flags)
{
    // DBAskWarning passes dbYesNo | dbIconWarning, 0x34; masking with 0xF0 leaves 0x30 and drops
    // the buttons.
    switch (Flags & dbIconMask) {
    case dbIconError: return TMsgDlgType::mtError;
    case dbIconQuestion: return TMsgDlgType::mtConfirmation;
    case dbIconWarning: return TMsgDlgType::mtWarning;
    case dbIconInformation: return TMsgDlgType::mtInformation;
    default: return TMsgDlgType::mtCustom;
    }
}

// The system's texts break lines with CR alone; a box breaks them at LF.
QString BoxText(QString Text)
{
    // The pair goes first: replacing CR alone beforehand would turn one CR LF into two line
    // breaks.
    Text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return Text;
}

} // namespace

QIODevice *DBReportStream()
{
    return ReportStream();
}

QIODevice *SetDBReportStream(QIODevice *Stream)
{
    // The previous stream is handed back so that nested TScopedDBReportStream objects can restore
    // it in reverse order.
    return std::exchange(ReportStream(), Stream);
}

int DBMessageBox(const QString &Text, const QString &Caption, unsigned Flags)
{
    const QString caption = TranslateText(Caption);
    if (ReportStream()) {
        WriteReportLine(caption + QStringLiteral(": ") + Text);
        return mrYes;
    }
    // The box is modal over every window of the program; the window that was active gets the
    // focus back afterwards.
    const QPointer<QWidget> active = QApplication::activeWindow();
    const int result =
        MessageDlg(BoxText(Text), BoxType(Flags), (Flags & dbButtonsMask) == dbYesNo ? (mbYes | mbNo) : mbOK, caption);
    // The pointer is null if that window was destroyed while the box was open.
    if (active) active->activateWindow();
    return result;
}

void DBError(const QString &Text)
{
    DBMessageBox(Text, QStringLiteral("Error"), dbOk | dbIconError);
}

void DBWarning(const QString &Text)
{
    DBMessageBox(Text, QStringLiteral("Warning"), dbOk | dbIconWarning);
}

void DBInfo(const QString &Text)
{
    if (ReportStream()) {
        WriteReportLine(QStringLiteral("Info: ") + Text);
        return;
    }
    DBMessageBox(Text, QStringLiteral("Information"), dbOk | dbIconInformation);
}

int DBAskWarning(const QString &Text)
{
    return DBMessageBox(Text, QStringLiteral("Warning"), dbYesNo | dbIconWarning);
}

int DBConfirm(const QString &Text)
{
    return DBMessageBox(Text, QStringLiteral("Confirmation"), dbYesNo | dbIconQuestion);
}

void DBLogException(const QString &Text)
{
    if (ReportStream()) {
        WriteReportLine(QStringLiteral("Exception: ") + Text);
        return;
    }
    AppendToExceptLog(ExceptLogFileName(), QStringLiteral("DB Exception Msg: ") + Text, true, true);
}

QString ExceptLogFileName()
{
    if (!ExceptLogOverride().isEmpty()) return ExceptLogOverride();
    return WritableProgramDir() + QStringLiteral("/exceptlog.txt");
}

void SetExceptLogFileName(const QString &FileName)
{
    ExceptLogOverride() = FileName;
}
