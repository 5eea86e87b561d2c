/*
 * Turns the text of a test script, one JSON object a line, into a TTestScript and checks that
 * script against the frame format in use. ParseTestScript picks a parser by the key a line holds;
 * the parsers share the helpers that read whole numbers, bytes and command codes, and all of them
 * report bad input by throwing TScriptError. ParseTestScript catches it and puts the line number
 * in front, so its callers see a bool and a text. Lines are parsed without knowing the format,
 * which is why ScriptFitsFormat is a separate check on the parsed script. RuleFor then looks up
 * the fault for one received command.
 */
#include "apps/Lorvex/test_script.h"

#include "devices/stimpc/as_frame.h"
#include "devices/stimpc/stim_commands.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace {
// A reason for the error text; thrown inside the parser only.
struct TScriptError
{
    QString Reason;
};

// Reads a whole number within Low..High, both ends allowed. JSON numbers are doubles, so the value
// is cut to qint64 and compared with itself: 2 passes, 2.5 becomes 2 and is refused. A missing key
// or another type already fails isDouble, so the huge fallback is never converted.
int IntIn(const QJsonObject &Object, const QString &Key, int Low, int High)
{
    const QJsonValue value = Object.value(Key);
    const double number = value.toDouble(-1e300);
    if (!value.isDouble() || number != double(qint64(number)))
        throw TScriptError{QStringLiteral("\"%1\" must be a whole number").arg(Key)};
    if (number < Low || number > High)
        throw TScriptError{
            QStringLiteral("\"%1\" is %2, outside %3..%4").arg(Key).arg(qint64(number)).arg(Low).arg(High)};
    return int(number);
}

// A string goes through CommandCodeOf, so "C_START", "34" and "0x22" are all accepted; anything
// else goes to IntIn, which also refuses a missing key. Both ways end in 0..255, so the cast to
// uint8_t loses nothing.
uint8_t CommandIn(const QJsonObject &Object, const QString &Key)
{
    const QJsonValue value = Object.value(Key);
    if (value.isString()) {
        const int code = CommandCodeOf(value.toString());
        if (code < 0) throw TScriptError{QStringLiteral("unknown command \"%1\"").arg(value.toString())};
        return uint8_t(code);
    }
    return uint8_t(IntIn(Object, Key, 0, 255));
}

// The data bytes of a frame: whole numbers 0..255, as many as either format can carry.
QByteArray BytesIn(const QJsonObject &Object, const QString &Key)
{
    const QJsonValue value = Object.value(Key);
    if (!value.isArray()) throw TScriptError{QStringLiteral("\"%1\" must be a list of bytes").arg(Key)};
    const QJsonArray list = value.toArray();
    // Checked before the items, so an overlong list is reported as such even if it holds bad items
    // too. An empty list passes and gives no bytes.
    if (list.size() > ASPeerMaxSendData)
        throw TScriptError{QStringLiteral("\"%1\" has more than %2 bytes").arg(Key).arg(ASPeerMaxSendData)};
    QByteArray bytes;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const double number = list.at(i).toDouble(-1);
        // Items count from 1 in the error text: in [1, 2, 300] the refused one is item 3.
        if (!list.at(i).isDouble() || number != double(qint64(number)) || number < 0 || number > 255)
            throw TScriptError{QStringLiteral("\"%1\" item %2 is not a byte 0..255").arg(Key).arg(i + 1)};
        bytes.append(char(uint8_t(number)));
    }
    return bytes;
}

// Refuses a misspelt key, which would otherwise be ignored and leave a default in force without a
// word.
void CheckKeys(const QJsonObject &Object, const QStringList &Known)
{
    for (const QString &key : Object.keys())
        if (!Known.contains(key)) throw TScriptError{QStringLiteral("unknown key \"%1\"").arg(key)};
}

