/*
 * Builds search presentations from a fixed set of connections and modules and checks the resulting
 * trees: their keys, texts, marks, rows and conflicts. Before each test row init() fills FDevices,
 * sorts it and hands it to FNICs; the tests then build from FNICs, some after changing a note, the
 * language or the lists, and compare the two results. Helpers flatten a tree into lines of text so
 * that whole builds can be compared at once. The data module is shared by the whole run, so
 * cleanup() undoes what a test did to its notes and language.
 */
#include "search_presentation.h"

#include "presentation_fixture.h"

#include "catalogue.h"
#include "texts.h"

#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Every node's path of keys, "/"-joined, in tree order; and whether any
// level holds a key twice or a node none.
void Paths(const QList<TTreeNode>& nodes, const QString& prefix, QStringList& paths, bool& clash) {
    // The set is made anew for each list of siblings, so one key may appear under two different
    // parents without counting as a clash.
    QSet<QString> keys;
    for (const TTreeNode& node : nodes) {
        clash = clash || node.Key.isEmpty() || keys.contains(node.Key);
        keys.insert(node.Key);
        paths << prefix + node.Key;
        Paths(node.Children, prefix + node.Key + u'/', paths, clash);
    }
}

// A clash is reported as an extra first entry, which is why keysStable() looks only at the start
// of paths.first().
QStringList Paths(const QList<TTreeNode>& nodes) {
    QStringList paths;
    bool clash = false;
    Paths(nodes, QString(), paths, clash);
    if (clash)
        paths.prepend(u"a key repeats among siblings, is empty, or a node holds a pointer"_s);
    return paths;
}

// Searches depth first and returns the first match, so for Shared it yields only one of the two
// modules. The pointer leads into the list passed in and is valid only while that list lives
// unchanged; do not pass a temporary.
const TTreeNode* Module(const QList<TTreeNode>& nodes, const QString& ip) {
    for (const TTreeNode& node : nodes) {
        if (node.Kind == TNodeKind::Module && node.Record.IP == ip)
            return &node;
        if (const TTreeNode* found = Module(node.Children, ip))
            return found;
    }
    return nullptr;
}

// Every node with every field a tree, a report or a command reads, one line
// each, so that two builds compare whole.
QStringList Everything(const QList<TTreeNode>& nodes, int level = 0) {
    // Children follow their parent, indented two spaces more per level, so a node that moves to
    // another depth also makes the lines differ.
    QStringList lines;
    for (const TTreeNode& node : nodes) {
        QStringList rows;
        for (const TPropertyRow& row : node.Rows)
            rows << u"%1|%2|%3|%4|%5"_s.arg(row.Group)
                        .arg(row.Image)
                        .arg(row.Label, row.Value)
                        .arg(row.Note);
        // Each arg call fills the lowest markers still left, and the last call fills nine at once,
        // %9 to %17. The order of the calls therefore decides which field lands where, and a field
        // added in the middle means renumbering the rest.
        lines
            << u"%1%2 %3 [%4] u%5 h%6 o%7 c%8 {%9} %10 mac=%11 note=%12 %13/%14 %15/%16 rows: %17"_s
                   .arg(QString(level * 2, u' '), node.Key, node.Text)
                   .arg(node.Image)
                   .arg(node.Unrecognized)
                   .arg(node.Held)
                   .arg(node.OutsideSubnet)
                   .arg(node.Change)
                   .arg(node.ConflictMACs.join(u','), node.ConflictTag, node.MAC, node.Note,
                        node.ModuleName, node.ControllerName, node.ModuleFirmware,
                        node.ControllerFirmware, rows.join(u"; "_s));
        // Connection and group nodes with a default record get no suffix. Of a record only the two
        // addresses are printed, so a difference elsewhere in it shows only if it also changes one
        // of the node's own fields.
        if (!(node.Record == TTreeNode().Record) || node.Kind == TNodeKind::Module)
            lines.last() += u" record=%1/%2"_s.arg(node.Record.IP, node.Record.LocalIP);
        lines << Everything(node.Children, level + 1);
    }
    return lines;
}

