// The Wireshark dissector (resources/wireshark/trovix.lua) under tshark:
// - on a capture of a lab search (record.sh), every field it shows matches what
//   the scanner printed for that very search, and the replies the scanner
//   dropped as cut are the ones it flags as malformed;
// - on a capture of trovix-scan configuring a Digi module over ADDP (record.sh),
//   the requests' values and the responses' outcomes, and never the password;
// - over the decoders' fuzz corpora and seeded random datagrams and streams,
//   written into a capture here, it never raises a Lua error.
// - it is the repository's copy that runs, whatever copy is installed, and a
//   copy loaded twice does no harm.
// Skipped where tshark is not installed.

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdint>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QString Dissector = QStringLiteral(TROVIX_DISSECTOR);
const QString Here = QStringLiteral(TROVIX_WIRESHARK_TESTS);
const QString Corpora = QStringLiteral(TROVIX_FUZZ_CORPORA);

struct TTshark {
    int ExitCode = -1;
    QByteArray Out;
    QByteArray Err;
};

// Where tshark finds no plugin of this machine: an installed copy of the
// dissector (the package puts one in Wireshark's global plugin folder, a user
// may have one among the personal plugins) would load before the repository's
// copy and leave it aside.
class TPluginFree {
public:
    TPluginFree() {
        FEnvironment.insert(u"HOME"_s, FHome.path()); // the personal plugins
        FEnvironment.insert(u"XDG_CONFIG_HOME"_s, FHome.path());
        if (geteuid() != 0) {
            FEnvironment.insert(u"WIRESHARK_PLUGIN_DIR"_s, FHome.path());
            return;
        }
        // tshark ignores WIRESHARK_PLUGIN_DIR when run as root: it runs in a
        // mount namespace of its own where an empty tmpfs covers the folder.
        QProcess folders;
        folders.start(u"tshark"_s, {u"-G"_s, u"folders"_s});
        folders.waitForFinished(60'000);
        for (const QByteArray& line : folders.readAllStandardOutput().split('\n')) {
            if (line.startsWith("Global Lua Plugins:"))
                FGlobalFolder = QString::fromLocal8Bit(line.mid(line.indexOf(':') + 1).trimmed());
        }
    }

    // Starts tshark with arguments, as they are (-G must come first).
    void Start(QProcess& process, const QStringList& arguments) const {
        process.setProcessEnvironment(FEnvironment);
        if (FGlobalFolder.isEmpty()) {
            process.start(u"tshark"_s, arguments);
            return;
        }
        process.start(u"unshare"_s,
                      QStringList{u"--mount"_s, u"--propagation"_s, u"private"_s, u"--"_s,
                                  u"/bin/sh"_s, u"-c"_s,
                                  u"[ ! -d \"$1\" ] || mount -t tmpfs trovix-test \"$1\" || "
                                  u"exit 125; shift; exec tshark \"$@\""_s,
                                  u"sh"_s, FGlobalFolder} +
                          arguments);
    }

private:
    QTemporaryDir FHome;
    QProcessEnvironment FEnvironment = QProcessEnvironment::systemEnvironment();
    QString FGlobalFolder; // covered, when root
};

const TPluginFree& PluginFree() {
    static const TPluginFree pluginFree;
    return pluginFree;
}

// tshark with arguments as they are, the repository's dissector only where the
// arguments load it.
TTshark RunPlainTshark(const QStringList& arguments) {
    QProcess process;
    PluginFree().Start(process, arguments);
    TTshark result;
    if (!process.waitForFinished(120'000)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.Out = process.readAllStandardOutput();
    result.Err = process.readAllStandardError();
    return result;
}

TTshark RunTshark(const QStringList& arguments) {
    return RunPlainTshark(QStringList{u"-n"_s, u"-X"_s, u"lua_script:"_s + Dissector} + arguments);
}

// The dissector writes zero bytes, controls and backslashes of device texts as
// \xNN; the scanner's texts hold them as characters.
QString AsDissectorShowsIt(const QString& text) {
    QString shown;
    for (const QChar c : text) {
        if (c.unicode() < 32 || c.unicode() == 127 || c == u'\\')
            shown += u"\\x"_s + QString::number(c.unicode(), 16).rightJustified(2, u'0').toUpper();
        else
            shown += c;
    }
    return shown;
}

// One frame's fields, as tshark's JSON gives them: name -> values.
using TFrame = QHash<QString, QStringList>;

// Every frame of tshark's JSON output (-T json with -e fields).
QList<TFrame> ParseFrames(const QByteArray& json) {
    QList<TFrame> frames;
    for (const QJsonValue& packet : QJsonDocument::fromJson(json).array()) {
        TFrame frame;
        const QJsonObject layers = packet[u"_source"_s][u"layers"_s].toObject();
        for (auto it = layers.begin(); it != layers.end(); ++it) {
            QStringList values;
            for (const QJsonValue& value : it.value().toArray())
                values.append(value.toString());
            frame.insert(it.key(), values);
        }
        frames.append(frame);
    }
    return frames;
}

// Classic pcap, raw IPv4 packets (link type 101).
class TPcapWriter {
public:
    TPcapWriter() {
        Put32(0xA1B2C3D4);
        Put16(2);
        Put16(4);
        Put32(0);
        Put32(0);
        Put32(65535);
        Put32(101);
    }
    void Udp(std::uint32_t from, std::uint16_t fromPort, std::uint32_t to, std::uint16_t toPort,
             const QByteArray& payload) {
        QByteArray udp;
        Append16(udp, fromPort);
        Append16(udp, toPort);
        Append16(udp, static_cast<std::uint16_t>(8 + payload.size()));
        Append16(udp, 0); // no checksum
        Packet(17, from, to, udp + payload);
    }
    // One direction of a TCP stream; seq is advanced by the payload.
    void Tcp(std::uint32_t from, std::uint16_t fromPort, std::uint32_t to, std::uint16_t toPort,
             std::uint32_t& seq, std::uint32_t ack, const QByteArray& payload) {
        QByteArray tcp;
        Append16(tcp, fromPort);
        Append16(tcp, toPort);
        Append32(tcp, seq);
        Append32(tcp, ack);
        tcp.append(char(0x50)); // 20-byte header
        tcp.append(char(0x18)); // PSH, ACK
        Append16(tcp, 65535);
        Append16(tcp, 0);
        Append16(tcp, 0);
        Packet(6, from, to, tcp + payload);
        seq += static_cast<std::uint32_t>(payload.size());
    }
    bool Save(const QString& path) const {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(FBytes) == FBytes.size();
    }
    int Packets() const { return FPackets; }

private:
    static void Append16(QByteArray& b, std::uint16_t v) {
        b.append(char(v >> 8));
        b.append(char(v & 0xFF));
    }
    static void Append32(QByteArray& b, std::uint32_t v) {
        Append16(b, static_cast<std::uint16_t>(v >> 16));
        Append16(b, static_cast<std::uint16_t>(v & 0xFFFF));
    }
    void Put16(std::uint16_t v) { FBytes.append(reinterpret_cast<const char*>(&v), 2); }
    void Put32(std::uint32_t v) { FBytes.append(reinterpret_cast<const char*>(&v), 4); }
    void Packet(std::uint8_t protocol, std::uint32_t from, std::uint32_t to,
                const QByteArray& payload) {
        QByteArray ip;
        ip.append(char(0x45));
        ip.append(char(0));
        Append16(ip, static_cast<std::uint16_t>(20 + payload.size()));
        Append16(ip, static_cast<std::uint16_t>(FPackets));
        Append16(ip, 0);
        ip.append(char(64));
        ip.append(char(protocol));
        Append16(ip, 0);
        Append32(ip, from);
        Append32(ip, to);
        ip += payload;
        ++FPackets;
        Put32(static_cast<std::uint32_t>(FPackets)); // seconds: one packet a second
        Put32(0);
        Put32(static_cast<std::uint32_t>(ip.size()));
        Put32(static_cast<std::uint32_t>(ip.size()));
        FBytes += ip;
    }
    QByteArray FBytes;
    int FPackets = 0;
};

constexpr std::uint32_t PC = 0x0A4D0101;     // 10.77.1.1
constexpr std::uint32_t Module = 0x0A4D010A; // 10.77.1.10

QList<QByteArray> CorpusFiles(const QString& target) {
    QList<QByteArray> inputs;
    const QDir dir(Corpora + u'/' + target);
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            inputs.append(file.readAll());
    }
    return inputs;
}

// Random datagrams that begin like the real thing (one of the prefixes, cut
// anywhere), so that the walks get deep.
QList<QByteArray> RandomDatagrams(QRandomGenerator& random, const QList<QByteArray>& prefixes,
                                  int count) {
    QList<QByteArray> datagrams;
    for (int i = 0; i < count; ++i) {
        const QByteArray& prefix = prefixes.at(random.bounded(int(prefixes.size())));
        QByteArray bytes = prefix.first(random.bounded(int(prefix.size()) + 1));
        const int length = random.bounded(48);
        for (int j = 0; j < length; ++j)
            bytes.append(char(random.bounded(256)));
        datagrams.append(bytes);
    }
    return datagrams;
}

} // namespace

class TestDissector : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void capturedFieldsMatchTheScan_data();
    void capturedFieldsMatchTheScan();
    void cutRepliesAreMalformedNotErrors();
    void configurationExchanges_data();
    void configurationExchanges();
    void passwordNeverShown();
    void neverRaisesALuaError();
    void theRepositorysCopyRuns();
    void loadedTwiceIsHarmless();

private:
    QList<TFrame> FramesFrom(const QString& ip, const QString& presentField) const;
    QList<TFrame> FFrames;
    QJsonArray FModules;
};

