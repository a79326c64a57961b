#include "device_record.h"

#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

class TestDevice : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void greaterByIP_data();
    void greaterByIP();
    void sortingGivesDescendingText();
    void addressOrder();
    void sameModule_data();
    void sameModule();
    void copiesAreIndependent();
    void recordsStayPutWhenTheListGrows();
};

namespace {
TDevice WithIP(const QString& ip) {
    TDevice device;
    device.IP = ip;
    return device;
}

// A module record: "local ip kind MAC..." (a MAC "-" for none), and "+L" for
// Lantronix replies folded into a record of another kind, their MAC after it.
TDevice Record(const QString& fields) {
    const QStringList parts = fields.split(u' ');
    TDevice device = WithIP(parts[1]);
    device.LocalIP = parts[0];
    device.Kind = static_cast<std::uint8_t>(parts[2].toUInt());
    bool lantronix = false;
    for (const QString& part : parts.mid(3)) {
        if (part == u"+L"_s) {
            lantronix = true;
            device.LantronixParts = LantronixPart::Product;
            continue;
        }
        if (part == u"-"_s)
            continue;
        TProperty mac{PropertyId::MAC, part};
        mac.Protocol = lantronix ? DiscoveryKind::Lantronix : DiscoveryKind::None;
        // The Lantronix rows lead a record, as the merge lays them out.
        if (lantronix)
            device.ModuleProperties.prepend(mac);
        else
            device.ModuleProperties.append(mac);
    }
    return device;
}
} // namespace

void TestDevice::greaterByIP_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("greater");
    QTest::newRow("text, not numbers") << u"192.168.1.9"_s << u"192.168.1.10"_s << true;
    QTest::newRow("reverse") << u"192.168.1.10"_s << u"192.168.1.9"_s << false;
    QTest::newRow("prefix is smaller") << u"10.0.0.1"_s << u"10.0.0.10"_s << false;
    QTest::newRow("longer than its prefix") << u"10.0.0.10"_s << u"10.0.0.1"_s << true;
    QTest::newRow("equal") << u"10.0.0.1"_s << u"10.0.0.1"_s << false;
    QTest::newRow("empty is smallest") << QString() << u"0"_s << false;
    // Code units, not code points: U+FF61 is above the surrogate U+D83D.
    QTest::newRow("code unit order")
        << QString(QChar(0xFF61)) << QString::fromUtf16(u"\U0001F600") << true;
}

void TestDevice::greaterByIP() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, greater);
    QCOMPARE(DeviceGreaterByIP(WithIP(a), WithIP(b)), greater);
}

void TestDevice::sortingGivesDescendingText() {
    TDeviceList devices{WithIP(u"10.0.0.10"_s), WithIP(u"10.0.0.9"_s), WithIP(u"10.0.0.100"_s)};
    std::sort(devices.begin(), devices.end(), DeviceGreaterByIP);
    QCOMPARE(devices[0].IP, u"10.0.0.9"_s);
    QCOMPARE(devices[1].IP, u"10.0.0.100"_s);
    QCOMPARE(devices[2].IP, u"10.0.0.10"_s);
}

// Under a connection modules go by address as numbers, then by MAC, then by
// protocol, whatever order they came in.
void TestDevice::addressOrder() {
    const QStringList expected{
        u"l 10.0.0.9 3 -"_s,
        u"l 10.0.0.10 3 00:1A:2B:3C:4D:01"_s,
        u"l 10.0.0.10 3 00:1a:2b:3c:4d:02"_s,
        u"l 10.0.0.10 3 00:1A:2B:3C:4D:03"_s,
        u"l 10.0.0.100 1 00:40:9D:00:00:01"_s,
        u"l 10.0.0.100 3 00:40:9D:00:00:01"_s,
        u"l 192.168.1.2 3 -"_s,
        // Texts that are no address last, as text.
        u"l 10.0.0 3 -"_s,
        u"l junk 3 -"_s,
    };
    QList<TDevice> devices;
    for (const QString& fields : expected)
        devices.append(Record(fields));
    std::reverse(devices.begin(), devices.end());
    std::swap(devices[2], devices[6]);
    std::stable_sort(devices.begin(), devices.end(), DeviceLessByAddress);
    QList<TDevice> sorted;
    for (const QString& fields : expected)
        sorted.append(Record(fields));
    QCOMPARE(devices, sorted);
    QVERIFY(!DeviceLessByAddress(sorted[1], sorted[1]));
}