// The device comes in by value, so the caller's own record keeps its properties and only the
// returned copy has the added address.
TDevice WithMAC(TDevice device, const QString& mac) {
    device.ModuleProperties.append({PropertyId::MAC, mac});
    return device;
}

// The tests pick modules by these addresses. Each belongs to one module made in init(), except
// Shared, which two modules have, and Local, which is eth0's own address.
const QString Local = u"10.0.0.1"_s;
const QString Identified = u"10.0.0.9"_s;
const QString Shared = u"10.0.0.50"_s;
const QString Away = u"192.168.5.5"_s;
const QString Unanswered = u"10.0.0.20"_s;
const QString Fresh = u"10.0.0.30"_s;
const QString Gone = u"10.0.0.40"_s;
const QString Remote = u"10.5.5.5"_s;

} // namespace

// Qt Test runs init() and cleanup() around every data row, not just around every function, so a
// test may change FDevices and FNICs freely. The data module from initTestCase() stays for the
// whole run.
class TestPresentation : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void treeAsTheWindowShowsIt_data();
    void treeAsTheWindowShowsIt();
    void keysStable();
    void marks_data();
    void marks();
    void repeatedRecords();
    void noteChangesOneNode();
    void heldKeepTheirConflicts();
    void outlivesTheLists();
    void earlierBuildChangesNothing_data();
    void earlierBuildChangesNothing();
    void earlierBuildOfHeldModules();

private:
    // Declared before FDM so that it is destroyed after it: the folder must still exist while the
    // data module shuts down.
    QTemporaryDir FConfigHome;
    std::unique_ptr<TDM> FDM;
    TCatalogueCodes FCodes;
    // Kept sorted by DeviceGreaterByIP. A test that changes it sorts it again and calls
    // FNICs.AssignDevices() before building.
    TDeviceList FDevices;
    TNICHolder FNICs;
};

void TestPresentation::initTestCase() {
    // Notes go to the user's settings: ours, never the user's.
    FDM = StartDataModule(FConfigHome);
    QVERIFY(FDM);
    FCodes = PickCatalogueCodes();
    // The modules of the later tests are made from these codes. A failure here keeps Qt Test from
    // running any test function, rather than letting each fail for a less obvious reason.
    QVERIFY(!FCodes.CodeB.isEmpty());
}

// eth0 with an identified module, two at one address, one outside the subnet,
// one whose controller did not answer, a new and a lost one; eth1 without
// modules; "Other networks" with one module.
void TestPresentation::init() {
    DM->LoadEnglishTexts();
    // The number becomes the last part of the MAC address, padded to two decimal digits: 5 gives
    // 00:11:22:33:44:05. The tests name modules by these addresses, so renumbering the calls below
    // breaks them.
    const auto qel = [&](const QString& ip, const QString& localIP, int mac) {
        return WithMAC(MakeDevice(ip, localIP, DiscoveryKind::QEL, 0, FCodes.CodeB, FCodes.CodeA),
                       u"00:11:22:33:44:%1"_s.arg(mac, 2, 10, QLatin1Char('0')));
    };
    TDevice fresh = qel(Fresh, Local, 5);
    fresh.Change = DeviceChange::New;
    TDevice gone = qel(Gone, Local, 6);
    gone.Change = DeviceChange::Lost;
    FDevices = {
        qel(Identified, Local, 1),
        qel(Shared, Local, 2),
        qel(Shared, Local, 3),
        qel(Away, Local, 4),
        MakeDevice(Unanswered, Local, DiscoveryKind::Digi, 1, u"ConnectME"_s, QString()),
        fresh,
        gone,
        qel(Remote, QString(), 7),
    };
    std::sort(FDevices.begin(), FDevices.end(), DeviceGreaterByIP);
    // The third connection stands for networks reached by address. The module at Remote has no
    // local address, and marks() checks that it is the only one of its rows to land here.
    TNIC remote;
    remote.Remote = true;
    remote.Description = u"10.5.5.0/24"_s;
    remote.OperStatus = 1;
    FNICs.Assign({MakeNIC(u"eth0"_s, u"Intel I219-LM"_s, Local, 1),
                  MakeNIC(u"eth1"_s, u"Realtek"_s, u"10.1.0.1"_s, 2), remote});
    FNICs.AssignDevices(FDevices);
}

