/*
 * Keeps the program's single stimulation report, created on first use.
 */
#include "fullfield/model/record/stim_report.h"

TStimReport &StimReport()
{
    static TStimReport report;
    return report;
}
