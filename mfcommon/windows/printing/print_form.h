#pragma once

#include <QDialog>

#include <cstdint>

class QCheckBox;
class QGroupBox;
class QPushButton;

namespace mfwindows {

// "Print menu": the dialog through which the analysis window outputs its result pages. So far
// it holds the colour choice the printouts are drawn with and the full-size page boxes, one per
// page kind.
class TfmPrint : public QDialog
{
    Q_OBJECT

public:
    explicit TfmPrint(QWidget *Parent = nullptr);
    ~TfmPrint() override;

    // The perimetry printout: "&3D" prints the good/bad page and there are no rings.
    void SetPerimetryMode();
    // Bit k for every checked box of page kind k.
    uint32_t SelectedPages() const;
    // The box of page kind 0..10, nullptr for another kind.
    QCheckBox *PageBox(int Kind) const;

    QCheckBox *cbColored;
    QGroupBox *gbPages;
    QCheckBox *cbPlots;
    QCheckBox *cbImage;
    QCheckBox *cbRawPlots;
    QCheckBox *cb2D;
    QCheckBox *cb3D;
    QCheckBox *cbSegs;
    QCheckBox *cbRings;
    QCheckBox *cbQuads;
    QCheckBox *cbUsers;
    QCheckBox *cbWaves;
    QPushButton *btnCancel;
};

} // namespace mfwindows
