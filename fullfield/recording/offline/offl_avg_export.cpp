/*
 * Writes the slot curves of the shown channel to CSV or XML files and handles the export settings.
 * Folder and format are kept in the program's ini file and read again at each use, so a changed
 * setting holds from the next export on. A file always goes through btnExpClick: it gets the name,
 * settles the overwrite question, calls the writer for the format and reports the result. "Export
 * All" walks the page's selector, points m_step and m_channel at each curve in turn, sends it down
 * the same path without a sender, and then goes back to the entry selected before.
 */
#include "fullfield/recording/offline/offl_avg_form.h"

#include "common/config/general_data.h"
#include "common/dialogs/message_routines.h"
#include "common/dialogs/quiet_selection.h"
#include "common/files/path_names.h"
#include "common/ini/ext_inifile.h"
#include "common/translate/translate.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/core/offline_export.h"
#include "platform/paths/paths.h"
#include "platform/ui/message_dialogs.h"
#include "records/print/check_print.h"

#include <QButtonGroup>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QSaveFile>

namespace {
const QString kSection = QStringLiteral("OfflineAvg");
const QString kExportDir = QStringLiteral("ExportDir");
const QString kExportMode = QStringLiteral("ExportMode");
const QString kCsvMode = QStringLiteral("CSV");
// Indexed by the radio button ids of the settings panel: 0 writes "CSV", 1 writes "XML". The first
// entry must stay equal to kCsvMode, because IsCsvMode compares the stored text with it.
const char *const kModes[] = {"CSV", "XML"};
const QString kListBreak = QStringLiteral("\n\r");

// The record's short name as the start of a file name: no path separators or other characters
// a file name cannot hold; a name of dots alone is refused (empty result).
bool ExportBaseName(const QString &ShortName, QString &Name)
{
    Name = MakeValidFileName(ShortName);
    // A name such as ".." has two dots in two characters and is refused. An empty Name passes,
    // since the step and channel parts still follow it.
    if (!Name.isEmpty() && Name.count(QLatin1Char('.')) == Name.size()) return false;
    return true;
}
} // namespace

bool TfmOfflAvg::IsCsvMode() const
{
    // Without an ini file, or without the entry in it, the format is CSV.
    const TExtInifile *ini = GeneralData().ProgIni;
    // The comparison is exact: "csv" gives XML files.
    return (ini ? ini->ReadString(kSection, kExportMode, kCsvMode) : kCsvMode) == kCsvMode;
}

QString TfmOfflAvg::GetExportDir() const
{
    // "Exports" beside the program, or in the program's data folder when that cannot be written.
    const QString fallback = IncludeBackslash(WritableProgramDir()) + QStringLiteral("Exports");
    // The fallback serves twice: as the default for a missing entry, and as the folder when there
    // is no ini file at all.
    const TExtInifile *ini = GeneralData().ProgIni;
    return NormalizeSlashes(ini ? ini->ReadString(kSection, kExportDir, fallback) : fallback);
}

// More than a getter: it creates the folder and shows a message when no name can be made. Callers
// must stop on an empty result and need not report it again.
QString TfmOfflAvg::GetExportFileName()
{
    const QString folder = GetExportDir();
    if (!folder.isEmpty()) QDir().mkpath(folder);
    QString base;
    // Without a record or a step, valid is false, so the path stays empty and the message below
    // appears.
    const bool valid = m_record && m_step && ExportBaseName(m_record->ShortName, base);
    // Short name "ERG", step 3, channel 2 in CSV mode gives "ERG_s3_c2.csv". Step and channel keep
    // the curves of one record apart.
    const QString name = base + QStringLiteral("_s") + QString::number(m_step ? m_step->StepNo : 0) +
                         QStringLiteral("_c") + QString::number(m_channel) +
                         (IsCsvMode() ? QStringLiteral(".csv") : QStringLiteral(".xml"));
    const QString path = valid ? ResolveInsideFolder(folder, name) : QString();
    if (path.isEmpty())
        ShowMessageText(TranslateText(QStringLiteral("No export file name can be made from the program's short name")) +
                        QStringLiteral(" \"") + (m_record ? m_record->ShortName : QString()) + QStringLiteral("\" ") +
                        TranslateText(QStringLiteral("in the folder")) + QStringLiteral(" \"") + folder +
                        QStringLiteral("\". ") +
                        TranslateText(QStringLiteral("Give the program a short name of letters or digits.")));
    return path;
}

bool TfmOfflAvg::WriteXmlExport(const QString &Path)
{
    // The old file stays until the new one is complete.
    QSaveFile file(Path);
    // The order matters: commit() puts the new file in place of the old one and is reached only
    // when opening and writing have succeeded. After a failure the QSaveFile drops its temporary
    // file. m_step must be set; btnExpClick sees to that.
    const bool written =
        file.open(QIODevice::WriteOnly) && WriteOfflineXml(file, *m_step, m_channel, m_usedSlots) && file.commit();
    if (!written)
        MessageDlg(TranslateText(QStringLiteral("Cannot write to file")) + QStringLiteral(" \"") + Path +
                       QStringLiteral("\": ") + file.errorString(),
                   TMsgDlgType::mtError, mbOK);
    return written;
}

