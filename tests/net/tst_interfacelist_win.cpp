// ReadSystemInterfaces from GetAdaptersAddresses. scripts/test-windows.sh runs
// it under Wine in a network namespace of known links (TROVIX_WINE_LAB=1), whose
// adapter list Wine reports as Windows would:
//   lan0   veth, MAC 00:1A:2B:3C:4D:5E, up, 10.77.1.2/24 then 10.77.1.3/24
//          (a secondary address), default route via 10.77.1.1
//   lan0p  its peer: up, no address
// Without the lab it checks what every list must hold.

#include "interface_list.h"
#include "texts.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QTest>
#include <QtEndian>

using namespace Qt::StringLiterals;

// Checks the adapter list that ReadSystemInterfaces returns, in two ways. One test asserts what
// must hold for an adapter on whatever machine it runs: parseable addresses, fields that agree
// with each other, values in range. The other looks up two known adapters by MAC and compares
// their fields with fixed rows, skipping unless the environment names the lab. Both read the live
// list afresh and share no state, so their order does not matter.
class TestInterfaceListWin : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void invariants();
    void labConnection_data();
    void labConnection();
};

void TestInterfaceListWin::invariants() {
    // The outer group is optional, so an empty MAC passes; anything else must be upper-case hex
    // pairs joined by colons, of whatever length.
    static const QRegularExpression mac(u"^([0-9A-F]{2}(:[0-9A-F]{2})*)?$"_s);
    const QList<TNIC> nics = ReadSystemInterfaces();
    if (nics.isEmpty())
        QSKIP("no Ethernet or wireless adapter here");
    for (const TNIC& nic : nics) {
        QVERIFY(!nic.ConnectionName.isEmpty());
        QVERIFY2(mac.match(nic.MAC).hasMatch(), qPrintable(nic.MAC));
        const QHostAddress ip(nic.IP);
        QCOMPARE(ip.protocol(), QAbstractSocket::IPv4Protocol);
        QCOMPARE(nic.IPValue, qToBigEndian(ip.toIPv4Address()));
        QVERIFY2(QHostAddress(nic.Mask).protocol() == QAbstractSocket::IPv4Protocol,
                 qPrintable(nic.Mask));
        if (nic.IP == u"0.0.0.0"_s) {
            QCOMPARE(nic.Mask, u"0.0.0.0"_s);
            QVERIFY(nic.Addresses.isEmpty());
        } else {
            QVERIFY(!nic.Addresses.isEmpty());
            QCOMPARE(nic.Addresses.first(), (TNICAddress{nic.IP, nic.Mask}));
        }
        for (const TNICAddress& address : nic.Addresses)
            QCOMPARE(QHostAddress(address.IP).protocol(), QAbstractSocket::IPv4Protocol);
        QVERIFY(nic.DHCP.has_value());
        // The range of Windows' IF_OPER_STATUS, from 1 (up) to 7 (lower layer down).
        QVERIFY(nic.OperStatus >= 1 && nic.OperStatus <= 7);
    }
}

void TestInterfaceListWin::labConnection_data() {
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QStringList>("addresses"); // "ip/mask", in the system's order
    QTest::addColumn<QString>("gateway");
    QTest::addColumn<uint>("operStatus");
    // The first of two addresses, both listed, and the default route's gateway.
    QTest::newRow("lan0") << u"00:1A:2B:3C:4D:5E"_s << u"10.77.1.2"_s << u"255.255.255.0"_s
                          << QStringList{u"10.77.1.2/255.255.255.0"_s, u"10.77.1.3/255.255.255.0"_s}
                          << u"10.77.1.1"_s << 1u;
    QTest::newRow("lan0p") << u"02:77:00:00:00:02"_s << u"0.0.0.0"_s << u"0.0.0.0"_s
                           << QStringList() << QString() << 1u;
}

void TestInterfaceListWin::labConnection() {
    if (qEnvironmentVariable("TROVIX_WINE_LAB") != u"1"_s)
        QSKIP("not in the lab namespace of scripts/test-windows.sh");
    QFETCH(QString, mac);
    QFETCH(QString, ip);
    QFETCH(QString, mask);
    QFETCH(QStringList, addresses);
    QFETCH(QString, gateway);
    QFETCH(uint, operStatus);
    const QList<TNIC> nics = ReadSystemInterfaces();
    const auto nic = std::find_if(nics.cbegin(), nics.cend(),
                                  [&](const TNIC& candidate) { return candidate.MAC == mac; });
    // A failed check returns from the test here, so the end iterator is not dereferenced below.
    QVERIFY2(nic != nics.cend(), qPrintable(mac));
    QVERIFY(!nic->ConnectionName.isEmpty());
    QVERIFY(!nic->Description.isEmpty());
    QCOMPARE(nic->IP, ip);
    QCOMPARE(nic->Mask, mask);
    QStringList listed;
    for (const TNICAddress& address : nic->Addresses)
        listed.append(address.IP + u'/' + address.Mask);
    QCOMPARE(listed, addresses);
    QCOMPARE(nic->Gateway, gateway);
    QCOMPARE(nic->OperStatus, operStatus);
    QVERIFY(!nic->Wireless);
}

QTEST_GUILESS_MAIN(TestInterfaceListWin)
#include "tst_interfacelist_win.moc"
