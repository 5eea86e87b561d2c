/*
 * Drives user-defined modes through their whole life: read from OP_USER lines of the ini, edited
 * in the mode setup dialog, written back and deleted. Tests mostly call Build to fill the mode
 * table from the ini, Select to make a mode current, and Edit to run a script against the dialog
 * that EditMode opens; they then compare the table, the ini lines and the message boxes. Select
 * and Edit need a built table. The last two tests use the dialog alone, without a table.
 */
#include "mfcommon/core/tests/modes_fixture.h"

#include "common/dialogs/modal_runner.h"
#include "common/testkit/ini_values.h"
#include "mfcommon/core/modes/mode_setup_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>

namespace {
using TScript = std::function<int(TfmModeSetup &)>;

class UserModes : public ModesFixture
{
protected:
    void SetUp() override
    {
        ModesFixture::SetUp();
        // Tests that need a smaller table call SetMfOpModes again before Build, since the list is
        // made there.
        SetMfOpModes(MfOp::Base | MfOp::SOK | MfOp::Flicker | MfOp::LedFlicker);
    }

    // An empty argument keeps the ini content the fixture already has, so a test can build the
    // table without user lines of its own.
    void Build(const QByteArray &ini = QByteArray())
    {
        if (!ini.isEmpty()) SetIni(ini);
        Gen().BuildModeList(Ini(), 75, 0x80);
    }

    // The name is read back before the mode is set, so a lookup that lands on another entry fails
    // here. A failed ASSERT leaves only this helper; the test itself goes on.
    void Select(const QString &name)
    {
        const int index = Gen().IndexOfModeName(name);
        ASSERT_EQ(Gen().GetModeName(index), name);
        Gen().SetMode(index, 19, 75);
    }

    // Runs EditMode with the dialog shown and handled by Script; false when no dialog opened.
    bool Edit(const TScript &Script, const QString &OpType = QStringLiteral("mfERG"))
    {
        bool opened = false;
        // The cast is unchecked, so while this runner lives no dialog other than TfmModeSetup may
        // open. The script's result is what the runner returns for the dialog.
        TScopedModalRunner runner([&](QDialog &dialog) {
            opened = true;
            auto &form = static_cast<TfmModeSetup &>(dialog);
            form.show();
            const int result = Script(form);
            form.hide();
            return result;
        });
        // opened stays false when EditMode refuses the mode with a message; true says only that
        // the dialog ran, not that anything was saved.
        Gen().EditMode(OpType);
        return opened;
    }

    // A new user mode typed in: name, length index, frame pattern, repeat, flicker, pattern.
    static TScript NewMode(const QString &Name, const QString &Frames, const QString &Repeat, bool Flicker,
                           bool Pattern = false, int LengthIndex = 2)
    {
        // Captures by value, because the function outlives the arguments it was made from. New
        // comes first, since it opens the fields of a user mode. When Save is refused the script
        // returns Rejected, as result() starts at 0.
        return [=](TfmModeSetup &form) {
            form.btnNew->click();
            form.EName->setText(Name);
            form.cbMGrad->setCurrentIndex(LengthIndex);
            form.EFrame->setText(Frames);
            form.cbFlicker->setChecked(Flicker);
            form.cbPattern->setChecked(Pattern);
            form.ERepeat->setText(Repeat);
            form.btnSave->click();
            return form.result();
        };
    }

    QStringList UserLines() const { return IniEntries(IniPath()).filter(QStringLiteral("Measure/OP_USER")); }
};

// Fields are name, Code, MGrad, StimBlockLen, StimS1, RepCount, ParamWord and StimS0, with $
// before hexadecimal. For example, MYMODE has code 0x109, MGrad 9, 5 frames, StimS1 1 and one
// repeat. The extra frames stand apart in DSTEPS under the mode's stored name, hence A_B_C_ and
// not A=B[C].
const QByteArray kUserIni = "[Measure]\n"
                            "OP_USER_CNT=6\n"
                            "OP_USER1=MYMODE;$0109;9;5;$0001;1;$0000;$0000;\n"
                            "OP_USER2=SIX;$0119;9;5;$0001;1;\n"
                            "OP_USER3=BAD8;$0129;10;4;$0003;2;$0000;xx;\n"
                            "OP_USER4=GAP;$0139;9;;$0001;1;$0000;$0000;\n"
                            "OP_USER5=A=B[C];$4149;8;4;$0001;3;$0001;$0002;more;\n"
                            "OP_USER6=LOW;$0159;9;5;$0001;0;$0000;$0000;\n"
                            "OP_USER7=BEYOND;$0169;9;5;$0001;1;$0000;$0000;\n"
                            "[DSTEPS]\nA_B_C_=2\n";
} // namespace