void TestDissector::initTestCase() {
    if (QStandardPaths::findExecutable(u"tshark"_s).isEmpty())
        QSKIP("tshark is not installed");
    QFile scan(Here + u"/scan.json"_s);
    QVERIFY(scan.open(QIODevice::ReadOnly));
    const QJsonArray connections =
        QJsonDocument::fromJson(scan.readAll()).object()[u"connections"_s].toArray();
    QCOMPARE(connections.size(), 1);
    FModules = connections[0][u"modules"_s].toArray();
    QVERIFY(!FModules.isEmpty());

    QStringList arguments{u"-r"_s, Here + u"/capture.pcap"_s, u"-T"_s, u"json"_s};
    for (const char* field : {"frame.number",
                              "ip.src",
                              "trovix.qel.kind",
                              "trovix.qel.type",
                              "trovix.qel.mac",
                              "trovix.qel.port",
                              "trovix.qel.mask",
                              "trovix.qel.gateway",
                              "trovix.qel.firmware",
                              "trovix.qel.hardware",
                              "trovix.qel.memory",
                              "trovix.qel.standalone",
                              "trovix.qel.truncated",
                              "trovix.lantronix.type",
                              "trovix.lantronix.product",
                              "trovix.lantronix.mac",
                              "trovix.lantronix.firmware",
                              "trovix.lantronix.short",
                              "trovix.addp.type",
                              "trovix.addp.mac",
                              "trovix.addp.ip",
                              "trovix.addp.mask",
                              "trovix.addp.gateway",
                              "trovix.addp.firmware",
                              "trovix.addp.name",
                              "trovix.addp.truncated",
                              "trovix.ctrl.ok",
                              "trovix.ctrl.form",
                              "trovix.ctrl.type",
                              "trovix.ctrl.firmware",
                              "trovix.ctrl.hardware",
                              "trovix.ctrl.memory",
                              "trovix.ctrl.id_length"})
        arguments << u"-e"_s << QString::fromLatin1(field);
    const TTshark tshark = RunTshark(arguments);
    QVERIFY2(tshark.ExitCode == 0, tshark.Err.constData());
    QVERIFY2(!tshark.Err.contains("Lua"), tshark.Err.constData());
    FFrames = ParseFrames(tshark.Out);
    QVERIFY(FFrames.size() > 20);
}

