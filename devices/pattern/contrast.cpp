/*
 * Holds an on and an off grey per contrast in memory and mirrors them to an ini file. A setter
 * changes the pair of the current contrast, passes it through CheckPair and writes that pair
 * alone; LoadFromFile replaces the table or creates the file from it. While m_fileName is empty,
 * setters change memory only. The two greys of a contrast are defined or undefined together.
 */
#include "devices/pattern/contrast.h"

#include "common/files/file_utils.h"
#include "common/files/path_names.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"

#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace {
constexpr int kDefaultContrasts[] = {3, 30, 60, 99};
constexpr int kDefaultContrast = 99;
// A file without a background entry; the table's own default is DefaultGray(0) = 127.
constexpr int kFileMeanBackDefault = 128;

const QString kSectionOn = QStringLiteral("GrayOn");
const QString kSectionOff = QStringLiteral("GrayOff");
const QString kSectionBackRead = QStringLiteral("BackGround");
const QString kSectionBackWrite = QStringLiteral("Background");
const QString kKeyMeanLuminance = QStringLiteral("MeanLuminance");

int LimitGray(int Gray)
{
    return std::clamp(Gray, TContrast::GrayMin, TContrast::GrayMax);
}

// A read-only file takes no writes; a refused write is logged, the table keeps the value.
template <typename F> void WriteGuarded(const QString &FileName, F &&Write)
{
    try {
        TExtInifile ini(FileName);
        ini.SetReadOnly(IsReadOnlyFile(FileName));
        Write(ini);
    } catch (const EIniFileException &e) {
        WriteDebugLine(kLogDevice, QStringLiteral("Contrast file not written: ") + e.Message());
    }
}
} // namespace

TContrast::TContrast(QObject *Owner) : QObject(Owner)
{
    SetDefaults();
    m_contrast = kDefaultContrast;
}

// Multiplies before dividing, as c / 99 would be 0 for each c below 99. Contrast 30 gives 30 * 255
// / 99 = 77 and (255 + 77) / 2 = 166; contrast 99 gives 255.
int TContrast::DefaultGray(int c)
{
    return (GrayMax + c * GrayMax / 99) / 2;
}

void TContrast::SetDefaults()
{
    m_on.fill(Undefined);
    m_off.fill(Undefined);
    for (const int c : kDefaultContrasts) {
        m_on[size_t(c)] = DefaultGray(c);
        // The off grey mirrors the on grey, so the two add up to 255: 166 and 89 for contrast 30.
        m_off[size_t(c)] = GrayMax - m_on[size_t(c)];
    }
    m_meanBack = DefaultGray(0);
}

void TContrast::SetContrast(int Value)
{
    if (Value >= 0 && Value < ContrastCount) m_contrast = Value;
}

int TContrast::OnValue() const
{
    const int v = m_on[size_t(m_contrast)];
    return v == Undefined ? DefaultGray(m_contrast) : v;
}

int TContrast::OffValue() const
{
    const int v = m_off[size_t(m_contrast)];
    return v == Undefined ? GrayMax - DefaultGray(m_contrast) : v;
}

// Works on the table itself and expects both greys to be defined. After SetOnValue(40) with an off
// grey of 200 the two are swapped, so OnValue() returns 200 and OffValue() 40.
void TContrast::CheckPair(int c)
{
    int &on = m_on[size_t(c)];
    int &off = m_off[size_t(c)];
    on = LimitGray(on);
    off = LimitGray(off);
    if (on < off) std::swap(on, off);
}

void TContrast::SetOnValue(int Gray)
{
    // An undefined partner (-1) would otherwise be limited to 0: a full contrast.
    const int off = OffValue();
    m_on[size_t(m_contrast)] = Gray;
    m_off[size_t(m_contrast)] = off;
    CheckPair(m_contrast);
    WritePair(m_contrast);
}

void TContrast::SetOffValue(int Gray)
{
    // Fixing the partner turns an undefined contrast into a full pair: at contrast 50 without
    // entry, SetOffValue(100) stores on 191 and off 100, and Items then lists 50.
    const int on = OnValue();
    m_off[size_t(m_contrast)] = Gray;
    m_on[size_t(m_contrast)] = on;
    CheckPair(m_contrast);
    WritePair(m_contrast);
}

void TContrast::SetMeanBack(int Gray)
{
    m_meanBack = LimitGray(Gray);
    WriteMeanBack();
}

QStringList TContrast::Items() const
{
    QStringList items;
    for (int c = 0; c < ContrastCount; ++c)
        if (m_on[size_t(c)] != Undefined) items << QString::number(c);
    return items;
}

void TContrast::WritePair(int c)
{
    if (m_fileName.isEmpty()) return;
    WriteGuarded(m_fileName, [this, c](TExtInifile &ini) {
        ini.WriteInteger(kSectionOn, QString::number(c), m_on[size_t(c)]);
        ini.WriteInteger(kSectionOff, QString::number(c), m_off[size_t(c)]);
    });
}

void TContrast::WriteMeanBack()
{
    if (m_fileName.isEmpty()) return;
    WriteGuarded(m_fileName,
                 [this](TExtInifile &ini) { ini.WriteInteger(kSectionBackWrite, kKeyMeanLuminance, m_meanBack); });
}

// Doesn't check for an empty file name; LoadFromFile calls it only with a name set.
void TContrast::WriteAll()
{
    WriteGuarded(m_fileName, [this](TExtInifile &ini) {
        for (int c = 0; c < ContrastCount; ++c) {
            if (m_on[size_t(c)] == Undefined) continue;
            ini.WriteInteger(kSectionOn, QString::number(c), m_on[size_t(c)]);
            ini.WriteInteger(kSectionOff, QString::number(c), m_off[size_t(c)]);
        }
        ini.WriteInteger(kSectionBackWrite, kKeyMeanLuminance, m_meanBack);
    });
}

void TContrast::LoadFromFile(const QString &FileName)
{
    m_fileName = FileName;
    if (FileName.isEmpty()) return;
    const QString name = NormalizeSlashes(FileName);
    // A name without a folder part is used as given, with no search for another case.
    if (name.contains(QLatin1Char('/'))) {
        const QFileInfo info(name);
        m_fileName = ExistingNameIn(info.path(), info.fileName());
    }
    if (!QFileInfo(m_fileName).isFile()) {
        WriteAll();
        return;
    }

    const TExtInifile ini(m_fileName);
    m_on.fill(Undefined);
    m_off.fill(Undefined);
    bool any = false;
    for (int c = 0; c < ContrastCount; ++c) {
        const int on = ini.ReadInteger(kSectionOn, QString::number(c), Undefined);
        const int off = ini.ReadInteger(kSectionOff, QString::number(c), Undefined);
        // A contrast needs both keys; with one missing it stays undefined and the getters give its
        // default.
        if (on == Undefined || off == Undefined) continue;
        m_on[size_t(c)] = on;
        m_off[size_t(c)] = off;
        // Limits and swaps act on the table only; the file keeps its numbers until a setter writes
        // that pair.
        CheckPair(c);
        any = true;
    }
    m_meanBack = LimitGray(ini.ReadInteger(kSectionBackRead, kKeyMeanLuminance, kFileMeanBackDefault));
    // SetDefaults also sets the background, so without a single pair the value just read gives way
    // to 127.
    if (!any) SetDefaults();
}
