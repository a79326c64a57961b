// The connection list: tying devices to connections by address text, the
// DHCP flag kept as a flag, and the subnets of a connection's
// addresses.

#include "catalogue.h"
#include "connections.h"
#include "texts.h"

#include <QStandardPaths>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

TNIC Connection(const QString& name, const QString& ip) {
    TNIC nic;
    nic.ConnectionName = name;
    nic.Description = name;
    nic.IP = ip;
    nic.Mask = u"255.255.255.0"_s;
    nic.DHCP = false;
    nic.OperStatus = 1;
    return nic;
}

TDevice Device(const QString& ip, const QString& localIP) {
    TDevice device;
    device.IP = ip;
    device.LocalIP = localIP;
    device.Kind = DiscoveryKind::QEL;
    return device;
}

// A connection with these "ip/mask" addresses, the first as IP/Mask as the
// system enumeration gives them.
TNIC WithAddresses(const QStringList& addresses) {
    TNIC nic = Connection(u"eth0"_s, u"0.0.0.0"_s);
    nic.Mask = u"0.0.0.0"_s;
    for (const QString& address : addresses) {
        const QStringList parts = address.split(u'/');
        nic.Addresses.append({parts.value(0), parts.value(1)});
    }
    if (!nic.Addresses.isEmpty()) {
        nic.IP = nic.Addresses.first().IP;
        nic.Mask = nic.Addresses.first().Mask;
    }
    return nic;
}

QList<const TDevice*> Pointers(const TDeviceList& devices, const QList<int>& positions) {
    QList<const TDevice*> pointers;
    for (int position : positions)
        pointers.append(&devices[position]);
    return pointers;
}

} // namespace

class TestTNICHolder : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void comparator_data();
    void comparator();
    void assignDevices();
    void assignDevicesOrdersAndFilters();
    void assignDevicesAgainReplaces();
    void clearDevicesKeepsRecords();
    void refreshDropsRecordsAndDevices();
    void dhcpKept();
    void subnet_data();
    void subnet();
    void everyAddress_data();
    void everyAddress();
    void assignGivesTheFirstAddress();
};

void TestTNICHolder::initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
}

void TestTNICHolder::comparator_data() {
    QTest::addColumn<QString>("localIP");
    QTest::addColumn<QString>("connectionIP");
    QTest::addColumn<bool>("matches");

    QTest::newRow("same text") << u"192.168.1.10"_s << u"192.168.1.10"_s << true;
    QTest::newRow("same address, leading zeros")
        << u"192.168.001.010"_s << u"192.168.1.10"_s << false;
    QTest::newRow("prefix of the other") << u"192.168.1.1"_s << u"192.168.1.10"_s << false;
    QTest::newRow("trailing space") << u"192.168.1.10 "_s << u"192.168.1.10"_s << false;
    QTest::newRow("no local address against none") << QString() << u"0.0.0.0"_s << false;
}

void TestTNICHolder::comparator() {
    QFETCH(QString, localIP);
    QFETCH(QString, connectionIP);
    QFETCH(bool, matches);

    QCOMPARE(TNICComparator(connectionIP)(Device(u"10.1.1.1"_s, localIP)), matches);
}

void TestTNICHolder::assignDevices() {
    // Two connections with one address text (two adapters set up alike) both
    // get every device found through it (here already in descending order).
    TNICHolder holder;
    holder.Assign({Connection(u"LAN 1"_s, u"192.168.1.10"_s), Connection(u"LAN 2"_s, u"10.0.0.1"_s),
                   Connection(u"LAN 3"_s, u"192.168.1.10"_s),
                   Connection(u"Unplugged"_s, u"0.0.0.0"_s)});
    const TDeviceList devices{
        Device(u"192.168.1.9"_s, u"192.168.1.10"_s), Device(u"10.0.0.7"_s, u"10.0.0.1"_s),
        Device(u"192.168.1.50"_s, u"192.168.001.010"_s),
        Device(u"192.168.1.2"_s, u"192.168.1.10"_s), Device(u"10.0.0.5"_s, u"10.0.0.1"_s)};

    holder.AssignDevices(devices);

    QCOMPARE(holder.Count(), 4);
    QCOMPARE(holder[0].Devices, Pointers(devices, {0, 3}));
    QCOMPARE(holder[1].Devices, Pointers(devices, {1, 4}));
    QCOMPARE(holder[2].Devices, Pointers(devices, {0, 3}));
    QVERIFY(holder[3].Devices.isEmpty());
    // The device at 192.168.001.010 belongs to no connection.
    for (const TNIC& nic : holder.NICs())
        QVERIFY(!nic.Devices.contains(&devices[2]));
}

