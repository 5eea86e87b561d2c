#pragma once

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
struct TExNormal;
struct TTestPoint;

// Edits one analysis point of a step: search mode, name, search range, symbol and normals.
class TfmPointDef : public QDialog
{
    Q_OBJECT

public:
    explicit TfmPointDef(QWidget *Parent = nullptr);
    ~TfmPointDef() override;

    // Loads Point and shows the dialog modally; "Apply" writes it back. An inactive point only
    // fills the lists. The modal result (Rejected for an inactive point).
    int ShowPoint(TTestPoint &Point, const QStringList &CurveNames);

    QComboBox *cbPType;
    QLineEdit *edPointID;
    QLineEdit *edSMin;
    QLineEdit *edSMax;
    QComboBox *cbSymbol;
    QLineEdit *edVRef;
    QCheckBox *cbShowPoint;
    QCheckBox *cbNpGS;
    QLabel *lbTNormal;
    QComboBox *cbTNormal;
    QTableWidget *sgNormals;
    QPushButton *btnApplyPoint;
    QPushButton *btnCancel;

protected:
    void keyPressEvent(QKeyEvent *Event) override;

private slots:
    void btnApplyPointClick();
    void cbNpGSClick();

private:
    TTestPoint *m_point = nullptr;
    int m_curveCount = 0;
};

// The normals block shared by the point and value dialogs: the per-curve grid, the flag and
// the common code.
void FillNormalsGrid(QTableWidget &Grid, const QStringList &CurveNames);
void LoadNormalLink(const TExNormal &Link, QCheckBox &PerCurve, QComboBox &Code, QTableWidget &Grid);
void StoreNormalLink(TExNormal &Link, const QCheckBox &PerCurve, const QComboBox &Code, const QTableWidget &Grid);
