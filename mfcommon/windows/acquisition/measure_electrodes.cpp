// The electrode types of the Controls page: the list in the program ini, its selection per mode,
// adding and deleting types.

#include "mfcommon/windows/acquisition/measure_form.h"

#include "mfcommon/windows/acquisition/core/electrode_types.h"

#include "common/config/general_data.h"
#include "common/dialogs/message_routines.h"
#include "common/ini/ext_inifile.h"
#include "common/translate/translate.h"
#include "mfcommon/core/record/scan_raw_data.h"
#include "platform/ui/message_dialogs.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include <functional>

namespace mfwindows {

namespace {
const QString kElectrodes = QStringLiteral("Electrodes");
const QString kElectrodeKey = QStringLiteral("Electrode");
// Checked before an entry is added: with 49 entries one more is taken and stored as Type50, with
// 50 the addition is refused.
constexpr int kMaxElectrodes = 50;
// Entries 0 to 3 of the list are fixed; deletion works from index 4 on.
constexpr int kStandardElectrodes = 4;

// Keys count from 1 while the box counts from 0, so the entry at index 0 is stored under Type1 and
// the one at index 4 under Type5.
QString TypeKey(int Number)
{
    return QStringLiteral("Type") + QString::number(Number);
}

// Runs the exit handler when the box loses the focus to another control of the window; opening
// its own list or another window does not count.
class TExitFilter : public QObject
{
public:
    // As a child of the watched control the filter is deleted together with it, so it needs no
    // owner of its own.
    TExitFilter(QObject *Parent, std::function<void()> Exit) : QObject(Parent), m_exit(std::move(Exit)) {}

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Event->type() == QEvent::FocusOut) {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(Event)->reason();
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) m_exit();
        }
        // The event is only observed: it goes on to the control, which still has to handle its
        // loss of focus.
        return QObject::eventFilter(Watched, Event);
    }

private:
    std::function<void()> m_exit;
};
} // namespace

void TfmMeasure::CreateElectrodeControls(QWidget *Page, QBoxLayout *Row)
{
    lbElec = new QLabel(TranslateText(QStringLiteral("Electrode")), Page);
    lbElec->setObjectName(QStringLiteral("lbElec"));
    cbElec = new QComboBox(Page);
    cbElec->setObjectName(QStringLiteral("cbElec"));
    // Must come before the connections below, because a box that is not editable has no
    // lineEdit().
    cbElec->setEditable(true);
    // Without this, Enter would put typed text into the list directly, past the question and the
    // limit in cbElecExit.
    cbElec->setInsertPolicy(QComboBox::NoInsert);
    cbElec->setMinimumWidth(160);
    btnDelElec = new QPushButton(TranslateText(QStringLiteral("Delete elec. from list")), Page);
    btnDelElec->setObjectName(QStringLiteral("btnDelElec"));
    btnDelElec->setAutoDefault(false);
    lbElec->setBuddy(cbElec);
    Row->addWidget(lbElec);
    Row->addWidget(cbElec);
    Row->addWidget(btnDelElec);

    // Both signals come from the operator only. Selecting an entry from code does not emit them,
    // so loading the list never runs cbElecChange.
    connect(cbElec, &QComboBox::activated, this, [this] { cbElecChange(cbElec); });
    connect(cbElec->lineEdit(), &QLineEdit::textEdited, this, [this] { cbElecChange(cbElec); });
    cbElec->installEventFilter(new TExitFilter(cbElec, [this] { cbElecExit(cbElec); }));
    connect(btnDelElec, &QPushButton::clicked, this, [this] { btnDelElecClick(btnDelElec); });
}

