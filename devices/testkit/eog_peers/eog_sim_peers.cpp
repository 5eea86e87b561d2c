// The devices of an EOG examination for a demo run: the Ganzfeld and the USB data logger on
// pseudo-terminals linked as COM7 and COM8 in a folder, the logger playing a levels file
// (eog/tests/data/make_eog_levels.py). Says "ready" on its output once both links exist and
// ends, removing them, on SIGTERM or SIGINT.
// Usage: eog_sim_peers FOLDER LEVELS_FILE

#include "common/ini/ini_file.h"
#include "devices/testkit/eog_levels.h"
#include "devices/testkit/pty_peer.h"
#include "devices/testkit/sim_ganzfeld.h"
#include "devices/testkit/sim_usb_logger.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>

#include <unistd.h>

namespace {
int g_signalPipe[2] = {-1, -1};

void OnSignal(int)
{
    const char byte = 1;
    (void)!::write(g_signalPipe[1], &byte, 1);
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: eog_sim_peers FOLDER LEVELS_FILE\n");
        return 2;
    }
    TEOGLevels levels;
    QString error;
    if (!levels.Load(args[2], &error)) {
        std::fprintf(stderr, "eog_sim_peers: %s\n", qPrintable(error));
        return 1;
    }
    TMemIniFile scratch{QString()};
    TPtyPeer ganzfeldPort(scratch, QStringLiteral("COM7"), args[1]);
    TPtyPeer loggerPort(scratch, QStringLiteral("COM8"), args[1]);
    for (const TPtyPeer *port : {&ganzfeldPort, &loggerPort})
        if (!port->IsValid()) {
            std::fprintf(stderr, "eog_sim_peers: %s\n", qPrintable(port->ErrorText()));
            return 1;
        }
    TSimGanzfeld ganzfeld;
    TSimUSBLogger logger;
    ganzfeld.Serve(ganzfeldPort);
    logger.Serve(loggerPort);
    levels.Play(logger, 1);

    if (::pipe(g_signalPipe) != 0) return 1;
    QSocketNotifier quit(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&quit, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