QList<TFrame> TestDissector::FramesFrom(const QString& ip, const QString& presentField) const {
    QList<TFrame> frames;
    for (const TFrame& frame : FFrames) {
        if (frame.value(u"ip.src"_s).value(0) == ip && frame.contains(presentField))
            frames.append(frame);
    }
    return frames;
}

void TestDissector::capturedFieldsMatchTheScan_data() {
    QTest::addColumn<QJsonObject>("module");
    for (const QJsonValue& module : FModules)
        QTest::addRow("%s", qPrintable(module[u"ip"_s].toString())) << module.toObject();
}

// Each module the scanner printed: its discovery reply and its controller's
// identification as the dissector shows them, field by field.
void TestDissector::capturedFieldsMatchTheScan() {
    QFETCH(QJsonObject, module);
    const QString ip = module[u"ip"_s].toString();
    const bool standalone = module[u"standalone"_s].toInt() == 1;
    // label -> value, per group (0 device, 1 module)
    QHash<QString, QString> rows[2];
    for (const QJsonValue& row : module[u"properties"_s].toArray())
        rows[row[u"group"_s].toInt()].insert(row[u"label"_s].toString(),
                                             AsDissectorShowsIt(row[u"value"_s].toString()));
    const QHash<QString, QString>& moduleRows = standalone ? rows[0] : rows[1];

    struct TPair {
        const char* Label;
        const char* Field;
    };
    QList<TPair> pairs;
    QString present;
    switch (module[u"kind"_s].toInt()) {
    case 3:
        present = u"trovix.qel.type"_s;
        pairs = {{"MAC", "trovix.qel.mac"},
                 {"Port", "trovix.qel.port"},
                 {"Mask", "trovix.qel.mask"},
                 {"Gateway", "trovix.qel.gateway"},
                 {"Firmware", "trovix.qel.firmware"},
                 {"Hardware", "trovix.qel.hardware"},
                 {"Memory capacity [MB]", "trovix.qel.memory"}};
        break;
    case 2:
        present = u"trovix.lantronix.mac"_s;
        pairs = {{"MAC", "trovix.lantronix.mac"}};
        break;
    case 1:
        present = u"trovix.addp.mac"_s;
        pairs = {{"MAC", "trovix.addp.mac"},           {"IP", "trovix.addp.ip"},
                 {"Mask", "trovix.addp.mask"},         {"Gateway", "trovix.addp.gateway"},
                 {"Firmware", "trovix.addp.firmware"}, {"Name", "trovix.addp.name"}};
        break;
    default:
        QFAIL("unknown discovery kind");
    }
    const QList<TFrame> replies = FramesFrom(ip, present);
    QCOMPARE(replies.size(), 1);
    const TFrame& reply = replies.first();
    for (const TPair& pair : pairs) {
        const QString label = QString::fromLatin1(pair.Label);
        const QString field = QString::fromLatin1(pair.Field);
        QVERIFY2(moduleRows.contains(label) == reply.contains(field), pair.Field);
        if (moduleRows.contains(label))
            QCOMPARE(reply.value(field).value(0), moduleRows.value(label));
    }

    switch (module[u"kind"_s].toInt()) {
    case 3:
        QCOMPARE(reply.value(u"trovix.qel.type"_s).value(0), module[u"moduleType"_s].toString());
        QCOMPARE(reply.value(u"trovix.qel.standalone"_s).value(0) == u"1"_s, standalone);
        break;
    case 2: {
        QCOMPARE(reply.value(u"trovix.lantronix.product"_s).value(0),
                 module[u"moduleType"_s].toString());
        // The firmware comes in its own reply; the dissector stops at its first zero byte.
        const QList<TFrame> firmware = FramesFrom(ip, u"trovix.lantronix.firmware"_s);
        QCOMPARE(firmware.size(), 1);
        const QString scanned = moduleRows.value(u"Firmware"_s);
        QCOMPARE(firmware.first().value(u"trovix.lantronix.firmware"_s).value(0),
                 scanned.left(scanned.indexOf(u"\\x00"_s)));
        break;
    }
    default:
        break;
    }

    // The controller: identified modules match field by field; one that
    // refused the handshake shows as not accepted; standalone devices are
    // never asked.
    const QList<TFrame> identifications = FramesFrom(ip, u"trovix.ctrl.type"_s);
    const QList<TFrame> answers = FramesFrom(ip, u"trovix.ctrl.ok"_s);
    if (standalone) {
        QVERIFY(answers.isEmpty());
        return;
    }
    if (module[u"noAnswer"_s].toInt() == 1) {
        QVERIFY(identifications.isEmpty());
        QCOMPARE(answers.size(), 1);
        QCOMPARE(answers.first().value(u"trovix.ctrl.ok"_s).value(0), u"0"_s);
        return;
    }
    QCOMPARE(identifications.size(), 1);
    const TFrame& id = identifications.first();
    QCOMPARE(id.value(u"trovix.ctrl.type"_s).value(0), module[u"deviceType"_s].toString());
    QCOMPARE(id.value(u"trovix.ctrl.hardware"_s).value(0), rows[0].value(u"Hardware"_s));
    QCOMPARE(id.value(u"trovix.ctrl.firmware"_s).value(0), rows[0].value(u"Firmware"_s));
    if (rows[0].contains(u"Memory capacity [MB]"_s))
        QCOMPARE(id.value(u"trovix.ctrl.memory"_s).value(0),
                 rows[0].value(u"Memory capacity [MB]"_s));
    const int form = answers.first().value(u"trovix.ctrl.form"_s).value(0).toInt();
    QCOMPARE(id.value(u"trovix.ctrl.id_length"_s).value(0).toInt(), form == 1 ? 21 : 23);
}

