#pragma once

#include "sim_device.h"
#include "sim_encoders.h"
#include "sim_flooder.h"

#include <QByteArrayView>
#include <QObject>
#include <QPointer>

#include <netinet/in.h>

#include <array>
#include <functional>
#include <memory>
#include <random>
#include <vector>

class QSocketNotifier;

// Adds (RTM_NEWADDR) or removes (RTM_DELADDR) address/prefixLength on interface
// ifIndex over rtnetlink and waits for the kernel's acknowledgement; false with
// the reason in error. A device that vanishes or moves changes its address.
bool ChangeInterfaceAddress(unsigned short type, in_addr address, int prefixLength,
                            unsigned ifIndex, QString& error);

// Runs the devices of one configuration in the network namespace of the process:
// UDP discovery answers from each device's own address, and the controller on
// TCP port 2101. Every socket is non-blocking and served by the Qt event loop of
// the thread that calls Start; the object must live and die on that thread.
//
// One line per answered request goes to stderr; a flood logs its start and its
// end (datagrams sent), not each datagram.
class TDeviceSimulator : public QObject {
    Q_OBJECT

public:
    explicit TDeviceSimulator(TSimConfig config, QObject* parent = nullptr);
    ~TDeviceSimulator() override;
    TDeviceSimulator(const TDeviceSimulator&) = delete;
    TDeviceSimulator& operator=(const TDeviceSimulator&) = delete;

    // Opens every socket. False, with the reason in error, when one cannot be
    // opened; the typical reason is a device address that no interface of this
    // namespace carries.
    bool Start(QString& error);

private:
    static constexpr std::size_t ProtocolCount = 3;

    struct TDeviceState {
        in_addr Address{};
        unsigned IfIndex = 0;
        int PrefixLength = 32;                              // of the address on its interface
        std::array<int, ProtocolCount> ReplyFd{-1, -1, -1}; // by TSimProtocol
        int ListenFd = -1;
        QSocketNotifier* ListenNotifier = nullptr;
        int FillerFd = -1;          // DropSyn: our own never-accepted connection
        bool VanishPlanned = false; // its first answer has gone out
        bool Vanished = false;      // answers nothing any more
        QPointer<QObject> Client;   // OneClient: the controller session being served
        bool Rebooting = false;     // restarted over ADDP: silent for a while
    };

    bool OpenUDP(TSimProtocol protocol, int device, QString& error);
    bool OpenController(int device, QString& error);
    void OnDatagram(int fd, TSimProtocol protocol);
    void Answer(int device, TSimProtocol protocol, QByteArrayView request, const sockaddr_in& from);
    void Send(int device, TSimProtocol protocol, const QList<QByteArray>& datagrams,
              const sockaddr_in& to, const QString& what);
    void OnAccept(int device);
    bool Speaks(int device, TSimProtocol protocol) const;
    QSocketNotifier* Watch(int fd, const std::function<void()>& onReadable);
    void StartFlood(int device, TSimProtocol protocol, const sockaddr_in& to);
    // Faults.ManyMACs: the device's QEL reply with that many MACs, to the requester.
    void StartManyMACs(int device, const sockaddr_in& to);
    void Vanish(int device);
    // Draws whether one datagram of device is lost, by its loss.
    bool Lost(int device);
    // ADDP configuration (device_simulator_addp.cpp): the response to a
    // request for this device, empty when the request is none of its; what
    // names it for the log (never with the password). A request it leaves
    // unanswered is logged here and leaves what empty.
    QByteArray AnswerADDPConfig(int device, QByteArrayView request, QString& what);
    void Reboot(int device);
    // Takes the device to another address on its interface: its sockets are
    // opened there and the old address is removed.
    bool MoveDevice(int device, in_addr to, int prefixLength, QString& error);

    TSimConfig FConfig;
    std::vector<TDeviceState> FStates;
    std::vector<int> FListenerFds; // wildcard UDP sockets receiving broadcasts
    std::mt19937 FRandom;
    // Apart from FRandom, so that a loss leaves the garbage of a seed as it was.
    std::mt19937 FLossRandom;
    std::unique_ptr<TSimFlooder> FFlooder; // made by the first flood
};
