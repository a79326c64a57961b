// The module table: a module's cells and status in words, the filter both
// views apply, the table's model applied in place (QAbstractItemModelTester)
// behind its sorting proxy, the tree's filter, and the summary line.

#include "catalogue.h"
#include "device_tree_model.h"
#include "module_table.h"
#include "module_table_model.h"
#include "presentation_fixture.h"
#include "reports.h"
#include "search_presentation.h"
#include "site_record.h"
#include "texts.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

// Feeds hand-made device lists through a connection holder and BuildPresentation, then compares
// the nodes, models, summary texts and reports that come out with literal expectations. A test
// fills FDevices, Present() puts them on one connection and builds, and the test reads the result;
// a change of language or of devices needs another build before the nodes show it. Language and
// notes live in the shared data module: init() resets the language before every test and every
// data row, while a test that sets notes clears them itself. The metatype declarations let devices
// and summaries be columns of the data tables.
Q_DECLARE_METATYPE(TDevice)
Q_DECLARE_METATYPE(TModuleSummary)

namespace {

const QString Local = u"192.168.1.5"_s;

// The module node of ip (and mac, where several answer from ip), or nullptr.
const TTreeNode* ModuleAt(const TSearchPresentation& presentation, const QString& ip,
                          const QString& mac = {}) {
    // Takes the first match, so a test with two modules at one address must pass the MAC as well.
    // The pointer is good only while that presentation stands unchanged.
    for (const TTreeNode* module : ModuleNodesOf(presentation.Connections)) {
        if (module->Record.IP == ip && (mac.isEmpty() || module->MAC == mac))
            return module;
    }
    // Callers that want a readable failure check for this with QVERIFY before they use the node.
    return nullptr;
}

// Works on its own copy, so the caller's device stays as it was. It appends, so a device that
// already has a MAC needs its list replaced instead, as statusInWords does for the second module
// of a conflict.
TDevice WithMAC(TDevice device, const QString& mac) {
    device.ModuleProperties.append({PropertyId::MAC, mac});
    return device;
}

// The table as a view shows it: one line per row, its cells joined by "|".
QStringList Rows(const QAbstractItemModel& model, int column = -1) {
    // Reads through index() and data(), so a sorting proxy gives its rows in sorted order just as
    // a plain model gives its own.
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        QStringList cells;
        // A negative column takes every cell; a column number leaves one cell per row and so no
        // "|" in the line.
        for (int c = 0; c < model.columnCount(); ++c)
            if (column < 0 || c == column)
                cells.append(model.index(row, c).data().toString());
        rows.append(cells.join(u'|'));
    }
    return rows;
}

// A summary of these counts (TModuleSummary's first fields), nothing compared.
TModuleSummary Counted(int modules, int identified, int noAnswer, int conflict, int outside,
                       int lost, int found) {
    // The fields for a comparison (Compared, Since, SinceNew, SinceMissing) keep their defaults
    // here; summaryText_data sets them afterwards where a row needs them.
    TModuleSummary summary;
    summary.Modules = modules;
    summary.Identified = identified;
    summary.NoAnswer = noAnswer;
    summary.Conflict = conflict;
    summary.Outside = outside;
    summary.Lost = lost;
    summary.Found = found;
    return summary;
}

} // namespace

// Qt Test finds the private slots through the meta-object: initTestCase runs once, init before
// each test and again before each row of a data table. A slot named like a test plus "_data" fills
// that test's table, and the column names there must match the QFETCH names.
class TestModuleTable : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void statusInWords_data();
    void statusInWords();
    void cells();
    void filter_data();
    void filter();
    void modelAppliesInPlace();
    void sorting_data();
    void sorting();
    void treeFilterKeepsConnections();
    void summaryCounts();
    void summaryText_data();
    void summaryText();
    void comparedWithAReport();
    void missingOnNoConnection();

private:
    // The presentation of FDevices on one connection, eth0 at Local.
    TSearchPresentation Present(const TPresentationOptions& options = {});
    // Compared with record, made on 2026-03-04 at 10:00.
    static TPresentationOptions ComparedWith(const TSiteRecord& record);

    // Declared before FDM so that it is destroyed after it: members go in reverse order, and the
    // directory is deleted with its contents when this object goes.
    QTemporaryDir FConfigHome;
    // Set once in initTestCase and kept for the whole run, so whatever a test stores in it is
    // still there for the next.
    std::unique_ptr<TDM> FDM;
    // Codes and their names are picked from the catalogue at run time, so expected texts are put
    // together from NameA, NameB and ProductName instead of being written out.
    TCatalogueCodes FCodes;
    // What the next Present() will take as found. Tests change it between builds to play a later
    // search.
    TDeviceList FDevices;
    // Keeps the connections and devices of the last Present(), so a test can call
    // BuildPresentation on it again with other options or another language.
    TNICHolder FNICs;
};

void TestModuleTable::initTestCase() {
    // Notes come from settings of the test's own.
    FDM = StartDataModule(FConfigHome);
    // A failed check in initTestCase keeps the tests from running, so none of them meets a null
    // module or empty codes.
    QVERIFY(FDM);
    FCodes = PickCatalogueCodes();
    QVERIFY(!FCodes.CodeB.isEmpty());
    QVERIFY(!FCodes.ProductId.isEmpty());
}

void TestModuleTable::init() {
    // Tests that switch to Polish do not switch back; this does it for them, also between the rows
    // of one data table.
    DM->LoadEnglishTexts();
    FDevices = {};
}

