/*
 * Drives the measuring window through the electrode type list and the impedance page, with a fake
 * PCI board in place of the hardware. The fixture installs a factory for that board, so each
 * set-up and each amplifier image the window sends lands in lists which the tests read back and
 * empty. Preconditions go into the ini and the general data before a window is made, and a test
 * that needs other ones writes them and makes a new window. Timers are stopped and polls called by
 * hand where the exact number of polls matters. Boxes are answered from the Answers list and their
 * texts checked in Messages, so both are set or cleared right before the step they belong to.
 */
#include "mfcommon/windows/tests/measure_fixture.h"

#include "common/plot/graph2d_types.h"
#include "common/testkit/click_visible.h"
#include "common/testkit/laid_out.h"
#include "devices/adc/ctrl/adc_drivers.h"
#include "devices/testkit/fake_adc_drivers.h"
#include "mfcommon/core/hardware/adc_kpc.h"
#include "mfcommon/core/hardware/mf_ampl_ctrl.h"
#include "mfcommon/core/record/scan_raw_data.h"
#include "platform/delphi/tcolor.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

using namespace measuretest;
using mfwindows::TAcqState;
using mfwindows::TfmMeasure;
using mfwindows::TOpKind;

namespace {
const QString kElectrodes = QStringLiteral("Electrodes");
const QString kErgAmpl = QStringLiteral("mfERG:Ampl");
// The list the window falls back to, and writes to the ini, when the section is empty. The order
// matters: the ini keys number it and the tests check positions in it.
const QStringList kStandard{"Contact Lens", "Thread", "Other", "HK-loop"};
constexpr int kImpedancePage = 5;

using TImage = std::array<uint8_t, 8>;

// The window on a PCI board that records the amplifier images and the board set-ups.
class MeasureImpedance : public MeasureFixture
{
protected:
    // The factory, the board kind and the ini value are all in place before a test opens its
    // window.
    void SetUp() override
    {
        MeasureFixture::SetUp();
        m_factories.emplace(
            [this](QObject *) {
                // The caller owns the board; Board only looks at it and is replaced whenever the
                // factory makes another one.
                auto board = std::make_unique<TFakePciBoard>();
                Board = board.get();
                return board;
            },
            nullptr);
        GeneralData().AduKind = TAduKind::PciBoard;
        ProgIni().WriteInteger(QStringLiteral("Measure"), QStringLiteral("DefSyncFreq"), 7500);
    }

    // The factories go last, so they are still installed while the base class takes down the
    // window and its devices.
    void TearDown() override
    {
        MeasureFixture::TearDown();
        m_factories.reset();
    }

    // Hides the base class's Open. Board is checked here because the tests use it without asking
    // again; it is set only if the window really asked the factory for a PCI board.
    void Open()
    {
        ASSERT_NO_FATAL_FAILURE(StartAndOpen(TLink::Scan));
        ASSERT_TRUE(Board);
        Window->MClock->stop();
    }

    // A new window on the program ini as it is now.
    void Reopen()
    {
        // The old window goes before the new one is made, so the two never exist together. MClock
        // belongs to the window and has to be stopped again for each new one.
        Window.reset();
        MeasureFixture::Open();
        ASSERT_TRUE(Window->StimAlive());
        Window->MClock->stop();
    }

    // The focus checks and typed keys need an active window, since a widget has the keyboard focus
    // only inside one. Waiting for exposure alone does not give that.
    void Show()
    {
        Window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
        Window->activateWindow();
        QApplication::setActiveWindow(Window.get());
    }

    // Takes lines such as "Type1=Gold". The section is erased first, or keys of a longer list from
    // the case before would stay behind. The text after the first equals sign is kept whole, even
    // if it holds another one.
    void WriteTypes(const QStringList &Keys)
    {
        ProgIni().EraseSection(kElectrodes);
        for (const QString &line : Keys)
            ProgIni().WriteString(kElectrodes, line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1));
    }

    // Turns names into ini lines counted from 1: A and B give "Type1=A" and "Type2=B". Section
    // returns the same form, so the two can be compared directly.
    static QStringList Numbered(const QStringList &Names)
    {
        QStringList keys;
        for (int i = 0; i < Names.size(); ++i)
            keys << QStringLiteral("Type%1=%2").arg(i + 1).arg(Names.at(i));
        return keys;
    }

    QStringList Section()
    {
        QStringList values;
        ProgIni().ReadSectionValues(kElectrodes, values);
        return values;
    }

    QStringList Items() const
    {
        QStringList items;
        for (int i = 0; i < Window->cbElec->count(); ++i)
            items << Window->cbElec->itemText(i);
        return items;
    }

