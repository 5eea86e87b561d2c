#pragma once

#include "devices/adc/ctrl/dev_ctrl.h"
#include "devices/testkit/devices_fixture.h"
#include "devices/testkit/fake_adc_drivers.h"

#include "common/config/general_data.h"
#include "common/log/log_levels.h"
#include "platform/clock/clock.h"

#include <QList>

#include <algorithm>
#include <memory>

constexpr int kLogDev = kLogADU | kLogDevice | kLogDevDetails | kLogCDT | kLogAep;

class DevCtrlTest : public DevicesFixture
{
protected:
    void SetUp() override
    {
        DevicesFixture::SetUp();
        SetLogMask(kLogDev);
    }

    // A controller on the PCI board with the given connector board; the fake board answers.
    std::unique_ptr<TDevCtrl> WithBoard(TConnectorBoard ConnectorBoard)
    {
        GeneralData().AduKind = TAduKind::PciBoard;
        GeneralData().ConnectorBoard = ConnectorBoard;
        m_factories.reset(); // its previous factories come back first
        m_board = nullptr;
        m_factories = std::make_unique<TScopedAdcFactories>(
            [this](QObject *) {
                auto board = std::make_unique<TFakePciBoard>();
                m_board = board.get();
                return board;
            },
            nullptr);
        auto ctrl = std::make_unique<TDevCtrl>();
        ctrl->InitHardware();
        m_board->Writes.clear();
        return ctrl;
    }

    // A controller on the USB data logger; the fake logger answers.
    std::unique_ptr<TDevCtrl> WithLogger()
    {
        GeneralData().AduKind = TAduKind::UsbLogger;
        m_factories.reset();
        m_logger = nullptr;
        m_factories = std::make_unique<TScopedAdcFactories>(nullptr, [this](QObject *) {
            auto logger = std::make_unique<TFakeUsbLogger>();
            m_logger = logger.get();
            return logger;
        });
        auto ctrl = std::make_unique<TDevCtrl>();
        ctrl->InitHardware();
        m_logger->TriggerWords.clear();
        m_logger->Stims.clear();
        m_logger->StimResets = 0;
        return ctrl;
    }

    // The data values of the KB40-D bus writes of one register: address 0, data, register
    // OR 0x10, address 0.
    static QList<TFakePciBoard::TWrite> BusD(int Register, int Value)
    {
        return {{0, 0, false}, {1, Value, false}, {0, Register | 0x10, false}, {0, 0, false}};
    }

    TFakePciBoard *m_board = nullptr;
    TFakeUsbLogger *m_logger = nullptr;
    std::unique_ptr<TScopedAdcFactories> m_factories;
};
