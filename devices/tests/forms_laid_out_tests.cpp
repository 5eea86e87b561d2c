/*
 * Shows the device forms and checks that their contents fill the window at its own size and at a
 * larger one. The fixture keeps a controller and a scoped clock alive for the forms that need
 * them. Plain forms go straight to Check, while the impedance page is first brought to a state
 * with a measured value.
 */
#include "devices/tests/ampl_gui_fixture.h"

#include "common/ini/ext_inifile.h"
#include "common/testkit/laid_out.h"
#include "devices/adc/ctrl/dev_ctrl.h"
#include "devices/amplifier/ampl_setup_form.h"
#include "devices/pattern/intens_dlg_form.h"
#include "devices/pattern/stim_colors_form.h"
#include "devices/spot/free_spot_form.h"
#include "devices/stimulus/control_frame_form.h"
#include "devices/stimulus/stim_sep.h"
#include "devices/stimulus/zq_control_data.h"
#include "platform/clock/clock.h"
#include "platform/testkit/stepping_clock.h"

#include <QApplication>
#include <QLabel>
#include <QMetaObject>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// The forms of the devices as a user meets them, each at its own size and a larger one.
class DeviceFormsLaidOut : public AmplGuiTest
{
protected:
    void SetUp() override
    {
        AmplGuiTest::SetUp();
        m_ctrl = std::make_unique<TDevCtrl>();
        m_ctrl->InitHardware();
    }
    void TearDown() override
    {
        // The form was given a plain pointer to the controller, so it has to go first.
        m_form.reset();
        m_ctrl.reset();
        AmplGuiTest::TearDown();
    }

    static void Check(QWidget &Form)
    {
        SCOPED_TRACE(Form.objectName().toStdString());
        Form.show();
        // What the form does when it is first shown (fitting a text, a page) comes first.
        for (int i = 0; i < 4; ++i)
            QApplication::processEvents();
        // Read after the events above, since fitting may still change the size.
        const QSize own = Form.size();
        ExpectLaidOut(Form, {{own, own + QSize(300, 200)}});
    }

    // The impedance page with a value measured, so that its marker shows.
    void CheckImpedancePage(int AmplType, bool ConfigMode)
    {
        SCOPED_TRACE(testing::Message() << "amplifier type " << AmplType << ", threshold panel " << ConfigMode);
        // Both settings are in place before MakeForm, so the form is built under them.
        GeneralData().AmplType = AmplType;
        SysIni().WriteBool(QStringLiteral("Controls"), QStringLiteral("ConfigMode"), ConfigMode);
        m_form = MakeForm(m_ctrl.get(), AmplMaxChannels, false, 0xFF);
        m_form->ImpedanceMode = true;
        m_form->show();
        // The timer is stopped and its slot called by name, so that the restart happens here and
        // not at some later moment.
        m_form->tmRestart->stop();
        ASSERT_TRUE(QMetaObject::invokeMethod(m_form.get(), "tmRestartTimer"));
        m_ctrl->Simulation().TimerTick();
        // A hidden marker would leave the layout check without the part it is meant to cover.
        ASSERT_FALSE(m_form->lbCurrent->isHidden());
        Check(*m_form);
        m_form.reset();
    }

    // Declared ahead of the scope that refers to it, and of the controller and form, so that it is
    // destroyed after them.
    TSteppingClock m_clock{25};
    TScopedClock m_scopedClock{m_clock};
    std::unique_ptr<TDevCtrl> m_ctrl;
    std::unique_ptr<TfmAmplGui> m_form;
};

TEST_F(DeviceFormsLaidOut, EveryFormFillsItsWindow)
{
    // The third factory refers to this amplifier, which therefore has to outlive the loop.
    TAmplCtrl2 amplifier;
    const std::function<std::unique_ptr<QWidget>()> factories[] = {
        [this] { return MakeForm(nullptr, AmplMaxChannels); },
        [this] { return MakeForm(m_ctrl.get(), 2, true); },
        [&] { return std::make_unique<TfmAmplSetup>(amplifier, false); },
        [] { return std::make_unique<TfmIntensDlg>(); },
        [] { return std::make_unique<TfmStimColors>(); },
        [] { return std::make_unique<TfrFreeSpot>(); },
    };
    for (const auto &make : factories) {
        const std::unique_ptr<QWidget> form = make();
        Check(*form);
    }
}

TEST_F(DeviceFormsLaidOut, TheImpedancePageFillsItsWindow)
{
    // Two amplifier types, with and without the threshold panel: four pages.
    for (int type : {0, 1})
        for (bool config : {false, true})
            CheckImpedancePage(type, config);
}

TEST_F(DeviceFormsLaidOut, AStimulatorFrameKeepsItsPlaceOnItsSheet)
{
    TZQStimSEP5 sep;
    QWidget sheet;
    sheet.setObjectName(QStringLiteral("tsSheet"));
    PlaceControlFrame(sep, &sheet, 8, 16);
    ASSERT_TRUE(sep.Frame());
    EXPECT_EQ(sep.Frame()->pos(), QPoint(8, 16));
    // The hint plus the offset of 8 and 16 is the smallest sheet that holds the whole frame.
    sheet.resize(sep.Frame()->sizeHint() + QSize(8, 16));
    ExpectLaidOut(sheet, {{sheet.size(), sheet.size() + QSize(200, 100)}});
    // Resizing the sheet must not have moved the frame.
    EXPECT_EQ(sep.Frame()->pos(), QPoint(8, 16));
}

} // namespace
