#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

// What a test script makes this side do wrong on purpose: per command a fault of its reply,
// the fields of the alive reply, and frames sent unasked.
//
// One JSON object a line (blank lines and lines starting with "#" are skipped):
//   {"command": "C_START", "nth": 2, "fault": "late", "ms": 2100}     fault of the 2nd reply
//   {"command": 34, "every": true, "fault": "error", "byte": 3}      of every reply
//     faults: "silence", "late" (ms 0..60000), "badsum", "badlength", "error" (byte 0..255);
//     in the scan format "badlength" may give "length": 0 (the default) or 508, and "badsum"
//     changes nothing (no checksum)
//   {"alive": {"version": 1024, "flags": 1, "screencode": 3, "bytes": 5}}
//   {"timeshifts": 25} or {"timeshifts": [241 bytes]}   the scan format's 0x30 reply
//   {"send": "sbcinfo", "text": "hello", "at": 500}                  500 ms after the start
//   {"send": "ackerror", "byte": 2, "after": 3}                      after the 3rd command
//   {"send": "unknown", "code": 119, "data": [1, 2, 3], "at": 0}      with these data bytes
//     sends: "alive", "sbcinfo", "loop", "ackerror", "unknown" (code 0..255, default 0x77;
//     data 0..510 bytes, default two bytes "byte"), "class" (scan format: 12 bytes of
//     "text"); the scan format has no "loop"
struct TReplyRule
{
    enum class TFault { Silence, Late, BadChecksum, BadLength, ErrorByte };
    uint8_t Command = 0;
    int Nth = 0; // 0: every occurrence
    TFault Fault = TFault::Silence;
    int DelayMs = 0;
    uint8_t ErrorByte = 1;
    // The length field of a "badlength" reply: 0, or 508 in the scan format.
    int BadLength = 0;
};

struct TUnsolicitedFrame
{
    enum class TKind { Alive, SbcInfo, Loop, AckError, Unknown, Class };
    TKind Kind = TKind::Alive;
    int AtMs = -1;  // after the start, or
    int After = -1; // after the n-th command received
    QString Text;
    uint8_t Byte = 1;
    uint8_t Code = 0x77;
    std::optional<QByteArray> Data; // of an unknown frame
};

struct TAliveOverride
{
    std::optional<uint16_t> Version;
    std::optional<uint16_t> DevFlags;
    std::optional<uint8_t> ScreenCode;
    std::optional<int> ByteCount;
};

struct TTestScript
{
    QList<TReplyRule> Rules;
    TAliveOverride Alive;
    QList<TUnsolicitedFrame> Sends;
    // The scan format's time shifts, one byte per segment; all 0 unless given.
    std::optional<QByteArray> TimeShifts;

    // The rule for the Occurrence-th (from 1) command of that code; the first that matches.
    const TReplyRule *RuleFor(uint8_t Command, int Occurrence) const;
};

constexpr int ScriptMaxDelayMs = 60000;

// False with "line N: reason" in Error when a line is not a valid rule.
[[nodiscard]] bool ParseTestScript(const QByteArray &Text, TTestScript &Script, QString &Error);
// False with the reason in Error when the script asks for what the format (the scan format
// or another) has not; the sync format's multifocal role has the scan format's frames, but not
// its long bad length.
[[nodiscard]] bool ScriptFitsFormat(const TTestScript &Script, bool Scan, QString &Error, bool Multifocal = false);
// The command code of a name ("C_START") or number; -1 when neither.
int CommandCodeOf(const QString &Name);
