/*
 * Edits the user-defined printout pages, each of which is one section of the ini file handed to
 * the constructor. Selecting a page runs cbDefsChange, which reads the name and layout, and then
 * cbPageStyleChange, which shows as many rows as the layout has views and fills them from the same
 * section. Saving and deleting change the ini first and then go through LoadList, so the dialog
 * shows what is stored. Lists set by code are set under signal blockers, and the code calls the
 * follow-up handler itself where one is needed.
 */
#include "mfcommon/windows/printing/user_print_form.h"

#include "common/controls/form_teardown.h"
#include "common/controls/named_controls.h"
#include "common/dialogs/message_routines.h"
#include "common/ini/ext_inifile.h"
#include "common/translate/translate.h"
#include "mfcommon/windows/printing/core/print_output_rules.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace mfwindows {

namespace {

// The position in this list is the number stored under "Style" and the case number in
// PositionLabels and ViewsOf. Reordering the entries would change the layout of pages already
// saved.
const QStringList kStyles{QStringLiteral("2 views side by side"), QStringLiteral("4 quarters"),
                          QStringLiteral("6 views (2 rows x 3 cols)"),
                          QStringLiteral("3 views (big left and 2 right)")};

// Each case must hold as many labels as ViewsOf returns for the same style. Style 0 has no case of
// its own and takes the default, two views.
QStringList PositionLabels(int Style)
{
    switch (Style) {
    case 1:
        return {QStringLiteral("Upper left"), QStringLiteral("Upper right"), QStringLiteral("Lower left"),
                QStringLiteral("Lower right")};
    case 2:
        return {QStringLiteral("Upper left"), QStringLiteral("Upper middle"), QStringLiteral("Upper right"),
                QStringLiteral("Lower left"), QStringLiteral("Lower middle"), QStringLiteral("Lower right")};
    case 3: return {QStringLiteral("Left side"), QStringLiteral("Upper right"), QStringLiteral("Lower right")};
    default: return {QStringLiteral("left"), QStringLiteral("right")};
    }
}

// A stored index within the list: below 0 the first entry, beyond it the last.
void SelectIndex(QComboBox &List, int Index)
{
    // Without the blocker, setting a view-kind list would run cb1Change in the middle of loading a
    // row; callers run it themselves afterwards.
    const QSignalBlocker quiet(&List);
    // An empty list is handled apart because std::clamp needs an upper bound that is not below the
    // lower one. In a list of 4 entries a stored 9 selects entry 3 and a stored -2 selects entry
    // 0.
    List.setCurrentIndex(List.count() == 0 ? -1 : std::clamp(Index, 0, List.count() - 1));
}

QStringList Translated(const QStringList &Texts)
{
    QStringList translated;
    for (const QString &text : Texts)
        translated << TranslateText(text);
    return translated;
}

} // namespace

// The result is also the number of rows shown and saved, so it must not exceed kRows. Style 0 and
// unknown numbers give two views.
int TfmDlgUserPrnt::ViewsOf(int Style)
{
    switch (Style) {
    case 1: return 4;
    case 2: return 6;
    case 3: return 3;
    default: return 2;
    }
}