// Builds one rule from a "command" line. What the line leaves out keeps the default of TReplyRule,
// so "error" without "byte" answers 1 and "badlength" without "length" writes 0.
TReplyRule ParseRule(const QJsonObject &Object)
{
    CheckKeys(Object, {"command", "nth", "every", "fault", "ms", "byte", "length"});
    TReplyRule rule;
    rule.Command = CommandIn(Object, QStringLiteral("command"));
    const bool every = Object.value(QStringLiteral("every")).toBool(false);
    // Equal means both or neither were given, and both cases are refused. "nth" with "every":
    // false passes, since that is the same as leaving "every" out.
    if (Object.contains(QStringLiteral("nth")) == every)
        throw TScriptError{QStringLiteral("give either \"nth\" or \"every\": true")};
    // Counting starts at 1 because an Nth of 0, left in place for "every", matches all occurrences
    // in RuleFor.
    if (!every) rule.Nth = IntIn(Object, QStringLiteral("nth"), 1, 1000000);
    const QString fault = Object.value(QStringLiteral("fault")).toString();
    if (fault == QLatin1String("silence")) {
        rule.Fault = TReplyRule::TFault::Silence;
    } else if (fault == QLatin1String("late")) {
        rule.Fault = TReplyRule::TFault::Late;
        // "ms" must be there for a late reply; with another fault the key is accepted but not
        // read.
        rule.DelayMs = IntIn(Object, QStringLiteral("ms"), 0, ScriptMaxDelayMs);
    } else if (fault == QLatin1String("badsum")) {
        rule.Fault = TReplyRule::TFault::BadChecksum;
    } else if (fault == QLatin1String("badlength")) {
        rule.Fault = TReplyRule::TFault::BadLength;
        if (Object.contains(QStringLiteral("length"))) {
            rule.BadLength = IntIn(Object, QStringLiteral("length"), 0, 508);
            // IntIn has only bounded the value; 1..507 are still refused here.
            if (rule.BadLength != 0 && rule.BadLength != 508)
                throw TScriptError{QStringLiteral("\"length\" must be 0 or 508")};
        }
    } else if (fault == QLatin1String("error")) {
        rule.Fault = TReplyRule::TFault::ErrorByte;
        if (Object.contains(QStringLiteral("byte")))
            rule.ErrorByte = uint8_t(IntIn(Object, QStringLiteral("byte"), 0, 255));
    } else {
        throw TScriptError{QStringLiteral("unknown fault \"%1\"").arg(fault)};
    }
    return rule;
}

// Fields not given stay empty instead of 0, so ParseTestScript can tell "flags": 0 from no "flags"
// at all when it merges several "alive" lines.
TAliveOverride ParseAlive(const QJsonValue &Value)
{
    if (!Value.isObject()) throw TScriptError{QStringLiteral("\"alive\" must be an object")};
    const QJsonObject object = Value.toObject();
    CheckKeys(object, {"version", "flags", "screencode", "bytes"});
    TAliveOverride alive;
    if (object.contains(QStringLiteral("version")))
        alive.Version = uint16_t(IntIn(object, QStringLiteral("version"), 0, 0xFFFF));
    if (object.contains(QStringLiteral("flags")))
        alive.DevFlags = uint16_t(IntIn(object, QStringLiteral("flags"), 0, 0xFFFF));
    if (object.contains(QStringLiteral("screencode")))
        alive.ScreenCode = uint8_t(IntIn(object, QStringLiteral("screencode"), 0, 255));
    if (object.contains(QStringLiteral("bytes"))) alive.ByteCount = IntIn(object, QStringLiteral("bytes"), 0, 7);
    return alive;
}

