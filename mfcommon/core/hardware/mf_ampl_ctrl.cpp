/*
 * Keeps the amplifier settings of each channel and programs them into the modules through a table
 * object. Init must come before programming: it supplies the board, loads or writes the value
 * tables and applies each module's corrections. The setters then only change the channel records
 * by table entry, and Program hands the records to the tables together. The tables return module
 * images through the write callback, which passes them to the board.
 */
#include "mfcommon/core/hardware/mf_ampl_ctrl.h"

#include "common/files/path_names.h"
#include "devices/adc/ctrl/adc_drivers.h"
#include "devices/amplifier/ampl_ctrl.h"
#include "mfcommon/core/hardware/adc_kpc.h"
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/format_settings.h"
#include "platform/paths/paths.h"

#include <QFileInfo>

#include <algorithm>

namespace mfcore {

namespace {
// The modules map 5 V at the A/D input onto the range.
constexpr double kFullScale = 5.0;
constexpr float kImpedanceFactor = 1.0f / 150.0f;
} // namespace

// The tunable board's tables, file and calibration, with the multifocal gain of a range.
class TMfAmplTables : public TAmplCtrl1
{
public:
    // The base built its tables before this class's gain was in place.
    TMfAmplTables()
    {
        SetHasAuxFlags(false);
        // Inside the base constructor a virtual call does not reach this class's RangeToGain, so
        // the tables are loaded again here.
        LoadTables(nullptr);
    }

    // The gain is a whole number: 0.001 V gives 5000. The lower bound of 1e-12 caps the quotient
    // for tiny ranges, and zero or negative ranges give 0.
    float RangeToGain(float Range) const override
    {
        return Range > 0 ? float(Round(kFullScale / std::max(double(Range), 1e-12))) : 0.0f;
    }
};

TAmplCtrl::TAmplCtrl() : m_tables(std::make_unique<TMfAmplTables>())
{
    // The callback looks up m_board at each call, so images written before Init supplies a board
    // are dropped. It captures this, so the object must stay at one address.
    m_tables->SetWriteCallback([this](int Module, int, int, const uint8_t *Data) {
        if (m_board && m_board->Board()) m_board->Board()->WriteAmplifier(Data, Module);
    });
}

// Defined here, where TMfAmplTables is complete, as unique_ptr needs that to delete it.
TAmplCtrl::~TAmplCtrl() = default;

void TAmplCtrl::SetModuleKind(bool Kind)
{
    m_tables->SetModuleKind(Kind);
}

void TAmplCtrl::Init(const QString &Folder, const QString &TableFile, int ChannelCount, TAdc *Board)
{
    m_folder = Folder;
    m_board = Board;
    const QFileInfo table(TableFile);
    m_tableFile = ExistingNameIn(table.path(), table.fileName());
    // A program folder that cannot be written (an installation) gets no new table file: it is
    // kept in the program's per-user folder instead.
    if (!QFileInfo::exists(m_tableFile))
        m_tableFile = ExistingNameIn(WritableDirFor(table.path(), QFileInfo(ProgramFileName()).completeBaseName()),
                                     table.fileName());
    m_tables->SetChannelCount(ChannelCount);
    {
        // The file is shared with the other programs whatever the locale.
        const TDecimalSeparatorGuard point(QLatin1Char('.'));
        m_tables->LoadOrWriteTables(m_tableFile);
    }
    for (int m = 1; m <= ModuleCount(); ++m)
        m_tables->ApplyCorrections(m, Folder);
}

int TAmplCtrl::FindRangeIndex(float Value) const
{
    return m_tables->RangeIndexOf(Value);
}

int TAmplCtrl::HighPassIndex(float Value) const
{
    return m_tables->HighPassIndexOf(Value);
}

int TAmplCtrl::LowPassIndex(float Value) const
{
    return m_tables->LowPassIndexOf(Value);
}

bool TAmplCtrl::ValidChannel(int Channel) const
{
    return Channel >= 1 && Channel <= ChannelCount();
}

void TAmplCtrl::SetVMax(int Channel, int Entry)
{
    // Only the record changes; the new range reaches the amplifier when Program runs.
    if (ValidChannel(Channel) && RangeCount() > 0)
        m_channels[size_t(Channel - 1)].VMax = m_tables->GetRangeValue(Channel, Entry);
}

void TAmplCtrl::SetFLow(int Channel, int Entry)
{
    if (ValidChannel(Channel) && HighPassCount() > 0)
        m_channels[size_t(Channel - 1)].FLow = m_tables->GetHighPassValue(Channel, Entry);
}

void TAmplCtrl::SetFHigh(int Channel, int Entry)
{
    if (ValidChannel(Channel) && LowPassCount() > 0)
        m_channels[size_t(Channel - 1)].FHigh = m_tables->GetLowPassValue(Channel, Entry);
}

float TAmplCtrl::GetVMax(int Channel, int Entry) const
{
    return m_tables->GetRangeValue(Channel, Entry);
}

float TAmplCtrl::GetHighPassValue(int Channel, int Entry) const
{
    return m_tables->GetHighPassValue(Channel, Entry);
}

float TAmplCtrl::GetFHigh(int Channel, int Entry) const
{
    return m_tables->GetLowPassValue(Channel, Entry);
}

void TAmplCtrl::SetChannelFlag(int Channel, uint8_t Value)
{
    if (ValidChannel(Channel)) m_channels[size_t(Channel - 1)].Selected = Value;
}

void TAmplCtrl::FillVMaxItems(QStringList &Items) const
{
    m_tables->ListRanges(Items);
}

void TAmplCtrl::ListHighPassValues(QStringList &Items) const
{
    m_tables->ListHighPasses(Items);
}

void TAmplCtrl::FillFHighItems(QStringList &Items) const
{
    m_tables->ListLowPasses(Items);
}

void TAmplCtrl::Program()
{
    TAmplChannels channels;
    // Record 0 is channel 1, and any nonzero Selected counts as active.
    for (size_t i = 0; i < channels.size(); ++i) {
        const TAmplChanRec &rec = m_channels[i];
        channels[i].Name = rec.Name;
        channels[i].Active = rec.Selected != 0;
        channels[i].Range = rec.VMax;
        channels[i].HPass = rec.FLow;
        channels[i].LPass = rec.FHigh;
    }
    m_tables->ProgramChannels(channels);
}

void TAmplCtrl::ProgramImpedance(int Channel, bool Reference)
{
    // The factors are set before the modules are switched and stay at 1/150 afterwards, since
    // Program does not set them.
    if (m_board) m_board->ChannelFactors.fill(kImpedanceFactor);
    m_tables->ProgramImpedanceCheck(Channel, Reference);
}

int TAmplCtrl::ChannelCount() const
{
    return m_tables->ChannelCount();
}

int TAmplCtrl::ModuleCount() const
{
    // Each module serves two channels, so 8 channels make 4 modules.
    return m_tables->ModuleChannelCount() / 2;
}

int TAmplCtrl::RangeCount() const
{
    return m_tables->GetRangeCount();
}

int TAmplCtrl::HighPassCount() const
{
    return m_tables->GetHighPassCount();
}

int TAmplCtrl::LowPassCount() const
{
    return m_tables->GetLowPassCount();
}

TAmplChanRec &TAmplCtrl::Channel(int Number)
{
    // Out-of-range numbers are clamped, not ignored as in the setters: 0 gives channel 1 and 9
    // gives channel 8. The reference lets the caller edit the record directly.
    return m_channels[size_t(std::clamp(Number, 1, int(m_channels.size())) - 1)];
}

} // namespace mfcore
