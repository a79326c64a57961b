/*
 * Checks how device records and connections become what the user reads. BuildPresentation() turns
 * a TNICHolder into the tree, ModuleNodeFor() gives one module's text and image, and
 * ModulePropertyRows() and ConnectionPropertyRows() give the property rows. Tests that need a tree
 * fill FDevices first, then give FNICs its connections and call AssignDevices(); the records are
 * looked up by their address in memory afterwards, so the list must stay as it is from then on.
 * Texts follow the language loaded in DM, which cleanup() sets back to English after each row.
 */
#include "device_tree.h"

#include "presentation_fixture.h"
#include "search_presentation.h"

#include "catalogue.h"
#include "texts.h"

#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <memory>
#include <tuple>

using namespace Qt::StringLiterals;

// Makes TDevice known to Qt's type system, which addColumn<TDevice>() and QFETCH need to store a
// record and hand it back.
Q_DECLARE_METATYPE(TDevice)

namespace {

QString Paren(const QString& text) {
    return u" ("_s + text + u')';
}

} // namespace

class TestDeviceTree : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void displayText_data();
    void displayText();
    void moduleNode_data();
    void moduleNode();
    void tree_data();
    void tree();
    void treeLinksRecords();
    void modelNameRows_data();
    void modelNameRows();
    void moduleRows();
    void controllerRow_data();
    void controllerRow();
    void twoProtocolRows();
    void languageSwitch();
    void connectionRows();
    void connectionStatus_data();
    void connectionStatus();
    void connectionAddresses();
    void addressConflicts_data();
    void addressConflicts();
    void conflictRows();
    void manyModulesAtOneAddress_data();
    void manyModulesAtOneAddress();

private:
    // DM points to this object from initTestCase() on, and the tests reach it through DM.
    std::unique_ptr<TDM> FDM;
    // Filled once and in English. NameA and NameB stay the English names while the Polish texts
    // are loaded, so Polish expectations have to ask DM for the name.
    TCatalogueCodes FCodes;

    // The tree fixture.
    TDeviceList FDevices;
    // ConnectionOf() and AddressConflicts() identify a record by its address within FDevices. Do
    // not add to that list or reorder it after AssignDevices().
    TNICHolder FNICs;
    void BuildFixture(bool withDevices);
};

void TestDeviceTree::initTestCase() {
    // Redirects Qt's standard locations to test directories, so it has to come before the data
    // module looks for its settings.
    QStandardPaths::setTestModeEnabled(true);
    FDM = std::make_unique<TDM>(TConfigPersistence::LoadOnly);
    DM = FDM.get();

    // Also leaves the English texts loaded, so the first test starts in the same language as the
    // later ones.
    FCodes = PickCatalogueCodes();
    QVERIFY2(!FCodes.CodeB.isEmpty(), "the catalogue needs two models named differently in Polish");
    QVERIFY(!FCodes.ProductId.isEmpty());
    // The rows that expect an unknown device or product depend on these two codes having no name.
    // A catalogue that gained one of them fails here, where the cause is plain.
    QVERIFY(DM->FindDeviceTypeName(UnknownTypeCode) == nullptr);
    QVERIFY(DM->LantronixProductName(u"ZZ"_s).isEmpty());
}

// Runs after a failed row as well, which may have stopped with the Polish texts loaded.
void TestDeviceTree::cleanup() {
    DM->LoadEnglishTexts();
}

void TestDeviceTree::displayText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    QTest::newRow("plain") << u"XPort"_s << u"XPort"_s;
    QTest::newRow("empty") << QString() << QString();
    // The _s literal takes its length from the literal itself, so the characters after the zero do
    // reach DisplayText(). The text is cut at the first zero: the last row keeps "a" of "a", zero,
    // "b", zero, "c".
    QTest::newRow("zero inside") << u"abc\0def"_s << u"abc"_s;
    QTest::newRow("zero first") << u"\0abc"_s << QString();
    QTest::newRow("zero last") << u"abc\0"_s << u"abc"_s;
    QTest::newRow("two zeros") << u"a\0b\0c"_s << u"a"_s;
}

void TestDeviceTree::displayText() {
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(DisplayText(text), shown);
}