// The list itself is never reordered (records keep their places while a
// search runs): each connection holds its devices in the order the tree shows,
// descending by IP text, equal texts in list order; a filter by list index
// leaves out what is not to show yet.
void TestTNICHolder::assignDevicesOrdersAndFilters() {
    TNICHolder holder;
    holder.Assign({Connection(u"LAN 1"_s, u"10.0.0.1"_s)});
    TDeviceList devices{Device(u"10.0.0.10"_s, u"10.0.0.1"_s), Device(u"10.0.0.9"_s, u"10.0.0.1"_s),
                        Device(u"10.0.0.2"_s, u"10.0.0.1"_s), Device(u"10.0.0.9"_s, u"10.0.0.1"_s)};
    devices[3].Kind = DiscoveryKind::Digi; // the same module found by a second protocol
    const TDeviceList before = devices;

    holder.AssignDevices(devices);
    QCOMPARE(holder[0].Devices, Pointers(devices, {1, 3, 2, 0}));
    QCOMPARE(devices, before);

    holder.AssignDevices(devices, [](qsizetype index) { return index != 1; });
    QCOMPARE(holder[0].Devices, Pointers(devices, {3, 2, 0}));
}

void TestTNICHolder::assignDevicesAgainReplaces() {
    TNICHolder holder;
    holder.Assign({Connection(u"LAN"_s, u"10.0.0.1"_s)});
    const TDeviceList firstRun{Device(u"10.0.0.7"_s, u"10.0.0.1"_s)};
    holder.AssignDevices(firstRun);

    const TDeviceList secondRun{Device(u"10.0.0.9"_s, u"10.0.0.1"_s),
                                Device(u"10.0.0.8"_s, u"10.0.0.1"_s)};
    holder.AssignDevices(secondRun);

    QCOMPARE(holder[0].Devices, Pointers(secondRun, {0, 1}));
}

void TestTNICHolder::clearDevicesKeepsRecords() {
    TNICHolder holder;
    holder.Assign({Connection(u"LAN 1"_s, u"10.0.0.1"_s), Connection(u"LAN 2"_s, u"10.0.1.1"_s)});
    const TDeviceList devices{Device(u"10.0.0.7"_s, u"10.0.0.1"_s),
                              Device(u"10.0.1.7"_s, u"10.0.1.1"_s)};
    holder.AssignDevices(devices);
    QCOMPARE(holder[1].Devices.size(), 1);

    holder.ClearDevices();

    QCOMPARE(holder.Count(), 2);
    QCOMPARE(holder[0].ConnectionName, u"LAN 1"_s);
    QCOMPARE(holder[1].IP, u"10.0.1.1"_s);
    QVERIFY(holder[0].Devices.isEmpty());
    QVERIFY(holder[1].Devices.isEmpty());
}

void TestTNICHolder::refreshDropsRecordsAndDevices() {
    // Reads this machine's list (nothing is sent): whatever it holds, the
    // records assigned before are gone and no device is attached.
    TNICHolder holder;
    holder.Assign({Connection(u"Earlier run"_s, u"10.99.0.1"_s)});
    const TDeviceList devices{Device(u"10.99.0.7"_s, u"10.99.0.1"_s)};
    holder.AssignDevices(devices);

    holder.Refresh();

    for (const TNIC& nic : holder.NICs()) {
        QVERIFY(nic.ConnectionName != u"Earlier run"_s);
        QVERIFY(nic.Devices.isEmpty());
    }
}

void TestTNICHolder::dhcpKept() {
    // The flag, not a text: the window says it in the language of the moment.
    TNIC leased = Connection(u"LAN 1"_s, u"10.0.0.1"_s);
    leased.DHCP = true;
    TNIC unknown = Connection(u"LAN 3"_s, u"10.0.2.1"_s);
    unknown.DHCP = std::nullopt;
    TNICHolder holder;
    holder.Assign({leased, Connection(u"LAN 2"_s, u"10.0.1.1"_s), unknown});
    QCOMPARE(holder[0].DHCP, std::optional<bool>(true));
    QCOMPARE(holder[1].DHCP, std::optional<bool>(false));
    QVERIFY(!holder[2].DHCP.has_value());
}

