// The multifocal windows' shared dialogs as the perimetry analysis window opens them on its own
// record: the auto-marker limits, the CSV export and the combined view, driven through their
// visible controls.

#include "common/plot/graph2d.h"
#include "common/testkit/laid_out.h"
#include "common/testkit/scripted_choosers.h"
#include "mfcommon/display/controls/comb_view.h"
#include "mfcommon/windows/analysis/fo_so_view_form.h"
#include "mfcommon/windows/export/exp_scan_form.h"
#include "mfcommon/windows/normals/search_ranges_form.h"
#include "perimetry/analysis/comb_info_form.h"
#include "perimetry/tests/pervane_fixture.h"
#include "perimetry/tests/record_fixture.h"
#include "platform/testkit/files.h"
#include "platform/testkit/qstring_printer.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace perimetry;
using namespace perimetry::testing;

namespace {

constexpr uint32_t kVep = 0x2;
constexpr uint32_t kErgLedFlicker = 0x801;
constexpr uint32_t kVepSecondOrder = 0x202; // response types SOK, FOK and SOR

class PervaneDialogs : public PervaneFixture
{
protected:
    void SetUp() override
    {
        PervaneFixture::SetUp();
        Answer(QStringLiteral("Save as new patient?"), mrYes);
    }

    // A new examination of three channels on the 61-segment field of the dartboard, recorded
    // through the Measure button in Mode; channel 3 is named Third.
    void Record(uint32_t Mode, const QString &Third = QStringLiteral("R_C3"))
    {
        OnForm(QStringLiteral("fmPatient"), [this](QDialog &Dialog) {
            return EnterPatient(Dialog, QStringLiteral("Miller"), QStringLiteral("Laura"));
        });
        OnForm(QStringLiteral("fmMeasure"), [=](QDialog &Dialog) {
            auto &measure = static_cast<TfmMeasure &>(Dialog);
            // A trough and a peak in every curve, deeper for higher segments and channels.
            auto raw = MakeRaw(MakeMode(Mode), 0.1f, 4, 0b111, [](int c, int s, int i) {
                return TwoPeaks(i, 60, 1e-7f * float(c + s), 95, 2e-7f * float(c + s)) + 1e-9f * float(i % 7);
            });
            raw->SetChannelName(1, QStringLiteral("R_C1"));
            raw->SetChannelName(2, QStringLiteral("R_C2"));
            raw->SetChannelName(3, Third);
            raw->StimBlock.SetDevice(256);
            raw->StimBlock.SetViewAngle(30);
            raw->AverageCnt = 1;
            measure.GetRawData() = *raw;
            return int(TfmMeasure::kAccepted);
        });
        ASSERT_TRUE(ClickVisible(Analysis().btnMeas));
        ASSERT_FALSE(Analysis().Data().Empty);
    }

