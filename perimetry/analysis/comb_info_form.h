#pragma once

#include <QWidget>

namespace perimetry {

// "Segment ?": the combination-info window the main block makes before the analysis window; it
// stays hidden.
class TfmCombInfo : public QWidget
{
    Q_OBJECT

public:
    explicit TfmCombInfo(QWidget *Parent = nullptr);
    ~TfmCombInfo() override;
};

} // namespace perimetry
