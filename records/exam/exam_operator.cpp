/*
 * Keeps one process-wide function that supplies the current operator; it is created on first use
 * and can be replaced.
 */
#include "records/exam/exam_operator.h"

namespace {

TExamOperatorSource &Source()
{
    static TExamOperatorSource source;
    return source;
}

} // namespace

void SetExamOperatorSource(TExamOperatorSource source)
{
    Source() = std::move(source);
}

TExamOperator CurrentExamOperator()
{
    const TExamOperatorSource &source = Source();
    return source ? source() : TExamOperator{};
}
