/*
 * Checks the routines that read numbers from input controls and hold them against limits. The
 * fixture keeps two edits in one window and puts the focus on the other one first, so focus on the
 * tested edit afterwards means that a routine moved it there. Messages are caught by a recording
 * responder and compared word for word, and an empty list proves that nothing was shown. The last
 * test covers the checks that work on plain variables and put a default back.
 */
#include "common/dialogs/range_checks.h"
#include "platform/delphi/format_settings.h"
#include "platform/ui/message_dialogs.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// A window with the edit under test and a second control that holds the focus first.
class DialogsRangeChecks : public ::testing::Test
{
protected:
    DialogsRangeChecks()
    {
        // The layout and both edits belong to the window, which deletes them, so plain pointers
        // are enough here.
        auto *layout = new QVBoxLayout(&m_window);
        m_other = new QLineEdit(&m_window);
        m_edit = new QLineEdit(&m_window);
        layout->addWidget(m_other);
        layout->addWidget(m_edit);
        m_other->setFocus();
    }

    // The same edit is returned on each call, so a new text replaces the previous one while the
    // focus stays where it was.
    QLineEdit *Edit(const QString &text)
    {
        m_edit->setText(text);
        return m_edit;
    }
    // The window is not shown in these tests. Its focusWidget still records which child was given
    // the focus, whereas hasFocus would need an active window.
    bool EditHasFocus() const { return m_window.focusWidget() == m_edit; }

    QWidget m_window;
    QLineEdit *m_other;
    QLineEdit *m_edit;
};

TEST_F(DialogsRangeChecks, IntInputNamesTheTextAndTheRange)
{
    struct Case
    {
        const char *text;
        const char *what;
        const char *message;
    };
    const Case cases[] = {
        {"12a", "", "Illegal input: 12a. Enter a value between 1 and 10!"},
        {"11", "the gain", "Illegal input: 11. Enter the gain between 1 and 10!"},
        {"0", "", "Illegal input: 0. Enter a value between 1 and 10!"},
        {"", "", "Illegal input: . Enter a value between 1 and 10!"},
    };
    for (const Case &c : cases) {
        // The refused input of the previous case has moved the focus to the edit, so it is put
        // back before each case.
        m_other->setFocus();
        TRecordingResponder responder;
        // The value -99 lies outside the range and must survive, because a refused input leaves
        // the output variable alone.
        int value = -99;
        EXPECT_FALSE(CheckIntInput(Edit(QString::fromUtf8(c.text)), 1, 10, value, QString::fromUtf8(c.what)));
        EXPECT_EQ(value, -99) << c.text;
        EXPECT_EQ(responder.Texts(), QStringList({QString::fromUtf8(c.message)}));
        EXPECT_EQ(responder.Requests().first().Type, TMsgDlgType::mtCustom);
        EXPECT_TRUE(EditHasFocus()) << c.text;
    }
    TRecordingResponder responder;
    int value = 0;
    EXPECT_TRUE(CheckIntInput(Edit(QStringLiteral("10")), 1, 10, value));
    EXPECT_EQ(value, 10);
    // A leading dollar sign marks a hexadecimal number, as in Delphi, so $A is read as 10 and just
    // meets the upper limit.
    EXPECT_TRUE(CheckIntInput(Edit(QStringLiteral("$A")), 1, 10, value));
    EXPECT_EQ(value, 10);
    EXPECT_TRUE(responder.Texts().isEmpty());
}

TEST_F(DialogsRangeChecks, FloatInputShowsTheLimitsRoundedToOneDecimal)
{
    TRecordingResponder responder;
    float value = -1;
    EXPECT_FALSE(CheckFloatInput(Edit(QStringLiteral("3")), QString(), value, 0.05f, 2.0f));
    EXPECT_FALSE(CheckFloatInput(Edit(QStringLiteral("abc")), QStringLiteral("a time"), value, 0.25f, 10.0f));
    // The message rounds the limits, 0.05 to 0.1 and 0.25 to 0.3, and shows whole limits without
    // decimals.
    EXPECT_EQ(responder.Texts(), QStringList({QStringLiteral("Illegal input: 3. Enter a value between 0.1 and 2!"),
                                              QStringLiteral("Illegal input: abc. Enter a time between 0.3 and 10!")}));
    EXPECT_TRUE(EditHasFocus());
    EXPECT_EQ(value, -1);

    EXPECT_TRUE(CheckFloatInput(Edit(QStringLiteral("1.5")), QString(), value, 0.05f, 2.0f));
    EXPECT_EQ(value, 1.5f);
    EXPECT_EQ(responder.Texts().size(), 2);
}

