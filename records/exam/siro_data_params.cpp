// The patient parameters of a record, and their ini and XML forms.
#include "records/exam/siro_data.h"

#include "common/ini/ini_file.h"
#include "common/xml/xml_document.h"

#include <algorithm>

// Returns the first match without regard to case, or -1. SetPatParam appends only when this finds
// nothing, so "Dilated" and "dilated" cannot both enter the list through it.
int TSIROdata::IndexOfPatParam(const QString &Name) const
{
    for (int i = 0; i < ParamNames.size(); ++i)
        if (ParamNames[i].compare(Name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

void TSIROdata::ClearPatParams()
{
    ParamNames.clear();
    ParamModes.clear();
    ParamValues.clear();
    ParamDefaults.clear();
}

void TSIROdata::SetPatParam(const QString &Name, const QString &Value, uint8_t Mode)
{
    // The lists must have equal length before the appends below: with three names but two modes,
    // the new mode would land at index 2 and the new name at index 3.
    AlignPatParamLists();
    const int i = IndexOfPatParam(Name);
    if (i < 0) {
        ParamNames.append(Name);
        ParamModes.append(Mode);
        ParamValues.append(Value);
        ParamDefaults.append(Value);
        return;
    }
    // Setting a known name again replaces its current value as well as its default; a value that
    // differs from the default has to be set afterwards.
    ParamModes[i] = Mode;
    ParamDefaults[i] = Value;
    ParamValues[i] = Value;
}

// The lists are public; one left shorter than the names is filled up rather than read past.
void TSIROdata::AlignPatParamLists()
{
    // A list longer than the names is cut to the same length.
    const qsizetype n = ParamNames.size();
    ParamModes.resize(n, 0);
    ParamValues.resize(n);
    ParamDefaults.resize(n);
}

// Changes the value alone; an unknown name is ignored and creates no parameter.
void TSIROdata::SetPatParamValue(const QString &Name, const QString &Value)
{
    const int i = IndexOfPatParam(Name);
    if (i < 0) return;
    AlignPatParamLists();
    ParamValues[i] = Value;
}

uint8_t TSIROdata::GetPatParamMode(const QString &Name) const
{
    const int i = IndexOfPatParam(Name);
    // An unknown name reads as mode 0, the same as a hidden parameter. The value() call with a
    // default covers a mode list shorter than the names, which a const method cannot align.
    return i < 0 ? 0 : ParamModes.value(i, 0);
}

QString TSIROdata::GetPatParamValue(const QString &Name) const
{
    const int i = IndexOfPatParam(Name);
    return i < 0 ? QString() : ParamValues.value(i);
}

QString TSIROdata::GetPatParamDefault(const QString &Name) const
{
    const int i = IndexOfPatParam(Name);
    return i < 0 ? QString() : ParamDefaults.value(i);
}

void TSIROdata::ResetPatParamValues()
{
    AlignPatParamLists();
    ParamValues = ParamDefaults;
}

int TSIROdata::CountEditablePatParams() const
{
    // Counts mode 2 alone, not mode 3: modes 0, 2, 3, 2 give 2, while CountVisiblePatParams gives
    // 3 for them.
    return int(std::count(ParamModes.begin(), ParamModes.end(), uint8_t(2)));
}

int TSIROdata::CountVisiblePatParams() const
{
    return int(ParamModes.size() - std::count(ParamModes.begin(), ParamModes.end(), uint8_t(0)));
}

void TSIROdata::ReadPatParams(const TCustomIniFile &Ini)
{
    ClearPatParams();
    // Keys run from 1 without gaps, and the first missing or empty name ends the list: with names
    // under 1, 2 and 4, only two are read.
    for (int n = 1;; ++n) {
        const QString key = QString::number(n);
        const QString name = Ini.ReadString(QStringLiteral("PPN"), key, QString());
        if (name.isEmpty()) break;
        // Clamping keeps the mode in the known range before the narrowing cast: 7 becomes 3 and -1
        // becomes 0.
        const int mode = std::clamp(Ini.ReadInteger(QStringLiteral("PPM"), key, 0), 0, 3);
        const QString defaultValue = Ini.ReadString(QStringLiteral("PPD"), key, QString());
        SetPatParam(name, defaultValue, uint8_t(mode));
        // Must follow SetPatParam, which has just set the value to the default; without a PPV
        // entry that default stays.
        SetPatParamValue(name, Ini.ReadString(QStringLiteral("PPV"), key, GetPatParamDefault(name)));
    }
    if (ParamNames.isEmpty()) SetPatParam(QStringLiteral("Electrodes"), QStringLiteral("_$_"), 0);
}

void TSIROdata::WritePatParamsToIni(TCustomIniFile &Ini) const
{
    // Without erasing, a list shortened from five parameters to three would leave keys 4 and 5
    // behind, and ReadPatParams would load them again.
    for (const char *section : {"PPN", "PPM", "PPV", "PPD"})
        Ini.EraseSection(QString::fromLatin1(section));
    for (int i = 0; i < ParamNames.size(); ++i) {
        const QString key = QString::number(i + 1);
        Ini.WriteString(QStringLiteral("PPN"), key, ParamNames[i]);
        Ini.WriteInteger(QStringLiteral("PPM"), key, ParamModes.value(i, 0));
        Ini.WriteString(QStringLiteral("PPV"), key, ParamValues.value(i));
        Ini.WriteString(QStringLiteral("PPD"), key, ParamDefaults.value(i));
    }
}

void TSIROdata::WritePatParamsToXml(TXmlElement &Node) const
{
    TXmlElement params = Node.FindOrAddChild(QStringLiteral("PatParams"));
    // A protocol written again must not keep parameters of an older list.
    params.ClearChildren();
    params.WriteInteger(QStringLiteral("Count"), ParamNames.size());
    for (int i = 0; i < ParamNames.size(); ++i) {
        // The elements are numbered Param1, Param2 and so on; the parameter's own name is stored
        // as text, so it need not be a valid XML element name.
        TXmlElement param = params.AddChild(QStringLiteral("Param") + QString::number(i + 1));
        param.WriteText(QStringLiteral("Name"), ParamNames[i]);
        param.WriteInteger(QStringLiteral("Mode"), ParamModes.value(i, 0));
        param.WriteText(QStringLiteral("Default"), ParamDefaults.value(i));
        param.WriteText(QStringLiteral("Value"), ParamValues.value(i));
    }
}