TUnsolicitedFrame ParseSend(const QJsonObject &Object)
{
    CheckKeys(Object, {"send", "at", "after", "text", "byte", "code", "data"});
    TUnsolicitedFrame frame;
    const QString kind = Object.value(QStringLiteral("send")).toString();
    if (kind == QLatin1String("alive"))
        frame.Kind = TUnsolicitedFrame::TKind::Alive;
    else if (kind == QLatin1String("sbcinfo"))
        frame.Kind = TUnsolicitedFrame::TKind::SbcInfo;
    else if (kind == QLatin1String("loop"))
        frame.Kind = TUnsolicitedFrame::TKind::Loop;
    else if (kind == QLatin1String("ackerror"))
        frame.Kind = TUnsolicitedFrame::TKind::AckError;
    else if (kind == QLatin1String("unknown"))
        frame.Kind = TUnsolicitedFrame::TKind::Unknown;
    else if (kind == QLatin1String("class"))
        frame.Kind = TUnsolicitedFrame::TKind::Class;
    else
        throw TScriptError{QStringLiteral("unknown frame \"%1\"").arg(kind)};
    // One of the two must be given, not both. The field of the other stays -1, which neither range
    // allows, so it marks the trigger as unused.
    if (Object.contains(QStringLiteral("at")) == Object.contains(QStringLiteral("after")))
        throw TScriptError{QStringLiteral("give either \"at\" or \"after\"")};
    if (Object.contains(QStringLiteral("at")))
        frame.AtMs = IntIn(Object, QStringLiteral("at"), 0, ScriptMaxDelayMs);
    else
        frame.After = IntIn(Object, QStringLiteral("after"), 1, 1000000);
    frame.Text = Object.value(QStringLiteral("text")).toString();
    // The program reads at most 127 characters of an info text.
    if (frame.Text.toLatin1().size() > 127)
        throw TScriptError{QStringLiteral("\"text\" is longer than 127 characters")};
    // Comes after the general limit of 127, so a class text of 200 characters gets the general
    // message and one of 13 gets this one.
    if (frame.Kind == TUnsolicitedFrame::TKind::Class && frame.Text.toLatin1().size() > 12)
        throw TScriptError{QStringLiteral("a class \"text\" has at most 12 characters")};
    if (Object.contains(QStringLiteral("byte"))) frame.Byte = uint8_t(IntIn(Object, QStringLiteral("byte"), 0, 255));
    if (Object.contains(QStringLiteral("code"))) frame.Code = CommandIn(Object, QStringLiteral("code"));
    if (Object.contains(QStringLiteral("data"))) {
        if (frame.Kind != TUnsolicitedFrame::TKind::Unknown)
            throw TScriptError{QStringLiteral("\"data\" belongs to an \"unknown\" frame only")};
        frame.Data = BytesIn(Object, QStringLiteral("data"));
    }
    return frame;
}
// One time shift for every segment, or a list of all 241.
QByteArray TimeShiftsIn(const QJsonObject &Object)
{
    constexpr int kSegments = 241;
    const QJsonValue value = Object.value(QStringLiteral("timeshifts"));
    // A single number is repeated: 25 gives 241 bytes of 25. A list with one item does not count
    // as that and fails the size check below.
    if (value.isDouble()) return QByteArray(kSegments, char(IntIn(Object, QStringLiteral("timeshifts"), 0, 255)));
    const QByteArray bytes = BytesIn(Object, QStringLiteral("timeshifts"));
    if (bytes.size() != kSegments)
        throw TScriptError{
            QStringLiteral("\"timeshifts\" needs one byte or %1, not %2").arg(kSegments).arg(bytes.size())};
    return bytes;
}
} // namespace

// Stops at the first mismatch and leaves Error untouched when the script fits. Sends are checked
// first, then rules, then time shifts.
bool ScriptFitsFormat(const TTestScript &Script, bool Scan, QString &Error, bool Multifocal)
{
    // The scan format implies the multifocal frames, but not the other way round. With Scan false
    // and Multifocal true, "class" and "timeshifts" pass while "loop" and a bad length of 508 are
    // refused.
    const bool multifocal = Scan || Multifocal;
    for (const TUnsolicitedFrame &frame : Script.Sends) {
        if (multifocal && frame.Kind == TUnsolicitedFrame::TKind::Loop) {
            Error = Scan ? QStringLiteral("the scan format has no \"loop\" frame")
                         : QStringLiteral("the multifocal role has no \"loop\" frame");
            return false;
        }
        if (!multifocal && frame.Kind == TUnsolicitedFrame::TKind::Class) {
            Error = QStringLiteral("a \"class\" frame needs --format scan");
            return false;
        }
    }
    for (const TReplyRule &rule : Script.Rules)
        if (!Scan && rule.BadLength != 0) {
            Error = QStringLiteral("a bad length of 508 needs --format scan");
            return false;
        }
    if (!multifocal && Script.TimeShifts) {
        Error = QStringLiteral("\"timeshifts\" needs --format scan");
        return false;
    }
    return true;
}

