// The device tree's model: builds applied in place (rows inserted, moved,
// changed and removed, never a reset), checked by QAbstractItemModelTester,
// and a view over it that keeps its selection and scroll position.

#include "catalogue.h"
#include "device_tree_model.h"
#include "device_tree_view.h"
#include "presentation_fixture.h"
#include "property_view.h"
#include "texts.h"
#include "window_test_support.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QIdentityProxyModel>
#include <QPersistentModelIndex>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include <deque>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Records that outlive every build of a test, as the search run's lists do.
struct TRecords {
    std::deque<TNIC> NICs;
    std::deque<TDevice> Devices;

    const TNIC* NIC(const QString& name, const QString& ip) {
        NICs.push_back(MakeNIC(name, u"adapter "_s + name, ip, 0));
        return &NICs.back();
    }
    const TDevice* Device(const QString& ip, const QString& localIP) {
        Devices.push_back(MakeDevice(ip, localIP, DiscoveryKind::QEL, 0, {}, {}));
        return &Devices.back();
    }
};

TTreeNode Module(const TDevice* device, QStringList conflict = {}) {
    TTreeNode node;
    node.Kind = TNodeKind::Module;
    node.Text = device->IP + u" (module)"_s;
    node.Image = TreeImage::ModuleRecognized;
    node.Key = DeviceIdentity(*device);
    node.Record = *device;
    node.ConflictMACs = std::move(conflict);
    return node;
}

// Modules 10.1.1.first up to 10.1.1.(last - 1) on 10.1.1.1.
QList<TTreeNode> Modules(TRecords& records, int first, int last) {
    QList<TTreeNode> modules;
    for (int i = first; i < last; ++i)
        modules.append(Module(records.Device(u"10.1.1.%1"_s.arg(i), u"10.1.1.1"_s)));
    return modules;
}

TTreeNode Unrecognized(QList<TTreeNode> modules) {
    TTreeNode node;
    node.Kind = TNodeKind::UnrecognizedGroup;
    node.Key = u"unrecognized"_s;
    node.Text = u"Unrecognized devices"_s;
    node.Children = std::move(modules);
    return node;
}

// A connection, its description node, and what hangs under it.
TTreeNode Connection(const TNIC* nic, QList<TTreeNode> children) {
    TTreeNode description;
    description.Kind = TNodeKind::Description;
    description.Text = nic->Description;
    description.Key = u"description"_s;
    description.Connection = *nic;
    description.Children = std::move(children);
    TTreeNode connection;
    connection.Kind = TNodeKind::Connection;
    connection.Text = nic->ConnectionName + u" ("_s + nic->IP + u')';
    connection.Key = u"connection:"_s + nic->ConnectionName;
    connection.Connection = *nic;
    connection.Children = {description};
    return connection;
}

// The model as a view sees it, counting the texts the view reads.
class TReadCounter : public QIdentityProxyModel {
public:
    mutable int Texts = 0;

    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::DisplayRole)
            ++Texts;
        return QIdentityProxyModel::data(index, role);
    }
};

// A view over the model, shown at a size with nodes applied and expanded.
struct TShownTree {
    TDeviceTreeModel Model;
    TDeviceTreeView View;

    // False when the view did not show.
    bool Show(const QSize& size, const QList<TTreeNode>& nodes) {
        View.setModel(&Model);
        View.resize(size);
        View.show();
        const bool exposed = QTest::qWaitForWindowExposed(&View);
        Model.Apply(nodes);
        View.expandAll();
        return exposed;
    }
    // The first connection's adapter node.
    QModelIndex Description() const { return Model.index(0, 0, Model.index(0, 0)); }
};

} // namespace

class TestDeviceTreeModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void buildsApplyInPlace();
    void recordsAreCopies();
    void stateMarks();
    void viewKeepsSelectionAndScroll();
    void modulesMoveToAnotherParent_data();
    void modulesMoveToAnotherParent();
    void viewHasOneCurrentRow();
    void cutRowsShowTheirTextAsTooltip();
    void viewMeasuresItsWidestRow();
    void viewMeasuresChangedRowsAlone();
    void propertyViewKeepsItsPlaceForTheSameNode();