TEST_F(UserModes, LinesOfTheIniBecomeUserModes)
{
    Build(kUserIni);
    // Only LOW, with repeat 0, is reported; the malformed SIX and GAP lines are passed over
    // without a message.
    EXPECT_EQ(m_boxes.Texts(), QStringList{"ERROR: Bad Repeat-Count for: LOW"});

    const TMfMode &mine = Gen().Mode(Gen().IndexOfModeName(QStringLiteral("MYMODE")));
    EXPECT_EQ(mine.Code, 0x109u);
    EXPECT_EQ(mine.MGrad, 9);
    EXPECT_EQ(mine.StimBlockLen, 5);
    EXPECT_EQ(mine.StimS1, 0x1u);
    EXPECT_EQ(mine.StimS0, 0u);
    EXPECT_EQ(mine.RepCount, 1);
    EXPECT_EQ(mine.ExtraFrames, 0);
    EXPECT_EQ(Gen().ModeCodeToText(mine.Code, QString()), QStringLiteral("mfERG MYMODE"));

    // Six fields are too few; the eighth field may be bad; an empty field ends the line.
    EXPECT_EQ(Gen().IndexOfModeCode(0x119), -1);
    EXPECT_EQ(Gen().IndexOfModeCode(0x139), -1);
    // This line is well formed but is the seventh, and the count says 6.
    EXPECT_EQ(Gen().IndexOfModeCode(0x169), -1);
    const TMfMode &bad8 = Gen().Mode(Gen().IndexOfModeCode(0x129));
    EXPECT_EQ(bad8.Name, QStringLiteral("BAD8"));
    EXPECT_EQ(bad8.StimS1, 0x3u);
    EXPECT_EQ(bad8.StimS0, 0u);
    EXPECT_EQ(bad8.RepCount, 2);

    // A name that would break the ini is stored with "_" in place of "=", "[" and "]".
    const TMfMode &safe = Gen().Mode(Gen().IndexOfModeCode(0x4149));
    EXPECT_EQ(safe.Name, QStringLiteral("A_B_C_"));
    EXPECT_EQ(safe.ExtraFrames, 2);
    EXPECT_EQ(safe.ParamWord, 1);
    EXPECT_EQ(safe.StimS0, 0x2u);
    // Reading the list also adds a DSTEPS entry of 0 for a mode that had none.
    EXPECT_EQ(IniValue(IniPath(), "DSTEPS", "MYMODE"), QStringLiteral("0"));
    EXPECT_EQ(IniValue(IniPath(), "DSTEPS", "BAD8"), QStringLiteral("0"));
}

TEST_F(UserModes, LinesBeyondWhatAModeCanHoldAreRefused)
{
    // Each case breaks one limit and is otherwise valid. Cut to 8 bits, 257 would become 1 and 265
    // would become 9, so these values show that the range is checked on the full number.
    struct TCase
    {
        QByteArray Line;
        QByteArray ExtraFrames;
        QString Message;
    } cases[] = {
        {"ZERO;$0179;9;0;$0001;1;$0000;$0000;", "", "ERROR: Bad Frame-Count for: ZERO"},
        {"WIDE;$0179;9;257;$0001;1;$0000;$0000;", "", "ERROR: Bad Frame-Count for: WIDE"},
        {"ORDER;$0179;265;5;$0001;1;$0000;$0000;", "", "ERROR: Bad MGrad for: ORDER"},
        {"REP;$0179;9;5;$0001;257;$0000;$0000;", "", "ERROR: Bad Repeat-Count for: REP"},
        {"LONG;$0179;9;5;$0001;1;$0000;$0000;", "300", "ERROR: Bad Extra-Frames for: LONG"},
        {"NEG;$0179;9;5;$0001;1;$0000;$0000;", "-1", "ERROR: Bad Extra-Frames for: NEG"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Line.toStdString());
        TRecordingResponder boxes;
        QByteArray ini = "[Measure]\nOP_USER_CNT=1\nOP_USER1=" + c.Line + "\n";
        // The key is the text before the first semicolon: the LONG line yields LONG=300.
        if (!c.ExtraFrames.isEmpty())
            ini += "[DSTEPS]\n" + c.Line.left(c.Line.indexOf(';')) + "=" + c.ExtraFrames + "\n";
        Build(ini);
        EXPECT_EQ(boxes.Texts(), QStringList{c.Message});
        EXPECT_EQ(Gen().IndexOfModeCode(0x179), -1);
        // Every mode left can be selected.
        for (int i = 1; i <= Gen().ModeCount(); ++i)
            Gen().SetMode(i, 19, 75);
    }
}

