// The normal generation dialog on a real database with synthetic examinations stored through
// the scan record, driven through its visible controls.

#include "norm_gen_fixture.h"

#include "common/testkit/click_visible.h"
#include "common/testkit/laid_out.h"
#include "mfcommon/display/fieldmap/comb_types.h"
#include "mfcommon/windows/normals/norm_db.h"
#include "mfcommon/windows/normals/norm_gen_form.h"
#include "platform/db/connection.h"
#include "platform/testkit/qstring_printer.h"
#include "platform/ui/message_dialogs.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <limits>

using namespace mfwindows;
using namespace mfwindowstest;
using namespace normtest;

namespace {

// A function: a value made at static initialisation would not see the date routines ready.
TDateTime Today()
{
    // The run clock returns this fixed time, so the ages in the log do not depend on the day on
    // which the tests run.
    return EncodeDate(2021, 3, 5) + EncodeTime(14, 7, 0, 0);
}

int Mirror7(int Segment)
{
    // In the 7-segment field the mirror swaps 1 with 2, 3 with 5 and 6 with 7, while 4 stays. It
    // is its own inverse, so the same call turns right into left and left into right.
    return MirroredCombOf(Res7, 0, Segment);
}

// The expected vectors of one kind from the inputs of every record (in list order), segment s
// of record r at Inputs[r][s - 1], worked out as the formulas say.
struct TExpected
{
    // One entry per segment, segment s at index s - 1.
    std::vector<double> Mean, Min, Max, SDev;
};
TExpected Expected(const std::vector<std::vector<double>> &Inputs, bool ViaSDev)
{
    // Inputs must hold at least one record, and all records as many segments as the first.
    const size_t n = Inputs.size(), segments = Inputs.front().size();
    TExpected e;
    for (size_t s = 0; s < segments; ++s) {
        // The maximum starts at 0, not at minus infinity, so inputs without a positive value give
        // 0.
        double sum = 0, min = std::numeric_limits<double>::infinity(), max = 0;
        for (const auto &r : Inputs) {
            sum += r[s];
            min = std::min(min, r[s]);
            max = std::max(max, r[s]);
        }
        const double mean = sum / double(n);
        double squares = 0;
        for (const auto &r : Inputs)
            squares += (r[s] - mean) * (r[s] - mean);
        // Divided by the number of records, not by one less, so a single record has a deviation of
        // 0 and not an undefined one.
        const double sdev = std::sqrt(squares / double(n));
        e.Mean.push_back(mean);
        e.SDev.push_back(sdev);
        // Either two deviations around the mean or the raw extremes. For 0.1, 0.3 and 0.7 the mean
        // is 0.367 and the deviation 0.249, which gives -0.132 and 0.866 via the deviation but 0.1
        // and 0.7 otherwise.
        e.Min.push_back(ViaSDev ? mean - 2 * sdev : min);
        e.Max.push_back(ViaSDev ? mean + 2 * sdev : max);
    }
    return e;
}

void ExpectVector(const std::vector<float> &Stored, const std::vector<double> &Wanted, const QString &Id)
{
    // The assertion leaves only this function; it keeps the loop below from reading past a vector
    // that is too short.
    ASSERT_EQ(Stored.size(), Wanted.size()) << Id.toStdString();
    // The relative part allows for storage as singles, the small absolute part for wanted values
    // at or near 0.
    for (size_t i = 0; i < Wanted.size(); ++i)
        EXPECT_NEAR(Stored[i], Wanted[i], 1e-5 * std::abs(Wanted[i]) + 1e-12)
            << Id.toStdString() << " segment " << i + 1;
}

// What the record itself computes for a segment (absolute output): the inputs of the kinds
// that the curve shape does not fix by hand.
double RecordValue(const TSyntheticScan &Scan, int Segment, int Kind)
{
    std::unique_ptr<TScanData> data = MakeSyntheticScan(Scan);
    // Set before the recalculation, so that the results are computed as absolute values.
    data->SetNormalized(false);
    data->RecalculateAll();
    return data->GetCombResultOfKind(1, Segment, Kind);
}

// Drives the real dialog by clicks and keys, then reads its log and the rows it has stored in the
// table.
class NormGenDialog : public NormGenFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(NormGenFixture::SetUp());
        // Built after the base fixture is ready, since the dialog works on its database module.
        form = std::make_unique<TfmDlgNormGen>(*dm);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    void TearDown() override
    {
        // The dialog goes first because it was given a reference to the module that the base
        // fixture takes down.
        form.reset();
        NormGenFixture::TearDown();
    }

