#pragma once

#include <QDialog>

#include <vector>

class QButtonGroup;
class QGroupBox;
class QListWidget;
class QPushButton;
class TPortData;

// Assigns the group's curves to each calculated curve of the current group: the check marks
// are the bits of the calculated curve's mask.
class TfmCalcPlots : public QDialog
{
    Q_OBJECT

public:
    explicit TfmCalcPlots(QWidget *Parent = nullptr);
    ~TfmCalcPlots() override;

    // Fills the lists from the record; false when the current group has no calculated step.
    bool LoadRecord(TPortData &Record);
    // The checked items' mask into the group's entry of the selected calculated curve.
    void StoreSelection();

    QGroupBox *rgCPlots;
    QButtonGroup *rgCPlotsButtons;
    QListWidget *clbIncl;
    QPushButton *btnOK;
    QPushButton *btnCancel;

private slots:
    void rgCPlotsClick();

private:
    TPortData *m_record = nullptr;
    std::vector<int> m_channels; // the calculated curve's channel per radio item
};

// Opens the assignment for the current group of Record; "Group has no calculated steps" when it
// has none.
void ShowCalcPlotsDialog(TPortData &Record);