void TestPresentation::cleanup() {
    // Notes live in the data module, not in the lists that init() rebuilds, so one left behind
    // would show up in the next test's texts and rows.
    for (const TDevice& device : FDevices)
        DM->Notes.SetNote(DeviceMAC(device), QString());
    DM->LoadEnglishTexts();
}

void TestPresentation::treeAsTheWindowShowsIt_data() {
    QTest::addColumn<bool>("showEmpty");
    QTest::newRow("connections with modules") << false;
    QTest::newRow("all connections") << true;
}

// The tree of the presentation is the one the window has shown so far, and
// the reports' list holds every connection.
void TestPresentation::treeAsTheWindowShowsIt() {
    QFETCH(bool, showEmpty);
    const TSearchPresentation presentation = BuildPresentation(FNICs, {showEmpty});
    QCOMPARE(presentation.Connections.size(), FNICs.Count());
    QVERIFY(presentation.LostElsewhere.isEmpty());
    // The tree shows the reports' connections, in their order.
    qsizetype next = 0;
    // The index only moves forward, so a tree in another order runs off the end and fails. With a
    // tree of just eth0 and the remote connection, it stays at 0 for the first and steps over eth1
    // to 2 for the second.
    for (const TTreeNode& shown : presentation.Tree) {
        while (next < presentation.Connections.size() &&
               presentation.Connections[next].Key != shown.Key)
            ++next;
        QVERIFY2(next < presentation.Connections.size(), qPrintable(shown.Key));
    }
}

// Keys name the same nodes build after build and in either language, while
// the texts follow the language.
void TestPresentation::keysStable() {
    const TSearchPresentation english = BuildPresentation(FNICs, {true});
    const QStringList paths = Paths(english.Connections);
    QVERIFY2(!paths.first().startsWith(u"a key"_s), qPrintable(paths.first()));
    QCOMPARE(Paths(BuildPresentation(FNICs, {true}).Connections), paths);
    QVERIFY(
        FindNode(english.Connections, {u"connection:eth0"_s, u"description"_s, u"unrecognized"_s}));
    QVERIFY(FindNode(english.Connections, {u"remote"_s, u"description"_s}));

    // The English build is kept across the switch; its texts were fixed when it was built, so they
    // can still be compared with the Polish ones.
    DM->LoadPolishTexts();
    const TSearchPresentation polish = BuildPresentation(FNICs, {true});
    QCOMPARE(Paths(polish.Connections), paths);
    const TTreeNode* module = Module(polish.Connections, Identified);
    QVERIFY(module);
    QVERIFY(module->Text.endsWith(u" ("_s + DM->ModelNameOrCode(FCodes.CodeA) + u')'));
    QVERIFY(module->Text != Module(english.Connections, Identified)->Text);
    // The path is the same as for the English tree: keys are not translated, only the group's text
    // is.
    const TTreeNode* group =
        FindNode(polish.Connections, {u"connection:eth0"_s, u"description"_s, u"unrecognized"_s});
    QCOMPARE(group->Text, sUnrecognizedDevices.Text());
    // Same key and same record, yet SameNode() must tell them apart, since the text differs.
    QVERIFY(!SameNode(*module, *Module(english.Connections, Identified)));
}

