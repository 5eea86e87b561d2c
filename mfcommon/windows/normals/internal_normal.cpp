/*
 * Reads and writes reference ranges in an XML file laid out as key, resolution, optional age
 * element, then the analysis kinds, the plot scale and the ring values per distortion factor. Each
 * load or save parses the file anew, so no document is shared between calls; a saver changes its
 * own elements in that document and writes the whole back. LoadNormal and LoadRingNormals pick the
 * age element from AgeRelated and AgeRanges, so ReadAgeTable or LoadAgeTable has to fill these
 * first. The savers take the index of the range instead of an age.
 */
#include "mfcommon/windows/normals/internal_normal.h"

#include "common/dialogs/program_start.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/xml/xml_document.h"
#include "mfcommon/core/record/kind_scale.h"
#include "mfcommon/display/fieldmap/comb_types.h"
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/format.h"
#include "platform/delphi/format_settings.h"

#include <QFile>
#include <QLocale>

#include <cmath>

namespace mfwindows {

namespace {

const QString kRootName = QStringLiteral("mfNormals");
constexpr float kPlotMaxDefault = 1e-5f;
constexpr float kOffMax = 1e-6f;
constexpr float kRingRelMaxDefault = 1e-7f;
constexpr float kRingRTMaxDefault = 100.0f;

// The short kind names with blanks and "/" made "_".
const char *const kKindElements[kStoredKinds] = {"Amp.P1",    "Amp.N1",     "Amp.N2",    "PeT.N1",   "PeT.P1",
                                                 "PeT.N2",    "Scalar",     "DFT_1H",    "DFT_1H_P", "DFT_1H_PT",
                                                 "DFT_2H",    "DFT_2H_P",   "DFT_2H_PT", "DFT_3H",   "DFT_3H_P",
                                                 "DFT_3H_PT", "Quot_2H_1H", "MaxVEP",    "NL"};

// Default covers a missing attribute as well as one whose text is empty, malformed or not finite,
// because ReadNormalNumber gets the same fallback.
float Attribute(const TXmlElement &Element, const QString &Name, float Default)
{
    const QDomElement e = Element.DomElement();
    if (!e.hasAttribute(Name)) return Default;
    return float(ReadNormalNumber(e.attribute(Name), Default));
}

void SetAttribute(TXmlElement &Element, const QString &Name, float Value)
{
    // The value passes through six significant digits, so 1.2345678 comes back as 1.23457 on the
    // next load.
    Element.DomElement().setAttribute(Name, NormalNumberText(double(Value)));
}

// The element of the key, resolution and (with one) age key, created where missing.
TXmlElement NormalNode(TXmlDocument &Doc, const QString &Key, int Res, const QString &AgeElement)
{
    // The age element hangs below the resolution. Without one the resolution element itself is
    // returned, so normals without an age level lie beside the R elements, not inside them.
    TXmlElement node = Doc.Root().FindOrAddChild(Key).FindOrAddChild(ResElementName(Res));
    if (!AgeElement.isEmpty()) node = node.FindOrAddChild(AgeElement);
    return node;
}

QString LoadAgeElement(const TInternalNormal &Normal, int Age)
{
    // With AgeRelated off the age is ignored and the values come straight from the resolution
    // element. AgeKeyForAge can also give an empty key, with the same effect.
    return Normal.AgeRelated ? AgeKeyForAge(Normal, Age) : QString();
}

QString SaveAgeElement(int AgeIndex)
{
    // Takes the position in the age list and does not look at AgeRelated, so the caller decides
    // which level is written.
    return AgeIndex >= 0 ? AgeKey(AgeIndex) : QString();
}

// A missing file gets the skeleton of the elements just read; a failure is only logged.
void WriteSkeleton(const TXmlDocument &Doc, const QString &FullName, bool Existed)
{
    // The loaders add missing elements to the document in memory even when the file exists.
    // Returning here keeps a load from changing an existing file.
    if (Existed) return;
    if (!Doc.SaveToFile(FullName)) WriteDebugLine(kLogWorkflow, QStringLiteral("could not write ") + FullName);
}

bool SaveDocument(const TXmlDocument &Doc, const QString &FullName, QString &Error)
{
    if (Doc.SaveToFile(FullName)) return true;
    // Error receives the file name alone, not a message or a cause.
    Error = FullName;
    WriteDebugLine(kLogWorkflow, QStringLiteral("could not write ") + FullName);
    return false;
}

bool IsValidRes(int Res)
{
    // Guards the index into PlotMax, which has one entry per resolution.
    return Res >= 0 && Res < kResolutions;
}

} // namespace

QString KindElementName(int Kind)
{
    return Kind >= 0 && Kind < kStoredKinds ? QString::fromLatin1(kKindElements[Kind]) : QString();
}

QString ResElementName(int Res)
{
    return QStringLiteral("Res_") + QString::number(ResToCombCount(Res));
}

QString DistElementName(float Factor)
{
    // Rounding to whole hundredths gives a float factor a stable name, so loading and saving with
    // the same factor reach the same element.
    return QStringLiteral("DIST_") + QString::number(Round(double(Factor) * 100));
}

QString FactorText(double Factor)
{
    return FormatFloat(QStringLiteral("##0.##"), Factor);
}

QString NormalNumberText(double Value)
{
    // The file needs a dot whatever separator the user's settings have; the guard holds it for the
    // duration of the conversion below.
    TDecimalSeparatorGuard dot(u'.');
    return FloatToStrF(Value, TFloatFormat::ffGeneral, 6, 0);
}

double ReadNormalNumber(const QString &Text, double Default)
{
    QString t = Text.trimmed();
    // A comma counts as a decimal separator, not as grouping: "1,5" reads as 1.5, while "1,234.5"
    // turns into "1.234.5", fails to parse and gives Default.
    t.replace(u',', u'.');
    bool ok = false;
    const double value = QLocale::c().toDouble(t, &ok);
    // The parser accepts texts for infinity and NaN, so success alone is not enough.
    return ok && std::isfinite(value) ? value : Default;
}

QString NormalFileName(const QString &Name)
{
    if (Name.isEmpty()) return GetAppDir() + QStringLiteral("mfnormals.xml");
    QString full = GetAppDir() + Name;
    if (!Name.contains(QLatin1String(".xml"))) full += QStringLiteral(".xml");
    return full;
}

std::unique_ptr<TXmlDocument> LoadNormalFile(const QString &FullName)
{
    auto doc = std::make_unique<TXmlDocument>(kRootName);
    doc->SetReadable(true);
    // The existence test comes first so that a missing file, which is a normal case, is not logged
    // as unreadable.
    if (QFile::exists(FullName) && !doc->LoadFromFile(FullName)) {
        WriteDebugLine(kLogWorkflow, FullName + QStringLiteral(" unreadable: ") + doc->LastError());
        // A new document drops whatever the failed load left behind, and callers go on with an
        // empty root. It needs SetReadable again, as the setting belonged to the old object.
        doc = std::make_unique<TXmlDocument>(kRootName);
        doc->SetReadable(true);
    }
    return doc;
}

QString AgeKey(int i)
{
    return QStringLiteral("R") + QString::number(i + 1);
}

QString AgeKeyForAge(const TInternalNormal &Normal, int Age)
{
    if (Age == -1 || Normal.AgeRanges.isEmpty()) return QString();
    if (Age == -2) return AgeKey(0);
    // Scanning from the end finds the last range that starts at or before the age, which relies on
    // ascending AgeFrom values. With starts 0, 18 and 60, age 40 gives R2 and age 17 gives R1.
    for (int i = int(Normal.AgeRanges.size()) - 1; i >= 0; --i)
        if (Normal.AgeRanges[i].AgeFrom <= Age) return AgeKey(i);
    return QString();
}

void ReadAgeTable(TInternalNormal &Normal, const TXmlDocument &Doc)
{
    // Cleared before the table is looked up, so a document without one leaves no ranges from an
    // earlier file.
    Normal.AgeRanges.clear();
    const TXmlElement table = Doc.Root().FindChild(QStringLiteral("AgeTable"));
    if (table.IsNull()) return;
    for (int i = 0; i < table.ChildCount(); ++i) {
        const TXmlElement range = table.Child(i);
        TNormAgeRange r;
        // A range without an ID is named after its position, R1 for the first.
        r.ID = range.ReadText(QStringLiteral("ID"), AgeKey(i));
        r.AgeFrom = int32_t(range.ReadInteger(QStringLiteral("AgeFr"), 0));
        Normal.AgeRanges << r;
    }
    // The file holds just the starts; each end is derived from the following start. Starts 0, 18
    // and 60 give ends 17, 59 and, from the default of the last range, 999.
    for (int i = int(Normal.AgeRanges.size()) - 2; i >= 0; --i)
        Normal.AgeRanges[i].AgeTo = Normal.AgeRanges[i + 1].AgeFrom - 1;
    // The flag needs both a range and the root's setting; an empty table turns it off even if the
    // file says true.
    Normal.AgeRelated = !Normal.AgeRanges.isEmpty() && Doc.Root().ReadBool(QStringLiteral("AgeRelated"), false);
}

void LoadAgeTable(TInternalNormal &Normal, const QString &Name)
{
    // The temporary document lives until the call returns, which is long enough because
    // ReadAgeTable copies what it needs.
    ReadAgeTable(Normal, *LoadNormalFile(NormalFileName(Name)));
}

void LoadNormal(const QString &Key, int Res, int Age, const QString &Name, TInternalNormal &Normal)
{
    WriteDebugLine(kLogWorkflow, QStringLiteral("load normal XML"));
    const QString file = NormalFileName(Name);
    // Tested before loading, since LoadNormalFile returns a document either way and the difference
    // could not be told afterwards.
    const bool existed = QFile::exists(file);
    std::unique_ptr<TXmlDocument> doc = LoadNormalFile(file);
    TXmlElement node = NormalNode(*doc, Key, Res, LoadAgeElement(Normal, Age));
    const float plotMax =
        Attribute(node.FindOrAddChild(QStringLiteral("PlotsNormal")), QStringLiteral("PlotMax"), kPlotMaxDefault);
    // An index outside the table leaves PlotMax as it was; the kind ranges below are still loaded.
    if (IsValidRes(Res)) Normal.PlotMax[size_t(Res)] = plotMax;
    // The "off" kind has no element in the file, so its range of 0 to 1e-6 is set here on each
    // load.
    Normal.RelMax[kKindOff] = Normal.AbsMax[kKindOff] = kOffMax;
    Normal.RelMin[kKindOff] = Normal.AbsMin[kKindOff] = 0;
    for (int k = 0; k < kStoredKinds; ++k) {
        const TXmlElement kind = node.FindOrAddChild(KindElementName(k));
        const size_t i = size_t(k);
        // The default upper limit is 100 divided by the scale of the kind: a scale of 1e9 would
        // give 1e-7. The relative and absolute limits use separate scales.
        Normal.RelMax[i] = Attribute(kind, QStringLiteral("RelMax"), float(100 / KindScale(k, true)));
        Normal.RelMin[i] = Attribute(kind, QStringLiteral("RelMin"), 0);
        Normal.AbsMax[i] = Attribute(kind, QStringLiteral("AbsMax"), float(100 / KindScale(k, false)));
        Normal.AbsMin[i] = Attribute(kind, QStringLiteral("AbsMin"), 0);
    }
    WriteSkeleton(*doc, file, existed);
}

void LoadRingNormals(const QString &Key, int Res, int Age, const QString &Name, QStringList *Factors,
                     TInternalNormal &Normal, float Factor)
{
    WriteDebugLine(kLogWorkflow, QStringLiteral("load ring normals from XML"));
    const QString file = NormalFileName(Name);
    const bool existed = QFile::exists(file);
    std::unique_ptr<TXmlDocument> doc = LoadNormalFile(file);
    TXmlElement node = NormalNode(*doc, Key, Res, LoadAgeElement(Normal, Age));
    if (Factors) {
        // The list is collected before the element of Factor is created further down; otherwise a
        // factor that the file does not hold would show up in it.
        Factors->clear();
        for (int i = 0; i < node.ChildCount(); ++i) {
            const QString name = node.Child(i).Name();
            if (!name.startsWith(QLatin1String("DIST_"))) continue;
            bool ok = false;
            // Skips the five characters of "DIST_". DIST_250 is listed as 2.5, and a suffix that
            // is no integer counts as 400, that is 4.
            int hundredths = name.mid(5).toInt(&ok);
            if (!ok) hundredths = 400;
            *Factors << FactorText(hundredths / 100.0);
        }
    }
    // From here on node is the distortion level, so the rings below belong to this one factor.
    node = node.FindOrAddChild(DistElementName(Factor));
    for (int r = 1; r <= kRings; ++r) {
        const TXmlElement amp =
            node.FindOrAddChild(QStringLiteral("Ring") + QString::number(r)).FindOrAddChild(QStringLiteral("Amp.P1"));
        const size_t i = size_t(r);
        // The ring arrays are indexed by ring number, so entry 0 stays untouched.
        Normal.RingRelMin[i] = Attribute(amp, QStringLiteral("RelMin"), 0);
        Normal.RingRelMax[i] = Attribute(amp, QStringLiteral("RelMax"), kRingRelMaxDefault);
        Normal.RingRTMin[i] = Attribute(amp, QStringLiteral("RTMin"), 0);
        Normal.RingRTMax[i] = Attribute(amp, QStringLiteral("RTMax"), kRingRTMaxDefault);
        // Ring 1 has the fixed ratio 1 to 1. Its ratio attributes are not read, and
        // SaveRingNormals does not write them.
        if (r == 1) {
            Normal.RingRatioMin[i] = Normal.RingRatioMax[i] = 1;
        } else {
            Normal.RingRatioMin[i] = Attribute(amp, QStringLiteral("RatioMin"), 1);
            Normal.RingRatioMax[i] = Attribute(amp, QStringLiteral("RatioMax"), 1);
        }
    }
    WriteSkeleton(*doc, file, existed);
}

bool SaveNormal(const QString &Key, int Res, int AgeIndex, const QString &Name, TInternalNormal &Normal, QString &Error)
{
    WriteDebugLine(kLogWorkflow, QStringLiteral("save mf-normal XML"));
    const QString file = NormalFileName(Name);
    std::unique_ptr<TXmlDocument> doc = LoadNormalFile(file);
    // Elements of other keys, resolutions and ages stay in the loaded document and are written
    // back with it.
    TXmlElement node = NormalNode(*doc, Key, Res, SaveAgeElement(AgeIndex));
    TXmlElement plots = node.FindOrAddChild(QStringLiteral("PlotsNormal"));
    if (IsValidRes(Res)) SetAttribute(plots, QStringLiteral("PlotMax"), Normal.PlotMax[size_t(Res)]);
    // Normal is not const because the "off" range is reset to its fixed values here too, though it
    // is not stored.
    Normal.RelMax[kKindOff] = Normal.AbsMax[kKindOff] = kOffMax;
    Normal.RelMin[kKindOff] = Normal.AbsMin[kKindOff] = 0;
    for (int k = 0; k < kStoredKinds; ++k) {
        TXmlElement kind = node.FindOrAddChild(KindElementName(k));
        const size_t i = size_t(k);
        SetAttribute(kind, QStringLiteral("RelMax"), Normal.RelMax[i]);
        SetAttribute(kind, QStringLiteral("RelMin"), Normal.RelMin[i]);
        SetAttribute(kind, QStringLiteral("AbsMax"), Normal.AbsMax[i]);
        SetAttribute(kind, QStringLiteral("AbsMin"), Normal.AbsMin[i]);
    }
    return SaveDocument(*doc, file, Error);
}

bool SaveRingNormals(const QString &Key, int Res, int AgeIndex, const QString &Name, float Factor,
                     const TInternalNormal &Normal, QString &Error)
{
    WriteDebugLine(kLogWorkflow, QStringLiteral("save ring normals to XML"));
    const QString file = NormalFileName(Name);
    std::unique_ptr<TXmlDocument> doc = LoadNormalFile(file);
    // Only the element of this factor is changed; the other DIST elements beside it keep their
    // values.
    TXmlElement node = NormalNode(*doc, Key, Res, SaveAgeElement(AgeIndex)).FindOrAddChild(DistElementName(Factor));
    for (int r = 1; r <= kRings; ++r) {
        TXmlElement amp =
            node.FindOrAddChild(QStringLiteral("Ring") + QString::number(r)).FindOrAddChild(QStringLiteral("Amp.P1"));
        const size_t i = size_t(r);
        SetAttribute(amp, QStringLiteral("RelMin"), Normal.RingRelMin[i]);
        SetAttribute(amp, QStringLiteral("RelMax"), Normal.RingRelMax[i]);
        SetAttribute(amp, QStringLiteral("RTMin"), Normal.RingRTMin[i]);
        SetAttribute(amp, QStringLiteral("RTMax"), Normal.RingRTMax[i]);
        if (r > 1) {
            SetAttribute(amp, QStringLiteral("RatioMin"), Normal.RingRatioMin[i]);
            SetAttribute(amp, QStringLiteral("RatioMax"), Normal.RingRatioMax[i]);
        }
    }
    return SaveDocument(*doc, file, Error);
}

bool SaveAgeTable(const QString &Name, const TInternalNormal &Normal, QString &Error)
{
    const QString file = NormalFileName(Name);
    std::unique_ptr<TXmlDocument> doc = LoadNormalFile(file);
    TXmlElement table = doc->Root().FindOrAddChild(QStringLiteral("AgeTable"));
    // Emptied first so that a shortened table leaves no old ranges behind. The keys are then
    // numbered anew by list position, while the R elements under the resolutions are not touched
    // here.
    table.ClearChildren();
    for (int i = 0; i < Normal.AgeRanges.size(); ++i) {
        TXmlElement range = table.AddChild(AgeKey(i));
        range.WriteText(QStringLiteral("ID"), Normal.AgeRanges[i].ID);
        // AgeTo is not written, because ReadAgeTable derives it from the next start.
        range.WriteInteger(QStringLiteral("AgeFr"), Normal.AgeRanges[i].AgeFrom);
    }
    return SaveDocument(*doc, file, Error);
}

bool SaveAgeRelated(const QString &Name, bool AgeRelated, QString &Error)
{
    WriteDebugLine(kLogWorkflow, QStringLiteral("save mf-normal age-rel on/off ") +
                                     (AgeRelated ? QStringLiteral("on") : QStringLiteral("off")));
    const QString file = NormalFileName(Name);
    // Checked before LoadNormalFile, whose empty document would otherwise be saved as a new file
    // holding nothing but the flag.
    if (!QFile::exists(file)) return true;
    std::unique_ptr<TXmlDocument> doc = LoadNormalFile(file);
    // ReadAgeTable reads this setting back, but applies it only when the table has ranges.
    doc->Root().WriteText(QStringLiteral("AgeRelated"), AgeRelated ? QStringLiteral("true") : QStringLiteral("false"));
    return SaveDocument(*doc, file, Error);
}

QByteArray DefaultNormalsText()
{
    QFile resource(QStringLiteral(":/mfwindows/MFNORMALS"));
    // The default text is compiled in as a Qt resource; an empty array tells the caller that it
    // could not be opened.
    if (!resource.open(QIODevice::ReadOnly)) return QByteArray();
    return resource.readAll();
}

} // namespace mfwindows
