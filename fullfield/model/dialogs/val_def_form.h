#pragma once

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
struct TGrpValDef;
struct TTestValue;

// Edits a calculated value of a step (curve value) or of an evaluation group (group value).
class TfmValDef : public QDialog
{
    Q_OBJECT

public:
    explicit TfmValDef(QWidget *Parent = nullptr);
    ~TfmValDef() override;

    // Loads the given value (curve value first) and shows the dialog modally; "Apply" writes it
    // back. With neither value the result is Rejected at once.
    int ShowValue(TTestValue *Value, TGrpValDef *GroupValue, int ValueCount, int PointCount,
                  const QStringList &CurveNames);

    QComboBox *cbVType;
    QComboBox *cbGrpVType;
    QLineEdit *edValID;
    QLineEdit *edVUnit;
    QComboBox *cbP1Ref;
    QComboBox *cbP2Ref;
    QLabel *lbCRef;
    QLineEdit *edC1Ref;
    QLineEdit *edC2Ref;
    QLineEdit *edFormula;
    QCheckBox *cbNpGS;
    QComboBox *cbVNormal;
    QTableWidget *sgNormals;
    QPushButton *btnFormulaHelp;
    QPushButton *btnApplyVal;
    QPushButton *btnCancel;

protected:
    void keyPressEvent(QKeyEvent *Event) override;

private slots:
    void btnApplyValClick();
    void btnFormulaHelpClick();
    void cbNpGSClick();

private:
    void FillReferences(int ValueCount, int PointCount);
    TTestValue *m_value = nullptr;
    TGrpValDef *m_group = nullptr;
};
