#include "mfcommon/windows/startup/tests/mosquel_fixture.h"
#include "platform/testkit/qstring_printer.h"
#include "platform/testkit/wait_until.h"

#include <QDialog>
#include <QMetaObject>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace mfwindows;

namespace {

class MosquelEndToEnd : public MosquelFixture
{
protected:
    void SetUp() override
    {
        MosquelFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(StartPeer());
    }
};

} // namespace

// The program greets our stimulation computer, shows the analysis window, hides the start-up
// window on its next tick and asks with the start selector; later the start-up window is the
// About box with its Close button, and quitting asks first.
TEST_F(MosquelEndToEnd, GreetsTheStimulationComputerAndOffersTheStartSelector)
{
    bool closeShown = false;
    FormAnswer = [&closeShown](QDialog &Dialog) {
        if (Dialog.objectName() == QLatin1String("fmMain")) {
            const auto *close = Dialog.findChild<QPushButton *>(QStringLiteral("btnOk"));
            closeShown = close && !close->isHidden() && close->text() == QLatin1String("Close");
            return int(QDialog::Accepted);
        }
        // The start selector: no choice yet.
        return int(QDialog::Rejected);
    };
    Launch();
    ASSERT_FALSE(m_program->Terminated()) << Boxes().join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(m_program->Measure());
    EXPECT_TRUE(m_program->Measure()->StimAlive());
    EXPECT_EQ(m_program->Measure()->Host(), m_program->Analysis());
    TfmAnalysis &analysis = *m_program->Analysis();
    EXPECT_TRUE(analysis.isVisible());
    EXPECT_TRUE(Main().Ready());
    EXPECT_TRUE(Main().isVisible());
    EXPECT_EQ(BoxesBesideTheGreeting(), QStringList());

    ASSERT_TRUE(QMetaObject::invokeMethod(&Main(), "TimerTimer", Qt::DirectConnection));
    EXPECT_FALSE(Main().isVisible());
    EXPECT_FALSE(Main().btnOk->isHidden());

    // The analysis window's tick opens the start selector once the window shows no check.
    EXPECT_TRUE(WaitUntil([this] { return Forms().contains(QStringLiteral("fmDecide")); }, 10000))
        << Forms().join(QLatin1Char('|')).toStdString();

    analysis.AboutClick(nullptr);
    EXPECT_TRUE(Forms().contains(QStringLiteral("fmMain")));
    EXPECT_TRUE(closeShown);
}

TEST_F(MosquelEndToEnd, QuittingAsksFirst)
{
    FormAnswer = [](QDialog &) { return int(QDialog::Rejected); };
    Launch();
    ASSERT_FALSE(m_program->Terminated()) << Boxes().join(QLatin1Char('|')).toStdString();
    TfmAnalysis &analysis = *m_program->Analysis();
    Answer(QStringLiteral("Do you really want to quit?"), mrCancel);
    EXPECT_FALSE(analysis.close());
    EXPECT_TRUE(analysis.isVisible());
    EXPECT_FALSE(ApplicationTerminated());
    EXPECT_TRUE(Boxes().contains(QStringLiteral("Do you really want to quit?")));
}
