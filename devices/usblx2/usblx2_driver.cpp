/*
 * Adapts the program-wide logger object to the controller's driver interface. Connect creates the
 * logger and the destructor frees it; the calls between look it up afresh through GetLX2 and give
 * a neutral answer when there is none. The three handlers are also kept here, so they may be set
 * before Connect, which hands them over. Other settings are not kept, so a value set without a
 * logger is lost.
 */
#include "devices/usblx2/usblx2_driver.h"

#include "devices/usblx2/usb_lx2.h"

namespace {

class TUsbLX2Driver : public TUsbLoggerIIDriver
{
public:
    explicit TUsbLX2Driver(QObject *Owner) : m_owner(Owner) {}
    // The logger is program-wide, so other users of GetLX2 lose it together with this driver.
    ~TUsbLX2Driver() override { FreeLX2(); }

    void SetErrorHandler(TErrorHandler Handler) override
    {
        // Handler is moved from here, so the logger has to get the member, not the parameter.
        m_onError = std::move(Handler);
        if (TUSBLX2 *lx2 = GetLX2()) lx2->SetOnError(m_onError);
    }
    void SetOnDataAvail(TNotify Handler) override
    {
        m_onDataAvail = std::move(Handler);
        if (TUSBLX2 *lx2 = GetLX2()) lx2->SetOnDataAvail(m_onDataAvail);
    }
    void SetOnTaskDone(TNotify Handler) override
    {
        m_onTaskDone = std::move(Handler);
        if (TUSBLX2 *lx2 = GetLX2()) lx2->SetOnTaskDone(m_onTaskDone);
    }
    bool SetADParameters(const TAdcParameters &P) override
    {
        TUSBLX2 *lx2 = GetLX2();
        // Without a logger the set-up counts as refused (false).
        return lx2 && lx2->SetADParameters(int(P.ChannelMask), int(P.SampleCount), P.SamplePeriod, int(P.Pretrigger),
                                           P.StimRate, P.OpMode, P.DataMode);
    }
    // A new set-up re-sizes the blocks the stream fills: not while the logger records.
    bool SetupLocked() const override
    {
        const TUSBLX2 *lx2 = GetLX2();
        // Without a logger nothing can be recording, so the answer is false.
        return lx2 && lx2->AIMode() != aiStopped;
    }
    bool GetVoltageBlock(float *const Buffers[8], int &BlockNo, int &Distance) override
    {
        TUSBLX2 *lx2 = GetLX2();
        return lx2 && lx2->GetVoltageBlock(Buffers, BlockNo, Distance);
    }
    void SetTestSignalMode(int Mode) override
    {
        if (TUSBLX2 *lx2 = GetLX2()) lx2->TestMode = Mode;
    }

    void Connect() override
    {
        // A logger that cannot be reached leaves the controller simulating; nothing may escape.
        try {
            TUSBLX2 *lx2 = CreateLX2(m_owner);
            // The handlers go in before lx2->Connect(), so that they are in place if connecting
            // already reports an error or data.
            lx2->SetOnError(m_onError);
            lx2->SetOnDataAvail(m_onDataAvail);
            if (m_onTaskDone) lx2->SetOnTaskDone(m_onTaskDone);
            lx2->Connect();
        } catch (const std::exception &) {
        }
    }
    bool Connected() const override
    {
        const TUSBLX2 *lx2 = GetLX2();
        return lx2 && lx2->IsConnected();
    }
    uint32_t SupportedChannels() const override
    {
        const TUSBLX2 *lx2 = GetLX2();
        return lx2 ? uint32_t(lx2->Info().SupportedMask) : 0;
    }
    int BufferLoad() const override
    {
        const TUSBLX2 *lx2 = GetLX2();
        return lx2 ? lx2->BufferLoad() : 0;
    }
    void SetBioMode(bool Value) override
    {
        if (TUSBLX2 *lx2 = GetLX2()) lx2->BioMode = Value;
    }
    void SetTriggerWord(uint32_t Word) override
    {
        if (TUSBLX2 *lx2 = GetLX2()) lx2->SetTriggerWord(Word);
    }
    void SetOutputProgram(int Prog, uint32_t Value) override
    {
        if (TUSBLX2 *lx2 = GetLX2()) lx2->SetOutputProgram(Prog, Value);
    }
    void ClearOutputProgram() override
    {
        if (TUSBLX2 *lx2 = GetLX2()) lx2->ClearOutputProgram();
    }
    void SendAmplifierSettings(const uint8_t *Image, int Count) override
    {
        if (TUSBLX2 *lx2 = GetLX2()) lx2->SendAmplifierSettings(Image, Count);
    }

protected:
    bool StartTask() override
    {
        TUSBLX2 *lx2 = GetLX2();
        return lx2 && lx2->Start();
    }
    bool StopTask() override
    {
        TUSBLX2 *lx2 = GetLX2();
        // Without a logger there is nothing to stop, which counts as success; StartTask gives
        // false in the same case.
        return !lx2 || lx2->Stop();
    }

private:
    QObject *m_owner;
    TErrorHandler m_onError;
    TNotify m_onDataAvail;
    TNotify m_onTaskDone;
};

} // namespace

std::unique_ptr<TUsbLoggerIIDriver> CreateUsbLX2Driver(QObject *Owner)
{
    return std::make_unique<TUsbLX2Driver>(Owner);
}