TSearchPresentation TestModuleTable::Present(const TPresentationOptions& options) {
    // The connections are assigned first, then the devices that are placed on them. Both are
    // assigned anew on each call, so a test may call this as often as it likes.
    FNICs.Assign({MakeNIC(u"eth0"_s, u"adapter"_s, Local, 1)});
    FNICs.AssignDevices(FDevices);
    return BuildPresentation(FNICs, options);
}

TPresentationOptions TestModuleTable::ComparedWith(const TSiteRecord& record) {
    TPresentationOptions options;
    // Holds a pointer, not a copy: the record must outlive the options and every build made with
    // them. Callers keep it in a local variable for that reason.
    options.Reference = &record;
    // Appears as "2026-03-04 10:00" in the presentation's Since, the summary line and the reports.
    options.ReferenceTime = QDateTime(QDate(2026, 3, 4), QTime(10, 0));
    return options;
}

void TestModuleTable::statusInWords_data() {
    QTest::addColumn<TDevice>("device");
    QTest::addColumn<bool>("conflict");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("polish");
    QTest::addColumn<QStringList>("codes");

    // Can be read here because initTestCase has run before any data function is called.
    const QString code = FCodes.CodeA;
    const TDevice answered =
        WithMAC(MakeDevice(u"192.168.1.20"_s, Local, DiscoveryKind::QEL, 0, code, code),
                u"00:11:22:33:44:01"_s);
    // Each variant copies the answered device and changes one field, so its row shows what that
    // one mark adds.
    TDevice asking = answered;
    asking.Asking = 1;
    TDevice silent = answered;
    silent.NoAnswer = 1;
    TDevice lost = answered;
    lost.Change = DeviceChange::Lost;
    TDevice back = answered;
    back.Change = DeviceChange::FoundAgain;
    // Starts from the silent device, so it already has no answer; the address outside Local's
    // network and the change add two more marks. The fourth, the conflict, comes from the row's
    // flag.
    TDevice everything = silent;
    everything.IP = u"10.1.1.9"_s;
    everything.Change = DeviceChange::New;

    QTest::newRow("answered") << answered << false << u"identified"_s << u"zidentyfikowany"_s
                              << QStringList{u"identified"_s};
    // Has no controller code but a last argument of 1, and is expected to be identified just like
    // the module that has a controller.
    QTest::newRow("standalone") << WithMAC(MakeDevice(u"192.168.1.20"_s, Local, DiscoveryKind::QEL,
                                                      0, code, {}, 1),
                                           u"00:11:22:33:44:01"_s)
                                << false << u"identified"_s << u"zidentyfikowany"_s
                                << QStringList{u"identified"_s};
    QTest::newRow("asking") << asking << false << u"asking…"_s << u"odpytywanie…"_s
                            << QStringList{u"asking"_s};
    QTest::newRow("no answer") << silent << false << u"no answer"_s << u"brak odpowiedzi"_s
                               << QStringList{u"noAnswer"_s};
    // The device is the same as in "answered"; the flag makes the test add a second module at its
    // address.
    QTest::newRow("conflict") << answered << true << u"address conflict"_s << u"konflikt adresów"_s
                              << QStringList{u"conflict"_s};
    // A mark takes the place of "identified" and is not added to it, so one text and one code are
    // expected here and in the rows around it.
    QTest::newRow("not found") << lost << false << u"not found in the last search"_s
                               << u"nieznaleziony w ostatnim wyszukiwaniu"_s
                               << QStringList{u"lost"_s};
    QTest::newRow("found again") << back << false << u"found again"_s << u"znaleziony ponownie"_s
                                 << QStringList{u"foundAgain"_s};
    // Four marks at once fix both the order and the separator. The codes follow the same order,
    // but the code for the subnet carries no network, while the words name it.
    QTest::newRow("most important first")
        << everything << true << u"no answer, address conflict, outside 192.168.1.0/24, new"_s
        << u"brak odpowiedzi, konflikt adresów, poza 192.168.1.0/24, nowy"_s
        << QStringList{u"noAnswer"_s, u"conflict"_s, u"outsideSubnet"_s, u"new"_s};
}

// Everything the marks say, in words, most important first; "identified"
// when nothing else applies; the same in Polish and as codes.
void TestModuleTable::statusInWords() {
    QFETCH(TDevice, device);
    QFETCH(bool, conflict);
    QFETCH(QString, english);
    QFETCH(QString, polish);
    QFETCH(QStringList, codes);

    FDevices = {device};
    // A conflict is two modules with different MACs at one address. The property list is replaced
    // as a whole so that the second module has just the one MAC, ending in 02.
    if (conflict) {
        TDevice other = device;
        other.ModuleProperties = {{PropertyId::MAC, u"00:11:22:33:44:02"_s}};
        FDevices.append(other);
    }
    // In the conflict rows two modules share the address, and this picks the one under test.
    const QString mac = u"00:11:22:33:44:01"_s;
    TSearchPresentation presentation = Present();
    const TTreeNode* module = ModuleAt(presentation, device.IP, mac);
    QVERIFY(module);
    QCOMPARE(ModuleStatusText(*module), english);
    // The cell was filled during the build and the line above works the text out now; both must
    // agree.
    QCOMPARE(module->Cells.value(int(TModuleColumn::Status)), english);
    QCOMPARE(ModuleStatusCodes(*module), codes);

    // Cells hold finished text, so a new language shows only after another build. The old node
    // belonged to the presentation being replaced and has to be looked up again.
    DM->LoadPolishTexts();
    presentation = Present();
    module = ModuleAt(presentation, device.IP, mac);
    QVERIFY(module);
    QCOMPARE(module->Cells.value(int(TModuleColumn::Status)), polish);
}

