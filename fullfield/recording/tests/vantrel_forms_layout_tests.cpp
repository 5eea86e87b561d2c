// Every window, page and dialog of the full-field program that opens without devices, on the
// record and controller of the running program, checked as a user sees it at both screen sizes.

#include "common/testkit/laid_out.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/editor/params_form.h"
#include "fullfield/recording/hexagon/sel_hexagon_form.h"
#include "fullfield/recording/maintenance/ini_edit_form.h"
#include "fullfield/recording/print/print_query_form.h"
#include "fullfield/recording/spectrum/spectrum_form.h"
#include "fullfield/recording/tests/vantrel_fixture.h"
#include "fullfield/recording/trigger/meas_trg_form.h"
#include "records/print/preview_form.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

class VantrelForms : public VantrelFixture
{
public:
    using VantrelFixture::Main;
    using VantrelFixture::Port;

protected:
    void SetUp() override
    {
        VantrelFixture::SetUp();
        LayOutBase(SysIni(QStringLiteral("[Basics]\nStimulatorPC=0\n")));
        Launch();
    }

    void TearDown() override
    {
        // The newest first: a dialog goes before the forms it was given.
        while (!m_owned.empty())
            m_owned.pop_back();
        VantrelFixture::TearDown();
    }

public:
    // A form the test made; it goes before the program does.
    template <class T> T &Own(std::unique_ptr<T> Form)
    {
        T &form = *Form;
        m_owned.push_back(std::move(Form));
        return form;
    }

    static void ShowEveryTab(QTabWidget &Tabs)
    {
        for (int i = 0; i < Tabs.count(); ++i)
            Tabs.setTabVisible(i, true);
    }

    // The program editor on the program's record, its current step on stimulus Code, so that
    // the editor shows that stimulus page.
    QWidget &Editor(int Code)
    {
        Port().Record()->GetCurrentStep()->SetStimCode(uint8_t(Code));
        auto &form = Own(std::make_unique<TfmParams>(&Port()));
        form.FRecord = Port().Record();
        form.FDevCtrl = Port().DevCtrl();
        form.FShowProgramButton = true;
        return form;
    }

    // Every page and sheet of the main window, also those that a program, an option or the
    // images open.
    QWidget &MainWindow()
    {
        for (QTabWidget *tabs : {Child<QTabWidget>(Port(), "pcPort"), Child<QTabWidget>(Port(), "pcCtrls"),
                                 Child<QTabWidget>(Port(), "pcTabs")})
            ShowEveryTab(*tabs);
        return Port();
    }

    QWidget &Spectrum()
    {
        auto &holder = Own(std::make_unique<QWidget>());
        auto *selector = new QButtonGroup(&holder);
        selector->addButton(new QRadioButton(QStringLiteral("1"), &holder), 0);
        selector->button(0)->setChecked(true);
        auto &form = Own(std::make_unique<TfmSpec>(&Port()));
        form.SetRecord(Port().Record(), selector);
        return form;
    }

    QWidget &PrintDialog(bool PreviewOnly)
    {
        auto &preview = Own(std::make_unique<TfmPreview>());
        auto &form = Own(std::make_unique<TfmPrintQuery>(*Port().Record(), &Port(), preview));
        if (!PreviewOnly) return form;
        return preview;
    }

private:
    std::vector<std::unique_ptr<QObject>> m_owned;
};

struct TFormCase
{
    const char *Name;
    std::function<QWidget &(VantrelForms &)> Open;
};

} // namespace

TEST_F(VantrelForms, EveryWindowPageAndDialogIsLaidOutAtBothScreenSizes)
{
    const TFormCase cases[] = {
        {"start-up window", [](VantrelForms &F) -> QWidget & { return F.Main(); }},
        {"main window", [](VantrelForms &F) -> QWidget & { return F.MainWindow(); }},
        // A monitor pattern, Ganzfeld, G380, infant flash unit, external, portable pattern,
        // acoustic, electrical stimulus and flash goggles.
        {"program editor, screen stimulus", [](VantrelForms &F) -> QWidget & { return F.Editor(1); }},
        {"program editor, Ganzfeld", [](VantrelForms &F) -> QWidget & { return F.Editor(20); }},
        {"program editor, G380", [](VantrelForms &F) -> QWidget & { return F.Editor(26); }},
        {"program editor, Nidlux", [](VantrelForms &F) -> QWidget & { return F.Editor(27); }},
        {"program editor, external", [](VantrelForms &F) -> QWidget & { return F.Editor(42); }},
        {"program editor, pattern HH", [](VantrelForms &F) -> QWidget & { return F.Editor(46); }},
        {"program editor, AEP", [](VantrelForms &F) -> QWidget & { return F.Editor(51); }},
        {"program editor, SEP", [](VantrelForms &F) -> QWidget & { return F.Editor(60); }},
        {"program editor, flash", [](VantrelForms &F) -> QWidget & { return F.Editor(10); }},
        {"spectrum window", [](VantrelForms &F) -> QWidget & { return F.Spectrum(); }},
        {"print dialog", [](VantrelForms &F) -> QWidget & { return F.PrintDialog(false); }},
        {"print preview", [](VantrelForms &F) -> QWidget & { return F.PrintDialog(true); }},
        {"trigger-rate window",
         [](VantrelForms &F) -> QWidget & {
             return F.Own(
                 std::make_unique<TfmMeasTrg>(*F.Port().DevCtrl(), F.Port().Record()->GetCurrentStep(), &F.Port()));
         }},
        {"hexagon selection",
         [](VantrelForms &F) -> QWidget & { return F.Own(std::make_unique<TfmSelHexagon>(&F.Port())); }},
        {"ini editor", [](VantrelForms &F) -> QWidget & { return F.Own(std::make_unique<TfmIniEdit>(&F.Port())); }},
    };
    for (const TFormCase &c : cases) {
        SCOPED_TRACE(c.Name);
        QWidget &form = c.Open(*this);
        ExpectLaidOut(form);
        form.hide();
    }
}
