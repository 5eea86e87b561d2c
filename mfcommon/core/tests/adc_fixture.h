#pragma once

// A TAdc on a fake PCI board installed through the board factory, the registry store and the
// configuration in the test's folder, the log of the acquisition level in memory.

#include "devices/adc/ctrl/adc_drivers.h"
#include "devices/testkit/clocked_pci_board.h"
#include "devices/testkit/devices_fixture.h"
#include "devices/testkit/fake_adc_drivers.h"
#include "mfcommon/core/hardware/adc_kpc.h"
#include "platform/testkit/env_guard.h"
#include "platform/testkit/qstring_printer.h"

#include <memory>
#include <optional>
#include <vector>

class AdcFixture : public DevicesFixture
{
protected:
    void SetUp() override
    {
        DevicesFixture::SetUp();
        SetLogMask(kLogADU);
        m_registry.emplace(Dir());
    }

    void TearDown() override
    {
        m_factories.reset();
        m_registry.reset();
        DevicesFixture::TearDown();
    }

    // A TAdc whose board is a TBoard; Board() is that board while the TAdc lives.
    template <typename TBoard = TFakePciBoard> std::unique_ptr<TAdc> MakeAdc(TBoard **Made = nullptr)
    {
        m_factories.reset();
        m_factories.emplace(
            [this, Made](QObject *) {
                auto board = std::make_unique<TBoard>();
                m_board = board.get();
                if (Made) *Made = board.get();
                return board;
            },
            nullptr);
        auto adc = std::make_unique<TAdc>();
        adc->SetSeedSource([] { return 12345u; });
        return adc;
    }

    // A TAdc on an opened fake board.
    std::unique_ptr<TAdc> OpenedAdc()
    {
        auto adc = MakeAdc();
        EXPECT_TRUE(adc->OpenHardware()) << adc->StatusText().toStdString();
        return adc;
    }

    TFakePciBoard &Board() { return *m_board; }

    // All samples the ring of Channel (1..6) holds.
    static std::vector<uint16_t> Drain(TAdc &Adc, int Channel)
    {
        std::vector<uint16_t> out(TAdc::RingCapacity);
        out.resize(size_t(Adc.ReadSamples(Channel, out.data(), int(out.size()))));
        return out;
    }

private:
    std::optional<TScopedRegistryDir> m_registry;
    std::optional<TScopedAdcFactories> m_factories;
    TFakePciBoard *m_board = nullptr;
};