TEST_F(UserModes, ACountBeyondTheTableReadsOnlyWhatItCanHold)
{
    Build("[Measure]\nOP_USER_CNT=2000000\nOP_USER1=MYMODE;$0109;9;5;$0001;1;$0000;$0000;\n");
    EXPECT_EQ(m_boxes.Texts(), QStringList{"ERROR: To many User-Modes defined!"});
    EXPECT_GT(Gen().IndexOfModeCode(0x109), 0);
    EXPECT_EQ(IniValue(IniPath(), "Measure", "OP_USER_CNT"), QStringLiteral("2000000"));
}

TEST_F(UserModes, TheExtraFramesLengthenTheStep)
{
    Build(kUserIni);
    Select(QStringLiteral("A_B_C_"));
    const TMfMode &m = Gen().CurrentMode();
    // Four frames plus two extra make 6, times 8 samples and 3 repeats: 144 samples. At 75 frames
    // per second the step lasts 6 / 75 * 3 = 0.24 s.
    EXPECT_EQ(m.SamplesPerStep, (4 + 2) * 8 * 3);
    EXPECT_FLOAT_EQ(m.StepDuration, float(6.0 * double(1.0f / 75) * 3));
}

TEST_F(UserModes, WritingNumbersTheUserModesInTableOrder)
{
    Build(kUserIni);
    Gen().WriteUserModes(Ini());
    const QStringList expected{"Measure/OP_USER1=MYMODE;$0109;9;5;$0001;1;$0000;$0000;",
                               "Measure/OP_USER2=BAD8;$0129;10;4;$0003;2;$0000;$0000;",
                               "Measure/OP_USER3=A_B_C_;$4149;8;4;$0001;3;$0001;$0002;",
                               // Lines beyond the count stay and are not read.
                               "Measure/OP_USER4=GAP;$0139;9;;$0001;1;$0000;$0000;",
                               "Measure/OP_USER5=A=B[C];$4149;8;4;$0001;3;$0001;$0002;more;",
                               "Measure/OP_USER6=LOW;$0159;9;5;$0001;0;$0000;$0000;",
                               "Measure/OP_USER7=BEYOND;$0169;9;5;$0001;1;$0000;$0000;", "Measure/OP_USER_CNT=3"};
    EXPECT_EQ(UserLines(), expected);
}

