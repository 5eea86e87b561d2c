#pragma once

// The acquisition window with the board simulated and its amplifier writes recorded: the A/D
// object gets a PCI board of the test's own, through which the amplifier control shifts out
// one image per two-channel module; a second amplifier control on the same tables tells what
// the images of given settings are.

#include "perimetry/tests/measure_fixture.h"

#include "common/dialogs/program_start.h"
#include "common/testkit/click_visible.h"
#include "devices/adc/ctrl/adc_drivers.h"
#include "devices/testkit/fake_adc_drivers.h"
#include "mfcommon/core/hardware/adc_kpc.h"
#include "mfcommon/core/hardware/mf_ampl_ctrl.h"

#include <QApplication>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <array>

namespace measuretest {

using TImage = std::array<uint8_t, 8>;

// The settings of one channel as the amplifier takes them.
struct TAmplSetting
{
    float VMax = 2e-5f;
    float FLow = 5;
    float FHigh = 100;
    bool On = false;
};
using TAmplSettings = std::array<TAmplSetting, 6>;

class MeasureAmplFixture : public MeasureFixture
{
protected:
    static constexpr int kModules = 3;

    void SetUp() override
    {
        MeasureFixture::SetUp();
        m_factories.emplace(
            [this](QObject *) {
                auto board = std::make_unique<TFakePciBoard>();
                m_boards << board.get();
                return board;
            },
            nullptr);
    }

    void TearDown() override
    {
        MeasureFixture::TearDown();
        m_factories.reset();
    }

    // The window and its board; its clock ticks only when the test says so.
    void OpenWindow()
    {
        m_boards.clear();
        Open();
        ASSERT_FALSE(ApplicationTerminated());
        ASSERT_FALSE(m_boards.isEmpty());
        m_board = m_boards.first();
        Window->MClock->stop();
    }

    void Show()
    {
        Window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
        QApplication::setActiveWindow(Window.get());
    }

    // Clicks the tab of Page.
    void Enter(QWidget *Page)
    {
        QTabBar *bar = Window->pcSettings->tabBar();
        const int index = Window->pcSettings->indexOf(Page);
        ASSERT_GE(index, 0);
        ASSERT_TRUE(ClickVisible(bar, bar->tabRect(index).center()));
        ASSERT_EQ(Window->pcSettings->currentWidget(), Page);
    }

    // The images written since the last call, the last programming's ones.
    QList<TImage> TakeImages()
    {
        QList<TImage> images = m_board->AmplifierImages;
        m_board->AmplifierImages.clear();
        m_board->Amplifiers.clear();
        return images;
    }
    QList<TImage> LastProgramming()
    {
        const QList<TImage> images = TakeImages();
        return images.size() >= kModules ? images.mid(images.size() - kModules) : images;
    }

    // What an amplifier on the same tables writes for Settings, or for the impedance test of
    // Channel's active or reference electrode when Channel is given.
    QList<TImage> ImagesOf(const TAmplSettings &Settings, int Channel = 0, bool Reference = false)
    {
        TAdc adc;
        TFakePciBoard *board = m_boards.last();
        mfcore::TAmplCtrl ampl;
        ampl.SetModuleKind(GeneralData().AmplType == 1);
        ampl.Init(QStringLiteral("C:\\siro"), GetAppDir() + QStringLiteral("AmplCtrl.ini"), 6, &adc);
        board->AmplifierImages.clear();
        if (Channel > 0) {
            ampl.ProgramImpedance(Channel, Reference);
        } else {
            for (int n = 1; n <= 6; ++n) {
                const TAmplSetting &s = Settings[size_t(n - 1)];
                ampl.SetVMax(n, ampl.FindRangeIndex(s.VMax));
                ampl.SetFLow(n, ampl.HighPassIndex(s.FLow));
                ampl.SetFHigh(n, ampl.LowPassIndex(s.FHigh));
                ampl.SetChannelFlag(n, s.On ? 1 : 0);
            }
            ampl.Program();
        }
        const QList<TImage> images = board->AmplifierImages;
        m_boards.removeLast();
        return images;
    }

    // The settings a fresh VEP mode starts with: channels 1 to 4 on, 10 uV (the amplifier's
    // 20 uV), 5 to 100 Hz.
    static TAmplSettings VepDefaults()
    {
        TAmplSettings settings;
        for (int n = 1; n <= 4; ++n)
            settings[size_t(n - 1)].On = true;
        return settings;
    }

    const perimetry::TfmMeasure::TChannelRow &Row(int Channel) const { return Window->ChannelRows().at(Channel - 1); }
    const TAmplChanRec &Record(int Channel) const { return Window->GetRawData().GetChannelRecord(Channel); }
    QString Prog(const QString &Section, const QString &Key) { return ProgIni().ReadString(Section, Key, "<none>"); }

    TFakePciBoard *m_board = nullptr;

private:
    QList<TFakePciBoard *> m_boards;
    std::optional<TScopedAdcFactories> m_factories;
};

} // namespace measuretest
