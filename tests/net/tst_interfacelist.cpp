// ReadSystemInterfaces on the real platform. hostInvariants reads this
// machine's own list (reading sends nothing). The lab tests run only inside the
// namespace that netns_interfaces.sh builds; its header lists the links they expect.

#include "interface_list.h"
#include "texts.h"

#include <QRegularExpression>
#include <QTest>

#include <arpa/inet.h>
#include <net/if.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

std::optional<std::uint32_t> Ipv4Value(const QString& text) {
    in_addr address{};
    if (::inet_pton(AF_INET, text.toLatin1().constData(), &address) != 1)
        return std::nullopt;
    return address.s_addr;
}

bool IsMask(const QString& text) {
    const std::optional<std::uint32_t> value = Ipv4Value(text);
    if (!value)
        return false;
    const std::uint32_t mask = ntohl(*value);
    // Contiguous ones from the top: the inverted mask plus one is a power of two.
    const std::uint32_t host = ~mask;
    return (host & (host + 1)) == 0;
}

// The lab's Ethernet and wireless links, as netns_interfaces.sh makes them.
const QStringList LabLinks{u"lan0"_s, u"lan0p"_s, u"wlan0"_s, u"dyn0"_s};

unsigned IndexOf(const QString& name) {
    return ::if_nametoindex(name.toUtf8().constData());
}

// Why the lab tests cannot run here; empty inside the lab.
QString LabUnavailable() {
    const QString reason = qEnvironmentVariable("TROVIX_NET_LAB_SKIP");
    if (!reason.isEmpty())
        return u"no lab namespace: "_s + reason;
    if (qEnvironmentVariable("TROVIX_NET_LAB") != u"1")
        return u"not inside the lab namespace; netns_interfaces.sh runs this test there"_s;
    return {};
}

} // namespace

class TestInterfaceList : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void hostInvariants();
    void labListInIndexOrder();
    void labConnection_data();
    void labConnection();
};

void TestInterfaceList::hostInvariants() {
    static const QRegularExpression mac(u"^([0-9A-F]{2}(:[0-9A-F]{2})*)?$"_s);
    const QList<TNIC> nics = ReadSystemInterfaces();
    if (nics.isEmpty())
        QSKIP("this machine has no Ethernet or wireless link");
    for (const TNIC& nic : nics) {
        QVERIFY(!nic.ConnectionName.isEmpty());
        QVERIFY(nic.ConnectionName != u"lo"_s);
        QVERIFY(!nic.Description.isEmpty());
        QVERIFY2(mac.match(nic.MAC).hasMatch(), qPrintable(nic.MAC));
        const std::optional<std::uint32_t> ip = Ipv4Value(nic.IP);
        QVERIFY2(ip, qPrintable(nic.IP));
        QCOMPARE(nic.IPValue, *ip);
        QVERIFY2(IsMask(nic.Mask), qPrintable(nic.Mask));
        if (nic.IP == u"0.0.0.0"_s) {
            QCOMPARE(nic.Mask, u"0.0.0.0"_s);
            QVERIFY(nic.Addresses.isEmpty());
        } else {
            QVERIFY(!nic.Addresses.isEmpty());
            QCOMPARE(nic.Addresses.first(), (TNICAddress{nic.IP, nic.Mask}));
        }
        for (const TNICAddress& address : nic.Addresses) {
            QVERIFY2(Ipv4Value(address.IP), qPrintable(address.IP));
            QVERIFY2(IsMask(address.Mask), qPrintable(address.Mask));
        }
        QVERIFY2(nic.Gateway.isEmpty() || Ipv4Value(nic.Gateway), qPrintable(nic.Gateway));
        QVERIFY(nic.DHCP.has_value());
        QVERIFY(nic.OperStatus >= 1 && nic.OperStatus <= 7);
        QVERIFY(nic.Devices.isEmpty());
    }
}

void TestInterfaceList::labListInIndexOrder() {
    if (const QString reason = LabUnavailable(); !reason.isEmpty())
        QSKIP(qPrintable(reason));
    QStringList expected = LabLinks;
    std::sort(expected.begin(), expected.end(),
              [](const QString& a, const QString& b) { return IndexOf(a) < IndexOf(b); });
    for (const QString& name : expected)
        QVERIFY2(IndexOf(name) != 0, qPrintable(name));
    // lan0 shows its alias; the loopback and the tun device are not listed.
    expected.replace(expected.indexOf(u"lan0"_s), u"Połączenie lokalne 1"_s);

    QStringList listed;
    for (const TNIC& nic : ReadSystemInterfaces())
        listed.append(nic.ConnectionName);

    QCOMPARE(listed, expected);
}

