#include "mfcommon/windows/tests/measure_fixture.h"

#include "common/files/file_chooser.h"
#include "common/testkit/click_visible.h"
#include "common/testkit/laid_out.h"
#include "mfcommon/core/record/scan_data.h"
#include "mfcommon/core/record/scan_raw_data.h"
#include "mfcommon/windows/acquisition/core/raw_bio_file.h"
#include "mfcommon/windows/acquisition/core/stim_messages.h"
#include "mfcommon/windows/filters/filter_box_form.h"
#include "platform/delphi/datetime.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace measuretest;
using mfwindows::TFilterBoxSignals;
using mfwindows::TfmFilterbox;

namespace {

// Opens the file the test names.
class TOpenFile : public TFileChooser
{
public:
    QList<bool> SelectFiles(const QStringList &Lines) override { return QList<bool>(Lines.size(), false); }
    bool SelectFolder(const QString &, QString &) override { return false; }
    QString SelectOpenFile(const QString &, const QString &) override { return File; }
    QString File;
};

const QByteArray kBatches = "[Batches]\nDC=1\n[Batch_DC]\nPreNm_0=Remove DC\nPreTp_0=5\nResNm=none\nResTp=0\n";

class MeasureRawTools : public MeasureFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(MeasureFixture::SetUp());
        GeneralData().BasePath = Path(QString());
        ASSERT_NO_FATAL_FAILURE(WriteFile(QStringLiteral("filters.ini"), kBatches));
    }

    void Open(const QStringList &Extra = {})
    {
        ASSERT_NO_FATAL_FAILURE(StartAndOpen(TLink::Scan, {}, Extra));
        Window->MClock->stop();
        Window->show();
        // One channel recorded.
        QCheckBox *box = Window->ChannelRows().at(0).Active;
        if (!box->isChecked()) box->click();
        ASSERT_TRUE(Window->TestInit());
        ASSERT_EQ(Window->RawData().GetChannelCount(), 1);
    }

    // Valid takes whose raw bio of channel 1 is an offset sine, different per take.
    void RecordTakes(int Count)
    {
        TScanRawData &raw = Window->RawData();
        for (int t = 0; t < Count; ++t) {
            raw.SetCurrentTake(raw.AddTake());
            float *bio = raw.GetRawBio(1);
            ASSERT_TRUE(bio);
            for (int i = 0; i < raw.GetBioLength(); ++i)
                bio[i] = float(1e-6 * (t + 1) + 1e-6 * std::sin(i * 0.05));
            raw.MarkCurrentTakeValid();
        }
        raw.RestoreRawBio();
        Window->ExtractTakeResponses(-1);
        raw.RebuildAverage();
    }

    void EnableManualTools()
    {
        ASSERT_TRUE(ClickVisible(Window->PageButton(1)));
        if (!Window->cbManualBio->isChecked()) {
            ASSERT_TRUE(ClickVisible(Window->cbManualBio));
        }
    }
};

TEST_F(MeasureRawTools, ManualToolsShowWithTheirBoxAndItIsStored)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_TRUE(ClickVisible(Window->PageButton(1)));
    EXPECT_FALSE(Window->cbManualBio->isChecked());
    EXPECT_FALSE(Window->btnExportBio->isVisible());
    ASSERT_TRUE(ClickVisible(Window->cbManualBio));
    for (QPushButton *button : {Window->btnExportBio, Window->btnImportBio, Window->btnShowBio})
        EXPECT_TRUE(button->isVisible()) << button->objectName().toStdString();
    EXPECT_TRUE(ProgIni().ReadBool(QStringLiteral("Controls"), QStringLiteral("ExtractBio"), false));
    ExpectLaidOut(*Window);
    // The mode loader reads it back.
    Window.reset();
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_TRUE(Window->cbManualBio->isChecked());
    EXPECT_TRUE(Window->btnShowBio->isVisible());
}