private:
    std::unique_ptr<TDM> FDM;
};

void TestDeviceTreeModel::initTestCase() {
    FDM = std::make_unique<TDM>(TConfigPersistence::LoadOnly);
    DM = FDM.get();
    DM->LoadEnglishTexts();
}

// A module's states as a reader of the tree meets them: its controller being
// asked in its text, its picture and its tooltip; a controller that did not
// answer in its picture and tooltip; found again in its text.
void TestDeviceTreeModel::stateMarks() {
    TRecords records;
    const TNIC* eth0 = records.NIC(u"eth0"_s, u"10.1.1.1"_s);
    TDevice answered = *records.Device(u"10.1.1.10"_s, u"10.1.1.1"_s);
    TDevice asking = answered;
    asking.Asking = 1;
    TDevice silent = answered;
    silent.NoAnswer = 1;
    TDevice back = answered;
    back.Change = DeviceChange::FoundAgain;

    TDeviceTreeModel model;
    const qint64 plain = ArtworkTreeIcon(TreeImage::ModuleRecognized).cacheKey();
    QSet<qint64> icons;
    for (const TDevice& device : {answered, asking, silent, back}) {
        TTreeNode node = Module(&device);
        node.Change = device.Change;
        model.Apply({Connection(eth0, {node})});
        const QModelIndex module = model.index(0, 0, model.index(0, 0, model.index(0, 0)));
        const QString text = module.data().toString();
        const QString tip = module.data(Qt::ToolTipRole).toString();
        // A screen reader hears what the marks show.
        QCOMPARE(module.data(Qt::AccessibleDescriptionRole).toString(), tip);
        const qint64 icon = module.data(Qt::DecorationRole).value<QIcon>().cacheKey();
        icons.insert(icon);
        switch (ControllerStateOf(device)) {
        case TControllerState::Asking:
            QCOMPARE(tip, u"Controller: asking…"_s);
            QVERIFY(icon != plain);
            break;
        case TControllerState::NoAnswer:
            QCOMPARE(tip, u"Controller: no answer"_s);
            QVERIFY(icon != plain);
            break;
        default:
            QCOMPARE(tip, QString());
        }
        QCOMPARE(text.endsWith(u"  [asking…]"_s), device.Asking != 0);
        QCOMPARE(text.endsWith(u"  [found again]"_s), device.Change == DeviceChange::FoundAgain);
    }
    // Answered; being asked; no answer; found again (the green mark of a new one).
    QCOMPARE(icons.size(), 4);
    DM->LoadPolishTexts();
    model.Apply({Connection(eth0, {Module(&asking)})});
    QVERIFY(model.index(0, 0, model.index(0, 0, model.index(0, 0)))
                .data()
                .toString()
                .endsWith(u"  [odpytywanie…]"_s));
    DM->LoadEnglishTexts();
}

