#pragma once

// The analysis window on a program ini of the test's own, with scan records built in memory.

#include "common/config/app_terminate.h"
#include "common/config/general_data.h"
#include "common/testkit/config_ini_scope.h"
#include "mfcommon/core/modes/mf_mode.h"
#include "mfcommon/core/modes/mf_op_modes.h"
#include "mfcommon/core/modes/mode_gen.h"
#include "mfcommon/core/record/analysis_kinds.h"
#include "mfcommon/core/record/scan_data.h"
#include "mfcommon/windows/analysis/analysis_form.h"
#include "mfcommon/windows/analysis/core/analysis_rules.h"
#include "mfcommon/windows/analysis/core/mf_switches.h"
#include "platform/clock/clock.h"
#include "platform/delphi/datetime.h"
#include "platform/testkit/env_guard.h"
#include "platform/testkit/qstring_printer.h"
#include "platform/testkit/temp_folder_test.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTimer>

#include <cmath>
#include <memory>
#include <optional>

namespace anatest {

class AnalysisFixture : public TempFolderTest
{
protected:
    // The start selector comes from the window's second timer: once it has shown, the timer is
    // stopped, and a further tick (the window activated again) shows nothing. A test that counts
    // the selectors checks its count after this.
    static void ExpectNoSecondSelector(mfwindows::TfmAnalysis &Form)
    {
        auto *timer = Form.findChild<QTimer *>(QStringLiteral("SecTimer"));
        ASSERT_NE(timer, nullptr);
        EXPECT_FALSE(timer->isActive());
        QSignalSpy ticks(timer, &QTimer::timeout);
        timer->start();
        EXPECT_TRUE(ticks.wait(5000));
        timer->stop();
    }

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(TempFolderTest::SetUp());
        m_saved = {GeneralData().LineFrequency, GeneralData().ChannelCount, GeneralData().SLOEnabled,
                   GeneralData().DBOpen, GeneralData().ErrorFlag};
        GeneralData().LineFrequency = 50;
        GeneralData().ChannelCount = 6;
        GeneralData().SLOEnabled = false;
        GeneralData().ErrorFlag = false;
        m_progIni.emplace(&TGeneralData::ProgIni, Path("varuvoro.ini"));
        m_sysIni.emplace(&TGeneralData::SysIni, Path("diroduro.ini"));
        // The internal normals file the window reads and writes beside the program.
        QDir().mkpath(Path("program"));
        m_programDir.emplace("OSTREL_PROGRAM_DIR", QFile::encodeName(Path("program")));
        m_opModes = MfOpModes();
        SetMfOpModes(mfwindows::kOpModeHarmonics);
        m_clockScope.emplace(m_clock);
        m_switches.emplace(mfwindows::TMfSwitches{.ProgramLongName = QStringLiteral("Mosquel")});
        ResetApplicationTerminated();
    }
    void TearDown() override
    {
        ResetApplicationTerminated();
        m_switches.reset();
        m_clockScope.reset();
        SetMfOpModes(m_opModes);
        m_sysIni.reset();
        m_progIni.reset();
        m_programDir.reset();
        GeneralData().LineFrequency = m_saved.LineFrequency;
        GeneralData().ChannelCount = m_saved.ChannelCount;
        GeneralData().SLOEnabled = m_saved.SLOEnabled;
        GeneralData().DBOpen = m_saved.DBOpen;
        GeneralData().ErrorFlag = m_saved.ErrorFlag;
    }

    TExtInifile &Ini() { return m_progIni->Ini(); }

public:
    // A recording of 61 segments (resolution index 4) on the channels of Mask: 6 curve samples of 1/120 s, every
    // segment's wave a trough of -1 µV at sample 2 and a peak of 2 µV at sample 4 (33.3 ms),
    // scaled by 1 + s / 100 for segment s.
    static std::unique_ptr<TScanData> Record(uint32_t Code, uint32_t Mask = 1, float ViewAngle = 15, int Device = 0,
                                             int SamplesPerFrame = 2, float SyncFreq = 60, float CTime = 0.05f,
                                             int Resolution = 4)
    {
        TScanRawData raw;
        Recording(raw, Code, Mask, ViewAngle, Device, SamplesPerFrame, SyncFreq, CTime, Resolution);
        auto data = std::make_unique<TScanData>();
        data->AssignRawData(raw);
        data->Patient.Name = QStringLiteral("Miller");
        data->Patient.CName = QStringLiteral("Anna");
        data->Patient.BDate = EncodeDate(1960, 5, 10);
        return data;
    }
    // The raw data of that recording, as the acquisition window holds them after one take.
    static void Recording(TScanRawData &raw, uint32_t Code, uint32_t Mask = 1, float ViewAngle = 15, int Device = 0,
                          int SamplesPerFrame = 2, float SyncFreq = 60, float CTime = 0.05f, int Resolution = 4)
    {
        raw.SetResolution(Resolution);
        TMfMode mode;
        mode.Code = Code;
        mode.SamplesPerFrame = SamplesPerFrame;
        mode.RunSteps = 10;
        mode.SamplesPerStep = 4;
        raw.SetCTime(CTime);
        raw.SetModeRecord(mode);
        raw.SetSyncFreq(SyncFreq);
        raw.SetChannelMask(Mask);
        raw.StimBlock.SetViewAngle(ViewAngle);
        raw.StimBlock.SetDistortion(1.0f);
        raw.StimBlock.SetDevice(uint16_t(Device));
        TScanTake &take = raw.GetTake(raw.AddTake());
        for (int c = 1; c <= 6; ++c)
            for (int s = 1; s <= raw.GetSegmentCount(); ++s) {
                std::vector<float> &b = take.Segments[size_t(c - 1)][size_t(s - 1)];
                for (size_t i = 0; i < b.size(); ++i)
                    b[i] = float(Wave(int(i)) * (1 + s / 100.0));
            }
        take.Valid = true;
        raw.RebuildAverage();
    }
    static double Wave(int Sample)
    {
        switch (Sample) {
        case 2: return -1e-6;
        case 4: return 2e-6;
        default: return 0;
        }
    }

protected:
    TTestClock m_clock{EncodeDate(2024, 5, 17) + EncodeTime(10, 30, 0, 0)};

private:
    struct
    {
        float LineFrequency;
        int ChannelCount;
        bool SLOEnabled;
        bool DBOpen;
        bool ErrorFlag;
    } m_saved{};
    std::optional<TScopedConfigIni> m_progIni;
    std::optional<TScopedConfigIni> m_sysIni;
    std::optional<TEnvGuard> m_programDir;
    std::optional<TScopedClock> m_clockScope;
    std::optional<mfwindows::TScopedMfSwitches> m_switches;
    uint32_t m_opModes = 0;
    TScopedModeGen m_modeGen;
};

} // namespace anatest