    static void TypeInto(QLineEdit *Edit, const QString &Text)
    {
        // Real key events replace the old text, so the edit handles the input as it would from an
        // operator.
        Edit->setFocus();
        Edit->selectAll();
        QTest::keyClick(Edit, Qt::Key_Delete);
        QTest::keyClicks(Edit, Text);
    }

    // "Generate" clicked as the operator does, the pauses costing no real time.
    void Generate()
    {
        // The clock is declared before the scope that installs it. It is destroyed after the
        // scope, which therefore does not leave a dead clock installed.
        TRunClock clock(Today());
        TScopedClock scope(clock);
        ASSERT_TRUE(ClickVisible(form->Button1));
    }

    // The memo is not cleared by a run: its initial text "Memo1" stays as the first line, which is
    // why many checks skip it with mid().
    QStringList Log() const { return form->Memo1->toPlainText().split(u'\n'); }
    QString LastRecordsFound() const
    {
        // Earlier runs leave their own lines in the log, so the last match belongs to the latest
        // run.
        const QStringList found = Log().filter(QStringLiteral("Records found: "));
        return found.isEmpty() ? QString() : found.last();
    }

    std::unique_ptr<TfmDlgNormGen> form;
};

TEST_F(NormGenDialog, ThreeExaminationsGiveTheRowsWorkedOutByHand)
{
    TPatient smith = Patient("Smith", "Anna", EncodeDate(1980, 5, 2));
    TPatient brown = Patient("Brown", "Bert", EncodeDate(1970, 1, 10));
    // The first examination keeps the default time, 9:30 on 5 March 2021, which the log lines
    // below name.
    TSyntheticScan first, second, right;
    first.Channels = {QStringLiteral("OS")};
    first.Amplitude = [](int, int s) { return 1e-7 * s; };
    second.Channels = {QStringLiteral("Left")};
    second.Amplitude = [](int, int s) { return 3e-7 * s; };
    second.CreationDate = EncodeDate(2021, 3, 5) + EncodeTime(10, 0, 0, 0);
    right.Channels = {QStringLiteral("OD")};
    // s + 5 makes every segment differ from its mirrored partner, so a forgotten mirroring changes
    // the results.
    right.Amplitude = [](int, int s) { return 1e-7 * (s + 5); };
    right.CreationDate = EncodeDate(2020, 11, 2) + EncodeTime(8, 15, 30, 0);
    const int check1 = Store(smith, first), check2 = Store(smith, second), check3 = Store(brown, right);

    TypeInto(form->edFKey, QStringLiteral("Study A"));
    Generate();

    const QString smithText = QStringLiteral("Smith, Anna, 02.05.1980 (Age: 40)");
    // The age in the log is counted to Today(): 51, although the patient was 50 at the examination
    // in November 2020.
    const QString brownText = QStringLiteral("Brown, Bert, 10.01.1970 (Age: 51)");
    // The two last lines name the records with the smallest and largest amplitude at the centre,
    // not over the whole field.
    EXPECT_EQ(Log(),
              (QStringList{QStringLiteral("Memo1"), QStringLiteral("1 %1/Chk %2: left").arg(smithText).arg(check1),
                           QStringLiteral("2 %1/Chk %2: left").arg(smithText).arg(check2),
                           QStringLiteral("3 %1/Chk %2: right").arg(brownText).arg(check3),
                           QStringLiteral("Records found: 3"),
                           // Centre segment 4: 0.4, 1.2 and (4 + 5) x 0.1 µV.
                           QStringLiteral("Min ampl B from Smith, Anna, 05.03.2021 09:30:00: 400n"),
                           QString::fromUtf8("Max ampl B from Smith, Anna, 05.03.2021 10:00:00: 1.20µ")}));
    EXPECT_EQ(form->lbPat->text(), brownText);
    EXPECT_EQ(form->lbExam->text(), QStringLiteral("Brown, Bert, 02.11.2020 08:15:30"));

    // The inputs of every kind in the left-eye orientation: the right eye's segment s holds
    // what its mirrored segment recorded.
    const auto inputs = [&](int Kind) {
        // One list per record in log order, so r = 2 is the right eye.
        std::vector<std::vector<double>> in(3);
        for (int s = 1; s <= 7; ++s) {
            in[0].push_back(RecordValue(first, s, Kind));
            in[1].push_back(RecordValue(second, s, Kind));
            in[2].push_back(RecordValue(right, Mirror7(s), Kind));
        }
        return in;
    };
    // The P1 amplitude by hand: the curve's trough and peak lie A apart.
    const std::vector<std::vector<double>> amplitudes{{1e-7, 2e-7, 3e-7, 4e-7, 5e-7, 6e-7, 7e-7},
                                                      {3e-7, 6e-7, 9e-7, 12e-7, 15e-7, 18e-7, 21e-7},
                                                      {7e-7, 6e-7, 10e-7, 9e-7, 8e-7, 12e-7, 11e-7}};
    // The third line of the table is s + 5 seen through the mirror: segment 1 takes the 7 of
    // segment 2, segment 3 the 10 of segment 5, and segment 4 keeps its 9.
    EXPECT_EQ(inputs(0).size(), 3u);
    for (size_t r = 0; r < 3; ++r)
        for (size_t s = 0; s < 7; ++s)
            EXPECT_NEAR(inputs(0)[r][s], amplitudes[r][s], 1e-13) << r << " " << s;
    // Peak times: N1 at sample 2, P1 at sample 4 of 1/120 s.
    for (size_t s = 0; s < 7; ++s) {
        // The first sample lies at time 0, so sample 2 gives 1/120 s and sample 4 gives 3/120 s.
        EXPECT_NEAR(inputs(3)[2][s], 1.0 / 120, 1e-8);
        EXPECT_NEAR(inputs(4)[0][s], 3.0 / 120, 1e-8);
    }

    const std::vector<TStoredNormRow> rows = NormRows();
    // 8 kinds times 2 eyes times 4 vectors; the number of records has no influence on it.
    ASSERT_EQ(rows.size(), 64u);
    // Paired by index with valTypes: kind 3 is stored as value type 10, kind 13 as 32.
    const int kinds[] = {0, 1, 3, 4, 6, 7, 10, 13};
    const int valTypes[] = {1, 2, 10, 11, 20, 30, 31, 32};
    const char *const names[] = {"Mean", "Min", "Max", "SDev"};
    for (size_t i = 0; i < rows.size(); ++i) {
        const TStoredNormRow &row = rows[i];
        // The position of a row tells what it holds. Row 13 has kind index 1; 13 % 8 = 5 makes it
        // a right-eye row, and 13 % 4 + 1 = 2 its minimum.
        const size_t kind = i / 8;
        const bool left = i % 8 < 4;
        const int valDef = int(i % 4) + 1;
        const QString eye = left ? QStringLiteral("OS") : QStringLiteral("OD");
        SCOPED_TRACE(row.ID.toStdString());
        EXPECT_EQ(row.ID, QStringLiteral("Mon7_") + eye + u'_' + QLatin1String(names[valDef - 1]));
        EXPECT_EQ(row.Res, 7);
        EXPECT_EQ(row.StimType, 4353);
        EXPECT_EQ(row.StimDev, 15);
        EXPECT_EQ(row.ViewAngle, 30.0);
        EXPECT_EQ(row.Distortion, 4.0);
        EXPECT_EQ(row.Channel, eye);
        EXPECT_EQ(row.ValDef, valDef);
        EXPECT_EQ(row.ValType, valTypes[kind]);
        // Indices 2 and 3 are kinds 3 and 4, the peak times, and are given in seconds.
        EXPECT_EQ(row.ValUnit, kind == 2 || kind == 3 ? QStringLiteral("s") : QStringLiteral("V"));
        EXPECT_EQ(row.Sex, QString());
        EXPECT_EQ(row.AgeLow, 0);
        EXPECT_EQ(row.AgeHigh, 0);
        // The count after "NC:" is the number of records found, appended to the text typed in.
        EXPECT_EQ(row.FreeKey, QStringLiteral("Study A NC:3"));

        // Kind 0 is measured against the hand-made table; the other kinds take their inputs from
        // what the records compute.
        const TExpected e = Expected(kind == 0 ? amplitudes : inputs(kinds[kind]), false);
        const std::vector<double> *wanted[] = {&e.Mean, &e.Min, &e.Max, &e.SDev};
        std::vector<double> vector = *wanted[valDef - 1];
        // The statistics are worked out once in left-eye orientation. For the right eye the value
        // of segment s moves to its mirrored place, so both eyes rest on all three records.
        if (!left)
            for (int s = 1; s <= 7; ++s)
                vector[size_t(Mirror7(s) - 1)] = (*wanted[valDef - 1])[size_t(s - 1)];
        ExpectVector(row.Data, vector, row.ID);
    }
    // One segment by hand: the mean of 0.1, 0.3 and 0.7 µV and its deviation.
    EXPECT_NEAR(rows[0].Data[0], 11e-7 / 3, 1e-13);
    EXPECT_NEAR(rows[3].Data[0],
                std::sqrt((std::pow(1 - 11. / 3, 2) + std::pow(3 - 11. / 3, 2) + std::pow(7 - 11. / 3, 2)) / 3) * 1e-7,
                1e-13);
    EXPECT_NEAR(rows[5].Data[1], 1e-7, 1e-13); // OD minimum of segment 2 is the OS one of segment 1
}