void TestDeviceTreeModel::buildsApplyInPlace() {
    TRecords records;
    const TNIC* eth0 = records.NIC(u"eth0"_s, u"10.1.1.1"_s);
    const TNIC* eth1 = records.NIC(u"eth1"_s, u"10.2.2.1"_s);
    const TDevice* a = records.Device(u"10.1.1.10"_s, u"10.1.1.1"_s);
    const TDevice* b = records.Device(u"10.1.1.11"_s, u"10.1.1.1"_s);
    const TDevice* c = records.Device(u"10.1.1.12"_s, u"10.1.1.1"_s);
    const TDevice* d = records.Device(u"10.2.2.10"_s, u"10.2.2.1"_s);

    TDeviceTreeModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);

    model.Apply({Connection(eth0, {Module(a), Module(b)})});
    QCOMPARE(Outline(model),
             (QStringList{u"eth0 (10.1.1.1)"_s, u"  adapter eth0"_s, u"    10.1.1.10 (module)"_s,
                          u"    10.1.1.11 (module)"_s}));
    const QPersistentModelIndex moduleB = model.index(1, 0, model.index(0, 0, model.index(0, 0)));
    QCOMPARE(moduleB.data().toString(), u"10.1.1.11 (module)"_s);

    // The same build again changes nothing.
    changes.clear();
    model.Apply({Connection(eth0, {Module(a), Module(b)})});
    QCOMPARE(changes.size(), 0);

    // Grown and reordered: the rows move, the module's index follows it.
    model.Apply({Connection(eth0, {Module(c), Module(b), Module(a)})});
    QCOMPARE(Outline(model).mid(2),
             (QStringList{u"    10.1.1.12 (module)"_s, u"    10.1.1.11 (module)"_s,
                          u"    10.1.1.10 (module)"_s}));
    QCOMPARE(moduleB.row(), 1);
    QCOMPARE(moduleB.data().toString(), u"10.1.1.11 (module)"_s);

    // New modules between those shown: each run of them goes in at once.
    const TDevice* e = records.Device(u"10.1.1.13"_s, u"10.1.1.1"_s);
    const TDevice* f = records.Device(u"10.1.1.14"_s, u"10.1.1.1"_s);
    const TDevice* g = records.Device(u"10.1.1.15"_s, u"10.1.1.1"_s);
    QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
    model.Apply(
        {Connection(eth0, {Module(e), Module(f), Module(c), Module(g), Module(b), Module(a)})});
    QCOMPARE(inserts.size(), 2);
    QCOMPARE(Outline(model).mid(2),
             (QStringList{u"    10.1.1.13 (module)"_s, u"    10.1.1.14 (module)"_s,
                          u"    10.1.1.12 (module)"_s, u"    10.1.1.15 (module)"_s,
                          u"    10.1.1.11 (module)"_s, u"    10.1.1.10 (module)"_s}));
    QCOMPARE(moduleB.row(), 4);
    // A module never has rows under it, which a view need not remember expanded.
    QVERIFY(moduleB.flags().testFlag(Qt::ItemNeverHasChildren));
    QVERIFY(!moduleB.parent().flags().testFlag(Qt::ItemNeverHasChildren));
    model.Apply({Connection(eth0, {Module(c), Module(b), Module(a)})});

    // Conflict marks appear: a change of the rows, no new rows; the two rows
    // side by side told at once.
    changes.clear();
    model.Apply({Connection(eth0, {Module(c), Module(b, {u"00:1A:2B:3C:4D:02"_s}),
                                   Module(a, {u"00:1A:2B:3C:4D:01"_s})})});
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes.first().at(0).value<QModelIndex>().row(), 1);
    QCOMPARE(changes.first().at(1).value<QModelIndex>().row(), 2);
    QVERIFY(!moduleB.data(Qt::ToolTipRole).toString().isEmpty());

    // One removed; the group of unrecognised devices appears, then goes.
    model.Apply({Connection(eth0, {Module(b), Unrecognized({Module(c)})})});
    QCOMPARE(Outline(model).mid(2),
             (QStringList{u"    10.1.1.11 (module)"_s, u"    Unrecognized devices"_s,
                          u"      10.1.1.12 (module)"_s}));
    QCOMPARE(moduleB.row(), 0);
    model.Apply({Connection(eth0, {Module(b)})});
    QCOMPARE(Outline(model).size(), 3);

    // One module answering twice under one parent: two rows, told apart.
    model.Apply({Connection(eth0, {Module(b), Module(b)})});
    QCOMPARE(Outline(model).size(), 4);
    const QModelIndex description = model.index(0, 0, model.index(0, 0));
    QVERIFY(model.index(0, 0, description).data(TDeviceTreeModel::KeyRole) !=
            model.index(1, 0, description).data(TDeviceTreeModel::KeyRole));

    // A connection appears before the first, then the first goes.
    model.Apply({Connection(eth1, {Module(d)}), Connection(eth0, {Module(b)})});
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(moduleB.parent().parent().row(), 1);
    model.Apply({Connection(eth1, {Module(d)})});
    QCOMPARE(Outline(model),
             (QStringList{u"eth1 (10.2.2.1)"_s, u"  adapter eth1"_s, u"    10.2.2.10 (module)"_s}));
    QVERIFY(!moduleB.isValid());

    model.Apply({});
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(resets.size(), 0);
}