// The replies the scanner dropped because they were cut are exactly the ones
// the dissector marks as malformed; it shows them without an error.
void TestDissector::cutRepliesAreMalformedNotErrors() {
    QSet<QString> scanned;
    for (const QJsonValue& module : FModules)
        scanned.insert(module[u"ip"_s].toString());
    QSet<QString> malformed;
    for (const TFrame& frame : FFrames) {
        for (const QString& flag :
             {u"trovix.qel.truncated"_s, u"trovix.addp.truncated"_s, u"trovix.lantronix.short"_s}) {
            if (frame.contains(flag))
                malformed.insert(frame.value(u"ip.src"_s).value(0));
        }
    }
    QCOMPARE(malformed, (QSet<QString>{u"10.77.1.30"_s, u"10.77.1.34"_s}));
    QVERIFY(!malformed.intersects(scanned));
}

// The fields of the configuration capture, one frame per ADDP message type
// (discovery, seen three times, is left out).
QHash<int, TFrame> ConfigurationFrames() {
    QStringList arguments{u"-r"_s, Here + u"/addp-config.pcap"_s, u"-T"_s, u"json"_s};
    for (const char* field :
         {"trovix.addp.type", "trovix.addp.target", "trovix.addp.ip", "trovix.addp.mask",
          "trovix.addp.gateway", "trovix.addp.dhcp", "trovix.addp.password_length",
          "trovix.addp.mac", "trovix.addp.result", "trovix.addp.error", "trovix.addp.truncated"})
        arguments << u"-e"_s << QString::fromLatin1(field);
    const TTshark tshark = RunTshark(arguments);
    QHash<int, TFrame> frames;
    for (const TFrame& frame : ParseFrames(tshark.Out)) {
        const int type = frame.value(u"trovix.addp.type"_s).value(0).toInt();
        if (type > 2)
            frames.insert(type, frame);
    }
    return frames;
}

