/*
 * Turns the measurement section of the system configuration into the hardware fields of
 * TGeneralData and answers questions from them. AduKind has to be set before the scaling and
 * connector board steps, because both branch on it; the board step then fills the BNC inputs that
 * FindBncInput searches. SignalToAdcCounts and AdcCountsToSignal multiply by the pair of scales
 * computed at start. Without an open system ini the reading steps leave their fields alone, apart
 * from the fixed scaling of the data logger II, and the conversions fall back to built-in factors.
 */
#include "common/config/hardware_config.h"

#include "common/config/general_data.h"
#include "common/config/guarded_ini.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/stimdevs/stim_devs.h"
#include "common/stimdevs/stim_patterns.h"
#include "common/stimdevs/trigger_names.h"
#include "common/translate/translate.h"
#include "platform/delphi/delphi_math.h"

#include <algorithm>
#include <array>
#include <climits>

namespace {
constexpr double kMaxAduRange = 1000;
const QString kMeasureHW = QStringLiteral("MeasureHW");
const QString kC2 = QStringLiteral("C2");

// Kinds of the BNC inputs, by TBncInput::Kind.
constexpr uint8_t kFoot = 0, kHra = 1, kLed = 2, kExt = 3, kNotConnected = 4, kG380SC = 5;

// Only the first letter of the BNC1 to BNC3 values counts, in either case, so "f" and "Foot" both
// give kFoot. An empty value or an unknown letter leaves the input as it was before the call.
void ReadBncInputs(TExtInifile &ini, TGeneralData &data)
{
    static constexpr std::array<uint8_t, 3> defaults = {kFoot, kHra, kLed};
    for (int n = 1; n <= 3; ++n) {
        TBncInput &input = data.BncInputs[n - 1];
        const QString suffix = QString::number(n);
        const QString kind =
            GuardedReadOrAddString(ini, kC2, QStringLiteral("BNC") + suffix, TriggerInputName(defaults[n - 1]))
                .toUpper();
        switch ((kind.isEmpty() ? QChar() : kind[0]).unicode()) {
        case 'E':
            // This kind alone takes its name and trigger-only flag from the file; BNC2 is named
            // "EXT2" by default. The kinds that set nothing but Kind keep the Name and TriggerOnly
            // already in the input.
            input.Kind = kExt;
            input.Name = ini.ReadString(kC2, QStringLiteral("BNCID") + suffix, QStringLiteral("EXT") + suffix);
            input.TriggerOnly = ini.ReadBool(kC2, QStringLiteral("TrgOnly") + suffix, false);
            break;
        case 'F':
            input.Kind = kFoot;
            input.TriggerOnly = true;
            break;
        case 'H': input.Kind = kHra; break;
        case 'L': input.Kind = kLed; break;
        case 'N': input.Kind = kNotConnected; break;
        case 'G': input.Kind = kG380SC; break;
        default: break;
        }
    }
}
} // namespace

TAduKind ReadMeasureHardwareKind()
{
    TExtInifile *ini = GeneralData().SysIni;
    if (!ini) return TAduKind::Simulation;
    const int kind = GuardedReadOrAddInteger(*ini, kMeasureHW, QStringLiteral("ADU"), -1);
    // A missing key arrives as the default -1 and is treated like a stored negative number.
    if (kind < 0) {
        const QString board = GuardedReadOrAddString(*ini, kMeasureHW, QStringLiteral("Board"), QStringLiteral("KPCI"));
        TAduKind derived = TAduKind::Simulation;
        if (board == QLatin1String("KPCI") || board == QLatin1String("1"))
            derived = TAduKind::PciBoard;
        else if (board == QLatin1String("ZQ-USB 2C") || board == QLatin1String("ZQ LX") || board == QLatin1String("2"))
            derived = TAduKind::UsbLogger;
        // Simulation is not stored, so a board name entered later is still picked up by the next
        // call.
        if (derived != TAduKind::Simulation) GuardedWriteInteger(*ini, kMeasureHW, QStringLiteral("ADU"), int(derived));
        return derived;
    }
    // The range is tested before the cast to the 8-bit enum, where 257 would turn into PciBoard. A
    // stored 4 also gives the simulation, so NoChannels has to come from the caller.
    return kind > int(TAduKind::UsbLoggerII) ? TAduKind::Simulation : TAduKind(kind);
}

void ReadAduScaling(TGeneralData &data)
{
    // Handled before the ini is looked at, so these values apply without a configuration too.
    if (data.AduKind == TAduKind::UsbLoggerII) {
        // The data logger II: +-10 V on 16 bits.
        data.AduRange = 10;
        data.AduDigits = 65535;
        // 20 V over 65535 steps is about 0.000305 V per count, the inverse about 3276.75 counts
        // per volt.
        data.AduScale = float(20.0 / 65535.0);
        data.AduInvScale = float(1.0 / double(data.AduScale));
        return;
    }
    if (!data.SysIni) return;
    TExtInifile &ini = *data.SysIni;
    double range = ini.ReadFloat(kMeasureHW, QStringLiteral("ADURange"), -1);
    // A missing key reads as -1 and, like a negative entry, is replaced by 5 V in the file. NaN
    // fails this test and is caught by the negated comparison of the next branch.
    if (range < 0) {
        range = 5;
        GuardedWriteFloat(ini, kMeasureHW, QStringLiteral("ADURange"), range);
    } else if (!(range <= kMaxAduRange)) {
        // No A/D unit measures such a range; the gains and scales derived from it would not
        // be numbers. The file keeps its value for the administrator to mend.
        WriteDebugLine(kLogDevice, QStringLiteral("MeasureHW/ADURange=") + QString::number(range) +
                                       QStringLiteral(" beyond 1000 V, 5 V used"));
        range = 5;
    }
    data.AduRange = float(range);
    data.AduDigits = GuardedReadOrAddInteger(ini, kMeasureHW, QStringLiteral("ADUDigits"), 2048);
    const float factor = ini.ReadSingleInRange(kMeasureHW, QStringLiteral("AmpFactor"), 0.01f, 100.0f, 1.0f);
    // Volts per count: 5 / 1 / 2048 = 0.00244140625, with 409.6 counts per volt as the inverse. An
    // AmpFactor of 2 halves the first and doubles the second.
    data.AduScale = float(double(data.AduRange) / double(factor) / double(data.AduDigits));
    data.AduInvScale = float(1.0 / double(data.AduScale));
}

