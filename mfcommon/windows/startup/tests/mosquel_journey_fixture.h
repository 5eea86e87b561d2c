#pragma once

// Mosquel driven as its user drives it, end to end: started through its main block on a
// temporary installation with our stimulation computer, its modal forms answered through their
// visible controls (ClickVisible, QTest keys), what the windows draw grabbed. On a real display
// (or with OSTREL_SCREENSHOTS=1) it leaves a picture of every page in mosquel_screenshots beside
// the test program.

#include "common/controls/color_string_grid.h"
#include "common/plot/graph2d.h"
#include "common/testkit/click_visible.h"
#include "mfcommon/core/record/scan_data.h"
#include "mfcommon/display/controls/comb_view.h"
#include "mfcommon/windows/startup/tests/mosquel_fixture.h"
#include "platform/testkit/wait_until.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>

class MosquelJourney : public MosquelFixture
{
protected:
    // A run, a load or a store takes a while in the sanitizer build.
    static constexpr int kStepMs = 60000;

    void SetUp() override
    {
        MosquelFixture::SetUp();
        FormAnswer = [this](QDialog &Dialog) { return AnswerForm(Dialog); };
        m_shots = QCoreApplication::applicationDirPath() + QStringLiteral("/mosquel_screenshots");
        if (ScreenshotsWanted()) QDir().mkpath(m_shots);
    }

    static bool ScreenshotsWanted()
    {
        return qEnvironmentVariableIntValue("OSTREL_SCREENSHOTS") == 1 ||
               QGuiApplication::platformName() != QLatin1String("offscreen");
    }

    // Every modal form named Name is shown and answered by Answer, which returns its modal
    // result; forms without an answer are rejected.
    void OnForm(const QString &Name, std::function<int(QDialog &)> Answer) { m_answers[Name] = std::move(Answer); }