// Each row pairs a record with the node it must become: its text, its image and whether it belongs
// among the unrecognized devices. After the two addresses MakeDevice() takes the kind, the
// no-answer flag, the module type and the device type, in that order; mixing up the last two
// changes what many rows test.
void TestDeviceTree::moduleNode_data() {
    QTest::addColumn<TDevice>("device");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("image");
    QTest::addColumn<bool>("unrecognized");

    const QString ip = u"10.0.0.5"_s;
    const QString local = u"10.0.0.1"_s;
    const QString unknown = Paren(u"Unknown device"_s);
    const QString unknownCode = Paren(u"Unknown device "_s + UnknownTypeCode);
    // Takes the record by value, so it can mark the result of a MakeDevice() call inside the
    // table.
    const auto asking = [](TDevice device) {
        device.Asking = 1;
        return device;
    };

    // The TCP query took the module and got no valid reply.
    QTest::newRow("no answer, no kind")
        << MakeDevice(ip, local, DiscoveryKind::None, 1, FCodes.CodeA, FCodes.CodeB)
        << ip + u" - Unknown device"_s << TreeImage::ModuleUnrecognized << true;
    // When there was no answer, the kind decides where the name comes from: a Digi module shows
    // its module type as it stands, a Lantronix one the product looked up by id, and a QEL one the
    // name of its device type.
    QTest::newRow("no answer, Digi")
        << MakeDevice(ip, local, DiscoveryKind::Digi, 1, u"PortServer TS"_s, QString())
        << ip + u" (PortServer TS)"_s << TreeImage::ModuleUnrecognized << true;
    QTest::newRow("no answer, Lantronix")
        << MakeDevice(ip, local, DiscoveryKind::Lantronix, 1, FCodes.ProductId, QString())
        << ip + Paren(FCodes.ProductName) << TreeImage::ModuleUnrecognized << true;
    // An id without a product name is shown after the word Lantronix, and an empty id leaves that
    // word alone. Neither counts as an unknown type: the image stays the one for an unanswered
    // module.
    QTest::newRow("no answer, Lantronix unknown id")
        << MakeDevice(ip, local, DiscoveryKind::Lantronix, 1, u"ZZ"_s, QString())
        << ip + u" (Lantronix ZZ)"_s << TreeImage::ModuleUnrecognized << true;
    QTest::newRow("no answer, Lantronix without its product reply")
        << MakeDevice(ip, local, DiscoveryKind::Lantronix, 1, QString(), QString())
        << ip + u" (Lantronix)"_s << TreeImage::ModuleUnrecognized << true;
    // The module type is ignored in this case: it is CodeB, yet the name shown is the one for
    // CodeA.
    QTest::newRow("no answer, QEL named device type")
        << MakeDevice(ip, local, DiscoveryKind::QEL, 1, FCodes.CodeB, FCodes.CodeA)
        << ip + Paren(FCodes.NameA) << TreeImage::ModuleUnrecognized << true;
    // The one unanswered case with the image of an unknown type. The code itself is not shown,
    // unlike for a module that answered.
    QTest::newRow("no answer, QEL unnamed device type")
        << MakeDevice(ip, local, DiscoveryKind::QEL, 1, FCodes.CodeB, UnknownTypeCode)
        << ip + u" (Other device)"_s << TreeImage::ModuleUnknownType << true;
    // For this kind the text is the bare address, although both codes have names.
    QTest::newRow("no answer, other kind")
        << MakeDevice(ip, local, 7, 1, FCodes.CodeA, FCodes.CodeA) << ip
        << TreeImage::ModuleUnrecognized << true;

    // Answered, or never queried.
    QTest::newRow("device type named")
        << MakeDevice(ip, local, DiscoveryKind::QEL, 0, FCodes.CodeB, FCodes.CodeA)
        << ip + Paren(FCodes.NameA) << TreeImage::ModuleRecognized << false;
    // An empty device type falls back to the module type.
    QTest::newRow("no device type, module type named")
        << MakeDevice(ip, local, DiscoveryKind::QEL, 0, FCodes.CodeB, QString())
        << ip + Paren(FCodes.NameB) << TreeImage::ModuleRecognized << false;
    // The standalone flag makes the module type count even though a device type is present.
    QTest::newRow("standalone uses module type")
        << MakeDevice(ip, local, DiscoveryKind::QEL, 0, FCodes.CodeB, FCodes.CodeA, 1)
        << ip + Paren(FCodes.NameB) << TreeImage::ModuleRecognized << false;
    // There is no way back from here to the device type: CodeA has a name, but the module still
    // counts as unknown.
    QTest::newRow("standalone, module type unnamed")
        << MakeDevice(ip, local, DiscoveryKind::QEL, 0, UnknownTypeCode, FCodes.CodeA, 1)
        << ip + unknownCode << TreeImage::ModuleUnknownType << true;
    // Only an empty device type gives way to the module type. One that is present but has no name
    // is shown as unknown, with its code.
    QTest::newRow("device type unnamed, module type named")
        << MakeDevice(ip, local, DiscoveryKind::QEL, 0, FCodes.CodeB, UnknownTypeCode)
        << ip + unknownCode << TreeImage::ModuleUnknownType << true;
    // A Digi module reads its own name while asked, the controller's code after.
    QTest::newRow("Digi, device type unnamed")
        << MakeDevice(ip, local, DiscoveryKind::Digi, 0, u"ConnectPort LTS"_s, u"Z_Q9"_s)
        << ip + u" (Unknown device Z_Q9)"_s << TreeImage::ModuleUnknownType << true;
    QTest::newRow("no codes") << MakeDevice(ip, local, DiscoveryKind::Digi, 0, QString(), QString())
                              << ip + unknown << TreeImage::ModuleUnknownType << true;
    // Codes are matched exactly. CodeA with a space after it is not CodeA, and the space stays
    // visible before the closing bracket.
    QTest::newRow("code with trailing space")
        << MakeDevice(ip, local, DiscoveryKind::QEL, 0, QString(), FCodes.CodeA + u" "_s)
        << ip + u" (Unknown device "_s + FCodes.CodeA + u" )"_s << TreeImage::ModuleUnknownType
        << true;

    // Its controller being asked: what its own reply says, in the place of
    // the identified modules unless the reply names nothing known.
    QTest::newRow("asking, QEL") << asking(MakeDevice(ip, local, DiscoveryKind::QEL, 0,
                                                      FCodes.CodeB, QString()))
                                 << ip + Paren(FCodes.NameB) << TreeImage::ModuleRecognized
                                 << false;
    // The fallback to the module type works as for a finished module, so an unnamed code puts the
    // module among the unrecognized ones even while its controller is being asked.
    QTest::newRow("asking, QEL module type unnamed")
        << asking(MakeDevice(ip, local, DiscoveryKind::QEL, 0, UnknownTypeCode, QString()))
        << ip + unknownCode << TreeImage::ModuleUnknownType << true;
    QTest::newRow("asking, Lantronix")
        << asking(MakeDevice(ip, local, DiscoveryKind::Lantronix, 0, FCodes.ProductId, QString()))
        << ip + Paren(FCodes.ProductName) << TreeImage::ModuleRecognized << false;
    // An unnamed Lantronix id still counts as recognized while the controller is asked, unlike an
    // unnamed QEL module type. The same id with no answer gets the same text but the other image.
    QTest::newRow("asking, Lantronix unknown id")
        << asking(MakeDevice(ip, local, DiscoveryKind::Lantronix, 0, u"ZZ"_s, QString()))
        << ip + u" (Lantronix ZZ)"_s << TreeImage::ModuleRecognized << false;
    QTest::newRow("asking, Digi") << asking(MakeDevice(ip, local, DiscoveryKind::Digi, 0,
                                                       u"ConnectPort LTS"_s, QString()))
                                  << ip + u" (ConnectPort LTS)"_s << TreeImage::ModuleRecognized
                                  << false;

    // Address and name are cut separately, before they are joined. Cutting the finished text would
    // lose the name and the closing bracket.
    QTest::newRow("zero character cut")
        << MakeDevice(u"10.0.0.5\0garbage"_s, local, DiscoveryKind::Digi, 1, u"Digi\0 Connect"_s,
                      QString())
        << u"10.0.0.5 (Digi)"_s << TreeImage::ModuleUnrecognized << true;
}

void TestDeviceTree::moduleNode() {
    QFETCH(TDevice, device);
    QFETCH(QString, text);
    QFETCH(int, image);
    QFETCH(bool, unrecognized);

    // Built from the record alone. The mark for an address conflict depends on the other modules
    // of the connection and is added in the tree, as addressConflicts() checks.
    const TModuleNode node = ModuleNodeFor(device);
    QCOMPARE(node.Text, text);
    QCOMPARE(node.Image, image);
    QCOMPARE(node.Unrecognized, unrecognized);
}

void TestDeviceTree::BuildFixture(bool withDevices) {
    FDevices.clear();
    if (withDevices) {
        const QString a = u"10.0.0.1"_s;
        const QString b = u"10.1.0.1"_s;
        // The connection with this address, wlan0, has an empty description. Neither it nor its
        // module appears in any outline of tree_data().
        const QString hidden = u"10.3.0.1"_s;
        FDevices = {
            MakeDevice(u"10.0.0.9"_s, a, DiscoveryKind::QEL, 0, FCodes.CodeB, FCodes.CodeA),
            MakeDevice(u"10.0.0.20"_s, a, DiscoveryKind::Digi, 1, u"ConnectME"_s, QString()),
            MakeDevice(u"10.0.0.10"_s, a, DiscoveryKind::QEL, 0, FCodes.CodeB, QString()),
            MakeDevice(u"10.0.0.3"_s, a, DiscoveryKind::QEL, 0, UnknownTypeCode, QString()),
            MakeDevice(u"10.0.0.100"_s, a, DiscoveryKind::QEL, 0, FCodes.CodeA, QString(), 1),
            MakeDevice(u"10.1.0.7"_s, b, DiscoveryKind::QEL, 0, FCodes.CodeA, QString()),
            MakeDevice(u"10.3.0.2"_s, hidden, DiscoveryKind::QEL, 0, FCodes.CodeA, QString()),
            MakeDevice(u"10.9.9.9"_s, u"10.9.9.1"_s, DiscoveryKind::QEL, 0, FCodes.CodeA,
                       QString()),
        };
        // Sorting moves the records about in memory, so it has to be finished before
        // AssignDevices() links them to their connections.
        std::sort(FDevices.begin(), FDevices.end(), DeviceGreaterByIP);
    }
    FNICs.Assign({
        MakeNIC(u"eth0"_s, u"Intel I219-LM"_s, u"10.0.0.1"_s, 1),
        MakeNIC(u"eth1"_s, u"Realtek\0 junk"_s, u"10.1.0.1"_s, 2),
        MakeNIC(u"eth2"_s, u"Empty but addressed"_s, u"10.2.0.1"_s, 3),
        MakeNIC(u"wlan0"_s, QString(), u"10.3.0.1"_s, 4),
        MakeNIC(u"eth3"_s, u"Unplugged"_s, u"0.0.0.0"_s, 0),
    });
    // Called with an empty list as well, so that the connections hold no modules in the rows
    // without devices.
    FNICs.AssignDevices(FDevices);
}