TEST_F(NormGenDialog, OneRecordViaSDevHasMinimumAndMaximumAtTheMean)
{
    TPatient smith = Patient("Smith", "Anna", EncodeDate(1980, 5, 2));
    TSyntheticScan scan;
    Store(smith, scan);
    // Clicked near the left edge at half height, where the box itself is drawn, and not in the
    // middle of the widget.
    ASSERT_TRUE(ClickVisible(form->cbMinMaxSDEV, QPoint(8, form->cbMinMaxSDEV->height() / 2)));
    ASSERT_TRUE(form->cbMinMaxSDEV->isChecked());
    Generate();
    const std::vector<TStoredNormRow> rows = NormRows();
    ASSERT_EQ(rows.size(), 64u);
    // The free key edit was not touched, so its preset text is stored.
    EXPECT_EQ(rows[0].FreeKey, QStringLiteral("Zazerov Study NC:1"));
    // Steps from mean to mean; the minimum, maximum and deviation of the same kind and eye follow.
    // With one record the deviation is 0, and the mean plus or minus twice 0 is the mean itself.
    for (size_t set = 0; set < rows.size(); set += 4) {
        SCOPED_TRACE(rows[set].ID.toStdString());
        EXPECT_EQ(rows[set + 1].Data, rows[set].Data);
        EXPECT_EQ(rows[set + 2].Data, rows[set].Data);
        EXPECT_EQ(rows[set + 3].Data, std::vector<float>(7, 0.0f));
    }
    // The log names the raw extremes of the one record.
    EXPECT_EQ(Log().mid(2), (QStringList{QStringLiteral("Records found: 1"),
                                         QStringLiteral("Min ampl B from Smith, Anna, 05.03.2021 09:30:00: 400n"),
                                         QStringLiteral("Max ampl B from Smith, Anna, 05.03.2021 09:30:00: 400n")}));
}

