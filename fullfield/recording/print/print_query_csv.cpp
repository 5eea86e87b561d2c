// The CSV export of the print dialog.

#include "common/dialogs/wait_cursor.h"
#include "common/files/path_names.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/recording/print/port_print.h"
#include "fullfield/recording/print/print_query_form.h"
#include "records/print/print_file_outputs.h"
#include "records/print/print_targets.h"

#include <QFileInfo>
#include <QListWidget>
#include <QPainter>

namespace {
const QString kCsvContents = QStringLiteral("Patient Steps Amplifier Groups");
} // namespace

void TfmPrintQuery::btnCSVExportClick()
{
    // The chosen name comes first, so cancelling the file dialog leaves flags, default folder and
    // dialog as they were.
    if (m_busy) return;
    const QString fileName =
        ChooseCsvFile(m_record.BuildPrintFileName(PortPrint->Anonymous), NormalizeSlashes(PortPrint->CsvDefaultDir));
    if (fileName.isEmpty()) return;
    // Export flags also select unticked groups while cbExpAll is ticked; SetGroupFlags(false)
    // after the export brings the selection back to the ticks.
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
    return WriteCsvOutput(
        *PortPrint, FileName, size(),
        [this](QPainter &Canvas, const QSize &Size) {
            // Leaves 10 units free on each side: a 1000 by 800 canvas gives a 980 by 780
            // rectangle.
            SetUpPrint(&Canvas, QRect(10, 10, Size.width() - 20, Size.height() - 20), okA4Bitmap, nullptr);
        },
        [this] {
            // Extended mode writes header and body directly, while the other mode goes through the
            // page drawing code of PrintPage.
            if (PortPrint->CsvExtendedMode) {
                PortPrint->WriteCSVHeader(kCsvContents);
                PortPrint->WriteCsvBody();
            } else {
                PortPrint->PrintPage();
            }
        });
}
