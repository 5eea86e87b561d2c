/*
 * Keeps one process-wide flag, false at the start, behind a setter and a getter.
 */
#include "records/batch/batch_abort.h"

namespace {
bool &Flag()
{
    static bool flag = false;
    return flag;
}
} // namespace

void SetBatchAbortFlag(bool Value)
{
    Flag() = Value;
}

bool BatchAbortFlag()
{
    return Flag();
}
