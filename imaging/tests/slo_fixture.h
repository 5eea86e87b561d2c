#pragma once

#include "imaging/slo/sim/zivizud_sim_control.h"
#include "imaging/slo/zivizud.h"

#include "common/log/log_levels.h"
#include "devices/testkit/devices_fixture.h"

#include <QDir>

// The system configuration pointing the scanning-laser link at the simulated device, the
// imaging log on, and no link left over from another test.
class SloFixture : public DevicesFixture
{
protected:
    void SetUp() override
    {
        DevicesFixture::SetUp();
        FreeZIVIzud();
        SetLogMask(kLogVideo);
        UseLibrary(QStringLiteral(ZIVIZUD_SIM));
    }

    void TearDown() override
    {
        if (TZIVIzud *link = ZIVIzud()) {
            // The handlers of a test refer to its locals, gone by now.
            link->OnLog = nullptr;
            link->SetOnNewImage({});
            link->SetTargetGraphic(nullptr);
            if (const auto control = Control(*link)) control(zscReset, 0, 0, 0);
        }
        FreeZIVIzud();
        DevicesFixture::TearDown();
    }

    void UseLibrary(const QString &Path)
    {
        SysIni().WriteString(QStringLiteral("Libraries"), QLatin1String(kZIVIzudLibraryKey), Path);
    }

    static TZIVIzudSimControl Control(const TZIVIzud &Link)
    {
        return reinterpret_cast<TZIVIzudSimControl>(Link.LibrarySymbol(kZIVIzudSimControlEntry));
    }
};
