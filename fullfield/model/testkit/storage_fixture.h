#pragma once

// A full-field record stored and loaded through the database module on a temporary operator
// folder: six channels, one monitor stimulator, a program ini, and the stored program folder
// inside the temporary folder.

#include "common/config/general_data.h"
#include "common/stimdevs/stim_devs.h"
#include "common/testkit/config_ini_scope.h"
#include "fullfield/model/record/eval_grp.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/program_names.h"
#include "fullfield/model/step/test_set.h"
#include "platform/testkit/qstring_printer.h"
#include "records/db/load_chooser.h"
#include "records/testkit/open_db_fixture.h"

#include <QDir>

#include <functional>
#include <memory>
#include <optional>

// The load dialog's answer that picks examination CheckNo of patient PatNo.
inline int ChooseExam(TDM1 &Module, int PatNo, int CheckNo)
{
    return Module.tbPatients.Locate(QStringLiteral("PatNo"), {PatNo}) &&
                   Module.tbExamins.Locate(QStringLiteral("CheckNo"), {CheckNo})
               ? int(mrOk)
               : int(mrCancel);
}

// The load dialog answered by a script.
class TScriptedLoadChooser : public TLoadChooser
{
public:
    std::function<int(TDM1 &)> Script;
    int Choose(TDM1 &Module, TLoadDialogMode) override { return Script(Module); }
};

class StorageFixture : public OpenDbFixture
{
protected:
    static constexpr int kSamples = 16;
    static constexpr int kSlots = 2;

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(OpenDbFixture::SetUp());
        TGeneralData &data = GeneralData();
        m_channels = data.ChannelCount;
        m_adu = data.AduKind;
        m_stimDevs = data.StimDevs;
        data.ChannelCount = 6;
        data.AduKind = TAduKind::Simulation;
        data.StimDevs = &m_devices;
        m_devices.AddDev(0, QStringLiteral("Monitor"), 1, 1, 1, 1, true, 0, 0, 2);
        ProgramNameTables().RestoreBuiltIns();
        m_progIni.emplace(&TGeneralData::ProgIni, ProgIniPath(), QByteArray());
        ASSERT_NO_FATAL_FAILURE(Open());
    }

    void TearDown() override
    {
        m_progIni.reset();
        TGeneralData &data = GeneralData();
        data.ChannelCount = m_channels;
        data.AduKind = m_adu;
        data.StimDevs = m_stimDevs;
        ProgramNameTables().RestoreBuiltIns();
        OpenDbFixture::TearDown();
    }

    QString ProgIniPath() const { return m_dir.filePath("davididi.ini"); }
    QString DBProgs() const { return m_dir.filePath("DBProgs") + QLatin1Char('/'); }
    TExtInifile &ProgIni() { return m_progIni->Ini(); }

    // A record whose stored program folder lies in the temporary folder.
    std::unique_ptr<TPortData> NewRecord()
    {
        auto record = std::make_unique<TPortData>();
        QDir().mkpath(DBProgs());
        record->DBProgsDir = DBProgs();
        return record;
    }

    // Steps of channels 1 and 2 with kSamples samples, kSlots slots, in one group; every
    // number is distinct, so a curve read into the wrong place shows.
    static void FillExam(TPortData &Record, int Steps)
    {
        Record.ClearSteps();
        Record.ClearGroups();
        Record.ShortName = QStringLiteral("ERG");
        Record.Description = QStringLiteral("Flash ERG");
        Record.ProgramFile = QStringLiteral("flash.rpp");
        Record.AddGroup(QStringLiteral("Scotopic"), -1);
        for (int n = 1; n <= Steps; ++n) {
            TTestSet &step = *Record.AddStep(QStringLiteral("Step%1").arg(n));
            step.SetStimDevice(0);
            step.ShortName = QStringLiteral("S%1").arg(n);
            step.DescModifier = QStringLiteral("dim %1").arg(n);
            step.FileName = QStringLiteral("flash_%1.rpt").arg(n);
            for (int c = 1; c <= TTestSet::MaxAmplChannels; ++c)
                step.AmplChannel[size_t(c - 1)].Active = c <= 2;
            step.BuildCurveList();
            // Offline averaging keeps one slot per average.
            step.AvgMode = 2;
            step.Averages = kSlots;
            step.SetSlotCount(kSlots);
            step.SetSampleCount(kSamples);
            Record.AssignStepToGroup(n, 1);
            FillStep(step, n);
        }
        Record.SetCurrentStep(1);
    }

    static float Sample(int Step, int Channel, int Kind, int I)
    {
        return float(Step * 1000 + Channel * 100 + Kind * 20 + I) + 0.25f;
    }

    static void FillStep(TTestSet &Step, int N)
    {
        for (int c = 1; c <= 2; ++c) {
            TStepChannel &channel = *Step.Channel(c);
            for (int i = 0; i < kSamples; ++i) {
                channel.RawAverage[size_t(i)] = Sample(N, c, 0, i);
                channel.Curve[size_t(i)] = Sample(N, c, 1, i);
                channel.SlotBuffers[0][size_t(i)] = Sample(N, c, 2, i);
                channel.SlotBuffers[1][size_t(i)] = Sample(N, c, 3, i);
            }
            channel.SlotCounts = {10 + c, c == 1 ? 0 : 5};
            channel.SweepCount = 20 * N + c;
            channel.RejectCount = 3 * N + c;
        }
        Step.SetNumPoints(3);
        Step.Markers[0] = {11 * N, 12, 13};
        Step.Markers[1] = {21, 22 * N, 0};
        Step.ManualMarker[1][1] = true;
    }

    // Stores steps 1..Steps of the record for patient Smith; false at the first failing step.
    bool Store(TPortData &Record, int Steps)
    {
        Record.Patient.Name = QStringLiteral("Smith");
        Record.Patient.CName = QStringLiteral("Anna");
        Record.Patient.BDate = EncodeDate(1980, 5, 2);
        Record.Patient.Sex = QStringLiteral("F");
        for (int n = 1; n <= Steps; ++n) {
            Record.SetCurrentStep(n);
            if (!dm->WriteInDB(Record, n)) return false;
        }
        return true;
    }

    // Loads rows 1..Rows of the examination into a new record through the load dialog, stopping
    // at the first failing row.
    std::unique_ptr<TPortData> Load(int PatNo, int CheckNo, int Rows, bool *Ok = nullptr)
    {
        TScriptedLoadChooser chooser;
        chooser.Script = [&](TDM1 &m) { return ChooseExam(m, PatNo, CheckNo); };
        TScopedLoadChooser scope(chooser);
        auto record = NewRecord();
        if (Ok) *Ok = false;
        if (!dm->ReadFromDB(*record)) return record;
        for (int n = 2; n <= Rows; ++n) {
            record->SetCurrentStep(n);
            if (!dm->ReadFromDBIdx(*record, n)) return record;
        }
        if (Ok) *Ok = true;
        return record;
    }

private:
    TStimDevs m_devices;
    std::optional<TScopedConfigIni> m_progIni;
    int m_channels = 0;
    TAduKind m_adu{};
    TStimDevs *m_stimDevs = nullptr;
};
