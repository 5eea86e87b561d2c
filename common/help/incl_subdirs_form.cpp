/*
 * Keeps a folder's choice of sub-folders in its own include.ini: a switch, and a numbered list of
 * names relative to that folder. SelectIncludedSubdirs writes both, using the dialog as a check
 * list, and ReadIncludedSubdirs turns them back into full paths. Both sides depend on the numbers
 * running from 1 without a gap.
 */
#include "common/help/incl_subdirs_form.h"

#include "common/dialogs/message_routines.h"
#include "common/dialogs/modal_runner.h"
#include "common/files/file_list.h"
#include "common/files/path_names.h"
#include "common/help/help_names.h"
#include "common/ini/ini_file.h"
#include "common/translate/translate.h"
#include "platform/ui/message_dialogs.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kMaxShownLength = 100;
const QString kControls = QStringLiteral("controls");
const QString kUseSubdirs = QStringLiteral("usesubdirs");
const QString kInclude = QStringLiteral("include");

QString IncludeIni(const QString &folder)
{
    return ExistingNameIn(folder, QStringLiteral("include.ini"));
}

// include/1, 2, ... up to the first empty value, as written.
QStringList IncludeValues(const TIniFile &ini)
{
    QStringList values;
    for (int n = 1;; ++n) {
        // A missing number reads as empty and ends the list: with 1, 2 and 4 stored, only the
        // first two are returned.
        const QString value = ini.ReadString(kInclude, QString::number(n), QString());
        if (value.isEmpty()) break;
        values << value;
    }
    return values;
}
} // namespace

TfmInclSubdirs::TfmInclSubdirs(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmInclSubdirs"));
    setWindowTitle(QStringLiteral("Mark subdirectories to include"));

    cbDirs = new QListWidget(this);
    cbDirs->setObjectName(QStringLiteral("cbDirs"));
    Button1 = new QPushButton(QStringLiteral("Execute"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("Invert"), this);
    Button2->setObjectName(QStringLiteral("Button2"));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(cbDirs, 1);
    layout->addLayout(buttons);
    resize(420, 320);

    connect(Button1, &QPushButton::clicked, this, &TfmInclSubdirs::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TfmInclSubdirs::Button2Click);

    InitForm(this);
}

TfmInclSubdirs::~TfmInclSubdirs()
{
    UnregisterForm(this);
}

void TfmInclSubdirs::Button1Click()
{
    // SelectIncludedSubdirs stores the marks only for this result; closing the dialog in another
    // way leaves the old list as it was.
    done(mrOk);
}

void TfmInclSubdirs::Button2Click()
{
    for (int i = 0; i < cbDirs->count(); ++i) {
        QListWidgetItem *item = cbDirs->item(i);
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
}

void SelectIncludedSubdirs(const QString &Folder, bool Use)
{
    const QString folder = IncludeBackslash(NormalizeSlashes(Folder));
    // An empty folder names none; its include.ini would land in the profile folder.
    if (folder.isEmpty()) return;
    TIniFile ini(IncludeIni(folder));
    // The switch is written before the dialog appears, so it stays set even if the operator
    // cancels. Switching off returns before the list is touched, and the earlier marks are there
    // again when it is switched back on.
    ini.WriteBool(kControls, kUseSubdirs, Use);
    if (!Use) return;

    qint64 totalSize = 0;
    const TFileList dirs = ListFiles(folder, QStringLiteral("*"), faDirectory, false, true, totalSize);
    if (dirs.isEmpty()) {
        ShowTranslatedMessage(QStringLiteral("No sub-directories found."));
        return;
    }
    // Stored names get the same slashes as the folder names, because the marks are restored by
    // comparing the strings exactly.
    QStringList included;
    for (const QString &value : IncludeValues(ini))
        included << NormalizeSlashes(value);

    TfmInclSubdirs form(QApplication::activeWindow());
    for (const TFileListEntry &dir : dirs) {
        // Cuts off the parent folder: with "/data/" the entry "/data/run1" is shown and stored as
        // "run1".
        const QString shown = dir.Name.mid(folder.size(), kMaxShownLength);
        // Passing the list as parent also appends the item to it.
        auto *item = new QListWidgetItem(shown, form.cbDirs);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(included.contains(shown) ? Qt::Checked : Qt::Unchecked);
    }
    if (RunModal(form) != mrOk) return;
    // Old entries must go first. If five were stored and two are marked now, numbers 3 to 5 would
    // otherwise still be read as included.
    ini.EraseSection(kInclude);
    int n = 0;
    for (int i = 0; i < form.cbDirs->count(); ++i) {
        const QListWidgetItem *item = form.cbDirs->item(i);
        // The counter rises only for checked items, so marking the first and third rows writes 1
        // and 2 with no gap to stop the reader.
        if (item->checkState() == Qt::Checked) ini.WriteString(kInclude, QString::number(++n), item->text());
    }
}

QStringList ReadIncludedSubdirs(const QString &Folder, bool &Use)
{
    QStringList dirs;
    // Set before the first return, so the caller gets a defined value for an empty folder too.
    Use = false;
    const QString folder = IncludeBackslash(NormalizeSlashes(Folder));
    if (folder.isEmpty()) return dirs;
    const TIniFile ini(IncludeIni(folder));
    Use = ini.ReadBool(kControls, kUseSubdirs, false);
    // The list may still be stored while the switch is off; it is then ignored.
    if (!Use) return dirs;
    // With the folder "/data/" a stored "run1" becomes "/data/run1/". Whether the sub-folder still
    // exists is not checked here.
    for (const QString &value : IncludeValues(ini))
        dirs << folder + IncludeBackslash(NormalizeSlashes(value));
    return dirs;
}
