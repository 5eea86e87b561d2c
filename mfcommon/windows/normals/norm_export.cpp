// The XML export of the normals table and the normal-set record it is made of.

#include "mfcommon/windows/normals/norm_db.h"

#include "platform/db/query.h"
#include "platform/db/table.h"
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/exceptions.h"
#include "platform/delphi/format.h"
#include "platform/delphi/format_settings.h"

#include <QDomDocument>
#include <QSaveFile>
#include <QtEndian>

namespace mfwindows {

namespace {

// Characters per line of base64 text. 76 is a multiple of 4, so each line break falls between
// whole groups and a full line carries 57 bytes.
constexpr int kBase64Line = 76;

// Returns the first child element called Name, or appends a new one. A QDomElement is a handle to
// a shared node, so what the caller does to the result changes the document itself.
QDomElement FindOrAddChild(QDomElement &Parent, const QString &Name)
{
    QDomElement child = Parent.firstChildElement(Name);
    if (child.isNull()) child = Parent.appendChild(Parent.ownerDocument().createElement(Name)).toElement();
    return child;
}

void WriteChildText(QDomElement &Parent, const QString &Name, const QString &Text)
{
    QDomElement child = FindOrAddChild(Parent, Name);
    // Old content goes first, so writing the same name again replaces the text instead of adding
    // to it.
    while (!child.firstChild().isNull())
        child.removeChild(child.firstChild());
    child.appendChild(Parent.ownerDocument().createTextNode(Text));
}

// Packs the values as little-endian 4-byte floats, whatever the byte order of the machine, and
// encodes them as base64. For example, 61 values make 244 bytes and 328 characters, which gives
// four lines of 76 and one of 24. An empty vector gives an empty text.
QString Base64Lines(const std::vector<float> &Values)
{
    QByteArray bytes(qsizetype(Values.size()) * 4, '\0');
    for (size_t i = 0; i < Values.size(); ++i)
        qToLittleEndian(Values[i], bytes.data() + 4 * i);
    const QByteArray text = bytes.toBase64();
    QByteArray lines;
    for (qsizetype at = 0; at < text.size(); at += kBase64Line) {
        // The break goes before each line but the first, so the text does not end with one.
        if (at > 0) lines += '\n';
        lines += text.mid(at, kBase64Line);
    }
    return QString::fromLatin1(lines);
}

// Six significant digits, "." whatever the separator.
QString ScalarText(float Value)
{
    TDecimalSeparatorGuard dot(u'.');
    return FloatToStrF(double(Value), TFloatFormat::ffGeneral, 6, 0);
}

// Maps by the first letter, with capitals only. A name that starts with neither R nor L, such as
// "OD" or "OS", passes through unchanged, and an empty one becomes "X".
QString ChannelText(const QString &Channel)
{
    if (Channel.isEmpty()) return QStringLiteral("X");
    if (Channel.startsWith(u'R')) return QStringLiteral("OD");
    if (Channel.startsWith(u'L')) return QStringLiteral("OS");
    return Channel;
}

// Fills Vector to the size it already has, so the caller sets the depth first. Surplus bytes in
// Data are ignored, while too few raise before any value is changed: 240 bytes for 61 segments are
// reported as 60 of 61 values.
void ReadVector(const QByteArray &Data, std::vector<float> &Vector, int Recd)
{
    if (Data.size() < qsizetype(Vector.size()) * 4)
        throw Exception(QStringLiteral("normals.db row %1: Data holds %2 of %3 values")
                            .arg(Recd)
                            .arg(Data.size() / 4)
                            .arg(Vector.size()));
    for (size_t i = 0; i < Vector.size(); ++i)
        Vector[i] = qFromLittleEndian<float>(Data.constData() + 4 * i);
}

} // namespace

void TNormal::SetDepth(int n)
{
    // An unchanged depth keeps the contents. SaveToFile relies on this, as it calls SetDepth for
    // each row while the vectors of a set fill up one after another.
    if (n == depth) return;
    // A new depth resizes and clears all four vectors together, so they stay equally long. A
    // negative n counts as 0.
    for (std::vector<float> *v : {&Min, &Max, &Mean, &StdDev})
        v->assign(size_t(std::max(n, 0)), 0.0f);
    depth = std::max(n, 0);
}

void TNormal::WriteToXml(QDomElement &Parent) const
{
    // The name keeps its "$" characters, although XML names do not allow them: readers of the
    // export look the sets up by it.
    QDomElement set = FindOrAddChild(Parent, nmgrp + QLatin1Char('_') + ident);
    WriteChildText(set, QStringLiteral("nmgrp"), nmgrp);
    WriteChildText(set, QStringLiteral("ident"), ident);
    WriteChildText(set, QStringLiteral("descr"), descr);
    WriteChildText(set, QStringLiteral("vunit"), vunit);
    WriteChildText(set, QStringLiteral("sex"), sex);
    WriteChildText(set, QStringLiteral("agemin"), QString::number(agemin));
    WriteChildText(set, QStringLiteral("agemax"), QString::number(agemax));
    WriteChildText(set, QStringLiteral("depth"), QString::number(depth));
    // A set with segments carries its values as vectors, one without carries the four scalars
    // instead.
    if (depth > 0) {
        WriteChildText(set, QStringLiteral("Vec_Min"), Base64Lines(Min));
        WriteChildText(set, QStringLiteral("Vec_Max"), Base64Lines(Max));
        WriteChildText(set, QStringLiteral("Vec_Mean"), Base64Lines(Mean));
        WriteChildText(set, QStringLiteral("Vec_StdDev"), Base64Lines(StdDev));
    } else {
        WriteChildText(set, QStringLiteral("vmin"), ScalarText(vmin));
        WriteChildText(set, QStringLiteral("vmax"), ScalarText(vmax));
        WriteChildText(set, QStringLiteral("vmean"), ScalarText(vmean));
        WriteChildText(set, QStringLiteral("vsdev"), ScalarText(vsdev));
    }
}

// Builds the whole document in memory before the file is touched. The rows hold one value
// definition each and are gathered in normal until a definition comes up a second time, which
// marks the start of the next set.
void TNormDB::SaveToFile(const QString &FileName)
{
    SetActive(true);
    try {
        QDomDocument doc;
        doc.appendChild(doc.createProcessingInstruction(QStringLiteral("xml"),
                                                        QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
        QDomElement root = doc.appendChild(doc.createElement(QStringLiteral("ZQDBEXP-N"))).toElement();
        TNormal normal;
        normal.nmgrp = QStringLiteral("MFERG-");

        TQuery query;
        query.SetDatabaseName(m_dataBase);
        // The grouping below depends on this order, as it takes neighbouring rows to be one set.
        query.SetSQL(QStringLiteral("select * from normals order by recd"));
        query.Open();
        unsigned seen = 0;
        for (query.First(); !query.Eof(); query.Next()) {
            const int valDef = query.FieldByName(QStringLiteral("ValDef"))->AsInteger();
            // Skips rows with another definition, which also keeps the shift below within the four
            // bits in use.
            if (valDef < 1 || valDef > kNormValDefs) continue;
            const unsigned bit = 1u << (valDef - 1);
            // For rows with the definitions 1, 2, 3, 4, 1, seen grows to 15 and the fifth row
            // finds its bit set. The finished set has to be written here, before this row
            // overwrites its fields and vectors.
            if (seen & bit) {
                normal.WriteToXml(root);
                seen = 0;
            }
            if (seen == 0) {
                // A set starts with zero vectors, so one that lacks a definition shows zeros.
                for (std::vector<float> *v : {&normal.Min, &normal.Max, &normal.Mean, &normal.StdDev})
                    std::fill(v->begin(), v->end(), 0.0f);
            }
            seen |= bit;

            const int recd = query.FieldByName(QStringLiteral("recd"))->AsInteger();
            const int stimType = query.FieldByName(QStringLiteral("StimType"))->AsInteger();
            const int res = query.FieldByName(QStringLiteral("Res"))->AsInteger();
            // Checked ahead of SetDepth, so a bad count never becomes a vector size. 0 is allowed:
            // nothing is read from Data then and the set is written with its scalars, which stay 0
            // here.
            if (res < 0 || res > kNormSegments)
                throw Exception(QStringLiteral("normals.db row %1: %2 segments").arg(recd).arg(res));
            normal.SetDepth(res);
            const int distortion = int(Round(query.FieldByName(QStringLiteral("Distortion"))->AsFloat()));
            const int viewAngle = query.FieldByName(QStringLiteral("ViewAngle"))->AsInteger();
            const QString channel = ChannelText(query.FieldByName(QStringLiteral("Channel"))->AsString());
            const QString typeName = ValTypeName(query.FieldByName(QStringLiteral("ValType"))->AsInteger());
            normal.vunit = query.FieldByName(QStringLiteral("ValUnit"))->AsString();
            normal.sex = query.FieldByName(QStringLiteral("Sex"))->AsString();
            normal.agemin = query.FieldByName(QStringLiteral("AgeLow"))->AsInteger();
            normal.agemax = query.FieldByName(QStringLiteral("AgeHigh"))->AsInteger();

            std::vector<float> &target = valDef == 1   ? normal.Mean
                                         : valDef == 2 ? normal.Min
                                         : valDef == 3 ? normal.Max
                                                       : normal.StdDev;
            // With mode 3, 61 segments, 30 degrees, distortion 4, eye OD and type AMPLB this gives
            // $SMON_$M3_$R61_$A30_$D4_$COD_$VAMPLB. WriteToXml puts the group name and "_" in
            // front to form the element name.
            normal.ident = Format(QStringLiteral("$SMON_$M%d_$R%d_$A%d_$D%d_$C%s$V%s"),
                                  {stimType, res, viewAngle, distortion, channel, typeName});
            normal.descr = Format(QStringLiteral("mfERG %d Mon. %s %dsegs %ddeg DI=%d (ES)"),
                                  {stimType, typeName, res, viewAngle, distortion});
            // Needs the depth set above, since target's size decides how many values are read.
            ReadVector(query.FieldByName(QStringLiteral("Data"))->AsBlob(), target, recd);
        }
        // The last set has no following row to trigger its writing. With no usable row seen is
        // still 0, and the root stays empty.
        if (seen != 0) normal.WriteToXml(root);

        // QSaveFile writes to a temporary file and replaces the target only in commit, so an
        // existing export survives a failure.
        QSaveFile file(FileName);
        if (!file.open(QIODevice::WriteOnly))
            throw Exception(QStringLiteral("%1 could not be written: %2").arg(FileName, file.errorString()));
        // The result can be ignored here, because commit fails after a write error.
        file.write(doc.toByteArray(2));
        if (!file.commit())
            throw Exception(QStringLiteral("%1 could not be written: %2").arg(FileName, file.errorString()));
    } catch (...) {
        // Closes the table on errors too, then passes the exception on to the caller.
        SetActive(false);
        throw;
    }
    SetActive(false);
}

} // namespace mfwindows
