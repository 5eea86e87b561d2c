/*
 * Edits named profiles of LED stimulator settings, each stored as one section of an ini file that
 * the caller hands in before showing the dialog. Showing the dialog fills the name list from the
 * file's sections and loads the first one into the edits. After that, choosing a name loads its
 * section, and only the save button writes the edits back. The list is always rebuilt from the
 * file by RefreshProfiles, with the combo's signals blocked so that a rebuild does not load a
 * profile over what the operator typed. Without a file, loading and saving do nothing.
 */
#include "mfcommon/windows/acquisition/led_dist_form.h"

#include "common/controls/named_controls.h"
#include "common/dialogs/message_routines.h"
#include "common/dialogs/modal_runner.h"
#include "common/ini/ext_inifile.h"
#include "common/ini/ini_names.h"
#include "common/translate/translate.h"
#include "platform/delphi/exceptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace mfwindows {

namespace {
const QString kInfo = QStringLiteral("Info");
const QString kDist = QStringLiteral("Dist");
const QString kRes = QStringLiteral("Res");
const QString kFix = QStringLiteral("Fix");
constexpr int kRes103 = 103;
constexpr int kRes61 = 61;

// The distortion as typed, with "," or "."; 0 for a text that is no number.
double DistortionOf(const QString &Text)
{
    // The comma is turned into a point because the C locale accepts only the point: "1,5" gives
    // 1.5, while "abc" gives 0, which btnSaveClick refuses like any value not above 0.
    QString text = Text.trimmed();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = QLocale::c().toDouble(text, &ok);
    return ok ? value : 0.0;
}

QString RingKey(int Ring)
{
    // Ring is counted from 0 while the captions count from 1, so the edit beside "Ring 1" is
    // stored under "R0" and "Ring 7" under "R6".
    return QStringLiteral("R") + QString::number(Ring);
}
} // namespace

TfmLEDDist::TfmLEDDist(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("fmLEDDist"));
    setWindowTitle(QStringLiteral("ZQ LED-Stimulator Setup"));
    BuildLayout();
    connect(btnSave, &QPushButton::clicked, this, &TfmLEDDist::btnSaveClick);
    connect(btnDelete, &QPushButton::clicked, this, &TfmLEDDist::btnDeleteClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(cbProfiles, &QComboBox::currentIndexChanged, this, &TfmLEDDist::cbProfilesChange);
    connect(cb103, &QCheckBox::clicked, this, &TfmLEDDist::cb103Click);
    for (QLineEdit *edit : {edDist, edBFx, edBR0, edBR1, edBR2, edBR3, edBR4, edBR5, edBR6})
        connect(edit, &QLineEdit::textChanged, this, &TfmLEDDist::edDistChange);
    FormCreate();
}

TfmLEDDist::~TfmLEDDist()
{
    UnregisterForm(this);
}

void TfmLEDDist::BuildLayout()
{
    lbProfiles = NamedLabel(this, "lbProfiles", QStringLiteral("Profile Name"));
    cbProfiles = NamedCombo(this, "cbProfiles");
    // The combo is editable so that a new profile name can be typed. NoInsert keeps Enter from
    // adding the typed text to the list, which gets its names from the file's sections alone.
    cbProfiles->setEditable(true);
    cbProfiles->setInsertPolicy(QComboBox::NoInsert);
    lbDist = NamedLabel(this, "lbDist", QStringLiteral("Distortion factor"));
    edDist = NamedEdit(this, "edDist");
    cb103 = NamedCheck(this, "cb103", QStringLiteral("Resolution 103"));
    lbBFx = NamedLabel(this, "lbBFx", QStringLiteral("Brightness Fixation (0.255)"));
    edBFx = NamedEdit(this, "edBFx");

    gbRings = new QGroupBox(QStringLiteral("Brightness Rings (Range 0..63)"), this);
    gbRings->setObjectName(QStringLiteral("gbRings"));
    auto *rings = new QGridLayout(gbRings);
    QLineEdit **ringEdits[] = {&edBR0, &edBR1, &edBR2, &edBR3, &edBR4};
    for (int i = 0; i < 5; ++i) {
        *ringEdits[i] = NamedEdit(gbRings, QStringLiteral("edBR%1").arg(i));
        rings->addWidget(CaptionLabel(gbRings, QStringLiteral("Ring %1").arg(i + 1)), i, 0);
        rings->addWidget(*ringEdits[i], i, 1);
    }
    // Rings 6 and 7 sit in a widget of their own, so that one setVisible call shows or hides both
    // edits together with their captions.
    paRes103 = new QWidget(gbRings);
    paRes103->setObjectName(QStringLiteral("paRes103"));
    auto *outer = new QGridLayout(paRes103);
    outer->setContentsMargins(0, 0, 0, 0);
    edBR5 = NamedEdit(paRes103, "edBR5");
    edBR6 = NamedEdit(paRes103, "edBR6");
    outer->addWidget(CaptionLabel(paRes103, QStringLiteral("Ring 6")), 0, 0);
    outer->addWidget(edBR5, 0, 1);
    outer->addWidget(CaptionLabel(paRes103, QStringLiteral("Ring 7")), 1, 0);
    outer->addWidget(edBR6, 1, 1);
    rings->addWidget(paRes103, 5, 0, 1, 2);
    rings->setRowStretch(6, 1);

    btnSave = NamedButton(this, "btnSave", QStringLiteral("Save Profile"));
    btnDelete = NamedButton(this, "btnDelete", QStringLiteral("Delete Profile"));
    btnClose = NamedButton(this, "btnClose", QStringLiteral("Close"));

    auto *form = new QGridLayout;
    form->addWidget(lbProfiles, 0, 0);
    form->addWidget(cbProfiles, 0, 1);
    form->addWidget(lbDist, 1, 0);
    form->addWidget(edDist, 1, 1);
    form->addWidget(cb103, 2, 1, Qt::AlignLeft);
    form->addWidget(lbBFx, 3, 0);
    form->addWidget(edBFx, 3, 1);
    form->setColumnStretch(1, 1);

    auto *buttons = new QHBoxLayout;
    AddWidgets(buttons, {btnSave, btnDelete});
    buttons->addStretch(1);
    buttons->addWidget(btnClose);

    auto *main = new QVBoxLayout(this);
    main->addLayout(form);
    main->addWidget(gbRings, 1);
    main->addLayout(buttons);
}

