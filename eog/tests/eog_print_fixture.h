#pragma once

// The EOG program with a recorded examination on its analysis page, for the printout, the
// CSV export and the print dialog.

#include "common/config/general_data.h"
#include "common/ini/ext_inifile.h"
#include "common/plot/graph2d.h"
#include "eog/print/eog_print.h"
#include "eog/record/eog_data.h"
#include "eog/tests/ocumbra_fixture.h"
#include "platform/testkit/pdf_text.h"
#include "platform/testkit/qstring_printer.h"
#include "records/print/print_targets.h"

#include <QApplication>
#include <QFile>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace eogtest {

// One minute dark and one light at 1 s ticks and 10 s breaks: 10 blocks a phase. The right
// eye's blocks are 300 µV dark and 500 µV light with its trough (200 µV) at block 4 and its
// peak (700 µV) at block 15; the left eye has half of that, trough at 6, peak at 18.
inline void FillExamination(TEOGData &R, bool SO = true, bool FO = false)
{
    R.SaccadeTime = 1.0f;
    R.SOPause = 10;
    R.DarkTime = 1;
    R.LightTime = 1;
    R.DAdapt = 0;
    R.SetLAdapt(0);
    R.SetLPAdapt(0);
    R.SOEnabled = true;
    R.FOEnabled = FO;
    R.SpikeFilter = R.NRFilter = false;
    R.AutoSmooth = 0;
    R.RecalcSizes();
    for (int b = 0; b < R.BlockCount; ++b) {
        const bool light = b >= R.DarkBlocks;
        const auto amp = [&](int Trough, int Peak, float Scale) {
            float a = light ? 500e-6f : 300e-6f;
            if (b + 1 == Trough) a = 200e-6f;
            if (b + 1 == Peak) a = 700e-6f;
            return a * Scale;
        };
        const float right = amp(4, 15, 1), left = amp(6, 18, 0.5f);
        R.HighLevelRight[size_t(b)] = {right / 2, 100};
        R.LowLevelRight[size_t(b)] = {-right / 2, 0};
        R.HighLevelLeft[size_t(b)] = {left / 2, 120};
        R.LowLevelLeft[size_t(b)] = {-left / 2, 30};
    }
    for (size_t i = 0; i < R.RawRight.size(); ++i) {
        R.RawRight[i] = float(std::sin(double(i) / 25) * 100e-6);
        R.RawLeft[i] = -R.RawRight[i];
    }
    R.Patient.Name = QStringLiteral("Smith");
    R.Patient.CName = QStringLiteral("John");
    R.Patient.PatKey = QStringLiteral("P-17");
    R.Patient.Notice = QStringLiteral("Suspected Best disease");
    R.Diagnosis = QStringLiteral("Arden ratio reduced on both eyes");
    R.Channel(1).Range = 0.002f;
    R.Channel(1).HPass = 0.05f;
    R.Channel(1).LPass = 30;
    R.RightChannel = 1;
    R.LeftChannel = 2;
    R.Empty = false;
    R.ComputeSOCurves();
    R.SOEnabled = SO;
}

class EOGPrintFixture : public OcumbraFixture
{
protected:
    TfmEOG &Start()
    {
        LayOutBase(SysIni());
        Launch();
        TfmEOG &form = Main();
        form.resize(1280, 1024);
        form.show();
        QApplication::processEvents();
        return form;
    }

    // The examination on the analysis page with its markers found; with FO its values too.
    TfmEOG &Examined(bool SO = true, bool FO = false)
    {
        TfmEOG &form = Start();
        TEOGData &record = *form.Record();
        FillExamination(record, SO, FO);
        form.ShowRecord();
        form.BeginResultMarking();
        record.ResultRight.FOMax = 600e-6f;
        record.ResultRight.FOMin = 400e-6f;
        record.ResultLeft.FOMax = 300e-6f;
        record.ResultLeft.FOMin = 250e-6f;
        form.ShowFOTable();
        QApplication::processEvents();
        return form;
    }

    // The report of the main window as one A4 PDF page in the test folder.
    QString PrintPdf(TfmEOG &Form, const QString &Name = QStringLiteral("page.pdf"), bool Colored = false)
    {
        const QString path = m_dir.filePath(Name);
        TEOGPrint print;
        print.SetRecord(Form.Record());
        print.SetSource(&Form.PrintSource());
        print.Colored = Colored;
        QPdfWriter writer(path);
        PreparePdfWriter(writer, 96);
        EXPECT_EQ(PrintToPdf(print, writer, false,
                             [&](TCheckPrint &) {
                                 print.PrintPage();
                                 return false;
                             }),
                  1);
        return path;
    }

    // pdftotext's text, with its runs of blanks kept.
    static QString Text(const QString &Pdf)
    {
        if (!HasPdfToText()) ADD_FAILURE() << "pdftotext is missing: run make deps";
        return PdfText(Pdf);
    }

    // The top of the first word Word on page 1 in points; -1 when it is not there.
    static double WordTop(const QString &Pdf, const QString &Word)
    {
        QProcess tool;
        tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), Pdf, QStringLiteral("-")});
        tool.waitForFinished(30000);
        const QString boxes = QString::fromUtf8(tool.readAllStandardOutput());
        const QRegularExpression word(QStringLiteral("yMin=\"([0-9.]+)\"[^>]*>") + QRegularExpression::escape(Word) +
                                      QStringLiteral("<"));
        const QRegularExpressionMatch match = word.match(boxes);
        return match.hasMatch() ? match.captured(1).toDouble() : -1;
    }

    static QStringList Lines(const QString &File)
    {
        QFile file(File);
        if (!file.open(QIODevice::ReadOnly)) return {};
        // The export ends its lines as the files carried over from Windows do.
        QString text = QString::fromUtf8(file.readAll());
        if (text.endsWith(QStringLiteral("\r\n"))) text.chop(2);
        return text.split(QStringLiteral("\r\n"));
    }

    static void SetProg(const char *Key, const QString &Value)
    {
        GeneralData().ProgIni->WriteString(QStringLiteral("PrintCtrl"), QLatin1String(Key), Value);
    }
    static void SetSys(const char *Section, const char *Key, const QString &Value)
    {
        GeneralData().SysIni->WriteString(QLatin1String(Section), QLatin1String(Key), Value);
    }

    QTemporaryDir m_dir;
};

} // namespace eogtest