// The records behind the rows are the model's own copies: they outlive the
// build they came from and follow the next one.
void TestDeviceTreeModel::recordsAreCopies() {
    TDeviceTreeModel model;
    QModelIndex connection;
    QModelIndex module;
    {
        TRecords records;
        const TNIC* eth0 = records.NIC(u"eth0"_s, u"10.1.1.1"_s);
        const TDevice* a = records.Device(u"10.1.1.10"_s, u"10.1.1.1"_s);
        model.Apply({Connection(eth0, {Module(a), Unrecognized({})})});
        connection = model.index(0, 0);
        module = model.index(0, 0, model.index(0, 0, connection));
        QCOMPARE(*model.HolderOf(module)->Device, *a);
        QCOMPARE(model.HolderOf(connection)->NIC->IP, eth0->IP);
        QVERIFY(!model.HolderOf(model.index(1, 0, model.index(0, 0, connection))));
    }
    // The build's records are gone; the rows still know theirs.
    QCOMPARE(model.HolderOf(module)->Device->IP, u"10.1.1.10"_s);
    QCOMPARE(model.IndexOfKeyPath(model.KeyPathOf(module)), module);

    TRecords later;
    const TNIC* eth0 = later.NIC(u"eth0"_s, u"10.1.1.1"_s);
    TDevice* answered = const_cast<TDevice*>(later.Device(u"10.1.1.10"_s, u"10.1.1.1"_s));
    answered->DeviceType = u"ST10"_s;
    model.Apply({Connection(eth0, {Module(answered)})});
    QCOMPARE(model.HolderOf(module)->Device->DeviceType, u"ST10"_s);
}