    // Opens "Auto-Marker &Limits..." and lets Drive work the dialog, which must close it; the
    // dialog's modal result.
    int RunLimits(const std::function<void(mfwindows::TfmSearchRanges &)> &Drive)
    {
        int result = -1;
        OnForm(QStringLiteral("fmSearchRanges"), [&](QDialog &Dialog) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&Dialog));
            Drive(static_cast<mfwindows::TfmSearchRanges &>(Dialog));
            EXPECT_FALSE(Dialog.isVisible()) << "the dialog was left open";
            result = Dialog.result();
            return result;
        });
        EXPECT_TRUE(TriggerAction(Analysis().menuBar(), QStringLiteral("AutoMarkingRanges1")));
        return result;
    }

    // Types Text over the edit's contents and leaves it with Tab.
    static void Enter(QLineEdit *Edit, const QString &Text)
    {
        ASSERT_TRUE(ClickVisible(Edit));
        QTest::keyClick(Edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(Edit, Text);
        QTest::keyClick(Edit, Qt::Key_Tab);
    }
    static QStringList Texts(const mfwindows::TfmSearchRanges &D)
    {
        QStringList texts;
        for (QLineEdit *e : {D.edStartA, D.edEndA, D.edStartB, D.edEndB, D.edStartC, D.edEndC, D.edDelta})
            texts << e->text();
        return texts;
    }
    TScanSearchRanges Ranges() { return Analysis().Data().GetSearchRanges(); }

    // Ticks or unticks row Row of a check list by a click on its box.
    static void Check(QListWidget *List, int Row, bool On)
    {
        QListWidgetItem *item = List->item(Row);
        ASSERT_NE(item, nullptr) << Row;
        const QRect r = List->visualItemRect(item);
        if ((item->checkState() == Qt::Checked) != On)
            QTest::mouseClick(List->viewport(), Qt::LeftButton, {}, QPoint(r.left() + r.height() / 2, r.center().y()));
        ASSERT_EQ(item->checkState() == Qt::Checked, On) << Row;
    }
    static QStringList Lines(const QString &File)
    {
        QStringList lines = QString::fromUtf8(ReadBytes(File)).split(QStringLiteral("\r\n"));
        if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
        return lines;
    }
    // The first cells of the group lines, between the value heading and the first segment.
    static QStringList GroupCells(const QStringList &Lines)
    {
        QStringList cells;
        const qsizetype heading = Lines.indexOf(QRegularExpression(QStringLiteral(",Area \\[deg\\^2\\],.*")));
        for (qsizetype i = heading + 1; heading > 0 && i < Lines.size(); ++i) {
            const QString first = Lines.at(i).section(QLatin1Char(','), 0, 0);
            if (first.startsWith(QLatin1String("Segment "))) break;
            cells << first;
        }
        return cells;
    }
    static QString Mask(const QString &Line) { return Line.section(QLatin1Char(','), -2, -2); }
    // The header's channel list on its second channel, chosen with the keyboard.
    void SecondChannel()
    {
        QComboBox *box = Analysis().cbChanSelect;
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Down);
        ASSERT_EQ(Analysis().CurrentChannel(), 2);
    }
};

TCombSet Members(std::initializer_list<int> Segments)
{
    TCombSet set;
    for (int s : Segments)
        set.Include(s);
    return set;
}

} // namespace

