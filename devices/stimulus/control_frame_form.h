#pragma once

#include <QFrame>

// The settings frame of a stimulus-control object: it tells when the operator changed a value.
class TZQControlFrame : public QFrame
{
    Q_OBJECT

public:
    using QFrame::QFrame;

signals:
    void Changed();
};
