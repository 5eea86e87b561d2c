#pragma once

// The database module open for multifocal checks on temporary operator folders, with a
// two-channel FOK-61 record to store: takes, processing counters, a formula, manual markers,
// electrodes and user groups. Rows are read back and changed through a connection of their own,
// as another program would.

#include "common/config/general_data.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/testkit/config_ini_scope.h"
#include "mfcommon/core/modes/mode_gen.h"
#include "mfcommon/core/record/scan_data.h"
#include "mfcommon/core/record/scan_processing_names.h"
#include "mfcommon/core/tests/qstring_stream.h"
#include "platform/db/field.h"
#include "platform/testkit/db_tables.h"
#include "platform/testkit/qstring_printer.h"
#include "records/db/load_chooser.h"
#include "records/testkit/open_db_fixture.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>

inline QByteArray ScanFixtureBytes(const char *Name)
{
    QFile file(QStringLiteral(OSTREL_TEST_DATA_DIR "/") + QLatin1String(Name));
    if (!file.open(QIODevice::ReadOnly)) ADD_FAILURE() << "fixture missing: " << Name;
    return file.readAll();
}

// A first-order 61-segment mfERG mode: 6 curve samples (2 per frame, 50 ms at 60 Hz), 160 bio
// samples.
inline TMfMode ScanStoreMode(uint32_t Code = 0x1101)
{
    TMfMode mode;
    mode.Name = QStringLiteral("FOK 61");
    mode.Code = Code;
    mode.SamplesPerFrame = 2;
    mode.RunSteps = 10;
    mode.SamplesPerStep = 4;
    mode.RepCount = 1;
    mode.StimBlockLen = 5;
    mode.ExtraFrames = 2;
    mode.StimS0 = 0x11;
    mode.StimS1 = 0x22;
    return mode;
}

// The recording of the storage tests, before it is taken over by a record.
inline void ScanStoreRecording(TScanRawData &Raw, uint32_t Code = 0x1101)
{
    Raw.SetResolution(4);
    Raw.SetCTime(0.05f);
    Raw.SetModeRecord(ScanStoreMode(Code));
    Raw.SetChannelName(1, QStringLiteral("OD"));
    Raw.SetChannelName(2, QStringLiteral("OS"));
    Raw.SetChannelSettings(1, 2e-5f, 3, 300);
    Raw.SetChannelSettings(2, 5e-5f, 1, 100);
    Raw.SetChannelMask(0b11);
    TScanStimBlock &b = Raw.StimBlock;
    b.Bytes.fill(0);
    b.SetVersion(0x0102);
    b.SetDevice(0x000F);
    b.SetViewAngle(30);
    b.SetDistortion(1);
    b.Bytes[12] = 100;
    b.SetOnColor(0xFFFFFF);
    b.SetOffColor(0);
    b.SetBgColor(0x808080);
    b.Bytes[44] = 21;
    Raw.Fixation = {3, 4, {10, 20, 30}, 7};
    Raw.ArtifactLvl = 80;
    Raw.Electrode = 2;
    Raw.ElecDataStored = true;
    TElecConfig &e = Raw.ElecConfig;
    e.SetConfigName(QStringLiteral("DTL 2"));
    e.SetHeaderValue(1, 7);
    e.SetHeaderValue(2, 1);
    e.SetHeaderValue(3, 2);
    e.SetHeaderValue(4, 3);
    (void)e.SetEntry(1, 1, 30, -20, 10, QStringLiteral("OD"));
    (void)e.SetEntry(2, 0, 0, 0, 0, QStringLiteral("GND"));
    (void)e.SetEntry(3, 1, 31, -20, -10, QStringLiteral("OS"));
    for (int t = 0; t < 3; ++t) {
        TScanTake &take = Raw.GetTake(Raw.AddTake());
        for (int c = 1; c <= 2; ++c)
            for (int s = 1; s <= kScanSegments; ++s) {
                std::vector<float> &buffer = take.Segments[size_t(c - 1)][size_t(s - 1)];
                for (size_t i = 0; i < buffer.size(); ++i)
                    buffer[i] = float(t) + 0.01f * float(c * 100 + s) + float(i) / 64;
            }
        take.Valid = true;
    }
    Raw.GetTake(1).Valid = false;
    Raw.RebuildAverage();
}

