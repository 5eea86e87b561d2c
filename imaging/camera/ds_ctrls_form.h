#pragma once

#include "imaging/camera/camera_table.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TfrmCamera;

// "Camera Controls": the camera slots with their names, devices and formats, edited in the
// frame's table in memory.
class TfmDSCtrls : public QDialog
{
    Q_OBJECT

public:
    TfmDSCtrls(TCameraTable &Table, const TDeviceList &Devices, QWidget *Parent = nullptr);
    ~TfmDSCtrls() override;

    // Empties the edit row and fills the grid from the table.
    void ShowTable();
    bool Result = false;

    QTableWidget *StrGridCameras;
    QLabel *Label2;
    QLineEdit *edCamNm1;
    QComboBox *cbCamLst1;
    QComboBox *cbCamFmt1;
    QCheckBox *cbMenuOnly;
    QPushButton *btnCloseCtrls;

public slots:
    void StrGridCamerasSelectCell(int Row);
    void edCamNm1Change(const QString &Text);
    void edCamNm1Exit();
    void cbCamLst1Change(int Item);
    void cbCamFmt1Change(int Item);
    void btnCloseCtrlsClick();

private:
    void SetCell(int Row, int Column, const QString &Text);
    QString Cell(int Row, int Column) const;
    void FillFormats(int Device, int Selected);

    TCameraTable &m_table;
    const TDeviceList &m_devices;
    int m_row = 0; // selected slot, 0 none
};

// Shows the dialog modally on the table and the frame's device list; true after "OK".
bool EditCameraTable(TCameraTable &Table, TfrmCamera *Frame);
