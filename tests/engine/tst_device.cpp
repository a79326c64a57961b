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
    void copiesAreIndependent();
    void recordsStayPutWhenTheListGrows();
};

namespace {
TDevice WithIP(const QString& ip) {
    TDevice device;
    device.IP = ip;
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