// A row per module with its columns in order: the module's own name (a
// Lantronix product by name, an ADDP module by the name it sends), the
// controller's model or its code outside the catalogue, both protocols of a
// module that answered two, the connection's name and the note; in the tree's
// order (the identified, then the unrecognised).
void TestModuleTable::cells() {
    // Module code B and controller code A differ, so a swap of the Module and Controller columns
    // would show.
    TDevice qel = WithMAC(
        MakeDevice(u"192.168.1.20"_s, Local, DiscoveryKind::QEL, 0, FCodes.CodeB, FCodes.CodeA),
        u"00:1A:2B:3C:4D:20"_s);
    // Makes the Protocol cell read "QEL, Lantronix", although the device itself is of kind QEL.
    qel.LantronixParts = LantronixPart::Product;
    qel.DeviceProperties = {{PropertyId::ControllerFirmware, u"3.05"_s}};
    TDevice unknown =
        WithMAC(MakeDevice(u"192.168.1.21"_s, Local, DiscoveryKind::QEL, 0, FCodes.CodeB, u"XYZ"_s),
                u"00:1A:2B:3C:4D:21"_s);
    // The fourth argument, 1, stands for no answer: this module's Status cell reads "no answer",
    // while the three made with 0 read "identified".
    const TDevice lantronix = WithMAC(MakeDevice(u"192.168.1.30"_s, Local, DiscoveryKind::Lantronix,
                                                 1, FCodes.ProductId, QString()),
                                      u"00:20:4A:0A:00:30"_s);
    const TDevice digi = WithMAC(
        MakeDevice(u"192.168.1.40"_s, Local, DiscoveryKind::Digi, 0, u"Connect ME"_s, QString()),
        u"00:40:9D:00:00:40"_s);
    FDevices = {qel, unknown, lantronix, digi};
    // Notes are kept by MAC and must be set before Present(), since the build copies them into the
    // cells.
    QVERIFY(DM->Notes.SetNote(u"00:1A:2B:3C:4D:20"_s, u"cabinet 3"_s));

    const TSearchPresentation presentation = Present();
    QStringList rows;
    for (const TTreeNode* module : ModuleNodesOf(presentation.Tree))
        rows.append(module->Cells.join(u'|'));
    // Nine cells give eight bars, and empty cells keep their place: "XYZ||identified" has no
    // firmware, and a line ending in "|" has no note.
    QCOMPARE(
        rows,
        (QStringList{
            u"192.168.1.20|00:1A:2B:3C:4D:20|QEL, Lantronix|%1|%2|3.05|identified|eth0|cabinet 3"_s
                .arg(FCodes.NameB, FCodes.NameA),
            u"192.168.1.21|00:1A:2B:3C:4D:21|QEL|%1|XYZ||identified|eth0|"_s.arg(FCodes.NameB),
            u"192.168.1.30|00:20:4A:0A:00:30|Lantronix|%1|||no answer|eth0|"_s.arg(
                FCodes.ProductName),
            u"192.168.1.40|00:40:9D:00:00:40|ADDP|Connect ME|||identified|eth0|"_s,
        }));
    // An empty text clears the note. The data module is shared, and a later test uses this MAC
    // again.
    QVERIFY(DM->Notes.SetNote(u"00:1A:2B:3C:4D:20"_s, QString()));
    QCOMPARE(ModuleColumnHeader(TModuleColumn::ControllerFirmware), u"Controller firmware"_s);
    DM->LoadPolishTexts();
    QStringList headers;
    // Casting the counter relies on the columns being numbered from 0 without gaps. A column added
    // or moved makes the comparison below fail until the list is brought up to date.
    for (int column = 0; column < ModuleColumnCount; ++column)
        headers.append(ModuleColumnHeader(TModuleColumn(column)));
    QCOMPARE(headers,
             (QStringList{u"IP"_s, u"MAC"_s, u"Protokół"_s, u"Moduł"_s, u"Sterownik"_s,
                          u"Firmware sterownika"_s, u"Stan"_s, u"Połączenie"_s, u"Notatka"_s}));
}

void TestModuleTable::filter_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("matches");

    QTest::newRow("empty") << QString() << true;
    // Spaces alone count as no filter, as an empty text does.
    QTest::newRow("blank") << u"  "_s << true;
    QTest::newRow("MAC as written") << u"00:20:4A:0A"_s << true;
    QTest::newRow("MAC in lower case") << u"00:20:4a:0a"_s << true;
    // With its separators taken out the MAC of the test reads 00204A0A1234, which holds this text.
    QTest::newRow("MAC without separators") << u"00204A0A"_s << true;
    QTest::newRow("MAC with hyphens") << u"00-20-4a-0a-12"_s << true;
    // The text spans the colon in "0A:12", so it is found only once the separators are gone.
    QTest::newRow("across the MAC's bytes") << u"0A12"_s << true;
    // Looks like part of a MAC but is not in this one; hex digits alone are no match.
    QTest::newRow("hex digits not in the MAC") << u"ABCD"_s << false;
    QTest::newRow("part of the address") << u"9.3"_s << true;
    // Differs from the address in the last digit only: the whole text has to be found, not just
    // its beginning.
    QTest::newRow("another address") << u"10.77.9.31"_s << false;
    QTest::newRow("a note's word") << u"DOOR"_s << true;
    // A space inside the text is kept and matched as part of "no answer"; it does not split the
    // text into words.
    QTest::newRow("the status") << u"no ans"_s << true;
    QTest::newRow("the connection") << u"lan one"_s << true;
    QTest::newRow("nowhere") << u"digi"_s << false;
}

