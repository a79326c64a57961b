// The window after a search: the search by address, a module outside its
// connection's subnet, the changes since the previous search, notes, modules
// sharing one address and the saved reports. In a namespace of its own: the
// connection trovix0 is 10.77.9.1/24; the QEL modules answer from 10.77.9.20,
// 10.77.9.21 and 192.168.77.50 (outside the subnet), each with a controller
// and a MAC of its own; more modules with MACs of their own may answer from
// 10.77.9.21 as well.
#include "catalogue.h"
#include "controller_query_codec.h"
#include "fake_peers.h"
#include "fake_replies.h"
#include "main_window.h"
#include "module_table.h"
#include "qel_codec.h"
#include "texts.h"
#include "window_test_support.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMutex>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString First = u"10.77.9.20"_s;
const QString Second = u"10.77.9.21"_s;
const QString Outside = u"192.168.77.50"_s;
const QString FirstMAC = u"00:1A:2B:3C:4D:5E"_s; // what FakeQELReply sends
// A module is known by its MAC: each address is another module.
const QHash<QString, QString> MACs = {
    {First, FirstMAC}, {Second, u"00:1A:2B:3C:4D:21"_s}, {Outside, u"00:1A:2B:3C:4D:50"_s}};

// FakeQELReply with another hardware address.
QByteArray QELReplyWithMAC(const QByteArray& module, const QString& mac) {
    QByteArray reply = FakeQELReply(module);
    reply.replace(QByteArray::fromHex(FirstMAC.toLatin1().replace(':', "")),
                  QByteArray::fromHex(mac.toLatin1().replace(':', "")));
    return reply;
}

} // namespace

class TestWindowAfter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void moduleOutsideTheSubnet();
    void changesSinceThePreviousSearch();
    void notesSurviveARestart();
    void modulesSharingAnAddress();
    void searchByAddress();
    void savedReports();
    void compareWithASavedReport();

private:
    void Answer(QStringList modules, QStringList sharedMACs = {});
    bool WaitIdle() const;
    TTreeRef Tree() const { return DeviceTree(FWindow.get()); }
    QTreeWidget* List() const { return PropertyList(FWindow.get()); }
    TNodeRef Node(const QString& prefix) const { return FindNode(Tree(), prefix); }
    QAction* Action(const QString& name) const { return FWindow->findChild<QAction*>(name); }

    std::unique_ptr<TDM> FDM;
    QMutex FMutex;
    QStringList FAnswering;
    QStringList FSharedMACs; // modules answering from Second besides those in FAnswering
    std::unique_ptr<TFakeUDPResponder> FQEL;
    std::vector<std::unique_ptr<TFakeController>> FControllers;
    std::unique_ptr<TfMain> FWindow;
};

void TestWindowAfter::initTestCase() {
    FDM = std::make_unique<TDM>();
    DM = FDM.get();
    const QString controllerCode = DM->DeviceTypeNames.rbegin()->first;
    const QByteArray module = DM->DeviceTypeNames.begin()->first.toLatin1();
    FQEL = std::make_unique<TFakeUDPResponder>(
        QELPort, [this, module](const QByteArray& request, const QString&) {
            QList<TFakeReply> replies;
            if (request != QELRequest())
                return replies;
            const QMutexLocker lock(&FMutex);
            for (const QString& ip : std::as_const(FAnswering))
                replies.append({ip, QELReplyWithMAC(module, MACs.value(ip))});
            for (const QString& mac : std::as_const(FSharedMACs))
                replies.append({Second, QELReplyWithMAC(module, mac)});
            return replies;
        });
    const QByteArray handshake("Ok\x01", 3);
    for (const QString& ip : {First, Second, Outside})
        FControllers.push_back(
            std::make_unique<TFakeController>(ip, QueryPort, TFakeController::TMode::Answer,
                                              handshake, FakeIdentification(controllerCode)));
}

void TestWindowAfter::Answer(QStringList modules, QStringList sharedMACs) {
    const QMutexLocker lock(&FMutex);
    FAnswering = std::move(modules);
    FSharedMACs = std::move(sharedMACs);
}

