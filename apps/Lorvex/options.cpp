/*
 * Turns the command line into a checked TLorvexOptions. ParseLorvexOptions walks the arguments
 * once, checks values with NumberIn and LorvexPortPath, then tests the combinations that only the
 * whole line can show. It fills a local copy and hands it over at the end, so on failure the
 * caller's options stay as they were and Error holds the message. What depends on the machine,
 * such as the number of screens or whether a file opens, is left to main.
 */
#include "apps/Lorvex/options.h"

#include <QRegularExpression>

namespace {
// Both limits are allowed. Base 0 lets the prefix choose the number system: 0x3204 is 12804, and a
// leading zero means octal, so 010 is 8. Value is written even when the result is false, so use it
// only after true.
bool NumberIn(const QString &Text, qint64 Low, qint64 High, qint64 &Value)
{
    bool ok = false;
    Value = Text.toLongLong(&ok, 0);
    return ok && Value >= Low && Value <= High;
}
} // namespace

// The defaults and ranges in this text are typed by hand. A change to an option in
// ParseLorvexOptions has to be repeated here.
QString LorvexHelpText()
{
    return QStringLiteral("Usage: Lorvex (--port NAME | --pty LINK) [options]\n"
                          "The stimulation computer: answers the recording program on a serial line and shows the\n"
                          "stimulus on a screen.\n\n"
                          "  --port NAME        serial device: COMn is /dev/ttyS(n-1), a path is used as it stands\n"
                          "  --pty LINK         make a pseudo-terminal and point the symbolic link LINK at it;\n"
                          "                     prints \"ready\" once LINK exists\n"
                          "  --baud N           baud rate (57600)\n"
                          "  --format F         sync, old, scan or auto (auto: locks on the first sync frame or old\n"
                          "                     reset; scan, the multifocal programs' format, only by name)\n"
                          "  --screen N         full screen on screen N\n"
                          "  --windowed         a normal window (F11 toggles full screen)\n"
                          "  --test SCRIPT      faults and unasked frames from SCRIPT, one JSON object a line;\n"
                          "                     headless unless --screen is given\n"
                          "  --transcript FILE  one line per frame in or out\n"
                          "  --trigger rts|dtr  pulse that line 1 ms per stimulus (real ports only)\n"
                          "  --multifocal       the multifocal programs' commands in the sync format as well\n"
                          "  --timeshift N      the time shift of every segment in the multifocal programs' 0x30\n"
                          "                     reply, hundredths of a frame (100; the perimetry program: 1)\n"
                          "  --version V, --devflags F, --screencode C, --framehz HZ   fields of the alive reply\n"
                          "                     (multifocal role: version 0x3204, device flags 0x000F)\n\n"
                          "No trigger line joins the stimulus screen and the A/D unit by itself: wire the --trigger\n"
                          "line to the trigger input. With A/D kind 0 the simulated blocks are unrelated to the\n"
                          "picture.\n");
}