// The box lists the batches of filters.ini and selects the mode's AutoPreFilter, which a
// choice writes back.
TEST_F(MeasureRawTools, AutoFilterBatchIsChosenFromTheBatches)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_TRUE(ClickVisible(Window->PageButton(1)));
    EXPECT_EQ(Window->cbFilterBatches->count(), 1);
    EXPECT_EQ(Window->cbFilterBatches->itemText(0), QStringLiteral("DC"));
    EXPECT_EQ(Window->cbFilterBatches->currentIndex(), -1);
    struct TCase
    {
        const char *Stored;
        const char *Shown;
    };
    for (const TCase &c : {TCase{"Ghost", ""}, TCase{"DC", "DC"}}) {
        ProgIni().WriteString(Window->ModeSection(), QStringLiteral("AutoPreFilter"), QLatin1String(c.Stored));
        Window->cbFilterBatchesChange(nullptr);
        EXPECT_EQ(Window->cbFilterBatches->currentText(), QLatin1String(c.Shown)) << c.Stored;
    }
    ProgIni().WriteString(Window->ModeSection(), QStringLiteral("AutoPreFilter"), QString());
    Window->cbFilterBatchesChange(nullptr);
    Window->cbFilterBatches->setFocus();
    QTest::keyClick(Window->cbFilterBatches, Qt::Key_Down);
    EXPECT_EQ(Window->cbFilterBatches->currentText(), QStringLiteral("DC"));
    EXPECT_EQ(ProgIni().ReadString(Window->ModeSection(), QStringLiteral("AutoPreFilter"), QString()),
              QStringLiteral("DC"));
}

TEST_F(MeasureRawTools, ShowRawBiodataWithoutTakesDoesNothing)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(EnableManualTools());
    int shown = 0;
    TScopedModalRunner runner([&](QDialog &) {
        ++shown;
        return 0;
    });
    ASSERT_TRUE(ClickVisible(Window->btnShowBio));
    EXPECT_EQ(shown, 0);
    EXPECT_TRUE(Messages.isEmpty());
}

// The provider hands the box every valid take of a channel: raw as source, working as
// filtered, a copy of the first working signal as result; nothing for a channel not recorded.
TEST_F(MeasureRawTools, SegmentTakesOfAChannel)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(RecordTakes(2));
    TScanRawData &raw = Window->RawData();
    TFilterBoxSignals given;
    Window->GetSegmentTakes(1, given);
    ASSERT_EQ(given.Count, 2);
    ASSERT_EQ(given.Sources.size(), 2u);
    ASSERT_EQ(given.Filtered.size(), 2u);
    const int length = raw.GetBioLength();
    EXPECT_EQ(given.Sources[1][length - 1], raw.GetTake(1).RawBio[0][size_t(length - 1)]);
    EXPECT_EQ(given.Filtered[0][7], raw.GetTake(0).WorkBio[0][7]);
    EXPECT_EQ(given.Result[7], given.Filtered[0][7]);
    EXPECT_NE(given.Result, given.Filtered[0]);
    Window->GetSegmentTakes(2, given);
    EXPECT_EQ(given.Count, 0);
    EXPECT_TRUE(given.Sources.empty());
}

// A batch run in the box and taken over filters the working given of every take and the
// responses follow; the raw given stay.
TEST_F(MeasureRawTools, ShowRawBiodataTakesAFilteredResultOver)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(RecordTakes(2));
    ASSERT_NO_FATAL_FAILURE(EnableManualTools());
    ASSERT_TRUE(ClickVisible(Window->PageButton(0)));
    TScanRawData &raw = Window->RawData();
    const float rawBefore = raw.GetTake(0).RawBio[0][10];
    QStringList channels;
    TScopedModalRunner runner([&](QDialog &Dialog) {
        auto *box = qobject_cast<TfmFilterbox *>(&Dialog);
        EXPECT_TRUE(box);
        if (!box) return 0;
        box->show();
        for (int i = 0; i < box->cbChannels->count(); ++i)
            channels << box->cbChannels->itemText(i);
        EXPECT_EQ(box->SignalCount(), 2);
        EXPECT_TRUE(ClickVisible(box->btnRunFilter));
        EXPECT_TRUE(ClickVisible(box->btnOK));
        return box->result();
    });
    Answers = {mrYes};
    ASSERT_TRUE(ClickVisible(Window->btnShowBio));
    EXPECT_EQ(channels, QStringList{raw.GetChannelList().first().Name});
    EXPECT_EQ(Messages, QStringList{QStringLiteral("Take over filtered result?")});
    // "Remove DC" takes each take's offset away.
    for (int t = 0; t < 2; ++t) {
        const std::vector<float> &work = raw.GetTake(t).WorkBio[0];
        double mean = 0;
        for (float v : work)
            mean += v;
        EXPECT_NEAR(mean / double(work.size()), 0.0, 1e-8) << t;
    }
    EXPECT_EQ(raw.GetTake(0).RawBio[0][10], rawBefore);
}