bool TestWindowAfter::WaitIdle() const {
    return QTest::qWaitFor(
        [this] { return !FWindow->Run().Busy() && !FWindow->Run().InRequestLoop(); },
        TDiscoveryRun::SafetyMs + 5000);
}

void TestWindowAfter::init() {
    Answer({First, Outside});
    DM->Config.LanguageID = LangEnglish;
    FWindow = std::make_unique<TfMain>();
    FWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
    QVERIFY(WaitIdle());
}

void TestWindowAfter::cleanup() {
    FWindow.reset();
}

// Its factory address answers the broadcast but lies outside 10.77.9.0/24:
// marked, explained in a row, and its controller was still asked.
void TestWindowAfter::moduleOutsideTheSubnet() {
    QVERIFY(Node(Outside));
    QVERIFY(Node(First));
    QCOMPARE(Node(Outside)->toolTip(0), u"Subnet: outside 10.77.9.0/24"_s);
    QVERIFY(Node(First)->toolTip(0).isEmpty());
    // The warning is painted over the module's picture.
    const QImage marked = Node(Outside)->icon(0).pixmap(16, 16).toImage();
    const QImage plain = Node(First)->icon(0).pixmap(16, 16).toImage();
    QVERIFY(!marked.isNull() && marked != plain);

    Tree()->setCurrentItem(Node(Outside));
    QVERIFY2(PropertyOutline(List()).contains(u"Subnet: outside 10.77.9.0/24"_s),
             qPrintable(PropertyOutline(List()).join(u'\n')));
    const TTVItemsHolder* holder = TfMain::HolderOf(Node(Outside));
    QVERIFY(holder && holder->IsDevice);
    QCOMPARE(holder->Device->NoAnswer, 0);
    Tree()->setCurrentItem(Node(First));
    QVERIFY(!PropertyOutline(List()).join(u'\n').contains(u"Subnet"_s));

    DM->LoadPolishTexts();
    FWindow->findChild<QAction*>(u"acPL"_s)->trigger();
    Tree()->setCurrentItem(Node(Outside));
    QVERIFY(PropertyOutline(List()).contains(u"Podsieć: poza 10.77.9.0/24"_s));
}

// A later search marks what came; what two searches in a row missed stays,
// greyed, until cleared.
void TestWindowAfter::changesSinceThePreviousSearch() {
    // The first search of a run has nothing to compare with.
    QVERIFY(!Node(First)->text(0).contains(u"["_s));
    QVERIFY(!Action(u"acClearLost"_s)->isEnabled());

    Answer({Second, Outside});
    FWindow->acFindExecute();
    QVERIFY(WaitIdle());
    QVERIFY(Node(Second));
    QVERIFY2(Node(Second)->text(0).endsWith(u"  [new]"_s), qPrintable(Node(Second)->text(0)));
    QVERIFY(!Node(Outside)->text(0).contains(u"["_s));
    // Missed once: its datagrams may have been lost; it stays as it was, not
    // said lost yet.
    QVERIFY(Node(First));
    QVERIFY(!Node(First)->text(0).contains(u"["_s));
    QVERIFY(!Action(u"acClearLost"_s)->isEnabled());

    FWindow->acFindExecute();
    QVERIFY(WaitIdle());
    QVERIFY(!Node(Second)->text(0).contains(u"["_s));
    TNodeRef lost = Node(First);
    QVERIFY(lost);
    QVERIFY2(lost->text(0).endsWith(u"  [not found in the last search]"_s),
             qPrintable(lost->text(0)));
    QVERIFY(lost->font(0).italic());
    // Under its connection, with the modules found.
    QCOMPARE(lost->parent(), Node(Second)->parent());
    Tree()->setCurrentItem(lost);
    QVERIFY(PropertyOutline(List()).contains(u"Last search: not found in the last search"_s));

    QVERIFY(Action(u"acClearLost"_s)->isEnabled());
    Action(u"acClearLost"_s)->trigger();
    QTRY_VERIFY(!Node(First));
    QVERIFY(!Action(u"acClearLost"_s)->isEnabled());

    // Said once: the next search marks nothing.
    FWindow->acFindExecute();
    QVERIFY(WaitIdle());
    QVERIFY(!Node(Second)->text(0).contains(u"["_s));
    QVERIFY(!Node(First));
}