// The last row depends on the module's state: an empty note when there is nothing to report,
// otherwise the missing answer or the result of the last search. No row uses Shared, so conflicts
// are 0 throughout; repeatedRecords() covers them.
void TestPresentation::marks_data() {
    QTest::addColumn<QString>("ip");
    QTest::addColumn<bool>("unrecognized");
    QTest::addColumn<bool>("outside");
    QTest::addColumn<int>("change");
    QTest::addColumn<int>("conflicts");
    QTest::addColumn<QString>("lastRow"); // "label: value" of its last row

    QTest::newRow("identified") << Identified << false << false << 0 << 0 << u"Note: "_s;
    QTest::newRow("outside the subnet") << Away << false << true << 0 << 0 << u"Note: "_s;
    QTest::newRow("no answer") << Unanswered << true << false << 0 << 0
                               << u"Controller: no answer"_s;
    QTest::newRow("new") << Fresh << false << false << int(DeviceChange::New) << 0
                         << u"Last search: new"_s;
    QTest::newRow("lost") << Gone << false << false << int(DeviceChange::Lost) << 0
                          << u"Last search: not found in the last search"_s;
    QTest::newRow("found by address") << Remote << false << false << 0 << 0 << u"Note: "_s;
}

void TestPresentation::marks() {
    QFETCH(QString, ip);
    QFETCH(bool, unrecognized);
    QFETCH(bool, outside);
    QFETCH(int, change);
    QFETCH(int, conflicts);
    QFETCH(QString, lastRow);
    const TSearchPresentation presentation = BuildPresentation(FNICs);
    const TTreeNode* module = Module(presentation.Connections, ip);
    QVERIFY(module);
    QCOMPARE(module->Unrecognized, unrecognized);
    QCOMPARE(module->OutsideSubnet, outside);
    QCOMPARE(int(module->Change), change);
    QCOMPARE(module->ConflictMACs.size(), conflicts);
    QCOMPARE(module->Held, false);
    const QStringList rows = [&] {
        QStringList lines;
        for (const TPropertyRow& row : module->Rows)
            lines << row.Label + u": "_s + row.Value;
        return lines;
    }();
    // A module without rows compares as an empty string and fails the check, where calling last()
    // on an empty list would abort the run.
    QCOMPARE(rows.isEmpty() ? QString() : rows.last(), lastRow);
    QCOMPARE(rows.contains(u"Subnet: outside 10.0.0.0/24"_s), outside);
    QCOMPARE(module->ModuleName, ModuleModelName(module->Record));
    QCOMPARE(module->Connection.Remote, ip == Remote);
}

// Two records of one module at one address (it answered twice) and two
// modules sharing an address: keys unique, the conflict told on both.
void TestPresentation::repeatedRecords() {
    const TSearchPresentation before = BuildPresentation(FNICs);
    const TTreeNode* first = Module(before.Connections, Shared);
    QVERIFY(first);
    // A copy of the whole record, MAC address included, so the list now holds three records at
    // Shared but still only two different modules.
    TDevice twice = first->Record;
    FDevices.append(twice);
    // The stable sort leaves the appended copy behind the record it equals.
    std::stable_sort(FDevices.begin(), FDevices.end(), DeviceGreaterByIP);
    FNICs.AssignDevices(FDevices);
    const TSearchPresentation presentation = BuildPresentation(FNICs);
    QStringList keys;
    QStringList others;
    // Goes from eth0 to its description node and then to the modules directly below it.
    for (const TTreeNode& node : presentation.Connections.first().Children.first().Children) {
        if (node.Record.IP == Shared) {
            keys << node.Key;
            others << node.ConflictMACs.join(u',') + u' ' + node.ConflictTag;
        }
    }
    QCOMPARE(keys.size(), 3);
    QCOMPARE(QSet<QString>(keys.cbegin(), keys.cend()).size(), 3);
    // Modules with different MAC addresses already have different keys; only the second record of
    // the same module needs the "#2" that sets it apart.
    QCOMPARE(keys.filter(u"#2"_s).size(), 1);
    // Each node names the other module's MAC address and tags itself with the end of its own. If
    // the repeated record is 02, two nodes match the first filter and one the second, 3 in all; a
    // node that listed its own twin as a conflict would lower the sum.
    QCOMPARE(others.filter(u"00:11:22:33:44:03 \u202644:02"_s).size() +
                 others.filter(u"00:11:22:33:44:02 \u202644:03"_s).size(),
             3);
}