// Any cell that holds the text, whatever its case; a MAC with or without its
// separators.
void TestModuleTable::filter() {
    QFETCH(QString, text);
    QFETCH(bool, matches);
    // The cells stand in the table's column order, with the MAC second. The filter needs no model,
    // just such a list.
    const QStringList cells = {
        u"10.77.9.30"_s, u"00:20:4A:0A:12:34"_s, u"Lantronix"_s, u"XPort"_s,          QString(),
        QString(),       u"no answer"_s,         u"LAN one"_s,   u"cabinet 3, door"_s};
    QCOMPARE(TModuleFilter(text).Matches(cells), matches);
}

// Builds applied to the table: rows inserted, changed, moved and removed by
// key, never a reset; a row keeps its place for a view across builds, also
// when its module goes over to "Unrecognized devices".
void TestModuleTable::modelAppliesInPlace() {
    TModuleTableModel model;
    // Attached before the first Apply so that it watches every change. In Fatal mode a breach of
    // the model's contract ends the run at once.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // This spy and the one for layouts are not cleared between builds, so the zeros checked at the
    // end hold for the whole test.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy layouts(&model, &QAbstractItemModel::layoutChanged);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    // The number sets both the address and the MAC, padded to two digits, so device(30) is the
    // same module in every build.
    const auto device = [this](int last) {
        return WithMAC(MakeDevice(u"192.168.1.%1"_s.arg(last), Local, DiscoveryKind::QEL, 0,
                                  FCodes.CodeB, FCodes.CodeA),
                       u"00:11:22:33:44:%1"_s.arg(last, 2, 10, QChar(u'0')));
    };
    FDevices = {device(10), device(20), device(30)};
    model.Apply(Present().Tree);
    QCOMPARE(Rows(model, 0),
             (QStringList{u"192.168.1.10"_s, u"192.168.1.20"_s, u"192.168.1.30"_s}));
    QCOMPARE(inserted.size(), 1); // all at once
    // A persistent index follows its row through insertions and removals; a plain QModelIndex must
    // not be kept across them.
    const QPersistentModelIndex thirty = model.index(2, 0);
    const QString key = thirty.data(TModuleTableModel::KeyRole).toString();
    // The path runs from the connection down to the module, whose own step is its DeviceIdentity.
    QCOMPARE(thirty.data(TModuleTableModel::KeyPathRole).toStringList(),
             (QStringList{u"connection:eth0"_s, u"description"_s, DeviceIdentity(FDevices[2])}));

    // 15 comes, 20 goes, 30's controller no longer answers: under "Unrecognized
    // devices", the same row.
    FDevices = {device(10), device(15), device(30)};
    // Index 2 is module 30. The missing answer changes its status text and also moves it to
    // another branch of the tree.
    FDevices[2].NoAnswer = 1;
    // Without this the counts below would include the first build. The removed spy needs no
    // clearing, as filling an empty table removes nothing.
    inserted.clear();
    changed.clear();
    model.Apply(Present().Tree);
    QCOMPARE(Rows(model, 0),
             (QStringList{u"192.168.1.10"_s, u"192.168.1.15"_s, u"192.168.1.30"_s}));
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(removed.size(), 1);
    QVERIFY(thirty.isValid());
    QCOMPARE(thirty.data(TModuleTableModel::KeyRole).toString(), key);
    // The conversion is needed because siblingAtColumn belongs to QModelIndex, not to the
    // persistent index.
    QCOMPARE(QModelIndex(thirty).siblingAtColumn(int(TModuleColumn::Status)).data().toString(),
             u"no answer"_s);
    // The group is now a step of the path, so the path changes while the module's own key stays
    // the same.
    QCOMPARE(thirty.data(TModuleTableModel::KeyPathRole).toStringList().mid(1, 2),
             (QStringList{u"description"_s, u"unrecognized"_s}));
    // The new path must lead back to the same row, so that a place saved as a path can be found
    // again.
    QCOMPARE(model.IndexOfKeyPath(thirty.data(TModuleTableModel::KeyPathRole).toStringList()),
             QModelIndex(thirty));
    // Only the row that changed is told.
    QCOMPARE(changed.size(), 1);
    // Argument 0 of dataChanged is the top left index. Row 10 was in both builds unaltered and is
    // not reported, nor is the inserted row 15.
    QCOMPARE(changed.first().at(0).value<QModelIndex>().row(), 2);

    // The same build again changes nothing.
    changed.clear();
    // Present() builds all nodes anew, so Apply has to compare contents to find that nothing
    // changed.
    model.Apply(Present().Tree);
    QCOMPARE(changed.size(), 0);

    // An empty tree has to take the rows out by ordinary removal; a reset would show in the count
    // below.
    model.Apply({});
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(resets.size(), 0);
    QCOMPARE(layouts.size(), 0);
}

void TestModuleTable::sorting_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("polish");
    QTest::addColumn<QStringList>("order"); // the sorted column's texts, ascending

    QTest::newRow("IP as numbers")
        << int(TModuleColumn::IP) << false
        << QStringList{u"10.1.1.9"_s, u"10.1.1.10"_s, u"10.1.1.100"_s, u"192.168.1.2"_s};
    QTest::newRow("MAC as text") << int(TModuleColumn::MAC) << false
                                 << QStringList{u"00:11:22:33:44:0A"_s, u"00:11:22:33:44:0b"_s,
                                                u"00:11:22:33:44:10"_s, u"00:11:22:33:44:9F"_s};
    // Ś is a letter of its own after S in Polish; elsewhere an S with a mark.
    QTest::newRow("notes in Polish")
        << int(TModuleColumn::Note) << true
        << QStringList{QString(), u"Szczecin"_s, u"Śląsk"_s, u"Zebra"_s};
    // With Ś taken as an S the second letters decide, and l comes before z. The empty note is
    // first in either language.
    QTest::newRow("notes in English")
        << int(TModuleColumn::Note) << false
        << QStringList{QString(), u"Śląsk"_s, u"Szczecin"_s, u"Zebra"_s};
    // Compared part by part, 10 is more than 9; as text 3.10 would come before 3.5. Two modules
    // share 3.10 to make a tie.
    QTest::newRow("firmware by its numbers")
        << int(TModuleColumn::ControllerFirmware) << false
        << QStringList{u"3.5"_s, u"3.9"_s, u"3.10"_s, u"3.10"_s};
}