void TestTNICHolder::subnet_data() {
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("subnet");
    QTest::addColumn<bool>("outside");

    QTest::newRow("inside") << u"10.1.2.5"_s << u"255.255.255.0"_s << u"10.1.2.200"_s
                            << u"10.1.2.0/24"_s << false;
    QTest::newRow("factory address elsewhere")
        << u"10.1.2.5"_s << u"255.255.255.0"_s << u"192.168.1.100"_s << u"10.1.2.0/24"_s << true;
    QTest::newRow("next subnet up")
        << u"10.1.2.5"_s << u"255.255.255.0"_s << u"10.1.3.1"_s << u"10.1.2.0/24"_s << true;
    QTest::newRow("wide mask") << u"172.16.5.1"_s << u"255.240.0.0"_s << u"172.31.255.254"_s
                               << u"172.16.0.0/12"_s << false;
    QTest::newRow("narrow mask, just outside")
        << u"10.0.0.1"_s << u"255.255.255.252"_s << u"10.0.0.4"_s << u"10.0.0.0/30"_s << true;
    QTest::newRow("host mask") << u"10.0.0.1"_s << u"255.255.255.255"_s << u"10.0.0.1"_s
                               << u"10.0.0.1/32"_s << false;
    // Without a subnet nothing lies outside it.
    QTest::newRow("no address") << u"0.0.0.0"_s << u"0.0.0.0"_s << u"10.0.0.9"_s << QString()
                                << false;
    QTest::newRow("mask with a hole")
        << u"10.0.0.1"_s << u"255.0.255.0"_s << u"11.0.0.9"_s << QString() << false;
    QTest::newRow("module address unreadable")
        << u"10.1.2.5"_s << u"255.255.255.0"_s << u"fe80::1"_s << u"10.1.2.0/24"_s << false;
}

void TestTNICHolder::subnet() {
    QFETCH(QString, ip);
    QFETCH(QString, mask);
    QFETCH(QString, module);
    QFETCH(QString, subnet);
    QFETCH(bool, outside);
    TNIC nic = Connection(u"eth0"_s, ip);
    nic.Mask = mask;
    QCOMPARE(SubnetText(nic), subnet);
    QCOMPARE(OutsideSubnet(Device(module, ip), nic), outside);
    // The modules found by address have no subnet of the PC's to be outside of.
    nic.Remote = true;
    QCOMPARE(OutsideSubnet(Device(module, ip), nic), false);
}

