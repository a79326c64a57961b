/*
 * Turns the JSON configuration into a TSimConfig, or into a text that tells where its first
 * problem is. ParseSimConfig goes from the root through ParseDevice to the section parsers, which
 * pass a path such as devices[0].ip down to the value helpers for their messages. The helpers
 * check type and range and report through Fail, whose exception ends in ParseSimConfig, so the
 * parsers in between need no error handling. A key tested with contains is optional and keeps its
 * default from sim_device.h; one read without that test is required, because a missing key yields
 * an undefined value that the helpers refuse.
 */
#include "sim_device.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSet>
#include <QStringList>

#include <arpa/inet.h>
#include <cctype>
#include <initializer_list>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Thrown inside the parser only; ParseSimConfig turns it into its error text.
struct TConfigError {
    QString Text;
};

// Must stay noreturn and must throw: callers go on as if the check had passed, for example
// IPv4Bytes dereferences its optional right after, and OneOf ends without a return.
[[noreturn]] void Fail(const QString& where, const QString& what) {
    throw TConfigError{where + u": "_s + what};
}

// Unknown keys are errors, so that a misspelt fault does not silently vanish.
void CheckKeys(const QJsonObject& object, const QString& where, const QStringList& known) {
    // Finds unknown keys only; a missing one is noticed where its value is read. The keys come
    // sorted, so of several unknown ones the first in that order is reported, not the first in the
    // file.
    for (const QString& key : object.keys()) {
        if (!known.contains(key))
            Fail(where, u"unknown key \""_s + key + u'"');
    }
}

// Both bounds are allowed values. Callers choose them to fit the type they cast the result to,
// such as 0..0xFFFF for a std::uint16_t, so a wider range here needs a look at that cast.
std::int64_t Integer(const QJsonValue& value, const QString& where, std::int64_t low,
                     std::int64_t high) {
    const double number = value.toDouble(std::numeric_limits<double>::quiet_NaN());
    // JSON numbers arrive as doubles. The type test comes first, so the NaN that stands for a
    // non-number is not cast. 2.5 is cast to 2, differs from itself and fails; 2.0 passes as 2.
    if (!value.isDouble() || number != static_cast<double>(static_cast<std::int64_t>(number)))
        Fail(where, u"not an integer"_s);
    const auto integer = static_cast<std::int64_t>(number);
    if (integer < low || integer > high)
        Fail(where, u"out of range %1..%2"_s.arg(low).arg(high));
    return integer;
}

bool Boolean(const QJsonValue& value, const QString& where) {
    if (!value.isBool())
        Fail(where, u"not true or false"_s);
    return value.toBool();
}

// One of the named values; anything else fails with the names it may be.
template <typename TEnum>
TEnum OneOf(const QJsonValue& value, const QString& where,
            std::initializer_list<std::pair<QString, TEnum>> choices) {
    // A value that is not a text becomes an empty string, which matches none of the names passed
    // in this file, so it fails with the same message as an unknown name.
    const QString text = value.toString();
    QStringList names;
    for (const auto& [name, choice] : choices) {
        if (text == name)
            return choice;
        names.append(name);
    }
    Fail(where, u"not one of "_s + names.join(u", "_s));
}

double Fraction(const QJsonValue& value, const QString& where) {
    const double number = value.toDouble(-1);
    // 0 and 1 themselves are accepted. The negated range also turns down NaN, which a test for
    // number < 0 || number > 1 would let through.
    if (!value.isDouble() || !(number >= 0 && number <= 1))
        Fail(where, u"not a number from 0 to 1"_s);
    return number;
}

// A text whose characters become the bytes with the same codes (0..255).
QByteArray Latin1Bytes(const QJsonValue& value, const QString& where, qsizetype maxLength = -1) {
    if (!value.isString())
        Fail(where, u"not a text"_s);
    const QString text = value.toString();
    // Has to precede toLatin1, which cannot represent such characters. U+00E9 becomes the byte E9.
    // Characters outside the basic plane fail too, since both their surrogates lie above 0xFF.
    for (QChar c : text) {
        if (c.unicode() > 0xFF)
            Fail(where, u"character above U+00FF"_s);
    }
    // Each character has been shown to give one byte, so the text's length is the byte count. The
    // default of -1 means no limit.
    if (maxLength >= 0 && text.size() > maxLength)
        Fail(where, u"longer than %1 characters"_s.arg(maxLength));
    return text.toLatin1();
}