    // The key lies in the section of the open window's mode, so a window must exist. A missing key
    // reads as an empty string.
    QString Stored() { return ProgIni().ReadString(Window->ModeSection(), QStringLiteral("Electrode"), QString()); }

    // Replaces the box's text as the operator types it.
    void Type(const QString &Text)
    {
        Window->cbElec->setFocus();
        Window->cbElec->lineEdit()->selectAll();
        QTest::keyClick(Window->cbElec, Qt::Key_Backspace);
        QTest::keyClicks(Window->cbElec, Text);
    }

    // The channels the page offers for testing, by the texts of their buttons; empty when no
    // channel is recorded.
    QStringList Offered() const
    {
        QStringList items;
        for (QAbstractButton *button : Window->ImpChanButtons->buttons())
            items << button->text();
        return items;
    }

    // The input switch code of channel 1..6 in the images of the last programming.
    int InputCode(int Channel) const
    {
        // Each programming adds one image per module, and a module serves two channels, so the
        // last ModuleCount images are the current state. With three modules, channel 3 is in the
        // second of the last three. Fewer images than modules give -1, which matches no code.
        const int modules = Window->AmplCtrl().ModuleCount();
        if (Board->AmplifierImages.size() < modules) return -1;
        const TImage &image = Board->AmplifierImages.at(Board->AmplifierImages.size() - modules + (Channel - 1) / 2);
        // The odd channel of a module has bits 6 and 7 of the first byte, the even one bits 2 and
        // 3.
        const int field = (image[0] >> (Channel % 2 == 1 ? 6 : 2)) & 3;
        // Swaps the two bits: a stored 1 reads as 2, a stored 2 as 1, while 0 and 3 stay as they
        // are.
        return ((field & 1) << 1) | (field >> 1); // stored with its bits reversed
    }

    // Hands over the images so far and empties the board's lists, so that the next call, or
    // InputCode, sees only what was programmed in between.
    QList<TImage> TakeImages()
    {
        QList<TImage> images = Board->AmplifierImages;
        Board->AmplifierImages.clear();
        Board->Amplifiers.clear();
        return images;
    }

    // Does the work of one clock tick. A test that counts polls stops AdcClock first, or the timer
    // could add ticks of its own.
    void Poll() { Window->AdcClockTimer(); }

    // MEASURE_SHOTS=<folder> keeps the pictures to look at.
    void Shoot(const QString &Name)
    {
        if (qEnvironmentVariableIsSet("MEASURE_SHOTS"))
            Window->grab().save(QString::fromLocal8Bit(qgetenv("MEASURE_SHOTS")) + QLatin1Char('/') + Name +
                                QStringLiteral(".png"));
    }

    // Valid only while the device made by the factory lives; after Reopen it points to the new
    // window's board if that asked for one.
    TFakePciBoard *Board = nullptr;

private:
    std::optional<TScopedAdcFactories> m_factories;
};
} // namespace