// A click on a header sorts by that column: the address as numbers, the MAC
// as text, the rest in the language's order; a tie by address.
void TestModuleTable::sorting() {
    QFETCH(int, column);
    QFETCH(bool, polish);
    QFETCH(QStringList, order);

    // Each module on its own address and MAC, with a note and a firmware.
    const QList<std::array<QString, 4>> modules = {
        {u"10.1.1.100"_s, u"00:11:22:33:44:0b"_s, u"Zebra"_s, u"3.10"_s},
        {u"10.1.1.10"_s, u"00:11:22:33:44:9F"_s, u"Śląsk"_s, u"3.9"_s},
        {u"192.168.1.2"_s, u"00:11:22:33:44:10"_s, QString(), u"3.10"_s},
        {u"10.1.1.9"_s, u"00:11:22:33:44:0A"_s, u"Szczecin"_s, u"3.5"_s},
    };
    FDevices = {};
    // The four texts are address, MAC, note and firmware, in that order; the clean-up at the end
    // relies on it when it takes module[1] as the MAC.
    for (const auto& [ip, mac, note, firmware] : modules) {
        TDevice device =
            WithMAC(MakeDevice(ip, Local, DiscoveryKind::QEL, 0, FCodes.CodeB, FCodes.CodeA), mac);
        device.DeviceProperties = {{PropertyId::ControllerFirmware, firmware}};
        FDevices.append(device);
        // Has to come before Present(), which fills the Note cells. The empty note leaves that
        // module without one.
        QVERIFY(DM->Notes.SetNote(mac, note));
    }
    // Sets the language of the texts; the sort order is set separately below through SetLocale,
    // and the two are kept in step.
    if (polish)
        DM->LoadPolishTexts();
    TModuleTableModel model;
    model.Apply(Present().Tree);
    TModuleTableSort sort;
    // Attached while the proxy has no source yet, so that setting the source is checked too.
    QAbstractItemModelTester tester(&sort, QAbstractItemModelTester::FailureReportingMode::Fatal);
    sort.setSourceModel(&model);
    sort.SetLocale(QLocale(polish ? QLocale::Polish : QLocale::English));
    sort.sort(column, Qt::AscendingOrder);
    QCOMPARE(Rows(sort, column), order);
    // The ties of the firmware by address.
    if (column == int(TModuleColumn::ControllerFirmware))
        QCOMPARE(Rows(sort, int(TModuleColumn::IP)).mid(2),
                 (QStringList{u"10.1.1.100"_s, u"192.168.1.2"_s}));
    sort.sort(column, Qt::DescendingOrder);
    // A plain reversal is enough because tied rows have equal texts; which of them comes first
    // when descending is left open here.
    std::reverse(order.begin(), order.end());
    QCOMPARE(Rows(sort, column), order);
    // Notes would otherwise stay in the shared data module for the tests that follow.
    for (const auto& module : modules)
        QVERIFY(DM->Notes.SetNote(module[1], QString()));
}

// The tree's filter keeps a matching module with its connection, adapter and
// group above it; a connection without a match goes, and comes back when a
// build brings one.
void TestModuleTable::treeFilterKeepsConnections() {
    TDeviceTreeModel tree;
    TDeviceTreeFilter filter;
    filter.setSourceModel(&tree);
    QAbstractItemModelTester tester(&filter, QAbstractItemModelTester::FailureReportingMode::Fatal);

    TDeviceList devices = {
        WithMAC(
            MakeDevice(u"192.168.1.20"_s, Local, DiscoveryKind::QEL, 0, FCodes.CodeB, FCodes.CodeA),
            u"00:1A:2B:3C:4D:20"_s),
        WithMAC(MakeDevice(u"192.168.1.30"_s, Local, DiscoveryKind::Lantronix, 1, FCodes.ProductId,
                           QString()),
                u"00:20:4A:0A:00:30"_s),
        WithMAC(MakeDevice(u"10.0.0.7"_s, u"10.0.0.2"_s, DiscoveryKind::QEL, 0, FCodes.CodeB,
                           FCodes.CodeA),
                u"00:1A:2B:3C:4D:07"_s),
    };
    // Captures by reference, so a device appended to the list later is in the next build.
    const auto apply = [&] {
        FNICs.Assign({MakeNIC(u"eth0"_s, u"adapter 0"_s, Local, 1),
                      MakeNIC(u"eth1"_s, u"adapter 1"_s, u"10.0.0.2"_s, 2)});
        FNICs.AssignDevices(devices);
        tree.Apply(BuildPresentation(FNICs).Tree);
    };
    apply();
    // Without a filter eth0 gives five lines (connection, adapter, module, group, module) and eth1
    // three (connection, adapter, module).
    QCOMPARE(Outline(filter).size(), 8);

    // Matches just the MAC 00:20:4A:0A:00:30. The other module on eth0 goes, and eth1 goes as a
    // whole.
    filter.SetFilter(TModuleFilter(u"00204a0a"_s));
    QCOMPARE(Outline(filter),
             (QStringList{u"eth0"_s, u"  adapter 0"_s, u"    Unrecognized devices"_s,
                          u"      192.168.1.30 (%1)"_s.arg(FCodes.ProductName)}));

    // A build while it filters: a matching module on the other connection.
    devices.append(WithMAC(MakeDevice(u"10.0.0.8"_s, u"10.0.0.2"_s, DiscoveryKind::Lantronix, 1,
                                      FCodes.ProductId, QString()),
                           u"00:20:4A:0A:00:08"_s));
    apply();
    QCOMPARE(Outline(filter).mid(4),
             (QStringList{u"eth1"_s, u"  adapter 1"_s, u"    Unrecognized devices"_s,
                          u"      10.0.0.8 (%1)"_s.arg(FCodes.ProductName)}));

    filter.SetFilter(TModuleFilter(u"no such module"_s));
    // Zero rows at the top means that no connection is left as an empty branch.
    QCOMPARE(filter.rowCount(), 0);
    filter.SetFilter(TModuleFilter());
    // A default filter lets everything through, so the proxy must show the tree again line for
    // line.
    QCOMPARE(Outline(filter), Outline(tree));
}

