// The user groups of the groups page: editing them on the map and from the pop-up menu, and
// the stored sets of the box "Special groups" in the program ini.

#include "common/config/general_data.h"
#include "common/dialogs/message_routines.h"
#include "common/ini/ext_inifile.h"
#include "mfcommon/core/record/scan_data.h"
#include "mfcommon/display/controls/comb_view.h"
#include "mfcommon/windows/analysis/analysis_form.h"
#include "mfcommon/windows/analysis/core/user_groups_rules.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

namespace mfwindows {

namespace {

// For each stored set the section holds a key of its bare name and one key per group, built by
// StoredGroupKey.
const QString kSection = QStringLiteral("SUG");

TExtInifile &Ini()
{
    return *GeneralData().ProgIni;
}

} // namespace

// Call once, after the controls and actions exist: Qt does not merge lambda connections, so a
// second call would run each handler twice. A button and its menu action share one handler.
void TfmAnalysis::ConnectUserGroups()
{
    connect(btnSaveSUG, &QPushButton::clicked, this, [this] { btnSaveSUGClick(btnSaveSUG); });
    // QComboBox emits activated only for a choice by the operator, so filling the box or removing
    // an entry in code loads no set.
    connect(cbSUG, &QComboBox::activated, this, [this] { cbSUGChange(cbSUG); });
    connect(btnDelSUG, &QPushButton::clicked, this, [this] { btnDelSUGClick(btnDelSUG); });
    connect(btnUsersAddAll, &QPushButton::clicked, this, [this] { btnUsersAddAllClick(btnUsersAddAll); });
    connect(btnUsersClr, &QPushButton::clicked, this, [this] { btnUsersClrClick(btnUsersClr); });
    connect(btnUsersClrAll, &QPushButton::clicked, this, [this] { btnUsersClrAllClick(btnUsersClrAll); });
    connect(UGAddAllCombs, &QAction::triggered, this, [this] { btnUsersAddAllClick(UGAddAllCombs); });
    connect(UGClearCurrent, &QAction::triggered, this, [this] { btnUsersClrClick(UGClearCurrent); });
    connect(UGClearAll, &QAction::triggered, this, [this] { btnUsersClrAllClick(UGClearAll); });
    connect(UGDartboardS1, &QAction::triggered, this, [this] { UGDartboardS1Click(UGDartboardS1); });
    connect(UGDartboardS2, &QAction::triggered, this, [this] { UGDartboardS2Click(UGDartboardS2); });
    connect(UGDartboardR1, &QAction::triggered, this, [this] { UGDartboardR1Click(UGDartboardR1); });
    connect(UGDartboardR2, &QAction::triggered, this, [this] { UGDartboardR2Click(UGDartboardR2); });
    // "triggered" comes from the operator (or trigger()), never from setChecked.
    connect(UGSelecttoallChannels, &QAction::triggered, this,
            [this] { UGSelecttoallChannelsClick(UGSelecttoallChannels); });
    connect(PopupUsrGrp, &QMenu::aboutToShow, this, [this] { PopupUsrGrpPopup(PopupUsrGrp); });
    // The signal comes only while the widget's policy is Qt::CustomContextMenu. Its position is
    // relative to cvGrps, while popup takes a global one.
    connect(cvGrps, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &Pos) { PopupUsrGrp->popup(cvGrps->mapToGlobal(Pos)); });
}

// The channels an edit is written to. With the action checked, the current channel has no special
// place: with 2 and 5 selected and 1 current the result is {2, 5}. With none selected it is empty
// and the edit changes no group.
std::vector<int> TfmAnalysis::UserGroupChannels()
{
    std::vector<int> channels;
    if (!UGSelecttoallChannels->isChecked()) {
        channels.push_back(FData->CurrentChannel);
        return channels;
    }
    for (int c = 1; c <= 6; ++c)
        if (FData->RawData().IsChannelSelected(c)) channels.push_back(c);
    return channels;
}

// Overwrites all user groups of each target channel, so an empty set in Groups clears its group.
// Callers check GroupsChannelReady first. The selection goes back to the first group before
// RefreshGroups runs.
void TfmAnalysis::SetUserGroups(const std::array<TCombSet, 8> &Groups)
{
    for (int c : UserGroupChannels())
        for (int g = 0; g < kUserGroups; ++g)
            FData->SetGroupCombs(c, kFirstUserGroup + g, Groups[size_t(g)]);
    GrpsSelectedUserGroup = 1;
    RefreshGroups();
}

void TfmAnalysis::ToggleUserGroupComb(int Segment)
{
    if (!GroupsChannelReady()) return;
    // The selection counts from 1: 3 gives kFirstUserGroup + 2. Clamping keeps a value outside
    // 1..kUserGroups from reaching a group that is not a user group, so 0 acts on the first one.
    const int group = kFirstUserGroup + std::clamp(GrpsSelectedUserGroup, 1, kUserGroups) - 1;
    // Each channel toggles on its own: one that holds the segment loses it, one that lacks it gains it.
    for (int c : UserGroupChannels()) {
        TCombSet members = FData->GetGroupCombs(c, group);
        if (members.Contains(Segment))
            members.Exclude(Segment);
        else
            members.Include(Segment);
        FData->SetGroupCombs(c, group, members);
    }
    MarkRecordChanged();
}

