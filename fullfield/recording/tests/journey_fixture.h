#pragma once

// The full-field program driven as its user drives it: visible buttons, tabs, fields and keys
// found by their names, dialogs answered from their own event loops, and what the windows draw.
// Run on a real display (or with OSTREL_SCREENSHOTS=1) it leaves a picture of every page in the
// folder of the test program for a person to look at.

#include "common/plot/graph2d.h"
#include "common/testkit/click_visible.h"
#include "common/testkit/scripted_choosers.h"
#include "devices/adc/ctrl/dev_ctrl.h"
#include "devices/adc/sim/sim_responses.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/core/sim_stimulus.h"
#include "fullfield/recording/tests/vantrel_link_fixture.h"
#include "platform/testkit/pdf_text.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

const QString kPatientName = QStringLiteral("Journeyman");
const QString kPatientFirstName = QStringLiteral("Alma");
// A real page change, a run or a store takes a while in the sanitizer build.
constexpr int kStepMs = 60000;

inline bool ScreenshotsWanted()
{
    return qEnvironmentVariableIntValue("OSTREL_SCREENSHOTS") == 1 ||
           QGuiApplication::platformName() != QLatin1String("offscreen");
}

// Answers the modal dialogs of the journey from the event loop their exec runs: the next one
// whose objectName is Name gets Action, queued so that the watch keeps running while the action
// opens a dialog of its own. A modal dialog that no step expects fails the test and is closed.
class TModalScript : public QObject
{
public:
    TModalScript()
    {
        m_watch.setInterval(20);
        connect(&m_watch, &QTimer::timeout, this, [this] { Look(); });
        m_watch.start();
    }

    void Expect(const QString &Name, std::function<void(QDialog &)> Action)
    {
        m_expected.push_back({Name, std::move(Action)});
    }
    // Every dialog named Name, whenever it comes, gets Action.
    void Always(const QString &Name, std::function<void(QDialog &)> Action) { m_always[Name] = std::move(Action); }
    // Every expected dialog came and was answered.
    bool Done() const { return m_expected.empty() && m_running == 0; }
    QString Waiting() const { return m_expected.empty() ? QString() : m_expected.front().Name; }

private:
    struct TExpected
    {
        QString Name;
        std::function<void(QDialog &)> Action;
    };

    void Look()
    {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            m_strangerSince.invalidate();
            return;
        }
        if (m_answered.contains(dialog)) {
            m_strangerSince.invalidate();
            // An answer that did not close its dialog would leave the test waiting for ever.
            if (m_running == 0 && m_answeredSince.isValid() && m_answeredSince.elapsed() > kStepMs &&
                m_answered.last() == dialog) {
                ADD_FAILURE() << "the answered dialog " << dialog->objectName().toStdString() << " stayed open";
                dialog->reject();
            }
            return;
        }
        // A dialog busy with an output of its own (disabled, its events processed in between) is
        // answered once it is ready again: an answer run inside that output would wait on it.
        if (!dialog->isEnabled()) return;
        const bool expected = !m_expected.empty() && dialog->objectName() == m_expected.front().Name;
        if (expected || m_always.contains(dialog->objectName())) {
            m_answered << dialog;
            m_answeredSince.start();
            ++m_running;
            std::function<void(QDialog &)> action;
            if (expected) {
                action = std::move(m_expected.front().Action);
                m_expected.erase(m_expected.begin());
            } else {
                action = m_always.value(dialog->objectName());
            }
            QPointer<QDialog> target(dialog);
            QTimer::singleShot(0, this, [this, target, action] {
                if (target) action(*target);
                --m_running;
            });
            return;
        }
        // A dialog may come up a moment before the one a step waits for is due.
        if (!m_strangerSince.isValid()) m_strangerSince.start();
        if (m_strangerSince.elapsed() < 3000) return;
        ADD_FAILURE() << "a dialog no step expects is open: " << dialog->objectName().toStdString() << " \""
                      << dialog->windowTitle().toStdString() << "\" (waiting for "
                      << (m_expected.empty() ? std::string("none") : m_expected.front().Name.toStdString()) << ")";
        m_answered << dialog;
        dialog->reject();
    }

    QTimer m_watch;
    std::vector<TExpected> m_expected;
    QMap<QString, std::function<void(QDialog &)>> m_always;
    QList<QPointer<QDialog>> m_answered;
    QElapsedTimer m_strangerSince;
    QElapsedTimer m_answeredSince;
    int m_running = 0;
};

