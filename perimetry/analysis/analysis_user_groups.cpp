// The user groups of the Groups page: their commands for one or every recorded channel and
// the special groups saved under a name in the program ini.

#include "common/config/general_data.h"
#include "common/dialogs/message_routines.h"
#include "common/ini/ext_inifile.h"
#include "common/translate/translate.h"
#include "perimetry/analysis/analysis_form.h"
#include "perimetry/controls/dart_view.h"
#include "perimetry/record/scan_data.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>

namespace perimetry {

namespace {

// The numbers 0 to 7, added to kFirstUserGroup (12), give the groups 12 to 19, so the last one is
// kGroupCount.
constexpr int kUserGroups = 8;
const QString kSection = QStringLiteral("SUG");

// Name "Ring" with N 0 gives "Ring$0". SafeIniName replaces "$" in names typed by the user, so a
// key with "$" is known to hold members.
QString GroupKey(const QString &Name, int N)
{
    return Name + QLatin1Char('$') + QString::number(N);
}

} // namespace

// Runs Action for the current channel, or for each selected channel when the switch is checked.
// When no channel is ready Action does not run at all, but the calling handler still goes on after
// it.
void TfmAnalysis::ForUserGroupChannels(const std::function<void(int Channel)> &Action)
{
    if (!ChannelReady()) return;
    if (!UGSelecttoallChannels->isChecked()) {
        Action(CurrentChannel());
        return;
    }
    for (int c = 1; c <= kChannels; ++c)
        if (FData->RawData().IsChannelSelected(c)) Action(c);
}

// Goes through here for each change of a user group, so that the record is marked as modified
// together with it.
void TfmAnalysis::SetUserGroup(int Channel, int Group, const TCombSet &Members)
{
    FData->SetGroupCombs(Channel, Group, Members);
    FData->Modified = true;
}

void TfmAnalysis::RedrawUserGroups()
{
    FGroupsPreview = 0;
    ComputeDigits();
    ShowGroupsPage();
}

void TfmAnalysis::btnUsersAddAllClick(QObject *)
{
    TCombSet all;
    for (int s = 1; s <= BoardSegments(); ++s)
        all.Include(s);
    // FGroupsUser counts from 1: the value 1 gives group 12, the first user group.
    const int group = kFirstUserGroup - 1 + FGroupsUser;
    ForUserGroupChannels([&](int Channel) { SetUserGroup(Channel, group, all); });
    RedrawUserGroups();
}

void TfmAnalysis::btnUsersClrClick(QObject *)
{
    const int group = kFirstUserGroup - 1 + FGroupsUser;
    ForUserGroupChannels([&](int Channel) { SetUserGroup(Channel, group, TCombSet{}); });
    RedrawUserGroups();
}

void TfmAnalysis::btnUsersClrAllClick(QObject *)
{
    ForUserGroupChannels([&](int Channel) {
        for (int g = kFirstUserGroup; g <= kGroupCount; ++g)
            SetUserGroup(Channel, g, TCombSet{});
    });
    FGroupsUser = 1;
    RedrawUserGroups();
}

void TfmAnalysis::UGSelecttoallChannelsClick(QObject *Sender)
{
    if (Sender != UGSelecttoallChannels) return;
    UGSelecttoallChannels->setChecked(!UGSelecttoallChannels->isChecked());
    if (GeneralData().ProgIni)
        GeneralData().ProgIni->WriteBool(QStringLiteral("Display"), QStringLiteral("UGTOALLCHAN"),
                                         UGSelecttoallChannels->isChecked());
}

void TfmAnalysis::FillSpecialGroupList()
{
    QStringList keys;
    if (GeneralData().ProgIni) GeneralData().ProgIni->ReadSection(kSection, keys);
    // Each saved group has numbered member keys and one plain key; only the plain key's name
    // belongs in the list.
    keys.removeIf([](const QString &Key) { return Key.contains(u'$'); });
    // Clearing and refilling move the current index; with signals on, a change handler could load
    // a group over the record's user groups.
    const QSignalBlocker quiet(cbSUG);
    const QString current = cbSUG->currentText();
    cbSUG->clear();
    cbSUG->addItems(keys);
    // The earlier choice is looked up by its text, as its index may have moved; if it is gone,
    // findText gives -1 and nothing is selected.
    cbSUG->setCurrentIndex(cbSUG->findText(current));
}

// Replaces all eight user groups of the channels concerned with the saved ones. Members a user
// group had before are not merged in.
void TfmAnalysis::cbSUGChange(QObject *)
{
    const QString name = cbSUG->currentText();
    if (name.isEmpty() || !GeneralData().ProgIni || !ChannelReady()) return;
    const TExtInifile &ini = *GeneralData().ProgIni;
    // The group may have been saved with a larger board: with 61 segments here, a stored 70 is
    // dropped by ParseSpecialGroup.
    const int segments = BoardSegments();
    ForUserGroupChannels([&](int Channel) {
        for (int n = 0; n < kUserGroups; ++n) {
            TCombSet members;
            for (int s : ParseSpecialGroup(ini.ReadString(kSection, GroupKey(name, n), QString()), segments))
                members.Include(s);
            SetUserGroup(Channel, kFirstUserGroup + n, members);
        }
    });
    edSUG->setText(name);
    FGroupsUser = 1;
    RedrawUserGroups();
}

void TfmAnalysis::edSUGExit(QObject *)
{
    const QString safe = SafeIniName(edSUG->text(), true);
    // Setting the text moves the cursor to its end, so it is done only when a character was
    // replaced.
    if (safe != edSUG->text()) edSUG->setText(safe);
}

// Stores the groups of the current channel only, whatever the switch for all channels says.
void TfmAnalysis::btnSaveSUGClick(QObject *)
{
    if (!GeneralData().ProgIni || !ChannelReady()) return;
    edSUGExit(edSUG);
    const QString name = SafeIniName(edSUG->text().trimmed(), true);
    if (name.isEmpty()) {
        ShowTranslatedMessage(QStringLiteral("Group name is empty!"));
        return;
    }
    // A name already in the list is left as stored; to save it anew it has to be deleted first.
    if (cbSUG->findText(name) >= 0) return;
    TExtInifile &ini = *GeneralData().ProgIni;
    const int c = CurrentChannel();
    QString text;
    for (int n = 0; n < kUserGroups; ++n) {
        const TCombSet set = FData->GetGroupCombs(c, kFirstUserGroup + n);
        std::vector<int> members;
        for (int s = 1; s <= BoardSegments(); ++s)
            if (set.Contains(s)) members.push_back(s);
        text = SpecialGroupText(members);
        // An empty group must leave no key behind, or old members under that number would come
        // back on loading.
        if (text.isEmpty())
            ini.DeleteKey(kSection, GroupKey(name, n));
        else
            ini.WriteString(kSection, GroupKey(name, n), text);
    }
    // The numbered keys are written by now. Adding to an empty list makes the new entry current,
    // and a change handler may then read them.
    cbSUG->addItem(name);
    // FillSpecialGroupList finds the group by this plain key's name. Its value is just the text
    // left from the last group; cbSUGChange reads the numbered keys.
    ini.WriteString(kSection, name, text);
    ShowTranslatedMessage(QStringLiteral("Group saved"));
}

void TfmAnalysis::btnDelSUGClick(QObject *)
{
    const int at = cbSUG->currentIndex();
    const QString name = cbSUG->currentText();
    if (at < 0 || name.isEmpty() || !GeneralData().ProgIni) return;
    TExtInifile &ini = *GeneralData().ProgIni;
    // Both the numbered keys and the plain key by the list's name, so that no other group
    // loses its members when the edit holds another name.
    for (int n = 0; n < kUserGroups; ++n)
        ini.DeleteKey(kSection, GroupKey(name, n));
    ini.DeleteKey(kSection, name);
    // Removed last, since this can make another entry current; index and name were taken before.
    cbSUG->removeItem(at);
}

} // namespace perimetry
