#pragma once

#include <QString>

#include <functional>

// The operator a new examination is credited to: the short sign and the full name of the
// current operator of the operators' file.
struct TExamOperator
{
    QString Short;
    QString Desc;
};

using TExamOperatorSource = std::function<TExamOperator()>;

// Until the operators' file is linked into this library, the program (or a test) tells the
// examination record where the current operator comes from. Without a source the operator is
// empty, as it is when the operators' file is not open. An empty function removes the source.
void SetExamOperatorSource(TExamOperatorSource source);
TExamOperator CurrentExamOperator();