void TfmLEDDist::FormCreate()
{
    InitForm(this);
    // Matches the unticked box of a new dialog; LoadProfile and cb103Click change it from here on.
    paRes103->setVisible(false);
}

int TfmLEDDist::Execute()
{
    return RunModal(*this);
}

void TfmLEDDist::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Reloading then would overwrite values the operator has typed but not saved.
    if (!Event->spontaneous()) FormShow();
}

void TfmLEDDist::FormShow()
{
    RefreshProfiles(true);
    // Has to follow the loading: setText on the edits fires textChanged, so edDistChange has just
    // set the flag without any input from the operator.
    FChanged = false;
}

void TfmLEDDist::RefreshProfiles(bool SelectFirst)
{
    QStringList sections;
    if (FProfiles) FProfiles->ReadSections(sections);
    // "Info" holds the file's own notes and is no profile. SectionOf refuses the same name, also
    // without regard to case.
    sections.removeIf([](const QString &s) { return s.compare(kInfo, Qt::CaseInsensitive) == 0; });
    const QString typed = cbProfiles->currentText();
    {
        const QSignalBlocker quiet(cbProfiles);
        cbProfiles->clear();
        cbProfiles->addItems(sections);
        // Adding items to an empty combo selects the first one, so the selection is taken back.
        // This also empties the edit line, which is why the typed text is restored last.
        cbProfiles->setCurrentIndex(-1);
        cbProfiles->setEditText(typed);
    }
    if (SelectFirst && !sections.isEmpty()) {
        const QSignalBlocker quiet(cbProfiles);
        cbProfiles->setCurrentIndex(0);
        // The blocked signal keeps cbProfilesChange from running, so the profile is loaded here by
        // hand.
        LoadProfile(sections.first());
    }
}

void TfmLEDDist::LoadProfile(const QString &Name)
{
    if (!FProfiles) return;
    edDist->setText(FProfiles->ReadString(Name, kDist, QStringLiteral("1")));
    // A missing resolution counts as 61, and any stored value other than 103 unticks the box.
    cb103->setChecked(FProfiles->ReadInteger(Name, kRes, kRes61) == kRes103);
    edBFx->setText(FProfiles->ReadString(Name, kFix, QStringLiteral("255")));
    QLineEdit *const rings[] = {edBR0, edBR1, edBR2, edBR3, edBR4};
    for (int i = 0; i < 5; ++i)
        rings[i]->setText(FProfiles->ReadString(Name, RingKey(i), QStringLiteral("63")));
    // setChecked emits no clicked signal, so cb103Click does not run and the extra rings must be
    // shown or hidden here.
    paRes103->setVisible(cb103->isChecked());
    if (cb103->isChecked()) {
        edBR5->setText(FProfiles->ReadString(Name, RingKey(5), QStringLiteral("63")));
        edBR6->setText(FProfiles->ReadString(Name, RingKey(6), QStringLiteral("63")));
    }
}