bool TfmOfflAvg::WriteCsvExport(const QString &Path)
{
    TCheckPrint csv;
    // The writer asks its own overwrite question, and reports a file it cannot open.
    csv.CreateCSVFile(Path);
    if (!csv.CsvOpen) return false;
    try {
        WriteOfflineCsv(csv, *m_step, m_channel, m_usedSlots);
        // Closing stays inside the try, so an EInOutError raised while closing is reported like
        // one raised while writing.
        csv.CloseCSVFile();
    } catch (const EInOutError &error) {
        // The file is closed even after a failed write. This second close may fail too, and its
        // error must not replace the first.
        try {
            csv.CloseCSVFile();
        } catch (const EInOutError &) {
            // The write error is the one to report.
        }
        MessageDlg(error.Message(), TMsgDlgType::mtError, mbOK);
        return false;
    }
    return true;
}

void TfmOfflAvg::btnExpClick(bool Sender)
{
    if (!m_step) return;
    const QString path = GetExportFileName();
    if (path.isEmpty()) return;
    const QString fileName = QFileInfo(path).fileName();
    if (!m_overwriteAll && QFileInfo::exists(path)) {
        const int answer =
            MessageDlg(fileName + QStringLiteral(": ") + TranslateText(QStringLiteral("File exists - overwrite?")),
                       TMsgDlgType::mtConfirmation, mbYes | mbNo | mbAll);
        // "All" is remembered for the remaining files of an "Export All" run, which then asks no
        // more here. btnExpAllClick clears it at its start.
        m_overwriteAll = answer == mrAll;
        if (answer != mrYes && answer != mrAll) return;
    }
    const bool written = IsCsvMode() ? WriteCsvExport(path) : WriteXmlExport(path);
    // A file that failed or was declined is neither counted nor listed.
    if (!written) return;
    if (Sender) {
        ShowMessageText(TranslateText(QStringLiteral("File exported: ")) + path);
        return;
    }
    m_exportList += fileName + kListBreak;
    ++m_exportCount;
}

bool TfmOfflAvg::TakeGroupCurve(int N)
{
    int channel = 0;
    TTestSet *step = nullptr;
    // m_step and m_channel change only after a curve was found; on failure the window keeps the
    // curve it had.
    if (!m_record || !m_record->GetCurve(N, channel, step) || !step) return false;
    m_step = step;
    m_channel = channel;
    return true;
}

void TfmOfflAvg::btnExpAllClick()
{
    m_exportList.clear();
    m_exportCount = 0;
    m_overwriteAll = false;
    if (!m_selector || !m_record) return;
    QString base;
    // Tested once before the loop; otherwise the same message would come up for every curve.
    if (!ExportBaseName(m_record->ShortName, base)) {
        GetExportFileName(); // tells why
        return;
    }
    const int remembered = m_selector->ItemIndex();
    for (int k = 0; k < m_selector->Count(); ++k) {
        // Selector entries count from 0 and curves from 1, so entry 0 is curve 1. Select must come
        // first, because the page's click handler runs in it and TakeGroupCurve reads the record
        // afterwards.
        m_selector->Select(k);
        if (!TakeGroupCurve(k + 1) || !m_step->HasAverages()) continue;
        // The writers are given m_usedSlots, so the slots must be counted for this curve before it
        // is exported.
        InitAveraging();
        btnExpClick();
    }
    ShowMessageText(QString::number(m_exportCount) + TranslateText(QStringLiteral(" file(s) exported to ")) +
                    GetExportDir() + QLatin1Char('.') + kListBreak + m_exportList);
    m_selector->Select(remembered);
    // The window follows the restored entry. If that has no curve with averages there is nothing
    // to show, and the window closes.
    if (TakeGroupCurve(remembered + 1) && m_step->HasAverages())
        InitAveraging();
    else
        close();
}

void TfmOfflAvg::btnExportSetupClick()
{
    edExpDir->setText(GetExportDir());
    SetRadioGroupIndexQuiet(rgExpModeButtons, IsCsvMode() ? 0 : 1);
    Panel3->hide();
    paExpSettings->show();
}

void TfmOfflAvg::rgExpModeClick()
{
    const int mode = GetRadioGroupIndex(rgExpModeButtons);
    // Keeps the index inside kModes, also when no button is checked.
    if (mode < 0 || mode > 1) return;
    if (TExtInifile *ini = GeneralData().ProgIni)
        ini->WriteString(kSection, kExportMode, QString::fromLatin1(kModes[mode]));
}

void TfmOfflAvg::edExpDirExit()
{
    const QString folder = edExpDir->text().trimmed();
    // A blank field leaves the stored folder as it was.
    if (folder.isEmpty()) return;
    if (!QFileInfo(folder).isDir() &&
        ConfirmYesNo(QStringLiteral("Directory not found. Shall it be created?")) == mrYes)
        QDir().mkpath(folder);
    // Tested again, because the operator may have declined or the folder could not be made. Only a
    // folder that exists is stored.
    if (!QFileInfo(folder).isDir()) return;
    if (TExtInifile *ini = GeneralData().ProgIni) ini->WriteString(kSection, kExportDir, folder);
}

// Nothing is left to save here: the mode was stored at the click, the folder when its field was
// left.
void TfmOfflAvg::Button2Click()
{
    paExpSettings->hide();
    Panel3->show();
}