TEST_F(DialogsRangeChecks, FloatReadsTheProcessDecimalSeparatorAndKeepsTypedLimits)
{
    float value = 0;
    {
        // The guard's scope ends before the texts with a decimal point further down, which need
        // the previous separator back.
        TDecimalSeparatorGuard comma(QLatin1Char(','));
        EXPECT_TRUE(ReadFloatFromControl(Edit(QStringLiteral("0,5")), value, 0, 1));
        EXPECT_EQ(value, 0.5f);
        // While the comma is set, a point is not accepted as a second spelling.
        EXPECT_FALSE(ReadFloatFromControl(Edit(QStringLiteral("0.5")), value, 0, 1));
    }
    // The limit typed exactly is inside, although 0.1 and 0.1f differ as doubles.
    EXPECT_TRUE(ReadFloatFromControl(Edit(QStringLiteral("0.1")), value, 0.1f, 0.2f));
    EXPECT_TRUE(ReadFloatFromControl(Edit(QStringLiteral("0.2")), value, 0.1f, 0.2f));
    // This number fits a double but lies far above both the limit and the float range of about
    // 3.4e38, so it must be refused and not turned into infinity.
    EXPECT_FALSE(ReadFloatFromControl(Edit(QStringLiteral("1e300")), value, 0, 1e30f));
    // A null control counts as unreadable input and gives false.
    EXPECT_FALSE(ReadFloatFromControl(nullptr, value, 0, 1));
}

TEST_F(DialogsRangeChecks, ReadAndValidateIntShowNothing)
{
    TRecordingResponder responder;
    int value = 0;
    EXPECT_TRUE(ReadIntFromControl(Edit(QStringLiteral(" 7 ")), 0, 10, value));
    EXPECT_EQ(value, 7);
    // The first text is too large for a 32-bit int. The second has a value within the range but is
    // not written as an integer.
    EXPECT_FALSE(ReadIntFromControl(Edit(QStringLiteral("99999999999")), 0, 10, value));
    EXPECT_FALSE(ReadIntFromControl(Edit(QStringLiteral("7.0")), 0, 10, value));
    EXPECT_TRUE(ValidateIntControl(Edit(QStringLiteral("-3")), -5, 5));
    // Neither the two refused reads nor the accepted validation has moved the focus.
    // ValidateIntControl moves it only when it refuses, as the next call shows.
    EXPECT_FALSE(EditHasFocus());
    EXPECT_FALSE(ValidateIntControl(Edit(QStringLiteral("6")), -5, 5));
    EXPECT_TRUE(EditHasFocus());
    EXPECT_TRUE(responder.Texts().isEmpty());
}

TEST_F(DialogsRangeChecks, OtherControlsAreReadByTheirShownText)
{
    TRecordingResponder responder;
    // These controls are locals with the fixture's window as parent. They are destroyed before the
    // window and detach themselves from it, so it does not delete them again.
    QComboBox combo(&m_window);
    combo.setEditable(true);
    combo.setEditText(QStringLiteral("7x"));
    QSpinBox spin(&m_window);
    spin.setRange(0, 100);
    spin.setValue(42);
    int value = 0;
    EXPECT_FALSE(CheckIntInput(&combo, 0, 100, value));
    EXPECT_TRUE(CheckIntInput(&spin, 0, 100, value));
    EXPECT_EQ(value, 42);
    EXPECT_EQ(responder.Texts(), QStringList({QStringLiteral("Illegal input: 7x. Enter a value between 0 and 100!")}));
}