// A note given in the window is in the tree, in the rows, and still there in
// the next run of the program.
void TestWindowAfter::notesSurviveARestart() {
    const TTVItemsHolder* holder = TfMain::HolderOf(Node(First));
    QVERIFY(holder && holder->IsDevice);
    QVERIFY(FWindow->SetNote(*holder->Device, u"Peron 3 <b>lewy</b>\nwyświetlacz"_s).isEmpty());
    // One line of plain text, after the name.
    QVERIFY2(Node(First)->text(0).endsWith(u" \u2013 Peron 3 <b>lewy</b> wyświetlacz"_s),
             qPrintable(Node(First)->text(0)));
    Tree()->setCurrentItem(Node(First));
    QVERIFY(PropertyOutline(List()).contains(u"Note: Peron 3 <b>lewy</b> wyświetlacz"_s));
    // The note is the module's own: another module does not show it.
    QVERIFY(!Node(Outside)->text(0).contains(u"Peron 3"_s));

    FWindow.reset();
    FDM.reset();
    FDM = std::make_unique<TDM>();
    DM = FDM.get();
    DM->Config.LanguageID = LangEnglish;
    FWindow = std::make_unique<TfMain>();
    FWindow->show();
    QVERIFY(WaitIdle());
    QVERIFY(Node(First));
    QVERIFY(Node(First)->text(0).endsWith(u"Peron 3 <b>lewy</b> wyświetlacz"_s));

    // Removed by an empty note, also for the next run.
    holder = TfMain::HolderOf(Node(First));
    QVERIFY(FWindow->SetNote(*holder->Device, QString()).isEmpty());
    QVERIFY(!Node(First)->text(0).contains(u"Peron"_s));
    QCOMPARE(TNoteBook(TConfigPersistence::LoadOnly).Note(FirstMAC), QString());
}

