/*
 * Builds a dialog at run time from the controls the capture backend reports, with a check box,
 * combo box or slider for each, and sends every change straight back to the backend. The list is
 * read once in the constructor, so the widgets start from the values of that moment. The backend
 * is borrowed and has to outlive the dialog, because the handlers reach it through Apply.
 */
#include "imaging/camera/cam_settings_form.h"

#include "imaging/camera/capture_backend.h"

#include "common/dialogs/modal_runner.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/translate/translate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QSlider>

TfmCamSettings::TfmCamSettings(TCaptureBackend &Backend, QWidget *Parent) : QDialog(Parent), m_backend(Backend)
{
    setObjectName(QStringLiteral("fmCamSettings"));
    setWindowTitle(QStringLiteral("Camera Settings"));
    auto *form = new QFormLayout(this);
    const QList<TCaptureControl> controls = m_backend.Controls();
    if (controls.isEmpty()) form->addRow(new QLabel(QStringLiteral("The camera offers no settings."), this));
    for (const TCaptureControl &c : controls) {
        const QString name = QStringLiteral("ctl%1").arg(c.Id);
        switch (c.Kind) {
        case TCaptureControl::Boolean: {
            auto *box = new QCheckBox(this);
            box->setObjectName(name);
            box->setChecked(c.Value != 0);
            connect(box, &QCheckBox::toggled, this, [this, id = c.Id](bool on) { Apply(id, on ? 1 : 0); });
            form->addRow(c.Name, box);
            break;
        }
        case TCaptureControl::Menu: {
            auto *combo = new QComboBox(this);
            combo->setObjectName(name);
            combo->addItems(c.MenuItems);
            // Menu items count from the control's minimum: with Minimum 1 and Value 3 the item at
            // index 2 is selected, and choosing index 0 sends back 1.
            combo->setCurrentIndex(c.Value - c.Minimum);
            connect(combo, &QComboBox::activated, this,
                    [this, id = c.Id, min = c.Minimum](int item) { Apply(id, min + item); });
            form->addRow(c.Name, combo);
            break;
        }
        case TCaptureControl::Integer: {
            auto *slider = new QSlider(Qt::Horizontal, this);
            slider->setObjectName(name);
            slider->setRange(c.Minimum, c.Maximum);
            slider->setSingleStep(c.Step);
            slider->setValue(c.Value);
            // Connected after the range and value are set, so filling the slider in does not write
            // to the camera.
            connect(slider, &QSlider::valueChanged, this, [this, id = c.Id](int value) { Apply(id, value); });
            form->addRow(c.Name, slider);
            break;
        }
        }
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
    InitForm(this);
}

TfmCamSettings::~TfmCamSettings()
{
    UnregisterForm(this);
}

int TfmCamSettings::Run()
{
    return RunModal(*this);
}

// A refused value is logged and the widget keeps the user's choice; nothing is read back from the
// backend.
void TfmCamSettings::Apply(unsigned Id, int Value)
{
    if (!m_backend.SetControl(Id, Value))
        WriteDebugLine(kLogVideo, QStringLiteral("camera control %1 refused value %2").arg(Id).arg(Value));
}