void TestDeviceTreeModel::viewKeepsSelectionAndScroll() {
    TRecords records;
    const TNIC* eth0 = records.NIC(u"eth0"_s, u"10.1.1.1"_s);
    const QList<TTreeNode> modules = Modules(records, 100, 200);
    TDeviceTreeModel model;
    TDeviceTreeView view;
    view.setModel(&model);
    view.resize(300, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    model.Apply({Connection(eth0, modules)});
    view.expandAll();

    const QModelIndex description = model.index(0, 0, model.index(0, 0));
    view.setCurrentIndex(model.index(80, 0, description));
    view.scrollTo(view.currentIndex());
    const int scrolled = view.verticalScrollBar()->value();
    QVERIFY(scrolled > 0);

    // Ten modules found before it, and the others answering again.
    const QList<TTreeNode> more = Modules(records, 90, 100);
    model.Apply({Connection(eth0, more + modules)});
    QVERIFY(view.currentIndex().isValid());
    QCOMPARE(view.currentIndex().data().toString(), u"10.1.1.180 (module)"_s);
    QCOMPARE(view.selectionModel()->selectedRows().size(), 1);
    QCOMPARE(view.selectionModel()->selectedRows().first(), view.currentIndex());
    QCOMPARE(view.verticalScrollBar()->value(), scrolled);
}

void TestDeviceTreeModel::modulesMoveToAnotherParent_data() {
    // The modules 10.1.1.10 (a), .11 (b), .12 (c) on eth0, before and after:
    // each list names the modules directly under the adapter, then those under
    // "Unrecognized devices" after a "|".
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("moved"); // b keeps its row, else it is a new one

    QTest::newRow("into the group") << u"a b | c"_s << u"a | b c"_s << true;
    QTest::newRow("into a new group") << u"a b c"_s << u"a c | b"_s << true;
    QTest::newRow("out of the group") << u"a | b c"_s << u"a b | c"_s << true;
    QTest::newRow("out, the group goes") << u"a | b"_s << u"a b"_s << true;
    QTest::newRow("out and re-sorted") << u"a c | b"_s << u"b c a"_s << true;
    // Two records of one identity: which one moved is not known.
    QTest::newRow("one of two alike") << u"b | b"_s << u"| b b"_s << false;
}

// A module whose controller answers (or stops answering) changes its parent,
// not its identity: its row moves there, and a view's selection goes with it.
void TestDeviceTreeModel::modulesMoveToAnotherParent() {
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(bool, moved);

    TRecords records;
    const TNIC* eth0 = records.NIC(u"eth0"_s, u"10.1.1.1"_s);
    const QHash<QString, const TDevice*> devices = {
        {u"a"_s, records.Device(u"10.1.1.10"_s, u"10.1.1.1"_s)},
        {u"b"_s, records.Device(u"10.1.1.11"_s, u"10.1.1.1"_s)},
        {u"c"_s, records.Device(u"10.1.1.12"_s, u"10.1.1.1"_s)}};
    const auto build = [&](const QString& layout) {
        const QStringList parts = layout.split(u'|');
        QList<TTreeNode> direct;
        QList<TTreeNode> grouped;
        for (const QString& name : parts.value(0).split(u' ', Qt::SkipEmptyParts))
            direct.append(Module(devices.value(name)));
        for (const QString& name : parts.value(1).split(u' ', Qt::SkipEmptyParts))
            grouped.append(Module(devices.value(name)));
        // Repeats of one identity among siblings are numbered, as builds do.
        for (QList<TTreeNode>* list : {&direct, &grouped}) {
            for (int i = 1; i < list->size(); ++i) {
                if ((*list)[i].Key == (*list)[i - 1].Key)
                    (*list)[i].Key += u"#2"_s;
            }
        }
        if (!grouped.isEmpty())
            direct.append(Unrecognized(grouped));
        return QList<TTreeNode>{Connection(eth0, direct)};
    };
    const auto outline = [](const QString& layout) {
        QStringList lines = {u"eth0 (10.1.1.1)"_s, u"  adapter eth0"_s};
        const QStringList parts = layout.split(u'|');
        const QHash<QString, QString> ip = {
            {u"a"_s, u"10.1.1.10"_s}, {u"b"_s, u"10.1.1.11"_s}, {u"c"_s, u"10.1.1.12"_s}};
        for (const QString& name : parts.value(0).split(u' ', Qt::SkipEmptyParts))
            lines.append(u"    "_s + ip.value(name) + u" (module)"_s);
        if (!parts.value(1).trimmed().isEmpty())
            lines.append(u"    Unrecognized devices"_s);
        for (const QString& name : parts.value(1).split(u' ', Qt::SkipEmptyParts))
            lines.append(u"      "_s + ip.value(name) + u" (module)"_s);
        return lines;
    };

    TDeviceTreeModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    TDeviceTreeView view;
    view.setModel(&model);
    model.Apply(build(before));
    view.expandAll();
    QCOMPARE(Outline(model), outline(before));
    const auto find = [&](const QString& text) {
        const QModelIndexList found = model.match(model.index(0, 0), Qt::DisplayRole, text, 1,
                                                  Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? QModelIndex() : found.first();
    };
    const QModelIndex b = find(u"10.1.1.11 (module)"_s);
    view.setCurrentIndex(b);
    const QStringList path = model.KeyPathOf(b);
    const QPersistentModelIndex held(b);
    bool heldRemoved = false;
    connect(&model, &QAbstractItemModel::rowsAboutToBeRemoved, &view,
            [&](const QModelIndex& parent, int first, int last) {
                heldRemoved = heldRemoved || (held.isValid() && held.parent() == parent &&
                                              held.row() >= first && held.row() <= last);
            });

    model.Apply(build(after));
    QCOMPARE(Outline(model), outline(after));
    if (!moved) {
        QVERIFY(!held.isValid());
        return;
    }
    // The same row under its new parent: still current and selected, and
    // never removed on the way (a screen reader would see it go and come).
    QVERIFY(!heldRemoved);
    QVERIFY(held.isValid());
    QCOMPARE(held.data().toString(), u"10.1.1.11 (module)"_s);
    QVERIFY(model.KeyPathOf(held) != path);
    QCOMPARE(view.currentIndex(), QModelIndex(held));
    QCOMPARE(view.selectionModel()->selectedRows(), QModelIndexList{held});
    // Its old key path finds it by its identity.
    QCOMPARE(model.IndexOfKeyPath(path), QModelIndex(held));
}

// One current row, selected alone and marked across the view, whatever the
// keys and clicks: the focus frame and the selection never part.
void TestDeviceTreeModel::viewHasOneCurrentRow() {
    TRecords records;
    const TNIC* eth0 = records.NIC(u"eth0"_s, u"10.1.1.1"_s);
    TShownTree shown;
    QVERIFY(shown.Show(QSize(400, 300), {Connection(eth0, Modules(records, 10, 15))}));
    TDeviceTreeModel& model = shown.Model;
    TDeviceTreeView& view = shown.View;
    QVERIFY(QTest::qWaitForWindowActive(&view));
    view.setFocus();
    const QModelIndex description = shown.Description();
    view.setCurrentIndex(model.index(1, 0, description));
    const auto oneRow = [&] {
        return view.currentIndex().isValid() &&
               view.selectionModel()->selectedIndexes() == QModelIndexList{view.currentIndex()};
    };
    QVERIFY(oneRow());
    // The row's mark spans the view, short as its text is.
    QCOMPARE(view.visualRect(view.currentIndex()).right(), view.viewport()->width() - 1);

    // Ctrl with the arrows moves the current row; Ctrl+Space and a Ctrl+click
    // on it leave it selected.
    QTest::keyClick(&view, Qt::Key_Down, Qt::ControlModifier);
    QCOMPARE(view.currentIndex().row(), 2);
    QVERIFY(oneRow());
    QTest::keyClick(&view, Qt::Key_Space, Qt::ControlModifier);
    QVERIFY(oneRow());
    const QPoint centre = view.visualRect(view.currentIndex()).center();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ControlModifier, centre);
    QVERIFY(oneRow());
    // A click right of the text selects the row too.
    const QRect row = view.visualRect(model.index(4, 0, description));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {},
                      QPoint(row.right() - 2, row.center().y()));
    QCOMPARE(view.currentIndex().row(), 4);
    QVERIFY(oneRow());

    // The current module goes: a neighbour becomes current and selected, or nothing is.
    model.Apply({Connection(eth0, Modules(records, 10, 14))});
    QVERIFY(oneRow());
    view.setCurrentIndex(QModelIndex());
    QVERIFY(!view.selectionModel()->hasSelection());
}