TEST_F(NormGenDialog, WithoutAnAmplitudeAtTheCentreNoRecordGivesTheMaximum)
{
    TPatient smith = Patient("Smith", "Anna", EncodeDate(1980, 5, 2));
    TSyntheticScan scan;
    // Only the centre is flat, so the other segments still have amplitudes to store.
    scan.Amplitude = [](int, int s) { return s == 4 ? 0.0 : 1e-7 * s; };
    Store(smith, scan);
    Generate();
    // The 0 is accepted as minimum but does not exceed the 0 from which the maximum starts. No
    // record is noted for the maximum, and "-" stands in place of a name.
    EXPECT_EQ(Log().mid(3), (QStringList{QStringLiteral("Min ampl B from Smith, Anna, 05.03.2021 09:30:00: 0.000"),
                                         QStringLiteral("Max ampl B from -: 0.000")}));
    // The missing maximum concerns the log alone; the rows are written as usual.
    EXPECT_EQ(NormRows().size(), 64u);
}

TEST_F(NormGenDialog, AgeAtTheExaminationChoosesTheRecords)
{
    // Ages at the examination: 40, 39, 39 (51 today), before the birth (0).
    TPatient forty = Patient("Forty", "A", EncodeDate(1980, 5, 2));
    TPatient young = Patient("Young", "B", EncodeDate(1981, 6, 1));
    TPatient earlier = Patient("Earlier", "C", EncodeDate(1970, 1, 1));
    TPatient unborn = Patient("Unborn", "D", EncodeDate(2021, 6, 1));
    TSyntheticScan scan;
    Store(forty, scan);
    Store(young, scan);
    TSyntheticScan old = scan;
    // One day before the fortieth birthday, so the age must be counted in completed years at the
    // examination.
    old.CreationDate = EncodeDate(2009, 12, 31) + EncodeTime(12, 0, 0, 0);
    Store(earlier, old);
    Store(unborn, scan);

    struct TCase
    {
        const char *From, *To;
        int Found;
    };
    // Both limits are inclusive, and 0 or an unreadable text as upper limit means no limit. "0" to
    // "39" finds the two aged 39 and the unborn at 0; an upper limit of -1 excludes them all.
    const TCase cases[] = {
        {"0", "0", 4}, {"40", "0", 1}, {"39", "39", 2}, {"0", "39", 3}, {"0", "x", 4}, {"41", "0", 0}, {"0", "-1", 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::string(c.From) + " " + c.To);
        TypeInto(form->edAgeFr, QLatin1String(c.From));
        TypeInto(form->edAgeTo, QLatin1String(c.To));
        Generate();
        EXPECT_EQ(LastRecordsFound(), QStringLiteral("Records found: %1").arg(c.Found));
    }
    // The rows carry the edits as given: 40 and 0 make a set from 40 years on, not age-specific.
    boxes.Answer({mrYes});
    // The cases above have stored rows of their own; they are cleared so that the count below
    // belongs to one run.
    ASSERT_TRUE(ClickVisible(form->Button2));
    TypeInto(form->edAgeFr, QStringLiteral("40"));
    TypeInto(form->edAgeTo, QStringLiteral("0"));
    Generate();
    const std::vector<TStoredNormRow> rows = NormRows();
    ASSERT_EQ(rows.size(), 64u);
    EXPECT_EQ(rows.front().AgeLow, 40);
    EXPECT_EQ(rows.front().AgeHigh, 0);
    EXPECT_EQ(rows.back().AgeLow, 40);
}