// Three factory-fresh modules answer from one address, each with its own MAC:
// each is marked and told apart, and a note given to one stays with that one,
// as does the selection, through rebuilds, a language switch and the next
// search.
void TestWindowAfter::modulesSharingAnAddress() {
    const QStringList macs = {u"00:1A:2B:3C:4D:01"_s, u"00:1A:2B:3C:4D:02"_s,
                              u"00:1A:2B:3C:4D:03"_s};
    Answer({First}, macs);
    FWindow->acFindExecute();
    QVERIFY(WaitIdle());
    const auto nodeOf = [this](const QString& mac) -> TNodeRef {
        for (const TNodeRef& node : Tree()->Nodes()) {
            const TTVItemsHolder* holder = TfMain::HolderOf(node);
            if (holder && holder->IsDevice && DeviceMAC(*holder->Device) == mac)
                return node;
        }
        return nullptr;
    };
    const auto selectedMAC = [this] {
        const TTVItemsHolder* holder = TfMain::HolderOf(Tree()->currentItem());
        return holder && holder->IsDevice ? DeviceMAC(*holder->Device) : QString();
    };
    QStringList shared;
    for (const TNodeRef& node : Tree()->Nodes())
        if (node->text(0).startsWith(Second))
            shared << node->text(0);
    QCOMPARE(shared.size(), 3);
    const QImage plain = Node(First)->icon(0).pixmap(16, 16).toImage();
    for (const QString& mac : macs) {
        TNodeRef node = nodeOf(mac);
        QVERIFY2(node, qPrintable(mac));
        // Told apart by the end of the MAC, marked, and the mark explained.
        QVERIFY2(node->text(0).contains(u") \u2026"_s + mac.right(5)), qPrintable(node->text(0)));
        QVERIFY(node->icon(0).pixmap(16, 16).toImage() != plain);
        QStringList others = macs;
        others.removeOne(mac);
        QCOMPARE(node->toolTip(0), u"Address conflict: also "_s + others.join(u", "_s));
        // Their controller was asked once for all, and answered all.
        QCOMPARE(TfMain::HolderOf(node)->Device->NoAnswer, 0);
    }
    QVERIFY(Node(First)->toolTip(0).isEmpty());

    // The middle one of the three in the tree: never the first at its address.
    const QString chosen = DeviceMAC(*TfMain::HolderOf(FindNode(Tree(), shared[1]))->Device);
    Tree()->setCurrentItem(nodeOf(chosen));
    QVERIFY(FWindow->SetNote(*TfMain::HolderOf(nodeOf(chosen))->Device, u"Peron 2"_s).isEmpty());
    // What the window shows of the chosen module: the selected module's MAC,
    // the note and MAC rows in the property list, the modules whose text has the note.
    const auto shown = [&] {
        QStringList seen{selectedMAC()};
        const QStringList rows = PropertyOutline(List());
        seen << rows.filter(u"Note: "_s) << rows.filter(u"MAC: "_s);
        for (const QString& mac : macs)
            if (nodeOf(mac) && nodeOf(mac)->text(0).contains(u" \u2013 Peron 2"_s))
                seen << u"noted "_s + mac;
        return seen;
    };
    const QStringList expected = {chosen, u"Note: Peron 2"_s, u"MAC: "_s + chosen,
                                  u"noted "_s + chosen};
    QCOMPARE(shown(), expected);
    QVERIFY(PropertyOutline(List()).contains(
        u"Device's answer: may come from any module at 10.77.9.21"_s));

    FWindow->RebuildTree();
    QCOMPARE(shown(), expected);
    Action(u"acPL"_s)->trigger();
    Action(u"acEN"_s)->trigger();
    QCOMPARE(shown(), expected);
    FWindow->acFindExecute();
    QVERIFY(WaitIdle());
    QCOMPARE(shown(), expected);
    // The same modules again: none of them new or lost.
    for (const QString& line : TreeOutline(Tree())) {
        if (line.trimmed().startsWith(Second))
            QVERIFY2(!line.contains(u"["_s), qPrintable(line));
    }

    QVERIFY(FWindow->SetNote(*TfMain::HolderOf(nodeOf(chosen))->Device, QString()).isEmpty());
}

