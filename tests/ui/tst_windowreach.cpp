// "Reach from this PC…" from the window, driven as a user would: offered on a
// module outside its subnet (its context menu and its "Subnet" row), the
// consent that names the address, the address in place with its row and its
// item in the status bar, "Release", a consent refused, a helper missing, and
// the window's end that releases what it holds. In a namespace of its own
// (as root, so the helper runs without pkexec): the connection trovix0 is
// 10.77.9.1/24, the QEL module answers from 192.168.77.70, outside it.

#include "catalogue.h"
#include "controller_query_codec.h"
#include "fake_peers.h"
#include "fake_replies.h"
#include "main_window.h"
#include "qel_codec.h"
#include "texts.h"
#include "window_test_support.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QString Module = u"192.168.77.70"_s;
// The top of the module's /24 (its reply gives no mask): nothing answers
// the probe for it here.
const QString Temporary = u"192.168.77.254"_s;

QString Addresses() {
    QProcess ip;
    ip.start(u"ip"_s, {u"-4"_s, u"-o"_s, u"addr"_s, u"show"_s, u"dev"_s, u"trovix0"_s});
    ip.waitForFinished();
    return QString::fromUtf8(ip.readAllStandardOutput());
}

// Finds a message box by object name among the top-level widgets. The visibility test matters
// because a closed box may still exist for a while; nullptr means that none is showing.
QMessageBox* OpenBox(const QString& name) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box && box->objectName() == name && box->isVisible())
            return box;
    }
    return nullptr;
}

} // namespace

// The slots run in the order declared and share one window, so each leaves the module selectable
// and no address held for the next. windowEndReleases has to stay last: it destroys FWindow, which
// the helpers below dereference unchecked.
class TestWindowReach : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void offeredOnAModuleOutside();
    void consentRefused();
    void reachedThenReleased();
    void helperMissing();
    void windowEndReleases();

private:
    bool WaitIdle() const;
    TTreeRef Tree() const { return DeviceTree(FWindow.get()); }
    TNodeRef ModuleNode() const { return FindNode(Tree(), Module); }
    QAction* Reach() const { return FWindow->findChild<QAction*>(u"acReach"_s); }
    QWidget* Panel() const { return FWindow->findChild<QWidget*>(u"reachPanel"_s); }
    QStringList Rows(const QString& label) const;
    // Selects the module, triggers the command and waits for the consent.
    QMessageBox* AskConsent();

    std::unique_ptr<TDM> FDM;
    std::unique_ptr<TFakeUDPResponder> FResponder;
    std::unique_ptr<TFakeController> FController;
    std::unique_ptr<TfMain> FWindow;
};

void TestWindowReach::initTestCase() {
    // A skip here passes over all the test slots; cleanupTestCase then finds empty pointers, on
    // which reset does nothing.
    if (::geteuid() != 0)
        QSKIP("the address helper needs root here (no polkit in the namespace)");
    qputenv("TROVIX_ADDRESS_HELPER", TROVIX_ADDRESS_PATH);
    FDM = std::make_unique<TDM>();
    DM = FDM.get();
    // The tests compare whole English texts, so the language is fixed before the window is built.
    DM->Config.LanguageID = LangEnglish;
    FResponder = std::make_unique<TFakeUDPResponder>(
        QELPort, [](const QByteArray&, const QString&) -> QList<TFakeReply> {
            // Answers whatever is asked and from whichever address, so the module is found again
            // when it is asked from the temporary one.
            return {{Module, FakeQELReply("QNE", false, 0x70)}};
        });
    FController = std::make_unique<TFakeController>(
        Module, QueryPort, TFakeController::TMode::Answer, QByteArray("Ok\x01", 3),
        FakeIdentification(DM->DeviceTypeNames.rbegin()->first));
    // Built after both fake peers, since the window starts searching by itself.
    FWindow = std::make_unique<TfMain>();
    FWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
    QVERIFY(WaitIdle());
}

void TestWindowReach::cleanupTestCase() {
    // The window goes first because it works with the data DM points to, which FDM owns.
    FWindow.reset();
    FDM.reset();
}

// Both conditions are needed: controller queries start after the request loop ends, and the loop
// can run while no query does. The limit is the run's own safety time plus 5 s; false means it
// passed.
bool TestWindowReach::WaitIdle() const {
    return QTest::qWaitFor(
        [this] { return !FWindow->Run().Busy() && !FWindow->Run().InRequestLoop(); },
        TDiscoveryRun::SafetyMs + 5000);
}

// Collects the values of all rows with this label, nested ones included. An empty list means that
// there is no such row, which is how the release is recognised.
QStringList TestWindowReach::Rows(const QString& label) const {
    QStringList values;
    for (QTreeWidgetItemIterator it(PropertyList(FWindow.get())); *it; ++it)
        if ((*it)->text(0) == label)
            values.append((*it)->text(1));
    return values;
}

