// The main of every benchmark program that brings none of its own: an application object that
// a benchmark made ends before the process's other statics.
#include "bench/bench_application.h"

int main(int argc, char **argv)
{
    return RunBenchmarksWithApplication(argc, argv);
}
