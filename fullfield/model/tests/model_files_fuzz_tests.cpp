// Damaged program, step and normal files: each variant loads or is refused, and what loaded
// can be written again; nothing raises or asks for memory beyond what the model holds.

#include "step_file_fixture.h"

#include "common/xml/xml_protocol.h"
#include "fullfield/model/record/eval_grp.h"
#include "platform/testkit/mutations.h"
#include "platform/ui/message_dialogs.h"

#include <QFile>

namespace {

// Reads the sample files and writes their damaged variants into the fixture's folder, where the
// loaders pick them up.
class ModelFilesFuzz : public StepFileFixture
{
protected:
    // EXPECT is used because ASSERT cannot stand in a function that returns a value. A file that
    // does not open is reported and gives empty bytes.
    static QByteArray Data(const char *Name)
    {
        QFile file(QStringLiteral(OSTREL_TEST_DATA_DIR "/") + QLatin1String(Name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << Name;
        return file.readAll();
    }

    QString Put(const char *Name, const QByteArray &Bytes)
    {
        // Truncating keeps the tail of a longer earlier variant out of a shorter one. The file
        // closes on return, so the bytes are written before a loader opens it.
        QFile file(BaseFile(QLatin1String(Name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(Bytes);
        return file.fileName();
    }

    // Boxes of the loaders are answered; none may block the test.
    TRecordingResponder m_boxes;
};

} // namespace

TEST_F(ModelFilesFuzz, DamagedProgramFilesLoadOrAreRefused)
{
    // The companion files are copied undamaged, so the variants differ in the program's own bytes
    // alone.
    for (const char *step : {"sample_1.rpt", "sample_2.rpt", "sample_normals.ini"})
        Put(step, Data(step));
    for (const TMutation &m : MutatedVariants(Data("sample_program.rpp"), 300, 67)) {
        SCOPED_TRACE(testing::Message() << "variant " << m.Index << ": " << m.Kind);
        const QString path = Put("fuzz.rpp", m.Bytes);
        TPortData record;
        // A refusal is a valid outcome, so the result is dropped. The walk over the diagrams and
        // the writing run after a refusal too: the record must be usable either way.
        EXPECT_NO_THROW({
            (void)record.LoadProgramFile(path);
            for (int g = 1; g <= record.GetGroupCount(); ++g)
                for (int d = 0; d < record.GetGroup(g)->GetDiagCount(); ++d) {
                    const TVoPDef &diagram = *record.GetGroup(g)->GetDiagram(d);
                    // A failed ASSERT inside the block returns from the test itself, so no later
                    // variant runs.
                    ASSERT_LE(diagram.ParCnt, TVoPDef::MaxCount);
                    ASSERT_LE(diagram.Series.size(), size_t(TVoPDef::MaxCount * TVoPDef::MaxCount));
                }
            (void)record.BuildProgramIni(BaseFile(QStringLiteral("fuzz_out.rpp")));
        });
    }
}

TEST_F(ModelFilesFuzz, DamagedStepFilesLoadOrAreRefusedAndWriteAgain)
{
    for (const TMutation &m : MutatedVariants(Data("sample_step.rpt"), 400, 67)) {
        SCOPED_TRACE(testing::Message() << "variant " << m.Index << ": " << m.Kind);
        const QString path = Put("fuzz.rpt", m.Bytes);
        TTestSet &step = *Record().AddStep(QString());
        EXPECT_NO_THROW({
            if (step.LoadFromFile(path)) {
                ASSERT_LE(step.PSlots(), TTestSet::MaxSlots);
                EXPECT_NE(step.WriteToIni(BaseFile(QStringLiteral("fuzz_out.rpt"))), nullptr);
                TXProtocol protocol(nullptr, QStringLiteral("exam"), QStringLiteral("1"));
                step.WriteXml(protocol, protocol.Root().FindOrAddChild(QStringLiteral("Step1")));
            }
        });
        // Each variant adds a step to the shared record; clearing keeps them from piling up.
        Record().ClearSteps();
    }
}

TEST_F(ModelFilesFuzz, DamagedNormalFilesLoadOrAreRefused)
{
    for (const char *name : {"sample_normals.csv", "sample_normals.ini"}) {
        // The extension is kept, so a damaged CSV file is still offered as CSV and a damaged ini
        // file as ini.
        const QString extension = QString::fromLatin1(name).section(QLatin1Char('.'), -1);
        for (const TMutation &m : MutatedVariants(Data(name), 150, 67)) {
            SCOPED_TRACE(testing::Message() << name << " variant " << m.Index << ": " << m.Kind);
            const QString path = BaseFile(QStringLiteral("fuzz.") + extension);
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(m.Bytes);
            // Closed by hand because the object lives on during the load, and buffered bytes might
            // not be in the file yet.
            file.close();
            EXPECT_NO_THROW(Record().LoadNormalFile(path));
            EXPECT_LE(Record().NormalCount, TPortData::MaxNormals);
        }
    }
}