QMessageBox* TestWindowReach::AskConsent() {
    const TNodeRef module = ModuleNode();
    if (!module)
        return nullptr;
    // The command acts on the selected module, and triggering a disabled action does nothing, so
    // the selection comes first.
    Tree()->setCurrentItem(module);
    Reach()->trigger();
    QMessageBox* box = nullptr;
    // The box opens only some time after the trigger, so the predicate keeps looking and stores
    // what it finds in box.
    if (!QTest::qWaitFor([&box] { return (box = OpenBox(u"reachConsentBox"_s)) != nullptr; },
                         20'000))
        return nullptr;
    return box;
}

void TestWindowReach::offeredOnAModuleOutside() {
    TNodeRef module = ModuleNode();
    QVERIFY2(module, qPrintable(TreeOutline(Tree()).join(u'\n')));
    Tree()->setCurrentItem(module);
    QVERIFY(Reach()->isEnabled());
    QCOMPARE(Reach()->text(), u"Reach from this PC…"_s);
    QVERIFY(Tree()->View()->actions().contains(Reach()));
    QVERIFY(PropertyList(FWindow.get())->actions().contains(Reach()));
    // The row that says it is outside leads there too.
    bool offered = false;
    for (QTreeWidgetItemIterator it(PropertyList(FWindow.get())); *it; ++it)
        offered = offered || ((*it)->text(0) == u"Subnet"_s &&
                              (*it)->toolTip(1).startsWith(u"Reach from this PC"_s));
    QVERIFY(offered);
    // Not on the connection, nor where the module is inside.
    Tree()->setCurrentItem(Tree()->topLevelItem(0));
    // The first top-level item is the connection, not a module.
    QVERIFY(!Reach()->isEnabled());
    QVERIFY(Panel() && !Panel()->isVisible());
}

void TestWindowReach::consentRefused() {
    QMessageBox* box = AskConsent();
    QVERIFY(box);
    // Only the first line is compared; section cuts the text at the first line break.
    QCOMPARE(box->text().section(u'\n', 0, 0),
             u"This PC gets the temporary address %1 on trovix0 until you release the module or "
             "close Trovix; other traffic is not affected."_s.arg(Temporary));
    QCOMPARE(box->textFormat(), Qt::PlainText);
    box->button(QMessageBox::Cancel)->click();
    QTRY_VERIFY(!Panel()->isVisible());
    QVERIFY(!Addresses().contains(Temporary));
    // A refusal is not reported as a failure, and the command stays on offer for the next test.
    QVERIFY(!OpenBox(u"reachFailedBox"_s));
    QVERIFY(Reach()->isEnabled());
}

void TestWindowReach::reachedThenReleased() {
    QMessageBox* box = AskConsent();
    QVERIFY(box);
    box->button(QMessageBox::Ok)->click();
    // Asked again from the address, and selected.
    QTRY_VERIFY_WITH_TIMEOUT(Rows(u"Reached from"_s) == QStringList{Temporary + u" (temporary)"_s},
                             TDiscoveryRun::SafetyMs + 10'000);
    // The row can appear while the search still runs; selection and rows are compared once it has
    // settled.
    QVERIFY(WaitIdle());
    QCOMPARE(Tree()->currentItem(), ModuleNode());
    QCOMPARE(Rows(u"Subnet"_s), QStringList{u"outside 10.77.9.0/24"_s});
    QVERIFY2(Addresses().contains(Temporary + u"/32"_s), qPrintable(Addresses()));
    QVERIFY(!Reach()->isEnabled()); // held already

    QVERIFY(Panel()->isVisible());
    QVERIFY(FWindow->statusBar()->isAncestorOf(Panel()));
    QStringList texts;
    for (const QLabel* label : Panel()->findChildren<QLabel*>())
        texts.append(label->text());
    QVERIFY2(texts.contains(u"Temporary addresses:"_s) &&
                 texts.contains(Temporary + u" for "_s + Module),
             qPrintable(texts.join(u" | "_s)));
    auto* release = Panel()->findChild<QToolButton*>(u"releaseButton"_s);
    QVERIFY(release);
    QCOMPARE(release->text(), u"Release"_s);

    release->click();
    // Panel, system address and property row change at their own pace after the click, so each is
    // polled.
    QTRY_VERIFY(!Panel()->isVisible());
    QTRY_VERIFY(!Addresses().contains(Temporary));
    QTRY_COMPARE(Rows(u"Reached from"_s), QStringList());
    // This box must not appear for an address the user released.
    QVERIFY(!OpenBox(u"addressGoneBox"_s));
    QVERIFY(Reach()->isEnabled());
}

void TestWindowReach::helperMissing() {
    // Changed while the window lives: the test expects the path to be read at each request. The
    // failure box comes without a consent before it.
    qputenv("TROVIX_ADDRESS_HELPER", "/nonexistent/trovix-address");
    Tree()->setCurrentItem(ModuleNode());
    Reach()->trigger();
    QMessageBox* box = nullptr;
    QTRY_VERIFY((box = OpenBox(u"reachFailedBox"_s)) != nullptr);
    QCOMPARE(box->text(), u"The program that changes this PC's addresses is missing "
                          "(/nonexistent/trovix-address): install Trovix again."_s);
    box->close();
    QVERIFY(!Panel()->isVisible());
    // windowEndReleases needs the real helper again.
    qputenv("TROVIX_ADDRESS_HELPER", TROVIX_ADDRESS_PATH);
}

void TestWindowReach::windowEndReleases() {
    QMessageBox* box = AskConsent();
    QVERIFY(box);
    box->button(QMessageBox::Ok)->click();
    QTRY_VERIFY_WITH_TIMEOUT(Addresses().contains(Temporary), 20'000);
    // Lets the search finish, so that the window's end has only the address left to deal with.
    QVERIFY(WaitIdle());
    FWindow.reset();
    // Checked once, without polling: the address must be gone by the time the destructor returns.
    QVERIFY2(!Addresses().contains(Temporary), qPrintable(Addresses()));
}

QTEST_MAIN(TestWindowReach)
#include "tst_windowreach.moc"
