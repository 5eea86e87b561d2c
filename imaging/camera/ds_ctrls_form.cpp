/*
 * Runs the dialog that edits the camera slots: picking a grid row loads that slot into the edit
 * row, and changes of device or format go straight into the caller's table and back into the grid.
 * The grid cells also serve as data, since the name and the selected device are taken from their
 * text. Names go another way, into the system configuration when editing ends. Only the menu-only
 * switch waits for OK, so closing the dialog otherwise leaves slot changes in the table.
 */
#include "imaging/camera/ds_ctrls_form.h"

#include "imaging/camera/camera_form.h"
#include "imaging/camera/camera_slot_rules.h"

#include "common/config/general_data.h"
#include "common/dialogs/modal_runner.h"
#include "common/ini/ext_inifile.h"
#include "common/translate/translate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>

#include <algorithm>

namespace {
constexpr int kColumnWidths[] = {30, 91, 151, 383};
} // namespace

TfmDSCtrls::TfmDSCtrls(TCameraTable &Table, const TDeviceList &Devices, QWidget *Parent)
    : QDialog(Parent), m_table(Table), m_devices(Devices)
{
    setObjectName(QStringLiteral("fmDSCtrls"));
    setWindowTitle(QStringLiteral("Camera Controls"));
    StrGridCameras = new QTableWidget(kCameraSlots, 4, this);
    StrGridCameras->setObjectName(QStringLiteral("StrGridCameras"));
    StrGridCameras->setSelectionBehavior(QAbstractItemView::SelectRows);
    StrGridCameras->setSelectionMode(QAbstractItemView::SingleSelection);
    StrGridCameras->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StrGridCameras->verticalHeader()->hide();
    for (int c = 0; c < 4; ++c)
        StrGridCameras->setColumnWidth(c, kColumnWidths[c]);
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    edCamNm1 = new QLineEdit(this);
    edCamNm1->setObjectName(QStringLiteral("edCamNm1"));
    cbCamLst1 = new QComboBox(this);
    cbCamLst1->setObjectName(QStringLiteral("cbCamLst1"));
    cbCamFmt1 = new QComboBox(this);
    cbCamFmt1->setObjectName(QStringLiteral("cbCamFmt1"));
    cbMenuOnly = new QCheckBox(QStringLiteral("Config Dialog visible in RUZiva only"), this);
    cbMenuOnly->setObjectName(QStringLiteral("cbMenuOnly"));
    btnCloseCtrls = new QPushButton(QStringLiteral("OK"), this);
    btnCloseCtrls->setObjectName(QStringLiteral("btnCloseCtrls"));

    auto *layout = new QGridLayout(this);
    layout->addWidget(Label2, 0, 0);
    layout->addWidget(edCamNm1, 0, 1);
    layout->addWidget(cbCamLst1, 0, 2);
    layout->addWidget(cbCamFmt1, 0, 3);
    layout->addWidget(StrGridCameras, 1, 0, 1, 4);
    layout->addWidget(cbMenuOnly, 2, 0, 1, 3);
    layout->addWidget(btnCloseCtrls, 2, 3, Qt::AlignRight);
    setFixedSize(720, 520);

    // Grid rows count from 0 and slots from 1. No current cell arrives as -1 and becomes 0, which
    // the handler ignores.
    connect(StrGridCameras, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int, int) { StrGridCamerasSelectCell(row + 1); });
    // textEdited, like activated below, is emitted for user input only, so filling the edit row
    // from code does not write back into the slot.
    connect(edCamNm1, &QLineEdit::textEdited, this, &TfmDSCtrls::edCamNm1Change);
    connect(edCamNm1, &QLineEdit::editingFinished, this, &TfmDSCtrls::edCamNm1Exit);
    connect(cbCamLst1, &QComboBox::activated, this, &TfmDSCtrls::cbCamLst1Change);
    connect(cbCamFmt1, &QComboBox::activated, this, &TfmDSCtrls::cbCamFmt1Change);
    connect(btnCloseCtrls, &QPushButton::clicked, this, &TfmDSCtrls::btnCloseCtrlsClick);
    InitForm(this);
    // Filled after the registration: the grid's headers and cells are not translated.
    ShowTable();
}

TfmDSCtrls::~TfmDSCtrls()
{
    UnregisterForm(this);
}

// Row is a slot number from 1. The cell's item is created on the first write and then belongs to
// the grid; later writes only change its text.
void TfmDSCtrls::SetCell(int Row, int Column, const QString &Text)
{
    QTableWidgetItem *item = StrGridCameras->item(Row - 1, Column);
    if (!item) StrGridCameras->setItem(Row - 1, Column, item = new QTableWidgetItem);
    item->setText(Text);
}

QString TfmDSCtrls::Cell(int Row, int Column) const
{
    const QTableWidgetItem *item = StrGridCameras->item(Row - 1, Column);
    return item ? item->text() : QString();
}