void TestDeviceTree::tree_data() {
    QTest::addColumn<bool>("withDevices");
    QTest::addColumn<bool>("showEmpty");
    QTest::addColumn<QStringList>("outline");

    const QStringList firstPass = {
        u"eth0 [4]"_s,
        u"  Intel I219-LM [3]"_s,
        u"    10.0.0.9 ("_s + FCodes.NameA + u") [2]"_s,
        u"    10.0.0.10 ("_s + FCodes.NameB + u") [2]"_s,
        u"    10.0.0.100 ("_s + FCodes.NameA + u") [2]"_s,
        u"    Unrecognized devices [0]"_s,
        u"      10.0.0.3 (Unknown device "_s + UnknownTypeCode + u") [8]"_s,
        u"      10.0.0.20 (ConnectME) [1]"_s,
        u"eth1 [4]"_s,
        u"  Realtek [3]"_s,
        u"    10.1.0.7 ("_s + FCodes.NameA + u") [2]"_s,
        u"eth2 [4]"_s,
        u"  Empty but addressed [3]"_s,
    };
    QTest::newRow("devices, first pass only") << true << false << firstPass;
    // eth2 satisfies both passes and stays where the first pass put it.
    QTest::newRow("devices, all connections")
        << true << true << firstPass + QStringList{u"eth3 [9]"_s, u"  Unplugged [3]"_s};
    // With no devices at all the first pass adds nothing, not even eth2, which it lists when there
    // are modules on other connections.
    QTest::newRow("no devices") << false << false << QStringList();
    // Image 9 marks a connection that the second pass added. eth2 gets it here but has image 4 in
    // the rows with devices, where the first pass reached it. wlan0 stays out even when all
    // connections are asked for.
    QTest::newRow("no devices, all connections")
        << false << true << QStringList{u"eth0 [9]"_s, u"  Intel I219-LM [3]"_s,
                                        u"eth1 [9]"_s, u"  Realtek [3]"_s,
                                        u"eth2 [9]"_s, u"  Empty but addressed [3]"_s,
                                        u"eth3 [9]"_s, u"  Unplugged [3]"_s};
}

void TestDeviceTree::tree() {
    QFETCH(bool, withDevices);
    QFETCH(bool, showEmpty);
    QFETCH(QStringList, outline);

    BuildFixture(withDevices);
    QCOMPARE(Outline(BuildPresentation(FNICs, {showEmpty}).Tree), outline);
}

void TestDeviceTree::treeLinksRecords() {
    BuildFixture(true);
    const QList<TTreeNode> tree = BuildPresentation(FNICs, {true}).Tree;
    // eth0 to eth3. wlan0 is left out, so the last node, tree[3], belongs to FNICs[4].
    QCOMPARE(tree.size(), 4);

    const TTreeNode& connection = tree[0];
    QCOMPARE(connection.Kind, TNodeKind::Connection);
    QCOMPARE(connection.Connection.ConnectionName, FNICs[0].ConnectionName);
    const TTreeNode& description = connection.Children[0];
    QCOMPARE(description.Kind, TNodeKind::Description);
    QCOMPARE(description.Connection.IP, FNICs[0].IP);
    // Children 0 to 2 are the recognized modules of eth0, and child 3 is the group of unrecognized
    // ones.
    for (const TTreeNode& module : description.Children.mid(0, 3)) {
        QCOMPARE(module.Kind, TNodeKind::Module);
        // The node's record is compared by value, so this holds whether the tree copies a record
        // or not.
        QVERIFY(std::any_of(FDevices.begin(), FDevices.end(),
                            [&module](const TDevice& device) { return device == module.Record; }));
        QVERIFY(module.Text.startsWith(module.Record.IP));
        QCOMPARE(module.Connection.IP, FNICs[0].IP);
    }
    const TTreeNode& group = description.Children[3];
    QCOMPARE(group.Kind, TNodeKind::UnrecognizedGroup);
    // The group stands for no single module and holds a default record. Code that reads a node's
    // record has to look at its kind first.
    QCOMPARE(group.Record, TDevice());
    QCOMPARE(group.Children[0].Record.IP, u"10.0.0.3"_s);

    // The second pass has to link its nodes too: both the connection and its description lead back
    // to eth3.
    QCOMPARE(tree[3].Connection.ConnectionName, FNICs[4].ConnectionName);
    QCOMPARE(tree[3].Children[0].Connection.ConnectionName, FNICs[4].ConnectionName);
}

void TestDeviceTree::modelNameRows_data() {
    QTest::addColumn<QString>("deviceType");
    QTest::addColumn<QString>("moduleType");
    QTest::addColumn<QString>("deviceValue");
    QTest::addColumn<QString>("moduleValue");

    QTest::newRow("both named") << FCodes.CodeA << FCodes.CodeB << FCodes.NameA << FCodes.NameB;
    // A code without a name is shown as it is, cut at the zero character: "AB", zero, "CD" gives
    // "AB".
    QTest::newRow("device type unnamed") << u"AB\0CD"_s << FCodes.CodeB << u"AB"_s << FCodes.NameB;
    // The device's rows borrow the module's name when there is no device type.
    QTest::newRow("no device type") << QString() << FCodes.CodeB << FCodes.NameB << FCodes.NameB;
    QTest::newRow("no device type, module unnamed") << QString() << u"X\0Y"_s << u"X"_s << u"X"_s;
    QTest::newRow("no codes") << QString() << QString() << QString() << QString();
}

