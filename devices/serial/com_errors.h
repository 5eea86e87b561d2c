#pragma once

#include <QString>

// The port component's error numbers 1..24 and their texts. Errors are raised by these
// names; the numbers are those of the table.
enum TComError : int {
    CError_OpenFailed = 1,
    CError_WriteFailed = 2,
    CError_ReadFailed = 3,
    CError_InvalidAsync = 4,
    CError_PurgeFailed = 5,
    CError_AsyncCheck = 6,
    CError_SetStateFailed = 7,
    CError_TimeoutsFailed = 8,
    CError_SetupComFailed = 9,
    CError_ClearComFailed = 10,
    CError_ModemStatFailed = 11,
    CError_EscapeComFailed = 12,
    CError_TransmitFailed = 13,
    CError_ConnChangeProp = 14,
    CError_EnumPortsFailed = 15,
    CError_StoreFailed = 16,
    CError_LoadFailed = 17,
    CError_RegFailed = 18,
    CError_LedStateFailed = 19,
    CError_ThreadCreated = 20,
    CError_WaitFailed = 21,
    CError_HasLink = 22,
    CError_RegError = 23,
    CError_ResponseTimeout = 24,
};
constexpr int ComErrorCount = 24;

// The table text of an error number; empty outside 1..24.
QString ComErrorText(int ErrorNo);
// The table text followed by " (win error code: N)"; Code is the errno, 0 when there is none.
QString ComErrorMessage(int ErrorNo, int Code);
