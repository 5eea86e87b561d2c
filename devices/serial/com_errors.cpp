/*
 * Turns the port component's error numbers into English texts. ComErrorMessage builds on
 * ComErrorText and adds the system error code.
 */
#include "devices/serial/com_errors.h"

#include "platform/delphi/format.h"

#include <array>

namespace {
// The order is that of TComError, one place lower: CError_ReadFailed = 3 is at index 2. A text
// left out would shift the later ones.
const std::array<const char *, ComErrorCount> kTexts = {
    "Unable to open com port",
    "WriteFile function failed",
    "ReadFile function failed",
    "Invalid Async parameter",
    "PurgeComm function failed",
    "Unable to get async status",
    "SetCommState function failed",
    "SetCommTimeouts failed",
    "SetupComm function failed",
    "ClearCommError function failed",
    "GetCommModemStatus function failed",
    "EscapeCommFunction function failed",
    "TransmitCommChar function failed",
    "Cannot set property while connected",
    "EnumPorts function failed",
    "Failed to store settings",
    "Failed to load settings",
    "Link (un)registration failed",
    "Cannot change led state if ComPort is selected",
    "Cannot wait for event if event thread is created",
    "WaitForEvent method failed",
    "A component is linked to OnRxBuf event",
    "Registry error",
    "Response Timeout",
};
} // namespace

QString ComErrorText(int ErrorNo)
{
    if (ErrorNo < 1 || ErrorNo > ComErrorCount) return QString();
    return QString::fromLatin1(kTexts[ErrorNo - 1]);
}

QString ComErrorMessage(int ErrorNo, int Code)
{
    // An unknown number still yields the code: 0 with code 5 gives " (win error code: 5)".
    return ComErrorText(ErrorNo) + Format(QStringLiteral(" (win error code: %d)"), {Code});
}