class VantrelJourney : public VantrelLink
{
protected:
    void SetUp() override
    {
        VantrelLink::SetUp();
        if (!HasPdfToText()) GTEST_SKIP() << "pdftotext (poppler-utils) is missing";
        Answer(QStringLiteral("Save as new patient?"), mrYes);
        m_shots = QCoreApplication::applicationDirPath() + QStringLiteral("/journey_screenshots");
        if (ScreenshotsWanted()) {
            QDir(m_shots).removeRecursively();
            QDir().mkpath(m_shots);
        }
    }

    // The delivered programs as the build puts them beside the program.
    void InstallDeliveredPrograms()
    {
        const QDir source(QStringLiteral(DELIVERED_PROGRAMS_DIR));
        const QString target = Prog + QStringLiteral("/PROGRAMS");
        ASSERT_TRUE(QDir().mkpath(target));
        const QStringList files = source.entryList(QDir::Files);
        ASSERT_FALSE(files.isEmpty()) << source.path().toStdString();
        for (const QString &name : files)
            ASSERT_TRUE(QFile::copy(source.filePath(name), target + QLatin1Char('/') + name)) << name.toStdString();
    }

    // A control of the window by its objectName; the failure names it when there is none.
    template <class T> T *Control(QWidget *Window, const char *Name)
    {
        T *found = Window ? Window->findChild<T *>(QString::fromLatin1(Name)) : nullptr;
        if (!found)
            ADD_FAILURE() << "no control " << Name << " in "
                          << (Window ? Window->objectName().toStdString() : std::string("no window"));
        return found;
    }

    // Clicks the tab of a page control whose page is named Page.
    bool ClickTab(QTabWidget *Tabs, const char *Page)
    {
        if (!Tabs) return false;
        QWidget *page = Tabs->findChild<QWidget *>(QString::fromLatin1(Page));
        const int index = page ? Tabs->indexOf(page) : -1;
        if (index < 0) {
            ADD_FAILURE() << "no page " << Page << " in " << Tabs->objectName().toStdString();
            return false;
        }
        if (!Tabs->isTabVisible(index)) {
            ADD_FAILURE() << "the tab of page " << Page << " is hidden";
            return false;
        }
        QTabBar *bar = Tabs->tabBar();
        if (!ClickVisible(bar, bar->tabRect(index).center())) return false;
        const bool shown = WaitUntil([&] { return Tabs->currentWidget() == page; });
        EXPECT_TRUE(shown) << "the tab of page " << Page << " did not bring it up";
        Settle();
        return shown;
    }

    // A key as the user presses it: to the control that has the focus in the window, once no
    // dialog (an adaptation timer coming up with its step) holds the keyboard.
    static void PressKey(QWidget &Window, Qt::Key Key)
    {
        EXPECT_TRUE(WaitUntil([] { return QApplication::activeModalWidget() == nullptr; }, kStepMs))
            << "a dialog stays open: "
            << (QApplication::activeModalWidget() ? QApplication::activeModalWidget()->objectName().toStdString()
                                                  : std::string());
        QWidget *focus = Window.focusWidget();
        QTest::keyClick(focus && focus->isVisible() ? focus : &Window, Key);
    }

    static void Settle()
    {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }

    // Waits until every dialog the script expects was answered.
    bool WaitDialogs(TModalScript &Script)
    {
        const bool done = WaitUntil([&] { return Script.Done(); }, kStepMs);
        EXPECT_TRUE(done) << "the dialog " << Script.Waiting().toStdString() << " never opened";
        return done;
    }