// A row the view cuts shows its whole text in its tooltip, as plain text; a
// row shown whole adds nothing to its own tooltip.
void TestDeviceTreeModel::cutRowsShowTheirTextAsTooltip() {
    TRecords records;
    const TNIC* eth0 = records.NIC(u"eth0"_s, u"10.1.1.1"_s);
    QList<TTreeNode> modules = Modules(records, 10, 12);
    const QString note =
        u" \u2013 <b>hall B</b>, the far corner behind the second line of presses & dryers"_s;
    modules[0].Text += note;
    modules[1].ConflictMACs = {u"00:1A:2B:3C:4D:02"_s};
    TShownTree shown;
    QVERIFY(shown.Show(QSize(220, 200), {Connection(eth0, modules)}));
    TDeviceTreeModel& model = shown.Model;
    TDeviceTreeView& view = shown.View;
    const QModelIndex description = shown.Description();

    // The markup of a device's or a user's text shows as it was written.
    const QModelIndex cut = model.index(0, 0, description);
    QCOMPARE(ToolTipAt(&view, cut), cut.data().toString());
    // Whole: only the marks' own tooltip.
    const QModelIndex whole = model.index(1, 0, description);
    QCOMPARE(ToolTipAt(&view, whole), whole.data(Qt::ToolTipRole).toString());
    QVERIFY(!whole.data(Qt::ToolTipRole).toString().isEmpty());
    QVERIFY(ToolTipAt(&view, model.index(0, 0)).isEmpty());
    QToolTip::hideText();
}