TEST_F(NormGenDialog, ChannelsOneToFourAreTakenWithTheirEyes)
{
    TPatient smith = Patient("Smith", "Anna", EncodeDate(1980, 5, 2));
    TSyntheticScan scan;
    // Six channels are stored, but only the first four may be taken. "LA" and "Left" count as
    // left, "C1" and "OD" as right.
    scan.Channels = {QStringLiteral("LA"), QStringLiteral("C1"), QStringLiteral("Left"),
                     QStringLiteral("OD"), QStringLiteral("OS"), QStringLiteral("L6")};
    const int check = Store(smith, scan);
    Generate();
    const QString head = QStringLiteral("Smith, Anna, 02.05.1980 (Age: 40)/Chk %1: ").arg(check);
    // The lines after the record count are copied from the log itself, so this comparison does not
    // check the extremes.
    EXPECT_EQ(Log().mid(1),
              (QStringList{QStringLiteral("1 ") + head + QStringLiteral("left"),
                           QStringLiteral("2 ") + head + QStringLiteral("right"),
                           QStringLiteral("3 ") + head + QStringLiteral("left"),
                           QStringLiteral("4 ") + head + QStringLiteral("right"), QStringLiteral("Records found: 4")}
               << Log().mid(6)));
    // One examination gives four records here: NC counts the channels taken, not the examinations.
    EXPECT_EQ(NormRows().front().FreeKey, QStringLiteral("Zazerov Study NC:4"));
}