// The dialog refuses a list it cannot search and says why; a good list
// searches, shows "Other networks", and is offered again next time.
void TestWindowAfter::searchByAddress() {
    QVERIFY(!Node(u"Other networks"_s));
    QStringList errors;
    QString prefilled;
    int step = 0;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        auto* edit = dialog->findChild<QPlainTextEdit*>(u"edAddresses"_s);
        auto* error = dialog->findChild<QLabel*>(u"lbAddressError"_s);
        if (step == 0) {
            prefilled = edit->toPlainText();
            edit->setPlainText(u"10.77.9.20, 10.0.0.0/19"_s);
            ++step;
            dialog->accept();
        } else if (step == 1) {
            errors.append(error->text());
            edit->setPlainText(u"10.77.9.300"_s);
            ++step;
            dialog->accept();
        } else if (step == 2) {
            errors.append(error->text());
            edit->setPlainText(u"10.77.9.20-10.77.9.21"_s);
            ++step;
            dialog->accept();
        }
    });
    driver.start(50);
    FWindow->acSearchAddressesExecute();
    driver.stop();
    QCOMPARE(step, 3);
    QCOMPARE(prefilled, QString());
    QCOMPARE(errors,
             (QStringList{u"The list holds 8191 addresses; at most 4096 can be searched at once."_s,
                          u"\"10.77.9.300\" is not an IPv4 address, range or block."_s}));
    QVERIFY(WaitIdle());

    TNodeRef other = Node(u"Other networks"_s);
    QVERIFY(other);
    QCOMPARE(Tree()->indexOfTopLevelItem(other), Tree()->topLevelItemCount() - 1);
    QCOMPARE(other->child(0)->text(0), u"10.77.9.20-10.77.9.21"_s);
    // The fake answers every request with both of its modules: the one of the
    // connection's subnet is the connection's, listed once under it; the one
    // beyond it shows here.
    QCOMPARE(other->child(0)->childCount(), 1);
    QVERIFY2(other->child(0)->child(0)->text(0).startsWith(Outside),
             qPrintable(other->child(0)->child(0)->text(0)));
    QVERIFY(Node(First));
    QCOMPARE(Tree()->indexOfTopLevelItem(Node(First)->parent()->parent()), 0);
    Tree()->setCurrentItem(other);
    QVERIFY2(PropertyOutline(List()).contains(u"Addresses: 10.77.9.20-10.77.9.21"_s),
             qPrintable(PropertyOutline(List()).join(u'\n')));

    QCOMPARE(DM->Config.Addresses, u"10.77.9.20-10.77.9.21"_s);
    QCOMPARE(TAppConfig(TConfigPersistence::LoadOnly).Addresses, u"10.77.9.20-10.77.9.21"_s);
    // A search of the connections alone keeps it as it was; the next one
    // marks its modules as not found, the one after takes it away.
    FWindow->acFindExecute();
    QVERIFY(WaitIdle());
    QVERIFY(Node(u"Other networks"_s));
    QVERIFY(!Node(u"Other networks"_s)->child(0)->child(0)->text(0).contains(u"["_s));
    FWindow->acFindExecute();
    QVERIFY(WaitIdle());
    QVERIFY(Node(u"Other networks"_s));
    QVERIFY2(Node(u"Other networks"_s)
                 ->child(0)
                 ->child(0)
                 ->text(0)
                 .endsWith(u"  [not found in the last search]"_s),
             qPrintable(Node(u"Other networks"_s)->child(0)->child(0)->text(0)));
    FWindow->acFindExecute();
    QVERIFY(WaitIdle());
    QVERIFY(!Node(u"Other networks"_s));
    DM->Config.Addresses.clear();
    DM->Config.Save();
}

// What the window shows, saved in each format; a folder that cannot be
// written says so and leaves nothing behind.
void TestWindowAfter::savedReports() {
    QTemporaryDir folder;
    const QString json = folder.filePath(u"report.json"_s);
    QVERIFY(FWindow->SaveReport(json).isEmpty());
    QFile file(json);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonArray connections =
        QJsonDocument::fromJson(file.readAll()).object()[u"connections"_s].toArray();
    QStringList modules;
    for (const QJsonValue& connection : connections) {
        for (const QJsonValue& module : connection[u"modules"_s].toArray())
            modules.append(module[u"ip"_s].toString() +
                           (module[u"outsideSubnet"_s].toBool() ? u" outside"_s : QString()));
    }
    modules.sort();
    QCOMPARE(modules, (QStringList{First, Outside + u" outside"_s}));

    for (const QString& name : {u"report.csv"_s, u"report.html"_s}) {
        QVERIFY(FWindow->SaveReport(folder.filePath(name)).isEmpty());
        QFile saved(folder.filePath(name));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray bytes = saved.readAll();
        QVERIFY2(bytes.contains(First.toUtf8()) && bytes.contains(Outside.toUtf8()),
                 qPrintable(name));
    }

    const QString missing = folder.filePath(u"no such folder/report.html"_s);
    const QString error = FWindow->SaveReport(missing);
    QVERIFY2(error.startsWith(u"The report could not be saved to "_s), qPrintable(error));
    QVERIFY(!QFile::exists(missing));
}

namespace {

// The status the window's table gives the module at ip.
QString TableStatus(const TfMain& window, const QString& ip) {
    const QAbstractItemModel* table = window.findChild<QTableView*>(u"tvModules"_s)->model();
    for (int row = 0; row < table->rowCount(); ++row)
        if (table->index(row, int(TModuleColumn::IP)).data().toString() == ip)
            return table->index(row, int(TModuleColumn::Status)).data().toString();
    return u"<no row>"_s;
}

} // namespace