void TestDeviceTree::modelNameRows() {
    QFETCH(QString, deviceType);
    QFETCH(QString, moduleType);
    QFETCH(QString, deviceValue);
    QFETCH(QString, moduleValue);

    TDevice device =
        MakeDevice(u"10.0.0.5"_s, u"10.0.0.1"_s, DiscoveryKind::QEL, 0, moduleType, deviceType);
    // The stored texts are placeholders that must not appear: the values of Name and ID rows are
    // worked out from the record's codes. The last table row expects empty values, so the stored
    // text is not a fallback either. The two lists hold the properties in opposite order.
    device.DeviceProperties = {{PropertyId::Name, u"stored"_s}, {PropertyId::ID, u"stored"_s}};
    device.ModuleProperties = {{PropertyId::ID, u"stored"_s}, {PropertyId::Name, u"stored"_s}};

    const QList<TPropertyRow> rows = ModulePropertyRows(device);
    // Just the four stored properties. The record has no hardware address, so no note row is
    // added.
    QCOMPARE(rows.size(), 4);
    QCOMPARE(rows[0].Value, deviceValue);
    QCOMPARE(rows[1].Value, deviceValue);
    QCOMPARE(rows[2].Value, moduleValue);
    QCOMPARE(rows[3].Value, moduleValue);
}

void TestDeviceTree::moduleRows() {
    TDevice device =
        MakeDevice(u"10.0.0.5"_s, u"10.0.0.1"_s, DiscoveryKind::QEL, 0, FCodes.CodeB, FCodes.CodeA);
    // Two different properties share the label "Firmware", and one of them occurs twice. The rows
    // keep the stored order and repeats are not merged, so "1.05" shows two times.
    device.DeviceProperties = {
        {PropertyId::Name, u"stored"_s},
        {PropertyId::ControllerFirmware, u"1.05"_s},
        {PropertyId::Firmware, u"1.05"_s},
        {PropertyId::ControllerFirmware, u"2.00"_s},
    };
    device.ModuleProperties = {
        {PropertyId::MAC, u"00:1A:2B:3C:4D:5E"_s},
        {PropertyId::ID, u"stored"_s},
        {PropertyId::Hardware, u"rev\0 hidden"_s},
        {16, u"out of range"_s},
    };
    // Taken before the rows are built, to show afterwards that building them does not change the
    // record.
    const TDevice copy = device;

    const QList<TPropertyRow> rows = ModulePropertyRows(device);
    // Four device properties, four module properties and the note row.
    QCOMPARE(rows.size(), 9);
    // Each entry holds the group, image, label and value. A property id without a label of its
    // own, 16 here, shows its number as the label.
    const QList<std::tuple<int, int, QString, QString>> expected = {
        {PropertyGroup::Device, TreeImage::DeviceRow, u"Name"_s, FCodes.NameA},
        {PropertyGroup::Device, TreeImage::DeviceRow, u"Firmware"_s, u"1.05"_s},
        {PropertyGroup::Device, TreeImage::DeviceRow, u"Firmware"_s, u"1.05"_s},
        {PropertyGroup::Device, TreeImage::DeviceRow, u"Firmware"_s, u"2.00"_s},
        {PropertyGroup::Module, TreeImage::ModuleRow, u"MAC"_s, u"00:1A:2B:3C:4D:5E"_s},
        {PropertyGroup::Module, TreeImage::ModuleRow, u"ID"_s, FCodes.NameB},
        {PropertyGroup::Module, TreeImage::ModuleRow, u"Hardware"_s, u"rev"_s},
        {PropertyGroup::Module, TreeImage::ModuleRow, u"16"_s, u"out of range"_s},
        // A module with a hardware address can be given a note: its row is there.
        {PropertyGroup::Module, TreeImage::ModuleRow, u"Note"_s, QString()},
    };
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QCOMPARE(rows[i].Group, std::get<0>(expected[i]));
        QCOMPARE(rows[i].Image, std::get<1>(expected[i]));
        QCOMPARE(rows[i].Label, std::get<2>(expected[i]));
        QCOMPARE(rows[i].Value, std::get<3>(expected[i]));
    }
    // Display cuts texts; the record keeps every character.
    QVERIFY(device == copy);
    // The full text is still there: 3 characters of "rev", the zero and 7 of " hidden" make 11.
    QCOMPARE(device.ModuleProperties[2].Text.size(), 11);
}

void TestDeviceTree::controllerRow_data() {
    QTest::addColumn<TDevice>("device");
    // Empty texts in both languages mean that no row about the controller is added.
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("polish");

    TDevice asking =
        MakeDevice(u"10.0.0.5"_s, u"10.0.0.1"_s, DiscoveryKind::QEL, 0, FCodes.CodeB, QString());
    // Being asked and having given no answer are separate flags. This record has the no-answer
    // flag at 0, and the row says "asking…".
    asking.Asking = 1;
    QTest::newRow("asking") << asking << u"Controller: asking…"_s << u"Sterownik: odpytywanie…"_s;
    QTest::newRow("no answer") << MakeDevice(u"10.0.0.5"_s, u"10.0.0.1"_s, DiscoveryKind::Digi, 1,
                                             u"ConnectPort LTS"_s, QString())
                               << u"Controller: no answer"_s << u"Sterownik: brak odpowiedzi"_s;
    // Where the controller answered, its rows say what it is.
    QTest::newRow("answered") << MakeDevice(u"10.0.0.5"_s, u"10.0.0.1"_s, DiscoveryKind::QEL, 0,
                                            FCodes.CodeB, FCodes.CodeA)
                              << QString() << QString();
    // The device type is empty as in the "asking" row, but a standalone module gets no row about a
    // controller.
    QTest::newRow("standalone") << MakeDevice(u"10.0.0.5"_s, u"10.0.0.1"_s, DiscoveryKind::QEL, 0,
                                              FCodes.CodeB, QString(), 1)
                                << QString() << QString();
}

// Whether the controller answered opens the device group; the rows of a
// module the controller never answered for show nothing else there.
void TestDeviceTree::controllerRow() {
    QFETCH(TDevice, device);
    QFETCH(QString, english);
    QFETCH(QString, polish);

    // Gives the device group a stored row, so that first() has something to return where no
    // controller row is added.
    device.DeviceProperties = {{PropertyId::Hardware, u"1.5"_s}};
    device.ModuleProperties = {{PropertyId::MAC, u"00:1A:2B:3C:4D:5E"_s}};
    // Builds the rows again at each call, so the call after LoadPolishTexts() shows the other
    // language. A first row of the wrong group or image becomes a text that matches no
    // expectation.
    const auto first = [&device] {
        const TPropertyRow row = ModulePropertyRows(device).first();
        return row.Group == PropertyGroup::Device && row.Image == TreeImage::DeviceRow
                   ? row.Label + u": "_s + row.Value
                   : u"not a device row"_s;
    };
    QCOMPARE(first(), english.isEmpty() ? u"Hardware: 1.5"_s : english);
    DM->LoadPolishTexts();
    QCOMPARE(first(), polish.isEmpty() ? u"Hardware: 1.5"_s : polish);
}