// A text, or an array of byte values.
QByteArray Bytes(const QJsonValue& value, const QString& where, qsizetype maxLength) {
    // The two notations differ in meaning: [2, 10] gives the bytes 02 0A, while the text "2" gives
    // 32, its character code. maxLength limits both, and fewer bytes are accepted.
    if (!value.isArray())
        return Latin1Bytes(value, where, maxLength);
    const QJsonArray array = value.toArray();
    if (array.size() > maxLength)
        Fail(where, u"more than %1 bytes"_s.arg(maxLength));
    QByteArray bytes;
    for (const QJsonValue& item : array)
        bytes.append(static_cast<char>(Integer(item, where, 0, 255)));
    return bytes;
}

QByteArray HexBytes(const QJsonValue& value, const QString& where) {
    const QByteArray text = Latin1Bytes(value, where);
    if (text.size() % 2 != 0)
        Fail(where, u"odd number of hex digits"_s);
    // QByteArray::fromHex skips characters that are not hex digits, so without this loop a typo
    // would quietly give other bytes. Separators are refused too: "0aFF" is valid, "0a FF" is not.
    // An empty text gives no bytes.
    for (char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            Fail(where, u"not a hex digit"_s);
    }
    return QByteArray::fromHex(text);
}

TMACBytes MACBytes(const QJsonValue& value, const QString& where) {
    // Splitting before the type test does no harm: a value that is not a text gives a single empty
    // part and fails below.
    const QStringList parts = value.toString().split(u':');
    if (!value.isString() || parts.size() != 6)
        Fail(where, u"not a MAC address like 00:1A:2B:3C:4D:5E"_s);
    TMACBytes mac{};
    for (int i = 0; i < 6; ++i) {
        bool ok = false;
        const uint byte = parts[i].toUInt(&ok, 16);
        // The length test refuses "5" and "01A", which toUInt would take as valid numbers. Upper
        // and lower case digits are both accepted.
        if (!ok || parts[i].size() != 2 || byte > 0xFF)
            Fail(where, u"not a MAC address like 00:1A:2B:3C:4D:5E"_s);
        mac[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(byte);
    }
    return mac;
}

// inet_pton wants four decimal parts, so shortened forms fail, and it stores the bytes in the
// order they are written. It returns 1 on success alone.
std::optional<TIPv4Bytes> ParseIPv4(const QJsonValue& value) {
    TIPv4Bytes bytes{};
    if (!value.isString() ||
        inet_pton(AF_INET, value.toString().toLatin1().constData(), bytes.data()) != 1)
        return std::nullopt;
    return bytes;
}

TIPv4Bytes IPv4Bytes(const QJsonValue& value, const QString& where) {
    const std::optional<TIPv4Bytes> bytes = ParseIPv4(value);
    if (!bytes)
        Fail(where, u"not an IPv4 address"_s);
    return *bytes;
}

// No key is required. A missing one leaves its optional unset, which is how a sparse reply is
// described, so defaults must not be filled in here.
TQELReplyConfig ParseQEL(const QJsonObject& object, const QString& where) {
    CheckKeys(object, where,
              {u"type"_s, u"mac"_s, u"port"_s, u"mask"_s, u"gateway"_s, u"firmware"_s,
               u"hardware"_s, u"memoryMB"_s, u"standalone"_s, u"extraHex"_s});
    TQELReplyConfig qel;
    // An empty text still sets the field, so an empty type is not the same as no type.
    if (object.contains(u"type"_s))
        qel.TypeCode = Latin1Bytes(object[u"type"_s], where + u".type"_s, 255);
    if (object.contains(u"mac"_s))
        qel.MAC = MACBytes(object[u"mac"_s], where + u".mac"_s);
    if (object.contains(u"port"_s))
        qel.Port =
            static_cast<std::uint16_t>(Integer(object[u"port"_s], where + u".port"_s, 0, 0xFFFF));
    if (object.contains(u"mask"_s))
        qel.Mask = IPv4Bytes(object[u"mask"_s], where + u".mask"_s);
    if (object.contains(u"gateway"_s))
        qel.Gateway = IPv4Bytes(object[u"gateway"_s], where + u".gateway"_s);
    // Up to 255 bytes and not just major and minor, so that odd replies can be configured;
    // ParseController insists on exactly two.
    if (object.contains(u"firmware"_s)) {
        qel.Firmware = Bytes(object[u"firmware"_s], where + u".firmware"_s, 255);
    }
    if (object.contains(u"hardware"_s))
        qel.Hardware = Latin1Bytes(object[u"hardware"_s], where + u".hardware"_s, 255);
    // The upper bound is the largest std::uint32_t, so the cast loses nothing. Its LL suffix
    // matches the 64-bit parameter.
    if (object.contains(u"memoryMB"_s))
        qel.MemoryMB = static_cast<std::uint32_t>(
            Integer(object[u"memoryMB"_s], where + u".memoryMB"_s, 0, 0xFFFFFFFFLL));
    if (object.contains(u"standalone"_s))
        qel.Standalone = Boolean(object[u"standalone"_s], where + u".standalone"_s);
    if (object.contains(u"extraHex"_s))
        qel.Extra = HexBytes(object[u"extraHex"_s], where + u".extraHex"_s);
    return qel;
}

TLantronixConfig ParseLantronix(const QJsonObject& object, const QString& where) {
    CheckKeys(object, where, {u"product"_s, u"firmware"_s, u"mac"_s});
    TLantronixConfig lantronix;
    // All three keys of this section are required, since they are read without a contains test.
    // The limit of 2 here and the size test below together demand exactly two characters.
    lantronix.ProductId = Latin1Bytes(object[u"product"_s], where + u".product"_s, 2);
    if (lantronix.ProductId.size() != 2)
        Fail(where + u".product"_s, u"not two characters"_s);
    // May be shorter than 16 characters, even empty, but not missing.
    lantronix.Firmware = Latin1Bytes(object[u"firmware"_s], where + u".firmware"_s, 16);
    lantronix.MAC = MACBytes(object[u"mac"_s], where + u".mac"_s);
    return lantronix;
}

TADDPConfig ParseADDP(const QJsonObject& object, const QString& where) {
    CheckKeys(object, where,
              {u"mac"_s, u"ip"_s, u"mask"_s, u"gateway"_s, u"firmware"_s, u"name"_s, u"extraHex"_s,
               u"password"_s, u"rebootMs"_s, u"dhcp"_s, u"unansweredRequests"_s});
    TADDPConfig addp;
    // The six values up to name are required; the keys after them keep the defaults of
    // TADDPConfig.
    addp.MAC = MACBytes(object[u"mac"_s], where + u".mac"_s);
    addp.IP = IPv4Bytes(object[u"ip"_s], where + u".ip"_s);
    addp.Mask = IPv4Bytes(object[u"mask"_s], where + u".mask"_s);
    addp.Gateway = IPv4Bytes(object[u"gateway"_s], where + u".gateway"_s);
    addp.Firmware = Latin1Bytes(object[u"firmware"_s], where + u".firmware"_s, 255);
    addp.Name = Latin1Bytes(object[u"name"_s], where + u".name"_s, 255);
    if (object.contains(u"extraHex"_s))
        addp.Extra = HexBytes(object[u"extraHex"_s], where + u".extraHex"_s);
    // An empty password is allowed and replaces the default. ApplySimADDPRequest then accepts only
    // requests whose password is empty as well.
    if (object.contains(u"password"_s))
        addp.Password = Latin1Bytes(object[u"password"_s], where + u".password"_s, 255);
    if (object.contains(u"rebootMs"_s))
        addp.RebootMs =
            static_cast<int>(Integer(object[u"rebootMs"_s], where + u".rebootMs"_s, 0, 600000));
    // Setting false differs from leaving the key out: the optional then holds a value, and replies
    // carry the DHCP field with the flag off.
    if (object.contains(u"dhcp"_s))
        addp.DHCP = Boolean(object[u"dhcp"_s], where + u".dhcp"_s);
    if (object.contains(u"unansweredRequests"_s))
        addp.UnansweredRequests = static_cast<int>(
            Integer(object[u"unansweredRequests"_s], where + u".unansweredRequests"_s, 0, 1000));
    return addp;
}

TControllerConfig ParseController(const QJsonObject& object, const QString& where) {
    CheckKeys(object, where,
              {u"type"_s, u"form"_s, u"firmware"_s, u"hardware"_s, u"memoryMB"_s, u"speed"_s});
    TControllerConfig controller;
    controller.TypeCode = Latin1Bytes(object[u"type"_s], where + u".type"_s, 4);
    // Every byte value is accepted, not just the known forms; 1 selects the short identification,
    // any other value the long one.
    controller.Form =
        static_cast<std::uint8_t>(Integer(object[u"form"_s], where + u".form"_s, 0, 255));
    // Bytes limits the length to 2 and the test below refuses less, so both indexes are valid. [1,
    // 20] gives major 1 and minor 20; the text "12" would give 0x31 and 0x32.
    const QByteArray firmware = Bytes(object[u"firmware"_s], where + u".firmware"_s, 2);
    if (firmware.size() != 2)
        Fail(where + u".firmware"_s, u"not [major, minor]"_s);
    controller.FirmwareMajor = static_cast<std::uint8_t>(firmware[0]);
    controller.FirmwareMinor = static_cast<std::uint8_t>(firmware[1]);
    // Takes both notations: [1, 2] suits the short form, a text of four characters the long one.
    // The form is not consulted here.
    controller.Hardware = Bytes(object[u"hardware"_s], where + u".hardware"_s, 4);
    if (object.contains(u"memoryMB"_s))
        controller.MemoryMB = static_cast<std::uint32_t>(
            Integer(object[u"memoryMB"_s], where + u".memoryMB"_s, 0, 0xFFFFFFFFLL));
    if (object.contains(u"speed"_s))
        controller.SpeedCode =
            static_cast<std::uint8_t>(Integer(object[u"speed"_s], where + u".speed"_s, 0, 255));
    return controller;
}

// Every fault is optional, and each is checked on its own. A setting that serves another one, such
// as handshakeReplyHex without tcp set to wrongHandshake, is accepted and stored.
TFaults ParseFaults(const QJsonObject& object, const QString& where) {
    CheckKeys(object, where,
              {u"tcp"_s,
               u"identificationDelayMs"_s,
               u"closeAfterBytes"_s,
               u"handshakeReplyHex"_s,
               u"truncate"_s,
               u"oversize"_s,
               u"garbage"_s,
               u"garbageOnly"_s,
               u"udpDelayMs"_s,
               u"dripIntervalMs"_s,
               u"junkSizes"_s,
               u"floodPerSecond"_s,
               u"floodMs"_s,
               u"vanish"_s,
               u"vanishAfterMs"_s,
               u"oneClient"_s,
               u"lantronixReplies"_s,
               u"loss"_s,
               u"manyMACs"_s,
               u"manyMACsPerSecond"_s});
    // Ten minutes. Like the other limits here it fits an int, which makes the casts below
    // lossless.
    constexpr std::int64_t maxDelayMs = 600'000;
    // 65535 less 20 bytes of IP header and 8 of UDP header.
    constexpr std::int64_t maxDatagram = 65'507; // the largest UDP payload over IPv4
    constexpr qsizetype maxJunk = 16;
    // Well beyond what a 2-core test machine can send; a typo of an extra zero
    // should fail here rather than saturate the machine.
    constexpr std::int64_t maxFloodRate = 100'000;
    // More than the search takes from one protocol (8192 replies).
    constexpr std::int64_t maxManyMACs = 65'536;
    TFaults faults;
    // There is no name for TTCPFault::None: a device without a TCP fault leaves the key out. The
    // same holds for vanish below.
    if (object.contains(u"tcp"_s)) {
        faults.TCP = OneOf<TTCPFault>(object[u"tcp"_s], where + u".tcp"_s,
                                      {{u"refuse"_s, TTCPFault::Refuse},
                                       {u"dropSyn"_s, TTCPFault::DropSyn},
                                       {u"silent"_s, TTCPFault::Silent},
                                       {u"wrongHandshake"_s, TTCPFault::WrongHandshake},
                                       {u"closeMidReply"_s, TTCPFault::CloseMidReply},
                                       {u"drip"_s, TTCPFault::Drip},
                                       {u"dripIdentification"_s, TTCPFault::DripIdentification}});
    }
    if (object.contains(u"identificationDelayMs"_s))
        faults.IdentificationDelayMs =
            static_cast<int>(Integer(object[u"identificationDelayMs"_s],
                                     where + u".identificationDelayMs"_s, 0, maxDelayMs));
    if (object.contains(u"closeAfterBytes"_s))
        faults.CloseAfterBytes = static_cast<int>(
            Integer(object[u"closeAfterBytes"_s], where + u".closeAfterBytes"_s, 0, 23));
    if (object.contains(u"handshakeReplyHex"_s))
        faults.HandshakeReply =
            HexBytes(object[u"handshakeReplyHex"_s], where + u".handshakeReplyHex"_s);
    // 0 is a real setting, a reply cut to nothing, which is why the field is an optional and not
    // an int with 0 for off. oversize works the same way.
    if (object.contains(u"truncate"_s))
        faults.TruncateTo = static_cast<int>(
            Integer(object[u"truncate"_s], where + u".truncate"_s, 0, maxDatagram));
    if (object.contains(u"oversize"_s))
        faults.OversizeTo = static_cast<int>(
            Integer(object[u"oversize"_s], where + u".oversize"_s, 0, maxDatagram));
    if (object.contains(u"garbage"_s))
        faults.Garbage =
            static_cast<int>(Integer(object[u"garbage"_s], where + u".garbage"_s, 0, 100));
    if (object.contains(u"garbageOnly"_s))
        faults.GarbageOnly = Boolean(object[u"garbageOnly"_s], where + u".garbageOnly"_s);
    if (object.contains(u"udpDelayMs"_s))
        faults.UDPDelayMs = static_cast<int>(
            Integer(object[u"udpDelayMs"_s], where + u".udpDelayMs"_s, 0, maxDelayMs));
    // Starts at 1, unlike the delays: an interval of 0 would send the bytes without any pause and
    // so would not drip.
    if (object.contains(u"dripIntervalMs"_s))
        faults.DripIntervalMs = static_cast<int>(
            Integer(object[u"dripIntervalMs"_s], where + u".dripIntervalMs"_s, 1, maxDelayMs));
    if (object.contains(u"junkSizes"_s)) {
        const QString at = where + u".junkSizes"_s;
        if (!object[u"junkSizes"_s].isArray())
            Fail(at, u"not an array of sizes"_s);
        const QJsonArray sizes = object[u"junkSizes"_s].toArray();
        if (sizes.size() > maxJunk)
            Fail(at, u"more than %1 sizes"_s.arg(maxJunk));
        // The order of the array is kept, and 0 is allowed for an empty datagram. A bad item is
        // reported under the name of the array, without its index.
        for (const QJsonValue& size : sizes)
            faults.JunkSizes.append(static_cast<int>(Integer(size, at, 0, maxDatagram)));
    }
    // 0 means no flood and is the default. The duration below has a default of its own, so this
    // key is enough to start one.
    if (object.contains(u"floodPerSecond"_s))
        faults.FloodPerSecond = static_cast<int>(
            Integer(object[u"floodPerSecond"_s], where + u".floodPerSecond"_s, 0, maxFloodRate));
    if (object.contains(u"floodMs"_s))
        faults.FloodMs =
            static_cast<int>(Integer(object[u"floodMs"_s], where + u".floodMs"_s, 1, maxDelayMs));
    // At the default pace of 20000 a second the maximum of 65536 replies takes about 3.3 seconds.
    if (object.contains(u"manyMACs"_s))
        faults.ManyMACs = static_cast<int>(
            Integer(object[u"manyMACs"_s], where + u".manyMACs"_s, 0, maxManyMACs));
    // Cannot be 0, since a round of replies at that pace would not end; manyMACs set to 0 is the
    // way to switch it off.
    if (object.contains(u"manyMACsPerSecond"_s))
        faults.ManyMACsPerSecond = static_cast<int>(Integer(
            object[u"manyMACsPerSecond"_s], where + u".manyMACsPerSecond"_s, 1, maxFloodRate));
    if (object.contains(u"vanish"_s))
        faults.Vanish =
            OneOf<TVanish>(object[u"vanish"_s], where + u".vanish"_s,
                           {{u"address"_s, TVanish::Address}, {u"tcp"_s, TVanish::TCP}});
    if (object.contains(u"vanishAfterMs"_s))
        faults.VanishAfterMs = static_cast<int>(
            Integer(object[u"vanishAfterMs"_s], where + u".vanishAfterMs"_s, 0, maxDelayMs));
    if (object.contains(u"oneClient"_s))
        faults.OneClient = Boolean(object[u"oneClient"_s], where + u".oneClient"_s);
    if (object.contains(u"lantronixReplies"_s))
        faults.LantronixReplies =
            OneOf<TLantronixReplies>(object[u"lantronixReplies"_s], where + u".lantronixReplies"_s,
                                     {{u"both"_s, TLantronixReplies::Both},
                                      {u"product"_s, TLantronixReplies::Product},
                                      {u"firmware"_s, TLantronixReplies::Firmware}});
    // A loss of 0 set here still counts as set, so it exempts the device from the top-level loss.
    if (object.contains(u"loss"_s))
        faults.Loss = Fraction(object[u"loss"_s], where + u".loss"_s);
    return faults;
}

// Callers test contains first, so a section that is present but null fails here and is not treated
// as absent.
QJsonObject Section(const QJsonValue& value, const QString& where) {
    if (!value.isObject())
        Fail(where, u"not an object"_s);
    return value.toObject();
}

TSimDevice ParseDevice(const QJsonObject& object, const QString& where) {
    CheckKeys(
        object, where,
        {u"ip"_s, u"comment"_s, u"qel"_s, u"lantronix"_s, u"addp"_s, u"controller"_s, u"faults"_s});
    TSimDevice device;
    // The one required key of a device. It is read first so that the messages about the sections
    // can name the address.
    const TIPv4Bytes address = IPv4Bytes(object[u"ip"_s], where + u".ip"_s);
    // Rebuilt from the parsed bytes so that equal addresses have equal texts; the duplicate test
    // in ParseSimConfig compares these strings.
    device.IP = u"%1.%2.%3.%4"_s.arg(address[0]).arg(address[1]).arg(address[2]).arg(address[3]);
    // From here on messages show the index and the address, as in devices[3] (address).qel.port,
    // because an index alone is hard to find in a long configuration.
    const QString at = where + u" ("_s + device.IP + u')';
    // A section that is left out stays unset, and each one is independent of the rest: a device
    // may have several modules' replies, or none.
    if (object.contains(u"qel"_s))
        device.QEL = ParseQEL(Section(object[u"qel"_s], at + u".qel"_s), at + u".qel"_s);
    if (object.contains(u"lantronix"_s))
        device.Lantronix = ParseLantronix(Section(object[u"lantronix"_s], at + u".lantronix"_s),
                                          at + u".lantronix"_s);
    if (object.contains(u"addp"_s))
        device.ADDP = ParseADDP(Section(object[u"addp"_s], at + u".addp"_s), at + u".addp"_s);
    if (object.contains(u"controller"_s))
        device.Controller = ParseController(Section(object[u"controller"_s], at + u".controller"_s),
                                            at + u".controller"_s);
    if (object.contains(u"faults"_s))
        device.Faults =
            ParseFaults(Section(object[u"faults"_s], at + u".faults"_s), at + u".faults"_s);
    return device;
}

} // namespace

