// The stimulation computer: answers the recording program on a serial line in the sync, the
// old or the scan message format and shows the stimuli on a screen of its own.

#include "apps/Lorvex/lorvex_peer.h"
#include "apps/Lorvex/options.h"
#include "apps/Lorvex/pty_transport.h"
#include "apps/Lorvex/stim_form.h"
#include "apps/Lorvex/stimulator.h"
#include "apps/Lorvex/test_script.h"
#include "apps/Lorvex/transcript.h"
#include "devices/serial/small_cport.h"

#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {
// A bad option, script, screen, transcript or signal setup ends with 2; a pseudo-terminal or port
// that cannot be opened ends with 1.
constexpr int kExitBadStart = 2;
constexpr int kExitNoPort = 1;
// The handler writes to end 1 and the event loop watches end 0. Both are -1 until the pipe is
// made.
int g_signalPipe[2] = {-1, -1};

// A signal handler may not call Qt, but write is allowed there. The byte's value does not matter;
// it only wakes the notifier, which then quits the loop in normal code.
void OnSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
}

int Fail(const QString &Text, int Code)
{
    std::fprintf(stderr, "Lorvex: %s\n", Text.toLocal8Bit().constData());
    return Code;
}

// Ends the event loop on SIGTERM and SIGINT, so the link is removed on the way out.
bool InstallSignalHandlers()
{
    // The pipe comes before the handlers, so that OnSignal never finds an end of -1. SA_RESTART
    // lets interrupted system calls go on instead of failing with EINTR.
    if (::pipe(g_signalPipe) != 0) return false;
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &action, nullptr) == 0 && ::sigaction(SIGINT, &action, nullptr) == 0;
}
} // namespace

