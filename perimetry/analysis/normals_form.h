#pragma once

#include "perimetry/record/kind_table.h"

#include <QDialog>
#include <QString>

#include <array>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace perimetry {

// The ini names of the limits of one mode: section "Norm_A_" (absolute output) or "Norm_R_"
// + type + "_" + mode, and the key of the plot scale in PlotNormal. A mode name from a record
// has the characters that would break the ini replaced.
[[nodiscard]] QString NormSectionName(bool Absolute, const QString &Type, const QString &Mode);
[[nodiscard]] QString PlotNormalKey(const QString &Type, const QString &Mode);
inline constexpr const char *kPlotNormalSection = "PlotNormal";

// "Threshold and Plot Range": the normal minima, maxima and good/bad thresholds per analysis
// kind of one stimulation mode, for area-normalised and absolute output, and the plot scale in
// microvolts, all in the program ini. Whatever way it is closed, the values shown are stored.
class TfmNormals : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kRows = 9;
    // The kinds of the rows, in order.
    static constexpr std::array<int, kRows> kRowKinds{0, 1, 2, 3, 4, 5, 6, 7, 10};

    explicit TfmNormals(QWidget *Parent = nullptr);
    ~TfmNormals() override;

    // Runs the dialog for the mode and stores the values shown afterwards; the modal result.
    int Execute(const QString &ModeName);
    void FormCreate();
    void rgTypeClick();
    void btnOkClick();
    // The values shown to their sections; a text that is not a whole number stores 1.
    void SaveValues();
    const QString &TypeShown() const { return FType; }

    std::array<QLabel *, kRows> lbKind{};
    std::array<QLineEdit *, kRows> edNormalised{}; // edAmplab, edAmpla, ...
    std::array<QLineEdit *, kRows> edAbsolute{};   // edAmplabA, edAmplaA, ...
    std::array<QLabel *, kRows> lbUnitNormalised{};
    std::array<QLabel *, kRows> lbUnitAbsolute{};
    // The same edits by name.
    QLineEdit *edAmplab, *edAmpla, *edAmplbc, *edLata, *edLatb, *edLatc, *edEffVal, *edFourier, *edFFT60;
    QLineEdit *edAmplabA, *edAmplaA, *edAmplbcA, *edLataA, *edLatbA, *edLatcA, *edEffValA, *edFourierA, *edFFT60A;
    QLineEdit *edAmpl61;
    QGroupBox *rgType;
    QButtonGroup *rgTypeButtons;
    std::array<QRadioButton *, 3> rbType{};
    QGroupBox *gbData;
    QPushButton *btnOk;

private:
    QString FMode;
    QString FType;
    std::array<int, kKindCount> FNormalised{};
    std::array<int, kKindCount> FAbsolute{};
};

} // namespace perimetry