void TfmMeasure::LoadElectrodeList()
{
    TExtInifile *ini = GeneralData().ProgIni;
    const QSignalBlocker block(cbElec);
    cbElec->clear();
    const QStringList names = ReadElectrodeTypes(ini);
    cbElec->addItems(names);
    cbElec->setCurrentIndex(0);
    // Loading leaves the raw data's electrode number alone.
    const QString stored =
        ini ? ini->ReadString(FModeSection, kElectrodeKey, QStringLiteral("__?")) : QStringLiteral("__?");
    // Without an ini or a stored key the text is the default, and a text that is not in the list
    // gives -1. The lower bound of 0 then selects the first entry.
    cbElec->setCurrentIndex(std::max(cbElec->findText(stored), 0));
}

void TfmMeasure::cbElecChange(QObject *Sender)
{
    Q_UNUSED(Sender);
    // A typed text that is no entry leaves no entry selected.
    const int index = cbElec->currentIndex();
    // While the operator types, the index can still point to the entry chosen before. Only if its
    // text equals the shown text does it count as selected.
    const bool selected = index >= 0 && cbElec->itemText(index) == cbElec->currentText();
    if (!selected) {
        FRawData->Electrode = 1;
        return;
    }
    WriteProgIniString(FModeSection, kElectrodeKey, cbElec->itemText(index));
    // The raw data count electrodes from 1: the third entry, index 2, is stored as 3.
    FRawData->Electrode = index + 1;
}

// Offers to add a typed text to the list once the box is left. An empty text or one already in the
// list ends it without a question, so repeated exits add no duplicates.
void TfmMeasure::cbElecExit(QObject *Sender)
{
    Q_UNUSED(Sender);
    const QString text = cbElec->currentText();
    if (text.isEmpty() || cbElec->findText(text) >= 0) return;
    if (ConfirmYesNo(QStringLiteral("Add electrode type to list?")) != mrYes) return;
    if (cbElec->count() >= kMaxElectrodes) {
        ShowTranslatedMessage(QStringLiteral("Maximum 50 electrode types supported, cannot add!"));
        return;
    }
    // The box keeps what it showed: the new entry is not selected.
    const QSignalBlocker block(cbElec);
    cbElec->addItem(text);
    // Written after addItem, so the count is already the number of the new entry: a sixth entry
    // goes to Type6. This fits only as long as the stored keys run without gaps, which
    // WriteElectrodeList ensures after a deletion.
    WriteProgIniString(kElectrodes, TypeKey(cbElec->count()), text);
}

void TfmMeasure::btnDelElecClick(QObject *Sender)
{
    Q_UNUSED(Sender);
    const QString text = cbElec->currentText();
    if (text.isEmpty()) return;
    if (cbElec->count() <= kStandardElectrodes) {
        ShowTranslatedMessage(QStringLiteral("At least the four standard entries needed!"));
        return;
    }
    if (ConfirmYesNo(QStringLiteral("Delete electrode type from list:") + text + QStringLiteral(" ?")) != mrYes) return;
    const int index = cbElec->findText(text);
    // Catches the four fixed entries and also a typed text that is not in the list, for which
    // findText returns -1.
    if (index < kStandardElectrodes) return;
    const QSignalBlocker block(cbElec);
    cbElec->removeItem(index);
    QStringList names;
    for (int i = 0; i < cbElec->count(); ++i)
        names << cbElec->itemText(i);
    // The whole list is rewritten because the entries behind the deleted one move up: with six
    // entries, deleting index 4 turns the former Type6 into Type5.
    WriteElectrodeList(names);
    cbElec->setCurrentIndex(0);
}

// Stores the names in their order as Type1, Type2 and so on. Without an ini nothing is written,
// and the change lives only in the box.
void TfmMeasure::WriteElectrodeList(const QStringList &Names)
{
    TExtInifile *ini = GeneralData().ProgIni;
    if (!ini) return;
    // Erased first, as a shorter list would otherwise leave its old last keys behind: after going
    // from six to five names, Type6 would still be there.
    ini->EraseSection(kElectrodes);
    for (int i = 0; i < Names.size(); ++i)
        ini->WriteString(kElectrodes, TypeKey(i + 1), Names.at(i));
}

} // namespace mfwindows
