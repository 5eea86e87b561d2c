#pragma once

#include "common/config/general_data.h"
#include "common/files/path_names.h"
#include "common/log/log_levels.h"
#include "devices/amplifier/ampl_gui_form.h"
#include "devices/testkit/devices_fixture.h"

#include <QFileInfo>

#include <memory>

// The amplifier control form over the configuration of the tests: four channels, the tunable
// board (type 0) on an A/D range of 5 V, the base folder in the test folder, 1 mV per A/D count
// and the simulation. Each test sets what differs before it makes the form.
class AmplGuiTest : public DevicesFixture
{
protected:
    void SetUp() override
    {
        DevicesFixture::SetUp();
        TGeneralData &g = GeneralData();
        g.BasePath = Dir();
        g.AduRange = 5;
        g.AduScale = 0.001f;
        g.ChannelCount = 4;
        g.AmplType = 0;
        g.AduKind = TAduKind::Simulation;
        SetLogMask(kLogADU | kLogCDT | kLogWorkflow);
    }

    // The defaults' section: the name of the running executable.
    static QString Section() { return QFileInfo(GetModulePath()).fileName(); }
    QString AmplIni() const { return Dir() + QStringLiteral("/amplctrl.ini"); }

    std::unique_ptr<TfmAmplGui> MakeForm(TDevCtrl *Ctrl, int Rows, bool Lock = false, int Forced = 1)
    {
        auto form = std::make_unique<TfmAmplGui>();
        form->Setup(QString(), Ctrl, Lock, Forced, Rows);
        return form;
    }
};
