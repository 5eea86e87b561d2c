// The text panel of the printout: the operator's comment and result in a grey frame.

#include "mfcommon/windows/printing/scan_print_panels.h"

#include "common/translate/translate.h"
#include "mfcommon/windows/analysis/analysis_form.h"
#include "mfcommon/windows/printing/core/page_model.h"
#include "mfcommon/windows/printing/scan_print_page.h"

#include <QPainter>
#include <QPlainTextEdit>

namespace mfwindows {

void PrintCommentPanel(TScanPrintPage &Page, const QRect &Panel)
{
    QPainter &canvas = Page.Canvas;
    canvas.setPen(QPen(QColor(128, 128, 128), 1));
    canvas.setBrush(Qt::NoBrush);
    canvas.drawRect(TPageModel::GdiOutline(Panel));
    QFont title = PrintArial(0, true);
    title.setPointSize(10);
    canvas.setFont(title);
    canvas.setPen(Qt::black);
    // The margins follow the title's font: two letters in, one line down.
    const int margin = PrintTextWidth(canvas, QStringLiteral("XX"));
    const int line = PrintTextHeight(canvas);
    PrintTextOut(canvas, Panel.x() + margin, Panel.y() + line, TranslateText(QStringLiteral("Comment/Result:")));
    QFont text = PrintArial(0, false);
    text.setPointSize(8);
    canvas.setFont(text);
    const int left = Panel.x() + margin, top = Panel.y() + 3 * line;
    const int right = Panel.x() + Panel.width() - margin, bottom = Panel.y() + Panel.height() - line;
    if (right <= left || bottom <= top) return;
    canvas.drawText(QRect(left, top, right - left, bottom - top), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                    Page.Form.edDescTestResult->toPlainText());
}

} // namespace mfwindows