// A module answering QEL and Lantronix keeps both identities, each row that
// names it or its firmware labelled with its protocol, in both languages.
void TestDeviceTree::twoProtocolRows() {
    TDevice device =
        MakeDevice(u"10.0.0.5"_s, u"10.0.0.1"_s, DiscoveryKind::QEL, 0, FCodes.CodeB, QString());
    device.LantronixParts = LantronixPart::Firmware | LantronixPart::Product;
    TPropertyList lantronix = {
        CodeProperty(PropertyId::Name, TValueKind::LantronixProduct, FCodes.ProductId),
        {PropertyId::MAC, u"00:20:4A:00:00:01"_s},
        {PropertyId::Producer, u"Lantronix"_s},
        {PropertyId::Firmware, u"V6.8\0\0"_s},
    };
    // The labels depend on the protocol of each row, so these four are stamped as Lantronix before
    // they are joined with the module's QEL rows.
    for (TProperty& row : lantronix)
        row.Protocol = DiscoveryKind::Lantronix;
    device.ModuleProperties =
        lantronix + TPropertyList{
                        {PropertyId::IP, u"10.0.0.5"_s},
                        MakerProperty(PropertyId::Producer),
                        CodeProperty(PropertyId::ID, TValueKind::ModelCode, FCodes.CodeB),
                        {PropertyId::MAC, u"00:1A:2B:3C:4D:01"_s},
                        VersionProperty(PropertyId::Firmware, 1, 5),
                    };
    // Reads label and value afresh at each call; the test changes the language and the record
    // between calls.
    const auto lines = [&device] {
        QStringList lines;
        for (const TPropertyRow& row : ModulePropertyRows(device))
            lines << row.Label + u": "_s + row.Value;
        return lines;
    };
    // Name becomes "Lantronix product", ID becomes "QEL ID" and the two firmware rows get their
    // protocols. MAC and Producer also occur twice but keep their plain labels. The version given
    // as 1 and 5 is written 1.05, and the zeros after V6.8 are cut.
    QCOMPARE(
        lines(),
        (QStringList{u"Lantronix product: "_s + FCodes.ProductName, u"MAC: 00:20:4A:00:00:01"_s,
                     u"Producer: Lantronix"_s, u"Lantronix firmware: V6.8"_s, u"IP: 10.0.0.5"_s,
                     u"Producer: QEL Technology"_s, u"QEL ID: "_s + FCodes.NameB,
                     u"MAC: 00:1A:2B:3C:4D:01"_s, u"QEL firmware: 1.05"_s, u"Note: "_s}));
    // The tree names the module by its QEL model, because the record's kind is QEL; the Lantronix
    // product shows only in the rows.
    QCOMPARE(ModuleNodeFor(device).Text, u"10.0.0.5"_s + Paren(FCodes.NameB));
    DM->LoadPolishTexts();
    const QStringList polish = lines();
    QCOMPARE(polish[0], u"Produkt Lantronix: "_s + FCodes.ProductName);
    QCOMPARE(polish[3], u"Firmware Lantronix: V6.8"_s);
    // The model's name changes with the language, so it is asked for here. The Lantronix product
    // name above is the same in both languages.
    QCOMPARE(polish[6], u"ID QEL: "_s + DM->ModelNameOrCode(FCodes.CodeB));
    QCOMPARE(polish[8], u"Firmware QEL: 1.05"_s);

    // A Lantronix module of its own keeps the labels and the product id of old.
    device.Kind = DiscoveryKind::Lantronix;
    // Kind, module type and properties change together: with the kind set to Lantronix, the module
    // type is read as a product id.
    device.ModuleType = FCodes.ProductId;
    device.ModuleProperties = lantronix;
    DM->LoadEnglishTexts();
    // The rows still carry the Lantronix protocol, but it is now the module's own kind, so the
    // labels are plain again. Name shows the product id itself and not the product's name.
    QCOMPARE(lines().mid(0, 4),
             (QStringList{u"Name: "_s + FCodes.ProductId, u"MAC: 00:20:4A:00:00:01"_s,
                          u"Producer: Lantronix"_s, u"Firmware: V6.8"_s}));
}

void TestDeviceTree::languageSwitch() {
    TDevice device =
        MakeDevice(u"10.0.0.5"_s, u"10.0.0.1"_s, DiscoveryKind::QEL, 0, FCodes.CodeB, FCodes.CodeA);
    // The entries hold the English names, as a record made under the English texts would. A Polish
    // row can then only come from the codes.
    device.DeviceProperties = {{PropertyId::Name, FCodes.NameA}};
    device.ModuleProperties = {{PropertyId::ID, FCodes.NameB}};
    TDevice unknown =
        MakeDevice(u"10.0.0.6"_s, u"10.0.0.1"_s, DiscoveryKind::QEL, 0, UnknownTypeCode, QString());
    // The unknown module comes first in the list but last in the tree, where it moves into the
    // group of unrecognized devices.
    FDevices = {unknown, device};
    FNICs.Assign({MakeNIC(u"eth0"_s, u"Intel"_s, u"10.0.0.1"_s, 1)});
    FNICs.AssignDevices(FDevices);

    DM->LoadEnglishTexts();
    // Kept until after the switch. The checks below show that rows already built keep their
    // English texts.
    const QList<TPropertyRow> english = ModulePropertyRows(device);
    QCOMPARE(Outline(BuildPresentation(FNICs, {false}).Tree),
             (QStringList{u"eth0 [4]"_s, u"  Intel [3]"_s,
                          u"    10.0.0.5 ("_s + FCodes.NameA + u") [2]"_s,
                          u"    Unrecognized devices [0]"_s,
                          u"      10.0.0.6 (Unknown device "_s + UnknownTypeCode + u") [8]"_s}));

    DM->LoadPolishTexts();
    // CodeA and CodeB were picked from the catalogue, so the lookup finds a name and the pointer
    // can be followed.
    const QString polishA = DM->FindDeviceTypeName(FCodes.CodeA)->Text();
    const QString polishB = DM->FindDeviceTypeName(FCodes.CodeB)->Text();
    QCOMPARE(
        Outline(BuildPresentation(FNICs, {false}).Tree),
        (QStringList{u"eth0 [4]"_s, u"  Intel [3]"_s, u"    10.0.0.5 ("_s + polishA + u") [2]"_s,
                     u"    Nierozpoznane urządzenia [0]"_s,
                     u"      10.0.0.6 (Nieznane urządzenie "_s + UnknownTypeCode + u") [8]"_s}));
    const QList<TPropertyRow> polish = ModulePropertyRows(device);
    QCOMPARE(english[0].Label, u"Name"_s);
    QCOMPARE(english[0].Value, FCodes.NameA);
    QCOMPARE(english[1].Value, FCodes.NameB);
    // The entries were stored in English; the rows follow the language of the moment.
    QCOMPARE(polish[0].Label, u"Nazwa"_s);
    QCOMPARE(polish[0].Value, polishA);
    QCOMPARE(polish[1].Label, u"ID"_s);
    QCOMPARE(polish[1].Value, polishB);
    // Guards the test itself: with equal names the comparisons above would not show any change of
    // language.
    QVERIFY(polishA != FCodes.NameA);
}