// A note changes its module's text, note and row, and nothing else.
void TestPresentation::noteChangesOneNode() {
    const TSearchPresentation before = BuildPresentation(FNICs);
    QVERIFY(DM->Notes.SetNote(u"00:11:22:33:44:01"_s, u"Hall B, left"_s));
    const TSearchPresentation after = BuildPresentation(FNICs);
    const TTreeNode* noted = Module(after.Connections, Identified);
    QCOMPARE(noted->Note, u"Hall B, left"_s);
    QVERIFY(noted->Text.endsWith(u" \u2013 Hall B, left"_s));
    QCOMPARE(noted->Rows.last().Value, u"Hall B, left"_s);
    // This flag marks the row as the note row; it is the last one here because the module has no
    // search result to show after it.
    QVERIFY(noted->Rows.last().Note);
    // Shared is left out because Module() would find only the first of its two modules.
    for (const QString& ip : {Identified, Away, Unanswered, Fresh, Gone, Remote}) {
        const TTreeNode* was = Module(before.Connections, ip);
        const TTreeNode* now = Module(after.Connections, ip);
        QCOMPARE(now->Key, was->Key);
        QCOMPARE(SameNode(*was, *now), ip != Identified);
    }
}

// A module of an earlier search still shown while the search runs keeps the
// marks it had, its conflict among them, until its new replies replace it.
void TestPresentation::heldKeepTheirConflicts() {
    const TNIC& eth0 = FNICs[0];
    // Modules are held by pointer, not by value, so the set must be filled from the connection's
    // own list; a copy of the device would not be found in it.
    QSet<const TDevice*> held;
    for (const TDevice* device : eth0.Devices)
        if (DeviceMAC(*device) == u"00:11:22:33:44:03"_s)
            held.insert(device);
    QCOMPARE(held.size(), 1);
    const TTreeNode connection = ConnectionTreeNode(eth0, held);
    int shared = 0;
    for (const TTreeNode& node : connection.Children.first().Children) {
        if (node.Record.IP != Shared)
            continue;
        // Counted so that the test cannot pass by finding no module at Shared and checking
        // nothing.
        ++shared;
        QCOMPARE(node.ConflictMACs.size(), 1);
        QVERIFY(node.ConflictMACs.first() != node.MAC);
        QVERIFY(!node.ConflictTag.isEmpty());
        QCOMPARE(node.Held, node.MAC == u"00:11:22:33:44:03"_s);
    }
    QCOMPARE(shared, 2);
}

// A plain value: it outlives the lists it was built from.
void TestPresentation::outlivesTheLists() {
    // Taken while the original lists are intact, as the measure for the copy built below.
    const QStringList outline = Outline(BuildPresentation(FNICs).Tree);
    TSearchPresentation kept;
    {
        TNICHolder nics;
        TDeviceList devices = FDevices;
        nics.Assign(FNICs.NICs());
        nics.AssignDevices(devices);
        kept = BuildPresentation(nics);
        // Both lists are emptied and then destroyed at the end of the block, so a node that still
        // pointed into them would be caught by the comparison after it.
        devices.clear();
        nics.ClearDevices();
    }
    QCOMPARE(Outline(kept.Tree), outline);
    QCOMPARE(Module(kept.Tree, Identified)->Record.IP, Identified);
}

void TestPresentation::earlierBuildChangesNothing_data() {
    QTest::addColumn<QString>("change");
    // The names select the branches in the test. A name added here without a branch changes
    // nothing and fails the test's last check.
    for (const char* change :
         {"nothing", "note", "language", "answer", "conflict", "mask", "lost", "connection gone"})
        QTest::newRow(change) << QString::fromLatin1(change);
}

