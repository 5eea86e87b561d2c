#pragma once

// The perimetry program on a temporary installation with the printout installed, a recorded
// three-channel examination on the 61-segment dartboard, save dialogs answered from a list and
// pages drawn onto recorders, images and PDF files.

#include "common/files/file_chooser.h"
#include "common/testkit/laid_out.h"
#include "common/testkit/page_checks.h"
#include "mfcommon/windows/printing/print_form.h"
#include "perimetry/print/scan_printout.h"
#include "perimetry/tests/pervane_fixture.h"
#include "perimetry/tests/record_fixture.h"
#include "platform/paths/paths.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace printtest {

using namespace perimetry;
using namespace perimetry::testing;

// Save dialogs answered one by one (an empty answer cancels), recording where each opened.
class TQueuedChooser : public TFileChooser
{
public:
    QList<bool> SelectFiles(const QStringList &Lines) override { return QList<bool>(Lines.size(), false); }
    bool SelectFolder(const QString &, QString &) override { return false; }
    QString SelectOpenFile(const QString &, const QString &) override { return QString(); }
    QString SelectSaveFileWithFilter(const QString &InitialDir, const QString &, int &FilterIndex) override
    {
        Starts << InitialDir;
        FilterIndex = 1;
        return Answers.isEmpty() ? QString() : Answers.takeFirst();
    }
    QStringList Answers;
    QStringList Starts;

private:
    TScopedFileChooser m_scope{*this};
};

// A trough at 40 ms and a peak at 100 ms growing with the segment and the channel.
inline float TestCurve(int Channel, int Segment, int Sample0)
{
    const float scale = 1e-6f * float(Channel) * (1.0f + float(Segment) / 58.0f);
    const int i = Sample0 + 1;
    if (i >= 36 && i <= 44) return -scale * float(5 - std::abs(i - 40));
    if (i >= 90 && i <= 110) return 2 * scale * float(11 - std::abs(i - 100)) / 11;
    return 0;
}

class PrintoutFixture : public PervaneFixture
{
protected:
    void SetUp() override
    {
        PervaneFixture::SetUp();
        InstallPervanePrintout();
        Answer(QStringLiteral("Save as new patient?"), mrYes);
        ASSERT_TRUE(m_files.isValid());
    }
    void TearDown() override
    {
        PervaneFixture::TearDown();
        SetPrintoutMaker({});
    }

    // A new examination of three channels on the dartboard: 61 segments stored, 58 shown.
    void Record(const QString &Name = QStringLiteral("Miller"))
    {
        // The pages show the curves as recorded: no automatic processing after the recording.
        QFile ini(ProgIni());
        ASSERT_TRUE(ini.open(QIODevice::Append));
        ini.write("[AutoFiltering]\r\nSmooth=0\r\nMains=0\r\n1stHarmonic=0\r\nInversion=0\r\n");
        ini.close();
        Launch();
        OnForm(QStringLiteral("fmPatient"),
               [this, Name](QDialog &Dialog) { return EnterPatient(Dialog, Name, QStringLiteral("Laura")); });
        OnForm(QStringLiteral("fmMeasure"), [](QDialog &Dialog) {
            auto &measure = static_cast<TfmMeasure &>(Dialog);
            TMfMode mode = MakeMode(0x2002);
            mode.Name = QStringLiteral("Test mode");
            auto raw = MakeRaw(mode, 0.2f, 4, 0b111, TestCurve);
            raw->SetChannelName(1, QStringLiteral("R_C1"));
            raw->SetChannelName(2, QStringLiteral("R_C2"));
            raw->SetChannelName(3, QStringLiteral("R_C3"));
            raw->StimBlock.SetDevice(256);
            raw->StimBlock.SetViewAngle(30);
            raw->AverageCnt = 1;
            measure.GetRawData() = *raw;
            return int(TfmMeasure::kAccepted);
        });
        ASSERT_TRUE(ClickVisible(Analysis().btnMeas));
        ASSERT_FALSE(Analysis().Data().Empty);
        W().Data().Diagnosis = QStringLiteral("normal field");
        W().resize(1280, 1024);
        W().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&W()));
    }

    TfmAnalysis &W() const { return Analysis(); }
    TScanData &D() const { return Analysis().Data(); }
    int C() const { return Analysis().CurrentChannel(); }

    QString Path(const QString &Name) const { return m_files.filePath(Name); }
    void WriteUserIni(const QString &Text)
    {
        QFile file(ProgramDir() + QStringLiteral("/userprint.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(Text.toUtf8());
    }

    // One page on a text recorder of an image's size at 100 pixels per centimetre.
    void Draw(TTextRecorder &Page, int Kind, const QString &Style = QString(), bool Colored = true)
    {
        TPervanePrintout printout(W());
        QPainter painter(&Page);
        const QRect rect(0, 0, Page.width(), Page.height());
        if (Style.isEmpty())
            printout.PrintScanPage(uint8_t(Kind), C(), painter, rect, Colored, 100);
        else
            printout.PrintUserPage(Style, C(), painter, rect, Colored, 100);
    }
    QImage Image(int Kind, const QString &Style = QString(), bool Colored = true, QSize Size = QSize(1475, 1050))
    {
        QImage image(Size, QImage::Format_RGB32);
        image.fill(Qt::white);
        TPervanePrintout printout(W());
        QPainter painter(&image);
        const QRect rect(0, 0, Size.width(), Size.height());
        if (Style.isEmpty())
            printout.PrintScanPage(uint8_t(Kind), C(), painter, rect, Colored, 50);
        else
            printout.PrintUserPage(Style, C(), painter, rect, Colored, 50);
        return image;
    }

    // The print dialog opened by the window's print command, Act run on it as a user.
    void PrintDialog(const std::function<void(mfwindows::TfmPrint &)> &Act)
    {
        bool ran = false;
        OnForm(QStringLiteral("fmPrint"), [&](QDialog &Dialog) {
            ran = true;
            Act(static_cast<mfwindows::TfmPrint &>(Dialog));
            return int(QDialog::Accepted);
        });
        ASSERT_TRUE(ClickVisible(W().btnPrint));
        ASSERT_TRUE(ran);
    }
    // Only the given page boxes checked.
    static void CheckOnly(mfwindows::TfmPrint &Dialog, const QList<QCheckBox *> &Boxes)
    {
        for (QCheckBox *box : Dialog.findChildren<QCheckBox *>())
            if (box != Dialog.cbColored && box->isVisible() && box->isChecked()) ClickVisible(box);
        for (QCheckBox *box : Boxes)
            if (!box->isChecked()) ClickVisible(box);
    }

    TQueuedChooser m_chooser;
    QTemporaryDir m_files;
};

// The texts of a recorded page, joined by blanks.
inline QStringList TextsOf(const TTextRecorder &Page)
{
    QStringList texts;
    for (const auto &t : Page.Texts())
        texts << t.Text;
    return texts;
}

} // namespace printtest