void TestDeviceTree::connectionRows() {
    TNIC nic = MakeNIC(u"eth0"_s, u"Intel\0 tail"_s, u"192.168.1.5"_s, 1);
    nic.MAC = u"00:1A:2B:3C:4D:5E"_s;
    nic.Gateway = u"192.168.1.1"_s;
    nic.DHCP = true;
    nic.OperStatus = 2;

    QList<TPropertyRow> rows = ConnectionPropertyRows(nic);
    QStringList labels, values;
    for (const TPropertyRow& row : rows) {
        QCOMPARE(row.Group, PropertyGroup::Connection);
        QCOMPARE(row.Image, TreeImage::ConnectionRow);
        labels << row.Label;
        values << row.Value;
    }
    // The order is part of the contract: with one address, DHCP is at index 6 and the status at
    // index 7, and the checks below and in connectionStatus() rely on it.
    QCOMPARE(labels, (QStringList{u"Type"_s, u"Name"_s, u"MAC"_s, u"IP"_s, u"Gateway"_s, u"Mask"_s,
                                  u"DHCP ON"_s, u"Status"_s}));
    QCOMPARE(values, (QStringList{u"eth0"_s, u"Intel"_s, u"00:1A:2B:3C:4D:5E"_s, u"192.168.1.5"_s,
                                  u"192.168.1.1"_s, u"255.255.255.0"_s, u"Yes"_s, u"Down"_s}));

    // The DHCP text and the status follow the language without a new enumeration.
    DM->LoadPolishTexts();
    rows = ConnectionPropertyRows(nic);
    QCOMPARE(rows[6].Label, u"DHCP włączone"_s);
    QCOMPARE(rows[6].Value, u"Tak"_s);
    QCOMPARE(rows[7].Value, u"Nieaktywne"_s);

    nic.DHCP = std::nullopt;
    // With no value the DHCP row stays in place and is left empty, which keeps "not known" apart
    // from "No".
    QCOMPARE(ConnectionPropertyRows(nic)[6].Value, QString());
}

void TestDeviceTree::connectionStatus_data() {
    QTest::addColumn<quint32>("status");
    QTest::addColumn<QString>("text");

    QTest::newRow("up") << 1u << u"Up"_s;
    // 7 still has a name of its own and 8 is the first value past it. The largest 32-bit value
    // checks that a high number is not taken for a negative index.
    QTest::newRow("lower layer down") << 7u << u"Low layer down"_s;
    QTest::newRow("above 7") << 8u << u"Unknown"_s;
    QTest::newRow("largest") << 0xFFFFFFFFu << u"Unknown"_s;
}

void TestDeviceTree::connectionStatus() {
    QFETCH(quint32, status);
    QFETCH(QString, text);

    TNIC nic = MakeNIC(u"eth0"_s, u"Intel"_s, u"192.168.1.5"_s, 1);
    nic.OperStatus = status;
    QCOMPARE(ConnectionPropertyRows(nic).at(7).Value, text);
}

// Every address of a connection in its rows, each with its mask; a module is
// outside only when it lies outside all of them, and the row names them all.
void TestDeviceTree::connectionAddresses() {
    TNIC nic = MakeNIC(u"eth0"_s, u"Intel"_s, u"10.88.0.1"_s, 1);
    // The first address repeats the record's own IP and mask, which must not lead to a second pair
    // of rows for it.
    nic.Addresses = {{u"10.88.0.1"_s, u"255.255.255.0"_s}, {u"192.168.1.1"_s, u"255.255.0.0"_s}};
    QStringList rows;
    for (const TPropertyRow& row : ConnectionPropertyRows(nic))
        rows << row.Label + u": "_s + row.Value;
    // The second IP and mask follow the first pair, which moves DHCP and the status from indexes 6
    // and 7 to 8 and 9.
    QCOMPARE(rows, (QStringList{u"Type: eth0"_s, u"Name: Intel"_s, u"MAC: "_s, u"IP: 10.88.0.1"_s,
                                u"Gateway: "_s, u"Mask: 255.255.255.0"_s, u"IP: 192.168.1.1"_s,
                                u"Mask: 255.255.0.0"_s, u"DHCP ON: No"_s, u"Status: Up"_s}));
    QCOMPARE(ConnectionAddresses(nic), nic.Addresses);

    const TDevice factory =
        MakeDevice(u"192.168.7.50"_s, u"10.88.0.1"_s, DiscoveryKind::QEL, 0, FCodes.CodeB, {});
    const TDevice away =
        MakeDevice(u"172.16.0.9"_s, u"10.88.0.1"_s, DiscoveryKind::QEL, 0, FCodes.CodeB, {});
    QVERIFY(!OutsideSubnet(factory, nic));
    QVERIFY(OutsideSubnet(away, nic));
    const QList<TPropertyRow> awayRows = ModulePropertyRows(away, &nic);
    QCOMPARE(awayRows.last().Label + u": "_s + awayRows.last().Value,
             u"Subnet: outside 10.88.0.0/24, 192.168.0.0/16"_s);
    DM->LoadPolishTexts();
    QCOMPARE(OutsideSubnetText(nic), u"poza 10.88.0.0/24, 192.168.0.0/16"_s);

    // One address: the rows of old, and a record made without its list has
    // its IP and mask as its one address.
    nic.Addresses.removeLast();
    QCOMPARE(ConnectionPropertyRows(nic).size(), 8);
    nic.Addresses.clear();
    QCOMPARE(ConnectionAddresses(nic), (QList<TNICAddress>{{u"10.88.0.1"_s, u"255.255.255.0"_s}}));
    nic.IP = u"0.0.0.0"_s;
    QVERIFY(ConnectionAddresses(nic).isEmpty());
    TNIC remote;
    remote.Remote = true;
    QVERIFY(ConnectionAddresses(remote).isEmpty());
}