// What the analysis left on the record; set directly, so that the values do not depend on how
// the analysis computes them.
inline void ScanStoreAnalysis(TScanData &Data)
{
    for (int c = 1; c <= 2; ++c) {
        for (int s = 1; s <= Data.RawData().GetSegmentCount(); ++s) {
            TScanResult &r = Data.CombRecord(c, s);
            for (size_t i = 0; i < r.Curve.size(); ++i)
                r.Curve[i] = 1e-6f * float(c * 100 + s) * (float(i) - 2.5f);
            for (int k = 0; k < kScanKinds; ++k)
                r.Results[size_t(k)] = float(c) + float(s) / 8 + float(k) / 64;
            r.Area = 1.0f + float(s) / 16;
        }
    }
    Data.SetCombMarker(1, 5, 1, {-1.5e-6f, 3});
    Data.SetCombMarker(2, 61, 2, {2.5e-6f, 5});
    Data.SetGroupCombs(1, 14, {1, 2, 3});
    Data.SetGroupCombs(2, 15, {7, 61});
    Data.SetGroupCombs(1, 2, {1});
    Data.ProcessingCounters[0] = {2, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0};
    Data.ProcessingCounters[1] = {0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Data.ChannelFormula[1] = QString::fromUtf8("C1*2+\u00e9");
    Data.ChanBack[1] = 0x0102;
    Data.ExtraFlag = true;
    Data.SetSearchRanges(0.015f, 0.045f, 0.03f, 0.06f, 0.06f, 0.09f, 0.002f);
    Data.CurrentChannel = 1;
    Data.SetAnalyseKind(7);
}

class ScanStoreTest : public OpenDbFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(OpenDbFixture::SetUp());
        GeneralData().LineFrequency = 50;
        GeneralData().ChannelCount = 6;
        GeneralData().SLOEnabled = false;
        GeneralData().LogMask |= kLogDatabase;
        m_progScope.emplace(&TGeneralData::ProgIni, m_dir.filePath("base/varuvoro.ini"));
        ResetDebugLog();
    }

    void TearDown() override
    {
        m_progScope.reset();
        ResetDebugLog();
        SetMainsProcessingNames(50);
        OpenDbFixture::TearDown();
    }

    // The stored record of the tests: a patient, the recording and its analysis.
    void MakeRecord(TScanData &Data, uint32_t Code = 0x1101)
    {
        TScanRawData raw;
        ScanStoreRecording(raw, Code);
        Data.AssignRawData(raw);
        ScanStoreAnalysis(Data);
        SetPatient(Data);
    }

    // The patient and the time of the stored examination.
    static void SetPatient(TScanData &Data)
    {
        Data.Patient.Name = QStringLiteral("Smith");
        Data.Patient.CName = QStringLiteral("Anna");
        Data.Patient.BDate = EncodeDate(1980, 5, 2);
        Data.Patient.Sex = QStringLiteral("F");
        Data.CreationDate = EncodeDate(2021, 3, 5) + EncodeTime(9, 30, 0, 0);
    }

    // Stored through the module as a new examination.
    void Store(TScanData &Data)
    {
        ASSERT_TRUE(dm->WriteInDB(Data, 1)) << Data.LastError << " | " << boxes.Texts().join('|');
    }

    // Loaded through the module's load of examinations, with the rows of Data chosen.
    bool Load(TScanData &Into, const TScanData &Stored)
    {
        struct TChooser : TLoadChooser
        {
            int PatNo = 0, CheckNo = 0;
            int Choose(TDM1 &M, TLoadDialogMode) override
            {
                if (!M.tbPatients.Locate(QStringLiteral("PatNo"), {PatNo})) return 2;
                if (!M.tbExamins.Locate(QStringLiteral("CheckNo"), {CheckNo})) return 2;
                return 1;
            }
        } chooser;
        chooser.PatNo = Stored.Patient.PatNo;
        chooser.CheckNo = Stored.CheckNo;
        TScopedLoadChooser scope(chooser);
        return dm->ReadFromDB(Into);
    }

    // The stored row, read through a connection of its own.
    std::map<QString, QVariant> RowValues()
    {
        TFolderTable t(Work(), QStringLiteral("Scan.db"));
        std::map<QString, QVariant> row;
        t->First();
        for (int i = 0; i < t->FieldCount(); ++i)
            row[t->Fields(i)->FieldName()] = t->Fields(i)->Value();
        return row;
    }

    // The first row with Change applied to the values of Original, posted, then read into Into
    // through another connection.
    bool LoadChanged(const std::map<QString, QVariant> &Original, const std::function<void(TTable &)> &Change,
                     TScanData &Into)
    {
        TFolderTable t(Work(), QStringLiteral("Scan.db"));
        t->First();
        t->Edit();
        for (const auto &[name, value] : Original)
            if (name != QLatin1String("recd")) t->FieldByName(name)->SetValue(value);
        if (Change) Change(*t);
        t->Post();
        return Into.ReadCheck(*t);
    }

    static QByteArray Blob(TTable &T, const char *Name) { return T.FieldByName(QLatin1String(Name))->AsBlob(); }
    static void SetBlob(TTable &T, const char *Name, const QByteArray &Bytes)
    {
        T.FieldByName(QLatin1String(Name))->SetAsBlob(Bytes);
    }

    TScopedModeGen m_modeGen;
    std::optional<TScopedConfigIni> m_progScope;
};
