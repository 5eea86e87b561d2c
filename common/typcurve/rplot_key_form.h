#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Enter keyword and description for new typical curve": names a curve to be saved, or picks
// a stored one for deletion (DeleteIndex >= 0 after "Delete selected curve").
class TfmRPlotKey : public QDialog
{
    Q_OBJECT

public:
    explicit TfmRPlotKey(QWidget *parent = nullptr);
    ~TfmRPlotKey() override;

    // Shows the list group, or the note of an empty table in its place.
    void FormShow();

    QGroupBox *gbList;
    QComboBox *cbList;
    QPushButton *btnDelKey;
    QLabel *lbNoRecords;
    QGroupBox *gbNew;
    QLabel *lbKey;
    QLineEdit *edKey;
    QLabel *lbDesc;
    QLineEdit *edDesc;
    QPushButton *btnOK;
    QPushButton *btnCancel;

    int DeleteIndex = -1;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void btnDelKeyClick();
    void btnOKClick();
    void edKeyExit();

private:
    // Upper-cases and cuts the keyword; false (after the box) when a list line begins with it.
    bool CheckKey();

    bool m_keyRefused = false;
};

// What the operator chose in the keyword dialog.
struct TRefPlotKeyChoice
{
    enum TAction { rkNone, rkDelete, rkStore };
    TAction Action = rkNone;
    int DeleteIndex = -1; // rkDelete: the line of Keys to delete
    QString Key;          // rkDelete: that key; rkStore: the new keyword
    QString Description;  // rkStore
};

// Shows the keyword dialog modally for the stored curves (Keys[i] with Descriptions[i]), the
// first one selected. Cancel, or OK with an empty keyword and no deletion, is rkNone.
TRefPlotKeyChoice ChooseRefPlotKey(const QStringList &Keys, const QStringList &Descriptions);