// A table of ini contents against the list they give, the entry selected and the section left
// behind. Loading may fill an empty section with the standard list but must leave any other
// section as it was, even keys it did not read.
TEST_F(MeasureImpedance, TheElectrodeListIsLoadedFromTheProgramIni)
{
    // A first window is needed before the loop because ModeSection is asked from it when the
    // stored electrode is written.
    ASSERT_NO_FATAL_FAILURE(Open());
    const struct
    {
        const char *Name;
        QStringList Keys;
        QString Electrode;
        QStringList Items;
        int Selected;
        // In the case with the gap, Type6 is missing, so loading stops after Type5 and "Needle"
        // never reaches the box, yet its key stays in the ini. "Gold" is the fifth entry and so
        // has index 4.
        QStringList After;
    } cases[] = {
        {"empty section", {}, {}, kStandard, 0, Numbered(kStandard)},
        {"ends at the first empty key", Numbered(kStandard + QStringList{"Gold"}) + QStringList{"Type7=Needle"}, "Gold",
         kStandard + QStringList{"Gold"}, 4, Numbered(kStandard + QStringList{"Gold"}) + QStringList{"Type7=Needle"}},
        {"three entries stay three", Numbered({"A", "B", "C"}), "C", {"A", "B", "C"}, 2, Numbered({"A", "B", "C"})},
        {"stored electrode not in the list", Numbered(kStandard), "Needle", kStandard, 0, Numbered(kStandard)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        WriteTypes(c.Keys);
        ProgIni().WriteString(Window->ModeSection(), QStringLiteral("Electrode"), c.Electrode);
        ASSERT_NO_FATAL_FAILURE(Reopen());
        EXPECT_EQ(Items(), c.Items);
        EXPECT_EQ(Window->cbElec->currentIndex(), c.Selected);
        EXPECT_EQ(Window->cbElec->currentText(), c.Items.at(c.Selected));
        EXPECT_EQ(Section(), c.After);
        // Loading selects without the change handler: nothing written, the raw data untouched.
        EXPECT_EQ(Stored(), c.Electrode);
        EXPECT_EQ(Window->RawData().Electrode, 0);
    }
}

// Follows one text through the box: picking an entry stores it at once, typing stores no name, and
// only leaving the box with an unknown name asks whether to add it.
TEST_F(MeasureImpedance, PickingTypingAndAddingElectrodeTypes)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(Show());
    ASSERT_TRUE(ClickVisible(Window->PageButton(1)));
    ExpectLaidOut(*Window);

    Window->cbElec->setFocus();
    QTest::keyClick(Window->cbElec, Qt::Key_Down);
    EXPECT_EQ(Window->cbElec->currentText(), QStringLiteral("Thread"));
    EXPECT_EQ(Stored(), QStringLiteral("Thread"));
    // The raw data do not hold the box's index: "Thread" has index 1 and is recorded as 2.
    EXPECT_EQ(Window->RawData().Electrode, 2);

    Type(QStringLiteral("Silver"));
    EXPECT_EQ(Window->RawData().Electrode, 1) << "no entry selected while typing";
    EXPECT_EQ(Stored(), QStringLiteral("Thread"));

    // The answer is queued before the key, because the question comes up while the box loses the
    // focus. After No the typed text stays, so the second Tab below can ask again without typing.
    Answers << int(mrNo);
    QTest::keyClick(Window->cbElec, Qt::Key_Tab);
    EXPECT_EQ(Messages, QStringList{QStringLiteral("Add electrode type to list?")});
    EXPECT_EQ(Items(), kStandard);

    Messages.clear();
    Window->cbElec->setFocus();
    Answers << int(mrYes);
    QTest::keyClick(Window->cbElec, Qt::Key_Tab);
    EXPECT_EQ(Messages, QStringList{QStringLiteral("Add electrode type to list?")});
    EXPECT_EQ(Items(), kStandard + QStringList{"Silver"});
    EXPECT_EQ(Section(), Numbered(kStandard + QStringList{"Silver"}));
    // "Silver" went to index 4; the selection is still "Thread", picked before.
    EXPECT_EQ(Window->cbElec->currentIndex(), 1) << "the new entry is not selected";

    // Leaving with a name of the list asks nothing.
    Messages.clear();
    Type(QStringLiteral("Other"));
    QTest::keyClick(Window->cbElec, Qt::Key_Tab);
    EXPECT_TRUE(Messages.isEmpty());

    // A full list: the question is still asked and answered Yes, and only then does the limit
    // refuse the 51st name, leaving box and ini unchanged.
    QStringList fifty;
    for (int i = 1; i <= 50; ++i)
        fifty << QStringLiteral("E%1").arg(i);
    WriteTypes(Numbered(fifty));
    ASSERT_NO_FATAL_FAILURE(Reopen());
    ASSERT_NO_FATAL_FAILURE(Show());
    ASSERT_TRUE(ClickVisible(Window->PageButton(1)));
    Messages.clear();
    Type(QStringLiteral("E51"));
    Answers << int(mrYes);
    QTest::keyClick(Window->cbElec, Qt::Key_Tab);
    EXPECT_EQ(Messages, (QStringList{QStringLiteral("Add electrode type to list?"),
                                     QStringLiteral("Maximum 50 electrode types supported, cannot add!")}));
    EXPECT_EQ(Items(), fifty);
    EXPECT_EQ(Section(), Numbered(fifty));
}