TEST_F(NormGenDialog, OtherSegmentCountsAndStimulationsAreLeftOut)
{
    TPatient smith = Patient("Smith", "Anna", EncodeDate(1980, 5, 2));
    // The first examination fixes what the later ones are compared with: segment count, mode and
    // device.
    TSyntheticScan first;
    first.Resolution = 4; // 61 segments
    first.ViewAngle = 29.7f;
    first.Distortion = 3.5f;
    first.Device = 0x000F;
    TSyntheticScan more = first;
    // Left out without a line in the log, unlike the skipped stimulations, so its check number is
    // not needed below.
    more.Resolution = 5; // 103 segments
    TSyntheticScan sok = first;
    sok.ModeCode = 0x1201;
    TSyntheticScan slo = first;
    slo.Device = 16;
    TSyntheticScan monitor = first;
    // 5 and 15 both lie below 16 and count as monitors. The view angle of 40 does not exclude the
    // record either.
    monitor.Device = 5; // another monitor variant counts as the same device
    monitor.ViewAngle = 40;
    const int c1 = Store(smith, first), c2 = Store(smith, more), c3 = Store(smith, sok), c4 = Store(smith, slo),
              c5 = Store(smith, monitor);
    (void)c2;
    Generate();
    const QString head = QStringLiteral("Smith, Anna, 02.05.1980 (Age: 40)/Chk ");
    // Skipped examinations use up a number in the list, but only the two marked "left" count as
    // found.
    EXPECT_EQ(Log().mid(1, 5),
              (QStringList{QStringLiteral("1 ") + head + QString::number(c1) + QStringLiteral(": left"),
                           QStringLiteral("2 ") + head + QString::number(c3) +
                               QStringLiteral(": skipped, other stimulation: mode $1201, device 15"),
                           QStringLiteral("3 ") + head + QString::number(c4) +
                               QStringLiteral(": skipped, other stimulation: mode $1101, device 16"),
                           QStringLiteral("4 ") + head + QString::number(c5) + QStringLiteral(": left"),
                           QStringLiteral("Records found: 2")}));
    const std::vector<TStoredNormRow> rows = NormRows();
    ASSERT_EQ(rows.size(), 64u);
    for (const TStoredNormRow &row : rows) {
        EXPECT_EQ(row.Res, 61);
        EXPECT_EQ(row.StimType, 0x1101);
        EXPECT_EQ(row.StimDev, 15);
        // Compared with the double 29.7. The recorded single simply widened would be about
        // 29.7000008 and fail, and the angle of 40 from the last examination must not appear.
        EXPECT_EQ(row.ViewAngle, 29.7); // the first channel's, as recorded
        EXPECT_EQ(row.Distortion, 3.5);
        EXPECT_EQ(row.Data.size(), 61u);
    }
    EXPECT_EQ(rows.front().ID, QStringLiteral("Mon61_OS_Mean"));
}

