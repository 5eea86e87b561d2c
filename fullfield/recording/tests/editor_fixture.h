#pragma once

#include "fullfield/model/record/eval_grp.h"
#include "fullfield/model/testkit/model_fixture.h"
#include "fullfield/recording/editor/params_form.h"
#include "platform/ui/message_dialogs.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTest>

#include <memory>
#include <optional>

// The program of the fixture files loaded into a record on two channels: steps 1 and 2 on the
// monitor in group "Pattern" (both channels, 250 ms), step 3 on the Ganzfeld G380 in group
// "Flash" (channel 1 only, 500 ms). The editor opens on it offscreen with every box answered.
class EditorFixture : public ModelFixture
{
protected:
    static inline const char *const kFiles[] = {"editor.rpp", "editor_1.rpt", "editor_2.rpt", "editor_3.rpt"};

    void SetUp() override
    {
        ModelFixture::SetUp();
        GeneralData().ChannelCount = 2;
        GeneralData().StimulatorPC = true;
        UseProgIni(QByteArray());
        for (const char *name : kFiles) {
            const QString target = BaseFile(QLatin1String(name));
            ASSERT_TRUE(QFile::copy(QStringLiteral(OSTREL_TEST_DATA_DIR "/") + QLatin1String(name), target));
            QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        }
        ASSERT_TRUE(Record().LoadProgramFile(BaseFile(QStringLiteral("editor.rpp"))));
        Answer({mrOk});
    }

    void TearDown() override
    {
        m_form.reset();
        m_responder.reset();
        ModelFixture::TearDown();
    }

    // Every further box gets the next of these answers (the last repeats).
    void Answer(QList<int> Answers)
    {
        m_responder.reset();
        m_responder.emplace(std::move(Answers));
    }
    QStringList Messages() const { return m_responder->Texts(); }

    TfmParams &Open(bool ViewOnly = false)
    {
        m_form = std::make_unique<TfmParams>();
        m_form->FRecord = &Record();
        m_form->FViewOnly = ViewOnly;
        m_form->show();
        QApplication::setActiveWindow(m_form.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(m_form.get()));
        return *m_form;
    }
    TfmParams &Form() { return *m_form; }

    // Types Text into Edit and moves the focus on to the step list, as the operator leaves it.
    void Leave(QLineEdit *Edit, const QString &Text)
    {
        Edit->setFocus();
        Edit->setText(Text);
        Form().lbTests->setFocus();
    }
    // Makes step N current as a click in the step list does.
    void ClickStep(int N)
    {
        Form().lbTests->setCurrentRow(N - 1);
        emit Form().lbTests->itemClicked(Form().lbTests->currentItem());
    }
    void ShowGroupPage(QWidget *Page)
    {
        Form().pcParams->setCurrentWidget(Form().tsGrpParams);
        Form().pcGroups->setCurrentWidget(Page);
    }

private:
    std::unique_ptr<TfmParams> m_form;
    std::optional<TRecordingResponder> m_responder;
};
