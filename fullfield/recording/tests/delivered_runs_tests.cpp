// Every delivered program as a clinic meets it on delivery: chosen on its selector button for a
// new patient, recorded step by step with the A/D in simulation against our stimulation
// computer, shown on the Analysis page and printed to a PDF, all through the visible controls.

#include "fullfield/recording/tests/journey_fixture.h"

#include <QPlainTextEdit>

#include <cctype>
#include <ostream>
#include <string>

namespace {

struct TDeliveredRun
{
    const char *ShortName; // the text of its selector button
    int Steps;
};

void PrintTo(const TDeliveredRun &Run, std::ostream *Out)
{
    *Out << Run.ShortName;
}

class DeliveredProgramRun : public VantrelJourney, public testing::WithParamInterface<TDeliveredRun>
{
protected:
    // The "Visual Acuity" tab shows an estimate.
    void CheckAcuityShown(TfmPort &Port)
    {
        auto *tabs = Control<QTabWidget>(&Port, "pcTabs");
        ASSERT_TRUE(ClickTab(tabs, "tsAcuity")) << "no Visual Acuity tab";
        Shot(Port, QStringLiteral("acuity"));
        auto *result = Control<QPlainTextEdit>(&Port, "mmVAResult");
        ASSERT_NE(result, nullptr);
        const QString shown = result->toPlainText();
        static const QRegularExpression decimal(QStringLiteral("Visual Acuity \\(decimal\\):\\s+([0-9.]+)"));
        const QRegularExpressionMatch m = decimal.match(shown);
        ASSERT_TRUE(m.hasMatch()) << shown.toStdString();
        // The simulated eye's pattern VEP is gone at checks of about 5': a decimal acuity of
        // about a quarter.
        EXPECT_GT(m.captured(1).toDouble(), 0.2) << shown.toStdString();
        EXPECT_LT(m.captured(1).toDouble(), 0.35) << shown.toStdString();
        EXPECT_FALSE(shown.contains(QStringLiteral("n/a"))) << shown.toStdString();
    }
};

TEST_P(DeliveredProgramRun, RecordsEveryStepAndPrintsIt)
{
    const TDeliveredRun &run = GetParam();
    TScriptedFileChooser files;
    TModalScript dialogs;
    TfmPort *started = StartDeliveredOnSelector();
    ASSERT_NE(started, nullptr);
    TfmPort &port = *started;
    ASSERT_NO_FATAL_FAILURE(ChooseProgramForNewPatient(port, dialogs, QString::fromUtf8(run.ShortName)));
    TPortData &record = *port.Record();
    ASSERT_EQ(record.GetStepCount(), run.Steps);
    ASSERT_NO_FATAL_FAILURE(RecordEveryStep(port));
    for (int n = 1; n <= run.Steps; ++n)
        EXPECT_GE(record.GetStep(n)->GetAverageCount(1), std::max(1, record.GetStep(n)->Averages))
            << record.GetStepName(n).toStdString();
    auto *average = Control<TGraph2D>(&port, "spAvg1");
    ASSERT_NE(average, nullptr);
    EXPECT_GT(PixelsOf(*average, average->GetChanColor(1)), 50) << "the average plot shows no curve";

    // The Analysis page shows the curves of the group recorded last and their values.
    auto *pages = Control<QTabWidget>(&port, "pcPort");
    ASSERT_TRUE(ClickTab(pages, "tsEval"));
    Shot(port, QStringLiteral("analysis_") + QString::fromUtf8(run.ShortName));
    auto *plot = Control<TGraph2D>(&port, "spEval");
    ASSERT_NE(plot, nullptr);
    ASSERT_GT(record.GetGroupCurveCount(), 0);
    EXPECT_GT(PixelsOf(*plot, plot->GetChanColor(1)), 50) << "spEval shows no curve";
    const QStringList values = TableNumbers(port);
    EXPECT_FALSE(values.isEmpty()) << "the value table holds no number";

    const QString pdf = Root + QStringLiteral("/delivered.pdf");
    ASSERT_NO_FATAL_FAILURE(PrintToPdf(port, dialogs, files, pdf));
    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains(kPatientName)) << text.toStdString();
    for (const QString &value : values)
        EXPECT_TRUE(text.contains(value)) << value.toStdString() << " not printed:\n" << text.toStdString();
    if (record.Acuity) {
        ASSERT_NO_FATAL_FAILURE(CheckAcuityShown(port));
    }
}

INSTANTIATE_TEST_SUITE_P(Delivered, DeliveredProgramRun,
                         testing::Values(TDeliveredRun{"ISCEV ERG", 6}, TDeliveredRun{"ISCEV PERG", 1},
                                         TDeliveredRun{"ISCEV VEP", 8}, TDeliveredRun{"ISCEV Flash VEP", 2},
                                         TDeliveredRun{"VEP acuity", 6}),
                         [](const testing::TestParamInfo<TDeliveredRun> &Info) {
                             std::string name;
                             for (const char *c = Info.param.ShortName; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name;
                         });

} // namespace
