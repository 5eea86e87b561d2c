#include "fullfield/recording/port/port_form.h"

#include "devices/stimpc/as_msg_io.h"
#include "devices/stimpc/sync_msg_io.h"
#include "fullfield/model/calc/calc_express.h"
#include "fullfield/model/record/port_data.h"

namespace {
TfmPort *g_fmPort = nullptr;
} // namespace

TfmPort *fmPort()
{
    return g_fmPort;
}

TfmPort::TfmPort(const TForms &Forms, QWidget *Parent) : QMainWindow(Parent), m_forms(Forms)
{
    setObjectName(QStringLiteral("fmPort"));
    setWindowTitle(QStringLiteral("port"));
    CreateControls();
    FormCreate();
}

TfmPort::~TfmPort()
{
    FormDestroy();
    if (g_fmPort == this) g_fmPort = nullptr;
}

void TfmPort::FormCreate()
{
    g_fmPort = this;
    FCreateDone = true;
    emit CreateDone();
}

void TfmPort::FormDestroy()
{
    if (m_destroyed) return;
    m_destroyed = true;
}
