#include "common/config/app_terminate.h"

#include <QCoreApplication>

namespace {
bool g_terminated = false;
}

void TerminateApplication()
{
    g_terminated = true;
    // Reaches a loop that is already running; the flag covers the start-up before it.
    if (QCoreApplication::instance()) QCoreApplication::quit();
}

bool ApplicationTerminated()
{
    return g_terminated;
}

void ResetApplicationTerminated()
{
    g_terminated = false;
}
