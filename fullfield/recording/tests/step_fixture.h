#pragma once

#include "common/config/general_data.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/program_names.h"
#include "fullfield/model/step/test_set.h"
#include "platform/testkit/qstring_printer.h"

#include <gtest/gtest.h>

#include <memory>

// A record of six channels without ini files or A/D hardware, whose steps take their stimulus
// code directly. The configuration and the program tables come back after the test.
class StepFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_saved = GeneralData();
        TGeneralData &data = GeneralData();
        data.ProgIni = nullptr;
        data.SysIni = nullptr;
        data.ChannelCount = 6;
        data.AduKind = TAduKind::Simulation;
        ProgramNameTables().RestoreBuiltIns();
        m_record = std::make_unique<TPortData>();
    }

    void TearDown() override
    {
        m_record.reset();
        GeneralData() = m_saved;
        ProgramNameTables().RestoreBuiltIns();
    }

    TPortData &Record() { return *m_record; }

    TTestSet &NewStep(int Code)
    {
        TTestSet &step = *m_record->AddStep(QString());
        step.SetStimCode(uint8_t(Code));
        return step;
    }

private:
    TGeneralData m_saved;
    std::unique_ptr<TPortData> m_record;
};
