#pragma once

// The perimetry program started in the test process on a temporary installation (program
// folder, base folder, registry store, a database made at the first start), its boxes and modal
// forms answered by script.

#include "common/config/app_terminate.h"
#include "common/config/general_data.h"
#include "common/dialogs/modal_runner.h"
#include "common/log/debug_log.h"
#include "common/testkit/click_visible.h"
#include "common/testkit/config_install.h"
#include "mfcommon/core/modes/mf_op_modes.h"
#include "perimetry/analysis/analysis_form.h"
#include "perimetry/measure/measure_form.h"
#include "perimetry/record/scan_data.h"
#include "perimetry/startup/main_form.h"
#include "perimetry/startup/pervane_program.h"
#include "perimetry/startup/program_switches.h"
#include "platform/clock/clock.h"
#include "platform/testkit/stepping_clock.h"
#include "platform/ui/message_dialogs.h"

#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class PervaneFixture : public ConfigInstall
{
protected:
    // A system configuration with the A/D simulation and no stimulation computer.
    static QString SysIni()
    {
        return QStringLiteral("[MeasureHW]\nADU=0\n[Controls]\nLogLevel=$0001FFFF\n[Basics]\nStimulatorPC=0\n");
    }

    void SetUp() override
    {
        ConfigInstall::SetUp();
        m_programDir.emplace("OSTREL_PROGRAM_DIR", QFile::encodeName(Prog));
        SetConfigProgramFile(Prog + QStringLiteral("/Pervane"));
        m_clockScope.emplace(m_clock);
        m_opModes = MfOpModes();
        m_switches.emplace(perimetry::TProgramSwitches{});
        m_responder.emplace([this](const TMessageRequest &Request) {
            m_boxes << Request.Text;
            for (auto it = m_answers.cbegin(); it != m_answers.cend(); ++it)
                if (Request.Text.startsWith(it.key())) return it.value();
            return int(mrOk);
        });
        m_runner.emplace([this](QDialog &Dialog) {
            m_forms << Dialog.objectName();
            const auto answer = m_formAnswers.find(Dialog.objectName());
            if (answer == m_formAnswers.end()) return int(QDialog::Rejected);
            // Shown as a user sees it, so that its visible controls can be clicked.
            Dialog.show();
            Dialog.activateWindow();
            QCoreApplication::processEvents();
            const int result = answer.value()(Dialog);
            Dialog.hide();
            return result;
        });
        LayOutBase(SysIni());
    }

    void TearDown() override
    {
        Finish();
        m_runner.reset();
        m_responder.reset();
        m_switches.reset();
        SetMfOpModes(m_opModes);
        m_clockScope.reset();
        m_programDir.reset();
        ConfigInstall::TearDown();
    }

    // Starts the program with these arguments after the program name.
    perimetry::TPervaneProgram &Launch(const QStringList &Arguments = {})
    {
        Finish();
        ResetApplicationTerminated();
        m_program = std::make_unique<perimetry::TPervaneProgram>(Arguments);
        // The start selector comes when a test asks for it, not when a second has passed.
        m_program->Main()->Timer->stop();
        if (m_program->Analysis()) {
            StartSelectorArmed = m_program->Analysis()->SecTimer->isActive();
            m_program->Analysis()->SecTimer->stop();
        }
        return *m_program;
    }
    void Finish() { m_program.reset(); }

    // Boxes whose text starts with a key are answered with its value, all others with OK.
    void Answer(const QString &TextStart, int Result) { m_answers[TextStart] = Result; }
    const QStringList &Boxes() const { return m_boxes; }
    void ClearBoxes() { m_boxes.clear(); }
    // The boxes beside the database's own at its first start.
    QStringList OwnBoxes() const
    {
        QStringList boxes = m_boxes;
        boxes.removeIf([](const QString &Text) {
            return Text == QLatin1String("Image DB table created o.k.") ||
                   Text.startsWith(QLatin1String("Create INI-File for database: ")) ||
                   Text.startsWith(QLatin1String("To protect database contents"));
        });
        return boxes;
    }
    // Every modal form named Name is answered by Answer; others are rejected.
    void OnForm(const QString &Name, std::function<int(QDialog &)> Answer) { m_formAnswers[Name] = std::move(Answer); }
    const QStringList &Forms() const { return m_forms; }

    static QStringList LogTexts()
    {
        QStringList texts;
        for (const QString &line : DebugLog())
            // "hh:nn:ss:zzz TAG: text"
            if (line.size() >= 18 && line.mid(16, 2) == QLatin1String(": ")) texts << line.mid(18);
        return texts;
    }

    QString ProgIni() const { return Prog + QStringLiteral("/siro_opm.ini"); }
    QString IniValue(const QString &Section, const QString &Key) const
    {
        const TIniFile ini(ProgIni());
        return ini.ReadString(Section, Key, QStringLiteral("<none>"));
    }

    perimetry::TfmMain &Main() const { return *m_program->Main(); }
    perimetry::TfmAnalysis &Analysis() const { return *m_program->Analysis(); }

    // The patient form filled through its visible fields and stored as a new patient.
    int EnterPatient(QDialog &Dialog, const QString &Name, const QString &FirstName, const QString &Year = "1968")
    {
        auto *format = Dialog.findChild<QLabel *>(QStringLiteral("lbDateFmt"));
        QString birth =
            format ? format->text().mid(format->text().indexOf(QLatin1String(": ")) + 2).toLower() : QString();
        birth.replace(QRegularExpression(QStringLiteral("y+")), Year)
            .replace(QRegularExpression(QStringLiteral("m+")), QStringLiteral("09"))
            .replace(QRegularExpression(QStringLiteral("d+")), QStringLiteral("14"));
        const std::pair<const char *, QString> fields[] = {
            {"edDescPatName", Name}, {"edDescPatFirstName", FirstName}, {"edDescPatBirth", birth.trimmed()}};
        for (const auto &[name, text] : fields) {
            auto *edit = Dialog.findChild<QLineEdit *>(QLatin1String(name));
            if (!edit || !ClickVisible(edit)) return QDialog::Rejected;
            QTest::keyClicks(edit, text);
            QTest::keyClick(edit, Qt::Key_Tab);
        }
        ClickVisible(Dialog.findChild<QPushButton *>(QStringLiteral("btnStorePat")));
        if (Dialog.isVisible()) ClickVisible(Dialog.findChild<QPushButton *>(QStringLiteral("btnOK")));
        return Dialog.result();
    }

    std::unique_ptr<perimetry::TPervaneProgram> m_program;
    bool StartSelectorArmed = false;
    TSteppingClock m_clock{50};

private:
    std::optional<TScopedClock> m_clockScope;
    std::optional<TEnvGuard> m_programDir;
    std::optional<perimetry::TScopedProgramSwitches> m_switches;
    std::optional<TScopedMessageResponder> m_responder;
    std::optional<TScopedModalRunner> m_runner;
    uint32_t m_opModes = 0;
    QMap<QString, int> m_answers;
    QMap<QString, std::function<int(QDialog &)>> m_formAnswers;
    QStringList m_boxes;
    QStringList m_forms;
};