// The view measures each row once, and its column is as wide as Qt's own
// measure of every row, build after build: wider, narrower, in another font.
void TestDeviceTreeModel::viewMeasuresItsWidestRow() {
    TRecords records;
    const TNIC* eth0 = records.NIC(u"eth0"_s, u"10.1.1.1"_s);
    QList<TTreeNode> modules = Modules(records, 100, 140);
    TDeviceTreeModel model;
    TDeviceTreeView view;
    view.setModel(&model);
    QCOMPARE(view.sizeHintForColumn(0), -1);
    // Qt's own view, set up alike, measures every row at every call.
    QTreeView plain;
    plain.setRootIsDecorated(view.rootIsDecorated());
    plain.setIconSize(view.iconSize());
    plain.setIndentation(view.indentation());
    plain.setModel(&model);
    const auto apply = [&](const QList<TTreeNode>& nodes) {
        model.Apply(nodes);
        view.expandAll();
        plain.expandAll();
    };
    const auto qtMeasure = [&] {
        plain.setFont(view.font());
        if (view.isExpanded(model.index(0, 0)) != plain.isExpanded(model.index(0, 0)))
            view.isExpanded(model.index(0, 0)) ? plain.expandAll() : plain.collapseAll();
        return static_cast<QAbstractItemView&>(plain).sizeHintForColumn(0);
    };

    apply({Connection(eth0, modules)});
    const int first = view.sizeHintForColumn(0);
    QCOMPARE(first, qtMeasure());

    const QString plainText = modules[20].Text;
    modules[20].Text += u" \u2013 the note of a module in the far corner of hall B"_s;
    apply({Connection(eth0, modules)});
    const int wide = view.sizeHintForColumn(0);
    QVERIFY(wide > first);
    QCOMPARE(wide, qtMeasure());

    // The widest row narrows again: as wide as another row as wide, else
    // as wide as the widest left.
    const QString otherText = modules[30].Text;
    modules[30].Text = modules[20].Text;
    apply({Connection(eth0, modules)});
    QCOMPARE(view.sizeHintForColumn(0), wide);
    modules[20].Text = plainText;
    apply({Connection(eth0, modules)});
    QCOMPARE(view.sizeHintForColumn(0), wide);
    QCOMPARE(view.sizeHintForColumn(0), qtMeasure());
    modules[30].Text = otherText;
    apply({Connection(eth0, modules)});
    QCOMPARE(view.sizeHintForColumn(0), first);
    QCOMPARE(view.sizeHintForColumn(0), qtMeasure());

    modules.removeAt(20);
    apply({Connection(eth0, {Unrecognized(modules)})});
    QCOMPARE(view.sizeHintForColumn(0), qtMeasure());
    QVERIFY(view.sizeHintForColumn(0) > first); // one level deeper

    QFont larger = view.font();
    larger.setPointSize(larger.pointSize() * 2);
    view.setFont(larger);
    QCOMPARE(view.sizeHintForColumn(0), qtMeasure());

    view.collapseAll();
    QCOMPARE(view.sizeHintForColumn(0), qtMeasure());
    // A row the collapsed tree does not show widens nothing until it shows.
    modules[0].Text += u" \u2013 a note longer than every other row's text"_s;
    model.Apply({Connection(eth0, {Unrecognized(modules)})});
    QCOMPARE(view.sizeHintForColumn(0), qtMeasure());
    view.expandAll();
    QCOMPARE(view.sizeHintForColumn(0), qtMeasure());
    apply({});
    QCOMPARE(view.sizeHintForColumn(0), -1);
}