// A build given the one before shows exactly what a build without it shows,
// whatever changed in between.
void TestPresentation::earlierBuildChangesNothing() {
    QFETCH(QString, change);
    const TSearchPresentation earlier = BuildPresentation(FNICs, {true});
    // Yields an iterator into FDevices that is used without a check for end(), so ask only for
    // addresses that init() puts there. Appending or sorting makes earlier iterators invalid.
    const auto device = [&](const QString& ip) {
        return std::find_if(FDevices.begin(), FDevices.end(),
                            [&](const TDevice& d) { return d.IP == ip; });
    };
    QList<TNIC> nics = FNICs.NICs();
    if (change == u"note") {
        QVERIFY(DM->Notes.SetNote(u"00:11:22:33:44:01"_s, u"Hall B"_s));
    } else if (change == u"language") {
        DM->LoadPolishTexts();
    } else if (change == u"answer") {
        // The module moves from unanswered to identified, so its marks, and not just its text,
        // have to be worked out anew.
        device(Unanswered)->NoAnswer = 0;
        device(Unanswered)->DeviceType = FCodes.CodeA;
    } else if (change == u"conflict") {
        FDevices.append(WithMAC(*device(Identified), u"00:11:22:33:44:99"_s));
        FDevices.last().ModuleProperties.removeFirst();
    } else if (change == u"mask") {
        nics[0].Mask = u"0.0.0.0"_s; // no subnet: nothing lies outside it
        nics[0].Addresses.clear();
    } else if (change == u"lost") {
        device(Fresh)->Change = DeviceChange::Lost;
    } else if (change == u"connection gone") {
        // Removes eth0, and with it the connection most of the modules were found on.
        nics.removeFirst();
    }
    // The same order as in init(): sort, assign the connections, then spread the modules over
    // them.
    std::stable_sort(FDevices.begin(), FDevices.end(), DeviceGreaterByIP);
    FNICs.Assign(nics);
    FNICs.AssignDevices(FDevices);
    const QStringList fresh = Everything(BuildPresentation(FNICs, {true}).Connections);
    const QStringList reused = Everything(BuildPresentation(FNICs, {true}, &earlier).Connections);
    QCOMPARE(reused, fresh);
    // Makes sure the change really shows in the tree. Without this, a stale reuse of the earlier
    // build could equal the fresh one and prove nothing.
    if (change != u"nothing")
        QVERIFY(fresh != Everything(earlier.Connections));
}

// Held modules take no part in conflicts: a build that holds one of two
// modules at an address, given a build where neither was held, shows them
// out of conflict, and the other way round.
void TestPresentation::earlierBuildOfHeldModules() {
    const TNIC& eth0 = FNICs[0];
    QSet<const TDevice*> held;
    for (const TDevice* device : eth0.Devices)
        if (DeviceMAC(*device) == u"00:11:22:33:44:03"_s)
            held.insert(device);
    // Each list holds one connection node and serves twice: as the expected result of one build
    // and as the earlier build given to the other.
    const QList<TTreeNode> none{ConnectionTreeNode(eth0)};
    const QList<TTreeNode> one{ConnectionTreeNode(eth0, held)};
    QCOMPARE(Everything({ConnectionTreeNode(eth0, held, none)}), Everything(one));
    QCOMPARE(Everything({ConnectionTreeNode(eth0, {}, one)}), Everything(none));
    // The two builds differ at least in the held flag, the "h" of each line, so the comparisons
    // above cannot pass by handing back the earlier node.
    QVERIFY(Everything(one) != Everything(none));
}

// Starts the tests with a QCoreApplication only, so no display is needed and nothing here may
// create a widget.
QTEST_GUILESS_MAIN(TestPresentation)
#include "tst_presentation.moc"