// What the summary line counts, from the presentation the window shows.
void TestModuleTable::summaryCounts() {
    const auto device = [this](const QString& ip, int last) {
        return WithMAC(MakeDevice(ip, Local, DiscoveryKind::QEL, 0, FCodes.CodeB, FCodes.CodeA),
                       u"00:11:22:33:44:%1"_s.arg(last));
    };
    FDevices = {device(u"192.168.1.20"_s, 20), device(u"192.168.1.21"_s, 21),
                device(u"192.168.1.21"_s, 22), device(u"10.1.1.9"_s, 9),
                device(u"192.168.1.30"_s, 30), device(u"192.168.1.40"_s, 40)};
    FDevices[3].NoAnswer = 1;
    FDevices[4].NoAnswer = 1;
    FDevices[5].Change = DeviceChange::Lost;
    const TModuleSummary summary = SummaryOf(Present());
    // Six devices but five modules: the lost one is counted apart. Identified and no answer add up
    // to the five, 3 + 2.
    QCOMPARE(summary.Modules, 5);
    QCOMPARE(summary.Identified, 3);
    QCOMPARE(summary.NoAnswer, 2);
    // Both modules at the shared address count, and they are among the three identified as well.
    // Conflict and outside overlap the first two counts and do not add to the total.
    QCOMPARE(summary.Conflict, 2);
    QCOMPARE(summary.Outside, 1);
    QCOMPARE(summary.Lost, 1);
    QCOMPARE(summary.Found, 5);
    QCOMPARE(SummaryText(summary, false),
             u"5 modules: 3 identified, 2 no answer, 2 in conflict, 1 outside its subnet; "
             u"1 not found in the last search"_s);
}

void TestModuleTable::summaryText_data() {
    QTest::addColumn<TModuleSummary>("summary");
    QTest::addColumn<bool>("searching");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("polish");

    // Counts of zero are left out of the line.
    QTest::newRow("one") << Counted(1, 1, 0, 0, 0, 0, 1) << false << u"1 module: 1 identified"_s
                         << u"1 moduł: 1 zidentyfikowany"_s;
    QTest::newRow("a site of fourteen")
        << Counted(14, 9, 5, 3, 1, 0, 14) << false
        << u"14 modules: 9 identified, 5 no answer, 3 in conflict, 1 outside its subnet"_s
        << u"14 modułów: 9 zidentyfikowanych, 5 bez odpowiedzi, 3 w konflikcie adresów, 1 poza "
           u"swoją podsiecią"_s;
    // English changes the wording for more than one, "outside their subnets", while the Polish
    // phrase stays the same.
    QTest::newRow("few") << Counted(3, 2, 1, 0, 2, 0, 3) << false
                         << u"3 modules: 2 identified, 1 no answer, 2 outside their subnets"_s
                         << u"3 moduły: 2 zidentyfikowane, 1 bez odpowiedzi, 2 poza swoją "
                            u"podsiecią"_s;
    // Polish takes the form for a few when a number ends in 2, 3 or 4, so 22 reads like 2.
    QTest::newRow("22") << Counted(22, 22, 0, 0, 0, 0, 22) << false
                        << u"22 modules: 22 identified"_s << u"22 moduły: 22 zidentyfikowane"_s;
    // The exception: 12, 13 and 14 take the form for many although they end in 2, 3 and 4.
    QTest::newRow("12") << Counted(12, 12, 0, 0, 0, 0, 12) << false
                        << u"12 modules: 12 identified"_s << u"12 modułów: 12 zidentyfikowanych"_s;
    // Lost modules follow a semicolon because they are not part of the two counted before it.
    QTest::newRow("not found") << Counted(2, 2, 0, 0, 0, 3, 2) << false
                               << u"2 modules: 2 identified; 3 not found in the last search"_s
                               << u"2 moduły: 2 zidentyfikowane; 3 nieznalezione w ostatnim "
                                  u"wyszukiwaniu"_s;
    QTest::newRow("none") << TModuleSummary{} << false << u"No modules found"_s
                          << u"Nie znaleziono modułów"_s;
    // Compared without any difference still gets its own part, "no changes", so that it can be
    // told from a search not compared at all.
    TModuleSummary same = Counted(2, 2, 0, 0, 0, 0, 2);
    same.Compared = true;
    same.Since = u"2026-03-04 10:00"_s;
    QTest::newRow("compared, the same") << same << false
                                        << u"2 modules: 2 identified; since 2026-03-04 10:00: no "
                                           u"changes"_s
                                        << u"2 moduły: 2 zidentyfikowane; od 2026-03-04 10:00: bez "
                                           u"zmian"_s;
    // Of the kinds of change, those with a count are named; moved and changed have none here and
    // are left out.
    TModuleSummary changed = same;
    changed.SinceNew = 2;
    changed.SinceMissing = 5;
    QTest::newRow("compared, changed") << changed << false
                                       << u"2 modules: 2 identified; since 2026-03-04 10:00: 2 "
                                          u"new, 5 missing"_s
                                       << u"2 moduły: 2 zidentyfikowane; od 2026-03-04 10:00: 2 "
                                          u"nowe, 5 brakujących"_s;
    // While searching, the line takes Found and not Modules: four modules are in the table, one
    // has been found so far.
    QTest::newRow("searching, one")
        << Counted(4, 4, 0, 0, 0, 0, 1) << true << u"Searching… 1 module found"_s
        << u"Wyszukiwanie… znaleziono 1 moduł"_s;
    QTest::newRow("searching, few")
        << Counted(4, 4, 0, 0, 0, 0, 3) << true << u"Searching… 3 modules found"_s
        << u"Wyszukiwanie… znaleziono 3 moduły"_s;
    QTest::newRow("searching, many")
        << Counted(14, 4, 0, 0, 0, 0, 12) << true << u"Searching… 12 modules found"_s
        << u"Wyszukiwanie… znaleziono 12 modułów"_s;
}