    // The demo multifocal check, stored by the demo tool as tools/make_demo.sh stores it, in the
    // database of the temporary installation.
    void MakeDemoCheck()
    {
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("OSTREL_REGISTRY_DIR"), Registry);
        env.insert(QStringLiteral("OSTREL_PROGRAM_DIR"), Prog);
        tool.setProcessEnvironment(env);
        tool.start(QStringLiteral(MF_DEMO_CHECK), {});
        ASSERT_TRUE(tool.waitForFinished(kStepMs));
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    }

    // A control of the window by its objectName; the failure names it when there is none.
    template <class T> static T *Control(QWidget *Window, const char *Name)
    {
        T *found = Window ? Window->findChild<T *>(QString::fromLatin1(Name)) : nullptr;
        if (!found)
            ADD_FAILURE() << "no control " << Name << " in "
                          << (Window ? Window->objectName().toStdString() : std::string("no window"));
        return found;
    }

    // Clicks the tab of Page in its tab widget, as the user does.
    static bool ClickTab(QTabWidget *Tabs, QWidget *Page)
    {
        const int index = Tabs && Page ? Tabs->indexOf(Page) : -1;
        if (index < 0 || !Tabs->isTabVisible(index)) {
            ADD_FAILURE() << "no visible tab of page " << (Page ? Page->objectName().toStdString() : std::string());
            return false;
        }
        QTabBar *bar = Tabs->tabBar();
        if (!ClickVisible(bar, bar->tabRect(index).center())) return false;
        Settle();
        const bool shown = Tabs->currentWidget() == Page;
        EXPECT_TRUE(shown) << "the tab did not bring up " << Page->objectName().toStdString();
        return shown;
    }

    // Chooses the item Text of a combo box with the keys a user presses.
    static bool ChooseItem(QComboBox *Box, const QString &Text)
    {
        if (!Box || Box->findText(Text) < 0) {
            ADD_FAILURE() << "no item " << Text.toStdString() << " to choose";
            return false;
        }
        if (!ClickVisible(Box)) return false;
        Box->hidePopup();
        QTest::keyClick(Box, Qt::Key_Home);
        for (int i = 0; i < Box->count() && Box->currentText() != Text; ++i)
            QTest::keyClick(Box, Qt::Key_Down);
        return Box->currentText() == Text;
    }

    static void Settle()
    {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }

    // What the widget shows; on a real display what the screen shows of its window.
    static QImage Picture(QWidget &Widget)
    {
        Settle();
        if (QGuiApplication::platformName() != QLatin1String("offscreen") && Widget.isWindow() && Widget.screen()) {
            const QRect frame = Widget.frameGeometry();
            return Widget.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).toImage();
        }
        return Widget.grab().toImage();
    }

    void Shot(QWidget &Widget, const QString &Name)
    {
        if (!ScreenshotsWanted()) return;
        EXPECT_TRUE(Picture(Widget).save(m_shots + QLatin1Char('/') + Name + QStringLiteral(".png")))
            << Name.toStdString();
    }

    // Pixels of a colour (a curve, a map's colours), not grey, black or white.
    static int ColouredPixels(const QImage &Image)
    {
        int count = 0;
        for (int y = 0; y < Image.height(); ++y)
            for (int x = 0; x < Image.width(); ++x) {
                const QColor c = Image.pixelColor(x, y);
                if (qMax(qMax(c.red(), c.green()), c.blue()) - qMin(qMin(c.red(), c.green()), c.blue()) > 24) ++count;
            }
        return count;
    }
    // The number of different colours drawn.
    static int Colours(const QImage &Image)
    {
        QSet<QRgb> colours;
        for (int y = 0; y < Image.height(); y += 2)
            for (int x = 0; x < Image.width(); x += 2)
                colours.insert(Image.pixel(x, y));
        return int(colours.size());
    }

    // The patient form: the patient typed into its visible fields and stored.
    int EnterPatient(QDialog &Dialog, const QString &Name, const QString &FirstName)
    {
        Shot(Dialog, QStringLiteral("patient"));
        auto *format = Control<QLabel>(&Dialog, "lbDateFmt");
        // The birth date in the format the dialog shows ("Format: dd.mm.yyyy").
        QString birth =
            format ? format->text().mid(format->text().indexOf(QLatin1String(": ")) + 2).toLower() : QString();
        birth.replace(QRegularExpression(QStringLiteral("y+")), QStringLiteral("1968"))
            .replace(QRegularExpression(QStringLiteral("m+")), QStringLiteral("09"))
            .replace(QRegularExpression(QStringLiteral("d+")), QStringLiteral("14"));
        const std::pair<const char *, QString> fields[] = {
            {"edDescPatName", Name}, {"edDescPatFirstName", FirstName}, {"edDescPatBirth", birth.trimmed()}};
        for (const auto &[name, text] : fields) {
            auto *edit = Control<QLineEdit>(&Dialog, name);
            if (!edit || !ClickVisible(edit)) return QDialog::Rejected;
            QTest::keyClicks(edit, text);
            QTest::keyClick(edit, Qt::Key_Tab);
        }
        ClickVisible(Control<QPushButton>(&Dialog, "btnStorePat"));
        if (Dialog.isVisible()) ClickVisible(Control<QPushButton>(&Dialog, "btnOK"));
        return Dialog.result();
    }

    // The load dialog: the row of the patient in the patient grid, the last of the patient's
    // checks, OK.
    int ChooseCheck(QDialog &Dialog, const QString &Name, const QString &FirstName)
    {
        for (const char *gridName : {"DBGridPatients", "DBGridExamins"}) {
            auto *grid = Control<QTableView>(&Dialog, gridName);
            if (!grid) return QDialog::Rejected;
            Settle();
            const QAbstractItemModel *model = grid->model();
            int row = -1;
            for (int r = 0; r < model->rowCount(); ++r) {
                QStringList cells;
                for (int c = 0; c < model->columnCount(); ++c)
                    cells << model->index(r, c).data().toString();
                if (gridName == std::string("DBGridExamins") || (cells.contains(Name) && cells.contains(FirstName)))
                    row = r;
            }
            if (row < 0) {
                ADD_FAILURE() << gridName << " lists no row of " << Name.toStdString();
                return QDialog::Rejected;
            }
            grid->scrollTo(model->index(row, 0));
            if (!ClickVisible(grid->viewport(), grid->visualRect(model->index(row, 0)).center()))
                return QDialog::Rejected;
        }
        Shot(Dialog, QStringLiteral("load_dialog"));
        ClickVisible(Control<QPushButton>(&Dialog, "btnOK"));
        return Dialog.result();
    }

    // The 2D, 3D, groups and parameter pages of the analysis window show the check: coloured
    // maps, a relief, curves and numbers in the value tables, the check's parameters.
    void ExpectPagesFilled(mfwindows::TfmAnalysis &Window, const QString &Mode, const QString &Prefix)
    {
        QTabWidget *pages = Window.pcView;
        // The maps in colour, as the user switches them.
        ASSERT_TRUE(ClickTab(pages, Window.ts2D));
        if (!Window.cb2DColored->isChecked()) {
            ASSERT_TRUE(ClickVisible(Window.cb2DColored));
        }
        Shot(Window, Prefix + QStringLiteral("_2d"));
        const QImage map2D = Picture(*Window.cv2DComb);
        EXPECT_GT(ColouredPixels(map2D), map2D.width() * map2D.height() / 20) << "the 2D map has no colours";
        EXPECT_GT(Colours(map2D), 8) << "the 2D map shows no values";

        ASSERT_TRUE(ClickTab(pages, Window.ts3D));
        if (!Window.cb3DColored->isChecked()) {
            ASSERT_TRUE(ClickVisible(Window.cb3DColored));
        }
        Shot(Window, Prefix + QStringLiteral("_3d"));
        const QImage map3D = Picture(*Window.cv3DComb);
        EXPECT_GT(ColouredPixels(map3D), map3D.width() * map3D.height() / 50) << "the 3D relief is not drawn";

        ASSERT_TRUE(ClickTab(pages, Window.tsGrps));
        Shot(Window, Prefix + QStringLiteral("_groups"));
        EXPECT_GT(ColouredPixels(Picture(*Window.scGrps)), 50) << "the groups page shows no curves";
        for (QTableWidget *table :
             {static_cast<QTableWidget *>(Window.sgRings), static_cast<QTableWidget *>(Window.sgQuads)}) {
            QTabWidget *blocks = Window.pcBlocks;
            ASSERT_TRUE(ClickTab(blocks, table->parentWidget()));
            int numbers = 0;
            for (int r = 0; r < table->rowCount(); ++r)
                for (int c = 0; c < table->columnCount(); ++c)
                    if (const QTableWidgetItem *item = table->item(r, c)) {
                        bool ok = false;
                        (void)item->text().trimmed().toDouble(&ok);
                        numbers += ok;
                    }
            EXPECT_GT(numbers, table->rowCount()) << table->objectName().toStdString() << " shows no values";
        }

        ASSERT_TRUE(ClickTab(pages, Window.tsInfo));
        Shot(Window, Prefix + QStringLiteral("_parameter"));
        EXPECT_TRUE(Window.lbOperationMode->text().contains(Mode)) << Window.lbOperationMode->text().toStdString();
        EXPECT_FALSE(Window.lbChannels->text().isEmpty());
        EXPECT_FALSE(Window.lbSampleFreq->text().isEmpty());
    }

    // What a stored check must give back when it is loaded again.
    struct TCheckSnapshot
    {
        QString Patient, Mode;
        int Segments = 0;
        uint32_t Channels = 0;
        TAmplChanRecs ChannelRecords{};
        TScanStimBlock StimBlock;
        std::array<uint8_t, kScanSegments> TimeShifts{};
        TChannelSegments Average;
    };
    static TCheckSnapshot Snapshot(const TScanData &Check)
    {
        const TScanRawData &raw = Check.RawData();
        return {Check.Patient.Name,   raw.GetModeRecord().Name, raw.GetSegmentCount(),
                raw.GetChannelMask(), raw.GetChannelRecords(),  raw.StimBlock,
                raw.TimeShifts,       raw.GetAverage()};
    }
    static void ExpectSameCheck(const TCheckSnapshot &Stored, const TScanData &Loaded)
    {
        const TCheckSnapshot b = Snapshot(Loaded);
        EXPECT_EQ(b.Patient, Stored.Patient);
        EXPECT_EQ(b.Mode, Stored.Mode);
        EXPECT_EQ(b.Segments, Stored.Segments);
        EXPECT_EQ(b.Channels, Stored.Channels);
        for (size_t c = 0; c < Stored.ChannelRecords.size(); ++c) {
            // The recorded channels are stored.
            if (!(Stored.Channels & (1u << c))) continue;
            const TAmplChanRec &x = Stored.ChannelRecords[c];
            const TAmplChanRec &y = b.ChannelRecords[c];
            EXPECT_TRUE(y.Name == x.Name && y.Selected == x.Selected && y.VMax == x.VMax && y.FLow == x.FLow &&
                        y.FHigh == x.FHigh)
                << "the record of channel " << c + 1;
        }
        EXPECT_TRUE(b.StimBlock == Stored.StimBlock);
        EXPECT_TRUE(b.TimeShifts == Stored.TimeShifts);
        int differing = 0, curves = 0;
        for (size_t c = 0; c < Stored.Average.size(); ++c)
            for (size_t s = 0; s < Stored.Average[c].size(); ++s) {
                curves += !Stored.Average[c][s].empty();
                differing += b.Average[c][s] != Stored.Average[c][s];
            }
        EXPECT_GT(curves, 0);
        EXPECT_EQ(differing, 0) << "segment averages differ after loading";
    }

private:
    int AnswerForm(QDialog &Dialog)
    {
        const auto answer = m_answers.find(Dialog.objectName());
        if (answer == m_answers.end()) return QDialog::Rejected;
        Dialog.show();
        Dialog.activateWindow();
        Settle();
        const int result = answer.value()(Dialog);
        Dialog.hide();
        return result;
    }

    QMap<QString, std::function<int(QDialog &)>> m_answers;
    QString m_shots;
};