// Reads the options and the script before any application object exists, so that --help and bad
// input need no display. Then come the alive values, the transcript, the signals, the port, the
// peer and the window, and last the event loop. Locals die in reverse order: the peer before the
// stimulator and the port it refers to, and the application object after them.
int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    TLorvexOptions options;
    QString error;
    if (!ParseLorvexOptions(arguments, options, error))
        return Fail(error + QStringLiteral(" (see --help)"), kExitBadStart);
    if (options.Help) {
        std::fputs(LorvexHelpText().toLocal8Bit().constData(), stdout);
        return 0;
    }

    TTestScript script;
    if (!options.TestScript.isEmpty()) {
        QFile file(options.TestScript);
        if (!file.open(QIODevice::ReadOnly))
            return Fail(options.TestScript + QStringLiteral(": ") + file.errorString(), kExitBadStart);
        if (!ParseTestScript(file.readAll(), script, error) ||
            !ScriptFitsFormat(script, options.Format == TLinkFormat::Scan, error, options.Multifocal))
            return Fail(options.TestScript + QStringLiteral(": ") + error, kExitBadStart);
    }

    // Headless runs take QCoreApplication, which works without a display.
    std::unique_ptr<QCoreApplication> app;
    if (options.Headless())
        app = std::make_unique<QCoreApplication>(argc, argv);
    else
        app = std::make_unique<QApplication>(argc, argv);

    TAliveInfo alive;
    QScreen *screen = nullptr;
    if (!options.Headless()) {
        const QList<QScreen *> screens = QGuiApplication::screens();
        // A negative number means none was given and takes the first screen. With two screens 0
        // and 1 are valid and 2 is refused; with no screen even 0 is.
        const int index = options.Screen < 0 ? 0 : options.Screen;
        if (index >= screens.size())
            return Fail(QStringLiteral("--screen %1: there are %2 screens").arg(index).arg(screens.size()),
                        kExitBadStart);
        screen = screens.at(index);
        alive.FrameHz = screen->refreshRate() > 0 ? screen->refreshRate() : 60.0;
        alive.ScreenCode = ScreenCodeFor(screen->size().width(), screen->size().height());
    }
    // From here on later sources win: the screen's values, then the multifocal role, then the
    // options, then the script. With --version 0x3300 the role's 0x3204 gives way, and a version
    // in the script replaces both.
    if (options.FrameHz) alive.FrameHz = *options.FrameHz;
    // The multifocal programs look for the monitor's hexagon field and refuse software
    // before 0x3191.
    if (options.MultifocalRole()) {
        alive.DevFlags = 0x000F;
        alive.Version = 0x3204;
    }
    if (options.Version) alive.Version = *options.Version;
    if (options.DevFlags) alive.DevFlags = *options.DevFlags;
    if (options.ScreenCode) alive.ScreenCode = *options.ScreenCode;
    if (script.Alive.Version) alive.Version = *script.Alive.Version;
    if (script.Alive.DevFlags) alive.DevFlags = *script.Alive.DevFlags;
    if (script.Alive.ScreenCode) alive.ScreenCode = *script.Alive.ScreenCode;
    if (script.Alive.ByteCount) alive.ByteCount = *script.Alive.ByteCount;

    TTranscript transcript;
    if (!options.Transcript.isEmpty() && !transcript.Open(options.Transcript, error)) return Fail(error, kExitBadStart);

    // In place before the pseudo-terminal's link is made. A signal that arrives before the event
    // loop runs leaves its byte in the pipe and ends the loop as soon as it starts.
    if (!InstallSignalHandlers()) return Fail(QStringLiteral("cannot install the signal handlers"), kExitBadStart);
    QSocketNotifier signalNotifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, app.get(), &QCoreApplication::quit);

    std::unique_ptr<TSmallCPort> port;
    QString device = options.Port;
    if (!options.PtyLink.isEmpty()) {
        auto pty = std::make_unique<TPtyTransport>();
        if (!pty->Create(options.PtyLink, error)) return Fail(error, kExitNoPort);
        // The path has to be read before the transport is moved into the port.
        device = pty->SlavePath();
        port = std::make_unique<TSmallCPort>(nullptr, std::move(pty));
    } else {
        port = std::make_unique<TSmallCPort>();
    }
    // Stop-bit code 1 (two stop bits on Linux) is the line of the old and the scan format; the
    // scan format's line has RTS/CTS.
    const bool scan = options.Format == TLinkFormat::Scan;
    // Auto opens with the same stop-bit code as sync, 0, and keeps it even if it later locks on
    // the old format.
    port->SetLineParams(options.Baud, 8, 0, options.Format == TLinkFormat::Old || scan ? 1 : 0, false, scan);
    port->Open(device);
    if (!port->IsOpen()) return Fail(device + QStringLiteral(": ") + port->LastError(), kExitNoPort);

    TStimulator stimulator(alive);
    TLorvexPeer peer(*port, stimulator, options.Format, script, transcript.IsOpen() ? &transcript : nullptr);
    // The trigger is for real ports, so a pseudo-terminal gets none.
    peer.SetTrigger(options.PtyLink.isEmpty() ? options.Trigger : TTriggerLine::None);
    peer.SetMultifocal(options.Multifocal);
    peer.SetTimeShift(options.TimeShift, options.TimeShiftGiven);

    std::unique_ptr<TStimForm> window;
    if (!options.Headless()) {
        // The window refers to the stimulator and, in the multifocal role, to the peer's scan
        // stimulator.
        window =
            std::make_unique<TStimForm>(stimulator, alive.FrameHz, options.MultifocalRole() ? &peer.Scan() : nullptr);
        if (options.Windowed) {
            window->resize(1024, 768);
            window->show();
        } else {
            window->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
            // Screen and geometry are set before the window is shown, so that it fills the chosen
            // screen.
            window->setScreen(screen);
            window->setGeometry(screen->geometry());
            window->showFullScreen();
        }
        // Holds a reference to the local window pointer, which stays filled as long as the event
        // loop runs.
        peer.SetOnChange([&window] { window->update(); });
    }

    peer.Start();
    if (!options.PtyLink.isEmpty()) {
        // Whoever started the program may wait for this line, so it comes once the port is open
        // and the peer is listening. Output to a pipe is buffered, hence the flush.
        std::fputs("ready\n", stdout);
        std::fflush(stdout);
    }
    const int result = app->exec();
    // Freed while the stimulators it draws from still exist.
    window.reset();
    return result;
}
