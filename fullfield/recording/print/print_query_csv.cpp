// The CSV export of the print dialog.

#include "common/dialogs/wait_cursor.h"
#include "common/files/file_chooser.h"
#include "common/files/path_names.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/recording/print/port_print.h"
#include "fullfield/recording/print/print_query_form.h"
#include "platform/ui/message_dialogs.h"
#include "records/print/print_targets.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QListWidget>
#include <QPainter>

#include <algorithm>

namespace {
const QString kCsvFilter = QStringLiteral("CSV Files|*.csv|Any file|*.*");
const QString kCsvContents = QStringLiteral("Patient Steps Amplifier Groups");
} // namespace

void TfmPrintQuery::btnCSVExportClick()
{
    if (m_busy) return;
    const QString proposed =
        MakeValidFileName(m_record.BuildPrintFileName(PortPrint->Anonymous)) + QStringLiteral(".csv");
    const QString folder = NormalizeSlashes(PortPrint->CsvDefaultDir);
    QString fileName = FileChooser().SelectSaveFile(QDir(folder).filePath(proposed), ToQtFileFilter(kCsvFilter));
    if (fileName.isEmpty()) return;
    // The dialog's default extension for a new name; an existing file is the one chosen.
    if (QFileInfo(fileName).suffix().isEmpty() && !QFileInfo::exists(fileName)) fileName += QStringLiteral(".csv");
    SetGroupFlags(true);
    PortPrint->SetCSVDefaultDir(QFileInfo(fileName).absolutePath());
    {
        TWaitCursor wait;
        m_busy = true;
        WriteCsvExport(fileName);
        m_busy = false;
    }
    SetGroupFlags(false);
    accept();
}

bool TfmPrintQuery::WriteCsvExport(const QString &FileName)
{
    // The page machine runs on a canvas of the dialog's size; in CSV mode it draws nothing.
    QImage canvas(std::max(width(), 40), std::max(height(), 40), QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    SetUpPrint(&painter, QRect(10, 10, canvas.width() - 20, canvas.height() - 20), okA4Bitmap, nullptr);
    PortPrint->CreateCSVFile(FileName);
    bool written = PortPrint->CsvOpen;
    if (written) {
        // No events are processed while the file is open: every number formatted meanwhile
        // would take the CSV decimal sign.
        try {
            if (PortPrint->CsvExtendedMode) {
                PortPrint->WriteCSVHeader(kCsvContents);
                PortPrint->WriteCsvBody();
            } else {
                PortPrint->PrintPage();
            }
            PortPrint->CloseCSVFile();
        } catch (const EInOutError &error) {
            written = false;
            try {
                PortPrint->CloseCSVFile();
            } catch (const EInOutError &) {
                // The write error is the one to report.
            }
            MessageDlg(error.Message(), TMsgDlgType::mtError, mbOK);
        }
    }
    PortPrint->SetCanvas(nullptr);
    return written;
}