void TfmLEDDist::SaveProfile(const QString &Name)
{
    if (!FProfiles) return;
    FProfiles->WriteString(Name, kDist, edDist->text());
    // The resolution is stored as the number 103 or 61, the form LoadProfile compares with. The
    // edits are stored as typed text, so a distortion entered as "1,5" keeps its comma in the
    // file.
    FProfiles->WriteInteger(Name, kRes, cb103->isChecked() ? kRes103 : kRes61);
    FProfiles->WriteString(Name, kFix, edBFx->text());
    QLineEdit *const rings[] = {edBR0, edBR1, edBR2, edBR3, edBR4};
    for (int i = 0; i < 5; ++i)
        FProfiles->WriteString(Name, RingKey(i), rings[i]->text());
    // For resolution 61 the keys "R5" and "R6" are not written; values already in the section stay
    // there.
    if (cb103->isChecked()) {
        FProfiles->WriteString(Name, RingKey(5), edBR5->text());
        FProfiles->WriteString(Name, RingKey(6), edBR6->text());
    }
    FProfiles->UpdateFile();
}

QString TfmLEDDist::SectionOf(const QString &Typed) const
{
    const QString name = SafeIniName(Typed.trimmed());
    if (name.compare(kInfo, Qt::CaseInsensitive) == 0) {
        ShowMessageText(TranslateText(QStringLiteral("The name \"Info\" is kept for the file's own notes. "
                                                     "Please choose another profile name.")));
        return QString();
    }
    return name;
}

bool TfmLEDDist::WriteProfiles(const std::function<void()> &Change)
{
    // Only Exception and its descendants are turned into a message and false; anything else passes
    // on to the caller.
    try {
        Change();
        return true;
    } catch (const Exception &e) {
        ShowMessageText(TranslateText(QStringLiteral("The LED profiles could not be written:")) + QStringLiteral("\n") +
                        e.Message());
        return false;
    }
}

void TfmLEDDist::btnSaveClick()
{
    if (DistortionOf(edDist->text()) <= 0) {
        ShowTranslatedMessage(QStringLiteral("Illegal Distortion value!"));
        return;
    }
    // An empty name ends the save silently, before SectionOf turns it into a section name.
    if (cbProfiles->currentText().trimmed().isEmpty()) return;
    const QString name = SectionOf(cbProfiles->currentText());
    if (name.isEmpty()) return;
    WriteProfiles([&] { SaveProfile(name); });
    {
        const QSignalBlocker quiet(cbProfiles);
        // The section name can differ from the typed text, at least by trimmed blanks.
        // RefreshProfiles keeps the combo's text, so the name is put there first and can then be
        // found in the new list.
        cbProfiles->setEditText(name);
    }
    RefreshProfiles(false);
    const int index = cbProfiles->findText(name);
    if (index >= 0) {
        // The edits already hold this profile, so selecting it must not load it again.
        const QSignalBlocker quiet(cbProfiles);
        cbProfiles->setCurrentIndex(index);
    }
}

void TfmLEDDist::btnDeleteClick()
{
    if (cbProfiles->count() == 0) {
        ShowTranslatedMessage(QStringLiteral("Nothing saved up to now."));
        return;
    }
    // At least one profile has to remain, because the code below selects and loads item 0 after
    // the removal.
    if (cbProfiles->count() == 1) {
        ShowTranslatedMessage(QStringLiteral("Cannot delete the only entry from the list!"));
        return;
    }
    const QString name = SectionOf(cbProfiles->currentText());
    // The tests run from left to right, so the file is touched only with a usable name and an
    // existing file. When the write is refused, the list and the edits stay as they were.
    if (name.isEmpty() || !FProfiles || !WriteProfiles([&] {
            FProfiles->EraseSection(name);
            FProfiles->UpdateFile();
        }))
        return;
    const int index = cbProfiles->findText(name);
    {
        const QSignalBlocker quiet(cbProfiles);
        if (index >= 0) cbProfiles->removeItem(index);
        cbProfiles->setCurrentIndex(0);
    }
    // Loaded before the refresh, which leaves the edits alone but rebuilds the list and ends with
    // no item selected; hence the second selection of item 0 below.
    LoadProfile(cbProfiles->itemText(0));
    RefreshProfiles(false);
    const QSignalBlocker quiet(cbProfiles);
    cbProfiles->setCurrentIndex(0);
}

void TfmLEDDist::cbProfilesChange(int Index)
{
    // The index is -1 when the selection is cleared, and there is no profile to load then.
    if (Index >= 0) LoadProfile(cbProfiles->itemText(Index));
}

void TfmLEDDist::cb103Click(bool Checked)
{
    paRes103->setVisible(Checked);
}

void TfmLEDDist::edDistChange()
{
    // Set by each of the nine edits, also when LoadProfile fills them after the operator picks
    // another profile.
    FChanged = true;
}

} // namespace mfwindows