// Gives an empty string for a name that is neither a path nor COMn; the caller takes that as the
// error.
QString LorvexPortPath(const QString &Name)
{
    const QString name = Name.trimmed();
    if (name.startsWith(QLatin1Char('/'))) return name;
    // Static, so that the pattern is compiled once. It is anchored at both ends, so COM1x does not
    // match, while com3 does.
    static const QRegularExpression com(QStringLiteral("^COM([0-9]+)$"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = com.match(name);
    if (!match.hasMatch()) return {};
    // Windows counts ports from 1 and Linux from 0: COM1 becomes /dev/ttyS0 and COM3 /dev/ttyS2.
    // COM0 is refused, and so is a number too large for int, because toInt then returns 0.
    const int n = match.captured(1).toInt();
    return n >= 1 ? QStringLiteral("/dev/ttyS") + QString::number(n - 1) : QString();
}

// An option given twice keeps its last value. --help does not end the walk, so a mistake elsewhere
// on the line is still reported.
bool ParseLorvexOptions(const QStringList &Arguments, TLorvexOptions &Options, QString &Error)
{
    TLorvexOptions options;
    // Argument 0 is the program's own name.
    for (qsizetype i = 1; i < Arguments.size(); ++i) {
        const QString option = Arguments.at(i);
        if (option == QLatin1String("--help") || option == QLatin1String("-h")) {
            options.Help = true;
            continue;
        }
        if (option == QLatin1String("--windowed")) {
            options.Windowed = true;
            continue;
        }
        if (option == QLatin1String("--multifocal")) {
            options.Multifocal = true;
            continue;
        }
        // Options without a value are dealt with above, and a new one belongs there too. From here
        // on the next argument is taken as the value whatever it looks like: "--test --windowed"
        // names a script called --windowed.
        if (i + 1 >= Arguments.size()) {
            Error = QStringLiteral("%1 needs a value").arg(option);
            return false;
        }
        const QString value = Arguments.at(++i);
        qint64 number = 0;
        // Returns false so that a branch can report and leave in one statement: "--baud 10" gives
        // "--baud 10: not a baud rate". All three texts are filled in by one call, so a % sign in
        // the value is not mistaken for a place marker.
        const auto bad = [&](const QString &what) {
            Error = QStringLiteral("%1 %2: %3").arg(option, value, what);
            return false;
        };
        if (option == QLatin1String("--port")) {
            options.Port = LorvexPortPath(value);
            if (options.Port.isEmpty()) return bad(QStringLiteral("not COMn nor a device path"));
        } else if (option == QLatin1String("--pty")) {
            // Any text is taken here; whether the link can be made shows when main creates the
            // pseudo-terminal.
            options.PtyLink = value;
        } else if (option == QLatin1String("--baud")) {
            // The range keeps the number well inside uint32_t, so the cast loses nothing.
            if (!NumberIn(value, 50, 4000000, number)) return bad(QStringLiteral("not a baud rate"));
            options.Baud = uint32_t(number);
        } else if (option == QLatin1String("--format")) {
            if (value == QLatin1String("sync"))
                options.Format = TLinkFormat::Sync;
            else if (value == QLatin1String("old"))
                options.Format = TLinkFormat::Old;
            else if (value == QLatin1String("auto"))
                options.Format = TLinkFormat::Auto;
            else if (value == QLatin1String("scan"))
                options.Format = TLinkFormat::Scan;
            else
                return bad(QStringLiteral("sync, old, scan or auto"));
        } else if (option == QLatin1String("--screen")) {
            // Only a rough limit; main compares the number with the screens that are really there.
            if (!NumberIn(value, 0, 63, number)) return bad(QStringLiteral("not a screen number"));
            options.Screen = int(number);
        } else if (option == QLatin1String("--test")) {
            options.TestScript = value;
        } else if (option == QLatin1String("--transcript")) {
            options.Transcript = value;
        } else if (option == QLatin1String("--trigger")) {
            if (value == QLatin1String("rts"))
                options.Trigger = TTriggerLine::Rts;
            else if (value == QLatin1String("dtr"))
                options.Trigger = TTriggerLine::Dtr;
            else
                return bad(QStringLiteral("rts or dtr"));
        } else if (option == QLatin1String("--version")) {
            // The limits are those of the 16-bit field, so the cast cannot cut the number.
            // Hexadecimal works as well, as in 0x3204.
            if (!NumberIn(value, 0, 0xFFFF, number)) return bad(QStringLiteral("outside 0..65535"));
            options.Version = uint16_t(number);
        } else if (option == QLatin1String("--devflags")) {
            if (!NumberIn(value, 0, 0xFFFF, number)) return bad(QStringLiteral("outside 0..65535"));
            options.DevFlags = uint16_t(number);
        } else if (option == QLatin1String("--screencode")) {
            if (!NumberIn(value, 0, 255, number)) return bad(QStringLiteral("outside 0..255"));
            options.ScreenCode = uint8_t(number);
        } else if (option == QLatin1String("--timeshift")) {
            if (!NumberIn(value, 0, 255, number)) return bad(QStringLiteral("outside 0..255"));
            options.TimeShift = uint8_t(number);
            // Remembers that the value was typed, so that even the default number, when given by
            // hand, counts as a choice.
            options.TimeShiftGiven = true;
        } else if (option == QLatin1String("--framehz")) {
            bool ok = false;
            // Fractions such as 59.94 are accepted, with a point as the decimal sign whatever the
            // system's language.
            const double hz = value.toDouble(&ok);
            if (!ok || hz < 1 || hz > 255) return bad(QStringLiteral("outside 1..255"));
            options.FrameHz = hz;
        } else {
            Error = QStringLiteral("unknown option %1").arg(option);
            return false;
        }
    }
    // The two tests are equal when both names are missing or both are given, and either case is an
    // error. An empty value counts as missing. A call for help needs neither.
    if (!options.Help && options.Port.isEmpty() == options.PtyLink.isEmpty()) {
        Error = QStringLiteral("give either --port or --pty");
        return false;
    }
    // Checked after the walk, because --format may follow --multifocal. Auto is refused as well as
    // old, so the format has to be named.
    if (options.Multifocal && options.Format != TLinkFormat::Sync && options.Format != TLinkFormat::Scan) {
        Error = QStringLiteral("--multifocal needs --format sync or scan");
        return false;
    }
    // Reached only when every check has passed.
    Options = options;
    return true;
}