// Builds and connects the controls only; the rows get their entries in FormShow. UserIni is held
// by reference and must outlive the dialog, while Lists is copied.
TfmDlgUserPrnt::TfmDlgUserPrnt(TExtInifile &UserIni, const TUserPageLists &Lists, QWidget *Parent)
    : QDialog(Parent), FUserIni(UserIni), FLists(Lists)
{
    setObjectName(QStringLiteral("fmDlgUserPrnt"));
    setWindowTitle(TranslateText(QStringLiteral("Define User Printout Pages ")));
    cbDefs = NamedCombo(this, "cbDefs");
    cbDefs->setEditable(true);
    // Pressing Enter in the editable list adds nothing by itself; a typed name is entered by
    // cbDefsExit.
    cbDefs->setInsertPolicy(QComboBox::NoInsert);
    btnClr = NamedButton(this, "btnClr", TranslateText(QStringLiteral("Delete user page")));
    edPageName = NamedEdit(this, "edPageName");
    cbPageStyle = NamedCombo(this, "cbPageStyle", Translated(kStyles));
    btnSave = NamedButton(this, "btnSave", TranslateText(QStringLiteral("Save user page")));

    auto *head = new QGridLayout;
    head->addWidget(CaptionLabel(this, TranslateText(QStringLiteral("Available:"))), 0, 0);
    head->addWidget(cbDefs, 0, 1);
    head->addWidget(btnClr, 0, 2);
    head->addWidget(CaptionLabel(this, TranslateText(QStringLiteral("Page Name"))), 1, 0);
    head->addWidget(edPageName, 1, 1);
    head->addWidget(CaptionLabel(this, TranslateText(QStringLiteral("Page Style"))), 2, 0);
    head->addWidget(cbPageStyle, 2, 1);
    head->addWidget(btnSave, 2, 2);
    head->setColumnStretch(1, 1);

    auto *rows = new QGridLayout;
    const char *headers[] = {"Part", "Plot view type", "Analyse Mode", "View Mode"};
    for (int c = 0; c < 4; ++c)
        rows->addWidget(CaptionLabel(this, TranslateText(QLatin1String(headers[c]))), 0, c + 1);
    for (int i = 0; i < kRows; ++i) {
        // Control names and ini keys count rows from 1, the arrays from 0: row 0 holds cb1, cbVT1,
        // cbA1 and cbV1.
        const QByteArray n = QByteArray::number(i + 1);
        lb[size_t(i)] = NamedLabel(this, QByteArray("lb" + n));
        cb[size_t(i)] = NamedCombo(this, QByteArray("cb" + n));
        cbVT[size_t(i)] = NamedCombo(this, QByteArray("cbVT" + n));
        cbA[size_t(i)] = NamedCombo(this, QByteArray("cbA" + n));
        cbV[size_t(i)] = NamedCombo(this, QByteArray("cbV" + n));
        rows->addWidget(lb[size_t(i)], i + 1, 0);
        rows->addWidget(cb[size_t(i)], i + 1, 1);
        rows->addWidget(cbVT[size_t(i)], i + 1, 2);
        rows->addWidget(cbA[size_t(i)], i + 1, 3);
        rows->addWidget(cbV[size_t(i)], i + 1, 4);
        // This signal also fires when code changes the index, unlike activated used for cbDefs and
        // cbPageStyle, which reports user choices only. That is why fills and selections in the
        // rows need a QSignalBlocker.
        connect(cb[size_t(i)], &QComboBox::currentIndexChanged, this, [this, i] { cb1Change(i); });
    }
    for (int c = 1; c <= 4; ++c)
        rows->setColumnStretch(c, 1);
    auto *main = new QVBoxLayout(this);
    main->addLayout(head);
    main->addSpacing(8);
    main->addLayout(rows);
    main->addStretch();

    connect(cbDefs, &QComboBox::activated, this, &TfmDlgUserPrnt::cbDefsChange);
    connect(cbDefs->lineEdit(), &QLineEdit::editingFinished, this, &TfmDlgUserPrnt::cbDefsExit);
    connect(cbPageStyle, &QComboBox::activated, this, &TfmDlgUserPrnt::cbPageStyleChange);
    connect(btnSave, &QPushButton::clicked, this, &TfmDlgUserPrnt::btnSaveClick);
    connect(btnClr, &QPushButton::clicked, this, &TfmDlgUserPrnt::btnClrClick);
    InitForm(this);
}

TfmDlgUserPrnt::~TfmDlgUserPrnt()
{
    // The child controls are deleted later, in the base class destructor. Their connections are
    // cut here, while this object is still whole, so that a late signal finds no handler in a part
    // already gone.
    DisconnectControlsFrom(*this);
    UnregisterForm(this);
}

void TfmDlgUserPrnt::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    FormShow();
}

