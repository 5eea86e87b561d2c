/*
 * Turns one channel and one data source of a scan record into a CSV text. Write remembers the
 * record's analysis kind and source, lets WriteFile do the work and then puts both back, also
 * after an exception. WriteFile first emits the header blocks, then gathers the result columns by
 * switching the record from kind to kind, and only then prints the table and the curves, because
 * the record answers for one kind at a time while a row mixes several. Cells are built as strings
 * by Text, Value and Heading, and a row goes out through Line, which raises an error on a short
 * write.
 */
#include "mfcommon/windows/export/scan_csv_export.h"

#include "common/translate/translate.h"
#include "mfcommon/windows/export/scan_export_record.h"
#include "platform/delphi/datetime.h"
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/format.h"
#include "records/exam/siro_data.h"
#include "records/print/check_print.h"
#include "records/print/csv_text_field.h"

#include <QFileDevice>
#include <QIODevice>
#include <QRegularExpression>

#include <array>
#include <functional>
#include <span>
#include <vector>

namespace mfwindows {

namespace {

constexpr uint16_t kDartboardDevice = 256;
// With 61 segments on this device the last one is left out; 61 segments on another device are all
// written.
constexpr int kDartboardSegments = 61;
constexpr int kExportGroups = 21;
constexpr int kEnv1 = 12;
constexpr int kEnv2 = 13;
constexpr int kMinDigits = 3;
constexpr int kMaxDigits = 7;
const QByteArray kLineEnd = QByteArrayLiteral("\r\n");

// Wave value types: N1 and P1 peak times, N1 and P1 amplitudes, in the order of the columns.
constexpr std::array<int, 4> kWaveColumns{10, 1, 11, 2};
// The kind columns: P1 and N1 amplitude, DFT 1H amplitude, scalar product.
constexpr std::array<int, 4> kKindColumns{0, 1, 7, 6};

// Keeps a multi-line note within one row: "a", line feed, "b" gives "a", and a text starting with
// a line break gives an empty cell.
QString FirstLine(const QString &Text)
{
    const qsizetype end = Text.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    return end < 0 ? Text : Text.left(end);
}

// A single as the original runtime wrote it: widened to double, 15 significant digits.
QString GeneralFloat(float Value)
{
    // Widening shows the rounding of the single: 0.1 comes out as 0.100000001490116.
    return FloatToStr(double(Value));
}

// Returns a whole cell including its separator. Text adds the separator itself, so only the other
// branches append Sep.
QString DeviceCell(uint16_t Device, const QString &Sep, const std::function<QString(const QString &)> &Text)
{
    if (Device < 16) return Text(QStringLiteral("CRT Monitor"));
    switch (Device) {
    case 16: return QStringLiteral("SLO Rodenstock") + Sep;
    case 32: return QStringLiteral("HRA Heidelberg") + Sep;
    case 64: return QStringLiteral("LED Ganzfeld") + Sep;
    default: break;
    }
    // Reached for 16 and up. Device 17 has a low bit set and gives "Monitor"; 48 and 256 have none
    // and give an empty cell.
    if (Device & 0x0F) return QStringLiteral("Monitor") + Sep;
    return Sep;
}

} // namespace

QChar ExportSeparator(QChar DecimalSign)
{
    return DecimalSign == QLatin1Char(',') ? QLatin1Char(';') : QLatin1Char(',');
}

int ExportedSegmentCount(int SegmentCount, uint16_t StimDevice)
{
    return SegmentCount == kDartboardSegments && StimDevice == kDartboardDevice ? 60 : SegmentCount;
}

// Subtracting the number before each range makes the names count from 1: group 9 is "Quadrant 2",
// group 14 is "Group 1".
QString ExportGroupName(int Group)
{
    if (Group == 1) return QStringLiteral("Sum");
    if (Group >= 2 && Group <= 7) return QStringLiteral("Ring %1").arg(Group - 1);
    if (Group >= 8 && Group <= 11) return QStringLiteral("Quadrant %1").arg(Group - 7);
    if (Group == kEnv1) return QStringLiteral("env1");
    if (Group == kEnv2) return QStringLiteral("env2");
    if (Group >= 14 && Group <= kExportGroups) return QStringLiteral("Group %1").arg(Group - 13);
    return QString();
}

int ExportDigits(int Stored)
{
    return Stored < kMinDigits || Stored > kMaxDigits ? kMinDigits : Stored;
}

TScanCsvWriter::TScanCsvWriter(TScanExportRecord &Record, const TScanCsvOptions &Options)
    : FRecord(Record), FOptions(Options)
{
    // Checked here too, so Value works with 3 to 7 digits whatever the caller passed.
    FOptions.Digits = ExportDigits(FOptions.Digits);
}

void TScanCsvWriter::Write(QIODevice &Out, int ChannelIndex, int SourceIndex)
{
    const int kind = FRecord.GetAnalyseKind();
    const int source = FRecord.GetDataSource();
    // Runs on both ways out of Write, since WriteFile leaves the record on another kind and
    // possibly another source.
    const auto restore = [&] {
        FRecord.SelectDataSource(source);
        FRecord.SetAnalyseKind(kind);
    };
    try {
        WriteFile(Out, ChannelIndex, SourceIndex);
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

void TScanCsvWriter::WriteFile(QIODevice &Out, int ChannelIndex, int SourceIndex)
{
    const TExportRecording rec = FRecord.Recording();
    // An index outside the list yields a default entry instead of an invalid access.
    const TExportChannel entry = rec.Channels.value(ChannelIndex);
    // The channel's own number, which counts from 1 and need not equal ChannelIndex plus 1. The
    // record's result calls take this number.
    const int c = entry.Channel;
    // Must precede the reads of results and curves below, which carry no source argument and
    // follow the selected one.
    FRecord.SelectDataSource(SourceIndex);
    Progress(0);
    const QString sep(FOptions.Separator);
    const TSIROdata &exam = FRecord.Examination();
    const TPatient &patient = exam.Patient;
    // This count bounds the segment rows, the member mask and the curve columns, and is also
    // printed as the resolution.
    const int n = ExportedSegmentCount(rec.SegmentCount, rec.StimDevice);
    const auto text = [this](const QString &Value) { return Text(Value); };

    // The patient.
    QString line;
    for (const char *h : {"Name", "First Name", "Date of Birth", "Sex", "ID", "Insurance", "Exam. Res.", "CSV Version"})
        line += Heading(QString::fromLatin1(h));
    Line(Out, line + Heading(FOptions.Copyright) + sep);
    // Anything but M or F, including an empty value, leaves the cell empty.
    const QString sex = patient.Sex.trimmed();
    const QString sexCell = sex == QLatin1String("M")   ? Text(QStringLiteral("Male"))
                            : sex == QLatin1String("F") ? Text(QStringLiteral("Female"))
                                                        : sep;
    // A birth date that was never entered is no date.
    const QString birth = patient.BDate > 1 ? DateToStr(patient.BDate) : QString();
    // Cells stand in the order of the headings, so "201" falls under "CSV Version". A cell added
    // here needs its heading in the same place.
    Line(Out, QStringLiteral("Patient") + sep + Text(patient.Name) + Text(patient.CName) + Text(birth) + sexCell +
                  Text(patient.PatKey) + Text(patient.Assurance) + Text(FirstLine(patient.Notice)) +
                  QStringLiteral("201") + sep + QStringLiteral("Version ") + FOptions.Version);
    Line(Out, QString());
    Status(QStringLiteral("Export test info"));

    // The examination.
    line.clear();
    for (const char *h : {"Date", "Time", "Operator", "Clinic", "Result", "Comment"})
        line += Heading(QString::fromLatin1(h));
    Line(Out, line);
    Line(Out, QStringLiteral("Examination") + sep + Text(DateToStr(exam.CreationDate)) +
                  Text(TimeToStr(exam.CreationDate)) + Text(exam.Operator) + Text(exam.Clinic) +
                  Text(FirstLine(exam.Diagnosis)) + Text(FirstLine(exam.Comment)));
    Line(Out, QString());
    Status(QStringLiteral("Export stimulation info"));

    // The stimulation.
    line.clear();
    for (const char *h :
         {"Device", "Mode", "Resolution", "Distortion", "View Angle [deg]", "Frame Freq [Hz]", "Frames per MStep"})
        line += Heading(QString::fromLatin1(h));
    Line(Out, line);
    Line(Out, QStringLiteral("Stimulation") + sep + DeviceCell(rec.StimDevice, sep, text) + Text(rec.ModeName) +
                  Text(IntToStr(n)) + Text(GeneralFloat(rec.Distortion)) +
                  Text(FloatToStrF(double(rec.ViewAngle), TFloatFormat::ffFixed, 15, 1)) +
                  Text(GeneralFloat(rec.SyncFreq)) + Text(IntToStr(rec.FramesPerMStep)));
    Line(Out, QString());
    Status(QStringLiteral("Export derivation info"));

    // The derivation, with the amplifier settings of the exported channel.
    line.clear();
    for (const char *h :
         {"Channel", "Sample Freq [Hz]", "Curve Length [s]", "Averages", "Artifact Level [%]", "Artifact Count",
          "Electrodes Type", "Amplifier Range [V]", "Low-cut [Hz]", "High-cut [Hz]", "Mains Freq [Hz]"})
        line += Heading(QString::fromLatin1(h));
    Line(Out, line);
    const double period = rec.SamplePeriod;
    // A channel number outside the amplifier table gets default settings, which keeps the index c
    // - 1 within the array.
    const TExportAmplifier amp =
        c >= 1 && c <= int(rec.Amplifiers.size()) ? rec.Amplifiers[size_t(c - 1)] : TExportAmplifier{};
    // A count of -1 gives an empty cell, while 0 is a real count and is printed.
    const QString artifacts = rec.ArtifactCount == -1 ? sep : Text(IntToStr(rec.ArtifactCount));
    // The frequency is the rounded inverse of the sample period, and the length is points times
    // period: 0.001 s and 200 points give 1000 Hz and 0.2 s. A period of 0 or less prints 0 Hz and
    // avoids the division.
    Line(Out, QStringLiteral("Derivation") + sep + Text(entry.Name) +
                  Text(IntToStr(period > 0 ? Round(1 / period) : 0)) + Text(FloatToStr(double(rec.PlotLen) * period)) +
                  Text(IntToStr(rec.ValidTakes)) + Text(IntToStr(rec.ArtifactLvl)) + artifacts +
                  Text(FOptions.ElectrodeType) + Text(GeneralFloat(amp.VMax)) + Text(GeneralFloat(amp.FLow)) +
                  Text(GeneralFloat(amp.FHigh)) + Text(GeneralFloat(rec.MainsFreq)));
    Line(Out, QString());
    Status(QStringLiteral("Export analysis info"));

    // The analysis.
    line.clear();
    for (const char *h : {"Type", "Smooth Count", "Filter Mains", "Filter 1st Harmonic", "Inversion"})
        line += Heading(QString::fromLatin1(h));
    Line(Out, line);
    Line(Out, QStringLiteral("Analysis") + sep + Text(FRecord.GetDataSources().value(SourceIndex)) +
                  Text(QStringLiteral("?")) + Text(QStringLiteral("?")) + Text(QStringLiteral("?")) +
                  Text(QStringLiteral("?")));
    Line(Out, QString());
    Status(QStringLiteral("Export analysis values"));

    // The kind columns, in display units.
    const bool normalised = FRecord.GetNormalized();
    const auto factor = [this, normalised](int Kind) { return FRecord.KindFactor(Kind, normalised); };
    const QList<TExportGroup> table = FRecord.ExportGroups();
    const size_t groupCount = size_t(table.size());
    // The outer index is the position in kKindColumns. Inside, group columns follow the row of the
    // group table and segment columns hold segment s at s - 1.
    std::array<std::vector<double>, 4> groupColumns, segmentColumns;
    for (size_t k = 0; k < kKindColumns.size(); ++k) {
        groupColumns[k].assign(groupCount, 0.0);
        segmentColumns[k].assign(size_t(n), 0.0);
    }
    // GetGroupResult takes no kind, so the record must already be switched to the kind whose
    // factor is passed here.
    const auto readGroups = [&](size_t Column, int Kind) {
        for (size_t i = 0; i < groupCount; ++i)
            groupColumns[Column][i] = double(FRecord.GetGroupResult(c, table[qsizetype(i)].Group)) * factor(Kind);
    };
    // Needs the record set to kKindColumns[Column] beforehand; otherwise values of one kind would
    // be scaled and headed as another.
    const auto readKind = [&](size_t Column) {
        const int kind = kKindColumns[Column];
        readGroups(Column, kind);
        for (int s = 1; s <= n; ++s)
            segmentColumns[Column][size_t(s - 1)] = double(FRecord.GetCombResult(c, s)) * factor(kind);
    };

    // Kind 0 has to be selected for the group results and for the normal means and deviations read
    // before the switch to kind 4.
    FRecord.SwitchAnalysis(c, 0);
    readGroups(0, 0);
    for (int s = 1; s <= n; ++s) {
        // Divided by the area as the record's own factor divides: only for normalised output
        // and an area above 0.
        const float area = FRecord.GetCombValue(c, s);
        const double divisor = normalised && area > 0 ? double(area) : 1.0;
        // The segments of this column come from wave value type 2, not from GetCombResult as in
        // readKind. Normalised, a wave value of 6 over an area of 2 gives 3 before the factor.
        segmentColumns[0][size_t(s - 1)] = double(FRecord.GetCombWaveValue(c, s, 2)) / divisor * factor(0);
    }
    const bool zScores = FRecord.ZScoresWanted();
    // Per segment: Z LatP1, Z AmplP1, Mean LatP1, Mean AmplP1, SDev LatP1, SDev AmplP1.
    std::vector<std::array<double, 6>> z(size_t(zScores ? n : 0));
    if (zScores)
        for (int s = 1; s <= n; ++s) {
            std::array<double, 6> &v = z[size_t(s - 1)];
            v[3] = FRecord.NormalMean(s);
            v[5] = FRecord.NormalSDev(s);
            // Value and mean are both in display units here: 30 against a mean of 25 and a
            // deviation of 2.5 gives 2. A deviation of 0 gives a score of 0 instead of a division
            // by zero.
            v[1] = v[5] != 0 ? (segmentColumns[0][size_t(s - 1)] - v[3]) / v[5] : 0.0;
        }
    // The normals follow the selected kind, so the latency half of each score needs this second
    // pass.
    FRecord.SwitchAnalysis(c, 4);
    if (zScores)
        for (int s = 1; s <= n; ++s) {
            std::array<double, 6> &v = z[size_t(s - 1)];
            // Dividing by the factor takes the normals from display units back to seconds, the
            // unit of the peak time they are compared with. With a factor of 1000, a mean of 45
            // becomes 0.045.
            v[2] = FRecord.NormalMean(s) / factor(4);
            v[4] = FRecord.NormalSDev(s) / factor(4);
            const double peakTime = FRecord.GetCombWaveValue(c, s, 11);
            v[0] = v[4] != 0 ? (peakTime - v[2]) / v[4] : 0.0;
        }
    Progress(10);
    FRecord.SetAnalyseKind(1);
    readKind(1);
    Progress(20);
    // The kinds are not read in column order: kind 6 fills column 3 and kind 7 fills column 2, as
    // kKindColumns places them.
    FRecord.SetAnalyseKind(6);
    readKind(3);
    Progress(30);
    FRecord.SetAnalyseKind(7);
    readKind(2);
    Progress(40);

    // The four names after the area head the entries of kWaveColumns in turn: kind 3 over type 10,
    // kind 1 over 1, kind 4 over 11 and kind 0 over 2. Heading puts its separator in front, the
    // titles added later put it behind, and the lone separator at the end joins the two styles.
    line = Heading(QStringLiteral("Area [deg^2]"));
    line += Heading(FRecord.KindName(3) + QStringLiteral(" [s]")) +
            Heading(FRecord.KindName(1) + QStringLiteral(" [V]")) +
            Heading(FRecord.KindName(4) + QStringLiteral(" [s]")) +
            Heading(FRecord.KindName(0) + QStringLiteral(" [V]")) + sep;
    for (int kind : kKindColumns)
        line += FRecord.KindName(kind) + QStringLiteral(" [") + FRecord.KindUnit(kind, normalised) +
                QStringLiteral("]") + sep;
    if (zScores)
        for (const char *h :
             {"Z-Score LatP1", "Z-Score AmplP1", "Mean LatP1", "Mean AmplP1", "SDev LatP1", "SDev AmplP1"})
            line += QString::fromLatin1(h) + sep;
    Line(Out, line + QStringLiteral("Members"));

    // With their members emptied, blanked groups count as value 0 below and drop out of both the
    // table and the sum curves.
    for (const TExportGroup &group : table)
        if (group.Blanked) FRecord.SetGroupCombs(c, group.Group, TCombSet());
    std::vector<size_t> groups; // the exported entries of the table
    for (size_t i = 0; i < groupCount; ++i) {
        const TExportGroup &group = table[qsizetype(i)];
        const int g = group.Group;
        const float value = group.Blanked ? 0.0f : FRecord.GetGroupValue(c, g);
        // Written as a negated comparison so that a NaN is skipped along with zero and negative
        // values.
        if (!(value > 0)) continue;
        groups.push_back(i);
        line = Text(group.Name) + Value(value);
        for (int type : kWaveColumns)
            line += Value(FRecord.GetGroupWaveValue(c, g, type));
        for (const std::vector<double> &column : groupColumns)
            line += Value(column[i]);
        // Z-scores exist per segment only; six empty cells keep the mask under "Members".
        if (zScores) line += sep.repeated(6);
        const TCombSet members = FRecord.GetGroupCombs(c, g);
        // One sign per exported segment, in order: members 1 and 3 of five segments give "+-+--".
        QString mask;
        for (int s = 1; s <= n; ++s)
            mask += members.Contains(s) ? QLatin1Char('+') : QLatin1Char('-');
        Line(Out, line + Text(mask));
    }
    // Unlike groups, segments are written even when their value is 0, so the row count is n.
    for (int s = 1; s <= n; ++s) {
        line = Text(QStringLiteral("Segment ") + IntToStr(s)) + Value(FRecord.GetCombValue(c, s));
        for (int type : kWaveColumns)
            line += Value(FRecord.GetCombWaveValue(c, s, type));
        for (const std::vector<double> &column : segmentColumns)
            line += Value(column[size_t(s - 1)]);
        if (zScores)
            for (double v : z[size_t(s - 1)])
                line += Value(v);
        Line(Out, line);
    }
    Line(Out, QString());

    // The curves.
    Status(QStringLiteral("Exporting curves..."));
    Progress(50);
    const int length = rec.PlotLen;
    // Points count from 1. Beyond the end of a shorter curve the sample is 0, so rows keep their
    // full number of cells up to PlotLen.
    const auto sample = [](const std::vector<float> &Curve, int Point) {
        return Point >= 1 && size_t(Point) <= Curve.size() ? double(Curve[size_t(Point - 1)]) : 0.0;
    };
    // The points are copied, so the rows below do not depend on earlier spans staying valid while
    // further curves are fetched.
    std::vector<std::vector<float>> curves;
    // Uses the entries kept for the table, so columns and the names in the heading line stay in
    // step.
    for (size_t i : groups) {
        const std::span<const float> curve = FRecord.GetGroupCurve(c, table[qsizetype(i)].Group);
        curves.emplace_back(curve.begin(), curve.end());
    }
    Line(Out, QStringLiteral("Sum Curves, Col: Group, Row: Curve Point [V]"));
    line = QStringLiteral("Point") + sep;
    for (size_t i : groups)
        line += Text(table[qsizetype(i)].Name);
    Line(Out, line);
    for (int p = 1; p <= length; ++p) {
        line = IntToStr(p) + sep;
        for (const std::vector<float> &curve : curves)
            line += Value(sample(curve, p));
        Line(Out, line);
    }
    curves.clear();
    for (int s = 1; s <= n; ++s) {
        const std::span<const float> curve = FRecord.GetCombCurve(c, s);
        curves.emplace_back(curve.begin(), curve.end());
    }
    Line(Out, QStringLiteral("Segment Curves, Col: Segment, Row: Curve Point [V]"));
    line = QStringLiteral("Point") + sep;
    for (int s = 1; s <= n; ++s)
        line += Text(QStringLiteral("S") + IntToStr(s));
    Line(Out, line);
    for (int p = 1; p <= length; ++p) {
        line = IntToStr(p) + sep;
        for (const std::vector<float> &curve : curves)
            line += Value(sample(curve, p));
        Line(Out, line);
        // Integer arithmetic over the second half of the bar: point 50 of 200 gives 62. The loop
        // body runs only for a length of at least 1, so the division has no zero case.
        Progress(50 + 50 * p / length);
    }
    Progress(100);
    Status(QString());
}

void TScanCsvWriter::Line(QIODevice &Out, const QString &Text)
{
    // The length compared below is that of the UTF-8 bytes, which can exceed the number of
    // characters.
    const QByteArray bytes = Text.toUtf8() + kLineEnd;
    if (Out.write(bytes) == bytes.size()) return;
    // Only file devices can supply a name and an error code; for another device the message has an
    // empty name and the code is 0.
    const auto *file = qobject_cast<const QFileDevice *>(&Out);
    throw EInOutError(TranslateFormat(QStringLiteral("Cannot write to file \"%s\": %s"),
                                      {file ? file->fileName() : QString(), Out.errorString()}),
                      file ? int(file->error()) : 0);
}

QString TScanCsvWriter::Text(const QString &Value) const
{
    return CsvTextField(Value, FOptions.Separator) + FOptions.Separator;
}

QString TScanCsvWriter::Value(double Number) const
{
    // Digits counts all significant digits and 2 is the least number of exponent digits: 0.00123
    // with 3 digits becomes 1.23E-03, with the decimal sign in force.
    return FloatToStrF(Number, TFloatFormat::ffExponent, FOptions.Digits, 2) + FOptions.Separator;
}

QString TScanCsvWriter::Heading(const QString &Title) const
{
    // The separator comes first, which leaves an empty cell above the row label, such as
    // "Patient", in the row below.
    return FOptions.Separator + Title;
}

void TScanCsvWriter::Status(const QString &Text)
{
    // The callbacks are optional; calling an empty std::function would throw.
    if (OnStatus) OnStatus(Text);
}

void TScanCsvWriter::Progress(int Percent)
{
    if (OnProgress) OnProgress(Percent);
}

} // namespace mfwindows