// The stimulator's time shifts are read once when a run of extractions starts: every take of one
// run is extracted with the same shifts (an answer arriving between two takes gave the first
// take other shifts than the second).
TEST_F(MeasureRawTools, TimeShiftsArrivingDuringAnExtractionWaitForTheNextRun)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(RecordTakes(2));
    TScanRawData &raw = Window->RawData();
    const auto deliver = [this](uint8_t Shift) {
        const std::vector<uint8_t> shifts(241, Shift);
        Window->StimMessage(nullptr, mfwindows::StimCmd::TimeShifts, shifts.data(), int(shifts.size()));
    };
    const int length = raw.GetRawLength();
    const auto curve = [&](int Take) {
        const float *c = SegmentBuffer(raw.GetTake(Take).Segments, 1, 3);
        return std::vector<float>(c, c + length);
    };
    const auto expectNear = [&](const std::vector<float> &A, const std::vector<float> &B, bool Equal) {
        double largest = 0;
        for (int i = 0; i < length; ++i)
            largest = std::max(largest, std::abs(double(A[size_t(i)]) - double(B[size_t(i)])));
        if (Equal)
            EXPECT_LT(largest, 1e-12);
        else
            EXPECT_GT(largest, 1e-10);
    };
    deliver(0);
    Window->ExtractTakeResponses(-1);
    const std::vector<float> unshifted = curve(0);
    expectNear(curve(1), unshifted, true);

    // A whole frame of shift, still queued when the run starts: the run reads it once, before its
    // first take, and takes no messages between its channels or segments, so both takes have it.
    int ticks = 0;
    QTimer late;
    late.setInterval(0);
    QObject::connect(&late, &QTimer::timeout, [&] {
        ++ticks;
        deliver(100);
        late.stop();
    });
    late.start();
    Window->ExtractTakeResponses(-1);
    ASSERT_EQ(ticks, 1);
    expectNear(curve(0), unshifted, false);
    expectNear(curve(1), curve(0), true);

    // Back to no shift: the next run has none again.
    deliver(0);
    Window->ExtractTakeResponses(-1);
    expectNear(curve(0), unshifted, true);
    expectNear(curve(1), unshifted, true);
}

// Export, then import through the buttons: the takes come back with their responses and the
// average, the stimulator's 59.94 Hz as 59 and 94, and the next programming keeps them.
TEST_F(MeasureRawTools, ExportThenImportBringsTheTakesBack)
{
    ASSERT_NO_FATAL_FAILURE(Open({QStringLiteral("--framehz"), QStringLiteral("59.94")}));
    ASSERT_NEAR(Window->RawData().GetSyncFreq(), 59.94, 1e-4);
    ASSERT_NO_FATAL_FAILURE(RecordTakes(2));
    ASSERT_NO_FATAL_FAILURE(EnableManualTools());
    TScanRawData &before = Window->RawData();
    const std::vector<float> rawBio = before.GetTake(1).RawBio[0];
    const float response = SegmentBuffer(before.GetTake(1).Segments, 1, 3)[5];
    const float average = SegmentBuffer(before.GetAverage(), 1, 3)[5];
    ASSERT_NE(response, 0.0f);

    ASSERT_TRUE(ClickVisible(Window->btnExportBio));
    EXPECT_EQ(Messages, QStringList{QStringLiteral("done.")});
    const QStringList files = QDir(mfwindows::RawBioFolder()).entryList({QStringLiteral("*.srb")}, QDir::Files);
    ASSERT_EQ(files.size(), 1);

    TOpenFile chooser;
    chooser.File = QDir(mfwindows::RawBioFolder()).filePath(files.first());
    TScopedFileChooser scoped(chooser);
    Messages.clear();
    Answers = {mrYes};
    const TScanRawData *old = &Window->RawData();
    ASSERT_TRUE(ClickVisible(Window->btnImportBio));
    EXPECT_EQ(Messages.value(0), QStringLiteral("Already collected cycles will be lost - Continue?"));
    TScanRawData &raw = Window->RawData();
    EXPECT_NE(&raw, old);
    ASSERT_EQ(raw.CountValidTakes(), 2);
    EXPECT_EQ(raw.GetTake(1).RawBio[0], rawBio);
    EXPECT_FLOAT_EQ(SegmentBuffer(raw.GetTake(1).Segments, 1, 3)[5], response);
    EXPECT_FLOAT_EQ(SegmentBuffer(raw.GetAverage(), 1, 3)[5], average);
    // Hundredths truncated from the float would give 59.93.
    EXPECT_EQ(Window->StimRecord().FrameHz, 59.0f + 94.0f / 100.0f);
    EXPECT_FALSE(Window->DataLost());
    EXPECT_TRUE(Window->TestInit());
    EXPECT_EQ(Window->RawData().CountValidTakes(), 2);
}