void TestDeviceTree::addressConflicts_data() {
    // Records, each "connection address MAC", the connection a (10.88.0.1) or b
    // (10.99.0.1), "-" for no MAC, "lost" after it for a module not found in the
    // last search. For each in order: "the other MACs | its tag", empty for none.
    QTest::addColumn<QStringList>("records");
    // A tag is an ellipsis and the last bytes of the module's own MAC, two as a rule:
    // 00:1A:2B:3C:4D:01 gives 4D:01. In "ends alike" two MACs both end in 2B:3C:4D:02 and differ
    // only in the byte before, so their tags take five bytes, while the third module keeps its
    // two.
    QTest::addColumn<QStringList>("conflicts");

    const QString m1 = u"00:1A:2B:3C:4D:01"_s;
    const QString m2 = u"00:1A:2B:3C:4D:02"_s;
    const QString m3 = u"00:1A:2B:3C:4D:03"_s;
    QTest::newRow("two modules at one address")
        << QStringList{u"a 10.88.0.50 "_s + m1, u"a 10.88.0.50 "_s + m2}
        << QStringList{m2 + u" | \u20264D:01"_s, m1 + u" | \u20264D:02"_s};
    QTest::newRow("three modules, and one elsewhere")
        << QStringList{u"a 10.88.0.50 "_s + m1, u"a 10.88.0.50 "_s + m2, u"a 10.88.0.50 "_s + m3,
                       u"a 10.88.0.51 00:1A:2B:3C:4D:04"_s}
        << QStringList{m2 + u", "_s + m3 + u" | \u20264D:01"_s,
                       m1 + u", "_s + m3 + u" | \u20264D:02"_s,
                       m1 + u", "_s + m2 + u" | \u20264D:03"_s, QString()};
    QTest::newRow("others in the order of their MACs, not of their replies")
        << QStringList{u"a 10.88.0.50 "_s + m3, u"a 10.88.0.50 "_s + m1, u"a 10.88.0.50 "_s + m2}
        << QStringList{m1 + u", "_s + m2 + u" | \u20264D:03"_s,
                       m2 + u", "_s + m3 + u" | \u20264D:01"_s,
                       m1 + u", "_s + m3 + u" | \u20264D:02"_s};
    // The same MAC twice is one module, so there is nothing to conflict with.
    QTest::newRow("one module answering twice")
        << QStringList{u"a 10.88.0.50 "_s + m1, u"a 10.88.0.50 "_s + m1} << QStringList{{}, {}};
    // MACs are compared without regard to case.
    QTest::newRow("the same MAC in other capitals")
        << QStringList{u"a 10.88.0.50 00:1a:2b:3c:4d:0f"_s, u"a 10.88.0.50 00:1A:2B:3C:4D:0F"_s}
        << QStringList{{}, {}};
    // Both records of the first module name the second, and the second names the first only once.
    QTest::newRow("one answering twice beside another")
        << QStringList{u"a 10.88.0.50 "_s + m1, u"a 10.88.0.50 "_s + m2, u"a 10.88.0.50 "_s + m1}
        << QStringList{m2 + u" | \u20264D:01"_s, m1 + u" | \u20264D:02"_s,
                       m2 + u" | \u20264D:01"_s};
    // A conflict is looked for within one connection; equal addresses on two networks do not
    // disturb each other.
    QTest::newRow("one address on two connections")
        << QStringList{u"a 10.88.0.50 "_s + m1, u"b 10.88.0.50 "_s + m2} << QStringList{{}, {}};
    QTest::newRow("a module without a MAC takes no part")
        << QStringList{u"a 10.88.0.50 "_s + m1, u"a 10.88.0.50 -"_s} << QStringList{{}, {}};
    // The module that was found is not marked either, since nobody else is left at its address.
    QTest::newRow("a module not found takes no part")
        << QStringList{u"a 10.88.0.50 "_s + m1, u"a 10.88.0.50 "_s + m2 + u" lost"_s}
        << QStringList{{}, {}};
    // Two bytes tell most apart; where they do not, as many as it takes.
    QTest::newRow("ends alike") << QStringList{u"a 10.88.0.50 00:1A:2B:3C:4D:02"_s,
                                               u"a 10.88.0.50 00:99:2B:3C:4D:02"_s,
                                               u"a 10.88.0.50 "_s + m3}
                                << QStringList{
                                       m3 + u", 00:99:2B:3C:4D:02 | \u20261A:2B:3C:4D:02"_s,
                                       u"00:1A:2B:3C:4D:02, "_s + m3 + u" | \u202699:2B:3C:4D:02"_s,
                                       u"00:1A:2B:3C:4D:02, 00:99:2B:3C:4D:02 | \u20264D:03"_s};
}

// The conflicts as AddressConflicts finds them, and as the tree, both ways to
// the rows and the tree's text show them.
void TestDeviceTree::addressConflicts() {
    QFETCH(QStringList, records);
    QFETCH(QStringList, conflicts);

    FDevices.clear();
    for (const QString& record : std::as_const(records)) {
        // Fields are the connection letter, the address, the MAC and, where present, the word
        // "lost".
        const QStringList fields = record.split(u' ');
        TDevice device =
            MakeDevice(fields[1], fields[0] == u"a"_s ? u"10.88.0.1"_s : u"10.99.0.1"_s,
                       DiscoveryKind::QEL, 0, FCodes.CodeB, FCodes.CodeA);
        if (fields[2] != u"-"_s)
            device.ModuleProperties = {{PropertyId::MAC, fields[2]}};
        if (fields.size() > 3)
            device.Change = DeviceChange::Lost;
        FDevices.append(device);
    }
    FNICs.Assign({MakeNIC(u"eth0"_s, u"Intel"_s, u"10.88.0.1"_s, 1),
                  MakeNIC(u"wlan0"_s, u"Wi-Fi"_s, u"10.99.0.1"_s, 2)});
    FNICs.AssignDevices(FDevices);
    // These pointers lead into tree below, which is const and stays in place for the rest of the
    // test.
    QList<const TTreeNode*> nodes;
    // The modules here have a named device type and answered, so they hang directly under the
    // description and no group of unrecognized ones comes between.
    const QList<TTreeNode> tree = BuildPresentation(FNICs, {false}).Tree;
    for (const TTreeNode& connection : tree)
        for (const TTreeNode& module : connection.Children.first().Children)
            nodes.append(&module);

    for (qsizetype i = 0; i < FDevices.size(); ++i) {
        const TDevice& device = FDevices[i];
        const TNIC& nic = *FNICs.ConnectionOf(&device);
        // value() returns an empty conflict for a record the hash does not hold, which is how a
        // module without one reads here.
        const TAddressConflict conflict = AddressConflicts(nic).value(&device);
        const QString found = conflict.OtherMACs.isEmpty()
                                  ? QString()
                                  : conflict.OtherMACs.join(u", "_s) + u" | "_s + conflict.Tag;
        QCOMPARE(found, conflicts[i]);

        // Found by value, so two equal records, such as those of one module answering twice, both
        // lead to the first node. That does no harm, as their conflicts are the same.
        const auto found_node =
            std::find_if(nodes.cbegin(), nodes.cend(),
                         [&device](const TTreeNode* n) { return n->Record == device; });
        QVERIFY(found_node != nodes.cend());
        const TTreeNode* node = *found_node;
        QCOMPARE(node->ConflictMACs, conflict.OtherMACs);
        const QString text = device.IP + Paren(FCodes.NameA);
        // The tag follows the name after a space, and without a conflict the text is the same as
        // in moduleNode().
        QCOMPARE(node->Text, conflict.Tag.isEmpty() ? text : text + u' ' + conflict.Tag);

        // The rows stored in the node and those built on demand must agree, or the view would
        // depend on which way it took.
        const QList<TPropertyRow> rows = ModulePropertyRows(device, &nic);
        const QList<TPropertyRow>& nodeRows = node->Rows;
        QCOMPARE(nodeRows.size(), rows.size());
        QStringList lines;
        for (qsizetype r = 0; r < rows.size(); ++r) {
            QCOMPARE(nodeRows[r].Value, rows[r].Value);
            lines << rows[r].Label + u": "_s + rows[r].Value;
        }
        // The row must be present exactly when there is a conflict. For an empty list the text
        // searched for ends after "also ", which matches no row.
        QCOMPARE(lines.contains(u"Address conflict: also "_s + conflict.OtherMACs.join(u", "_s)),
                 !conflict.OtherMACs.isEmpty());
    }
}