TEST_F(UserModes, ANewModeFromTheDialogReadsBackIdentical)
{
    Build();
    Select(QStringLiteral("FOK"));
    ASSERT_TRUE(Edit(NewMode(QStringLiteral("USER1"), QStringLiteral("1G00"), QStringLiteral("3"), true)));
    EXPECT_TRUE(m_boxes.Texts().isEmpty());
    const int index = Gen().IndexOfModeName(QStringLiteral("USER1"));
    ASSERT_EQ(Gen().GetModeName(index), QStringLiteral("USER1"));
    const TMfMode made = Gen().Mode(index);
    EXPECT_EQ(made.Code, 0x4109u);
    EXPECT_EQ(made.StimBlockLen, 4);
    EXPECT_EQ(made.StimS1, 0x1u);
    // In 1G00 the first frame sets bit 0 of StimS1 and the G in the second sets bit 1 of StimS0,
    // giving 1 and 2 over a length of 4.
    EXPECT_EQ(made.StimS0, 0x2u);
    EXPECT_EQ(made.RepCount, 3);
    EXPECT_EQ(made.MGrad, 9);
    EXPECT_EQ(UserLines(),
              (QStringList{"Measure/OP_USER1=USER1;$4109;9;4;$0001;3;$0000;$0002;", "Measure/OP_USER_CNT=1"}));

    // A second generator knows the mode only through the ini, so a field lost in writing or
    // reading shows up below.
    TScopedModeGen fresh;
    fresh.Gen().BuildModeList(Ini(), 75, 0x80);
    const TMfMode &read = fresh.Gen().Mode(fresh.Gen().IndexOfModeName(QStringLiteral("USER1")));
    EXPECT_EQ(read.Name, made.Name);
    EXPECT_EQ(read.DefName, made.DefName);
    EXPECT_EQ(read.Code, made.Code);
    EXPECT_EQ(read.MGrad, made.MGrad);
    EXPECT_EQ(read.StimBlockLen, made.StimBlockLen);
    EXPECT_EQ(read.StimS1, made.StimS1);
    EXPECT_EQ(read.StimS0, made.StimS0);
    EXPECT_EQ(read.RepCount, made.RepCount);
    EXPECT_EQ(read.ParamWord, made.ParamWord);
    EXPECT_EQ(read.ExtraFrames, made.ExtraFrames);
}

namespace {
struct TNewCase
{
    const char *What;
    QString OpType;
    bool Flicker;
    bool Pattern;
    uint32_t Code;
    int RepCount;
};
} // namespace

TEST_F(UserModes, TheCodeOfANewModeFollowsItsKindAndTheFreeCodes)
{
    // The cases build on each other, as the modes stay in one table. A further mode of the same
    // kind gets a code 0x10 higher: 0x4109, 0x4119, 0x4129. Other kinds have their own row, so the
    // plain mode still gets 0x109. Repeat 3 is typed each time, but without flicker 1 is stored.
    const std::vector<TNewCase> cases{
        {"first flicker", "mfERG", true, false, 0x4109, 3},
        {"second flicker", "mfERG", true, false, 0x4119, 3},
        {"third flicker", "mfERG", true, false, 0x4129, 3},
        {"plain resets the repeat", "mfERG", false, false, 0x109, 1},
        {"vep", "MVECP", false, false, 0x10A, 1},
        {"pattern", "mfERG", false, true, 0x2109, 1},
    };
    SetMfOpModes(MfOp::Base);
    Build();
    Select(QStringLiteral("FOK"));
    int n = 0;
    for (const TNewCase &c : cases) {
        const QString name = QStringLiteral("N%1").arg(++n);
        ASSERT_TRUE(Edit(NewMode(name, QStringLiteral("1G00"), QStringLiteral("3"), c.Flicker, c.Pattern), c.OpType));
        const int index = Gen().IndexOfModeName(name);
        ASSERT_EQ(Gen().GetModeName(index), name) << c.What;
        EXPECT_EQ(Gen().Mode(index).Code, c.Code) << c.What;
        EXPECT_EQ(Gen().Mode(index).RepCount, c.RepCount) << c.What;
    }
    EXPECT_TRUE(m_boxes.Texts().isEmpty());
}

namespace {
struct TRefusal
{
    const char *What;
    QString Name;
    QString Frames;
    QString Repeat;
    QStringList Boxes;
};
} // namespace

TEST_F(UserModes, RefusedNewModesLeaveTheTableAndIniAlone)
{
    // A count of 20 passes the dialog and is refused with a message, while 21 and unreadable text
    // are refused without one. Names are trimmed, so two spaces are no name, and compared without
    // regard to case, so fok collides with FOK.
    const std::vector<TRefusal> cases{
        {"repeat 20", "USER1", "1G00", "20", {"ERROR: Bad Repeat-Count for: USER1"}},
        {"repeat beyond the dialog", "USER1", "1G00", "21", {}},
        {"repeat not a number", "USER1", "1G00", "x", {}},
        {"bad frame mark", "USER1", "1X0", "3", {}},
        {"blank name", "  ", "10", "3", {"ERROR: No Mode-Name defined!"}},
        {"taken name", "fok", "10", "3", {"ERROR: Duplicate Mode-Name: fok"}},
    };
    Build();
    Select(QStringLiteral("FOK"));
    const int count = Gen().ModeCount();
    for (const TRefusal &c : cases) {
        TRecordingResponder boxes;
        ASSERT_TRUE(Edit(NewMode(c.Name, c.Frames, c.Repeat, true)));
        EXPECT_EQ(boxes.Texts(), c.Boxes) << c.What;
        EXPECT_EQ(Gen().ModeCount(), count) << c.What;
        EXPECT_TRUE(UserLines().isEmpty()) << c.What;
    }
}

