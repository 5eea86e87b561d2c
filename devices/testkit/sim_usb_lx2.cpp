/*
 * Plays the two-channel logger on the simulated FTDI chip. The constructor prepares the standard
 * payloads and installs Respond on LocA, where it decodes, records and answers the writes. Respond
 * runs under the driver's lock and guards the record and the sampling state with m_lock, which the
 * reading methods take too. The static builders make payloads and sample frames for use in tests.
 */
#include "devices/testkit/sim_usb_lx2.h"

#include "devices/testkit/ftdi_frames.h"

namespace {

// Position counts from 1 and the low byte goes first: position 129 fills bytes 128 to 131. The
// buffer must already be long enough.
void PutU32(QByteArray &Bytes, int Position, uint32_t Value)
{
    for (int i = 0; i < 4; ++i)
        Bytes[Position - 1 + i] = char((Value >> (8 * i)) & 0xFF);
}

constexpr int kLogger = 8;
constexpr int kModule = 6;

} // namespace

TSimUsbLX2::TSimUsbLX2(TSimFTDIDevice &Device, const char *Serial) : m_device(Device)
{
    Calibration = CalibrationPayload({}, {});
    Info = InfoPayload(1);
    VQTRInfo = VQTRInfoPayload({});
    m_device.AddLogger(Serial, LocA, LocB);
    m_device.SetResponder(LocA, [this](const QByteArray &Written) { return Respond(Written); });
}

TSimUsbLX2::~TSimUsbLX2()
{
    // The responder holds this object's pointer, so a write after destruction would call into a
    // dead object if it stayed installed.
    m_device.SetResponder(LocA, {});
}

QByteArray TSimUsbLX2::CalibrationPayload(const std::vector<uint32_t> &VoltsPerDigitNv,
                                          const std::vector<uint32_t> &Offsets)
{
    QByteArray p(128, '\0');
    for (int n = 0; n < 16; ++n) {
        // Two tables of 16 values, at bytes 0 and 64. Missing entries become 1000 and 0, and
        // surplus ones are ignored.
        PutU32(p, 1 + 4 * n, size_t(n) < VoltsPerDigitNv.size() ? VoltsPerDigitNv[size_t(n)] : 1000);
        PutU32(p, 65 + 4 * n, size_t(n) < Offsets.size() ? Offsets[size_t(n)] : 0);
    }
    return p;
}

QByteArray TSimUsbLX2::InfoPayload(int Modules, int VQTRModules, uint32_t Serial)
{
    QByteArray p(256, '\0');
    p.replace(0, 5, "First");
    // Offsets given to replace count from 0, unlike those of PutU32: this text starts at byte 64.
    p.replace(64, 6, "Second");
    PutU32(p, 129, 10203);
    PutU32(p, 133, 2005);
    PutU32(p, 141, 20260101);
    PutU32(p, 169, Serial);
    PutU32(p, 173, uint32_t(VQTRModules));
    PutU32(p, 177, uint32_t(Modules));
    for (int k = 0; k < 4; ++k)
        PutU32(p, 213 + 4 * k, 4);
    return p;
}

QByteArray TSimUsbLX2::VQTRInfoPayload(const QList<QPair<QString, uint32_t>> &Devices, uint32_t Value193)
{
    QByteArray p(272, '\0');
    PutU32(p, 129, 777);
    PutU32(p, 193, Value193);
    PutU32(p, 197, uint32_t(Devices.size()));
    // There is room for three entries of 24 bytes, 20 for the name and 4 for the value. The second
    // has its name at byte 224 and its value at 244. The count above is that of the whole list,
    // even beyond three.
    for (int k = 0; k < Devices.size() && k < 3; ++k) {
        const QByteArray name = Devices[k].first.toLatin1().left(20);
        p.replace(200 + 24 * k, int(name.size()), name);
        PutU32(p, 221 + 24 * k, Devices[k].second);
    }
    return p;
}

QByteArray TSimUsbLX2::Words(std::initializer_list<uint32_t> Values)
{
    QByteArray b(int(Values.size()) * 4, '\0');
    int at = 1;
    for (uint32_t v : Values) {
        PutU32(b, at, v);
        at += 4;
    }
    return b;
}

QByteArray TSimUsbLX2::SampleFrame(int Modules, uint64_t Counter, uint8_t Status, const std::vector<uint16_t> &Values,
                                   uint8_t Fifo)
{
    // The explicit length keeps the zero byte, which would otherwise end the string.
    QByteArray f("\xFF\xFF\xFF\x00", 4);
    // Sends the low 48 bits in three byte pairs, low byte first, with a zero after each pair:
    // 0x010203 becomes 03 02 00, 01 00 00, 00 00 00.
    for (int pair = 0; pair < 3; ++pair) {
        f += char((Counter >> (16 * pair)) & 0xFF);
        f += char((Counter >> (16 * pair + 8)) & 0xFF);
        f += char(0);
    }
    f += char(Fifo);
    f += char(Status);
    // Four values of three bytes per module, so a one-module frame has 4 + 9 + 2 + 12 + 4 = 31
    // bytes. Missing values are sent as 0.
    for (int c = 0; c < 4 * Modules; ++c) {
        const uint16_t v = size_t(c) < Values.size() ? Values[size_t(c)] : 0;
        f += char(0);
        f += char(v & 0xFF);
        f += char(v >> 8);
    }
    f += QByteArray("\x11\x22\x33\x44", 4);
    return f;
}

QByteArray TSimUsbLX2::Respond(const QByteArray &Written)
{
    // One write is taken as one frame with a 12-byte header. Shorter or foreign writes are neither
    // recorded nor answered.
    if (Written.size() < 12 || Written[0] != 'R') return {};
    const int address = uint8_t(Written[2]);
    const uint16_t code = uint16_t(uint8_t(Written[10]) | uint8_t(Written[11]) << 8);
    const QByteArray payload = Written.mid(12);
    std::lock_guard<std::mutex> guard(m_lock);
    m_received.append({address, code, payload});
    if (address == kLogger) {
        switch (code) {
        case 14: return FTDIFrame(kLogger, 15, Calibration, kLogger);
        case 2: return FTDIFrame(kLogger, 3, Info, kLogger);
        case 10: return FTDIFrame(kLogger, 11, QByteArray(1, char(m_sampling ? 8 : 0)) + QByteArray(3, '\0'), kLogger);
        case 11:
            // An empty payload or a nonzero first byte starts sampling. A zero stops it once
            // KeepSampling is used up: with 2, the third stop takes effect. Each of these is
            // acknowledged below.
            if (payload.isEmpty() || payload[0] != 0)
                m_sampling = true;
            else if (KeepSampling > 0)
                --KeepSampling;
            else
                m_sampling = false;
            break;
        default: break;
        }
    } else if (address == kModule && code == 2) {
        return FTDIFrame(kModule, 3, VQTRInfo, kModule);
    }
    // Reached by whatever returned no data above, unknown codes and addresses included.
    QByteArray ack = FTDIAck(address);
    return ack;
}

QList<TSimUsbLX2::TCommand> TSimUsbLX2::Received() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_received;
}

QList<QByteArray> TSimUsbLX2::Payloads(int Address, uint16_t Code) const
{
    QList<QByteArray> list;
    // Loops over the copy that Received makes. Holding m_lock here as well would deadlock, since
    // Received takes it itself.
    for (const TCommand &c : Received())
        if (c.Address == Address && c.Code == Code) list << c.Payload;
    return list;
}

bool TSimUsbLX2::Sampling() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_sampling;
}

void TSimUsbLX2::ClearReceived()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_received.clear();
}
