// trovix-devsim CONFIG.json: simulated network modules and display controllers
// for the network lab. Runs in the network namespace it is started in, until
// SIGTERM or SIGINT.
// trovix-devsim --addresses CONFIG.json: prints the device addresses, one a line,
// for the script that assigns them to the namespace's interface.

#include "device_simulator.h"
#include "sim_device.h"

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/signalfd.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The fault names here repeat the keys that ParseFaults in sim_device.cpp accepts. Nothing ties
// the two together, so a key added or renamed there needs the same change here.
const char* const HelpText =
    R"(usage: trovix-devsim CONFIG.json         run the devices until SIGTERM or SIGINT
       trovix-devsim --addresses CONFIG.json  print the device addresses, one a line

CONFIG.json: {"seed": n, "loss": x, "devices": [{"ip": ..., "qel": {...},
"lantronix": {...}, "addp": {...}, "controller": {...}, "faults": {...}}, ...]}

seed makes garbage and loss repeatable. loss (0..1): the chance that a discovery
request to a device is lost, and again that its answer is; for every device
whose faults set no loss of their own.

faults:
  tcp                    refuse, dropSyn, silent, wrongHandshake, closeMidReply,
                         drip or dripIdentification
  identificationDelayMs  before the controller's identification
  closeAfterBytes        closeMidReply: identification bytes sent first
  handshakeReplyHex      wrongHandshake: the reply sent instead of "Ok"
  oneClient              true: the controller serves one connection at a time;
                         a second one is reset while the first is open
  truncate, oversize     every UDP reply cut or padded to this many bytes
  garbage, garbageOnly   random datagrams with each answer; the real one left out
  junkSizes              rejected datagrams of these sizes before each answer
  udpDelayMs             before every UDP answer
  lantronixReplies       both (default), product (only the F6 request is
                         answered, with F7) or firmware (only F4, with F5)
  loss                   this device's loss, as the top-level loss
  dripIntervalMs         drip, dripIdentification: one byte per this long
  floodPerSecond, floodMs  a request starts a flood of garbage to the requester
  manyMACs               a QEL request is answered with this many valid replies,
                         each with another MAC (the device's own, then up)
  manyMACsPerSecond      their pace (default 20000)
  vanish, vanishAfterMs  address or tcp: the device goes after its first answer
)";

} // namespace

// Exit status: 0 after --help, --addresses or a stop by signal, 2 for wrong arguments or a
// configuration that cannot be read or parsed, 1 when the simulator or the signalfd cannot be
// started.
int main(int argc, char* argv[]) {
    // Blocked before Qt starts any thread, so that every thread inherits the mask
    // and the signals reach only the signalfd read by the event loop.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    // From here on a SIGTERM stays pending instead of killing the process. One that arrives during
    // startup is not lost: the signalfd becomes readable with it once the event loop runs.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 2 && arguments[1] == u"--help"_s) {
        std::fputs(HelpText, stdout);
        return 0;
    }
    // The size counts the program name, so 3 means two arguments. A lone --addresses gives size 2
    // and is taken as the path of a configuration.
    const bool listAddresses = arguments.size() == 3 && arguments[1] == u"--addresses"_s;
    if (arguments.size() != 2 && !listAddresses) {
        std::fprintf(stderr, "usage: trovix-devsim [--addresses] CONFIG.json (--help: more)\n");
        return 2;
    }
    const QString path = arguments.last();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "trovix-devsim: %s: %s\n", qUtf8Printable(path),
                     qUtf8Printable(file.errorString()));
        return 2;
    }
    QString error;
    std::optional<TSimConfig> config = ParseSimConfig(file.readAll(), error);
    if (!config) {
        std::fprintf(stderr, "trovix-devsim: %s: %s\n", qUtf8Printable(path),
                     qUtf8Printable(error));
        return 2;
    }
    // Leaves before the simulator exists, so the addresses can be listed before the interface has
    // them. The whole configuration is checked by then, so a broken one prints no partial list.
    if (listAddresses) {
        for (const TSimDevice& device : config->Devices)
            std::printf("%s\n", qUtf8Printable(device.IP));
        return 0;
    }
    // Taken now because the next statement moves the configuration away; config->Devices must not
    // be read for the ready message after that.
    const auto deviceCount = config->Devices.size();

    TDeviceSimulator simulator(std::move(*config));
    if (!simulator.Start(error)) {
        std::fprintf(stderr, "trovix-devsim: %s\n", qUtf8Printable(error));
        return 1;
    }

    // Must get the same set that was blocked above. SFD_NONBLOCK keeps a read with nothing to
    // fetch from hanging the event loop.
    const int signalFd = signalfd(-1, &stopSignals, SFD_NONBLOCK | SFD_CLOEXEC);
    if (signalFd < 0) {
        std::perror("trovix-devsim: signalfd");
        return 1;
    }
    QSocketNotifier stopNotifier(signalFd, QSocketNotifier::Read);
    QObject::connect(&stopNotifier, &QSocketNotifier::activated, &app, [signalFd] {
        signalfd_siginfo info{};
        // The read takes the signal off the descriptor; left unread, it would keep the notifier
        // firing. quit follows even when the read fails, so the stop request still takes effect.
        if (read(signalFd, &info, sizeof info) == sizeof info)
            std::fprintf(stderr, "trovix-devsim: signal %u, stopping\n", info.ssi_signo);
        QCoreApplication::quit();
    });

    // Comes after Start has succeeded and the signalfd exists, so a script can wait for this line.
    // It goes to stderr like the errors, which leaves stdout to --help and --addresses.
    std::fprintf(stderr, "trovix-devsim: ready, %lld devices\n",
                 static_cast<long long>(deviceCount));
    const int status = QCoreApplication::exec();
    close(signalFd);
    return status;
}
