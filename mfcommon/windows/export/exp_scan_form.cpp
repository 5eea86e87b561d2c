/*
 * Runs the modal export dialog: the operator checks channels and data sources, picks a base name,
 * and each checked pair is written to its own CSV. Execute fills the lists and holds the record
 * for as long as the dialog is open; btnExportClick walks the pairs and hands them one by one to
 * RunExport, which drives a TScanCsvWriter into a QSaveFile. List rows double as indexes into the
 * record's channels and sources, so they must keep the record's order. The decimal sign and cell
 * separator are fixed together in Execute and used for the whole run. Folder and digit count are
 * kept in the program ini.
 */
#include "mfcommon/windows/export/exp_scan_form.h"

#include "common/config/general_data.h"
#include "common/controls/named_controls.h"
#include "common/dialogs/context_help_hook.h"
#include "common/dialogs/modal_runner.h"
#include "common/dialogs/wait_cursor.h"
#include "common/files/file_chooser.h"
#include "common/files/path_names.h"
#include "common/ini/ext_inifile.h"
#include "common/translate/translate.h"
#include "common/version/version_info.h"
#include "mfcommon/windows/export/scan_csv_export.h"
#include "mfcommon/windows/export/scan_export_record.h"
#include "platform/delphi/format_settings.h"
#include "platform/ui/message_dialogs.h"
#include "records/exam/siro_data.h"
#include "records/print/check_print.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace mfwindows {

namespace {
const QString kSection = QStringLiteral("Export");
const QString kDirectory = QStringLiteral("Directory");
const QString kDigits = QStringLiteral("Digits");
// The digit count of the first entry in cbDigits. Index and digits convert by adding or
// subtracting it, so the combo's entries must stay consecutive and start here.
constexpr int kFirstDigits = 3;
const QString kFilter = QStringLiteral("Export files (*.csv)|*.csv|All files (*.*)|*.*");

// May be null; callers test it and then go on with defaults or skip the write.
TExtInifile *ProgIni()
{
    return GeneralData().ProgIni;
}

void FillCheckList(QListWidget &List, const QStringList &Items)
{
    // Without the blocker each new item would emit itemChanged and run MarkCheck on a half-filled
    // list.
    const QSignalBlocker quiet(&List);
    List.clear();
    for (const QString &text : Items) {
        auto *item = new QListWidgetItem(text, &List);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        // The constructor has already added the item, so the count is 1 for the first row, and
        // that row alone starts checked.
        item->setCheckState(List.count() == 1 ? Qt::Checked : Qt::Unchecked);
    }
}

// Returns row numbers from 0 in ascending order, which btnExportClick uses directly as channel and
// source indexes.
QList<int> CheckedRows(const QListWidget &List)
{
    QList<int> rows;
    for (int i = 0; i < List.count(); ++i)
        if (List.item(i)->checkState() == Qt::Checked) rows << i;
    return rows;
}
} // namespace

TfmExpScan::TfmExpScan(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("fmExpScan"));
    setWindowTitle(QStringLiteral("Export to CSV"));
    // Must come before the connects, as the widget pointers have no value until BuildLayout sets
    // them.
    BuildLayout();
    connect(btnExport, &QPushButton::clicked, this, &TfmExpScan::btnExportClick);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::accept);
    connect(cbDigits, &QComboBox::currentIndexChanged, this, &TfmExpScan::cbDigitsChange);
    connect(clbChannels, &QListWidget::itemChanged, this, &TfmExpScan::MarkCheck);
    connect(clbSources, &QListWidget::itemChanged, this, &TfmExpScan::MarkCheck);
    InitForm(this);
    const int digits = ExportDigits(ProgIni() ? ProgIni()->ReadInteger(kSection, kDigits, kFirstDigits) : kFirstDigits);
    // The combo is already connected, so without the blocker setting the index would write the
    // number straight back to the ini. A stored 5 selects index 2; a stored 9 is out of range,
    // becomes 3 and selects index 0.
    const QSignalBlocker quiet(cbDigits);
    cbDigits->setCurrentIndex(digits - kFirstDigits);
}

TfmExpScan::~TfmExpScan()
{
    UnregisterForm(this);
}

