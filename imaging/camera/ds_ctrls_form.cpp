#include "imaging/camera/ds_ctrls_form.h"

#include "imaging/camera/camera_form.h"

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

namespace {
const QString kNotAvailable = QStringLiteral("n/a: ");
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

    connect(StrGridCameras, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int, int) { StrGridCamerasSelectCell(row + 1); });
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
    cbCamLst1->addItem(TranslateText(QStringLiteral("Off")));
    for (qsizetype k = 1; k < m_devices.size(); ++k)
        cbCamLst1->addItem(QString::number(k) + QStringLiteral(": ") + m_devices.at(k).Name);
    cbCamLst1->setCurrentIndex(-1);
    cbCamFmt1->clear();
    m_row = 0;
    for (int n = 1; n <= kCameraSlots; ++n) {
        const TCameraSlot &slot = m_table.Slot(n);
        SetCell(n, 0, QString::number(n));
        SetCell(n, 1, GetCameraName(n));
        SetCell(n, 2, FindDevice(m_devices, slot.Device) > 0 ? slot.Device : kNotAvailable + slot.Device);
        QString format;
        if (slot.Index > 0 && slot.Index < m_devices.size()) {
            const auto &formats = m_devices.at(slot.Index).Formats;
            if (formats && slot.MType >= 0 && slot.MType < formats->size()) format = formats->at(slot.MType);
        }
        SetCell(n, 3, format);
    }
    cbMenuOnly->setChecked(m_table.MenuOnly);
    Result = false;
}

void TfmDSCtrls::FillFormats(int Device, int Selected)
{
    const QSignalBlocker blocker(cbCamFmt1);
    cbCamFmt1->clear();
    const bool any = Device > 0 && Device < m_devices.size() && m_devices.at(Device).Formats;
    if (any) cbCamFmt1->addItems(*m_devices.at(Device).Formats);
    cbCamFmt1->setEnabled(any);
    cbCamFmt1->setCurrentIndex(any ? Selected : -1);
}

void TfmDSCtrls::StrGridCamerasSelectCell(int Row)
{
    if (Row < 1 || Row > kCameraSlots) return;
    m_row = Row;
    const TCameraSlot &slot = m_table.Slot(Row);
    const QSignalBlocker nameBlock(edCamNm1);
    const QSignalBlocker listBlock(cbCamLst1);
    Label2->setText(QString::number(Row));
    edCamNm1->setText(Cell(Row, 1));
    if (Cell(Row, 2).startsWith(kNotAvailable) || slot.Index <= 0) {
        cbCamLst1->setCurrentIndex(-1);
        FillFormats(0, -1);
    } else {
        cbCamLst1->setCurrentIndex(slot.Index);
        FillFormats(slot.Index, slot.MType);
    }
}

void TfmDSCtrls::edCamNm1Change(const QString &Text)
{
    if (m_row > 0) SetCell(m_row, 1, Text);
}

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
    int k = Item;
    if (k > 0 && (k >= m_devices.size() || !m_devices.at(k).Formats)) {
        k = 0; // a device that could not be opened counts as "Off"
        const QSignalBlocker blocker(cbCamLst1);
        cbCamLst1->setCurrentIndex(0);
    }
    if (k > 0) {
        slot.Index = k;
        slot.Device = m_devices.at(k).Name;
        slot.MType = 0;
        SetCell(m_row, 2, slot.Device);
        SetCell(m_row, 3, m_devices.at(k).Formats->value(0));
        FillFormats(k, 0);
    } else {
        slot.Index = 0;
        slot.Device = QStringLiteral("Off");
        SetCell(m_row, 2, slot.Device);
        SetCell(m_row, 3, QString());
        FillFormats(0, -1);
    }
}

void TfmDSCtrls::cbCamFmt1Change(int Item)
{
    if (m_row < 1 || Item < 0) return;
    TCameraSlot &slot = m_table.Slot(m_row);
    if (slot.Index <= 0) return;
    slot.MType = Item;
    SetCell(m_row, 3, cbCamFmt1->itemText(Item));
}

void TfmDSCtrls::btnCloseCtrlsClick()
{
    Result = true;
    m_table.MenuOnly = cbMenuOnly->isChecked();
    accept();
}

bool EditCameraTable(TCameraTable &Table, TfrmCamera *Frame)
{
    TfmDSCtrls dialog(Table, Frame->DeviceList, Frame);
    RunModal(dialog);
    return dialog.Result;
}
