#pragma once

// The print dialog on a scripted window and printout, and on the analysis window with a record.

#include "analysis_fixture.h"

#include "common/dialogs/modal_runner.h"
#include "common/files/file_chooser.h"
#include "mfcommon/windows/printing/print_form.h"
#include "mfcommon/windows/printing/print_host.h"
#include "mfcommon/windows/printing/scan_page_printer.h"
#include "mfcommon/windows/printing/scan_print.h"
#include "platform/paths/paths.h"
#include "platform/ui/message_dialogs.h"
#include "records/exam/siro_data.h"

#include <QFile>
#include <QPainter>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>

namespace printtest {

// A window that answers from its fields and records the normal modes it is given.
class TScriptedHost : public mfwindows::TPrintHost
{
public:
    TSIROdata &PrintRecord() override { return Record; }
    int GetCurrentChannel() override { return Channel; }
    QString GetEyeText(int) override { return Eye; }
    bool IsVepRecording() override { return Vep; }
    QString GetSelectedImageFile() const override { return ImageFile; }
    int ShownPageKind() const override { return ShownKind; }
    int NormalMode() const override { return Mode; }
    void ApplyNormalMode(int NewMode) override
    {
        Mode = NewMode;
        Applied << NewMode;
    }
    mfwindows::TUserPageLists UserPageLists() const override { return Lists; }

    TSIROdata Record;
    int Channel = 2;
    QString Eye = QStringLiteral("R");
    bool Vep = false;
    QString ImageFile;
    int ShownKind = 0;
    int Mode = 1;
    QList<int> Applied;
    mfwindows::TUserPageLists Lists;
};

// A printout that writes each page's kind or style as one word and records the calls; it can
// switch the window's normal mode as a user page does, and fail on a given page.
class TScriptedPrintout : public mfwindows::TScanPagePrinter
{
public:
    struct TCall
    {
        QString Page; // "K<kind>" or the style
        int Channel;
        int PixelsPerCm;
        bool Colored;
        QRect Rect;
        bool DialogEnabled;
    };

    void PrintScanPage(uint8_t Kind, int Channel, QPainter &Canvas, int PixelsPerCm, bool Colored,
                       const QRect &Rect) override
    {
        Draw(QStringLiteral("K%1").arg(Kind), Channel, Canvas, PixelsPerCm, Colored, Rect);
    }
    void PrintScanUserPage(const QString &Style, int Channel, QPainter &Canvas, int PixelsPerCm, bool Colored,
                           const QRect &Rect) override
    {
        Draw(Style, Channel, Canvas, PixelsPerCm, Colored, Rect);
    }

    QList<TCall> Calls;
    TScriptedHost *Host = nullptr;
    QWidget *Dialog = nullptr;
    int FailOnCall = 0; // 1-based; 0 never

private:
    void Draw(const QString &Page, int Channel, QPainter &Canvas, int PixelsPerCm, bool Colored, const QRect &Rect)
    {
        Calls << TCall{Page, Channel, PixelsPerCm, Colored, Rect, Dialog ? Dialog->isEnabled() : true};
        if (Host) Host->ApplyNormalMode(4);
        if (Calls.size() == FailOnCall) throw std::runtime_error("page failed");
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(std::max(8, Rect.height() / 20));
        Canvas.setFont(font);
        Canvas.setPen(Qt::red);
        Canvas.drawRect(Rect.adjusted(0, 0, -1, -1));
        Canvas.drawText(Rect.x() + 20, Rect.y() + Rect.height() / 2, Page);
    }
};

// Save dialogs answered one by one from a list (an empty answer cancels), recording where each
// opened and with which filter.
class TQueuedFileChooser : public TFileChooser
{
public:
    QList<bool> SelectFiles(const QStringList &lines) override { return QList<bool>(lines.size(), false); }
    bool SelectFolder(const QString &, QString &) override { return false; }
    QString SelectOpenFile(const QString &, const QString &) override { return QString(); }
    QString SelectSaveFileWithFilter(const QString &initialDir, const QString &qtFilter, int &FilterIndex) override
    {
        Starts << initialDir;
        Filters << qtFilter;
        FilterIndex = Filter;
        return Answers.isEmpty() ? QString() : Answers.takeFirst();
    }

    QStringList Answers;
    int Filter = 1;
    QStringList Starts, Filters;

private:
    TScopedFileChooser m_scope{*this};
};

class PrintDialogFixture : public anatest::AnalysisFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(AnalysisFixture::SetUp());
        m_host.Record.Patient.Name = QStringLiteral("Miller");
        m_host.Record.Patient.CName = QStringLiteral("Anna");
        m_host.Record.Patient.PatKey = QStringLiteral("P-77");
        m_host.Record.CreationDate = EncodeDate(2024, 5, 17) + EncodeTime(10, 30, 0, 0);
        m_printout.Host = &m_host;
    }
    void TearDown() override
    {
        m_dialog.reset();
        m_form.reset();
        AnalysisFixture::TearDown();
    }

    // The dialog on the scripted window, shown.
    mfwindows::TfmPrint &Dialog()
    {
        if (!m_dialog) {
            m_dialog = std::make_unique<mfwindows::TfmPrint>(m_host, &m_printout);
            m_printout.Dialog = m_dialog.get();
            m_dialog->show();
        }
        return *m_dialog;
    }
    QStringList Pages() const
    {
        QStringList pages;
        for (const auto &call : m_printout.Calls)
            pages << call.Page;
        return pages;
    }
    static void WriteUserIni(const QString &Text)
    {
        QFile file(ProgramDir() + QStringLiteral("/userprint.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(Text.toUtf8());
    }
    // The analysis window with a record of Code taken in as a stored check is.
    mfwindows::TfmAnalysis &OpenWindow(uint32_t Code = 0x1101, int CheckNo = 12)
    {
        auto data = Record(Code, 3);
        data->Patient.PatKey = QStringLiteral("P-77");
        data->CheckNo = CheckNo;
        data->CreationDate = EncodeDate(2024, 5, 17) + EncodeTime(10, 30, 0, 0);
        data->RawData().SetChannelName(1, QStringLiteral("OD"));
        data->RawData().SetChannelName(2, QStringLiteral("OS"));
        m_dialog.reset();
        m_form.reset();
        m_form = std::make_unique<mfwindows::TfmAnalysis>(mfwindows::TAnalysisForms{});
        m_form->StartSelectorState = 2;
        m_form->SetData(std::move(data));
        m_form->DisplayCheck(false);
        return *m_form;
    }
    // The print dialog of that window, drawing the window's printout.
    mfwindows::TfmPrint &WindowDialog()
    {
        m_dialog = std::make_unique<mfwindows::TfmPrint>(*m_form, &m_scanPrintout);
        m_dialog->show();
        return *m_dialog;
    }

    TScriptedHost m_host;
    TScriptedPrintout m_printout;
    mfwindows::TScanPrintout m_scanPrintout;
    std::unique_ptr<mfwindows::TfmAnalysis> m_form;
    std::unique_ptr<mfwindows::TfmPrint> m_dialog;
};

} // namespace printtest
