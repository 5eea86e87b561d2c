/*
 * Loads, edits and saves a result text held by the base text form. Both save commands end in
 * SaveWholeText, which takes the memo text as UTF-8 and replaces the target only when every byte
 * is written and committed. The folder command first has FirstFreeDftName pick an unused name, so
 * it adds a file instead of replacing one.
 */
#include "mfcommon/windows/analysis/edit_nl_form.h"

#include "common/config/general_data.h"
#include "common/dialogs/message_routines.h"
#include "common/files/file_chooser.h"
#include "common/files/path_names.h"
#include "common/ini/ext_inifile.h"
#include "common/translate/translate.h"
#include "mfcommon/windows/acquisition/text_file_io.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

namespace mfwindows {

namespace {
constexpr int kResultTextLimit = 65500;
constexpr int kMaxDftNumber = 9999;
const QString kCrLf = QStringLiteral("\r\n");

// Where the result files went last: the CSV export folder of the system configuration, the
// base folder's "CSV" when none is set.
QString CsvExportFolder()
{
    // A configured folder of blanks counts as not set. Without a base path as well, the result is
    // empty and the folder dialog starts from an empty string.
    const TGeneralData &data = GeneralData();
    QString folder;
    if (data.SysIni)
        folder = data.SysIni->ReadString(QStringLiteral("CSVExport"), QStringLiteral("DefaultDir"), QString());
    if (folder.trimmed().isEmpty() && !data.BasePath.isEmpty())
        folder = ExistingNameIn(data.BasePath, QStringLiteral("CSV"));
    return NormalizeSlashes(folder);
}
} // namespace

QString FirstFreeDftName(const QString &Folder)
{
    // Hidden and system entries and subfolders count as taken too, and names are compared in upper
    // case: with "dft1.txt" and "DFT3.TXT" present the result is DFT2.TXT, so gaps are filled
    // first.
    const QDir dir(Folder);
    QSet<QString> taken;
    for (const QString &entry : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        taken.insert(entry.toUpper());
    for (int n = 1; n <= kMaxDftNumber; ++n) {
        const QString name = QStringLiteral("DFT") + QString::number(n) + QStringLiteral(".TXT");
        if (!taken.contains(name)) return dir.filePath(name);
    }
    return QString();
}

QString WriteFailureText(const QString &FileName, QIODevice &Device, const QByteArray &Bytes)
{
    // A failed write carries the device's own error text. A short write may have none, so it gets
    // the disk-full question instead.
    switch (WriteInOnePiece(Device, Bytes)) {
    case TPieceWrite::Written: return QString();
    case TPieceWrite::Failed:
        return TranslateText(QStringLiteral("ERROR: Cannot Write to File ")) + FileName + kCrLf + Device.errorString();
    case TPieceWrite::Short: break;
    }
    return TranslateText(QStringLiteral("ERROR: Cannot Write to File ")) + FileName + kCrLf +
           TranslateText(QStringLiteral("Disk full?"));
}

TfmEditNL::TfmEditNL(QWidget *Parent)
    : TTextEditForm(QStringLiteral("fmEditNL"), QStringLiteral("&Save To Drive \"A\""), false, Parent)
{
    connect(mOpenFile, &QAction::triggered, this, &TfmEditNL::mOpenFileClick);
    connect(mSaveAsFile, &QAction::triggered, this, &TfmEditNL::mSaveAsFileClick);
    connect(mSaveToStimulator, &QAction::triggered, this, &TfmEditNL::mSaveToStimulatorClick);
}

void TfmEditNL::mOpenFileClick()
{
    const QString name = ChooseOpenFile();
    if (name.isEmpty()) return;
    QString text;
    // Only a read error leaves the memo as it was. After the size message the code goes on to
    // SetText with whatever the loader left in text.
    switch (LoadTextLines(name, kResultTextLimit, text)) {
    case TTextLoad::ReadError: ShowTranslatedMessage(QStringLiteral("ERROR: The file cannot load.")); return;
    case TTextLoad::TooLarge:
        ShowTranslatedMessage(QStringLiteral("The maximum file size exceded (64KB)! Loading aborted."));
        break;
    case TTextLoad::Loaded: break;
    }
    SetText(text);
}

bool TfmEditNL::SaveWholeText(const QString &FileName)
{
    // A failed save leaves the old file whole.
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly)) {
        ShowMessageText(TranslateText(QStringLiteral("ERROR: Cannot Create File ")) + FileName + kCrLf +
                        file.errorString());
        return false;
    }
    // The commit runs only after a complete write, since it is what puts the new content in place
    // of the old file. Each message is built before cancelWriting, while the device still holds
    // its error text.
    QString failure = WriteFailureText(FileName, file, Text().toUtf8());
    if (failure.isEmpty() && !file.commit())
        failure = TranslateText(QStringLiteral("ERROR: Cannot Write to File ")) + FileName + kCrLf + file.errorString();
    if (!failure.isEmpty()) {
        file.cancelWriting();
        ShowMessageText(failure);
        return false;
    }
    return true;
}

void TfmEditNL::mSaveAsFileClick()
{
    const QString name = ChooseSaveFile();
    if (!name.isEmpty()) SaveWholeText(name);
}

void TfmEditNL::mSaveToStimulatorClick()
{
    // The command keeps its old caption; the result files now go to a folder the operator picks.
    QString folder = CsvExportFolder();
    // SelectFolder starts at the folder passed in and hands the choice back through the same
    // variable; cancelling returns before the form is disabled.
    if (!FileChooser().SelectFolder(TranslateText(QStringLiteral("Select directory")), folder)) return;
    // Keep early returns out from here to the end, or the form stays disabled. SaveWholeText
    // reports its own failures, so only success needs a message below.
    setEnabled(false);
    const QString name = FirstFreeDftName(folder);
    if (name.isEmpty()) {
        ShowMessageText(TranslateText(QStringLiteral("No free file name is left in the folder: DFT1.TXT to "
                                                     "DFT9999.TXT all exist. Nothing was written. Please move "
                                                     "the old result files or choose another folder.")) +
                        kCrLf + folder);
    } else if (SaveWholeText(name)) {
        ShowMessageText(TranslateText(QStringLiteral("Save to File ")) + QLatin1Char('"') + name + QLatin1Char('"') +
                        TranslateText(QStringLiteral(" successfull.")));
    }
    setEnabled(true);
}

} // namespace mfwindows