// Only an entry beyond the first four can be deleted, and the question comes before that is
// checked: a standard or unknown name is asked about and then left alone. With fewer than four
// entries a notice takes the place of the question.
TEST_F(MeasureImpedance, DeletingElectrodeTypes)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const QStringList six = kStandard + QStringList{"Gold", "Silver"};
    const QString question = QStringLiteral("Delete electrode type from list:%1 ?");
    const struct
    {
        const char *Name;
        QStringList Keys;
        QString Text;
        int Answer;
        QStringList Messages;
        // Deleting writes the section anew from the box: "Gold" goes, and so does the Type7 key
        // behind the gap, which was never loaded.
        QStringList After;
        QStringList Items;
    } cases[] = {
        {"the fifth of a list with a gap",
         Numbered(kStandard + QStringList{"Gold"}) + QStringList{"Type7=Needle"},
         "Gold",
         mrYes,
         {question.arg("Gold")},
         Numbered(kStandard),
         kStandard},
        {"a standard entry stays", Numbered(six), "Thread", mrYes, {question.arg("Thread")}, Numbered(six), six},
        {"a name not in the list", Numbered(six), "Copper", mrYes, {question.arg("Copper")}, Numbered(six), six},
        {"answered No", Numbered(six), "Silver", mrNo, {question.arg("Silver")}, Numbered(six), six},
        {"three entries",
         Numbered({"A", "B", "C"}),
         "C",
         mrYes,
         {"At least the four standard entries needed!"},
         Numbered({"A", "B", "C"}),
         {"A", "B", "C"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        WriteTypes(c.Keys);
        ASSERT_NO_FATAL_FAILURE(Reopen());
        ASSERT_NO_FATAL_FAILURE(Show());
        ASSERT_TRUE(ClickVisible(Window->PageButton(1)));
        Type(c.Text);
        Messages.clear();
        // Leaving the box for the button asks to add an unknown name first: not now.
        Answers = {int(mrNo), c.Answer};
        // Worked out on the reopened window, whose box holds this case's list. "Copper" is unknown
        // and needs No and then Yes; "Gold" is known, so the first No must go or it would answer
        // the delete question.
        if (Items().contains(c.Text)) Answers.removeFirst();
        ASSERT_TRUE(ClickVisible(Window->btnDelElec));
        QStringList messages = Messages;
        // The question about adding is only a side effect of leaving the box, so it is taken out
        // before comparing.
        messages.removeAll(QStringLiteral("Add electrode type to list?"));
        EXPECT_EQ(messages, c.Messages);
        EXPECT_EQ(Section(), c.After);
        EXPECT_EQ(Items(), c.Items);
        // The two differ only when something was deleted; the box then falls back to its first
        // entry.
        if (c.After != c.Keys) {
            EXPECT_EQ(Window->cbElec->currentIndex(), 0);
        }
    }
}

// Type 1 has a second column for the reference electrode and another heading, type 0 only the
// active values. The type is set before the window is made, hence a new window for the second
// pass.
TEST_F(MeasureImpedance, TheImpedancePageByAmplifierType)
{
    for (const uint8_t type : {uint8_t(0), uint8_t(1)}) {
        SCOPED_TRACE(int(type));
        GeneralData().AmplType = type;
        if (Window)
            ASSERT_NO_FATAL_FAILURE(Reopen());
        else
            ASSERT_NO_FATAL_FAILURE(Open());
        ASSERT_NO_FATAL_FAILURE(Show());
        ASSERT_EQ(Window->ImpedanceLabels().size(), 6);
        // A channel name of the full ten characters, typed on the Channels page.
        const bool renamed = type == 0;
        // Only the first pass renames channel 1, to the widest text the name can hold, so the
        // layout check covers it. The second pass, on a new window, expects the plain "C1" again.
        if (renamed) {
            ASSERT_TRUE(ClickVisible(Window->PageButton(3)));
            QLineEdit *name = Window->ChannelRows().at(0).Name;
            name->setFocus();
            name->selectAll();
            QTest::keyClicks(name, QStringLiteral("WWWWWWWWWW"));
        }
        ASSERT_TRUE(ClickVisible(Window->PageButton(kImpedancePage)));
        if (renamed) {
            EXPECT_EQ(Window->ImpedanceLabels().at(0)->text(), QStringLiteral("1: WWWWWWWWWW"));
        }
        // Entering the page has started a test; without its clock no measured value can change the
        // panels while they are compared.
        Window->AdcClock->stop();
        const bool reference = type == 1;
        EXPECT_EQ(Window->lbRefImp->isVisible(), reference);
        EXPECT_EQ(Window->lbVal->text(),
                  reference ? QStringLiteral("Active electrode") : QStringLiteral("Imped. Value"));
        for (int n = 1; n <= 6; ++n) {
            SCOPED_TRACE(n);
            const QLabel *label = Window->ImpedanceLabels().at(n - 1);
            QLabel *active = Window->ActiveImpedances().at(n - 1);
            const QLabel *other = Window->ReferenceImpedances().at(n - 1);
            if (!renamed || n > 1) {
                EXPECT_EQ(label->text(), QStringLiteral("C%1").arg(n));
            }
            EXPECT_TRUE(label->font().bold());
            EXPECT_EQ(label->size(), QSize(180, 20));
            EXPECT_EQ(active->size(), QSize(130, 24));
            EXPECT_EQ(other->isVisible(), reference);
            // A row below the other, the values right of the label.
            EXPECT_GT(active->x(), label->x() + label->width());
            if (n > 1) {
                // The rows are 30 apart and the panels 24 high, which leaves 6 between them.
                EXPECT_EQ(active->y() - Window->ActiveImpedances().at(n - 2)->y(), 30);
            }
            const QImage look = active->grab().toImage();
            EXPECT_EQ(look.pixelColor(2, 2), QColor(Qt::black));
            EXPECT_EQ(active->palette().color(QPalette::WindowText),
                      TColorToQColor(Graph2DChannelColors[size_t(n - 1)]));
        }
        Shoot(QStringLiteral("impedance_type%1").arg(type));
        ExpectLaidOut(*Window);
        // Leaving the page ends the running test before the window is replaced.
        ASSERT_TRUE(ClickVisible(Window->PageButton(1)));
    }
}

// Entering the page starts the test without pressing Run, and leaving it must stop sampling and
// put the recording settings back into the amplifier. Those settings are captured first, for
// comparison at the end.
TEST_F(MeasureImpedance, EnteringThePageTestsTheRecordedChannelsAndLeavingStopsIt)
{
    // Channel 1 is recorded without being named here, so the page offers 1 and 3.
    ProgIni().WriteString(kErgAmpl, QStringLiteral("ChannelSelect3"), QStringLiteral("1"));
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(Show());
    ASSERT_TRUE(ClickVisible(Window->PageButton(3)));
    TakeImages();
    ASSERT_TRUE(ClickVisible(Window->btnAmplSet));
    const QList<TImage> settings = TakeImages();
    // One image for each of the three modules, two channels to a module.
    ASSERT_EQ(settings.size(), 3);
    // Set-ups made before the page is entered are dropped, so the last one below comes from the
    // impedance test.
    Board->SetUps.clear();

    ASSERT_TRUE(ClickVisible(Window->PageButton(kImpedancePage)));
    EXPECT_EQ(Offered(), (QStringList{"1", "3"}));
    EXPECT_EQ(Window->TestedChannel(), 1);
    EXPECT_EQ(Window->AcqState(), TAcqState::asRunning);
    EXPECT_EQ(Window->OpKind(), TOpKind::okImpedance);
    EXPECT_EQ(Window->ActivityText(), QStringLiteral("Impedance"));
    EXPECT_TRUE(Window->AdcClock->isActive());
    EXPECT_EQ(Window->AdcClock->interval(), 500);
    EXPECT_FALSE(Window->btnImpRun->isEnabled());
    EXPECT_TRUE(Window->btnImpStop->isEnabled());
    EXPECT_TRUE(Window->btnImpStop->hasFocus());
    EXPECT_TRUE(Window->lbTesting->isVisible());
    EXPECT_FALSE(Window->rgImpChan->isEnabled());
    ASSERT_FALSE(Board->SetUps.isEmpty());
    // A reference into the board's own list, good only until another set-up is added or the list
    // is cleared.
    const TAdcParameters &setup = Board->SetUps.last();
    EXPECT_EQ(setup.ChannelMask, 1u) << "the tested channel alone, no sync line";
    // The mask has bit 0 for channel 1, and the list counts channels from 0 as well.
    EXPECT_EQ(setup.ChannelList, std::vector<int>{0});
    EXPECT_EQ(setup.SampleCount, 256u);
    EXPECT_DOUBLE_EQ(setup.SamplePeriod, 0.001);
    EXPECT_EQ(Window->Session().Adc()->SamplesPerPoll, 256);
    EXPECT_TRUE(Window->Session().Adc()->Running());
    // The impedance set-up: the tested channel's input on the test current, the others off.
    const std::array<int, 6> codes{3, 0, 0, 0, 0, 0};
    for (int c = 1; c <= 6; ++c)
        EXPECT_EQ(InputCode(c), codes[size_t(c - 1)]) << c;
    // Drops the images of the impedance set-up, so the comparison after leaving sees only what
    // leaving itself programmed.
    TakeImages();
    Shoot(QStringLiteral("impedance_running"));

    ASSERT_TRUE(ClickVisible(Window->PageButton(1)));
    EXPECT_EQ(Window->ActivePageIndex(), 1);
    EXPECT_EQ(Window->AcqState(), TAcqState::asReady);
    EXPECT_TRUE(Window->btnImpRun->isEnabled());
    EXPECT_FALSE(Window->btnImpStop->isEnabled());
    EXPECT_TRUE(Window->lbTesting->isHidden());
    EXPECT_EQ(TakeImages(), settings) << "the channel settings again after the test";
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join(QStringLiteral(" | ")).toStdString();
}

// Steps through a whole round by hand and notes, for each poll, the electrode under test, any
// switch of the amplifier and any new sampling set-up. The round must come back to channel 1 after
// channel 3, leaving out the channels not recorded.
TEST_F(MeasureImpedance, TheCycleShowsEveryElectrodeAndSwitchesTheAmplifier)
{
    for (const uint8_t type : {uint8_t(0), uint8_t(1)}) {
        SCOPED_TRACE(int(type));
        GeneralData().AmplType = type;
        ProgIni().WriteString(kErgAmpl, QStringLiteral("ChannelSelect3"), QStringLiteral("1"));
        if (Window)
            ASSERT_NO_FATAL_FAILURE(Reopen());
        else
            ASSERT_NO_FATAL_FAILURE(Open());
        // Channel 1 flat, channel 3 beyond the clip level in every window.
        Window->Session().SetSampleSource([](int Channel, uint16_t *Dest, int Count) {
            // At most 256 samples are reported per call, and the count is returned even when no
            // buffer is given; in that case nothing is written.
            const int n = std::min(Count, 256);
            for (int i = 0; Dest && i < n; ++i)
                Dest[i] = Channel == 1 ? 2048 : 0;
            return n;
        });
        ASSERT_NO_FATAL_FAILURE(Show());
        ASSERT_TRUE(ClickVisible(Window->PageButton(kImpedancePage)));
        Window->AdcClock->stop();
        // The countdown runs from 3 to 0, so an electrode takes four polls.
        ASSERT_EQ(Window->ImpedanceCountdown(), 3);
        for (const QLabel *panel : Window->ActiveImpedances())
            EXPECT_TRUE(panel->text().isEmpty());

        const bool reference = type == 1;
        std::vector<std::pair<int, int>> shown;
        QList<std::pair<int, int>> switches; // tested channel and its input code after each switch
        QList<uint32_t> sampled;
        Board->SetUps.clear();
        TakeImages();
        const bool blinking = Window->lbTesting->isHidden();
        // Two channels of four polls make 8; with the reference electrode measured as well it is
        // 16.
        const int polls = reference ? 16 : 8;
        for (int p = 0; p < polls; ++p) {
            // Noted before the poll, since the poll itself may already move on to the next
            // electrode.
            shown.emplace_back(Window->TestedChannel(), Window->ImpedanceToggle());
            Poll();
            if (p == 0) {
                EXPECT_NE(Window->lbTesting->isHidden(), blinking) << "it blinks";
            }
            // Most polls only measure; images appear just when the amplifier is switched, which is
            // why an empty list is skipped rather than noted.
            if (!Board->AmplifierImages.isEmpty()) {
                const int c = Window->TestedChannel();
                switches.append({c, InputCode(c)});
                TakeImages();
            }
            for (const TAdcParameters &setup : Board->SetUps)
                sampled << setup.ChannelMask;
            Board->SetUps.clear();
        }
        using TShown = std::vector<std::pair<int, int>>;
        TShown expected;
        for (const auto &[channel, toggle] :
             reference ? TShown{{1, 0}, {1, 1}, {3, 0}, {3, 1}} : TShown{{1, 0}, {3, 0}})
            expected.insert(expected.end(), 4, std::pair<int, int>(channel, toggle));
        EXPECT_EQ(shown, expected) << "repetitions + 1 polls per electrode";
        // For type 1 code 1 selects the active electrode and code 2 the reference. The round
        // starts on channel 1 active, so its four switches are channel 1 reference, channel 3
        // active, channel 3 reference and channel 1 active again. Type 0 uses code 3 throughout.
        const QList<std::pair<int, int>> expectedSwitches =
            reference ? QList<std::pair<int, int>>{{1, 2}, {3, 1}, {3, 2}, {1, 1}}
                      : QList<std::pair<int, int>>{{3, 3}, {1, 3}};
        EXPECT_EQ(switches, expectedSwitches);
        // Mask 4 is channel 3 and mask 1 channel 1. Changing between active and reference stays on
        // the same channel and so makes no new set-up, even for type 1.
        EXPECT_EQ(sampled, (QList<uint32_t>{4u, 1u})) << "sampling follows the channel";

        const struct
        {
            int Channel;
            bool Reference;
            QString Text;
            QColor Colour;
            double Stored;
        } values[] = {{1, false, "< 2.0kOhm", QColor(0, 255, 0), 0},
                      {3, false, "> 50.0kOhm", QColor(255, 0, 0), 60},
                      {1, true, "< 2.0kOhm", QColor(0, 255, 0), 0},
                      {3, true, "> 50.0kOhm", QColor(255, 0, 0), 60}};
        // Beyond the limits the panel shows the limit itself, while a fixed number is stored: 0
        // for below 2 and 60 for above 50.
        for (const auto &v : values) {
            if (v.Reference && !reference) continue;
            SCOPED_TRACE(v.Channel);
            const QLabel *panel =
                (v.Reference ? Window->ReferenceImpedances() : Window->ActiveImpedances()).at(v.Channel - 1);
            EXPECT_EQ(panel->text(), v.Text);
            EXPECT_EQ(panel->palette().color(QPalette::WindowText), v.Colour);
            EXPECT_DOUBLE_EQ(Window->StoredImpedance(v.Channel, v.Reference), v.Stored);
        }
        // The marker stands beside the value measured last.
        const QLabel *last = (reference ? Window->ReferenceImpedances() : Window->ActiveImpedances()).at(2);
        EXPECT_TRUE(Window->lbCurrent->isVisible());
        EXPECT_EQ(Window->lbCurrent->pos(), QPoint(last->x() + last->width() + 5, last->y()));
        EXPECT_TRUE(Window->ActiveImpedances().at(1)->text().isEmpty()) << "channel 2 is not tested";
        Shoot(QStringLiteral("impedance_values%1").arg(type));
        ExpectLaidOut(*Window);

        // Emptied first, so that InputCode gives -1 if Stop programs nothing.
        TakeImages();
        ASSERT_TRUE(ClickVisible(Window->btnImpStop));
        EXPECT_EQ(Window->AcqState(), TAcqState::asReady);
        EXPECT_TRUE(Window->btnImpRun->hasFocus());
        EXPECT_TRUE(Window->lbTesting->isHidden());
        // Recorded channels take input mode 1, which a kind 1 module stores as code 3.
        EXPECT_EQ(InputCode(1), reference ? 3 : 1) << "channel 1 recorded again";
        EXPECT_EQ(InputCode(3), reference ? 3 : 1);
        EXPECT_EQ(InputCode(2), 0);
    }
}

// With no channel chosen there is nothing to sample, so both ways to start, entering the page and
// pressing Run, must end in the message and leave the window not running.
TEST_F(MeasureImpedance, WithoutARecordedChannelTheTestIsRefused)
{
    // Each channel is switched off by name, because a channel without a key may still count as
    // recorded, as channel 1 does in the tests above.
    for (int n = 1; n <= 6; ++n)
        ProgIni().WriteString(kErgAmpl, QStringLiteral("ChannelSelect%1").arg(n), QStringLiteral("0"));
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_EQ(Window->ChannelMask(), 0u);
    ASSERT_NO_FATAL_FAILURE(Show());
    ASSERT_TRUE(ClickVisible(Window->PageButton(kImpedancePage)));
    EXPECT_EQ(Messages, QStringList{QStringLiteral("You must select at least one Channel!")});
    EXPECT_TRUE(Offered().isEmpty());
    EXPECT_NE(Window->AcqState(), TAcqState::asRunning);
    EXPECT_TRUE(Window->btnImpRun->isEnabled());
    ASSERT_TRUE(ClickVisible(Window->btnImpRun));
    EXPECT_EQ(Messages.size(), 2);
    EXPECT_NE(Window->AcqState(), TAcqState::asRunning);
}

// Two reasons keep a page: a running recording and an input outside its range. In both cases the
// window must look as if the click had not happened.
TEST_F(MeasureImpedance, PageChangesThatAreRefused)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(Show());

    Window->SetAcqStateForTest(TAcqState::asRunning, TOpKind::okRecord, QStringLiteral("Scan 1"));
    ASSERT_TRUE(ClickVisible(Window->PageButton(3)));
    EXPECT_EQ(Window->ActivePageIndex(), 0) << "the Record page stays during a recording";
    // The click would check the other button, so the refusal has to check this one again.
    EXPECT_TRUE(Window->PageButton(0)->isChecked());
    Window->SetAcqStateForTest(TAcqState::asReady, TOpKind::okRecord, QString());

    ASSERT_TRUE(ClickVisible(Window->PageButton(1)));
    ASSERT_EQ(Window->ActivePageIndex(), 1);
    Window->edArtMax->setFocus();
    Window->edArtMax->selectAll();
    QTest::keyClicks(Window->edArtMax, QStringLiteral("x"));
    ASSERT_TRUE(ClickVisible(Window->PageButton(3)));
    EXPECT_EQ(Window->ActivePageIndex(), 1) << "a failed range check keeps the page";
    ASSERT_EQ(Messages.size(), 1);
    EXPECT_TRUE(Messages.first().startsWith(QStringLiteral("Maximum Artifact Count: ")))
        << Messages.first().toStdString();
    // The focus goes back to the faulty field, so the next keys correct it.
    EXPECT_TRUE(Window->edArtMax->hasFocus());

    Window->edArtMax->selectAll();
    QTest::keyClicks(Window->edArtMax, QStringLiteral("50"));
    ASSERT_TRUE(ClickVisible(Window->PageButton(3)));
    EXPECT_EQ(Window->ActivePageIndex(), 3);
    EXPECT_EQ(Window->MaxArtifacts(), 50);
    // Still the one message from the failed check: the corrected value passes without another.
    EXPECT_EQ(Messages.size(), 1);
}

