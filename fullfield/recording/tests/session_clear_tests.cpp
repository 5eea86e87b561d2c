// Delete and the electrical stimulator's current keys on the session alone: which averages go,
// what the window is told, and when a changed current is programmed.

#include "common/config/general_data.h"
#include "devices/stimulus/stim_sep.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/step_codes.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/session/port_session.h"
#include "fullfield/recording/tests/vantrel_fixture.h"
#include "platform/testkit/qstring_printer.h"
#include "platform/ui/message_dialogs.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Drives a session without a window and checks what clearing a step and changing the stimulator's
// current do to the averages, the record and the signals sent. The fixture turns the clearing
// signals into words appended to one string, so a test compares both which signals came and in
// what order. Each test first builds a record with a single averaged step, then acts on the
// session and reads the step, the string and the label.
constexpr int kExternalCode = 40;

class SessionClearTest : public VantrelFixture
{
protected:
    void SetUp() override
    {
        VantrelFixture::SetUp();
        LayOutBase(SysIni());
        Start();
        m_session = std::make_unique<TPortSession>();
        m_session->CreateRecord();
        m_session->SetRunState(rsIdle);
        QObject::connect(m_session.get(), &TPortSession::CycleCleared, [this] { m_shown += QStringLiteral("cycle "); });
        QObject::connect(m_session.get(), &TPortSession::StepCleared, [this](bool Analysis) {
            m_shown += Analysis ? QStringLiteral("step+analysis ") : QStringLiteral("step ");
        });
        QObject::connect(m_session.get(), &TPortSession::SEPCurrentShown,
                         [this](const QString &Label, const QString &Caption) {
                             m_label = Label;
                             m_caption = Caption;
                         });
    }

    void TearDown() override
    {
        // The session goes before the base fixture is taken down; as a member it would otherwise
        // live until the destructor, after the base's clean-up.
        m_session.reset();
        VantrelFixture::TearDown();
    }

    // One step of the code with a sweep averaged on channel 1, its averages repeated in cycles or not.
    TTestSet &StepWithAverages(int Code, bool Repeated)
    {
        TPortData &record = *m_session->Record();
        // The record is emptied first, so repeated calls from a table of cases each start with one
        // step; the returned reference is good only until the next call replaces that step.
        record.ClearSteps();
        TTestSet &step = *record.AddStep(QString());
        step.SetStimCode(Code);
        step.SetPlotTime(0.25f);
        step.SetStimRate(2);
        if (Repeated) step.AvgMode = StepAvgMode::Repeat;
        record.SetCurrentStep(1);
        // AddSweep gets a bare pointer with no length, so the buffer takes its size from the
        // step's own sample count.
        const std::vector<float> sweep(size_t(step.SampleCount()), 1e-6f);
        step.AddSweep(1, sweep.data());
        record.UpdateEmptyFlag();
        EXPECT_TRUE(step.HasAverages());
        EXPECT_FALSE(record.Empty);
        return step;
    }

    // A 5 mA stimulator step at 2000 uA in steps of 100 uA, its label shown.
    TTestSet &SEPStep()
    {
        TTestSet &step = StepWithAverages(StepCode::SEP5, false);
        TZQStimSEP &sep = step.SEP5();
        sep.Enbl1 = true;
        sep.MaxCurr = 5000;
        sep.Current = 2000;
        sep.CurrDelta = 100;
        // The session's nominal value starts equal to the step's, so a later difference shows
        // whether a key press was programmed.
        m_session->FSEPNominal = 2000;
        m_session->Hooks.SEPLabelVisible = [] { return true; };
        return step;
    }

    std::unique_ptr<TPortSession> m_session;
    QString m_shown;
    QString m_label;
    QString m_caption;
};