// An imported file brings neither an artifact level nor a reason to give up its takes: the
// window's limits stay (and the ini keeps them), no note of lost data shows over the report,
// and the examination gets the time the file was recorded at.
TEST_F(MeasureRawTools, AnImportKeepsTheArtifactLimitsItsTakesAndTheTimeOfTheFile)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(RecordTakes(2));
    ASSERT_NO_FATAL_FAILURE(EnableManualTools());
    Host.Record.CreationDate = EncodeDate(2019, 3, 4) + EncodeTime(10, 11, 12, 0);
    ASSERT_TRUE(ClickVisible(Window->btnExportBio));
    const QStringList files = QDir(mfwindows::RawBioFolder()).entryList({QStringLiteral("*.srb")}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    ASSERT_TRUE(files.first().contains(QStringLiteral("_DTD20190304101112.srb"))) << files.first().toStdString();
    const QString mode = Window->ModeSection();
    Window->tbArtLvlMax->setValue(7);
    Window->tbArtLvlMin->setValue(7);
    ASSERT_EQ(ProgIni().ReadInteger(mode, QStringLiteral("ArtifactLevelMax"), 0), 7);
    ASSERT_EQ(ProgIni().ReadInteger(mode, QStringLiteral("ArtifactLevelMin"), 0), 7);
    // Another mode, so the import has a change to report.
    const int other = Window->rgModeSel->currentIndex() == 0 ? 1 : 0;
    Window->rgModeSel->setCurrentIndex(other);
    Window->rgModeSelChange(Window->rgModeSel);
    ASSERT_NE(Window->ModeSection(), mode);

    TOpenFile chooser;
    chooser.File = QDir(mfwindows::RawBioFolder()).filePath(files.first());
    TScopedFileChooser scoped(chooser);
    Messages.clear();
    Answers = {mrYes};
    // The window's clock ticks while the report shows.
    WhileShown = [this](const QString &Text) {
        if (Text.endsWith(QStringLiteral("OK"))) Window->MClockHdlr();
    };
    ASSERT_TRUE(ClickVisible(Window->btnImportBio));
    WhileShown = nullptr;
    EXPECT_EQ(Window->ModeSection(), mode);
    ASSERT_GE(Messages.size(), 2) << Messages.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(Messages.at(1).endsWith(QStringLiteral("OK"))) << Messages.join(QStringLiteral(" | ")).toStdString();
    EXPECT_FALSE(Messages.contains(QStringLiteral("NOTE: Already measured data are lost due to changed settings!")))
        << Messages.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(Window->RawData().CountValidTakes(), 2);
    EXPECT_EQ(Window->tbArtLvlMax->value(), 7);
    EXPECT_EQ(Window->tbArtLvlMin->value(), 7);
    EXPECT_EQ(ProgIni().ReadInteger(mode, QStringLiteral("ArtifactLevelMax"), 0), 7);
    EXPECT_EQ(ProgIni().ReadInteger(mode, QStringLiteral("ArtifactLevelMin"), 0), 7);
    EXPECT_EQ(Window->RawData().ArtifactLvl, 14);
    // "Analyse" takes the recording over with the file's time, not the present one.
    TScanData analysed;
    analysed.AssignRawData(Window->RawData());
    EXPECT_DOUBLE_EQ(analysed.CreationDate, EncodeDate(2019, 3, 4) + EncodeTime(10, 11, 12, 0));
}

} // namespace