TEST_F(PervaneDialogs, TheAutoMarkerLimitsApplyAtOnceAndOnlyOkKeepsThem)
{
    Launch();
    ASSERT_NO_FATAL_FAILURE(Record(kVep));
    // Confirmed: the edited windows, the pair put in order, in the VEP section of the ini.
    int result = RunLimits([&](mfwindows::TfmSearchRanges &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Auto-marker limits VECP"));
        EXPECT_EQ(Texts(d), QStringList({"50.0", "90.0", "70.0", "120.0", "80.0", "160.0", "5.0"}));
        // The program never analyses N2, and a VEP has no single-segment tolerance.
        EXPECT_FALSE(d.paCSets->isVisible());
        EXPECT_FALSE(d.gbSingle->isVisible());
        ExpectLaidOut(d);
        ASSERT_NO_FATAL_FAILURE(Enter(d.edEndA, "65"));
        // The record takes the window while the dialog is open.
        EXPECT_FLOAT_EQ(Ranges().EndA, 0.065f);
        ASSERT_NO_FATAL_FAILURE(Enter(d.edStartA, "75"));
        EXPECT_EQ(d.edStartA->text(), QStringLiteral("65.0"));
        EXPECT_EQ(d.edEndA->text(), QStringLiteral("75.0"));
        // The largest time the dialog takes.
        ASSERT_NO_FATAL_FAILURE(Enter(d.edEndB, "399.9"));
        EXPECT_TRUE(ClickVisible(d.btnOk));
    });
    EXPECT_EQ(result, mrOk);
    EXPECT_FLOAT_EQ(Ranges().StartA, 0.065f);
    EXPECT_FLOAT_EQ(Ranges().EndA, 0.075f);
    EXPECT_FLOAT_EQ(Ranges().EndB, 0.3999f);
    EXPECT_EQ(IniValue(QStringLiteral("Search_VECP"), QStringLiteral("StartA")), QStringLiteral("0.0650"));
    EXPECT_EQ(IniValue(QStringLiteral("Search_VECP"), QStringLiteral("EndA")), QStringLiteral("0.0750"));
    EXPECT_EQ(IniValue(QStringLiteral("Search_VECP"), QStringLiteral("EndB")), QStringLiteral("0.3999"));

    // Cancelled after an accepted edit: the record and the ini keep what they had.
    result = RunLimits([&](mfwindows::TfmSearchRanges &d) {
        ASSERT_NO_FATAL_FAILURE(Enter(d.edStartB, "100"));
        EXPECT_FLOAT_EQ(Ranges().StartB, 0.1f);
        EXPECT_TRUE(ClickVisible(d.btnCancel));
    });
    EXPECT_EQ(result, mrCancel);
    EXPECT_FLOAT_EQ(Ranges().StartB, 0.07f);
    EXPECT_EQ(IniValue(QStringLiteral("Search_VECP"), QStringLiteral("StartB")), QStringLiteral("0.0700"));

    // 400 ms typed and confirmed at once is refused with the bound's name, and OK closes as a
    // cancel.
    ClearBoxes();
    result = RunLimits([&](mfwindows::TfmSearchRanges &d) {
        ASSERT_TRUE(ClickVisible(d.edStartA));
        QTest::keyClick(d.edStartA, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(d.edStartA, QStringLiteral("400"));
        EXPECT_TRUE(ClickVisible(d.btnOk));
    });
    EXPECT_EQ(result, mrCancel);
    EXPECT_EQ(OwnBoxes(), QStringList{QStringLiteral("Bad min Time Range a value!\rPlease enter valid time.")});
    EXPECT_FLOAT_EQ(Ranges().StartA, 0.065f);
    EXPECT_EQ(IniValue(QStringLiteral("Search_VECP"), QStringLiteral("StartA")), QStringLiteral("0.0650"));
}

TEST_F(PervaneDialogs, AnErgRecordingKeepsItsLimitsInItsOwnSection)
{
    WriteText(ProgIni(), QStringLiteral("[Search_ERG_LEDFlick]\nEndA=abc\nStartB=-1\nEndB=0.06\n"));
    Launch();
    ASSERT_NO_FATAL_FAILURE(Record(kErgLedFlicker));
    // Values that cannot be read or are not above 0 were replaced when the recording was shown.
    EXPECT_EQ(IniValue(QStringLiteral("Search_ERG_LEDFlick"), QStringLiteral("EndA")), QStringLiteral("0.0300"));
    EXPECT_EQ(IniValue(QStringLiteral("Search_ERG_LEDFlick"), QStringLiteral("StartB")), QStringLiteral("0.0200"));
    EXPECT_EQ(IniValue(QStringLiteral("Search_ERG_LEDFlick"), QStringLiteral("EndB")), QStringLiteral("0.06"));
    const QString otherDelta = IniValue(QStringLiteral("Search_ERG"), QStringLiteral("Delta"));
    const int result = RunLimits([&](mfwindows::TfmSearchRanges &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Auto-marker limits ERG"));
        EXPECT_EQ(Texts(d), QStringList({"10.0", "30.0", "20.0", "60.0", "80.0", "160.0", "5.0"}));
        EXPECT_TRUE(d.gbSingle->isVisible());
        ExpectLaidOut(d);
        // A negative tolerance is taken as it stands.
        ASSERT_NO_FATAL_FAILURE(Enter(d.edDelta, "-2"));
        EXPECT_TRUE(ClickVisible(d.btnOk));
    });
    EXPECT_EQ(result, mrOk);
    EXPECT_FLOAT_EQ(Ranges().Delta, -0.002f);
    // Written within 0..9999, as every confirmed window is.
    EXPECT_EQ(IniValue(QStringLiteral("Search_ERG_LEDFlick"), QStringLiteral("Delta")), QStringLiteral("0.0000"));
    EXPECT_EQ(IniValue(QStringLiteral("Search_ERG"), QStringLiteral("Delta")), otherDelta);
}

TEST_F(PervaneDialogs, AutoMarkAllClearsTheDartboardsSegmentsAndTheGroupsOfTheChannel)
{
    Launch();
    EXPECT_FALSE(Analysis().AutoMarkAll1->isEnabled());
    ASSERT_NO_FATAL_FAILURE(Record(kVep));
    TScanData &d = Analysis().Data();
    ASSERT_EQ(Analysis().CurrentChannel(), 1);
    for (int s : {1, 58, 59})
        d.SetCombMarkersManual(1, s, true);
    d.SetGroupMarkersManual(1, 1, true);
    d.SetCombMarkersManual(2, 3, true);
    Answer(QStringLiteral("\"Auto-marking\""), mrOk);
    ASSERT_TRUE(TriggerAction(Analysis().menuBar(), QStringLiteral("AutoMarkAll1")));
    EXPECT_FALSE(d.CombHasManualMarkers(1, 1));
    EXPECT_FALSE(d.CombHasManualMarkers(1, 58));
    EXPECT_FALSE(d.GroupHasManualMarkers(1, 1));
    // Beyond the dartboard's 58 segments, and on another channel, nothing changes.
    EXPECT_TRUE(d.CombHasManualMarkers(1, 59));
    EXPECT_TRUE(d.CombHasManualMarkers(2, 3));
}

TEST_F(PervaneDialogs, ExportOfAThreeChannelRecordWritesEveryGroupInsideTheChosenFolder)
{
    Launch();
    ASSERT_NO_FATAL_FAILURE(Record(kVep, QStringLiteral("../x")));
    TfmAnalysis &w = Analysis();
    TScanData &d = w.Data();
    // One response type: no combined view.
    EXPECT_FALSE(w.btnExtraPlots->isVisibleTo(&w));
    // User groups 1..8 of channel 1; 1 and 2 are the groups a multifocal export leaves out.
    for (int g = 12; g <= 19; ++g)
        d.SetGroupCombs(1, g, Members({g - 11, g + 20}));
    d.SetGroupCombs(1, 12, Members({1, 2, 3}));
    d.SetGroupCombs(1, 13, Members({4, 5}));
    // Another channel and kind than the export's first, to be shown again afterwards.
    ASSERT_NO_FATAL_FAILURE(SecondChannel());
    w.SetAnalyse(3);
    const int kind = d.GetAnalyseKind();
    ASSERT_EQ(kind, 3);

    const QString folder = Root + QStringLiteral("/out");
    ASSERT_TRUE(QDir().mkpath(folder));
    bool shown = false;
    OnForm(QStringLiteral("fmExpScan"), [&](QDialog &Dialog) {
        shown = true;
        auto &dialog = static_cast<mfwindows::TfmExpScan &>(Dialog);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        ExpectLaidOut(dialog);
        EXPECT_EQ(dialog.clbChannels->count(), 3);
        EXPECT_EQ(dialog.clbChannels->item(2)->text(), QStringLiteral("../x"));
        EXPECT_EQ(dialog.clbSources->count(), 1);
        Check(dialog.clbChannels, 1, true);
        Check(dialog.clbChannels, 2, true);
        TScriptedFileChooser files;
        files.SaveAnswer = folder + QStringLiteral("/exam.csv");
        EXPECT_TRUE(ClickVisible(dialog.btnExport));
        EXPECT_EQ(dialog.mmLog->toPlainText().count(QStringLiteral("Exported: ")), 3);
        EXPECT_TRUE(ClickVisible(dialog.btnExit));
        return dialog.result();
    });
    ASSERT_TRUE(ClickVisible(w.btnExpCSV));
    ASSERT_TRUE(shown);

    // The channel's name is one part of its file's name.
    const QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(files, QStringList({"exam_.._x_FOK.csv", "exam_R_C1_FOK.csv", "exam_R_C2_FOK.csv"}));
    EXPECT_EQ(QDir(Root).entryList({QStringLiteral("*.csv")}, QDir::Files), QStringList());

    const QStringList first = Lines(folder + QStringLiteral("/exam_R_C1_FOK.csv"));
    QStringList names{QStringLiteral("Sum")};
    for (int r = 1; r <= 6; ++r)
        names << QStringLiteral("Ring %1").arg(r);
    for (int q = 1; q <= 4; ++q)
        names << QStringLiteral("Quadrant %1").arg(q);
    for (int g = 1; g <= 8; ++g)
        names << QStringLiteral("Group %1").arg(g);
    EXPECT_EQ(GroupCells(first), names);
    // The dartboard's 61 fields are exported as 60 segments.
    const qsizetype group1 = first.indexOf(QRegularExpression(QStringLiteral("Group 1,.*")));
    ASSERT_GT(group1, 0);
    // A mask starts with a sign, so it carries the guard that keeps a spreadsheet from reading
    // it as a formula.
    EXPECT_EQ(Mask(first.at(group1)), QStringLiteral("'+++") + QString(57, QLatin1Char('-')));
    EXPECT_EQ(Mask(first.at(group1 + 1)), QStringLiteral("'---++") + QString(55, QLatin1Char('-')));
    EXPECT_EQ(first.filter(QRegularExpression(QStringLiteral("^Segment \\d+,"))).size(), 60);
    EXPECT_EQ(d.GetGroupCombs(1, 12), Members({1, 2, 3}));
    EXPECT_EQ(d.GetGroupCombs(1, 13), Members({4, 5}));
    // The perimetry kinds, in the microvolts of every record shown.
    const QString heading = first.at(first.indexOf(QRegularExpression(QStringLiteral(",Area .*"))));
    for (const char *h : {",Peak Time N1(a) [s]", ",Amplitude P1(b) [V],", "Amplitude P1(b) [\u00b5V],",
                          "Amplitude N1(a) [\u00b5V],", "DFT BW Ampl [\u00b5V],", "SNR [],"})
        EXPECT_TRUE(heading.contains(QString::fromUtf8(h))) << h << " in " << heading.toStdString();
    const qsizetype sums = first.indexOf(QStringLiteral("Sum Curves, Col: Group, Row: Curve Point [V]"));
    ASSERT_GT(sums, 0);
    EXPECT_EQ(first.at(sums + 1), QStringLiteral("Point,") + names.join(QLatin1Char(',')) + QLatin1Char(','));

    // Channel 2 has no user groups, and channel 3 the name the operator gave it.
    EXPECT_EQ(GroupCells(Lines(folder + QStringLiteral("/exam_R_C2_FOK.csv"))), names.mid(0, 11));
    const QStringList third = Lines(folder + QStringLiteral("/exam_.._x_FOK.csv"));
    EXPECT_EQ(third.filter(QStringLiteral("Derivation,../x,")).size(), 1);

    // The window shows its channel and kind again.
    EXPECT_EQ(w.CurrentChannel(), 2);
    EXPECT_EQ(d.GetAnalyseKind(), kind);
    EXPECT_EQ(w.cbAnalyse->currentData().toInt(), kind);
    EXPECT_EQ(IniValue(QStringLiteral("Export"), QStringLiteral("Directory")), folder);
}

TEST_F(PervaneDialogs, TheCombinedViewShowsTwoResponseTypesAndLeavesTheRecord)
{
    Launch();
    ASSERT_NO_FATAL_FAILURE(Record(kVepSecondOrder));
    TfmAnalysis &w = Analysis();
    TScanData &d = w.Data();
    ASSERT_EQ(d.GetDataSources(), QStringList({"SOK", "FOK", "SOR"}));
    ASSERT_TRUE(w.btnExtraPlots->isVisibleTo(&w));
    ASSERT_NO_FATAL_FAILURE(SecondChannel());
    // Unprocessed, so the view's own extraction gives the record's curves: the automatic
    // processing of the new recording is taken back.
    ASSERT_TRUE(ClickVisible(w.btnFilterReset));
    const auto counts = d.ProcessingCounts;
    ASSERT_EQ(counts, decltype(counts){});
    bool shown = false;
    OnForm(QStringLiteral("fmFOSOView"), [&](QDialog &Dialog) {
        shown = true;
        auto &view = static_cast<mfwindows::TfmFOSOView &>(Dialog);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
        ExpectLaidOut(view);
        EXPECT_EQ(view.cbG1->count(), 3);
        EXPECT_EQ(view.cbG1->currentIndex(), 0);
        EXPECT_EQ(view.cbG2->currentIndex(), 0);
        view.cbG2->setFocus();
        QTest::keyClick(view.cbG2, Qt::Key_Down);
        EXPECT_EQ(view.cbG2->currentIndex(), 1);
        // Nothing before a segment is picked.
        EXPECT_FALSE(view.gr1->GetChanVisible(1));
        EXPECT_TRUE(ClickVisible(view.cvPlots));
        const int segment = view.cvPlots->ActiveComb();
        EXPECT_GT(segment, 0);
        if (segment > 0) {
            EXPECT_TRUE(view.gr1->GetChanVisible(1));
            EXPECT_TRUE(view.gr2->GetChanVisible(1));
            // The first response type of channel 2, as the record itself has it.
            const std::vector<float> curve = d.GetCombCurve(2, segment);
            EXPECT_EQ(view.gr1->SampleCount(), int(curve.size()));
            int differing = 0;
            for (int i = 1; i <= int(curve.size()); ++i)
                differing += view.gr1->GetValue(1, i) != curve[size_t(i - 1)];
            EXPECT_EQ(differing, 0);
            EXPECT_EQ(view.gr1->SampleMin(), view.gr2->SampleMin());
            EXPECT_EQ(view.gr1->SampleMax(), view.gr2->SampleMax());
        }
        EXPECT_TRUE(ClickVisible(view.BitBtn1));
        return view.result();
    });
    ASSERT_TRUE(ClickVisible(w.btnExtraPlots));
    ASSERT_TRUE(shown);
    EXPECT_EQ(d.GetDataSource(), 0);
    EXPECT_EQ(w.cbCheckType->currentIndex(), 0);
    EXPECT_EQ(d.ProcessingCounts, counts);
    EXPECT_EQ(w.CurrentChannel(), 2);
}

TEST_F(PervaneDialogs, TheStartSelectorAndTheSegmentWindowAreLaidOut)
{
    Launch();
    ExpectLaidOut(*m_program->CombInfo());
    bool shown = false;
    OnForm(QStringLiteral("fmDecide"), [&](QDialog &Dialog) {
        shown = true;
        ExpectLaidOut(Dialog);
        return ClickVisible(Dialog.findChild<QPushButton *>(QStringLiteral("btnTerminate"))) ? Dialog.result()
                                                                                             : int(QDialog::Accepted);
    });
    Analysis().SecTimerTimer();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(m_program->Terminated());
}

TEST_F(PervaneDialogs, TheHeaderCaptionsShowTheirWholeText)
{
    Launch();
    ASSERT_NO_FATAL_FAILURE(Record(kVepSecondOrder));
    TfmAnalysis &w = Analysis();
    ExpectLaidOut(w);
    auto *header = w.findChild<QWidget *>(QStringLiteral("pnlHeader"));
    ASSERT_NE(header, nullptr);
    auto *type = header->findChild<QLabel *>(QStringLiteral("lbCheckType"));
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->buddy(), w.cbCheckType);
    EXPECT_LT(type->geometry().right(), w.cbCheckType->geometry().left());
    // No caption's text reaches its right edge, where it would be cut.
    for (QLabel *label : header->findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
        if (!label->isVisible() || label->text().isEmpty()) continue;
        const QImage image = label->grab().toImage();
        int ink = 0;
        for (int x = image.width() - 2; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                ink += qGray(image.pixel(x, y)) < 160;
        EXPECT_EQ(ink, 0) << label->text().toStdString() << " at " << w.width();
    }
}