void TfmDSCtrls::ShowTable()
{
    const QSignalBlocker gridBlock(StrGridCameras);
    const QSignalBlocker nameBlock(edCamNm1);
    const QSignalBlocker listBlock(cbCamLst1);
    const QSignalBlocker formatBlock(cbCamFmt1);
    StrGridCameras->setHorizontalHeaderLabels(
        {QStringLiteral("Cam"), QStringLiteral("Name"), QStringLiteral("Device"), QStringLiteral("Format")});
    Label2->clear();
    edCamNm1->clear();
    cbCamLst1->clear();
    cbCamLst1->addItems(CameraDeviceItems(m_devices, TranslateText(QStringLiteral("Off"))));
    // Adding items to an empty combo box selects the first one, which would show "Off" although no
    // slot is chosen yet.
    cbCamLst1->setCurrentIndex(-1);
    cbCamFmt1->clear();
    // While this is 0 the edit handlers change nothing, so input before a row is picked has no
    // effect.
    m_row = 0;
    for (int n = 1; n <= kCameraSlots; ++n) {
        const TCameraSlot &slot = m_table.Slot(n);
        SetCell(n, 0, QString::number(n));
        SetCell(n, 1, GetCameraName(n));
        SetCell(n, 2, CameraDeviceCell(m_devices, slot));
        SetCell(n, 3, CameraFormatCell(m_devices, slot));
    }
    cbMenuOnly->setChecked(m_table.MenuOnly);
    Result = false;
}

// Selected counts only when the device has a format list; otherwise the box is left empty and
// disabled.
void TfmDSCtrls::FillFormats(int Device, int Selected)
{
    const QSignalBlocker blocker(cbCamFmt1);
    cbCamFmt1->clear();
    const QStringList *formats = DeviceFormats(m_devices, Device);
    if (formats) cbCamFmt1->addItems(*formats);
    cbCamFmt1->setEnabled(formats != nullptr);
    cbCamFmt1->setCurrentIndex(formats ? Selected : -1);
}

void TfmDSCtrls::StrGridCamerasSelectCell(int Row)
{
    if (Row < 1 || Row > kCameraSlots) return;
    m_row = Row;
    const TSlotSelection selection = SlotSelection(Cell(Row, 2), m_table.Slot(Row));
    const QSignalBlocker nameBlock(edCamNm1);
    const QSignalBlocker listBlock(cbCamLst1);
    Label2->setText(QString::number(Row));
    edCamNm1->setText(Cell(Row, 1));
    cbCamLst1->setCurrentIndex(selection.Device);
    // No device, -1, is looked up as entry 0, "Off".
    FillFormats(std::max(selection.Device, 0), selection.Format);
}

void TfmDSCtrls::edCamNm1Change(const QString &Text)
{
    if (m_row > 0) SetCell(m_row, 1, Text);
}

// An emptied field is not stored, so the configuration keeps the slot's former name.
void TfmDSCtrls::edCamNm1Exit()
{
    TExtInifile *ini = GeneralData().SysIni;
    const QString text = edCamNm1->text();
    if (ini && !text.isEmpty() && m_row > 0) ini->WriteString(QStringLiteral("CamName"), QString::number(m_row), text);
}

void TfmDSCtrls::cbCamLst1Change(int Item)
{
    if (m_row < 1) return;
    TCameraSlot &slot = m_table.Slot(m_row);
    const int k = AssignCameraDevice(slot, m_devices, Item);
    // The entry taken can differ from the one clicked, as for a device without formats. The
    // selector is then set back to "Off" so that it agrees with the slot.
    if (k != Item && Item > 0) {
        const QSignalBlocker blocker(cbCamLst1);
        cbCamLst1->setCurrentIndex(0);
    }
    SetCell(m_row, 2, slot.Device);
    SetCell(m_row, 3, CameraFormatCell(m_devices, slot));
    FillFormats(k, k > 0 ? slot.MType : -1);
}

void TfmDSCtrls::cbCamFmt1Change(int Item)
{
    if (m_row < 1) return;
    // The cell changes only if the slot took the format, which keeps grid and table alike.
    if (AssignCameraFormat(m_table.Slot(m_row), Item)) SetCell(m_row, 3, cbCamFmt1->itemText(Item));
}

void TfmDSCtrls::btnCloseCtrlsClick()
{
    // Set before accept() closes the dialog, because EditCameraTable reads Result once RunModal
    // returns.
    Result = true;
    m_table.MenuOnly = cbMenuOnly->isChecked();
    accept();
}

// Frame must not be null. The dialog refers to the table and the device list without copying them,
// and the selector's rows are list positions, so the list has to keep its order while the dialog
// is open. A false result does not mean an unchanged table.
bool EditCameraTable(TCameraTable &Table, TfrmCamera *Frame)
{
    TfmDSCtrls dialog(Table, Frame->DeviceList, Frame);
    RunModal(dialog);
    return dialog.Result;
}