TEST_F(DialogsRangeChecks, EditRangeTitleDefaultsToIllegalInput)
{
    TRecordingResponder responder;
    EXPECT_FALSE(CheckIntEditRange(Edit(QStringLiteral("abc")), 0, 255));
    EXPECT_FALSE(CheckIntEditRange(Edit(QStringLiteral("300")), 0, 255, QStringLiteral("Gray Value")));
    EXPECT_TRUE(EditHasFocus());
    // The upper limit itself is inside the range, and accepting it adds no third message to the
    // list.
    EXPECT_TRUE(CheckIntEditRange(Edit(QStringLiteral("255")), 0, 255, QStringLiteral("Gray Value")));
    EXPECT_EQ(responder.Texts(), QStringList({QStringLiteral("Illegal input: \"abc\" is invalid (Range: 0-255)"),
                                              QStringLiteral("Gray Value: \"300\" is invalid (Range: 0-255)")}));
}

TEST_F(DialogsRangeChecks, OlderFloatWordingFollowsTheTitle)
{
    TRecordingResponder responder;
    float value = 0;
    EXPECT_FALSE(CheckFloatInputTitled(Edit(QStringLiteral("x1")), QStringLiteral("Scale"), value, 0, 5));
    EXPECT_TRUE(EditHasFocus());
    // This wording quotes the title and the text but leaves out the range, although limits are
    // passed to the call.
    EXPECT_EQ(responder.Texts(),
              QStringList({QStringLiteral("Scale: x1 is illegal or invalid input - Enter new Value!")}));
}

TEST_F(DialogsRangeChecks, FloatEditChecksTheRangeEndsAndNamesTheTitle)
{
    struct Case
    {
        const char *text;
        bool valid;
    };
    // The limits 20 and 999 count as inside, while 19.9 and 999.1 lie just a tenth outside. The
    // last two texts do not form numbers at all.
    const Case cases[] = {{"20", true}, {"999", true}, {"19.9", false}, {"999.1", false}, {"", false}, {"3,5x", false}};
    for (const Case &c : cases) {
        m_other->setFocus();
        TRecordingResponder responder;
        EXPECT_EQ(CheckFloatEdit(Edit(QString::fromUtf8(c.text)), 20, 999, QStringLiteral("Eye Distance")), c.valid)
            << c.text;
        EXPECT_EQ(EditHasFocus(), !c.valid) << c.text;
        // For the empty text the expected message has two blanks in a row, since nothing stands
        // between the title and the fixed wording.
        const QStringList expected =
            c.valid ? QStringList()
                    : QStringList({QStringLiteral("Eye Distance: ") + QString::fromUtf8(c.text) +
                                   QStringLiteral(" is illegal or invalid input - Enter new Value!")});
        EXPECT_EQ(responder.Texts(), expected) << c.text;
    }
}

TEST_F(DialogsRangeChecks, ResetChecksSetTheDefaultBackAndSaySo)
{
    TRecordingResponder responder;
    int count = 20;
    // True means that the value was out of range and has been replaced: 20 is above 16, so count
    // becomes 4.
    EXPECT_TRUE(ResetIntOutOfRange(count, 1, 16, 4, QStringLiteral("Sweeps")));
    EXPECT_EQ(count, 4);
    // A different default is passed, so an unwanted reset would show up as 8.
    EXPECT_FALSE(ResetIntOutOfRange(count, 1, 16, 8, QStringLiteral("Sweeps")));
    EXPECT_EQ(count, 4);
    float time = 2.5f;
    EXPECT_TRUE(ResetFloatOutOfRange(time, 0.1f, 2.0f, 1.25f, QStringLiteral("Saccade time")));
    EXPECT_EQ(time, 1.25f);
    // The limits read 0.1 and 2, without the extra digits that 0.1f has as a double, and the
    // default keeps both of its decimals. The accepted count adds no message.
    EXPECT_EQ(responder.Texts(),
              QStringList({QStringLiteral("Sweeps: invalid input (allowed: 1-16) changed back to: 4"),
                           QStringLiteral("Saccade time: invalid input (allowed: 0.1-2) changed back to: 1.25")}));
}

} // namespace