// Runs at each show event, so reopening the dialog rebuilds the lists and drops row choices that
// were not saved.
void TfmDlgUserPrnt::FormShow()
{
    // Centres the client area: on a 1920x1080 screen at the origin, a 600x400 dialog moves to (959
    // - 299, 539 - 199) = (660, 340).
    if (const QScreen *screen = QGuiApplication::primaryScreen()) move(screen->geometry().center() - rect().center());
    // The captions carry the "&" of menu shortcuts, which a list would show as text. The loop
    // variable is a copy because remove() changes the string in place.
    QStringList normalModes;
    for (QString caption : FLists.NormalModes)
        normalModes << caption.remove(QLatin1Char('&'));
    for (int i = 0; i < kRows; ++i) {
        const auto fill = [](QComboBox *List, const QStringList &Items) {
            const QSignalBlocker quiet(List);
            List->clear();
            List->addItems(Items);
        };
        fill(cb[size_t(i)], Translated(FLists.ViewKinds));
        fill(cbV[size_t(i)], normalModes);
        fill(cbVT[size_t(i)], FLists.PlotViewTypes);
        fill(cbA[size_t(i)], FLists.AnalysisNames);
    }
    LoadList(QString());
}

void TfmDlgUserPrnt::LoadList(const QString &Name)
{
    QStringList sections, pages;
    FUserIni.ReadSections(sections);
    for (const QString &section : sections)
        if (IsUserPageSection(section)) pages << section;
    // The order ignores case, so "alpha" comes before "Beta".
    std::sort(pages.begin(), pages.end(),
              [](const QString &A, const QString &B) { return A.compare(B, Qt::CaseInsensitive) < 0; });
    {
        const QSignalBlocker quiet(cbDefs);
        cbDefs->clear();
        cbDefs->addItems(pages);
    }
    if (pages.isEmpty()) return;
    // findText compares exactly and with case. An empty or unknown name ends at -1, and the first
    // page is selected below.
    const int index = Name.isEmpty() ? -1 : cbDefs->findText(Name);
    {
        const QSignalBlocker quiet(cbDefs);
        cbDefs->setCurrentIndex(index >= 0 ? index : 0);
    }
    cbDefsChange();
}

void TfmDlgUserPrnt::cbDefsChange()
{
    const QString page = cbDefs->currentText();
    edPageName->setText(page);
    int style = FUserIni.ReadInteger(page, QStringLiteral("Style"), 0);
    // An invalid number falls back to the first layout instead of the nearest one: a stored 7
    // shows two views, whereas SelectIndex alone would pick the last entry.
    if (style < 0 || style >= cbPageStyle->count()) style = 0;
    SelectIndex(*cbPageStyle, style);
    // Setting the index by code does not emit activated, so the rows have to be reloaded by this
    // call.
    cbPageStyleChange();
}

// Rows are read from the ini section of the page named in cbDefs, also when the user merely picks
// another layout. Row choices not yet saved are then replaced by the stored ones.
void TfmDlgUserPrnt::cbPageStyleChange()
{
    const int style = std::max(0, cbPageStyle->currentIndex());
    const QStringList labels = PositionLabels(style);
    const int used = ViewsOf(style);
    const QString page = cbDefs->currentText();
    for (int i = 0; i < kRows; ++i) {
        const auto row = size_t(i);
        const bool inUse = i < used;
        for (QWidget *control : std::initializer_list<QWidget *>{lb[row], cb[row], cbVT[row], cbA[row], cbV[row]})
            control->setVisible(inUse);
        // Hidden rows go back to entry 0, so nothing of the previous page shows up when a larger
        // layout reveals them.
        if (!inUse) {
            for (QComboBox *list : {cb[row], cbVT[row], cbA[row], cbV[row]})
                SelectIndex(*list, 0);
            cb1Change(i);
            continue;
        }
        lb[row]->setText(TranslateText(labels.value(i)));
        const QString n = QString::number(i + 1);
        SelectIndex(*cb[row], FUserIni.ReadInteger(page, QStringLiteral("V") + n, 0));
        SelectIndex(*cbV[row], FUserIni.ReadInteger(page, QStringLiteral("3DV") + n, 0));
        SelectIndex(*cbVT[row], FUserIni.ReadInteger(page, QStringLiteral("PVT") + n, 0));
        cb1Change(i);
        // A name the list does not hold leaves it without a selection.
        const QSignalBlocker quiet(cbA[row]);
        // The analysis is stored by name, unlike the other three lists, which are stored by index,
        // so reordering the analysis names does not affect saved pages.
        cbA[row]->setCurrentIndex(
            cbA[row]->findText(FUserIni.ReadString(page, QStringLiteral("PT") + n, QStringLiteral("?"))));
    }
}