void TestTNICHolder::everyAddress_data() {
    QTest::addColumn<QStringList>("addresses"); // "ip/mask", in the system's order
    QTest::addColumn<QString>("module");
    QTest::addColumn<QStringList>("subnets");
    QTest::addColumn<bool>("outside");
    QTest::addColumn<QString>("source"); // the controller query's source address

    const QString c24 = u"255.255.255.0"_s;
    const QStringList factory{u"10.88.0.1/"_s + c24, u"192.168.1.1/"_s + c24};
    const QStringList factorySubnets{u"10.88.0.0/24"_s, u"192.168.1.0/24"_s};

    // The technician's second address reaches the module at its factory address.
    QTest::newRow("module in the second subnet")
        << factory << u"192.168.1.50"_s << factorySubnets << false << u"192.168.1.1"_s;
    QTest::newRow("module in the first subnet")
        << factory << u"10.88.0.50"_s << factorySubnets << false << u"10.88.0.1"_s;
    QTest::newRow("module in neither: the first address")
        << factory << u"172.16.0.5"_s << factorySubnets << true << u"10.88.0.1"_s;
    QTest::newRow("module address unreadable")
        << factory << u"fe80::1"_s << factorySubnets << false << u"10.88.0.1"_s;
    QTest::newRow("no address") << QStringList() << u"10.0.0.9"_s << QStringList() << false
                                << u"0.0.0.0"_s;
    // Two addresses of one subnet (a secondary one) name it once; the query
    // leaves from the first of them.
    QTest::newRow("two addresses in one subnet")
        << QStringList{u"10.77.1.2/"_s + c24, u"10.77.1.3/"_s + c24} << u"10.77.1.9"_s
        << QStringList{u"10.77.1.0/24"_s} << false << u"10.77.1.2"_s;
    QTest::newRow("one address listed twice")
        << QStringList{u"10.77.1.2/"_s + c24, u"10.77.1.2/"_s + c24} << u"10.77.2.9"_s
        << QStringList{u"10.77.1.0/24"_s} << true << u"10.77.1.2"_s;
    // Nested subnets: the narrower one is the route the system takes, and the
    // address the module expects the query from.
    QTest::newRow("nested subnets, narrower second")
        << QStringList{u"10.0.0.1/255.0.0.0"_s, u"10.1.2.3/"_s + c24} << u"10.1.2.50"_s
        << QStringList{u"10.0.0.0/8"_s, u"10.1.2.0/24"_s} << false << u"10.1.2.3"_s;
    QTest::newRow("nested subnets, module only in the wider")
        << QStringList{u"10.0.0.1/255.0.0.0"_s, u"10.1.2.3/"_s + c24} << u"10.9.9.9"_s
        << QStringList{u"10.0.0.0/8"_s, u"10.1.2.0/24"_s} << false << u"10.0.0.1"_s;
    // A mask that is no prefix names no subnet, and the module may lie behind it.
    QTest::newRow("mask with a hole beside a subnet")
        << QStringList{u"10.0.0.1/255.0.255.0"_s, u"192.168.1.1/"_s + c24} << u"11.0.0.9"_s
        << QStringList{u"192.168.1.0/24"_s} << false << u"10.0.0.1"_s;
    QTest::newRow("mask with a hole, module in the subnet beside it")
        << QStringList{u"10.0.0.1/255.0.255.0"_s, u"192.168.1.1/"_s + c24} << u"192.168.1.50"_s
        << QStringList{u"192.168.1.0/24"_s} << false << u"192.168.1.1"_s;
    QTest::newRow("mask 0.0.0.0 beside a subnet")
        << QStringList{u"10.88.0.1/"_s + c24, u"192.168.1.1/0.0.0.0"_s} << u"172.16.0.5"_s
        << QStringList{u"10.88.0.0/24"_s} << false << u"10.88.0.1"_s;
}

void TestTNICHolder::everyAddress() {
    QFETCH(QStringList, addresses);
    QFETCH(QString, module);
    QFETCH(QStringList, subnets);
    QFETCH(bool, outside);
    QFETCH(QString, source);
    TNIC nic = WithAddresses(addresses);

    QCOMPARE(SubnetTexts(nic), subnets);
    QCOMPARE(OutsideSubnet(Device(module, nic.IP), nic), outside);
    QCOMPARE(QuerySourceAddress(nic, module), source);

    // The modules found by address: no subnet of the PC's, and the system
    // chooses the source.
    nic.Remote = true;
    nic.IP.clear();
    QCOMPARE(SubnetTexts(nic), QStringList());
    QCOMPARE(OutsideSubnet(Device(module, nic.IP), nic), false);
    QCOMPARE(QuerySourceAddress(nic, module), QString());
}

void TestTNICHolder::assignGivesTheFirstAddress() {
    // A record made with IP/Mask alone counts them as its one address; one
    // without an address, and the record of the modules found by address, get none.
    TNIC remote;
    remote.Remote = true;
    remote.Description = u"10.91.2.0/24"_s;
    TNIC twoAddresses = WithAddresses({u"10.88.0.1/255.255.255.0"_s, u"192.168.1.1/255.255.0.0"_s});
    TNICHolder holder;
    holder.Assign({Connection(u"LAN"_s, u"10.0.0.1"_s), Connection(u"Unplugged"_s, u"0.0.0.0"_s),
                   twoAddresses, remote});

    QCOMPARE(holder[0].Addresses, (QList<TNICAddress>{{u"10.0.0.1"_s, u"255.255.255.0"_s}}));
    QVERIFY(holder[1].Addresses.isEmpty());
    QCOMPARE(holder[2].Addresses, twoAddresses.Addresses);
    QVERIFY(holder[3].Addresses.isEmpty());
    QCOMPARE(QuerySourceAddress(holder[0], u"10.0.0.9"_s), u"10.0.0.1"_s);
    QCOMPARE(QuerySourceAddress(holder[2], u"192.168.7.7"_s), u"192.168.1.1"_s);
}

QTEST_GUILESS_MAIN(TestTNICHolder)
#include "tst_tnicholder.moc"
