// Typical curves: the current kind's segment values of one channel kept per eye, kind and exam
// code in the common folder, as a reference for later examinations.

#include "common/config/general_data.h"
#include "common/dialogs/message_routines.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/xml/xml_document.h"
#include "mfcommon/core/record/scan_data.h"
#include "platform/delphi/exceptions.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Written as the root element when saving and compared when loading, so an XML file of another
// kind is refused.
const QString kRoot = QStringLiteral("MF_TYPICAL");

QString CommonFolder()
{
    return QDir(GeneralData().BasePath).filePath(QStringLiteral("MFCommon"));
}

} // namespace

// Saving and loading both get the name here, so they agree on the key. The channel number is not
// part of it: channels with the same eye text share one file per kind and exam code.
QString TScanData::TypicalCurveFileName(int Channel)
{
    const QString name = QStringLiteral("TY_") + GetEyeText(*m_raw, Channel) + QLatin1Char('_') +
                         QString::number(m_analyseKind) + QLatin1Char('_') + GetExamCode() + QStringLiteral(".xml");
    return QDir(CommonFolder()).filePath(name);
}

// Stores one value per segment as S1, S2 and so on. An unknown eye only brings up a message and
// writes nothing, while a folder or file that cannot be written throws.
void TScanData::SaveTypicalCurves(int Channel)
{
    if (GetEyeText(*m_raw, Channel) == QLatin1String("?")) {
        ShowTranslatedMessage(QStringLiteral("Right/left eye not detected or no ERG."));
        return;
    }
    if (!QDir().mkpath(CommonFolder())) throw Exception(QStringLiteral("Folder not created: ") + CommonFolder());
    const int segments = m_raw->GetSegmentCount();
    TXmlDocument document(kRoot);
    TXmlElement root = document.Root();
    root.WriteInteger(QStringLiteral("Channel"), Channel);
    root.WriteInteger(QStringLiteral("Segments"), segments);
    TXmlElement values = root.AddChild(QStringLiteral("Values"));
    for (int s = 1; s <= segments; ++s)
        values.WriteSingle(QStringLiteral("S%1").arg(s), GetCombResult(Channel, s));
    const QString file = TypicalCurveFileName(Channel);
    if (!document.SaveToFile(file)) throw Exception(QStringLiteral("Typical curves not written: ") + file);
}

// Gives either a full set of values or nothing. Unlike saving, it shows no message and does not
// throw for an absent file; only an unreadable one is logged.
std::optional<std::vector<float>> TScanData::LoadTypicalCurves(int Channel)
{
    if (GetEyeText(*m_raw, Channel) == QLatin1String("?")) return std::nullopt;
    const QString file = TypicalCurveFileName(Channel);
    if (!QFileInfo::exists(file)) return std::nullopt;
    TXmlDocument document(kRoot);
    if (!document.LoadFromFile(file) || document.Root().Name() != kRoot) {
        WriteDebugLine(kLogDatabase, QStringLiteral("Typical curves unreadable: ") + file + QStringLiteral(", ") +
                                         document.LastError());
        return std::nullopt;
    }
    const TXmlElement root = document.Root();
    // Values of another segment count would be shown on the wrong segments.
    const int64_t count = root.ReadInteger(QStringLiteral("Segments"), -1);
    // A missing count reads as -1 and fails here too. After this test the count from the file
    // equals the segment count of the record, so it can size the result.
    if (count != m_raw->GetSegmentCount()) return std::nullopt;
    const TXmlElement values = root.FindChild(QStringLiteral("Values"));
    if (values.IsNull()) return std::nullopt;
    std::vector<float> result(static_cast<size_t>(count));
    for (int s = 1; s <= count; ++s) {
        const TXmlElement value = values.FindChild(QStringLiteral("S%1").arg(s));
        float number = 0;
        // One missing or unreadable value discards the whole set, so a gap is not shown as 0.
        if (value.IsNull() || !XmlTextToSingle(value.Value(), number)) return std::nullopt;
        result[size_t(s - 1)] = number;
    }
    return result;
}