// The plot view type applies to the view kind at index 1 alone; with another kind, its list is
// disabled but keeps its selection.
void TfmDlgUserPrnt::cb1Change(int Row)
{
    if (Row < 0 || Row >= kRows) return;
    cbVT[size_t(Row)]->setEnabled(cb[size_t(Row)]->currentIndex() == 1);
}

// A new name becomes an entry of the list only; the ini gets nothing until the page is saved. The
// blocker and the missing call of cbDefsChange leave the rows as they are.
void TfmDlgUserPrnt::cbDefsExit()
{
    const QString typed = cbDefs->currentText();
    if (typed.isEmpty() || cbDefs->findText(typed) >= 0) return;
    const QSignalBlocker quiet(cbDefs);
    cbDefs->addItem(typed);
    cbDefs->setCurrentIndex(cbDefs->count() - 1);
}

// The section name comes from edPageName, not from cbDefs. Saving under a changed name therefore
// writes a further section and leaves the old one in place.
void TfmDlgUserPrnt::btnSaveClick()
{
    if (edPageName->text().isEmpty()) return;
    QString refusal;
    const QString page = UserPageSection(edPageName->text(), &refusal);
    if (page.isEmpty()) {
        ShowMessageText(TranslateText(refusal));
        return;
    }
    const int style = std::max(0, cbPageStyle->currentIndex());
    try {
        FUserIni.WriteInteger(page, QStringLiteral("Style"), style);
        // Only the views of the chosen layout are written. Going from six views to three leaves V4
        // to V6 and their companions in the section, where the smaller layout does not read them.
        for (int i = 0; i < ViewsOf(style); ++i) {
            const auto row = size_t(i);
            const QString n = QString::number(i + 1);
            FUserIni.WriteInteger(page, QStringLiteral("V") + n, cb[row]->currentIndex());
            FUserIni.WriteInteger(page, QStringLiteral("3DV") + n, cbV[row]->currentIndex());
            FUserIni.WriteString(page, QStringLiteral("PT") + n,
                                 cbA[row]->currentIndex() >= 0 ? cbA[row]->currentText() : QString());
            FUserIni.WriteInteger(page, QStringLiteral("PVT") + n, cbVT[row]->currentIndex());
        }
        FUserIni.UpdateFile();
    } catch (const std::exception &error) {
        ShowErrorMessage(TranslateText(QStringLiteral("The user page could not be saved: ")) + page,
                         QString::fromUtf8(error.what()));
        // Leaving here keeps the user's choices on screen for another try; LoadList would replace
        // them with the stored values.
        return;
    }
    LoadList(page);
}

void TfmDlgUserPrnt::btnClrClick()
{
    const QString page = cbDefs->currentText();
    // The printout's own options are no user page.
    if (cbDefs->currentIndex() < 0 || page.isEmpty() || !IsUserPageSection(page)) return;
    try {
        FUserIni.EraseSection(page);
        FUserIni.UpdateFile();
    } catch (const std::exception &error) {
        ShowErrorMessage(TranslateText(QStringLiteral("The user page could not be deleted: ")) + page,
                         QString::fromUtf8(error.what()));
        return;
    }
    // An empty name selects the first of the remaining pages.
    LoadList(QString());
}

} // namespace mfwindows
