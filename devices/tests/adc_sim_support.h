#pragma once

#include "common/config/general_data.h"

#include <gtest/gtest.h>

// Without a system configuration the conversions use 409.6 counts per volt and its exact
// inverse, so counts survive the way through volts unchanged.
class AdcSimFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_saved = GeneralData();
        GeneralData().SysIni = nullptr;
        GeneralData().ProgIni = nullptr;
    }
    void TearDown() override { GeneralData() = m_saved; }

    static constexpr float kVoltsPerCount = 0.00244140625f;

private:
    TGeneralData m_saved;
};
