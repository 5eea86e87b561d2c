#pragma once

// The system configuration's mains frequency, channel count, scanning-laser option and log
// mask, the step names and the log restored around every scan-record test, on a folder of its
// own.

#include "common/config/general_data.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "mfcommon/core/modes/mf_mode.h"
#include "mfcommon/core/record/analysis_kinds.h"
#include "mfcommon/core/record/scan_raw_data.h"
#include "platform/testkit/qstring_printer.h"
#include "platform/testkit/temp_folder_test.h"

class ScanFixture : public TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        m_saved = {GeneralData().LineFrequency, GeneralData().ChannelCount, GeneralData().SLOEnabled,
                   GeneralData().LogMask, GeneralData().BasePath};
        GeneralData().LineFrequency = 50;
        GeneralData().ChannelCount = 6;
        GeneralData().SLOEnabled = false;
        GeneralData().LogMask |= kLogWorkflow;
        GeneralData().BasePath = m_dir.path();
        ResetDebugLog();
    }

    void TearDown() override
    {
        ResetDebugLog();
        SetMainsProcessingNames(50);
        GeneralData().LineFrequency = m_saved.LineFrequency;
        GeneralData().ChannelCount = m_saved.ChannelCount;
        GeneralData().SLOEnabled = m_saved.SLOEnabled;
        GeneralData().LogMask = m_saved.LogMask;
        GeneralData().BasePath = m_saved.BasePath;
    }

    // A first-order mfERG mode of SamplesPerFrame samples per frame.
    static TMfMode Mode(uint32_t Code = 0x1101, int SamplesPerFrame = 8, int RunSteps = 0, int SamplesPerStep = 40)
    {
        TMfMode mode;
        mode.Code = Code;
        mode.SamplesPerFrame = SamplesPerFrame;
        mode.RunSteps = RunSteps;
        mode.SamplesPerStep = SamplesPerStep;
        return mode;
    }

    // Small buffers: 6 curve samples (2 per frame, 50 ms at 60 Hz), 160 bio samples.
    static void SmallRecording(TScanRawData &Raw, uint32_t Mask, uint32_t Code = 0x1101)
    {
        Raw.SetCTime(0.05f);
        Raw.SetModeRecord(Mode(Code, 2, 10, 4));
        Raw.SetChannelMask(Mask);
    }

    // Every selected channel's segment s sample i of take Index holds Base + 100 c + s + i / 8.
    static void FillTake(TScanRawData &Raw, int Index, float Base, bool Valid = true)
    {
        TScanTake &take = Raw.GetTake(Index);
        for (int c = 1; c <= kScanChannels; ++c)
            for (int s = 1; s <= kScanSegments; ++s) {
                std::vector<float> &b = take.Segments[size_t(c - 1)][size_t(s - 1)];
                for (size_t i = 0; i < b.size(); ++i)
                    b[i] = Base + 100.0f * float(c) + float(s) + float(i) / 8;
            }
        take.Valid = Valid;
    }

private:
    struct
    {
        float LineFrequency;
        int ChannelCount;
        bool SLOEnabled;
        int LogMask;
        QString BasePath;
    } m_saved{};
};