// Each widget gets the dialog as parent, so Qt deletes it with the dialog and the destructor has
// no widgets to free.
void TfmExpScan::BuildLayout()
{
    lbChannels = NamedLabel(this, "lbChannels", QStringLiteral("Mark Channel(s):"));
    clbChannels = new QListWidget(this);
    clbChannels->setObjectName(QStringLiteral("clbChannels"));
    lbSources = NamedLabel(this, "lbSources", QStringLiteral("Mark Analyse Source(s):"));
    clbSources = new QListWidget(this);
    clbSources->setObjectName(QStringLiteral("clbSources"));
    lbDigits = NamedLabel(this, "lbDigits", QStringLiteral("Number of digits to export for values:"));
    cbDigits = NamedCombo(
        this, "cbDigits",
        {QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7")});
    btnExport = NamedButton(this, "btnExport", QStringLiteral("&Export"));
    btnExit = NamedButton(this, "btnExit", QStringLiteral("E&xit"));
    btnExit->setToolTip(QStringLiteral("Return to Analyse window"));
    lbProgress = NamedLabel(this, "lbProgress", QStringLiteral("Export Progress"));
    pbProgress = new QProgressBar(this);
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    // Matches the percentages that TScanCsvWriter reports through OnProgress.
    pbProgress->setRange(0, 100);
    pbProgress->setValue(0);
    lbStatus = NamedLabel(this, "lbStatus");
    mmLog = new QPlainTextEdit(this);
    mmLog->setObjectName(QStringLiteral("mmLog"));
    mmLog->setReadOnly(true);

    auto *lists = new QGridLayout;
    lists->addWidget(lbChannels, 0, 0);
    lists->addWidget(clbChannels, 1, 0);
    lists->addWidget(lbSources, 0, 1);
    lists->addWidget(clbSources, 1, 1);

    auto *digits = new QHBoxLayout;
    AddWidgets(digits, {lbDigits, cbDigits});
    digits->addStretch(1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    AddWidgets(buttons, {btnExport, btnExit});

    auto *main = new QVBoxLayout(this);
    main->addLayout(lists, 1);
    main->addLayout(digits);
    main->addWidget(lbProgress);
    main->addWidget(pbProgress);
    main->addWidget(lbStatus);
    main->addWidget(mmLog, 1);
    main->addLayout(buttons);
}

void TfmExpScan::Execute(TScanExportRecord *Record)
{
    if (!Record) return;
    // The sign is read once per Execute, and the separator is derived from it so that the two
    // differ: a decimal comma gives ";". RunExport later puts this same sign in force, even if the
    // settings have changed meanwhile.
    FDecimalSign = FormatSettings().DecimalSeparator;
    FSeparator = ExportSeparator(FDecimalSign);
    if (Record->Examination().Empty) {
        MessageDlg(TranslateText(QStringLiteral("Can't export: data record is empty!")), TMsgDlgType::mtError, mbOK);
        return;
    }
    // Names are added in the order of Recording().Channels, which makes the list row equal to the
    // ChannelIndex passed to RunExport.
    QStringList channels;
    for (const TExportChannel &entry : Record->Recording().Channels)
        channels << entry.Name;
    FillCheckList(*clbChannels, channels);
    FillCheckList(*clbSources, Record->GetDataSources());
    // The pointer is borrowed and set only while the modal loop runs. RunExport relies on it being
    // set.
    FRecord = Record;
    RunModal(*this);
    FRecord = nullptr;
}

// Keeps at least one row of a list checked, so an export has at least one pair whenever both lists
// have rows. Unchecking the last checked row, say row 2, checks row 0 instead.
void TfmExpScan::MarkCheck(QListWidgetItem *Item)
{
    QListWidget *list = Item ? Item->listWidget() : nullptr;
    if (!list || list->count() == 0 || !CheckedRows(*list).isEmpty()) return;
    // This emits itemChanged again and re-enters MarkCheck, which returns at once because a row is
    // now checked.
    list->item(0)->setCheckState(Qt::Checked);
}

void TfmExpScan::cbDigitsChange(int Index)
{
    if (ProgIni()) ProgIni()->WriteInteger(kSection, kDigits, Index + kFirstDigits);
}

void TfmExpScan::btnExportClick()
{
    if (!FRecord) return;
    const QString folder = ProgIni() ? ProgIni()->ReadString(kSection, kDirectory, QString()) : QString();
    const QString proposed = MakeValidFileName(FRecord->PrintFileName());
    // The remembered folder is used only if it still exists; otherwise the dialog gets the bare
    // file name.
    const QString start = !folder.isEmpty() && QFileInfo(folder).isDir() ? QDir(folder).filePath(proposed) : proposed;
    const QString chosen = FileChooser().SelectSaveFileTitled(TranslateText(QStringLiteral("Export scan data to...")),
                                                              start, ToQtFileFilter(kFilter));
    if (chosen.isEmpty()) return;
    const TWaitCursor cursor;
    const QFileInfo info(chosen);
    const QString target = info.absolutePath();
    // Stored before anything is written, so the folder is remembered even when the export fails.
    if (ProgIni()) ProgIni()->WriteString(kSection, kDirectory, target);
    QString base = info.fileName();
    // Cuts at the first dot, not the last: "scan.v2.csv" leaves "scan", and the files become
    // "scan_<channel>_<source>.csv".
    if (const qsizetype dot = base.indexOf(QLatin1Char('.')); dot >= 0) base.truncate(dot);
    mmLog->clear();
    const TExportRecording recording = FRecord->Recording();
    const QStringList sources = FRecord->GetDataSources();
    // Two channels and three sources checked give six files, with all sources of the first channel
    // written first.
    for (int i : CheckedRows(*clbChannels))
        for (int j : CheckedRows(*clbSources)) {
            // Names the operator typed become part of the file name, never a folder.
            const QString name =
                QDir(target).filePath(base + QLatin1Char('_') + MakeValidFileName(recording.Channels.value(i).Name) +
                                      QLatin1Char('_') + MakeValidFileName(sources.value(j)) + QStringLiteral(".csv"));
            // An exception ends the whole run, while a false from RunExport lets the loop go on to
            // the next pair. Files finished earlier stay on disk.
            try {
                RunExport(name, i, j);
            } catch (const EInOutError &error) {
                mmLog->appendPlainText(QStringLiteral("Exp failed: ") + name);
                // The writer clears the status only at its normal end, so after an exception its
                // last step would stay on display.
                SetStatus(QString());
                MessageDlg(error.Message(), TMsgDlgType::mtError, mbOK);
                return;
            }
        }
}

bool TfmExpScan::RunExport(const QString &FileName, int ChannelIndex, int SourceIndex)
{
    // QSaveFile writes to a temporary file and replaces the target on commit. If Write throws, the
    // file is destroyed uncommitted and an existing target keeps its old contents.
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly)) {
        mmLog->appendPlainText(QStringLiteral("Exp failed: ") + FileName);
        MessageDlg(file.errorString(), TMsgDlgType::mtError, mbOK);
        return false;
    }
    const TWaitCursor cursor;
    TScanCsvOptions options;
    options.Separator = FSeparator;
    options.Digits = cbDigits->currentIndex() + kFirstDigits;
    options.Copyright = GetVersionValue(QStringLiteral("LegalCopyright"));
    options.Version = GetFullVersion();
    // The recording's electrode number is part of the key: number 2 reads "Type2". Without an ini
    // the cell stays empty.
    if (ProgIni())
        options.ElectrodeType =
            ProgIni()->ReadString(QStringLiteral("Electrodes"),
                                  QStringLiteral("Type") + QString::number(FRecord->Recording().Electrode), QString());
    TScanCsvWriter writer(*FRecord, options);
    // Both callbacks run inside Write on this thread, and the writer is local, so the captured
    // dialog outlives them.
    writer.OnStatus = [this](const QString &Text) { SetStatus(Text); };
    writer.OnProgress = [this](int Percent) { pbProgress->setValue(Percent); };
    {
        // Every number of the file takes the decimal sign the separator was chosen for.
        const TDecimalSeparatorGuard decimal(FDecimalSign);
        writer.Write(file, ChannelIndex, SourceIndex);
    }
    // Data may reach the disk only now, so a full disk can show up here. Throwing the same
    // exception type as a failed line gives btnExportClick one path for both.
    if (!file.commit())
        throw EInOutError(
            TranslateFormat(QStringLiteral("Cannot write to file \"%s\": %s"), {FileName, file.errorString()}),
            int(file.error()));
    mmLog->appendPlainText(QStringLiteral("Exported: ") + FileName);
    return true;
}

void TfmExpScan::SetStatus(const QString &Text)
{
    // Empty text clears the label and is not looked up for translation.
    lbStatus->setText(Text.isEmpty() ? Text : TranslateText(Text));
    // The export blocks the event loop, so a normally scheduled paint would come only after it had
    // finished.
    lbStatus->repaint();
}

void TfmExpScan::keyPressEvent(QKeyEvent *Event)
{
    if (Event->key() == Qt::Key_F1) {
        RequestContextHelp(this);
        return;
    }
    QDialog::keyPressEvent(Event);
}

} // namespace mfwindows
