#pragma once

#include "common/config/general_data.h"
#include "common/stimdevs/stim_devs.h"
#include "common/stimdevs/stim_patterns.h"
#include "common/testkit/config_ini_scope.h"
#include "fullfield/model/record/eval_grp.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/record/stim_report.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/editor/screen_stim_form.h"
#include "platform/testkit/qstring_printer.h"
#include "platform/ui/message_dialogs.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

// The screen stimulus page on a record of monitor steps in a temporary base folder, with a
// monitor of 1024 lines reported by the stimulation computer, a responder for every box and
// the two change marks observed. The globals come back after the test.
class ScreenStimFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_savedData = GeneralData();
        m_savedReport = StimReport();
        TGeneralData &data = GeneralData();
        data.BasePath = m_dir.path() + QLatin1Char('/');
        data.ProgIni = nullptr;
        data.SysIni = nullptr;
        data.ChannelCount = 2;
        data.AduKind = TAduKind::Simulation;
        data.StimDevs = &m_devices;
        m_devices.AddDev(0, QStringLiteral("Monitor"), 1, 1, 1, 1, true, 0, 0, 2);
        StimReport().MonResY = 1024;
        StimReport().Version = 0x436;
    }

    void TearDown() override
    {
        m_page.reset();
        m_record.reset();
        m_sysIni.reset();
        GeneralData() = m_savedData;
        StimReport() = m_savedReport;
    }

    QString BaseFile(const QString &Name) const { return m_dir.path() + QLatin1Char('/') + Name; }
    void UseSysIni(const QByteArray &Text)
    {
        m_sysIni.emplace(&TGeneralData::SysIni, BaseFile(QStringLiteral("diroduro.ini")), Text);
    }

    TPortData &Record()
    {
        if (!m_record) {
            // Without the default program's step: the tests lay out their own.
            m_record = std::make_unique<TPortData>();
            m_record->ClearGroups();
            m_record->ClearSteps();
        }
        return *m_record;
    }

    // Steps added to group 1, whose first step is its master, each with the given code and a viewing
    // geometry of 120 mm half height at 1 m.
    TTestSet &AddSteps(int Count, int Code = 1)
    {
        TPortData &record = Record();
        if (!record.GetGroup(1)) record.AddGroup(QString(), -1);
        TTestSet *last = nullptr;
        for (int n = 0; n < Count; ++n) {
            last = record.AddStep(QString());
            last->SetStimDevice(0);
            last->SetPatternIndex(StimPatternIndex(Code));
            last->HalfHeight = 120;
            last->Distance = 1000;
            EXPECT_TRUE(record.AssignStepToGroup(record.GetStepCount(), 1));
        }
        record.SetCurrentStep(record.GetStepCount());
        return *last;
    }

    // The page on the record, filled from the current step; the marks cleared after filling.
    TScreenStimPage &Page()
    {
        if (!m_page) {
            m_page = std::make_unique<TScreenStimPage>();
            m_page->SetRecord(&Record());
            m_page->OnChanged = [this] { m_changed = true; };
            m_page->LoadIntensityModes();
        }
        return *m_page;
    }
    TScreenStimPage &Filled()
    {
        Page().ShowPatternStep();
        ClearMarks();
        return *m_page;
    }
    void ClearMarks()
    {
        m_changed = false;
        Record().Modified = false;
    }
    bool Changed() const { return m_changed; }
    bool Modified() { return Record().Modified; }

    TTestSet &Step() { return *Record().GetCurrentStep(); }
    TTestSet &Master() { return *Record().GetMasterStep(); }

    TRecordingResponder m_boxes;

private:
    QTemporaryDir m_dir;
    TGeneralData m_savedData;
    TStimReport m_savedReport;
    TStimDevs m_devices;
    std::optional<TScopedConfigIni> m_sysIni;
    std::unique_ptr<TPortData> m_record;
    std::unique_ptr<TScreenStimPage> m_page;
    bool m_changed = false;
};