void TestInterfaceList::labConnection_data() {
    QTest::addColumn<QString>("connectionName");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QStringList>("addresses"); // "ip/mask", in the kernel's order
    QTest::addColumn<QString>("gateway");
    QTest::addColumn<bool>("wireless");
    QTest::addColumn<bool>("dhcp");
    QTest::addColumn<uint>("operStatus");

    // First of three addresses, udev's vendor and model names, the alias. The second primary
    // address comes before the secondary one added before it, as the kernel
    // (and `ip addr`) lists them.
    QTest::newRow("lan0") << u"Połączenie lokalne 1"_s
                          << u"Lab Networks Inc. Gigabit Adapter 82574L"_s << u"00:1A:2B:3C:4D:5E"_s
                          << u"10.77.1.2"_s << u"255.255.255.0"_s
                          << QStringList{u"10.77.1.2/255.255.255.0"_s,
                                         u"192.168.1.1/255.255.255.0"_s,
                                         u"10.77.1.3/255.255.255.0"_s}
                          << u"10.77.1.1"_s << false << false << 1u;
    // No address; the second default route is its own. A veth has no hardware
    // entry: the kernel's driver names it.
    QTest::newRow("lan0p") << u"lan0p"_s << u"veth"_s << u"02:77:00:00:00:02"_s << u"0.0.0.0"_s
                           << u"0.0.0.0"_s << QStringList() << u"10.77.1.254"_s << false << false
                           << 1u;
    QTest::newRow("wlan0") << u"wlan0"_s << u"veth"_s << u"02:77:00:00:00:03"_s << u"10.77.3.1"_s
                           << u"255.255.255.0"_s << QStringList{u"10.77.3.1/255.255.255.0"_s}
                           << QString() << true << false << 2u;
    // A leased-looking address, the driver's name, no default route in the main table.
    QTest::newRow("dyn0") << u"dyn0"_s << u"e1000e"_s << u"02:77:00:00:00:04"_s << u"10.77.2.5"_s
                          << u"255.255.0.0"_s << QStringList{u"10.77.2.5/255.255.0.0"_s}
                          << QString() << false << true << 7u;
}

void TestInterfaceList::labConnection() {
    if (const QString reason = LabUnavailable(); !reason.isEmpty())
        QSKIP(qPrintable(reason));
    QFETCH(QString, connectionName);
    QFETCH(QString, description);
    QFETCH(QString, mac);
    QFETCH(QString, ip);
    QFETCH(QString, mask);
    QFETCH(QStringList, addresses);
    QFETCH(QString, gateway);
    QFETCH(bool, wireless);
    QFETCH(bool, dhcp);
    QFETCH(uint, operStatus);

    const QList<TNIC> nics = ReadSystemInterfaces();
    const auto nic = std::find_if(nics.cbegin(), nics.cend(), [&](const TNIC& candidate) {
        return candidate.ConnectionName == connectionName;
    });
    QVERIFY2(nic != nics.cend(), qPrintable(connectionName));

    QCOMPARE(nic->Description, description);
    QCOMPARE(nic->MAC, mac);
    QCOMPARE(nic->IP, ip);
    QCOMPARE(nic->IPValue, Ipv4Value(ip).value_or(1));
    QCOMPARE(nic->Mask, mask);
    QStringList listed;
    for (const TNICAddress& address : nic->Addresses)
        listed.append(address.IP + u'/' + address.Mask);
    QCOMPARE(listed, addresses);
    QCOMPARE(nic->Gateway, gateway);
    QCOMPARE(nic->Wireless, wireless);
    // The slot itself, not a copy of its text: it follows a language switch.
    QCOMPARE(nic->DHCP, std::optional<bool>(dhcp));
    QCOMPARE(nic->OperStatus, operStatus);
    QVERIFY(nic->Devices.isEmpty());
}

QTEST_GUILESS_MAIN(TestInterfaceList)
#include "tst_interfacelist.moc"