// The report of a visit as the reference of the next: each module marked new,
// moved with its old address, changed with a "Since" group of its values,
// was and now; the one missing listed greyed under its connection; the
// summary line counts them and the reports carry them, until "Stop
// comparing". A reference that cannot be read is said with its path and why.
void TestWindowAfter::compareWithASavedReport() {
    QTemporaryDir folder;
    const QString visit = folder.filePath(u"visit.json"_s);
    QVERIFY(FWindow->SaveReport(visit).isEmpty());
    QFile file(visit);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QJsonObject report = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    const QString since = QDateTime::fromString(report[u"created"_s].toString(), Qt::ISODate)
                              .toLocalTime()
                              .toString(u"yyyy-MM-dd HH:mm"_s);
    QVERIFY(!since.isEmpty());
    // The record as if the site had been otherwise then: First's controller
    // on older firmware, Outside at another address, one module more.
    QJsonArray connections = report[u"connections"_s].toArray();
    qsizetype at = 0;
    while (at < connections.size() && connections[at][u"name"_s].toString() != u"trovix0"_s)
        ++at;
    QVERIFY(at < connections.size());
    QJsonObject connection = connections[at].toObject();
    QJsonArray modules = connection[u"modules"_s].toArray();
    QString firmware;
    for (qsizetype i = 0; i < modules.size(); ++i) {
        QJsonObject module = modules[i].toObject();
        if (module[u"ip"_s].toString() == First) {
            firmware = module[u"controllerFirmware"_s].toString();
            module[u"controllerFirmware"_s] = u"0.99"_s;
            QJsonObject gone = module;
            gone[u"ip"_s] = u"10.77.9.30"_s;
            gone[u"mac"_s] = u"00:1A:2B:3C:4D:30"_s;
            modules.append(gone);
        } else if (module[u"ip"_s].toString() == Outside) {
            module[u"ip"_s] = u"192.168.77.49"_s;
        }
        modules[i] = module;
    }
    QVERIFY(!firmware.isEmpty() && firmware != u"0.99"_s);
    connection[u"modules"_s] = modules;
    connections[at] = connection;
    report[u"connections"_s] = connections;
    const QString record = folder.filePath(u"record.json"_s);
    QFile edited(record);
    QVERIFY(edited.open(QIODevice::WriteOnly));
    edited.write(QJsonDocument(report).toJson());
    edited.close();

    Answer({First, Second, Outside});
    FWindow->acFindExecute();
    QVERIFY(WaitIdle());
    QVERIFY(!FWindow->Comparing());
    QVERIFY(FWindow->CompareWith(record).isEmpty());
    QVERIFY(FWindow->Comparing());

    QVERIFY2(Node(First)->text(0).endsWith(u"  [changed since the report]"_s),
             qPrintable(Node(First)->text(0)));
    QVERIFY(Node(Second)->text(0).contains(u"  [new since the report]"_s));
    QVERIFY(Node(Outside)->text(0).contains(u"  [moved from 192.168.77.49]"_s));
    const TNodeRef missing = Node(u"10.77.9.30"_s);
    QVERIFY(missing);
    QVERIFY(missing->text(0).endsWith(u"  [missing since the report]"_s));
    QVERIFY(missing->font(0).italic());
    QCOMPARE(missing->parent(), Node(First)->parent());
    QVERIFY(!TfMain::HolderOf(missing));
    QCOMPARE(TableStatus(*FWindow, First), u"changed since the report"_s);
    QCOMPARE(TableStatus(*FWindow, Second), u"new since the report, new"_s);
    QCOMPARE(TableStatus(*FWindow, Outside), u"outside 10.77.9.0/24, moved from 192.168.77.49"_s);
    QCOMPARE(TableStatus(*FWindow, u"10.77.9.30"_s), u"missing since the report"_s);
    QCOMPARE(FWindow->SummaryLine(),
             u"3 modules: 3 identified, 1 outside its subnet; since %1: 1 new, 1 moved, "
             u"1 changed, 1 missing"_s.arg(since));

    Tree()->setCurrentItem(Node(First));
    QStringList rows = PropertyOutline(List());
    QVERIFY2(rows.contains(u"[Since %1]"_s.arg(since)) &&
                 rows.contains(u"Controller firmware: was 0.99, now %1"_s.arg(firmware)),
             qPrintable(rows.join(u'\n')));
    // The missing one: what the record said of it, and no command acts on it.
    Tree()->setCurrentItem(missing);
    rows = PropertyOutline(List());
    QCOMPARE(rows,
             (QStringList{u"[Since %1]"_s.arg(since), u"Change: missing since the report"_s}));
    QVERIFY(!Action(u"acEditNote"_s)->isEnabled());
    const auto* button = FWindow->findChild<QToolButton*>(u"btCompare"_s);
    QCOMPARE(button->text(), u"Stop comparing"_s);
    // One command on the button, no menu of both.
    QCOMPARE(button->actions().size(), 1);

    // The reports carry it; the window's JSON stays the record of this search.
    const QString page = folder.filePath(u"compared.html"_s);
    const QString table = folder.filePath(u"compared.csv"_s);
    const QString json = folder.filePath(u"compared.json"_s);
    for (const QString& path : {page, table, json})
        QVERIFY(FWindow->SaveReport(path).isEmpty());
    const auto read = [](const QString& path) {
        QFile saved(path);
        return saved.open(QIODevice::ReadOnly) ? QString::fromUtf8(saved.readAll()) : QString();
    };
    QVERIFY(read(page).contains(u"<h2>Changes since %1</h2>"_s.arg(since)));
    QVERIFY(read(table).section(u"\r\n"_s, 0, 0).endsWith(u",Changes since %1"_s.arg(since)));
    QVERIFY(!read(json).contains(u"10.77.9.30"_s));

    FWindow->findChild<QAction*>(u"acPL"_s)->trigger();
    QVERIFY(Node(First)->text(0).endsWith(u"  [zmieniony od czasu raportu]"_s));
    QVERIFY2(FWindow->SummaryLine().endsWith(
                 u"od %1: 1 nowy, 1 przeniesiony, 1 zmieniony, 1 brakujący"_s.arg(since)),
             qPrintable(FWindow->SummaryLine()));
    FWindow->findChild<QAction*>(u"acEN"_s)->trigger();

    // Ctrl+Shift+O asks for another report.
    FWindow->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(FWindow.get()));
    {
        TModalCatcher modals;
        QTest::keyClick(Tree().View(), Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(modals.Classes, QStringList{u"QFileDialog"_s});
    }

    Action(u"acStopComparing"_s)->trigger();
    QVERIFY(!FWindow->Comparing());
    QVERIFY(!Node(u"10.77.9.30"_s));
    QVERIFY(!Node(First)->text(0).contains(u"["_s));
    QCOMPARE(TableStatus(*FWindow, First), u"identified"_s);
    QVERIFY(!FWindow->SummaryLine().contains(u"since"_s));
    QCOMPARE(button->text(), u"Compare with a report…"_s);
    QCOMPARE(button->actions().size(), 1);

    // What cannot be read is said with its path, and compares nothing.
    const QString none = folder.filePath(u"none.json"_s);
    QCOMPARE(FWindow->CompareWith(none),
             u"There is no file %1."_s.arg(QDir::toNativeSeparators(none)));
    const QString junk = folder.filePath(u"junk.json"_s);
    QFile junkFile(junk);
    QVERIFY(junkFile.open(QIODevice::WriteOnly));
    junkFile.write("not JSON");
    junkFile.close();
    const QString error = FWindow->CompareWith(junk);
    QVERIFY2(error.startsWith(
                 u"The file %1 is not a JSON document"_s.arg(QDir::toNativeSeparators(junk))),
             qPrintable(error));
    QVERIFY(!FWindow->Comparing());
}

TROVIX_WINDOW_TEST_MAIN(TestWindowAfter)

#include "tst_windowafter.moc"