void ReadConnectorBoard(TGeneralData &data)
{
    if (!data.SysIni) return;
    TExtInifile &ini = *data.SysIni;
    // Stays "None" for the other A/D kinds; a name that matches none of the three boards below
    // ends as None as well.
    QString name = QStringLiteral("None");
    if (data.AduKind == TAduKind::PciBoard)
        name = GuardedReadOrAddString(ini, kMeasureHW, QStringLiteral("ConnectorBoard"), QStringLiteral("KB40-C2"));
    if (name == QLatin1String("KB40-D")) {
        data.ConnectorBoard = TConnectorBoard::KB40D;
    } else if (name == QLatin1String("KB40-C3")) {
        data.ConnectorBoard = TConnectorBoard::KB40C3;
    } else if (name == QLatin1String("KB40-C2")) {
        data.ConnectorBoard = TConnectorBoard::KB40C2;
        ReadBncInputs(ini, data);
    } else {
        data.ConnectorBoard = TConnectorBoard::None;
    }
    WriteDebugLine(kLogDevice, QStringLiteral("Found connector board ") + name + QStringLiteral(" = ") +
                                   QString::number(int(data.ConnectorBoard)));
}

void ReadAmplifierType(TGeneralData &data)
{
    if (!data.SysIni) return;
    TExtInifile &ini = *data.SysIni;
    // Asking first keeps the read-or-add call from creating AmplType, which would hide SMD_Ampl
    // from the next start.
    if (ini.ValueExists(kMeasureHW, QStringLiteral("AmplType")))
        data.AmplType = uint8_t(GuardedReadOrAddInteger(ini, kMeasureHW, QStringLiteral("AmplType"), 0));
    else
        data.AmplType = ini.ReadBool(kMeasureHW, QStringLiteral("SMD_Ampl"), false) ? 1 : 0;
}

// When two inputs have the same kind the lower number wins. The array counts from 0 but the result
// from 1, which leaves 0 free for "not found".
int FindBncInput(uint8_t Kind)
{
    const TGeneralData &g = GeneralData();
    if (g.ConnectorBoard == TConnectorBoard::KB40C2) {
        for (int n = 1; n <= 3; ++n) {
            if (g.BncInputs[n - 1].Kind == Kind) {
                WriteDebugLine(kLogDevice, QStringLiteral("Found ") + TriggerInputName(Kind) +
                                               QStringLiteral(" at Input ") + QString::number(n));
                return n;
            }
        }
    }
    WriteDebugLine(kLogDevice, QStringLiteral("BNC connector not found: ") + TriggerInputName(Kind));
    return 0;
}

QString GetSystemDescription()
{
    const TGeneralData &g = GeneralData();
    QString text;
    if (g.AduKind == TAduKind::UsbLogger) {
        text = QStringLiteral("USB LX");
    } else if (g.AduKind == TAduKind::UsbLoggerII) {
        text = QStringLiteral("USB LX II");
    } else {
        // Indexed by TConnectorBoard.
        static constexpr std::array<const char *, 4> boards = {", KB40C", ", KB40C2", ", KB40D", ", KB40C3"};
        // Every kind except the two loggers gets here, simulation included. The size test guards
        // the table against a board value beyond its four entries.
        text = QStringLiteral("KPCI3101");
        if (size_t(g.ConnectorBoard) < boards.size()) text += QString::fromLatin1(boards[size_t(g.ConnectorBoard)]);
    }
    return text + QStringLiteral(", ") + QString::number(g.ChannelCount) + TranslateText(QStringLiteral("Ch.")) +
           QStringLiteral(", BDE/Redivedi");
}

int SignalToAdcCounts(float Volts)
{
    const TGeneralData &g = GeneralData();
    // An open ini selects the configured scale, so ReadAduScaling must have run by then. With the
    // fallback factor 2.5 V gives 1024 counts.
    const double perVolt = g.SysIni ? double(g.AduInvScale) : 409.6;
    // Clamped before the narrowing: a count just beyond the range would wrap to the other sign.
    const double counts = std::clamp(double(Volts) * perVolt, double(INT_MIN), double(INT_MAX));
    return int(Round(counts));
}

float AdcCountsToSignal(int Counts)
{
    const TGeneralData &g = GeneralData();
    const double perCount = g.SysIni ? double(g.AduScale) : 0.00244140625;
    return float(double(Counts) * perCount);
}

bool IsMonitorStimulator(int Index)
{
    const TStimDevs *devs = GeneralData().StimDevs;
    // A null list or a null answer from GetDev gives false.
    const TStimDev *dev = devs ? devs->GetDev(Index) : nullptr;
    return dev && dev->DevId == 1;
}

bool IsMonitorStimType(int Code)
{
    return StimPatternIndex(Code) >= 0;
}

bool IsDartboardStimType(int Code)
{
    return Code == 6 || Code == 7 || Code == 8 || Code == 80;
}
