#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <utility>

// Property ids of a property list entry; labels come from TDM::PropertyLabel.
namespace PropertyId {
inline constexpr std::uint8_t Name = 0;
inline constexpr std::uint8_t MAC = 1;
inline constexpr std::uint8_t IP = 2;
inline constexpr std::uint8_t Mask = 3;
inline constexpr std::uint8_t Gateway = 4;
inline constexpr std::uint8_t Firmware = 5;
inline constexpr std::uint8_t Port = 6;
inline constexpr std::uint8_t Producer = 7;
inline constexpr std::uint8_t ProductName = 8;
inline constexpr std::uint8_t ProtocolVersion = 9;
inline constexpr std::uint8_t ControllerFirmware = 10;
inline constexpr std::uint8_t Hardware = 11;
inline constexpr std::uint8_t MemoryCapacity = 12;
inline constexpr std::uint8_t CommSpeed = 13;
inline constexpr std::uint8_t ID = 14;
inline constexpr std::uint8_t StandaloneDevice = 15;
inline constexpr std::uint8_t Last = 15;
} // namespace PropertyId

// Which discovery found a module.
namespace DiscoveryKind {
inline constexpr std::uint8_t None = 0;
inline constexpr std::uint8_t Digi = 1;
inline constexpr std::uint8_t Lantronix = 2;
inline constexpr std::uint8_t QEL = 3;
} // namespace DiscoveryKind

// The two replies of a Lantronix module, as bits of TDevice::LantronixParts.
namespace LantronixPart {
inline constexpr std::uint8_t Firmware = 1; // the 0xF5 reply: producer and firmware
inline constexpr std::uint8_t Product = 2;  // the 0xF7 reply: name and MAC
} // namespace LantronixPart

// How a module compares with the previous search of the same connections.
namespace DeviceChange {
inline constexpr std::uint8_t None = 0; // also: there was no previous search
inline constexpr std::uint8_t New = 1;  // not found by the previous search
inline constexpr std::uint8_t Lost = 2; // found by the previous search, not by this one
// Not found by the previous search, but by an earlier one of the run, after
// which it was marked Lost: back, not new.
inline constexpr std::uint8_t FoundAgain = 3;
} // namespace DeviceChange

// What a property's value is, and so how the window renders it. The codecs
// store what the wire said; names, versions, speeds and every translated text
// are made from it at display time, in the language of that moment.
enum class TValueKind : std::uint8_t {
    Text,             // Text as the device sent it, or an address written from its bytes
    Number,           // Number, a decimal figure
    Version,          // Number: major * 256 + minor
    ModelCode,        // Text: a type code; its model name, or the code itself
    ControllerModel,  // Text: a controller's type code; its model name, or "unknown device"
    LantronixProduct, // Text: a Lantronix product id; the catalogue's product name
    Speed,            // Number: the speed code; Text: the type code that reported it
    Maker,            // the maker of the system's own modules: no value of its own
};

// One entry of a property list. Aggregate order keeps {id, text} a text entry.
struct TProperty {
    std::uint8_t Id = 0;
    QString Text;
    TValueKind Kind = TValueKind::Text;
    std::int32_t Number = 0;
    // The discovery whose reply gave the row (DiscoveryKind), where a record
    // may hold the rows of two: the Lantronix replies' rows say so, also in a
    // record of their own. None: a row of the record's own protocol, or its
    // controller's.
    std::uint8_t Protocol = DiscoveryKind::None;

    friend bool operator==(const TProperty&, const TProperty&) = default;
};

TProperty NumberProperty(std::uint8_t id, std::int32_t number);
TProperty VersionProperty(std::uint8_t id, std::uint8_t major, std::uint8_t minor);
// A property whose Text is a code of the given kind (ModelCode, ControllerModel,
// LantronixProduct).
TProperty CodeProperty(std::uint8_t id, TValueKind kind, const QString& code);
TProperty SpeedProperty(std::uint8_t id, const QString& type, std::uint8_t code);
TProperty MakerProperty(std::uint8_t id);

// Ordered properties; insertion order is display order and duplicates are kept.
using TPropertyList = QList<TProperty>;

// One module found by discovery and what the TCP query learned about the
// controller behind it. A plain value: copies are deep and independent.
struct TDevice {
    std::uint8_t NoAnswer = 0;   // 1: its controller was asked and gave no valid answer
    std::uint8_t Standalone = 0; // 1: the module is itself the device; never queried
    QString IP;                  // the module's address: source of its reply
    QString DeviceType;          // controller type code from the TCP query (trimmed)
    QString ModuleType;          // the module's own type code
    QString LocalIP; // address of the PC's connection the reply came in on; empty: by address
    std::uint8_t Kind = DiscoveryKind::None;
    TPropertyList ModuleProperties;
    TPropertyList DeviceProperties;
    std::uint8_t Change = DeviceChange::None;
    // The address the previous search found this module at, when it has moved
    // since (same hardware address, another IP); empty otherwise.
    QString MovedFrom;
    // Which of a Lantronix module's two replies its rows hold (LantronixPart),
    // so that a repeated reply is not folded in twice.
    std::uint8_t LantronixParts = 0;
    // 1 from the moment the module is found until its controller has answered
    // or the exchange has ended without an answer (then NoAnswer is 1): its
    // controller is being asked, or waits its turn.
    std::uint8_t Asking = 0;
    // The PC's temporary address in the module's subnet that its controller
    // is asked from while the module is reached (see net/reach.h); empty
    // otherwise. The module still lies outside its connection's subnets.
    QString ReachedFrom;

