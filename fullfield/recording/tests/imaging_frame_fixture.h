#pragma once

#include "common/config/general_data.h"
#include "common/config/hardware_config.h"
#include "common/ini/ext_inifile.h"
#include "common/stimdevs/stim_devs.h"
#include "fullfield/recording/core/program_switches.h"
#include "fullfield/recording/tests/recording_page_fixture.h"
#include "imaging/slo/zivizud.h"
#include "imaging/slo/zqslo_form.h"

#include <optional>
#include <vector>

// The first stimulator of the device list that is the monitor, 0 when none is.
inline int MonitorStimDevice()
{
    for (int i = 0; GeneralData().StimDevs && i < GeneralData().StimDevs->Count(); ++i)
        if (IsMonitorStimulator(i)) return i;
    return 0;
}

// A stimulator that is not the monitor, -1 when the list holds none.
inline int OtherStimDevice()
{
    for (int i = 0; GeneralData().StimDevs && i < GeneralData().StimDevs->Count(); ++i)
        if (!IsMonitorStimulator(i)) return i;
    return -1;
}

// The main window of a started program whose record holds one step on the stimulus monitor of
// a loaded program, the scanning-laser link on the simulated device and its shots below the
// test's folder.
class ImagingFrameFixture : public RecordingPageFixture
{
protected:
    static constexpr int kPoints = 16;

    void SetUp() override
    {
        RecordingPageFixture::SetUp();
        FreeZIVIzud();
        GeneralData().SysIni->WriteString(QStringLiteral("Libraries"), QLatin1String(kZIVIzudLibraryKey),
                                          QStringLiteral(ZIVIZUD_SIM));
        TfrZQSLO::SetSnapshotBase(Root);
        Record().IsDefaultProgram = false;
        Record().Stored = false;
        AddStep(1, kPoints);
        Step().SetStimDevice(MonitorStimDevice());
    }

    void TearDown() override
    {
        Finish();
        FreeZIVIzud();
        TfrZQSLO::SetSnapshotBase(QString());
        m_switches.reset();
        RecordingPageFixture::TearDown();
    }

    TTestSet &Step() { return *Record().GetCurrentStep(); }

    void UseSwitches(const TProgramSwitches &Switches)
    {
        m_switches.reset();
        m_switches.emplace(Switches);
    }

    void SelectPatient(int PatNo)
    {
        Record().Patient.PatNo = PatNo;
        Record().Patient.Name = QStringLiteral("Doe");
        Record().Patient.CName = QStringLiteral("Jane");
    }

    // One sweep on channel 1, so that the step holds averages.
    void Average()
    {
        const std::vector<float> sweep(kPoints, 1e-6f);
        Step().AddSweep(1, sweep.data());
        ASSERT_TRUE(Step().HasAverages());
    }

private:
    std::optional<TScopedProgramSwitches> m_switches;
};