TEST_F(SessionClearTest, DeleteClearsTheStepOrItsCycleAsAskedAndTellsTheWindow)
{
    struct TCase
    {
        const char *Name;
        bool Repeated;
        bool Ask;
        const char *Question;
        int Answer;
        bool AveragesLeft;
        const char *Shown;
    };
    // For a repeated step, the key clears the cycle and then the step, while mrAll to the button's
    // question reports the step alone. mrNo leaves averages and signals untouched.
    const TCase cases[] = {
        {"a key on a step", false, false, nullptr, 0, false, "step+analysis "},
        {"a key on a repeated step", true, false, nullptr, 0, false, "cycle step+analysis "},
        {"the button, answered yes", false, true, "Do you want do clear test data of this step?", mrYes, false,
         "step+analysis "},
        {"the button, answered no", false, true, "Do you want do clear test data of this step?", mrNo, true, ""},
        {"the button on a repeated step, all cycles", true, true, "Current cycle=Yes", mrAll, false, "step+analysis "},
        {"the button on a repeated step, aborted", true, true, "Current cycle=Yes", mrNo, true, ""},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TTestSet &step = StepWithAverages(kExternalCode, c.Repeated);
        // The answer is laid down before the call, since ClearStep asks and acts on it before
        // returning.
        if (c.Question) Answer(QString::fromLatin1(c.Question), c.Answer);
        m_shown.clear();
        // Boxes from an earlier case would spoil the count below.
        ClearBoxes();
        m_session->ClearStep(c.Ask);
        EXPECT_EQ(step.HasAverages(), c.AveragesLeft);
        EXPECT_EQ(m_shown, QString::fromLatin1(c.Shown));
        EXPECT_EQ(Boxes().size(), c.Question ? 1 : 0) << Boxes().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(m_session->Record()->Empty, !c.AveragesLeft);
    }
}

TEST_F(SessionClearTest, CurrentKeysStepTheCurrentAndShowIt)
{
    TTestSet &step = SEPStep();
    m_session->ChangeSEPCurrent(1);
    EXPECT_EQ(step.SEP5().Current, 2100);
    EXPECT_EQ(m_label, QStringLiteral("F5/F6: change current, Curr: 2100uA"));
    EXPECT_TRUE(m_caption.startsWith(QStringLiteral("SEP5 "))) << m_caption.toStdString();
    // Only the direction of the argument shows here: -5 takes 2100 down by one CurrDelta to 2000,
    // not by five to 1600.
    m_session->ChangeSEPCurrent(-5);
    EXPECT_EQ(step.SEP5().Current, 2000);
    // Without a controller nothing is programmed and the averages stay.
    EXPECT_TRUE(step.HasAverages());
    EXPECT_EQ(m_shown, QString());

    // The label hidden (another step's page): the keys do nothing.
    m_session->Hooks.SEPLabelVisible = [] { return false; };
    m_session->ChangeSEPCurrent(1);
    EXPECT_EQ(step.SEP5().Current, 2000);
}

TEST_F(SessionClearTest, AChangedCurrentIsProgrammedAtRestAndStartsTheAveragesAnew)
{
    // The controller is what makes the session program the current, so it must exist before the
    // key is pressed.
    m_session->CreateDevCtrl();
    TTestSet &step = SEPStep();
    m_session->FSkipCount = 0;
    m_session->ChangeSEPCurrent(1);
    EXPECT_EQ(m_session->FSEPNominal, 2100);
    EXPECT_EQ(m_session->FSEPActual, 999999);
    EXPECT_FALSE(step.HasAverages());
    EXPECT_EQ(m_shown, QStringLiteral("step "));
    EXPECT_EQ(m_session->FSkipCount, 1);

    // The biosignal runs: the new current waits, the averages stay.
    const std::vector<float> sweep(size_t(step.SampleCount()), 1e-6f);
    // The first press dropped the averages, so a new sweep is needed to see that the second one
    // keeps them.
    step.AddSweep(1, sweep.data());
    m_shown.clear();
    m_session->FBioMode = true;
    m_session->ChangeSEPCurrent(1);
    EXPECT_EQ(step.SEP5().Current, 2200);
    EXPECT_EQ(m_session->FSEPNominal, 2100);
    EXPECT_TRUE(step.HasAverages());
    EXPECT_EQ(m_shown, QString());
    m_session->FBioMode = false;
}

} // namespace