TEST_F(UserModes, ANameWithIniCharactersIsStoredSafely)
{
    Build();
    Select(QStringLiteral("FOK"));
    // After trimming, the equals sign, both brackets, the tab and the semicolon each become an
    // underscore; the last three stand together and give three in a row. A semicolon kept in the
    // name would split the line into wrong fields.
    ASSERT_TRUE(Edit(NewMode(QStringLiteral(" a=b[c]\t;d "), QStringLiteral("10"), QStringLiteral("1"), false)));
    EXPECT_EQ(UserLines(),
              (QStringList{"Measure/OP_USER1=a_b_c___d;$0109;9;2;$0001;1;$0000;$0000;", "Measure/OP_USER_CNT=1"}));
    TScopedModeGen fresh;
    fresh.Gen().BuildModeList(Ini(), 75, 0x80);
    EXPECT_EQ(fresh.Gen().GetModeName(fresh.Gen().IndexOfModeCode(0x109)), QStringLiteral("a_b_c___d"));
    EXPECT_EQ(IniValue(IniPath(), "DSTEPS", "a_b_c___d"), QStringLiteral("0"));
}

TEST_F(UserModes, NoSeventhCodeAndNoTwentyFirstMode)
{
    SetMfOpModes(MfOp::Base);
    Build();
    Select(QStringLiteral("FOK"));
    // Takes the codes 0x4109 to 0x4159, all six that a new flicker mode can get.
    for (int k = 0; k < 6; ++k)
        ASSERT_TRUE(Gen().AddModeDefinition(
            Ini(), {QStringLiteral("F%1").arg(k), uint16_t(0x4109 + 16 * k), 9, 2, 1, 0, 1, 0, 0}, true));
    TRecordingResponder boxes;
    ASSERT_TRUE(Edit(NewMode(QStringLiteral("MORE"), QStringLiteral("10"), QStringLiteral("1"), true)));
    EXPECT_EQ(boxes.Texts(), QStringList{"ERROR: To many User-Modes defined!"});

    // A plain mode still has free codes, until the table is full.
    while (Gen().ModeCount() < kMaxModes - 1)
        ASSERT_TRUE(Gen().AddModeDefinition(Ini(),
                                            {QStringLiteral("P%1").arg(Gen().ModeCount()),
                                             uint16_t(0x10A + 16 * Gen().ModeCount()), 9, 2, 1, 0, 1, 0, 0},
                                            true));
    // One place was left free above: LAST fills it, and OVER then gets the same message as MORE,
    // although now the table and not the codes has run out.
    ASSERT_TRUE(Edit(NewMode(QStringLiteral("LAST"), QStringLiteral("10"), QStringLiteral("1"), false)));
    EXPECT_EQ(Gen().ModeCount(), kMaxModes);
    TRecordingResponder full;
    ASSERT_TRUE(Edit(NewMode(QStringLiteral("OVER"), QStringLiteral("10"), QStringLiteral("1"), false)));
    EXPECT_EQ(full.Texts(), QStringList{"ERROR: To many User-Modes defined!"});
}

TEST_F(UserModes, ModesOfSecondOrderOrCycleCodingCannotBeEdited)
{
    Build();
    for (const char *name : {"SOK", "SOK-MC", "LED-Flicker"}) {
        Select(QString::fromLatin1(name));
        TRecordingResponder boxes;
        EXPECT_FALSE(Edit([](TfmModeSetup &form) { return form.result(); })) << name;
        EXPECT_EQ(boxes.Texts(), QStringList{"Sorry: This Op-Mode cannot be changed!"}) << name;
    }
}

