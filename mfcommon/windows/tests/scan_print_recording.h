#pragma once

// A synthetic two-channel recording taken into the analysis window, and the checks the
// printout tests place texts and compare pixels with.

#include "scan_print_fixture.h"

#include "mfcommon/core/record/scan_data.h"
#include "platform/delphi/datetime.h"
#include "platform/paths/paths.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <cmath>
#include <functional>
#include <string>

namespace printtest {

using namespace mfwindows;

inline constexpr double kMicro = 1e-6;

// Curves 0, 0, -A, 0, A, 0 of 1/120 s on channels 1 ("OD") and 2 ("OS"), A = Amplitude(s): the
// median baseline of samples 1 and 2 is 0, so N1 = A at sample 3 (16.67 ms), P1 = 2A at sample 5
// (33.33 ms) and N2 = A at sample 6 (41.67 ms). The curves are free of a mean, and their group 1
// is the area-weighted mean Ā of the same shape: the scalar product of a segment is
// A x 2 Ā / 6 / (Ā / √3) = A / √3; the first harmonic at 30 Hz (a quarter of 120 Hz) has the
// cosine sum -A cos(π) + A cos(2π) = 2A over 6 samples, twice 2 x 2A / 6 = 4A / 3; the second
// harmonic's sums are 0.
inline std::unique_ptr<TScanData> MakeRecording(int Resolution, uint32_t Code,
                                                const std::function<double(int)> &Amplitude)
{
    TScanRawData raw;
    raw.SetResolution(Resolution);
    TMfMode mode;
    mode.Name = QStringLiteral("Synthetic");
    mode.Code = Code;
    mode.SamplesPerFrame = 2;
    mode.RunSteps = 10;
    mode.SamplesPerStep = 4;
    mode.StimBlockLen = 5;
    raw.SetCTime(0.05f);
    raw.SetModeRecord(mode);
    raw.SetSyncFreq(60);
    raw.SetChannelName(1, QStringLiteral("OD"));
    raw.SetChannelName(2, QStringLiteral("OS"));
    raw.SetChannelSettings(1, 1e-4f, 5, 100);
    raw.SetChannelSettings(2, 1e-4f, 5, 100);
    raw.SetChannelMask(3);
    raw.StimBlock.SetViewAngle(30);
    raw.StimBlock.SetDistortion(4);
    raw.StimBlock.SetDevice(0x0F);
    TScanTake &take = raw.GetTake(raw.AddTake());
    for (int c = 1; c <= 2; ++c)
        for (int s = 1; s <= raw.GetSegmentCount(); ++s) {
            std::vector<float> &b = take.Segments[size_t(c - 1)][size_t(s - 1)];
            std::fill(b.begin(), b.end(), 0.0f);
            b[2] = float(-Amplitude(s));
            b[4] = float(Amplitude(s));
        }
    take.Valid = true;
    raw.RebuildAverage();
    auto data = std::make_unique<TScanData>();
    data->AssignRawData(raw);
    return data;
}

class ScanPrint : public ScanPrintFixture
{
protected:
    // 0.3 µV times the segment number.
    TfmAnalysis &OpenRecording(
        int Resolution = 1, uint32_t Code = 0x1101, const std::function<void(TScanData &)> &Edit = {},
        std::function<double(int)> Amplitude = [](int s) { return 0.3e-6 * s; })
    {
        return OpenData(MakeRecording(Resolution, Code, Amplitude), Code, Edit);
    }
    TfmAnalysis &OpenData(std::unique_ptr<TScanData> Data, uint32_t Code,
                          const std::function<void(TScanData &)> &Edit = {})
    {
        Data->Patient.Name = QStringLiteral("Miller");
        Data->Patient.CName = QStringLiteral("Anna");
        Data->Patient.BDate = EncodeDate(1960, 5, 10);
        Data->Patient.PatKey = QStringLiteral("P-77");
        Data->Clinic = QStringLiteral("Eye Clinic North");
        Data->Address = QStringLiteral("Harbour Road 5");
        Data->Comment = QStringLiteral("follow-up");
        Data->Operator = QStringLiteral("Berg");
        Data->CreationDate = EncodeDate(2024, 5, 17) + EncodeTime(10, 30, 0, 0);
        if (Edit) Edit(*Data);
        TSearchRangeValues ranges;
        ranges.Values = {0.001f, 0.017f, 0.017f, 0.033f, 0.033f, 0.042f, 0.1f};
        WriteSearchRanges(Ini(), Code, ranges);
        m_form.reset();
        m_form = std::make_unique<TfmAnalysis>(TAnalysisForms{});
        m_form->StartSelectorState = 2;
        const QString clinic = Data->Clinic, address = Data->Address;
        m_form->SetData(std::move(Data));
        // As a stored check is taken in: no automatic processing.
        m_form->DisplayCheck(false);
        // The window puts its own clinic fields into the record: they are filled as a user fills them.
        m_form->edClinic->setText(clinic);
        m_form->edAddress->setPlainText(address);
        m_form->Data().Clinic = clinic;
        m_form->Data().Address = address;
        return *m_form;
    }
    void SetN2(bool On)
    {
        Form().CWaveAnalysis1->setChecked(On);
        Form().CWaveAnalysis1Click(Form().CWaveAnalysis1);
    }
    void WriteUserIni(const QString &Text)
    {
        QFile file(ProgramDir() + QStringLiteral("/userprint.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(Text.toUtf8());
    }

    const TPageModel m_page{kImageRect};
};

// Where a text's top left must be, one pixel either way: some text equal to Text stands there.
inline void ExpectAt(const TTextRecorder &Page, const QString &Text, int X, int Y, const char *What = "")
{
    double nearest = 1e9;
    QPointF at;
    for (const auto &t : Page.Texts()) {
        if (t.Text != Text) continue;
        const QPointF top = TopLeft(t, Page);
        const double d = std::max(std::abs(top.x() - X), std::abs(top.y() - Y));
        if (d < nearest) {
            nearest = d;
            at = top;
        }
    }
    EXPECT_LE(nearest, 1.0) << Text.toStdString() << " " << What << " expected at " << X << "," << Y
                            << (nearest < 1e9 ? " nearest at " + std::to_string(at.x()) + "," + std::to_string(at.y())
                                              : std::string(" not drawn"));
}

inline int CountOf(const TTextRecorder &Page, const QString &Text)
{
    int n = 0;
    for (const auto &t : Page.Texts())
        n += t.Text == Text ? 1 : 0;
    return n;
}

inline ::testing::AssertionResult SamePixels(const QImage &A, const QImage &B)
{
    if (A.size() != B.size()) return ::testing::AssertionFailure() << "sizes differ";
    QRect diff;
    for (int y = 0; y < A.height(); ++y)
        for (int x = 0; x < A.width(); ++x)
            if (A.pixel(x, y) != B.pixel(x, y)) diff |= QRect(x, y, 1, 1);
    if (diff.isNull()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixels differ in " << diff.x() << "," << diff.y() << " " << diff.width()
                                         << "x" << diff.height();
}

inline bool AllWhite(const QImage &Image)
{
    for (int y = 0; y < Image.height(); ++y)
        for (int x = 0; x < Image.width(); ++x)
            if (Image.pixel(x, y) != qRgb(255, 255, 255)) return false;
    return true;
}

} // namespace printtest