void TestDissector::configurationExchanges_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<TFrame>("expected");

    const QStringList module{u"00:40:9D:00:01:12"_s};
    const auto success = [&module] {
        return TFrame{{u"trovix.addp.mac"_s, module},
                      {u"trovix.addp.result"_s, {u"0x00"_s}},
                      {u"trovix.addp.error"_s, {u"0x00"_s}}};
    };
    // The wrong password was "wrong-pass", the default "dbps".
    QTest::newRow("DHCP request") << 7
                                  << TFrame{{u"trovix.addp.target"_s, module},
                                            {u"trovix.addp.dhcp"_s, {u"1"_s}},
                                            {u"trovix.addp.password_length"_s, {u"10"_s}}};
    QTest::newRow("authentication failure") << 8
                                            << TFrame{{u"trovix.addp.mac"_s, module},
                                                      {u"trovix.addp.result"_s, {u"0xff"_s}},
                                                      {u"trovix.addp.error"_s, {u"0x01"_s}}};
    QTest::newRow("static request") << 3
                                    << TFrame{{u"trovix.addp.ip"_s, {u"10.77.1.12"_s}},
                                              {u"trovix.addp.mask"_s, {u"255.255.255.0"_s}},
                                              {u"trovix.addp.gateway"_s, {u"10.77.1.1"_s}},
                                              {u"trovix.addp.target"_s, module},
                                              {u"trovix.addp.password_length"_s, {u"4"_s}}};
    QTest::newRow("static response") << 4 << success();
    QTest::newRow("reboot request")
        << 5
        << TFrame{{u"trovix.addp.target"_s, module}, {u"trovix.addp.password_length"_s, {u"4"_s}}};
    QTest::newRow("reboot response") << 6 << success();
}