// The line in both languages, each count in its grammatical number.
void TestModuleTable::summaryText() {
    QFETCH(TModuleSummary, summary);
    QFETCH(bool, searching);
    QFETCH(QString, english);
    QFETCH(QString, polish);
    QCOMPARE(SummaryText(summary, searching), english);
    // SummaryText puts its words together at each call, so the same summary can be used for both
    // languages, unlike the cells of a build.
    DM->LoadPolishTexts();
    QCOMPARE(SummaryText(summary, searching), polish);
}

// A search compared with the record of an earlier one: each module marked new,
// moved (its old address), changed (a "Since" row of each value, was and
// now) or, from the record, missing (greyed in its place among its
// connection's modules, in no record of this search); the table's status,
// the summary line and the reports say it; the record read back is the
// search's own.
void TestModuleTable::comparedWithAReport() {
    const auto device = [this](const QString& ip, const QString& mac, const QString& firmware) {
        TDevice module =
            WithMAC(MakeDevice(ip, Local, DiscoveryKind::QEL, 0, FCodes.CodeB, FCodes.CodeA), mac);
        module.DeviceProperties = {{PropertyId::ControllerFirmware, firmware}};
        return module;
    };
    FDevices = {device(u"192.168.1.10"_s, u"00:11:22:33:44:10"_s, u"3.05"_s),
                device(u"192.168.1.20"_s, u"00:11:22:33:44:20"_s, u"3.05"_s),
                device(u"192.168.1.30"_s, u"00:11:22:33:44:30"_s, u"3.05"_s),
                device(u"192.168.1.40"_s, u"00:11:22:33:44:40"_s, u"3.05"_s)};
    TSiteRecord record;
    // Must be taken before FDevices is replaced: it is the earlier search that the next build is
    // compared with.
    record.Modules = ModuleRecords(Present());
    // Since: .10 updated, .20 gone, .30 moved to .31, .50 came.
    FDevices = {device(u"192.168.1.10"_s, u"00:11:22:33:44:10"_s, u"3.06"_s),
                device(u"192.168.1.31"_s, u"00:11:22:33:44:30"_s, u"3.05"_s),
                device(u"192.168.1.40"_s, u"00:11:22:33:44:40"_s, u"3.05"_s),
                device(u"192.168.1.50"_s, u"00:11:22:33:44:50"_s, u"3.05"_s)};
    // Used for the English build here and the Polish one at the end, so the record has to stay
    // alive and unaltered until then.
    const TPresentationOptions options = ComparedWith(record);
    const TSearchPresentation presentation = Present(options);
    QVERIFY(presentation.Compared);
    QCOMPARE(presentation.Since, u"2026-03-04 10:00"_s);

    QStringList rows;
    for (const TTreeNode* module : ModuleNodesOf(presentation.Tree))
        rows.append(module->Record.IP + u' ' + module->Cells.value(int(TModuleColumn::Status)));
    QCOMPARE(rows,
             (QStringList{u"192.168.1.10 changed since the report"_s,
                          u"192.168.1.20 missing since the report"_s,
                          u"192.168.1.31 moved from 192.168.1.30"_s, u"192.168.1.40 identified"_s,
                          u"192.168.1.50 new since the report"_s}));
    const TTreeNode* changed = ModuleAt(presentation, u"192.168.1.10"_s);
    // The first row names the kind of change; the value rows follow.
    QCOMPARE(changed->SinceRows,
             (QList<TPropertyRow>{{PropertyGroup::Since, TreeImage::ModuleRow, u"Change"_s,
                                   u"changed since the report"_s},
                                  {PropertyGroup::Since, TreeImage::ModuleRow,
                                   u"Controller firmware"_s, u"was 3.05, now 3.06"_s}}));
    // The new address is told twice, as the kind of change and as a changed value.
    QCOMPARE(SinceText(*ModuleAt(presentation, u"192.168.1.31"_s)),
             u"moved from 192.168.1.30; IP: was 192.168.1.30, now 192.168.1.31"_s);
    const TTreeNode* missing = ModuleAt(presentation, u"192.168.1.20"_s);
    // This node has no device behind it in the present search; address, MAC, connection and name
    // come from the record.
    QCOMPARE(missing->Since, SinceChange::Missing);
    QCOMPARE(missing->MAC, u"00:11:22:33:44:20"_s);
    QCOMPARE(missing->Connection.IP, Local);
    QCOMPARE(missing->Text, u"192.168.1.20 (%1)"_s.arg(FCodes.NameA));

    // The summary counts them, the record of this search holds what it found.
    QCOMPARE(SummaryText(SummaryOf(presentation), false),
             u"4 modules: 4 identified; since 2026-03-04 10:00: 1 new, 1 moved, 1 changed, "
             u"1 missing"_s);
    // Four, although the tree shows five modules: a missing one must not enter the record, or the
    // next comparison would take it as found.
    QCOMPARE(ModuleRecords(presentation).size(), 4);
    // FNICs still holds the second device list, so a build without options gives the plain record
    // of the same search; the marks must make no difference to it.
    QVERIFY(CompareSite(ModuleRecords(presentation), ModuleRecords(BuildPresentation(FNICs)))
                .isEmpty());
    const QByteArray json = ScanReportJson(presentation, {}, u"pc"_s, LangEnglish);
    // The JSON report leaves the missing module out, while the CSV and HTML reports below list it.
    QVERIFY(!json.contains("192.168.1.20"));
    const QString csv = QString::fromUtf8(ScanReportCsv(presentation));
    // Section 0, split at the line ends, is the header line; the changes are its last column.
    QVERIFY2(csv.section(u"\r\n"_s, 0, 0).endsWith(u",Changes since 2026-03-04 10:00"_s),
             qPrintable(csv));
    // The quotes are there because the text itself holds a comma, which would otherwise start a
    // new cell.
    QVERIFY2(csv.contains(u",answered,,\"changed since the report; Controller firmware: was "
                          u"3.05, now 3.06\"\r\n"_s),
             qPrintable(csv));
    QVERIFY(csv.contains(u",192.168.1.20,00:11:22:33:44:20,"_s));
    const QString page = QString::fromUtf8(ScanReportHtml(presentation, {}, u"pc"_s, LangEnglish));
    QVERIFY(page.contains(u"<h2>Changes since 2026-03-04 10:00</h2>"_s));
    QVERIFY(page.contains(u"<td>missing since the report</td><td>192.168.1.20</td>"_s));

    // Nothing compared: nothing marked.
    const TSearchPresentation plain = BuildPresentation(FNICs, {}, &presentation);
    QVERIFY(!plain.Compared);
    QCOMPARE(ModuleNodesOf(plain.Tree).size(), 4);
    for (const TTreeNode* module : ModuleNodesOf(plain.Tree)) {
        QCOMPARE(module->Since, SinceChange::None);
        QCOMPARE(module->Cells.value(int(TModuleColumn::Status)), u"identified"_s);
    }

    DM->LoadPolishTexts();
    const TSearchPresentation polish = BuildPresentation(FNICs, options);
    // Row 1 is the firmware, after the kind of change. value() gives an empty row where there is
    // none, so a missing row fails the comparison and does not stop the run.
    QCOMPARE(ModuleAt(polish, u"192.168.1.10"_s)->SinceRows.value(1).Value,
             u"było 3.05, jest 3.06"_s);
    QCOMPARE(SummaryText(SummaryOf(polish), false),
             u"4 moduły: 4 zidentyfikowane; od 2026-03-04 10:00: 1 nowy, 1 przeniesiony, "
             u"1 zmieniony, 1 brakujący"_s);
}