std::optional<TSimConfig> ParseSimConfig(const QByteArray& json, QString& error) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        // Text that is not JSON at all is reported with the parser's offset, as there is no path
        // to name yet.
        error = u"offset %1: %2"_s.arg(parseError.offset).arg(parseError.errorString());
        return std::nullopt;
    }
    try {
        // Needed although the text has parsed: an array at the top is valid JSON too.
        if (!document.isObject())
            Fail(u"configuration"_s, u"not an object"_s);
        const QJsonObject root = document.object();
        CheckKeys(root, u"configuration"_s, {u"seed"_s, u"comment"_s, u"loss"_s, u"devices"_s});
        TSimConfig config;
        if (root.contains(u"seed"_s))
            config.Seed =
                static_cast<std::uint32_t>(Integer(root[u"seed"_s], u"seed"_s, 0, 0xFFFFFFFFLL));
        if (root.contains(u"loss"_s))
            config.Loss = Fraction(root[u"loss"_s], u"loss"_s);
        // The key is required, but an empty array passes and gives a configuration without
        // devices.
        if (!root[u"devices"_s].isArray())
            Fail(u"devices"_s, u"not an array"_s);
        const QJsonArray devices = root[u"devices"_s].toArray();
        QSet<QString> addresses;
        for (qsizetype i = 0; i < devices.size(); ++i) {
            const QString where = u"devices[%1]"_s.arg(i);
            TSimDevice device = ParseDevice(Section(devices[i], where), where);
            // Runs after the device is parsed in full, so an error inside a second device with the
            // same address is reported before the duplicate.
            if (addresses.contains(device.IP))
                Fail(where, u"address "_s + device.IP + u" used twice"_s);
            addresses.insert(device.IP);
            config.Devices.append(std::move(device));
        }
        return config;
    } catch (const TConfigError& e) {
        // Whatever was read so far goes with the local config, so the caller gets either a
        // complete configuration or none. error is written only on failure and keeps its earlier
        // text otherwise.
        error = e.Text;
        return std::nullopt;
    }
}