void TestDissector::configurationExchanges() {
    QFETCH(int, type);
    QFETCH(TFrame, expected);
    static const QHash<int, TFrame> frames = ConfigurationFrames();
    QVERIFY2(frames.contains(type), "no such message in addp-config.pcap");
    const TFrame& frame = frames[type];
    QVERIFY(!frame.contains(u"trovix.addp.truncated"_s));
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(frame.value(it.key()), it.value());
}

// Whatever tshark prints of the packets' tree, the password is not in it.
void TestDissector::passwordNeverShown() {
    const TTshark tshark = RunTshark({u"-r"_s, Here + u"/addp-config.pcap"_s, u"-V"_s});
    QCOMPARE(tshark.ExitCode, 0);
    QVERIFY(tshark.Out.contains("Password length: 10"));
    QVERIFY(!tshark.Out.contains("wrong-pass"));
    QVERIFY(!tshark.Out.contains("dbps"));
}

void TestDissector::neverRaisesALuaError() {
    TPcapWriter capture;
    QRandomGenerator random(2101);
    struct TTarget {
        const char* Corpus;
        std::uint16_t Port;
        QList<QByteArray> Prefixes;
    };
    const QList<TTarget> udp = {
        {"qel", 9666, {QByteArray("\x01\x03QNE\x08\x02", 7), QByteArray("\x0B\x01\xAA", 3)}},
        {"lantronix",
         30718,
         {QByteArray("\0\0\0\xF5", 4), QByteArray("\0\0\0\xF7", 4), QByteArray("\0\x01\0\xF4", 4)}},
        {"addp", 2362, {QByteArray("DIGI\0\x02\0\x10", 8), QByteArray("DIGI\0\x01\0\x06", 8)}},
        {"addpconfig",
         2362,
         {QByteArray("DIGI\0\x04\0\x10", 8), QByteArray("DIGI\0\x03\0\x17", 8),
          QByteArray("DIGI\0\x07\0\x0c", 8), QByteArray("DIGI\0\x05\0\x0b", 8)}}};
    std::uint16_t ephemeral = 40000;
    for (const TTarget& target : udp) {
        QList<QByteArray> inputs = CorpusFiles(QString::fromLatin1(target.Corpus));
        QVERIFY2(!inputs.isEmpty(), target.Corpus);
        inputs += RandomDatagrams(random, target.Prefixes, 300);
        for (const QByteArray& input : inputs) {
            capture.Udp(Module, target.Port, PC, ephemeral, input); // as a reply
            capture.Udp(PC, ephemeral, Module, target.Port, input); // as a request
        }
        ++ephemeral;
    }
    // The controller's side of a query per input, once whole and once a byte a
    // segment, so that the reassembly sees every way of being cut.
    QList<QByteArray> streams = CorpusFiles(u"tcpquery"_s);
    QVERIFY(!streams.isEmpty());
    for (const QByteArray& input :
         RandomDatagrams(random, {QByteArray("Ok\x01XYZW", 7), QByteArray("Ok\x02", 3)}, 100))
        streams.append(input);
    for (const QByteArray& stream : std::as_const(streams)) {
        for (const int segment : {int(stream.size()), 1, 5}) {
            if (segment == 0)
                continue;
            std::uint32_t pcSeq = 1000;
            std::uint32_t moduleSeq = 5000;
            capture.Tcp(PC, ephemeral, Module, 2101, pcSeq, moduleSeq, "QEL?");
            for (qsizetype at = 0; at < stream.size(); at += segment)
                capture.Tcp(Module, 2101, PC, ephemeral, moduleSeq, pcSeq, stream.mid(at, segment));
            capture.Tcp(PC, ephemeral, Module, 2101, pcSeq, moduleSeq, "QELi");
            ++ephemeral;
        }
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(u"fuzz.pcap"_s);
    QVERIFY(capture.Save(path));

    const TTshark tshark = RunTshark({u"-r"_s, path, u"-V"_s});
    QCOMPARE(tshark.ExitCode, 0);
    QVERIFY2(!tshark.Err.contains("Lua"), tshark.Err.constData());
    QVERIFY(!tshark.Out.contains("Lua Error"));
    QVERIFY(!tshark.Out.contains("dissector fault"));
    // Every packet reached one of the dissectors (nothing was left to "data").
    const int dissected = static_cast<int>(tshark.Out.count("Trovix QEL discovery\n") +
                                           tshark.Out.count("Trovix Lantronix discovery\n") +
                                           tshark.Out.count("Trovix Digi ADDP\n"));
    QVERIFY2(dissected > 1500, QByteArray::number(dissected).constData());
    QVERIFY(tshark.Out.contains("Trovix controller query\n"));
}

// The one copy of the dissector that tshark loads in these tests is the
// repository's, whatever this machine has installed.
void TestDissector::theRepositorysCopyRuns() {
    const TTshark tshark =
        RunPlainTshark({u"-G"_s, u"plugins"_s, u"-X"_s, u"lua_script:"_s + Dissector});
    QCOMPARE(tshark.ExitCode, 0);
    QStringList copies;
    for (const QByteArray& line : tshark.Out.split('\n')) {
        if (line.contains("trovix.lua"))
            copies.append(QString::fromLocal8Bit(line.split('\t').last()));
    }
    QCOMPARE(copies, QStringList{Dissector});
}

// The package's copy and the one given with -X, or the same file twice: the
// first one dissects, the second steps aside without an error.
void TestDissector::loadedTwiceIsHarmless() {
    const TTshark tshark =
        RunTshark({u"-X"_s, u"lua_script:"_s + Dissector, u"-r"_s, Here + u"/capture.pcap"_s,
                   u"-Y"_s, u"trovix.ctrl.type == \"PIS3\""_s, u"-T"_s, u"fields"_s, u"-e"_s,
                   u"trovix.ctrl.firmware"_s});
    QCOMPARE(tshark.ExitCode, 0);
    QVERIFY2(!tshark.Err.contains("Lua"), tshark.Err.constData());
    QVERIFY2(tshark.Out.split('\n').contains("1.123"), tshark.Out.constData());
}

QTEST_GUILESS_MAIN(TestDissector)
#include "tst_dissector.moc"
