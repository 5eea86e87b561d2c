/*
 * Stores a replaceable printout factory in a function-local static, constructed on first use, and
 * calls it on request.
 */
#include "perimetry/analysis/print_source.h"

namespace perimetry {

namespace {
TPrintoutMaker &Maker()
{
    static TPrintoutMaker maker;
    return maker;
}
} // namespace

void SetPrintoutMaker(TPrintoutMaker M)
{
    Maker() = std::move(M);
}

std::unique_ptr<TScanPrintout> MakePrintout(TScanPrintSource &Source)
{
    return Maker() ? Maker()(Source) : nullptr;
}

} // namespace perimetry
