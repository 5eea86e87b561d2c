#pragma once

// "The application is told to terminate" during start-up: Qt ignores a quit issued before the
// message loop runs, so the main block checks this flag before it enters the loop.
void TerminateApplication();
bool ApplicationTerminated();
// For tests, which run many start-ups in one process.
void ResetApplicationTerminated();
