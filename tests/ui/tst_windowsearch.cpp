// The window while a search is still running, over two connections in a
// namespace of their own: trovix0 (10.77.9.1, modules 10.77.9.20 and .21, which
// answer at once) and trovix0p (10.77.8.1, module 10.77.8.20, which answers
// discovery late and whose controller takes its time).
#include "catalogue.h"
#include "controller_query_codec.h"
#include "fake_peers.h"
#include "fake_replies.h"
#include "main_window.h"
#include "qel_codec.h"
#include "window_test_support.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString FirstLow = u"10.77.9.20"_s;
const QString FirstHigh = u"10.77.9.21"_s;
const QString Late = u"10.77.8.20"_s;
constexpr int LateReplyMs = 600; // after the first connection's answers show
constexpr int LateControllerMs = 1500;

} // namespace

class TestWindowSearch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void rowsShowWhileASlowControllerIsAsked();
    void selectionSurvivesALaterQuery();

private:
    TTreeRef Tree() const { return DeviceTree(FWindow.get()); }
    QTreeWidget* List() const { return PropertyList(FWindow.get()); }
    TNodeRef Node(const QString& prefix) const { return FindNode(Tree(), prefix); }
    // The property list's values, in order.
    QStringList Values() const;

    std::unique_ptr<TDM> FDM;
    QString FControllerCode;
    std::vector<std::unique_ptr<TFakeUDPResponder>> FQEL;
    std::vector<std::unique_ptr<TFakeController>> FControllers;
    std::unique_ptr<TfMain> FWindow;
};

QStringList TestWindowSearch::Values() const {
    QStringList values;
    for (int i = 0; i < List()->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* group = List()->topLevelItem(i);
        for (int j = 0; j < group->childCount(); ++j)
            values.append(group->child(j)->text(1));
    }
    return values;
}

void TestWindowSearch::initTestCase() {
    FDM = std::make_unique<TDM>(TConfigPersistence::LoadOnly);
    DM = FDM.get();
    FControllerCode = DM->DeviceTypeNames.rbegin()->first;
    const QByteArray module = DM->DeviceTypeNames.begin()->first.toLatin1();
    // One responder per connection (both get the broadcasts), so the late
    // reply holds up nothing else.
    FQEL.push_back(std::make_unique<TFakeUDPResponder>(
        QELPort, [module](const QByteArray& request, const QString& from) -> QList<TFakeReply> {
            if (request != QELRequest() || !from.startsWith(u"10.77.9."_s))
                return {};
            // Ascending: a list sorted in place would swap them.
            return {{FirstLow, FakeQELReply(module)}, {FirstHigh, FakeQELReply(module)}};
        }));
    FQEL.push_back(std::make_unique<TFakeUDPResponder>(
        QELPort, [module](const QByteArray& request, const QString& from) -> QList<TFakeReply> {
            if (request != QELRequest() || !from.startsWith(u"10.77.8."_s))
                return {};
            return {{Late, FakeQELReply(module), LateReplyMs}};
        }));
    using TMode = TFakeController::TMode;
    const QByteArray handshake("Ok\x01", 3);
    for (const QString& ip : {FirstLow, FirstHigh})
        FControllers.push_back(std::make_unique<TFakeController>(
            ip, QueryPort, TMode::Answer, handshake, FakeIdentification(FControllerCode)));
    FControllers.push_back(
        std::make_unique<TFakeController>(Late, QueryPort, TMode::Answer, handshake,
                                          FakeIdentification(FControllerCode), LateControllerMs));
}

void TestWindowSearch::init() {
    FWindow = std::make_unique<TfMain>();
    FWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
}

void TestWindowSearch::cleanup() {
    FWindow.reset();
}

// The first connection's modules show with their controllers' rows while the
// late module's controller is still being asked; the late one shows as soon as
// it is found, and its controller's answer follows.
void TestWindowSearch::rowsShowWhileASlowControllerIsAsked() {
    const TDiscoveryRun& run = FWindow->Run();
    QTRY_VERIFY_WITH_TIMEOUT(Node(FirstLow) && Node(FirstHigh) &&
                                 Node(FirstHigh)->text(0).contains(ModelName(FControllerCode)),
                             5000);
    QVERIFY(run.Busy());
    Tree()->setCurrentItem(Node(FirstHigh));
    QVERIFY(Values().contains(FirstHigh));
    QVERIFY(Values().contains(ModelName(FControllerCode)));

    QTRY_VERIFY_WITH_TIMEOUT(run.QueriesOutstanding() == 1, 5000);
    QVERIFY(Node(Late));
    QVERIFY(!Node(Late)->text(0).contains(ModelName(FControllerCode)));
    QVERIFY(run.Busy());
    QVERIFY(Node(FirstHigh)->text(0).contains(ModelName(FControllerCode)));

    QTRY_VERIFY_WITH_TIMEOUT(!run.Busy(), TDiscoveryRun::SafetyMs);
    QVERIFY(Node(Late));
    QVERIFY(Node(Late)->text(0).contains(ModelName(FControllerCode)));
}

// A module selected once the first answers show stays selected, with its own
// rows, when the later answers rebuild the tree and when the search ends.
void TestWindowSearch::selectionSurvivesALaterQuery() {
    const TDiscoveryRun& run = FWindow->Run();
    QTRY_VERIFY_WITH_TIMEOUT(Node(FirstLow) && Node(FirstHigh), 5000);
    Tree()->setCurrentItem(Node(FirstLow));
    QVERIFY(Values().contains(FirstLow));

    QTRY_VERIFY_WITH_TIMEOUT(!run.Busy(), TDiscoveryRun::SafetyMs);
    QVERIFY(Node(Late));
    QVERIFY(Tree()->currentItem());
    QVERIFY2(Tree()->currentItem()->text(0).startsWith(FirstLow),
             qPrintable(Tree()->currentItem()->text(0)));
    QVERIFY(Values().contains(FirstLow));
    QVERIFY(!Values().contains(FirstHigh));
    const TTVItemsHolder* holder = TfMain::HolderOf(Tree()->currentItem());
    QVERIFY(holder && holder->IsDevice);
    QCOMPARE(holder->Device->IP, FirstLow);
}

TROVIX_WINDOW_TEST_MAIN(TestWindowSearch)

#include "tst_windowsearch.moc"
