#pragma once

class QProcess;

// Process, not yet started, ends with the test that starts it: when the test process dies
// (a crash, an abort, the time-out of the test runner) the kernel sends the child SIGTERM, so
// no peer of a dead test keeps its pseudo-terminal and its files for minutes. The signal follows
// the death of the thread that starts the child; tests start their children on the main thread.
// A child that finds its parent gone already before it runs ends at once.
void EndWithTest(QProcess &Process);