TEST_F(NormGenDialog, AnUnreadableExaminationIsLoggedAndSkipped)
{
    TPatient smith = Patient("Smith", "Anna", EncodeDate(1980, 5, 2));
    TSyntheticScan scan;
    const int bad = Store(smith, scan);
    // Stored with the same time; Store moves it on by a minute, as it would otherwise replace the
    // first examination.
    const int good = Store(smith, scan);
    {
        // Overwrites the recorded curves with 13 meaningless bytes. The block ends before the run,
        // so the table is no longer held open by then.
        TFolderTable checks(Work(), QStringLiteral("Scan.db"));
        ASSERT_TRUE(checks->Locate(QStringLiteral("CheckNo"), {bad}));
        checks->Edit();
        checks->FieldByName(QStringLiteral("Plots"))->SetAsBlob(QByteArray(13, 'x'));
        checks->Post();
    }
    Generate();
    const QString head = QStringLiteral("Smith, Anna, 02.05.1980 (Age: 40)/Chk ");
    // The failed loading is logged under its own number and the run goes on with the next
    // examination.
    EXPECT_EQ(
        Log().mid(1, 3),
        (QStringList{QStringLiteral("1 ") + head + QString::number(bad) + QStringLiteral(": Laden fehlgeschlagen"),
                     QStringLiteral("2 ") + head + QString::number(good) + QStringLiteral(": left"),
                     QStringLiteral("Records found: 1")}));
    EXPECT_EQ(NormRows().size(), 64u);
}

TEST_F(NormGenDialog, NoRecordWritesNothing)
{
    Generate();
    // Without records there are no lines for the extremes, and no message box appears either.
    EXPECT_EQ(Log(), (QStringList{QStringLiteral("Memo1"), QStringLiteral("Records found: 0")}));
    EXPECT_TRUE(NormRows().empty());
    EXPECT_TRUE(boxes.Texts().isEmpty());
}

TEST_F(NormGenDialog, ATableErrorLeavesNoRowOfTheRun)
{
    TPatient smith = Patient("Smith", "Anna", EncodeDate(1980, 5, 2));
    Store(smith, TSyntheticScan());
    Generate();
    ASSERT_EQ(NormRows().size(), 64u);
    {
        // The scalar's first row, the 33rd of the next run, is refused by the table.
        TDbConnection c(Work() + QStringLiteral("/normals.db"), TOpenMode::ReadWrite);
        // By then the 32 rows of the first four kinds have been accepted, so the failure comes in
        // the middle of the run and those rows have to be undone.
        c.Exec(QStringLiteral("create trigger refuse before insert on normals when new.ValType = 20 "
                              "begin select raise(abort, 'refused by the test'); end"));
    }
    // Emptied so that the single box counted below must come from the failing run.
    boxes.Clear();
    Generate();
    // Still the 64 rows of the first run: none of the 32 accepted before the error may remain.
    EXPECT_EQ(NormRows().size(), 64u);
    ASSERT_EQ(boxes.Texts().size(), 1);
    EXPECT_TRUE(boxes.Texts().front().startsWith(QStringLiteral("The normal values were not stored")))
        << boxes.Texts().front().toStdString();
    EXPECT_TRUE(boxes.Texts().front().contains(QStringLiteral("refused by the test")))
        << boxes.Texts().front().toStdString();
    // The button must be enabled again after a failed run too, or the dialog could not start
    // another.
    EXPECT_TRUE(form->Button1->isEnabled());
    // The table is usable again at once.
    {
        TDbConnection c(Work() + QStringLiteral("/normals.db"), TOpenMode::ReadWrite);
        c.Exec(QStringLiteral("drop trigger refuse"));
    }
    Generate();
    // The repeated run adds its 64 rows to the first 64, which shows that no lock or open
    // transaction was left behind.
    EXPECT_EQ(NormRows().size(), 128u);
}