// A build in which controllers answer in any order changes rows here and
// there, each run of them told on its own, and Qt's view sizes its column to
// its contents at each: the view reads the rows that changed, not every row
// at every change (a thousand modules made that a long freeze).
void TestDeviceTreeModel::viewMeasuresChangedRowsAlone() {
    TRecords records;
    const TNIC* eth0 = records.NIC(u"eth0"_s, u"10.1.1.1"_s);
    QList<TTreeNode> modules = Modules(records, 100, 200);
    TDeviceTreeModel model;
    TReadCounter reads;
    reads.setSourceModel(&model);
    TDeviceTreeView view;
    view.setModel(&reads);
    view.resize(300, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    model.Apply({Connection(eth0, modules)});
    view.expandAll();
    QTRY_VERIFY(view.sizeHintForColumn(0) > 0);
    const int narrow = view.sizeHintForColumn(0);

    int changed = 0;
    for (int i = 0; i < modules.size(); i += 2, ++changed)
        modules[i].Text += u"  [answered]"_s;
    modules[55].Text += u" \u2013 the note of a module in the far corner of hall B"_s;
    ++changed;
    reads.Texts = 0;
    model.Apply({Connection(eth0, modules)});
    QVERIFY2(reads.Texts <= 3 * changed,
             qPrintable(u"%1 texts read for %2 rows changed"_s.arg(reads.Texts).arg(changed)));
    QVERIFY(view.sizeHintForColumn(0) > narrow);
    QTreeView plain;
    plain.setRootIsDecorated(view.rootIsDecorated());
    plain.setIconSize(view.iconSize());
    plain.setIndentation(view.indentation());
    plain.setFont(view.font());
    plain.setModel(&model);
    plain.expandAll();
    QCOMPARE(view.sizeHintForColumn(0),
             static_cast<QAbstractItemView&>(plain).sizeHintForColumn(0));
}

// The rows of the node shown change while the user reads them: the list stays
// where it was scrolled, on the row selected; another node's rows start at the top.
void TestDeviceTreeModel::propertyViewKeepsItsPlaceForTheSameNode() {
    const auto rows = [](const QString& value) {
        QList<TPropertyRow> list;
        for (int i = 0; i < 40; ++i)
            list.append({i < 20 ? PropertyGroup::Device : PropertyGroup::Module,
                         TreeImage::DeviceRow, u"Label %1"_s.arg(i), value, i == 39});
        return list;
    };
    TPropertyView view;
    view.resize(300, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    TPropertyView::TShowing showing;
    showing.NodeKey = u"c/d/m:1"_s;
    showing.Headers = {u"Device"_s, u"Module"_s, u"Connection"_s};
    view.Show(rows(u"one"_s), showing);
    QCOMPARE(view.topLevelItemCount(), 2);
    view.setCurrentItem(view.topLevelItem(1)->child(15));
    view.scrollToItem(view.currentItem());
    const int scrolled = view.verticalScrollBar()->value();
    QVERIFY(scrolled > 0);

    view.Show(rows(u"two"_s), showing);
    QCOMPARE(view.verticalScrollBar()->value(), scrolled);
    QCOMPARE(view.currentItem(), view.topLevelItem(1)->child(15));
    QCOMPARE(view.CurrentText(), u"two"_s);

    showing.NodeKey = u"c/d/m:2"_s;
    view.Show(rows(u"three"_s), showing);
    QCOMPARE(view.verticalScrollBar()->value(), 0);
    QVERIFY(!view.currentItem() || view.CurrentText().isEmpty());

    // The note row asks for the note, at the keyboard as with a double click.
    QSignalSpy note(&view, &TPropertyView::NoteRowActivated);
    view.setCurrentItem(view.topLevelItem(1)->child(19));
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_Return);
    QCOMPARE(note.size(), 1);
}

QTEST_MAIN(TestDeviceTreeModel)
#include "tst_devicetreemodel.moc"
