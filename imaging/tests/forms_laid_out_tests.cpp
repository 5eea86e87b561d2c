/*
 * Shows each imaging form and checks its layout at two window sizes. A list of factories builds
 * the forms one by one, some of them in several states, and the loop shows each, lets pending
 * events run and hands it to the layout check.
 */
#include "imaging/tests/imaging_fixture.h"

#include "common/ini/ext_inifile.h"
#include "common/testkit/laid_out.h"
#include "imaging/fundus/hra2_form.h"
#include "imaging/fundus/vc_img_form.h"
#include "imaging/pupil/mpupils_form.h"
#include "imaging/takeover/img_take_form.h"

#include <QApplication>

#include <functional>
#include <memory>

namespace {

// The imaging frames and dialogs as a user meets them, each at its own size and a larger one.
class ImagingFormsLaidOut : public ImagingFixture
{
protected:
    void SetUp() override
    {
        // A failed ASSERT inside a called function leaves just that function. The wrapper stops
        // this SetUp too, so nothing goes on with a half-built fixture.
        ASSERT_NO_FATAL_FAILURE(ImagingFixture::SetUp());
        ASSERT_NO_FATAL_FAILURE(Open());
        m_sysIni->WriteString(QStringLiteral("Visucam"), QStringLiteral("XchgDir"), Xchg);
    }
};

TEST_F(ImagingFormsLaidOut, EveryFormFillsItsWindow)
{
    const QString patient = QStringLiteral("Smith, Anna");
    // Factories rather than finished forms: each form is built in its own turn and destroyed
    // before the next one, so no two exist side by side.
    const std::function<std::unique_ptr<QWidget>()> factories[] = {
        [&] {
            auto frame = std::make_unique<TfrHRA2>(*dm);
            frame->Setup(3, patient, false, false, QStringLiteral("R"));
            return frame;
        },
        [&] {
            auto frame = std::make_unique<TfrHRA2>(*dm);
            frame->Setup(3, patient, true, false, QStringLiteral("R"));
            // The second HRA2 entry covers the large picture with the controls panel open, a
            // different arrangement from the first.
            frame->btnShowControls->click();
            return frame;
        },
        [&] {
            auto frame = std::make_unique<TfrVCImg>(*dm);
            frame->Setup(3, patient, false, QStringLiteral("R"));
            return frame;
        },
        [] { return std::make_unique<TfmMPupils>(); },
        [this] { return std::make_unique<TfmImgTake>(*dm); },
    };
    for (const auto &make : factories) {
        const std::unique_ptr<QWidget> form = make();
        SCOPED_TRACE(form->objectName().toStdString());
        form->show();
        // What the form does when it is first shown (fitting a text, a page) comes first.
        for (int i = 0; i < 4; ++i)
            QApplication::processEvents();
        // Taken after the events have run, since a form may still change its size while it is
        // first shown.
        const QSize own = form->size();
        ExpectLaidOut(*form, {{own, own + QSize(300, 200)}});
    }
}

} // namespace
