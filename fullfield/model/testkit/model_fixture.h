#pragma once

#include "common/config/general_data.h"
#include "common/stimdevs/stim_devs.h"
#include "common/testkit/config_ini_scope.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/program_names.h"
#include "fullfield/model/step/test_set.h"
#include "platform/testkit/qstring_printer.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

// The configuration an examination model reads, in a temporary base folder: six channels, a
// stimulator list of one device of each kind the rules tell apart, no A/D hardware, and no ini
// file until a test lays one out. Every global comes back after the test.
class ModelFixture : public ::testing::Test
{
protected:
    // Indices in the stimulator list.
    enum TDevice { kMonitor, kGanzfeld, kExternal, kSEP5, kHandPattern, kAcoustic };

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_saved = GeneralData();
        TGeneralData &data = GeneralData();
        data.BasePath = m_dir.path() + QLatin1Char('/');
        data.ProgIni = nullptr;
        data.SysIni = nullptr;
        data.ChannelCount = 6;
        data.AduKind = TAduKind::Simulation;
        data.StimDevs = &m_devices;
        const auto add = [this](const char *Name, uint8_t Code, int DevId) {
            m_devices.AddDev(0, QLatin1String(Name), Code, DevId, 1, 1, true, 0, 0, 2);
        };
        add("Monitor", 1, 1);
        add("Ganzfeld", 26, 20);
        add("External", 40, 0xF0);
        add("SEP5", 60, 0x60);
        add("Hand pattern", 46, 0x21);
        add("Acoustic", 51, 0x51);
        ProgramNameTables().RestoreBuiltIns();
    }

    void TearDown() override
    {
        m_record.reset();
        m_progIni.reset();
        m_sysIni.reset();
        GeneralData() = m_saved;
        ProgramNameTables().RestoreBuiltIns();
    }

    QString ProgIniPath() const { return m_dir.path() + QStringLiteral("/davididi.ini"); }
    QString SysIniPath() const { return m_dir.path() + QStringLiteral("/diroduro.ini"); }
    QString BaseFile(const QString &Name) const { return m_dir.path() + QLatin1Char('/') + Name; }

    void UseProgIni(const QByteArray &Text) { m_progIni.emplace(&TGeneralData::ProgIni, ProgIniPath(), Text); }
    void UseSysIni(const QByteArray &Text) { m_sysIni.emplace(&TGeneralData::SysIni, SysIniPath(), Text); }

    // The record, made on first use from the configuration as it stands then.
    TPortData &Record()
    {
        if (!m_record) m_record = std::make_unique<TPortData>();
        return *m_record;
    }
    // A new step of the record on the given device.
    TTestSet &NewStep(int Device = kMonitor)
    {
        TTestSet &step = *Record().AddStep(QString());
        step.SetStimDevice(Device);
        return step;
    }

private:
    QTemporaryDir m_dir;
    TGeneralData m_saved;
    TStimDevs m_devices;
    std::optional<TScopedConfigIni> m_progIni;
    std::optional<TScopedConfigIni> m_sysIni;
    std::unique_ptr<TPortData> m_record;
};