void TestDevice::sameModule_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");

    QTest::newRow("same MAC") << u"l 10.0.0.5 3 00:1A:2B:3C:4D:01"_s
                              << u"l 10.0.0.5 3 00:1a:2b:3c:4d:01"_s << true;
    QTest::newRow("same MAC, moved")
        << u"l 10.0.0.5 3 00:1A:2B:3C:4D:01"_s << u"l 10.0.0.6 3 00:1A:2B:3C:4D:01"_s << true;
    QTest::newRow("sharing an address, other MACs")
        << u"l 10.0.0.5 3 00:1A:2B:3C:4D:01"_s << u"l 10.0.0.5 3 00:1A:2B:3C:4D:02"_s << false;
    QTest::newRow("another connection")
        << u"l 10.0.0.5 3 00:1A:2B:3C:4D:01"_s << u"m 10.0.0.5 3 00:1A:2B:3C:4D:01"_s << false;
    // A Lantronix module before its product reply (its MAC) has come.
    QTest::newRow("no MAC yet, same address and protocol")
        << u"l 10.0.0.5 2 00:20:4A:00:00:01"_s << u"l 10.0.0.5 2 -"_s << true;
    QTest::newRow("no MAC yet, another address")
        << u"l 10.0.0.5 2 00:20:4A:00:00:01"_s << u"l 10.0.0.6 2 -"_s << false;
    QTest::newRow("no MAC yet, another protocol")
        << u"l 10.0.0.5 3 00:1A:2B:3C:4D:01"_s << u"l 10.0.0.5 2 -"_s << false;
    // A module answering QEL and Lantronix, each with a MAC of its own.
    QTest::newRow("two protocols, its Lantronix reply alone")
        << u"l 10.0.0.5 3 00:1A:2B:3C:4D:01 +L 00:20:4A:00:00:01"_s
        << u"l 10.0.0.5 2 00:20:4A:00:00:01"_s << true;
    QTest::newRow("two protocols, its firmware reply alone")
        << u"l 10.0.0.5 3 00:1A:2B:3C:4D:01 +L 00:20:4A:00:00:01"_s << u"l 10.0.0.5 2 -"_s << true;
    QTest::newRow("two protocols, its QEL reply alone")
        << u"l 10.0.0.5 3 00:1A:2B:3C:4D:01 +L 00:20:4A:00:00:01"_s
        << u"l 10.0.0.5 3 00:1A:2B:3C:4D:01"_s << true;
}

// What ties a module's new replies to its row of the search before, both
// ways round; and the MAC that names a record of two protocols is its own
// protocol's, whichever reply came first.
void TestDevice::sameModule() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    QCOMPARE(SameModule(Record(a), Record(b)), same);
    QCOMPARE(SameModule(Record(b), Record(a)), same);
    QCOMPARE(DeviceMAC(Record(u"l 10.0.0.5 3 00:1A:2B:3C:4D:01 +L 00:20:4A:00:00:01"_s)),
             u"00:1A:2B:3C:4D:01"_s);
}

void TestDevice::copiesAreIndependent() {
    const TDevice fresh;
    QCOMPARE(fresh.Kind, DiscoveryKind::None);
    QCOMPARE(fresh.NoAnswer, 0);
    QCOMPARE(fresh.Standalone, 0);
    QVERIFY(fresh.IP.isEmpty() && fresh.DeviceType.isEmpty() && fresh.ModuleType.isEmpty() &&
            fresh.LocalIP.isEmpty());
    QVERIFY(fresh.ModuleProperties.isEmpty() && fresh.DeviceProperties.isEmpty());

    TDevice original = WithIP(u"10.0.0.5"_s);
    for (std::uint8_t id = 0; id < 5; ++id)
        original.ModuleProperties.append({id, QString::number(id)});
    TDevice copy = original;
    copy.ModuleProperties.append({PropertyId::ControllerFirmware, u"1.00"_s});
    copy.ModuleProperties[0].Text = u"changed"_s;
    QCOMPARE(original.ModuleProperties.size(), 5);
    QCOMPARE(original.ModuleProperties[0].Text, u"0"_s);
}

void TestDevice::recordsStayPutWhenTheListGrows() {
    // The tree and the connections keep pointers into the list while late
    // replies are still appended to it.
    TDeviceList devices{WithIP(u"10.0.0.1"_s)};
    const TDevice* first = &devices[0];
    for (int i = 0; i < 10000; ++i)
        devices.append(WithIP(QString::number(i)));
    QCOMPARE(&devices[0], first);
    QCOMPARE(first->IP, u"10.0.0.1"_s);
}

QTEST_APPLESS_MAIN(TestDevice)
#include "tst_device.moc"