TEST_F(UserModes, EditingABuiltInModeKeepsTheChangeInMemory)
{
    Build();
    Select(QStringLiteral("FOK"));
    ASSERT_TRUE(Edit([](TfmModeSetup &form) {
        EXPECT_EQ(form.EFrame->text(), QStringLiteral("10000"));
        EXPECT_EQ(form.ERepeat->text(), QStringLiteral("1"));
        EXPECT_EQ(form.cbMGrad->currentText(), QStringLiteral("511"));
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Mode-Setup mfERG"));
        EXPECT_EQ(form.btnSave->text(), QStringLiteral("Save temporary"));
        EXPECT_FALSE(form.btnDelete->isVisible());
        EXPECT_FALSE(form.ERepeat->isEnabled());
        EXPECT_FALSE(form.EName->isEnabled());
        EXPECT_EQ(form.edFFreq->text(), QStringLiteral("75"));
        EXPECT_EQ(form.lbCurrSFreq->text(), QStringLiteral("Current: 75"));
        // Spaces are trimmed and case is ignored: 1g1 gives length 3, StimS1 bits 0 and 2 (5) and
        // StimS0 bit 1 (2).
        form.EFrame->setText(QStringLiteral(" 1g1 "));
        form.btnSave->click();
        return form.result();
    }));
    const TMfMode &m = Gen().CurrentMode();
    EXPECT_EQ(m.StimBlockLen, 3);
    EXPECT_EQ(m.StimS1, 0x5u);
    EXPECT_EQ(m.StimS0, 0x2u);
    // Three frames of 8 samples make 24. A step lasts 3 / 75 = 0.04 s, so half a second is 12.5
    // steps, held as 13; the 26 kernel steps are twice that. The run adds up to 586 steps, 511 of
    // them the sequence itself.
    EXPECT_EQ(m.SamplesPerStep, 24);
    EXPECT_EQ(m.LeadInSteps, 38);
    EXPECT_EQ(m.TailSteps, 10);
    EXPECT_EQ(m.HalfSecSteps, 13);
    EXPECT_EQ(m.RunSteps, 38 + 511 + 10 + 26 + 1);
    EXPECT_EQ(m.KernelSteps, 26);
    EXPECT_TRUE(UserLines().isEmpty());

    // Cancel changes nothing.
    ASSERT_TRUE(Edit([](TfmModeSetup &form) {
        EXPECT_EQ(form.EFrame->text(), QStringLiteral("1G1"));
        form.EFrame->setText(QStringLiteral("1"));
        form.btnCancel->click();
        return form.result();
    }));
    EXPECT_EQ(Gen().CurrentMode().StimBlockLen, 3);
}

TEST_F(UserModes, EditingAUserModeWritesItBack)
{
    Build("[Measure]\nOP_USER_CNT=1\nOP_USER1=MYMODE;$4109;9;5;$0001;1;$0000;$0000;\n");
    Select(QStringLiteral("MYMODE"));
    ASSERT_TRUE(Edit([](TfmModeSetup &form) {
        EXPECT_EQ(form.btnSave->text(), QStringLiteral("Save Usermode"));
        EXPECT_TRUE(form.btnDelete->isVisible());
        EXPECT_TRUE(form.ERepeat->isEnabled());
        // F marks a frame in StimS0 as G does: the line written ends with $0002.
        form.EFrame->setText(QStringLiteral("1F"));
        form.ERepeat->setText(QStringLiteral("20"));
        form.btnSave->click();
        return form.result();
    }));
    EXPECT_EQ(UserLines(),
              (QStringList{"Measure/OP_USER1=MYMODE;$4109;9;2;$0001;20;$0000;$0002;", "Measure/OP_USER_CNT=1"}));
}