TEST_F(NormGenDialog, ClearNdbAsksFirst)
{
    TPatient smith = Patient("Smith", "Anna", EncodeDate(1980, 5, 2));
    Store(smith, TSyntheticScan());
    Generate();
    ASSERT_EQ(NormRows().size(), 64u);
    boxes.Clear();
    // Answering no must leave the rows as they are.
    boxes.Answer({mrNo});
    ASSERT_TRUE(ClickVisible(form->Button2));
    ASSERT_EQ(boxes.Requests().size(), 1);
    EXPECT_TRUE(boxes.Requests().front().Buttons & mbYes);
    EXPECT_EQ(NormRows().size(), 64u);
    boxes.Answer({mrYes});
    ASSERT_TRUE(ClickVisible(form->Button2));
    // The list of requests was not cleared in between, so it holds both questions.
    EXPECT_EQ(boxes.Requests().size(), 2);
    EXPECT_TRUE(NormRows().empty());
    // Every run adds its rows.
    Generate();
    Generate();
    EXPECT_EQ(NormRows().size(), 128u);
}

TEST_F(NormGenDialog, WhileARunGoesTheButtonsAreDisabledAndTheDialogStays)
{
    TPatient smith = Patient("Smith", "Anna", EncodeDate(1980, 5, 2));
    Store(smith, TSyntheticScan());
    Store(smith, TSyntheticScan());
    bool looked = false;
    // Queued before the click and therefore delivered while the run processes events. The flag
    // proves that these checks really took place.
    QTimer::singleShot(0, form.get(), [&] {
        looked = true;
        EXPECT_TRUE(form->Running());
        EXPECT_FALSE(form->Button1->isEnabled());
        EXPECT_FALSE(form->Button2->isEnabled());
        // Both ways of closing are tried, the window's close and the Escape key; neither may end
        // the dialog during a run.
        form->close();
        QTest::keyClick(form.get(), Qt::Key_Escape);
        EXPECT_TRUE(form->isVisible());
    });
    Generate();
    EXPECT_TRUE(looked);
    EXPECT_FALSE(form->Running());
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->Button1->isEnabled());
    EXPECT_TRUE(form->Button2->isEnabled());
    EXPECT_EQ(LastRecordsFound(), QStringLiteral("Records found: 2"));
    // Two records are merged into one set of rows, so there are 64 and not 128.
    EXPECT_EQ(NormRows().size(), 64u);
    // Without a run it closes.
    form->close();
    EXPECT_FALSE(form->isVisible());
}

TEST_F(NormGenDialog, IsLaidOut)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("NGen"));
    EXPECT_EQ(form->lbPat->text(), QStringLiteral("_"));
    EXPECT_EQ(form->edFKey->text(), QStringLiteral("Zazerov Study"));
    EXPECT_EQ(form->edAgeFr->text(), QStringLiteral("0"));
    EXPECT_EQ(form->edAgeTo->text(), QStringLiteral("0"));
    EXPECT_FALSE(form->cbMinMaxSDEV->isChecked());
    EXPECT_EQ(form->Memo1->toPlainText(), QStringLiteral("Memo1"));
    ExpectLaidOut(*form);
    // A patient text longer than the dialog is cut, the dialog keeps its size.
    TPatient longName = Patient("Abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz", "Abcdefghijklmnopqrstuvwxyz",
                                EncodeDate(1980, 5, 2));
    // The patient's name reaches the label only during the run, so the size is noted before it and
    // compared afterwards.
    Store(longName, TSyntheticScan());
    form->resize(1024, 768);
    const QSize size = form->size();
    Generate();
    EXPECT_EQ(form->size(), size);
    // Saves a picture only when the variable names a folder; no check depends on it.
    if (qEnvironmentVariableIsSet("OSTREL_GRAB_DIR"))
        form->grab().save(qEnvironmentVariable("OSTREL_GRAB_DIR") + QStringLiteral("/norm_gen.png"));
}

} // namespace
