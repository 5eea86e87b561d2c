#pragma once

// The database module open for multifocal checks in temporary operator folders, with synthetic
// examinations stored through the scan record and a clock whose waits cost no real time.

#include "common/config/general_data.h"
#include "common/testkit/config_ini_scope.h"
#include "mfcommon/core/modes/mode_gen.h"
#include "mfcommon/core/record/scan_data.h"
#include "mfcommon/windows/testkit/stored_scans.h"
#include "platform/clock/clock.h"
#include "platform/db/field.h"
#include "platform/testkit/db_tables.h"
#include "records/testkit/open_db_fixture.h"

#include <QSet>
#include <QtEndian>

#include <optional>
#include <vector>

namespace normtest {

// Moves on by 60 ms at every look, so a pause of a run ends at its first look; the date stays.
class TRunClock : public TClock
{
public:
    explicit TRunClock(TDateTime Today) : m_today(Today) {}
    qint64 NowMs() const override { return m_ms += 60; }
    TDateTime Now() const override { return m_today; }

private:
    TDateTime m_today;
    mutable qint64 m_ms = 0;
};

// One row of normals.db as read back.
struct TStoredNormRow
{
    QString ID;
    int Res = 0, StimType = 0, StimDev = 0;
    double ViewAngle = 0, Distortion = 0;
    QString Channel;
    int ValDef = 0, ValType = 0;
    QString ValUnit, Sex;
    int AgeLow = 0, AgeHigh = 0;
    QString FreeKey;
    std::vector<float> Data;
};

class NormGenFixture : public OpenDbFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(OpenDbFixture::SetUp());
        GeneralData().LineFrequency = 50;
        GeneralData().ChannelCount = 6;
        GeneralData().SLOEnabled = false;
        m_progScope.emplace(&TGeneralData::ProgIni, m_dir.filePath("base/varuvoro.ini"));
        ASSERT_NO_FATAL_FAILURE(Open(QStringLiteral("SCAN")));
    }
    void TearDown() override
    {
        m_progScope.reset();
        OpenDbFixture::TearDown();
    }

    // Stores the examination for the patient (made on first use); its CheckNo. The module
    // takes an examination of the same patient and time for the stored one and replaces it, so
    // a time used before moves on by a minute.
    int Store(TPatient &Patient, mfwindowstest::TSyntheticScan Scan)
    {
        while (m_usedTimes.contains(Scan.CreationDate))
            Scan.CreationDate += 1.0 / 1440;
        m_usedTimes.insert(Scan.CreationDate);
        std::unique_ptr<TScanData> data = mfwindowstest::MakeSyntheticScan(Scan);
        QString error;
        EXPECT_TRUE(mfwindowstest::StoreSyntheticScan(*dm, *data, Patient, &error))
            << error.toStdString() << " | " << boxes.Texts().join('|').toStdString();
        return data->CheckNo;
    }

    static TPatient Patient(const char *Name, const char *CName, TDateTime BDate)
    {
        TPatient p;
        p.Name = QLatin1String(Name);
        p.CName = QLatin1String(CName);
        p.BDate = BDate;
        p.Sex = QStringLiteral("F");
        return p;
    }

    std::vector<TStoredNormRow> NormRows()
    {
        TFolderTable t(Work(), QStringLiteral("normals.db"), QStringLiteral("recd"));
        std::vector<TStoredNormRow> rows;
        for (t->First(); !t->Eof(); t->Next()) {
            auto f = [&](const char *Name) { return t->FieldByName(QLatin1String(Name)); };
            TStoredNormRow r;
            r.ID = f("ID")->AsString();
            r.Res = f("Res")->AsInteger();
            r.StimType = f("StimType")->AsInteger();
            r.StimDev = f("StimDev")->AsInteger();
            r.ViewAngle = f("ViewAngle")->AsFloat();
            r.Distortion = f("Distortion")->AsFloat();
            r.Channel = f("Channel")->AsString();
            r.ValDef = f("ValDef")->AsInteger();
            r.ValType = f("ValType")->AsInteger();
            r.ValUnit = f("ValUnit")->AsString();
            r.Sex = f("Sex")->AsString();
            r.AgeLow = f("AgeLow")->AsInteger();
            r.AgeHigh = f("AgeHigh")->AsInteger();
            r.FreeKey = f("FreeKey")->AsString();
            const QByteArray blob = f("Data")->AsBlob();
            for (qsizetype i = 0; i + 4 <= blob.size(); i += 4)
                r.Data.push_back(qFromLittleEndian<float>(blob.constData() + i));
            rows.push_back(std::move(r));
        }
        return rows;
    }

    TScopedModeGen m_modeGen;
    std::optional<TScopedConfigIni> m_progScope;
    QSet<TDateTime> m_usedTimes;
};

} // namespace normtest