// The help picture of the operation type's electrodes, from the base folder, shown beside the
// page while the box is checked; a missing file names its path in the panel instead.
TEST_F(MeasureImpedance, TheElectrodeHelpPictureOfTheOperationType)
{
    const QString base = Path(QStringLiteral("base"));
    ASSERT_TRUE(QDir().mkpath(base));
    GeneralData().BasePath = base;
    // Pure blue and pure red lie far enough apart that the losses of JPEG cannot turn one into the
    // other within the tolerance used below.
    const QColor ergColour(0, 0, 255), vepColour(255, 0, 0);
    for (const auto &[name, colour] : {std::pair{QStringLiteral("erg.jpg"), ergColour}, {"vep.jpg", vepColour}}) {
        QImage picture(80, 60, QImage::Format_RGB32);
        picture.fill(colour);
        ASSERT_TRUE(picture.save(base + QLatin1Char('/') + name, "JPG"));
    }
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(Show());
    ASSERT_TRUE(ClickVisible(Window->PageButton(kImpedancePage)));
    Window->AdcClock->stop();
    ASSERT_TRUE(Window->cbElecImages->isVisible());
    EXPECT_FALSE(Window->paElecs->isVisible());

    // What the panel draws: the picture's colour in its middle, or none of the two.
    const auto shown = [&]() -> QString {
        const QImage look = Window->paElecs->grab().toImage();
        const QRect picture = Window->imElecs->geometry();
        // Scaled to 400 pixels wide, 300 high, from the picture's top left.
        const QColor middle = look.pixelColor(picture.left() + 200, picture.top() + 150);
        const auto near = [&](const QColor &c) {
            return std::abs(middle.red() - c.red()) < 40 && std::abs(middle.green() - c.green()) < 40 &&
                   std::abs(middle.blue() - c.blue()) < 40;
        };
        if (near(ergColour)) return QStringLiteral("erg");
        if (near(vepColour)) return QStringLiteral("vep");
        return QStringLiteral("none");
    };
    const auto toggle = [this] { return ClickVisible(Window->cbElecImages); };

    ASSERT_TRUE(toggle());
    ASSERT_TRUE(Window->paElecs->isVisible());
    EXPECT_TRUE(Window->paElecsCaption->text().isEmpty());
    EXPECT_EQ(shown(), QStringLiteral("erg"));
    ExpectLaidOut(*Window);
    Shoot(QStringLiteral("impedance_help"));
    ASSERT_TRUE(toggle());
    EXPECT_FALSE(Window->paElecs->isVisible());
    // The third click leaves the box checked, as the change of the operation type below needs it.
    ASSERT_TRUE(toggle());

    // Another operation type with the box still checked keeps the picture it showed.
    ASSERT_TRUE(ClickVisible(Window->btnImpStop));
    ASSERT_TRUE(ClickVisible(Window->cbOpType));
    QAbstractItemView *types = Window->cbOpType->view();
    // The list has to be open before keys are sent to it, or the selection would not move.
    ASSERT_TRUE(WaitUntil([&] { return types->isVisible(); }));
    QTest::keyClick(types, Qt::Key_Down);
    QTest::keyClick(types, Qt::Key_Return);
    ASSERT_EQ(Window->cbOpType->currentText(), QStringLiteral("mfVEP"));
    ASSERT_TRUE(Window->paElecs->isVisible());
    EXPECT_EQ(shown(), QStringLiteral("erg"));
    // Off and on again: the picture is chosen when the panel is shown, so only now does the new
    // type's file appear.
    ASSERT_TRUE(toggle());
    ASSERT_TRUE(toggle());
    EXPECT_EQ(shown(), QStringLiteral("vep"));
    EXPECT_TRUE(Window->paElecsCaption->text().isEmpty());

    // The file goes while its picture is on the screen. Toggling must then give the message and
    // not the old picture, so the file is looked up at each showing.
    ASSERT_TRUE(QFile::remove(base + QStringLiteral("/vep.jpg")));
    ASSERT_TRUE(toggle());
    ASSERT_TRUE(toggle());
    ASSERT_TRUE(Window->paElecs->isVisible());
    EXPECT_EQ(Window->paElecsCaption->text(), QStringLiteral("Image missing: ") + base + QStringLiteral("/vep.jpg"));
    EXPECT_TRUE(Window->paElecsCaption->isVisible());
    EXPECT_EQ(shown(), QStringLiteral("none"));
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join(QStringLiteral(" | ")).toStdString();
    ExpectLaidOut(*Window);
}