// A module of the record on a network no connection of this PC is on: listed
// last, under a group of its own; by subnet where the connection's address
// changed.
void TestModuleTable::missingOnNoConnection() {
    // A record made by hand, without names for module or controller, which is why both lines below
    // read "Unknown device".
    TModuleRecord far;
    far.Connection = u"10.9.9.1"_s;
    far.IP = u"10.9.9.20"_s;
    far.Kind = DiscoveryKind::QEL;
    far.Values[int(TSiteField::MAC)] = u"00:11:22:33:44:99"_s;
    // Copies the far module and then changes connection, address and MAC, so the two differ just
    // in where they were.
    TModuleRecord near = far;
    near.Connection = u"192.168.1.99"_s; // the PC had another address then
    near.IP = u"192.168.1.77"_s;
    near.Values[int(TSiteField::MAC)] = u"00:11:22:33:44:77"_s;
    TSiteRecord record;
    record.Modules = {far, near};
    FDevices = {};
    const TPresentationOptions options = ComparedWith(record);
    const TSearchPresentation presentation = Present(options);
    QStringList lines;
    // A lambda cannot call itself by name, so it gets itself as the first argument. The return
    // type must be written out, because the call inside comes before it could be deduced.
    const auto outline = [&lines](const auto& self, const QList<TTreeNode>& nodes,
                                  int level) -> void {
        for (const TTreeNode& node : nodes) {
            lines.append(QString(level * 2, u' ') + node.Text);
            self(self, node.Children, level + 1);
        }
    };
    outline(outline, presentation.Tree, 0);
    QCOMPARE(lines, (QStringList{u"eth0"_s, u"  adapter"_s, u"    192.168.1.77 (Unknown device)"_s,
                                 u"Modules of the report on no connection of this PC"_s,
                                 u"  10.9.9.20 (Unknown device)"_s}));
    // Holds the far module alone, while the summary below counts both as missing.
    QCOMPARE(presentation.MissingElsewhere.size(), 1);
    QCOMPARE(SummaryOf(presentation).SinceMissing, 2);
}

// Supplies main() and runs the test class. The generated .moc file follows because the class with
// Q_OBJECT is declared in this source file and its code needs that declaration.
QTEST_MAIN(TestModuleTable)
#include "tst_moduletable.moc"