TEST_F(UserModes, DeleteAsksAndRemovesTheUserMode)
{
    Build("[Measure]\nOP_USER_CNT=2\nOP_USER1=ONE;$0109;9;5;$0001;1;$0000;$0000;\n"
          "OP_USER2=TWO;$0119;9;5;$0001;1;$0000;$0000;\n");
    Select(QStringLiteral("ONE"));
    const int count = Gen().ModeCount();
    // After No the dialog stays open without a final result, which the script reports as Rejected.
    auto clickDelete = [](TfmModeSetup &form) {
        form.btnDelete->click();
        return form.isVisible() ? int(QDialog::Rejected) : form.result();
    };
    {
        TRecordingResponder no({mrNo});
        ASSERT_TRUE(Edit(clickDelete));
        EXPECT_EQ(no.Texts(), QStringList{"Do you really want to delete the current user mode?"});
        EXPECT_EQ(Gen().ModeCount(), count);
    }
    TRecordingResponder yes({mrYes});
    ASSERT_TRUE(Edit(clickDelete));
    EXPECT_EQ(Gen().ModeCount(), count - 1);
    EXPECT_EQ(Gen().IndexOfModeCode(0x109), -1);
    // Indices start at 1, so count - 1 is the last entry of the shortened table. TWO has moved up,
    // and its line takes number 1.
    EXPECT_EQ(Gen().GetModeName(count - 1), QStringLiteral("TWO"));
    EXPECT_EQ(IniValue(IniPath(), "Measure", "OP_USER_CNT"), QStringLiteral("1"));
    EXPECT_EQ(IniValue(IniPath(), "Measure", "OP_USER1"), QStringLiteral("TWO;$0119;9;5;$0001;1;$0000;$0000;"));
}

TEST_F(UserModes, TheMemoSumsUpTheSettings)
{
    TfmModeSetup form;
    form.SetFrameRate(75);
    form.show();
    form.btnNew->click();
    form.cbMGrad->setCurrentIndex(2);
    form.EFrame->setText(QStringLiteral("10"));
    form.ERepeat->setText(QStringLiteral("1"));
    form.edPlotLen->setText(QStringLiteral("100"));
    form.EName->setText(QStringLiteral("USERx"));
    // Length index 2 stands for MGrad 9, or 511 steps. Two frames each at 75 per second take 511 *
    // 2 / 75 = 13.6 s, so the sweep time of 17 s covers more than the sequence.
    EXPECT_EQ(form.mmInfo->toPlainText(), QStringLiteral("Resulting test parameters for: USERx\n"
                                                         "Sweep Time [s]: 00:00:17\n"
                                                         "Max. Resolution: 103\n"
                                                         "Min. M-Step delta between segs: 4"));
    // An empty frame pattern becomes "10"; a plot length is written back whole.
    form.EFrame->clear();
    EXPECT_EQ(form.EFrame->text(), QStringLiteral("10"));
    form.edPlotLen->setText(QStringLiteral("x"));
    EXPECT_EQ(form.edPlotLen->text(), QStringLiteral("80"));
    form.cbMGrad->setCurrentIndex(6);
    EXPECT_TRUE(form.mmInfo->toPlainText().endsWith(QStringLiteral("Max. Resolution: 241\n"
                                                                   "Min. M-Step delta between segs: 4")));
}

TEST_F(UserModes, NewUsermodeOpensTheKindControls)
{
    TfmModeSetup form;
    form.SetFrameRate(60);
    form.setWindowTitle(QStringLiteral("Mode-Setup mfERG"));
    form.show();
    form.btnNew->click();
    EXPECT_TRUE(form.NewMode());
    // The list type is spelled out because pointers to different widget classes give no single
    // type to deduce.
    for (QWidget *control : std::initializer_list<QWidget *>{form.EName, form.cbMGrad, form.cbFlicker, form.cbPattern})
        EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
    EXPECT_FALSE(form.btnNew->isEnabled());
    EXPECT_FALSE(form.btnDelete->isEnabled());
    EXPECT_EQ(form.btnSave->text(), QStringLiteral("Save Usermode"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Mode-Setup mfERG - New Usermode"));
    EXPECT_EQ(form.EName->text(), QStringLiteral("USERx"));
    EXPECT_EQ(form.EName->selectedText(), QStringLiteral("USERx"));

    // The repeat count can be edited only while flicker is on; the second click leaves flicker off
    // for the check below.
    form.cbFlicker->click();
    EXPECT_TRUE(form.ERepeat->isEnabled());
    form.cbFlicker->click();
    EXPECT_FALSE(form.ERepeat->isEnabled());
    // Leaving the repeat count with a count above 0 turns flicker on.
    form.ERepeat->setText(QStringLiteral("2"));
    // Setting the text does not move the focus, so the event that makes the form look at the count
    // is sent by hand.
    QFocusEvent leave(QEvent::FocusOut);
    QApplication::sendEvent(form.ERepeat, &leave);
    EXPECT_TRUE(form.cbFlicker->isChecked());
}