    friend bool operator==(const TDevice&, const TDevice&) = default;
};

// What folding one discovery reply into the device list did.
enum class TMergeResult {
    Added,     // a new record: a module not seen before in this search
    Completed, // the reply's rows went into a record that lacked them
    Repeated,  // a reply already folded in (the requests go out more than once)
    Refused,   // it would have made a new record, and the caller allowed none
};

// The run's device list, owned by the GUI thread. Records never move when the
// list grows, so pointers into it (a connection's Devices, a tree node) stay
// valid until the list is cleared or sorted, even while late replies arrive.
// A record's IP and LocalIP never change once it is in the list: the list
// finds the records of an address by them.
class TDeviceList {
public:
    using iterator = std::deque<TDevice>::iterator;
    using const_iterator = std::deque<TDevice>::const_iterator;

    TDeviceList() = default;
    TDeviceList(std::initializer_list<TDevice> devices) {
        for (const TDevice& device : devices)
            append(device);
    }

    qsizetype size() const { return static_cast<qsizetype>(FItems.size()); }
    qsizetype count() const { return size(); }
    bool isEmpty() const { return FItems.empty(); }
    bool empty() const { return FItems.empty(); }

    void append(const TDevice& device) { append(TDevice(device)); }
    void append(TDevice&& device);
    void push_back(const TDevice& device) { append(device); }
    void push_back(TDevice&& device) { append(std::move(device)); }
    void clear();

    // The records that answered from ip through the connection localIP (empty:
    // found by address), in list order.
    QList<qsizetype> IndicesAt(const QString& localIP, const QString& ip) const;

    TDevice& operator[](qsizetype index) { return FItems[static_cast<std::size_t>(index)]; }
    const TDevice& operator[](qsizetype index) const {
        return FItems[static_cast<std::size_t>(index)];
    }
    const TDevice& at(qsizetype index) const { return FItems.at(static_cast<std::size_t>(index)); }
    TDevice& first() { return FItems.front(); }
    const TDevice& first() const { return FItems.front(); }
    TDevice& last() { return FItems.back(); }
    const TDevice& last() const { return FItems.back(); }

    iterator begin() { return FItems.begin(); }
    iterator end() { return FItems.end(); }
    const_iterator begin() const { return FItems.begin(); }
    const_iterator end() const { return FItems.end(); }
    const_iterator cbegin() const { return FItems.cbegin(); }
    const_iterator cend() const { return FItems.cend(); }

    friend bool operator==(const TDeviceList& a, const TDeviceList& b) {
        return a.FItems == b.FItems;
    }

private:
    static QString AddressKey(const QString& localIP, const QString& ip);

    std::deque<TDevice> FItems;
    // Replies of a few thousand modules are folded in one by one: finding the
    // records of an address must not walk the whole list each time.
    QHash<QString, QList<qsizetype>> FByAddress;
};

// True when a's IP text is greater than b's, compared ordinally by UTF-16 code
// unit (no address parsing): "192.168.1.9" > "192.168.1.10".
bool DeviceGreaterByIP(const TDevice& a, const TDevice& b);

// The order modules are listed in under a connection, the same in every
// search: by address as numbers (10.1.2.9 before 10.1.2.10; a text that is no
// IPv4 address after every address, in text order), then by hardware address
// (none first), then by protocol.
bool DeviceLessByAddress(const TDevice& a, const TDevice& b);
// The same order as a value, to work out once per record where many are sorted.
struct TAddressOrder {
    bool NotIPv4 = false;
    quint32 IPv4 = 0;
    QString Text; // the address text of one that is no IPv4 address
    QString MAC;  // in capitals
    std::uint8_t Kind = DiscoveryKind::None;

    bool operator<(const TAddressOrder& other) const;
};
TAddressOrder AddressOrderOf(const TDevice& device);

// What became of the question to the controller behind a module.
enum class TControllerState : std::uint8_t {
    NotAsked, // a standalone device: it is the controller
    Asking,   // being asked, or waiting its turn (TDevice::Asking)
    Answered,
    NoAnswer, // asked, and no valid answer came (TDevice::NoAnswer)
};
TControllerState ControllerStateOf(const TDevice& device);

// The discovery protocols whose replies a record holds: its own kind, and
// Lantronix when Lantronix replies were folded into it (as DiscoveryKind bits:
// 1 << kind).
std::uint8_t DeviceProtocols(const TDevice& device);

// The module's hardware address as its reply gave it (the first MAC row of
// the module's rows, else of the device's: a standalone device's), or an empty
// text when the reply had none. A record holding the replies of two protocols
// names the MAC of its own protocol's reply when it has one, so that the
// module keeps one identity whichever of its replies came first.
QString DeviceMAC(const TDevice& device);
// Every hardware address among the record's rows, in capitals, each once.
QStringList DeviceMACs(const TDevice& device);

// Who a module is from one search to the next: the connection it answered
// through (none: found by address) and its hardware address; without one, its
// address and protocol. A module that changes its address stays the same
// module; one that keeps its address but is swapped for another is another.
QString DeviceIdentity(const TDevice& device);
// Who a module is when its hardware address is left aside: the connection, its
// address and protocol. Ties a record without a MAC (a Lantronix module whose
// product reply was lost) to the same module found with one.
QString DeviceAddressIdentity(const TDevice& device);
// Whether two records of a connection may be the same module, as far as the
// two can tell: the same connection and a hardware address in common; where
// one has none, the same address and a protocol in common. What ties a
// module's new replies to its row of the search before.
bool SameModule(const TDevice& a, const TDevice& b);
