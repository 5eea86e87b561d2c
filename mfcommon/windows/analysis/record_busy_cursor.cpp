/*
 * Puts up Qt's wait cursor while the busy hook reports true and takes it down again on false.
 */
#include "mfcommon/windows/analysis/record_busy_cursor.h"

#include "mfcommon/core/record/busy_hook.h"

#include <QCursor>
#include <QGuiApplication>

void ShowRecordBusyAsWaitCursor()
{
    SetBusyHook([](bool On) {
        // Qt stacks override cursors, so each true needs its matching false.
        if (On)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QGuiApplication::restoreOverrideCursor();
    });
}