// The conflict row follows the language; the row on the controller's shared
// answer shows only where a controller answered.
void TestDeviceTree::conflictRows() {
    TDevice answered = MakeDevice(u"10.88.0.50"_s, u"10.88.0.1"_s, DiscoveryKind::QEL, 0,
                                  FCodes.CodeB, FCodes.CodeA);
    answered.ModuleProperties = {{PropertyId::MAC, u"00:1A:2B:3C:4D:01"_s}};
    // The same address and connection, but with the no-answer flag set and no device type.
    TDevice unanswered =
        MakeDevice(u"10.88.0.50"_s, u"10.88.0.1"_s, DiscoveryKind::QEL, 1, FCodes.CodeB, {});
    unanswered.ModuleProperties = {{PropertyId::MAC, u"00:1A:2B:3C:4D:02"_s}};
    FDevices = {answered, unanswered};
    FNICs.Assign({MakeNIC(u"eth0"_s, u"Intel"_s, u"10.88.0.1"_s, 1)});
    FNICs.AssignDevices(FDevices);
    const TNIC& nic = FNICs[0];
    // Leaves out the device group and the MAC, so that the rows about the conflict and the note
    // remain, in their order.
    const auto tail = [&nic](const TDevice& device) {
        QStringList lines;
        for (const TPropertyRow& row : ModulePropertyRows(device, &nic))
            if (row.Group == PropertyGroup::Module && row.Label != u"MAC"_s)
                lines << row.Label + u": "_s + row.Value;
        return lines;
    };

    QCOMPARE(
        tail(FDevices[0]),
        (QStringList{u"Address conflict: also 00:1A:2B:3C:4D:02"_s,
                     u"Device's answer: may come from any module at 10.88.0.50"_s, u"Note: "_s}));
    // The conflict is mutual, but this module has no controller's answer that could be in doubt,
    // so the second row is missing.
    QCOMPARE(tail(FDevices[1]),
             (QStringList{u"Address conflict: also 00:1A:2B:3C:4D:01"_s, u"Note: "_s}));
    DM->LoadPolishTexts();
    QCOMPARE(tail(FDevices[0]),
             (QStringList{u"Konflikt adresów: także 00:1A:2B:3C:4D:02"_s,
                          u"Odpowiedź urządzenia: może pochodzić od dowolnego modułu pod adresem "
                          u"10.88.0.50"_s,
                          u"Notatka: "_s}));
}

void TestDeviceTree::manyModulesAtOneAddress_data() {
    QTest::addColumn<int>("modules");
    QTest::addColumn<QString>("english"); // the end of the first module's conflict row
    QTest::addColumn<QString>("polish");
    // Five modules leave four others, all named, and no count. The sixth is the first to be
    // counted.
    QTest::newRow("the others named")
        << 5 << u":04, 00:1A:2B:3C:00:05"_s << u":04, 00:1A:2B:3C:00:05"_s;
    QTest::newRow("one more") << 6 << u":05 and 1 more"_s << u":05 i 1 inny"_s;
    // Polish has three forms: "inny" for 1, "inne" for numbers ending in 2 to 4 and "innych" for
    // the rest. 12 takes "innych" although it ends in 2, while 22 takes "inne", which is why both
    // are in the table.
    QTest::newRow("two more") << 7 << u":05 and 2 more"_s << u":05 i 2 inne"_s;
    QTest::newRow("five more") << 10 << u":05 and 5 more"_s << u":05 i 5 innych"_s;
    QTest::newRow("twelve more") << 17 << u":05 and 12 more"_s << u":05 i 12 innych"_s;
    QTest::newRow("twenty-two more") << 27 << u":05 and 22 more"_s << u":05 i 22 inne"_s;
    // 3000 modules leave 2999 others; four are named, so 2995 remain.
    QTest::newRow("thousands") << 3000 << u":05 and 2995 more"_s << u":05 i 2995 innych"_s;
}

// Many modules at one address: each names the first four others and counts
// the rest, in each language's plural; tags still tell every one apart.
void TestDeviceTree::manyModulesAtOneAddress() {
    QFETCH(int, modules);
    QFETCH(QString, english);
    QFETCH(QString, polish);
    DM->LoadEnglishTexts();
    FDevices.clear();
    // The number is written into the last two bytes of the MAC in hexadecimal, so 300 becomes
    // 01:2C. This keeps the MACs distinct in the row with 3000 modules, where one byte would not
    // be enough.
    for (int i = 1; i <= modules; ++i) {
        TDevice device = MakeDevice(u"10.88.0.50"_s, u"10.88.0.1"_s, DiscoveryKind::QEL, 0,
                                    FCodes.CodeB, FCodes.CodeA);
        device.ModuleProperties = {
            {PropertyId::MAC, u"00:1A:2B:3C:%1:%2"_s.arg(i / 256, 2, 16, QChar(u'0'))
                                  .arg(i % 256, 2, 16, QChar(u'0'))
                                  .toUpper()}};
        FDevices.append(device);
    }
    FNICs.Assign({MakeNIC(u"eth0"_s, u"Intel"_s, u"10.88.0.1"_s, 1)});
    FNICs.AssignDevices(FDevices);
    const TNIC& nic = FNICs[0];
    const QHash<const TDevice*, TAddressConflict> conflicts = AddressConflicts(nic);
    // Every module here shares the address, so each one has an entry.
    QCOMPARE(conflicts.size(), modules);
    QSet<QString> tags;
    for (const TAddressConflict& conflict : conflicts) {
        QCOMPARE(conflict.OtherMACs.size(), std::min(modules - 1, ConflictMACsShown));
        // Named and counted modules together make up the others, so none is lost and the module
        // does not count itself.
        QCOMPARE(conflict.OtherMACs.size() + conflict.MoreMACs, modules - 1);
        tags.insert(conflict.Tag);
    }
    // As many different tags as modules means that no two nodes in the tree read the same.
    QCOMPARE(tags.size(), qsizetype(modules));

    // Finds the row by its label in the current language, so it works before and after the switch.
    // If there is no such row, the empty result fails the check on the text's beginning.
    const auto conflictRow = [&nic](const TDevice& device) {
        for (const TPropertyRow& row : ModulePropertyRows(device, &nic))
            if (row.Label == sAddressConflict.Text())
                return row.Value;
        return QString();
    };
    // The first module's own MAC ends in 00:01, so the others it names begin with 00:02.
    const QString row = conflictRow(FDevices[0]);
    QVERIFY2(row.startsWith(u"also 00:1A:2B:3C:00:02, 00:1A:2B:3C:00:03, 00:1A:2B:3C:00:04, "_s) &&
                 row.endsWith(english),
             qPrintable(row));
    // The tree's node says the same.
    const QList<TTreeNode> tree = BuildPresentation(FNICs, {false}).Tree;
    // Without this flag the loop would pass even if the first module had no node at all.
    bool seen = false;
    for (const TTreeNode& module : tree.first().Children.first().Children) {
        if (module.Record == FDevices[0]) {
            seen = true;
            // ConflictText() has to be called while the English texts are loaded, because row was
            // built in English.
            QCOMPARE(ConflictText(module.ConflictMACs, module.ConflictMore), row);
        }
    }
    QVERIFY(seen);
    DM->LoadPolishTexts();
    const QString polishRow = conflictRow(FDevices[0]);
    DM->LoadEnglishTexts();
    QVERIFY2(polishRow.startsWith(u"także 00:1A:2B:3C:00:02, "_s) && polishRow.endsWith(polish),
             qPrintable(polishRow));
}

// Trees and rows are plain data here, so a core application is enough and no window system is
// needed.
QTEST_GUILESS_MAIN(TestDeviceTree)
#include "tst_devicetree.moc"