void TfmAnalysis::btnUsersAddAllClick(QObject *)
{
    if (!GroupsChannelReady()) return;
    const TCombSet all = cvGrps->GetAllCombs();
    const int group = kFirstUserGroup + std::clamp(GrpsSelectedUserGroup, 1, kUserGroups) - 1;
    for (int c : UserGroupChannels())
        FData->SetGroupCombs(c, group, all);
    RefreshGroups();
}

void TfmAnalysis::btnUsersClrClick(QObject *)
{
    if (!GroupsChannelReady()) return;
    const int group = kFirstUserGroup + std::clamp(GrpsSelectedUserGroup, 1, kUserGroups) - 1;
    for (int c : UserGroupChannels())
        FData->SetGroupCombs(c, group, TCombSet());
    RefreshGroups();
}

void TfmAnalysis::btnUsersClrAllClick(QObject *)
{
    if (!GroupsChannelReady()) return;
    SetUserGroups({});
}

// The dartboard handlers differ only in the index given to DartboardUserGroups, 0 to 3. Each
// replaces the whole set of user groups, not just the selected one.
void TfmAnalysis::UGDartboardS1Click(QObject *)
{
    if (GroupsChannelReady()) SetUserGroups(DartboardUserGroups(0));
}

void TfmAnalysis::UGDartboardS2Click(QObject *)
{
    if (GroupsChannelReady()) SetUserGroups(DartboardUserGroups(1));
}

void TfmAnalysis::UGDartboardR1Click(QObject *)
{
    if (GroupsChannelReady()) SetUserGroups(DartboardUserGroups(2));
}

void TfmAnalysis::UGDartboardR2Click(QObject *)
{
    if (GroupsChannelReady()) SetUserGroups(DartboardUserGroups(3));
}

// Without a sender the choice stays in the action but is not stored.
void TfmAnalysis::UGSelecttoallChannelsClick(QObject *Sender)
{
    // The action has toggled its check already.
    if (Sender)
        Ini().WriteBool(QStringLiteral("Display"), QStringLiteral("UGTOALLCHAN"), UGSelecttoallChannels->isChecked());
}

void TfmAnalysis::PopupUsrGrpPopup(QObject *)
{
    // A submenu's entry in its parent menu is its menuAction, so this is what has to be hidden.
    UGSpecialGroups->menuAction()->setVisible(DartLayout);
}

void TfmAnalysis::edSUGExit(QObject *)
{
    const QString name = BlanksToUnderscores(edSUG->text());
    if (name != edSUG->text()) edSUG->setText(name);
}

void TfmAnalysis::LoadStoredGroupList()
{
    QStringList keys;
    Ini().ReadSection(kSection, keys);
    const QSignalBlocker quiet(cbSUG);
    cbSUG->clear();
    cbSUG->addItems(StoredGroupNames(keys));
    // A newly filled box would otherwise select its first entry, though no stored set has been
    // loaded.
    cbSUG->setCurrentIndex(-1);
}

// Stores the groups of the current channel only, even when edits go to all selected channels. A
// name that CanStoreGroupSet refuses leaves the ini unchanged.
void TfmAnalysis::btnSaveSUGClick(QObject *)
{
    if (!GroupsChannelReady()) return;
    const QString name = edSUG->text();
    QStringList listed;
    for (int i = 0; i < cbSUG->count(); ++i)
        listed << cbSUG->itemText(i);
    if (!CanStoreGroupSet(name, listed)) return;
    const int c = FData->CurrentChannel;
    const int segments = FData->RawData().GetSegmentCount();
    for (int g = 0; g < kUserGroups; ++g)
        Ini().WriteString(kSection, StoredGroupKey(name, g),
                          StoredGroupText(FData->GetGroupCombs(c, kFirstUserGroup + g), segments));
    cbSUG->addItem(name);
    Ini().WriteString(kSection, name, QString());
    ShowTranslatedMessage(QStringLiteral("Group saved"));
}

// Loads the chosen set into every target channel, though it was saved from one. An absent group
// key reaches ParseStoredGroupText as an empty text.
void TfmAnalysis::cbSUGChange(QObject *)
{
    if (!GroupsChannelReady() || cbSUG->currentIndex() < 0) return;
    const QString name = cbSUG->currentText();
    std::array<TCombSet, kUserGroups> groups;
    for (int g = 0; g < kUserGroups; ++g)
        groups[size_t(g)] = ParseStoredGroupText(Ini().ReadString(kSection, StoredGroupKey(name, g), QString()));
    SetUserGroups(groups);
}

// Needs no ready channel, since only the ini and the list change; the groups on the map stay.
void TfmAnalysis::btnDelSUGClick(QObject *)
{
    const int index = cbSUG->currentIndex();
    if (index < 0) return;
    const QString name = cbSUG->itemText(index);
    // The name and its groups go, so the name is not listed again when the list is read.
    Ini().DeleteKey(kSection, name);
    for (int g = 0; g < kUserGroups; ++g)
        Ini().DeleteKey(kSection, StoredGroupKey(name, g));
    cbSUG->removeItem(index);
}

} // namespace mfwindows