int CommandCodeOf(const QString &Name)
{
    bool number = false;
    // Base 0 lets the prefix choose: "34", "0x22" and "042" all give 34. A number outside 0..255
    // gives -1 at once and is not tried as a name.
    const int value = Name.toInt(&number, 0);
    if (number) return value >= 0 && value <= 255 ? value : -1;
    for (int code = 0; code < 256; ++code) {
        // There is no table from name to code, so all 256 codes are asked for their name. The
        // first three characters are cut off and the padding trimmed before comparing. C_UNKNOWN
        // is skipped, as it stands for no particular command and would otherwise match the first
        // code that has no name.
        const QString name = StimCmdName(uint8_t(code)).mid(3).trimmed();
        if (name != QLatin1String("C_UNKNOWN") && name.compare(Name.trimmed(), Qt::CaseInsensitive) == 0) return code;
    }
    return -1;
}

// Order in the script decides. With "nth": 2 before "every" for one command, the 2nd reply gets
// the first rule and the others the second; the other way round the "nth" rule is never reached.
// The pointer leads into Rules and holds until that list changes.
const TReplyRule *TTestScript::RuleFor(uint8_t Command, int Occurrence) const
{
    for (const TReplyRule &rule : Rules)
        if (rule.Command == Command && (rule.Nth == 0 || rule.Nth == Occurrence)) return &rule;
    return nullptr;
}

// Fills a local script and hands it over at the end, so a bad line leaves the caller's Script as
// it was. A text of blank and comment lines gives a valid, empty script.
bool ParseTestScript(const QByteArray &Text, TTestScript &Script, QString &Error)
{
    TTestScript script;
    const QList<QByteArray> lines = Text.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Trimming also removes the carriage return of a text with CRLF line ends.
        const QByteArray line = lines.at(i).trimmed();
        if (line.isEmpty() || line.startsWith('#')) continue;
        try {
            QJsonParseError parseError;
            const QJsonDocument document = QJsonDocument::fromJson(line, &parseError);
            if (parseError.error != QJsonParseError::NoError) throw TScriptError{parseError.errorString()};
            if (!document.isObject()) throw TScriptError{QStringLiteral("not a JSON object")};
            const QJsonObject object = document.object();
            // The first key found picks the parser, and its CheckKeys then refuses keys of another
            // kind: a line with both "command" and "send" fails on "send".
            if (object.contains(QStringLiteral("command"))) {
                script.Rules << ParseRule(object);
            } else if (object.contains(QStringLiteral("alive"))) {
                CheckKeys(object, {"alive"});
                const TAliveOverride alive = ParseAlive(object.value(QStringLiteral("alive")));
                // Several "alive" lines add up, a later one replacing just the fields it names:
                // version 1040 on one line and flags 0 on the next keep both. The test asks
                // whether a value is present, so 0 counts.
                if (alive.Version) script.Alive.Version = alive.Version;
                if (alive.DevFlags) script.Alive.DevFlags = alive.DevFlags;
                if (alive.ScreenCode) script.Alive.ScreenCode = alive.ScreenCode;
                if (alive.ByteCount) script.Alive.ByteCount = alive.ByteCount;
            } else if (object.contains(QStringLiteral("send"))) {
                script.Sends << ParseSend(object);
            } else if (object.contains(QStringLiteral("timeshifts"))) {
                CheckKeys(object, {"timeshifts"});
                script.TimeShifts = TimeShiftsIn(object);
            } else {
                throw TScriptError{QStringLiteral("needs \"command\", \"alive\" or \"send\"")};
            }
        } catch (const TScriptError &e) {
            // Skipped lines count as well, so the number is the one an editor shows.
            Error = QStringLiteral("line %1: %2").arg(i + 1).arg(e.Reason);
            return false;
        }
    }
    Script = script;
    return true;
}
