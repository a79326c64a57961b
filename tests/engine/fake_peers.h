#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

// In-process stand-ins for devices, for tests that run in their own network
// namespace. Each runs one thread that polls its socket until destroyed.

struct TFakeReply {
    QString FromIP; // must be an address of this namespace
    QByteArray Bytes;
    int DelayMs = 0; // before this reply is sent
};

// Answers datagrams to a UDP port (broadcasts too; multicast after JoinGroup).
class TFakeUDPResponder {
public:
    // from: the address the request came from.
    using TAnswer =
        std::function<QList<TFakeReply>(const QByteArray& request, const QString& from)>;
    TFakeUDPResponder(std::uint16_t port, TAnswer answer, const char* joinGroup = nullptr,
                      const char* groupInterface = nullptr);
    ~TFakeUDPResponder();
    int Requests() const { return FRequests; }

private:
    void Run();
    int FSocket = -1;
    TAnswer FAnswer;
    std::atomic<bool> FStop{false};
    std::atomic<int> FRequests{0};
    std::thread FThread;
};

// A controller on TCP: answers "QEL?" and "QELi" per its mode.
class TFakeController {
public:
    enum class TMode { Answer, Silent, WrongHandshake, CloseMidReply, NoAccept };
    TFakeController(const QString& ip, std::uint16_t port, TMode mode, QByteArray handshake,
                    QByteArray identification, int identificationDelayMs = 0);
    ~TFakeController();
    int Connections() const { return FConnections; }

private:
    void Run();
    int FListen = -1;
    int FFiller = -1; // NoAccept: the one connection that fills the accept queue
    TMode FMode;
    QByteArray FHandshake;
    QByteArray FIdentification;
    int FIdentificationDelayMs = 0;
    std::atomic<bool> FStop{false};
    std::atomic<int> FConnections{0};
    std::thread FThread;
};

// Sends one datagram from fromIP to ip:port.
void SendDatagram(const QString& fromIP, const QString& ip, std::uint16_t port,
                  const QByteArray& bytes);
