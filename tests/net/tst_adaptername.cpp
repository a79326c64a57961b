// The adapter node's name on Linux. The choice runs anywhere; the reading runs
// only inside the namespace that netns_adaptername.sh builds (its header lists
// the interfaces the lab test expects).

#include "adapter_name.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Why the lab test cannot run here; empty inside the lab.
QString LabUnavailable() {
    const QString reason = qEnvironmentVariable("TROVIX_ADAPTER_LAB_SKIP");
    if (!reason.isEmpty())
        return u"no lab namespace: "_s + reason;
    if (qEnvironmentVariable("TROVIX_ADAPTER_LAB") != u"1")
        return u"not inside the lab namespace; netns_adaptername.sh runs this test there"_s;
    return {};
}

} // namespace

class TestAdapterName : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void choice_data();
    void choice();
    void lab_data();
    void lab();
};

void TestAdapterName::choice_data() {
    QTest::addColumn<QString>("vendor");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("interfaceName");
    QTest::addColumn<QString>("expected");

    QTest::newRow("vendor and model")
        << u"Intel Corporation"_s << u"Ethernet Connection (7) I219-LM"_s << u"e1000e"_s
        << u"eno1"_s << u"Intel Corporation Ethernet Connection (7) I219-LM"_s;
    QTest::newRow("model names the vendor already")
        << u"Apple, Inc."_s << u"Apple USB Ethernet Adapter"_s << u"asix"_s << u"enx1"_s
        << u"Apple USB Ethernet Adapter"_s;
    QTest::newRow("vendor's word in another case")
        << u"ASIX Electronics Corp."_s << u"Asix AX88179 Gigabit Ethernet"_s << QString()
        << u"enx2"_s << u"Asix AX88179 Gigabit Ethernet"_s;
    // Only a whole word counts: "Real" is not "Realtek".
    QTest::newRow("vendor's word only a prefix")
        << u"Real Inc."_s << u"Realtek RTL8153"_s << QString() << u"enx3"_s
        << u"Real Inc. Realtek RTL8153"_s;
    QTest::newRow("vendor without letters")
        << u"(unknown)"_s << u"Adapter"_s << QString() << u"enx4"_s << u"(unknown) Adapter"_s;
    QTest::newRow("model alone") << QString() << u"RTL8111/8168/8411 PCI Express"_s << u"r8169"_s
                                 << u"enp3s0"_s << u"RTL8111/8168/8411 PCI Express"_s;
    // A chip newer than the database: its maker, and the driver for the family.
    QTest::newRow("vendor and driver") << u"Intel Corporation"_s << QString() << u"igc"_s
                                       << u"enp4s0"_s << u"Intel Corporation (igc)"_s;
    QTest::newRow("vendor alone") << u"Intel Corporation"_s << QString() << QString() << u"enp4s0"_s
                                  << u"Intel Corporation"_s;
    QTest::newRow("driver") << QString() << QString() << u"veth"_s << u"a0"_s << u"veth"_s;
    QTest::newRow("interface name") << QString() << QString() << QString() << u"a0"_s << u"a0"_s;
    // Blank values count as missing; inner runs of white space become one space.
    QTest::newRow("blank values") << u" \t"_s << u"  "_s << u" "_s << u"a0"_s << u"a0"_s;
    QTest::newRow("white space made single")
        << u" Intel  Corporation "_s << u"\tI210 Gigabit\n Network "_s << QString() << u"a0"_s
        << u"Intel Corporation I210 Gigabit Network"_s;
    QTest::newRow("nothing at all")
        << QString() << QString() << QString() << QString() << QString();
}

void TestAdapterName::choice() {
    QFETCH(QString, vendor);
    QFETCH(QString, model);
    QFETCH(QString, driver);
    QFETCH(QString, interfaceName);
    QFETCH(QString, expected);

    QCOMPARE(AdapterName({vendor, model, driver, interfaceName}), expected);
}

void TestAdapterName::lab_data() {
    QTest::addColumn<QString>("interfaceName");
    QTest::addColumn<QString>("vendor");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("expected");

    // The interface's own record wins over its parent's, name by name.
    QTest::newRow("database names of the device and its parent")
        << u"hw0"_s << u"Lab Networks Inc."_s << u"Gigabit Adapter 82574L"_s << u"e1000e"_s
        << u"Lab Networks Inc. Gigabit Adapter 82574L"_s;
    QTest::newRow("no udev record: the bound driver")
        << u"hw1"_s << QString() << QString() << u"r8169"_s << u"r8169"_s;
    // Not in sysfs and no device behind it: what the kernel says of the link.
    QTest::newRow("veth: the kernel's driver")
        << u"lab0"_s << QString() << QString() << u"veth"_s << u"veth"_s;
    QTest::newRow("gone: the interface name")
        << u"gone0"_s << QString() << QString() << QString() << u"gone0"_s;
    QTest::newRow("a name that leaves sysfs")
        << u"../hw0"_s << QString() << QString() << QString() << u"../hw0"_s;
    QTest::newRow("a name too long for an interface")
        << u"hw0hw0hw0hw0hw0hw0"_s << QString() << QString() << QString()
        << u"hw0hw0hw0hw0hw0hw0"_s;
}

void TestAdapterName::lab() {
    if (const QString reason = LabUnavailable(); !reason.isEmpty())
        QSKIP(qPrintable(reason));
    QFETCH(QString, interfaceName);
    QFETCH(QString, vendor);
    QFETCH(QString, model);
    QFETCH(QString, driver);
    QFETCH(QString, expected);

    const TAdapterFacts facts = ReadAdapterFacts(interfaceName);
    QCOMPARE(facts.InterfaceName, interfaceName);
    QCOMPARE(facts.Vendor, vendor);
    QCOMPARE(facts.Model, model);
    QCOMPARE(facts.Driver, driver);
    QCOMPARE(AdapterName(facts), expected);
}

QTEST_GUILESS_MAIN(TestAdapterName)
#include "tst_adaptername.moc"
