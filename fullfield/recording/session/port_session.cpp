/*
 * Creates, wires together and frees the objects of a recording session: the Ganzfeld control, the
 * contrast data, the records, the A/D controller and the sweep buffers. Order matters, because
 * each record is handed the Ganzfeld pointer as it stands at that moment, so CreateG380 has to
 * come before CreateRecord and OpenDatabase. Although the objects have QObject parents, Release
 * deletes them explicitly, so that both records go before the Ganzfeld control they point to.
 * Device results and errors leave as StatusTextChanged signals.
 */
#include "fullfield/recording/session/port_session.h"

#include "common/config/general_data.h"
#include "common/dialogs/message_routines.h"
#include "common/files/path_names.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/stimdevs/stim_devs.h"
#include "common/translate/translate.h"
#include "devices/adc/ctrl/dev_ctrl.h"
#include "devices/ganzfeld/g380_ctrl.h"
#include "devices/pattern/contrast.h"
#include "devices/stimpc/as_msg_io.h"
#include "devices/stimpc/sync_msg_io.h"
#include "fullfield/model/calc/calc_express.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/recording/core/program_switches.h"
#include "records/db/dm1.h"

#include <QTimer>

#include <algorithm>

namespace {
constexpr int kG380DevId = 20;

bool HasG380()
{
    const TStimDevs *devs = GeneralData().StimDevs;
    if (!devs) return false;
    for (int n = 0; n < devs->Count(); ++n)
        if (const TStimDev *dev = devs->GetDev(n); dev && dev->DevId == kG380DevId) return true;
    return false;
}
} // namespace

TPortSession::TPortSession(QObject *Parent) : QObject(Parent), m_calcExpress(std::make_unique<TCalcExpress>())
{
    setObjectName(QStringLiteral("PortSession"));
    // None of the three timers is started here; only the last is single-shot, the other two repeat
    // until they are stopped.
    m_aduTout = new QTimer(this);
    m_aduTout->setObjectName(QStringLiteral("AduTout"));
    m_aduTout->setInterval(500);
    connect(m_aduTout, &QTimer::timeout, this, &TPortSession::AduToutTimer);
    m_startBioClock = new QTimer(this);
    m_startBioClock->setObjectName(QStringLiteral("StartBioClock"));
    m_startBioClock->setInterval(2000);
    connect(m_startBioClock, &QTimer::timeout, this, &TPortSession::StartBioClockTimer);
    m_waitingStartStop = new QTimer(this);
    m_waitingStartStop->setObjectName(QStringLiteral("WaitingStartStop"));
    m_waitingStartStop->setSingleShot(true);
    m_waitingStartStop->setInterval(100);
    connect(m_waitingStartStop, &QTimer::timeout, this, &TPortSession::RunWaitingStartStop);
}

TPortSession::~TPortSession()
{
    Release();
}

void TPortSession::CreateG380()
{
    // The control object is made even when the system lists no G380; Connect is then skipped, and
    // IsConnected tells the two cases apart.
    m_g380 = new TG380Ctrl(this);
    if (HasG380()) {
        m_g380->SetOnMessage([](TUSBCPort *, const QString &Text) { ShowMessageText(Text); });
        m_g380->Connect();
    }
    WriteDebugLine(kLogG380,
                   m_g380->IsConnected() ? QStringLiteral("USB opened ok.") : QStringLiteral("USB not opened"));
}

void TPortSession::CreateContrast()
{
    m_contrast = new TContrast(this);
    m_contrast->LoadFromFile(ExistingNameIn(GeneralData().BasePath, ProgramSwitches().ZQSLO
                                                                        ? QStringLiteral("contrast_slo.ini")
                                                                        : QStringLiteral("contrast.ini")));
}

void TPortSession::CreateRecord()
{
    // Back to the defaults first, so the copy below does not carry over values from an earlier
    // alive reply.
    FStimValues = TStimPCValues();
    m_record = new TPortData(this);
    // The record only borrows these two pointers; the session keeps both objects.
    m_record->CalcExpress = m_calcExpress.get();
    m_record->GanzfeldCtrl = m_g380;
    CopyStimValuesToRecord(FStimValues, *m_record);
}

void TPortSession::ReplaceRecord(std::unique_ptr<TPortData> Record)
{
    // The new record is in place before the old one is deleted, so m_record does not point to a
    // freed object meanwhile. Record must not be null.
    TPortData *old = m_record;
    m_record = Record.release();
    m_record->setParent(this);
    delete old;
}

void TPortSession::CreateDevCtrl()
{
    m_devCtrl = new TDevCtrl(this);
    m_devCtrl->InitHardware();
    if (m_devCtrl->Simulate()) {
        m_devCtrl->SetOnError(nullptr);
        emit StatusTextChanged(0, TranslateText(QStringLiteral("System Runs In Simulation Mode")));
    } else {
        emit StatusTextChanged(0, TranslateText(QStringLiteral("ADU Test o.k.")));
        m_devCtrl->SetOnError([this](const QString &Msg, int) {
            emit StatusTextChanged(2, TranslateText(QStringLiteral("ADU ERROR")));
            emit StatusTextChanged(0, Msg);
        });
    }
}

void TPortSession::CreateSweeps(int Channels)
{
    // Each channel gets 16384 bytes / 4 bytes per float = 4096 zeroed samples. A negative count
    // gives no buffers, and a repeated call replaces the earlier ones.
    FSweep.assign(std::size_t(std::max(Channels, 0)), std::vector<float>(kSweepBytes / sizeof(float), 0.0f));
}

bool TPortSession::OpenDatabase(TDM1 *DM1)
{
    m_dbOpen = false;
    m_dm1 = DM1;
    if (DM1) {
        // This record is a child of DM1, not of the session, so Release has to run while DM1 still
        // exists.
        m_dbRecord = new TPortData(DM1);
        m_dbRecord->CalcExpress = m_calcExpress.get();
        m_dbRecord->GanzfeldCtrl = m_g380;
        m_dbOpen = DM1->OpenDatabase(*m_dbRecord, QStringLiteral("RURI"));
    }
    GeneralData().DBOpen = m_dbOpen;
    return m_dbOpen;
}

void TPortSession::Release()
{
    // Each pointer is nulled after its delete, so the destructor's call after an explicit Release
    // finds nothing left to free.
    delete m_record;
    m_record = nullptr;
    FAcquiredRecord = nullptr;
    delete m_devCtrl;
    m_devCtrl = nullptr;
    delete m_contrast;
    m_contrast = nullptr;
    m_syncLink.reset();
    m_oldLink.reset();
    FSweep.clear();
    delete m_dbRecord;
    m_dbRecord = nullptr;
    if (m_g380) m_g380->Disconnect();
    delete m_g380;
    m_g380 = nullptr;
}

void TPortSession::SetRunState(uint8_t State)
{
    // No signal is sent from here; a caller that wants the buttons to follow emits
    // RunButtonsChanged itself, as Acquire does.
    WriteDebugLine(kLogCDT, QStringLiteral("Change status to %1").arg(State));
    FRunState = State;
}