    // What the window shows; on a real display what the screen shows of it.
    QImage Picture(QWidget &Widget) const
    {
        if (QGuiApplication::platformName() != QLatin1String("offscreen") && Widget.isWindow() && Widget.screen()) {
            const QRect frame = Widget.frameGeometry();
            return Widget.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).toImage();
        }
        return Widget.grab().toImage();
    }

    void Shot(QWidget &Widget, const QString &Name)
    {
        if (!ScreenshotsWanted()) return;
        Settle();
        const QString file =
            QStringLiteral("%1/%2_%3.png").arg(m_shots).arg(++m_shotCount, 2, 10, QChar(u'0')).arg(Name);
        EXPECT_TRUE(Picture(Widget).save(file)) << file.toStdString();
    }

    // The pixels of a plot drawn in Colour.
    static int PixelsOf(TGraph2D &Plot, TColor Colour)
    {
        const QImage image = Plot.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRgb wanted = qRgb(int(Colour & 0xFF), int((Colour >> 8) & 0xFF), int((Colour >> 16) & 0xFF));
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                count += (line[x] & 0xFFFFFF) == (wanted & 0xFFFFFF) ? 1 : 0;
        }
        return count;
    }

    // Where the simulated eye puts the extreme of a point's search window: the noise-free
    // response of the step's stimulus through the amplifier band of the channel, in ms.
    static double SimulatedPeakMs(const TTestSet &Step, const TTestPoint &Point, int Channel)
    {
        const double interval = Step.GetSampleInterval();
        const auto pre = uint32_t(std::lround(double(Step.GetTimeOffset()) / interval));
        const std::vector<double> wave = SimResponse(SimStimulusOf(Step), Step.StimRate(), uint32_t(Step.SampleCount()),
                                                     interval, pre, SimBandOf(Step, Channel));
        double best = 0, at = 0;
        bool found = false;
        for (size_t s = 0; s < wave.size(); ++s) {
            const double ms = (double(s) - pre) * interval * 1000;
            if (ms < Point.TMin || ms > Point.TMax) continue;
            const double v = Point.Op == 1 ? wave[s] : -wave[s];
            if (!found || v > best) {
                best = v;
                at = ms;
                found = true;
            }
        }
        return at;
    }

    // "Next Group" until the Analysis page shows the group named Name.
    void ShowGroup(TfmPort &Port, const QString &Name)
    {
        auto *label = Control<QLabel>(&Port, "lbEvalGrp");
        auto *next = Control<QPushButton>(&Port, "btnNextGrp");
        ASSERT_TRUE(label && next);
        for (int n = 0; n < 8 && !label->text().endsWith(QLatin1Char(' ') + Name); ++n) {
            ASSERT_TRUE(ClickVisible(next));
            Settle();
        }
        ASSERT_TRUE(label->text().endsWith(QLatin1Char(' ') + Name))
            << "the group " << Name.toStdString() << " never came: " << label->text().toStdString();
    }

    // A number, with its unit when it has one: "61.7µV", "13.8ms", "286.5°".
    static const QRegularExpression &NumberCell()
    {
        static const QRegularExpression number(QStringLiteral("^-?[0-9]+([.,][0-9]+)?(E-?[0-9]+)?\\S*$"));
        return number;
    }

    // The numbers of the value table under the curves, row by row.
    QStringList TableNumbers(TfmPort &Port)
    {
        QStringList numbers;
        auto *table = Control<QTableWidget>(&Port, "sgShortInfo");
        if (!table) return numbers;
        for (int r = 1; r < table->rowCount(); ++r)
            for (int c = 1; c < table->columnCount(); ++c)
                if (QTableWidgetItem *item = table->item(r, c); item && NumberCell().match(item->text()).hasMatch())
                    numbers << item->text();
        return numbers;
    }

    // The current group's curves drawn in their colours, a number in every latency cell of
    // the value table, and each latency where the simulated eye puts its wave.
    void CheckAnalysisPage(TfmPort &Port, TPortData &Record)
    {
        auto *plot = Control<TGraph2D>(&Port, "spEval");
        auto *table = Control<QTableWidget>(&Port, "sgShortInfo");
        ASSERT_TRUE(plot && table);
        EXPECT_TRUE(plot->isVisible()) << "spEval is not shown";
        EXPECT_TRUE(table->isVisible()) << "sgShortInfo is not shown";
        const int curves = Record.GetGroupCurveCount();
        ASSERT_GT(curves, 0);
        ASSERT_GE(table->rowCount(), curves + 1) << "the value table has no row per curve";
        int drawn = 0;
        for (int c = 1; c <= curves; ++c) {
            int channel = 0;
            TTestSet *step = nullptr;
            ASSERT_TRUE(Record.GetCurve(c, channel, step) && step);
            SCOPED_TRACE(QStringLiteral("curve %1: %2")
                             .arg(c)
                             .arg(table->item(c, 0) ? table->item(c, 0)->text() : QString())
                             .toStdString());
            drawn += PixelsOf(*plot, plot->GetChanColor(c)) > 50 ? 1 : 0;
            for (int k = 1; k < table->columnCount(); ++k) {
                const QString head = table->item(0, k) ? table->item(0, k)->text() : QString();
                if (!head.endsWith(QLatin1String(" [ms]"))) continue;
                const QString id = head.chopped(5);
                const QString cell = table->item(c, k) ? table->item(c, k)->text() : QString();
                bool number = false;
                const double ms = cell.toDouble(&number);
                EXPECT_TRUE(number) << id.toStdString() << " shows \"" << cell.toStdString() << "\"";
                const auto point = std::find_if(step->Point.begin(), step->Point.end(),
                                                [&](const TTestPoint &p) { return p.Active && p.ID == id; });
                ASSERT_NE(point, step->Point.end()) << id.toStdString();
                // The dimmest flash has no a-wave to speak of.
                if (point->Op == 0 && SimStimulusOf(*step).FlashStrength < 1) continue;
                EXPECT_NEAR(ms, SimulatedPeakMs(*step, *point, channel), 5) << id.toStdString();
            }
        }
        EXPECT_EQ(drawn, curves) << "curves not drawn in their colours on spEval";
    }

    // Every curve entry can be chosen and every value cell of its row holds a number (with its
    // unit: "61.7µV", "13.8ms") that fits in its cell.
    void CheckAllValuesShown(TfmPort &Port, TPortData &Record)
    {
        auto *entries = Control<QListWidget>(&Port, "rgSelChan");
        auto *table = Control<QTableWidget>(&Port, "sgShortInfo");
        ASSERT_TRUE(entries && table);
        const int curves = Record.GetGroupCurveCount();
        ASSERT_EQ(entries->count(), curves);
        ASSERT_GE(table->rowCount(), curves + 1);
        for (int c = 1; c <= curves; ++c) {
            EXPECT_TRUE(entries->item(c - 1)->flags() & Qt::ItemIsEnabled)
                << "curve entry " << entries->item(c - 1)->text().toStdString() << " is greyed";
            for (int k = 1; k < table->columnCount(); ++k) {
                const QString head = table->item(0, k) ? table->item(0, k)->text() : QString();
                const QString cell = table->item(c, k) ? table->item(c, k)->text() : QString();
                EXPECT_TRUE(NumberCell().match(cell).hasMatch())
                    << "curve " << c << ", " << head.toStdString() << " shows \"" << cell.toStdString() << "\"";
                EXPECT_LT(table->fontMetrics().horizontalAdvance(cell), table->columnWidth(k))
                    << "curve " << c << ", " << head.toStdString() << ": \"" << cell.toStdString()
                    << "\" is cut in its cell";
            }
        }
    }

    // The delivered programs installed, our stimulation computer started, and the program
    // started on them (StartOnSelector).
    TfmPort *StartDeliveredOnSelector()
    {
        InstallDeliveredPrograms();
        if (HasFatalFailure()) return nullptr;
        StartStimulator(true, "{\"alive\": {\"version\": 1078, \"flags\": 1, \"screencode\": 3}}\n");
        if (HasFatalFailure()) return nullptr;
        return StartOnSelector();
    }

    // The program started on the delivered programs and greeted by the stimulation computer, on
    // its "Program Selector" page.
    TfmPort *StartOnSelector()
    {
        Launch();
        if (!m_program->Port()) {
            ADD_FAILURE() << "the main window did not open: " << Boxes().join(QLatin1Char('|')).toStdString();
            return nullptr;
        }
        TfmPort &port = Port();
        // The simulated eye's noise from a fixed seed, so every run measures the same curves:
        // the simulation was seeded when the window was made, so it is started again on it.
        if (TDevCtrl *dev = port.DevCtrl(); dev && dev->Simulate()) {
            dev->SetSeedSource([] { return 20261217u; });
            dev->SetSimulate(true);
        }
        port.activateWindow();
        if (!WaitUntil([&] { return port.RunState() == rsIdle; }, kStepMs)) {
            ADD_FAILURE() << "the stimulation computer was not greeted: status " << port.StatusText(2).toStdString();
            return nullptr;
        }
        auto *pages = Control<QTabWidget>(&port, "pcPort");
        if (!pages) return nullptr;
        EXPECT_EQ(pages->currentWidget(), Control<QWidget>(&port, "tsMainMenu"))
            << "not opened on the program selector";
        return &port;
    }

    // The selector button of the program Name clicked, a new patient entered in the dialog that
    // comes up for it, and the Recording page ready for F2. The adaptation timers that come with
    // the steps are stopped as the operator stops them when the eyes are adapted.
    void ChooseProgramForNewPatient(TfmPort &Port, TModalScript &Dialogs, const QString &Name)
    {
        QPushButton *button = nullptr;
        QWidget *favourites = Control<QWidget>(&Port, "gbFavs");
        ASSERT_NE(favourites, nullptr);
        for (QPushButton *candidate : favourites->findChildren<QPushButton *>())
            if (candidate->isVisible() && candidate->text() == Name) button = candidate;
        ASSERT_NE(button, nullptr) << "no visible selector button \"" << Name.toStdString() << "\"";
        Dialogs.Always(QStringLiteral("fmAlrmTimer"), [this](QDialog &Dialog) {
            Shot(Dialog, QStringLiteral("adaptation_timer"));
            ClickVisible(Control<QPushButton>(&Dialog, "btnExit"));
        });
        Dialogs.Expect(QStringLiteral("fmPatient"), [this](QDialog &Dialog) {
            Shot(Dialog, QStringLiteral("patient_dialog"));
            auto *format = Control<QLabel>(&Dialog, "lbDateFmt");
            // The birth date in the format the dialog shows ("Format: dd.mm.yyyy").
            QString birth =
                format ? format->text().mid(format->text().indexOf(QLatin1String(": ")) + 2).toLower() : QString();
            birth.replace(QRegularExpression(QStringLiteral("y+")), QStringLiteral("1961"))
                .replace(QRegularExpression(QStringLiteral("m+")), QStringLiteral("04"))
                .replace(QRegularExpression(QStringLiteral("d+")), QStringLiteral("23"));
            const std::pair<const char *, QString> fields[] = {{"edDescPatName", kPatientName},
                                                               {"edDescPatFirstName", kPatientFirstName},
                                                               {"edDescPatBirth", birth.trimmed()}};
            for (const auto &[name, text] : fields) {
                auto *edit = Control<QLineEdit>(&Dialog, name);
                if (!edit || !ClickVisible(edit)) return;
                QTest::keyClicks(edit, text);
                QTest::keyClick(edit, Qt::Key_Tab);
            }
            Shot(Dialog, QStringLiteral("patient_filled"));
            ClickVisible(Control<QPushButton>(&Dialog, "btnStorePat"));
            if (Dialog.isVisible()) ClickVisible(Control<QPushButton>(&Dialog, "btnOK"));
        });
        ASSERT_TRUE(ClickVisible(button));
        ASSERT_TRUE(WaitDialogs(Dialogs)) << Boxes().join(QLatin1Char('|')).toStdString();
        auto *pages = Control<QTabWidget>(&Port, "pcPort");
        auto *recording = Control<QWidget>(&Port, "tsTest");
        ASSERT_TRUE(pages && recording);
        ASSERT_TRUE(WaitUntil([&] { return pages->currentWidget() == recording; }, kStepMs))
            << "the Recording page did not come up after the patient: " << Boxes().join(QLatin1Char('|')).toStdString();
        ASSERT_NE(Port.Record(), nullptr);
        EXPECT_EQ(Port.Record()->Patient.Name, kPatientName);
        EXPECT_GT(Port.Record()->Patient.PatNo, 0) << "the patient was not stored";
        QPushButton *start = Control<QPushButton>(&Port, "btnStart");
        ASSERT_NE(start, nullptr);
        ASSERT_TRUE(
            WaitUntil([&] { return start->isVisible() && start->isEnabled() && Port.RunState() == rsIdle; }, kStepMs))
            << "btnStart is not ready: \"" << start->text().toStdString() << "\" enabled " << start->isEnabled()
            << ", run state " << int(Port.RunState()) << ", status " << Port.StatusText(2).toStdString();
    }

    // F2 records the program; F3 goes on whenever a step has all its sweeps and the program
    // waits. Ends when the last step has its sweeps and the run is idle.
    void RecordEveryStep(TfmPort &Port)
    {
        TPortData &record = *Port.Record();
        const int steps = record.GetStepCount();
        const auto complete = [&](int Step) {
            const TTestSet *step = record.GetStep(Step);
            return step && step->GetAverageCount(1) >= std::max(1, step->Averages);
        };
        const auto counters = [&] {
            auto *averages = Control<QLabel>(&Port, "lbAvgCnt");
            auto *rejected = Control<QLabel>(&Port, "lbArtCnt");
            return "averages " + (averages ? averages->text().toStdString() : std::string()) + ", rejected " +
                   (rejected ? rejected->text().toStdString() : std::string()) + ", status " +
                   Port.StatusText(2).toStdString() + ", run state " + std::to_string(int(Port.RunState()));
        };
        PressKey(Port, Qt::Key_F2);
        ASSERT_TRUE(WaitUntil([&] { return Port.RunState() == rsAcquiring || complete(1); }, kStepMs))
            << "F2 did not start the recording: " << Port.StatusText(2).toStdString();
        bool shotRunning = false;
        for (int n = 1; n <= steps; ++n) {
            SCOPED_TRACE(QStringLiteral("step %1 %2").arg(n).arg(record.GetStepName(n)).toStdString());
            const bool done = WaitUntil(
                [&] {
                    const TTestSet *current = record.GetCurrentStep();
                    if (!shotRunning && current && current->GetAverageCount(1) > 0 && Port.RunState() == rsAcquiring) {
                        shotRunning = true;
                        Shot(Port, QStringLiteral("recording_running"));
                    }
                    return complete(n);
                },
                kStepMs);
            ASSERT_TRUE(done) << "the step never got its sweeps: " << counters();
            if (n == steps) break;
            // The program goes on by itself; when it waits, F3 moves on and F2 records.
            if (WaitUntil([&] { return record.CurrentStep > n; }, 3000)) continue;
            ASSERT_TRUE(WaitUntil([&] { return Port.RunState() == rsIdle; }, kStepMs));
            PressKey(Port, Qt::Key_F3);
            ASSERT_TRUE(WaitUntil([&] { return record.CurrentStep == n + 1; }, kStepMs)) << "F3 did not move on";
            PressKey(Port, Qt::Key_F2);
        }
        ASSERT_TRUE(WaitUntil([&] { return Port.RunState() == rsIdle; }, kStepMs))
            << "the run did not end: " << counters() << ", step " << record.CurrentStep;
    }

    // "Print" on the window, "to file" in the print dialog, the PDF written to Path.
    void PrintToPdf(TfmPort &Port, TModalScript &Dialogs, TScriptedFileChooser &Files, const QString &Path)
    {
        Files.SaveAnswer = Path;
        Files.SaveFilterIndex = 1;
        Dialogs.Expect(QStringLiteral("fmPrintQuery"), [this](QDialog &Dialog) {
            Shot(Dialog, QStringLiteral("print_dialog"));
            ClickVisible(Control<QPushButton>(&Dialog, "btnPrintFile"));
        });
        ClearBoxes();
        ASSERT_TRUE(ClickVisible(Control<QPushButton>(&Port, "btnPrint")));
        ASSERT_TRUE(WaitDialogs(Dialogs));
        ASSERT_TRUE(WaitUntil([&] { return Boxes().contains(QStringLiteral("Printout saved to PDF.")); }, kStepMs))
            << Boxes().join(QLatin1Char('|')).toStdString();
    }

    QString m_shots;
    int m_shotCount = 0;
};
