// The main window over whole searches against in-process devices. Runs in a
// namespace of its own: one connection 10.77.9.1 ("trovix0") with modules on
// 10.77.9.9 and up, and the veth peer "trovix0p" without an address.
#include "about_window.h"
#include "addp_codec.h"
#include "catalogue.h"
#include "controller_query_codec.h"
#include "fake_peers.h"
#include "fake_replies.h"
#include "input_dialogs.h"
#include "lantronix_codec.h"
#include "main_window.h"
#include "module_table.h"
#include "qel_codec.h"
#include "texts.h"
#include "window_test_support.h"

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>

#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>

#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTreeView>
#include <QTreeWidget>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString Local = u"10.77.9.1"_s;
const QString ModuleLow = u"10.77.9.9"_s;             // QEL, controller recognised
const QString ModuleNoConfigDevice = u"10.77.9.10"_s; // QEL, controller without configuration
const QString ModuleRecognised = u"10.77.9.20"_s;     // QEL, controller recognised
const QString ModuleNoConfig = u"10.77.9.21"_s;  // QEL module without configuration, no controller
const QString LantronixModule = u"10.77.9.30"_s; // no controller
const QString DigiModule = u"10.77.9.40"_s;      // no controller
const QString Connection = u"trovix0"_s;
const QString EmptyConnection = u"trovix0p"_s;
// A veth has no hardware entry: the adapter node names its driver.
const QString Adapter = u"veth"_s;

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void startUpSearchShowsTheTree();
    void keyboardFromStart();
    void searchKeepsTheFocus_data();
    void searchKeepsTheFocus();
    void messageBoxCopiesItsText_data();
    void messageBoxCopiesItsText();
    void cutValuesShowWholeAsTooltip_data();
    void cutValuesShowWholeAsTooltip();
    void openingGeometry_data();
    void openingGeometry();
    void windowReopensWhereItClosed();
    void selectedNodesShowTheirRows();
    void connectionColoursAndEmptyConnections();
    void iconsHighlightUnderTheMouse_data();
    void iconsHighlightUnderTheMouse();
    void findWhileBusyIsIgnored();
    void languageSwitchKeepsSelectionAndRetexts();
    void openConfiguration_data();
    void openConfiguration();
    void openingFailsVisibly_data();
    void openingFailsVisibly();
    void aboutShowsTitleAndVersion();
    void everyCommandAtTheKeyboard();
    void tabReachesIconsViewsAndButtons();
    void saveDialogOpensInTheLastReportFolder();
    void reportNotSavedSaysWhyInTheLanguage();
    void saveDialogSpeaksTheWindowsLanguage_data();
    void saveDialogSpeaksTheWindowsLanguage();
    void ctrlEnterSearchesFromTheAddressBox();
    void accessibleNamesInBothLanguages();
    void narrowWindowKeepsValuesReadable();
    void tableFilterAndSharedSelection();
    void settingsAreSavedWhenTheyChange();

private:
    TTreeRef Tree() const { return DeviceTree(FWindow.get()); }
    QTreeWidget* List() const { return PropertyList(FWindow.get()); }
    TNodeRef Node(const QString& prefix) const { return FindNode(Tree(), prefix); }
    bool Idle() const { return !FWindow->Run().Busy() && !FWindow->Run().Searching(); }
    // A click on a button of the toolbar.
    void ClickButton(const QString& name) {
        QTest::mouseClick(FWindow->findChild<QWidget*>(name), Qt::LeftButton);
    }

    QString FControllerCode;
    QString FModuleCode;
    QString FSettingsFile;
    qint64 FConstructionMs = 0;
    bool FRequestsOutAfterConstruction = false;
    std::unique_ptr<TFakeUDPResponder> FQEL;
    std::unique_ptr<TFakeUDPResponder> FLantronix;
    std::unique_ptr<TFakeUDPResponder> FDigi;
    std::unique_ptr<TFakeController> FControllerLow;
    std::unique_ptr<TFakeController> FControllerRecognised;
    std::unique_ptr<TFakeController> FControllerNoConfig;
    std::unique_ptr<TDM> FDM;
    std::unique_ptr<TfMain> FWindow;
};

void TestMainWindow::initTestCase() {
    FSettingsFile = qEnvironmentVariable("XDG_CONFIG_HOME") + u"/QEL Technology/Trovix.ini"_s;
    QVERIFY(!QFile::exists(FSettingsFile));
    FDM = std::make_unique<TDM>(TConfigPersistence::LoadAndSave);
    DM = FDM.get();
    QCOMPARE(DM->Config.LanguageID, 0); // first run: the system's language decides

    FModuleCode = DM->DeviceTypeNames.begin()->first;
    for (const auto& [code, slot] : DM->DeviceTypeNames) {
        if (!DM->IsTypeNamedOnModule(code) && !DM->IsDeviceTypeWithoutConfig(code) &&
            !DM->IsModuleTypeWithoutConfig(code) && code.size() == 4) {
            FControllerCode = code;
            break;
        }
    }
    QVERIFY(!FControllerCode.isEmpty());
    QVERIFY(DM->IsModuleTypeWithoutConfig(u"QNG"_s));
    QVERIFY(DM->IsDeviceTypeWithoutConfig(u"Z1"_s));

    const QByteArray module = FModuleCode.toLatin1();
    FQEL = std::make_unique<TFakeUDPResponder>(
        QELPort, [module](const QByteArray& request, const QString&) -> QList<TFakeReply> {
            if (request != "QEL?")
                return {};
            return {{ModuleLow, FakeQELReply(module)},
                    {ModuleNoConfigDevice, FakeQELReply(module)},
                    {ModuleRecognised, FakeQELReply(module)},
                    {ModuleNoConfig, FakeQELReply("QNG")}};
        });
    FLantronix = std::make_unique<TFakeUDPResponder>(
        LantronixPort, [](const QByteArray& request, const QString&) -> QList<TFakeReply> {
            if (request == LantronixRequest(LantronixFirmwareQuery))
                return {{LantronixModule, FakeLantronixF5()}};
            if (request == LantronixRequest(LantronixProductQuery))
                return {{LantronixModule, FakeLantronixF7()}};
            return {};
        });
    FDigi = std::make_unique<TFakeUDPResponder>(
        ADDPPort,
        [](const QByteArray&, const QString&) -> QList<TFakeReply> {
            return {{DigiModule, FakeADDPReply()}};
        },
        ADDPGroup, "10.77.9.1");
    using TMode = TFakeController::TMode;
    const QByteArray handshake("Ok\x01", 3);
    FControllerLow = std::make_unique<TFakeController>(
        ModuleLow, QueryPort, TMode::Answer, handshake, FakeIdentification(FControllerCode));
    FControllerRecognised = std::make_unique<TFakeController>(
        ModuleRecognised, QueryPort, TMode::Answer, handshake, FakeIdentification(FControllerCode));
    FControllerNoConfig = std::make_unique<TFakeController>(
        ModuleNoConfigDevice, QueryPort, TMode::Answer, handshake, FakeIdentification(u"Z1"_s));

    QElapsedTimer clock;
    clock.start();
    FWindow = std::make_unique<TfMain>();
    FConstructionMs = clock.elapsed();
    FRequestsOutAfterConstruction = FWindow->Run().Busy() && FWindow->Run().InRequestLoop();
    FWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
    QTRY_VERIFY_WITH_TIMEOUT(Idle(), 10000);
    // The language it starts in is the system's, not a choice to write down.
    QVERIFY(!QFile::exists(FSettingsFile));
}

void TestMainWindow::startUpSearchShowsTheTree() {
    // The search starts while the window is built: the requests went out on
    // the one connection with an address, and the rest ran on the
    // application's event loop, not inside the constructor.
    QVERIFY(FRequestsOutAfterConstruction);
    QVERIFY2(FConstructionMs < TDiscoveryRun::RequestSpacingMs,
             qPrintable(QString::number(FConstructionMs)));
    QCOMPARE(FWindow->windowTitle(), u"QEL Trovix"_s);
    QCOMPARE(DM->Config.LanguageID, LangEnglish);

    const QString model = ModelName(FControllerCode);
    const QStringList expected = {
        Connection,
        u"  "_s + Adapter,
        u"    10.77.9.9 ("_s + model + u")"_s,
        u"    10.77.9.10 ("_s + ModelName(u"Z1"_s) + u")"_s,
        u"    10.77.9.20 ("_s + model + u")"_s,
        u"    Unrecognized devices"_s,
        u"      10.77.9.21 (Other device)"_s,
        u"      10.77.9.30 ("_s + DM->LantronixProductName(u"X5"_s) + u")"_s,
        u"      10.77.9.40 (Connect ME)"_s,
    };
    QCOMPARE(TreeOutline(Tree()), expected);

    // Pictures follow the module rule; the selection needs no user yet.
    QCOMPARE(Node(u"10.77.9.20"_s)->icon(0).isNull(), false);
    const TTVItemsHolder* holder = TfMain::HolderOf(Node(u"10.77.9.20"_s));
    QVERIFY(holder && holder->IsDevice);
    QCOMPARE(holder->Device->IP, ModuleRecognised);
    QVERIFY(!TfMain::HolderOf(Node(u"Unrecognized devices"_s)));

    // Idle: Find offered again, the hourglass gone, the check box usable.
    QVERIFY(FWindow->findChild<QAction*>(u"acFind"_s)->isEnabled());
    QVERIFY(FWindow->findChild<QWidget*>(u"tbFind"_s)->isEnabled());
    QVERIFY(FWindow->findChild<QCheckBox*>(u"cbShowEmptyConnections"_s)->isEnabled());
    QCOMPARE(FWindow->cursor().shape(), Qt::ArrowCursor);
}

namespace {

// What a screen reader reads as the window's focus: the focused widget's
// focused child, its name and state.
struct TAccessibleFocus {
    QString Widget;
    QString Row;
    bool Focused = false;
    bool Selected = false;
};

TAccessibleFocus AccessibleFocus(QWidget* window) {
    TAccessibleFocus focus;
    QAccessibleInterface* deepest = QAccessible::queryAccessibleInterface(window);
    for (QAccessibleInterface* next = deepest->focusChild(); next && next != deepest;
         next = next->focusChild())
        deepest = next;
    // A view's row has no object of its own: its view is the focused widget.
    QAccessibleInterface* widget = deepest;
    while (widget && !widget->object())
        widget = widget->parent();
    if (widget)
        focus.Widget = widget->object()->objectName();
    if (deepest != widget) {
        focus.Row = deepest->text(QAccessible::Name);
        focus.Focused = deepest->state().focused;
        focus.Selected = deepest->state().selected;
    }
    return focus;
}

} // namespace

// From start, with nothing but the keyboard: the focus is in the tree on the
// first connection, and the keys act on the module the user goes to.
void TestMainWindow::keyboardFromStart() {
    QVERIFY(QTest::qWaitForWindowActive(FWindow.get()));
    QTreeView* tree = Tree().View();
    QCOMPARE(QApplication::focusWidget(), tree);
    QCOMPARE(Tree()->currentItem(), Tree()->topLevelItem(0));
    QCOMPARE(tree->selectionModel()->selectedRows(), QModelIndexList{tree->currentIndex()});
    QCOMPARE(PropertyOutline(List()).first(), u"[Connection properties]"_s);
    TAccessibleFocus focus = AccessibleFocus(FWindow.get());
    QCOMPARE(focus.Widget, u"tvDevices"_s);
    QCOMPARE(focus.Row, Connection);
    QVERIFY(focus.Focused && focus.Selected);

    const auto press = [](Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    };
    TFakePrograms programs;
    QVERIFY(programs.Add(u"xdg-open"_s, 0));
    press(Qt::Key_End);
    QCOMPARE(Tree()->currentItem()->text(0), u"10.77.9.40 (Connect ME)"_s);
    QGuiApplication::clipboard()->clear();
    press(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), DigiModule);
    press(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), u"10.77.9.40 (Connect ME)"_s);
    // The same where the window's shortcuts do not fire (no active window, as
    // without a window manager) and the keys reach the tree itself; Ctrl+Insert too.
    for (const QKeyCombination keys : {QKeyCombination(Qt::ControlModifier, Qt::Key_C),
                                       QKeyCombination(Qt::ControlModifier, Qt::Key_Insert)}) {
        QGuiApplication::clipboard()->clear();
        QKeyEvent copy(QEvent::KeyPress, keys.key(), keys.keyboardModifiers());
        QApplication::sendEvent(tree, &copy);
        QCOMPARE(QGuiApplication::clipboard()->text(), DigiModule);
    }

    press(Qt::Key_F10, Qt::ShiftModifier);
    QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()));
    QPointer<QMenu> menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QStringList texts;
    for (const QAction* action : menu->actions()) {
        if (action->isEnabled())
            texts.append(action->text());
    }
    QVERIFY2(texts.contains(sNetworkSettings.Text()) && texts.contains(sCopyRow.Text()),
             qPrintable(texts.join(u'|')));
    QTest::keyClick(menu, Qt::Key_Escape);
    QTRY_VERIFY(menu.isNull());
    // (The offscreen platform leaves no window active after a popup; a desktop
    // gives the window back its activation, and the window its focus.)
    FWindow->activateWindow();
    QTRY_COMPARE(QApplication::focusWidget(), tree);

    press(Qt::Key_Return);
    QTRY_COMPARE(programs.Runs(u"xdg-open"_s), QStringList{u"http://10.77.9.40/login.htm"_s});

    // The reader follows the current row, in either language.
    press(Qt::Key_Up);
    press(Qt::Key_Up);
    press(Qt::Key_Up);
    for (const bool polish : {true, false}) {
        press(Qt::Key_L, Qt::ControlModifier);
        QCOMPARE(DM->Config.LanguageID, polish ? LangPolish : LangEnglish);
        focus = AccessibleFocus(FWindow.get());
        QCOMPARE(focus.Row, sUnrecognizedDevices.Text());
        QCOMPARE(focus.Row, Tree()->currentItem()->text(0));
        QVERIFY(focus.Focused && focus.Selected);
    }
}

void TestMainWindow::searchKeepsTheFocus_data() {
    QTest::addColumn<QString>("from");  // where the focus is when the search starts
    QTest::addColumn<int>("key");       // what starts it there
    QTest::addColumn<QString>("focus"); // where it is during and after the search

    QTest::newRow("F5 in the tree") << u"tvDevices"_s << int(Qt::Key_F5) << u"tvDevices"_s;
    QTest::newRow("F5 in the property list") << u"lvValues"_s << int(Qt::Key_F5) << u"lvValues"_s;
    // Find goes off with the search: the focus goes to the tree, not to the gear.
    QTest::newRow("Space on Find") << u"tbFind"_s << int(Qt::Key_Space) << u"tvDevices"_s;
}

void TestMainWindow::searchKeepsTheFocus() {
    QFETCH(QString, from);
    QFETCH(int, key);
    QFETCH(QString, focus);
    FWindow->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(FWindow.get()));
    QTRY_VERIFY_WITH_TIMEOUT(Idle(), 10000);
    Tree()->setCurrentItem(Node(ModuleRecognised));
    QWidget* start = FWindow->findChild<QWidget*>(from);
    start->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), start);

    QStringList focusSeen;
    const QMetaObject::Connection watch =
        connect(qApp, &QApplication::focusChanged, this, [&](QWidget*, QWidget* now) {
            focusSeen.append(now ? now->objectName() : u"-"_s);
        });
    QTest::keyClick(start, Qt::Key(key));
    QVERIFY(FWindow->Run().Busy());
    QVERIFY(!FWindow->findChild<QAction*>(u"acFind"_s)->isEnabled());
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);
    QTRY_VERIFY_WITH_TIMEOUT(Idle(), 10000);
    disconnect(watch);
    // The focus went straight where it belongs, and stayed.
    QVERIFY2(focusSeen == (from == focus ? QStringList() : QStringList{focus}),
             qPrintable(focusSeen.join(u' ')));
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);
    QCOMPARE(Tree()->currentItem(), Node(ModuleRecognised));
    QCOMPARE(AccessibleFocus(FWindow.get()).Widget, focus);
    Tree().View()->setFocus();
}

void TestMainWindow::messageBoxCopiesItsText_data() {
    QTest::addColumn<bool>("polish");
    QTest::newRow("English") << false;
    QTest::newRow("Polish") << true;
}

// Ctrl+C in the window's message box copies its text, as the box says it.
void TestMainWindow::messageBoxCopiesItsText() {
    QFETCH(bool, polish);
    FWindow->findChild<QAction*>(polish ? u"acPL"_s : u"acEN"_s)->trigger();
    FWindow->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(FWindow.get()));
    Tree()->setCurrentItem(Node(ModuleNoConfig));
    Tree().View()->setFocus();
    QGuiApplication::clipboard()->clear();

    QString copied;
    QString shown;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        poll.stop();
        shown = box->text();
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus && focus->window() == box ? focus : box, Qt::Key_C,
                        Qt::ControlModifier);
        copied = QGuiApplication::clipboard()->text();
        box->done(0);
    });
    poll.start(20);
    QTest::keyClick(Tree().View(), Qt::Key_Return);
    QCOMPARE(shown, sNotConfigurable.Text());
    QCOMPARE(copied, shown);
    FWindow->findChild<QAction*>(u"acEN"_s)->trigger();
}

void TestMainWindow::cutValuesShowWholeAsTooltip_data() {
    QTest::addColumn<bool>("polish");
    QTest::newRow("English") << false;
    QTest::newRow("Polish") << true;
}

// At 640x480 a long note is cut in the tree and in the property list: its
// whole text is the tooltip, as plain text; a value shown whole has none.
void TestMainWindow::cutValuesShowWholeAsTooltip() {
    QFETCH(bool, polish);
    FWindow->findChild<QAction*>(polish ? u"acPL"_s : u"acEN"_s)->trigger();
    const QSize before = FWindow->size();
    FWindow->resize(640, 480);
    QTRY_COMPARE(FWindow->size(), QSize(640, 480));
    Tree()->setCurrentItem(Node(ModuleRecognised));
    const TDevice device = *TfMain::HolderOf(Node(ModuleRecognised))->Device;
    const QString note = u"<b>Hala B</b>: the far corner behind the second line of presses, "
                         u"above the dryers & the door to the yard"_s;
    QVERIFY(FWindow->SetNote(device, note).isEmpty());
    QApplication::processEvents();

    const TNodeRef module = Node(ModuleRecognised);
    QVERIFY(module->text(0).endsWith(note));
    QCOMPARE(ToolTipAt(Tree().View(), module), module->text(0));

    QAbstractItemModel* rows = List()->model();
    QModelIndex noteValue;
    QModelIndex ipValue;
    for (int g = 0; g < rows->rowCount(); ++g) {
        const QModelIndex group = rows->index(g, 0);
        for (int r = 0; r < rows->rowCount(group); ++r) {
            const QString label = rows->index(r, 0, group).data().toString();
            if (label == sNote.Text())
                noteValue = rows->index(r, 1, group);
            else if (label == sLabelIP.Text())
                ipValue = rows->index(r, 1, group);
        }
    }
    QVERIFY(noteValue.isValid() && ipValue.isValid());
    QCOMPARE(noteValue.data().toString(), note);
    const QString noteTip = noteValue.data(Qt::ToolTipRole).toString();
    QVERIFY(!noteTip.isEmpty());
    QCOMPARE(ToolTipAt(List(), noteValue), note + u'\n' + noteTip);
    QCOMPARE(ToolTipAt(List(), ipValue), QString());
    QToolTip::hideText();

    QVERIFY(FWindow->SetNote(device, QString()).isEmpty());
    // The notes live in the settings file: it goes with them, so that a
    // later test sees when the window writes it.
    QFile::remove(FSettingsFile);
    FWindow->resize(before);
    FWindow->findChild<QAction*>(u"acEN"_s)->trigger();
}

void TestMainWindow::openingGeometry_data() {
    QTest::addColumn<QRect>("saved");
    QTest::addColumn<QList<QRect>>("screens"); // the first is the primary
    QTest::addColumn<QRect>("opened");

    const QRect laptop(0, 0, 1280, 900);
    const QRect right(1280, 0, 1920, 1040);
    QTest::newRow("first start: two thirds, at least 1000x700")
        << QRect() << QList<QRect>{laptop} << QRect(140, 100, 1000, 700);
    QTest::newRow("first start, large screen")
        << QRect() << QList<QRect>{QRect(0, 0, 2400, 1500)} << QRect(400, 250, 1600, 1000);
    QTest::newRow("first start, screen smaller than 1000x700")
        << QRect() << QList<QRect>{QRect(0, 0, 1024, 600)} << QRect(12, 0, 1000, 600);
    QTest::newRow("where it closed")
        << QRect(100, 50, 900, 650) << QList<QRect>{laptop} << QRect(100, 50, 900, 650);
    QTest::newRow("on the second screen")
        << QRect(1500, 100, 1200, 800) << QList<QRect>{laptop, right}
        << QRect(1500, 100, 1200, 800);
    QTest::newRow("its screen gone")
        << QRect(1500, 100, 1200, 800) << QList<QRect>{laptop} << QRect(140, 100, 1000, 700);
    QTest::newRow("larger than its screen now")
        << QRect(0, 0, 1600, 1000) << QList<QRect>{laptop} << laptop;
    QTest::newRow("over the bottom edge")
        << QRect(200, 500, 1000, 700) << QList<QRect>{laptop} << QRect(200, 200, 1000, 700);
}

void TestMainWindow::openingGeometry() {
    QFETCH(QRect, saved);
    QFETCH(QList<QRect>, screens);
    QFETCH(QRect, opened);
    QCOMPARE(OpeningGeometry(saved, screens, screens.first()), opened);
}

// Closed, the window leaves its place in the settings; the next opens there.
void TestMainWindow::windowReopensWhereItClosed() {
    QTRY_VERIFY_WITH_TIMEOUT(Idle(), 10000);
    const QRect before = FWindow->geometry();
    const QRect place(40, 30, 700, 500);
    FWindow->setGeometry(place);
    QTRY_COMPARE(FWindow->geometry(), place);
    // What closing the window runs, without ending the test's application.
    QCloseEvent close;
    QApplication::sendEvent(FWindow.get(), &close);
    QCOMPARE(DM->Config.WindowGeometry, place);
    QCOMPARE(DM->Config.WindowMaximized, false);
    {
        TfMain again;
        QCOMPARE(again.geometry(), place);
        QVERIFY(!again.isMaximized());
    }
    FWindow->setGeometry(before);
}

void TestMainWindow::selectedNodesShowTheirRows() {
    Tree()->setCurrentItem(Node(u"10.77.9.20"_s));
    const QStringList module = PropertyOutline(List());
    QVERIFY(module.size() > 4);
    QCOMPARE(module.first(), u"[Device properties]"_s);
    QCOMPARE(module.at(1), u"Name: "_s + ModelName(FControllerCode));
    QVERIFY(module.contains(u"[Module properties]"_s));
    QVERIFY(module.indexOf(u"[Module properties]"_s) > 1);
    QVERIFY(!module.contains(u"[Connection properties]"_s));

    Tree()->setCurrentItem(Tree()->topLevelItem(0));
    const QStringList connection = PropertyOutline(List());
    QCOMPARE(connection.size(), 9);
    QCOMPARE(connection.first(), u"[Connection properties]"_s);
    QCOMPARE(connection.at(1), u"Type: "_s + Connection);
    QVERIFY(connection.contains(u"IP: "_s + Local));
    QCOMPARE(connection.last(), u"Status: Up"_s);

    // The group node of unrecognised modules stands for nothing: no rows.
    Tree()->setCurrentItem(Node(u"Unrecognized devices"_s));
    QCOMPARE(List()->topLevelItemCount(), 0);
}

void TestMainWindow::connectionColoursAndEmptyConnections() {
    QCheckBox* box = FWindow->findChild<QCheckBox*>(u"cbShowEmptyConnections"_s);
    QCOMPARE(box->text(), u"Show all network connections"_s);
    TNodeRef up = Tree()->topLevelItem(0);
    QCOMPARE(up->foreground(0).color(), QColor(Qt::black));
    QVERIFY(up->font(0).bold());

    Tree()->setCurrentItem(Node(u"10.77.9.9"_s));
    box->click();
    QVERIFY(box->isChecked());
    // The peer without an address joins below; the connection with modules is not repeated.
    QCOMPARE(Tree()->topLevelItemCount(), 2);
    QCOMPARE(Tree()->topLevelItem(0)->text(0), Connection);
    TNodeRef empty = Tree()->topLevelItem(1);
    QCOMPARE(empty->text(0), EmptyConnection);
    QCOMPARE(empty->childCount(), 1);
    QCOMPARE(empty->child(0)->childCount(), 0);
    // Up with nothing found: maroon.
    QCOMPARE(empty->foreground(0).color(), QColor(0x80, 0, 0));
    // The node selected before the rebuild is selected again.
    QVERIFY(Tree()->currentItem());
    QVERIFY(Tree()->currentItem()->text(0).startsWith(ModuleLow + u' '));

    Tree()->setCurrentItem(Node(EmptyConnection));
    box->click();
    QCOMPARE(Tree()->topLevelItemCount(), 1);
    // Its node is gone: nothing selected, and the list shows nothing stale.
    QVERIFY(!Tree()->currentItem());
    QCOMPARE(List()->topLevelItemCount(), 0);
}

void TestMainWindow::iconsHighlightUnderTheMouse_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("tip");
    QTest::newRow("Find") << u"tbFind"_s << u"Find devices (F5)"_s;
    QTest::newRow("Configuration") << u"tbConfig"_s << u"Open config (Ctrl+O)"_s;
    QTest::newRow("About") << u"tbAbout"_s << u"About... (F1)"_s;
    QTest::newRow("Polish") << u"tbPL"_s << u"Polish"_s;
    QTest::newRow("English") << u"tbEN"_s << u"English"_s;
}

// Each picture gives way to its highlight under the mouse, and at the keyboard
// while it has the focus.
void TestMainWindow::iconsHighlightUnderTheMouse() {
    QFETCH(QString, button);
    QFETCH(QString, tip);
    FWindow->findChild<QAction*>(u"acEN"_s)->trigger();
    auto* face = FWindow->findChild<QToolButton*>(button);
    QVERIFY(face && face->isVisible());
    QCOMPARE(face->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(face->toolTip(), tip);
    const QSize size = face->size();
    QVERIFY(face->icon().pixmap(size, QIcon::Normal).toImage() !=
            face->icon().pixmap(size, QIcon::Active).toImage());

    FWindow->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(FWindow.get()));
    Tree().View()->setFocus();
    const QImage idle = face->grab().toImage();
    face->setFocus();
    QTRY_VERIFY(face->hasFocus());
    QVERIFY(face->grab().toImage() != idle);
    Tree().View()->setFocus();
    QTRY_COMPARE(face->grab().toImage(), idle);
}

void TestMainWindow::findWhileBusyIsIgnored() {
    FWindow->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(FWindow.get()));
    Tree()->setCurrentItem(Node(u"10.77.9.21"_s));

    QSignalSpy starting(&FWindow->Run(), &TDiscoveryRun::SearchStarting);
    bool pressedAgain = false;
    bool busySeen = false;
    bool hourglassSeen = false;
    bool findHidden = false;
    bool waitCursor = false;
    // During the wait after the requests: F5 again, and a click on the Find picture.
    QTimer::singleShot(300, this, [&] {
        pressedAgain = true;
        busySeen = FWindow->Run().Busy() && FWindow->Run().InRequestLoop();
        // The hourglass is Find's picture while it is off.
        auto* find = FWindow->findChild<QToolButton*>(u"tbFind"_s);
        hourglassSeen = find->isVisible() && !find->isEnabled();
        findHidden =
            find->grab().toImage() != find->icon().pixmap(find->size(), QIcon::Normal).toImage();
        waitCursor = FWindow->cursor().shape() == Qt::WaitCursor;
        QTest::keyClick(FWindow.get(), Qt::Key_F5);
        QTest::mouseClick(FWindow->findChild<QWidget*>(u"tbFind"_s), Qt::LeftButton);
    });
    QTest::keyClick(FWindow.get(), Qt::Key_F5);
    QCOMPARE(starting.size(), 1);
    QTRY_VERIFY(pressedAgain);
    QCOMPARE(starting.size(), 1);
    QVERIFY(busySeen);
    QVERIFY(hourglassSeen);
    QVERIFY(findHidden);
    QVERIFY(waitCursor);
    QTRY_VERIFY_WITH_TIMEOUT(Idle(), 10000);
    QCOMPARE(starting.size(), 1);

    // The selection made before the search is selected again in the new tree.
    QVERIFY(Tree()->currentItem());
    QVERIFY(Tree()->currentItem()->text(0).startsWith(ModuleNoConfig));
    QCOMPARE(TreeOutline(Tree()).size(), 9);
}

void TestMainWindow::languageSwitchKeepsSelectionAndRetexts() {
    Tree()->setCurrentItem(Node(u"10.77.9.30"_s));
    auto* acPL = FWindow->findChild<QAction*>(u"acPL"_s);
    auto* acEN = FWindow->findChild<QAction*>(u"acEN"_s);
    auto* imFind = FWindow->findChild<QWidget*>(u"tbFind"_s);
    auto* imInfoGr = FWindow->findChild<QWidget*>(u"tbAbout"_s);
    auto* box = FWindow->findChild<QCheckBox*>(u"cbShowEmptyConnections"_s);

    acPL->trigger();
    QVERIFY(acPL->isChecked() && !acEN->isChecked());
    QCOMPARE(DM->Config.LanguageID, LangPolish);
    QCOMPARE(Tree()->currentItem()->text(0).left(10), u"10.77.9.30"_s);
    QVERIFY(Node(sUnrecognizedDevices.Text()));
    QVERIFY(!Node(u"Unrecognized devices"_s));
    QCOMPARE(Node(u"10.77.9.21"_s)->text(0), u"10.77.9.21 ("_s + sOtherDevice.Text() + u")"_s);
    QCOMPARE(imFind->toolTip(), sFindDevices.Text() + u" (F5)"_s);
    QVERIFY(imFind->toolTip() != u"Find devices (F5)"_s);
    QCOMPARE(imInfoGr->toolTip(), sAboutHint.Text() + u" (F1)"_s);
    QCOMPARE(box->text(), sShowAllConnections.Text());
    QVERIFY(box->text() != u"Show all network connections"_s);
    // Its controller did not answer: said first, in the device group.
    QCOMPARE(List()->topLevelItem(0)->text(0), sDeviceProperties.Text());
    QCOMPARE(PropertyOutline(List()).at(1), u"Sterownik: brak odpowiedzi"_s);
    QCOMPARE(List()->topLevelItem(1)->text(0), sModuleProperties.Text());
    // Model names follow the language although the records were filled in English.
    Tree()->setCurrentItem(Node(u"10.77.9.20"_s));
    QCOMPARE(PropertyOutline(List()).at(1),
             sLabelName.Text() + u": "_s + ModelName(FControllerCode));

    // Clicking the flag of the active language fills the same texts again.
    const QStringList polishTree = TreeOutline(Tree());
    FWindow->acPLExecute();
    QCOMPARE(TreeOutline(Tree()), polishTree);
    QCOMPARE(Tree()->currentItem()->text(0).left(10), u"10.77.9.20"_s);

    acEN->trigger();
    QCOMPARE(DM->Config.LanguageID, LangEnglish);
    QCOMPARE(imFind->toolTip(), u"Find devices (F5)"_s);
    QCOMPARE(FWindow->findChild<QWidget*>(u"tbConfig"_s)->toolTip(), u"Open config (Ctrl+O)"_s);
    QCOMPARE(imInfoGr->toolTip(), u"About... (F1)"_s);
    QCOMPARE(FWindow->findChild<QWidget*>(u"tbPL"_s)->toolTip(), u"Polish"_s);
    QCOMPARE(box->text(), u"Show all network connections"_s);
    QCOMPARE(PropertyOutline(List()).first(), u"[Device properties]"_s);
    QVERIFY(Node(u"Unrecognized devices"_s));
    QCOMPARE(Tree()->currentItem()->text(0).left(10), u"10.77.9.20"_s);
}

void TestMainWindow::openConfiguration_data() {
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("url");     // handed to xdg-open, or empty
    QTest::addColumn<QString>("message"); // shown instead, or empty
    QTest::addColumn<bool>("panel");      // the connections editor starts

    QTest::newRow("QEL module") << u"10.77.9.20"_s << u"http://10.77.9.20"_s << QString() << false;
    QTest::newRow("Digi module: login page")
        << u"10.77.9.40"_s << u"http://10.77.9.40/login.htm"_s << QString() << false;
    QTest::newRow("Lantronix module")
        << u"10.77.9.30"_s << u"http://10.77.9.30"_s << QString() << false;
    QTest::newRow("module type without configuration")
        << u"10.77.9.21"_s << QString() << u"This device is not configurable."_s << false;
    QTest::newRow("controller without configuration")
        << u"10.77.9.10"_s << QString() << u"This device is not configurable."_s << false;
    QTest::newRow("connection") << Connection << QString() << QString() << true;
    QTest::newRow("unrecognized group")
        << u"Unrecognized devices"_s << QString() << QString() << false;
}

void TestMainWindow::openConfiguration() {
    QFETCH(QString, node);
    QFETCH(QString, url);
    QFETCH(QString, message);
    QFETCH(bool, panel);

    // The desktop's opener and connections editor, both working.
    TFakePrograms programs;
    QVERIFY(programs.Add(u"xdg-open"_s, 0));
    QVERIFY(programs.Add(u"nm-connection-editor"_s, 0));
    TModalCatcher modals;
    TNodeRef item = Node(node);
    QVERIFY(item);
    Tree()->setCurrentItem(item);
    // A double click on the node and the Settings picture run the same command.
    // (The click before makes the press a view sees ahead of its double click.)
    const QPoint centre = Tree()->visualItemRect(item).center();
    QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(Tree()->viewport(), Qt::LeftButton, {}, centre);
    ClickButton(u"tbConfig"_s);

    const QStringList expectedUrls = url.isEmpty() ? QStringList() : QStringList({url, url});
    const QStringList expectedPanels = panel ? QStringList({QString(), QString()}) : QStringList();
    const QStringList expectedMessages =
        message.isEmpty() ? QStringList() : QStringList({message, message});
    QTRY_COMPARE(programs.Runs(u"xdg-open"_s), expectedUrls);
    QTRY_COMPARE(programs.Runs(u"nm-connection-editor"_s), expectedPanels);
    // Both opened without a word: the programs ended well.
    QTest::qWait(200);
    QCOMPARE(modals.Texts, expectedMessages);
}

void TestMainWindow::openingFailsVisibly_data() {
    QTest::addColumn<QString>("node");    // selected before the gear is clicked; empty: a report
    QTest::addColumn<QString>("opener");  // installed but failing (exit 3), or none installed
    QTest::addColumn<QString>("message"); // %1: the report's path

    const QString page =
        u"The system could not open the module's page in a web browser. Its address:\n"_s;
    const QString settings = u"No editor of network connections could be started. Tried:\n"
                             u"nm-connection-editor\ngnome-control-center network\n"
                             u"systemsettings kcm_networkmanagement"_s;
    const QString report =
        u"The system could not open the report in a web browser. It is saved as:\n%1"_s;
    QTest::newRow("module page, no opener")
        << ModuleRecognised << QString() << page + u"http://10.77.9.20"_s;
    QTest::newRow("module page, opener fails")
        << ModuleRecognised << u"xdg-open"_s << page + u"http://10.77.9.20"_s;
    QTest::newRow("Digi login page, opener fails")
        << DigiModule << u"xdg-open"_s << page + u"http://10.77.9.40/login.htm"_s;
    QTest::newRow("network settings, no editor") << Connection << QString() << settings;
    QTest::newRow("network settings, editor fails")
        << Connection << u"nm-connection-editor"_s << settings;
    QTest::newRow("saved report, no opener") << QString() << QString() << report;
    QTest::newRow("saved report, opener fails") << QString() << u"xdg-open"_s << report;
}

// No browser or no connection editor on this system, or one that fails as
// xdg-open does on a desktop without a browser (exit status 3): a message says
// so, with what could not be opened selectable to copy.
void TestMainWindow::openingFailsVisibly() {
    QFETCH(QString, node);
    QFETCH(QString, opener);
    QFETCH(QString, message);

    TFakePrograms programs;
    if (!opener.isEmpty())
        QVERIFY(programs.Add(opener, 3));
    const QByteArray browser = qgetenv("BROWSER");
    qunsetenv("BROWSER");
    qunsetenv("DEFAULT_BROWSER");

    TModalCatcher modals;
    QTemporaryDir folder;
    if (node.isEmpty()) {
        const QString report = folder.filePath(u"report <1>.html"_s);
        QVERIFY(FWindow->SaveReport(report).isEmpty());
        FWindow->OpenReport(report);
        message = message.arg(report);
    } else {
        Tree()->setCurrentItem(Node(node));
        ClickButton(u"tbConfig"_s);
    }
    QTRY_COMPARE(modals.Texts, QStringList{message});
    if (!browser.isEmpty())
        qputenv("BROWSER", browser);
    if (!opener.isEmpty())
        QCOMPARE(programs.Runs(opener).size(), 1);
    QCOMPARE(modals.Selectable, QList<bool>{true});
}

void TestMainWindow::aboutShowsTitleAndVersion() {
    QString title;
    QString version;
    QTimer::singleShot(50, this, [&] {
        if (auto* about = qobject_cast<TFAbout*>(QApplication::activeModalWidget())) {
            title = about->findChild<QLabel*>(u"lnAppNAme"_s)->text();
            version = about->findChild<QLabel*>(u"lbAppVersion"_s)->text();
            about->done(0);
        }
    });
    ClickButton(u"tbAbout"_s);
    QCOMPARE(title, u"QEL Trovix"_s);
    QCOMPARE(
        version,
        u"%1.%2%3"_s.arg(TROVIX_VERSION_MAJOR).arg(TROVIX_VERSION_MINOR).arg(TROVIX_VERSION_PATCH));
}

// Each command from its shortcut, with nothing but the keyboard.
void TestMainWindow::everyCommandAtTheKeyboard() {
    FWindow->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(FWindow.get()));
    QTRY_VERIFY_WITH_TIMEOUT(Idle(), 10000);
    FWindow->findChild<QAction*>(u"acEN"_s)->trigger();
    TFakePrograms programs;
    QVERIFY(programs.Add(u"xdg-open"_s, 0));
    TModalCatcher modals;
    QWidget* tree = Tree().View();
    tree->setFocus();
    Tree()->setCurrentItem(Node(ModuleRecognised));

    // Enter and Ctrl+O open the module's page.
    QTest::keyClick(tree, Qt::Key_Return);
    QTest::keyClick(tree, Qt::Key_O, Qt::ControlModifier);
    const QString page = u"http://"_s + ModuleRecognised;
    QTRY_COMPARE(programs.Runs(u"xdg-open"_s), QStringList({page, page}));

    // Ctrl+C: the module's address in the tree, or the value of the row in the
    // list; Ctrl+Shift+C the whole line.
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(tree, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), ModuleRecognised);
    QTest::keyClick(tree, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), Node(ModuleRecognised)->text(0));
    List()->setFocus();
    QTreeWidgetItem* firstRow = List()->topLevelItem(0)->child(0);
    List()->setCurrentItem(firstRow);
    QTest::keyClick(List(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), firstRow->text(1));
    QTest::keyClick(List(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), firstRow->text(0) + u": "_s + firstRow->text(1));
    tree->setFocus();

    // The dialogs of F1, F2, Ctrl+Shift+F and Ctrl+S, each closed by the catcher;
    // the window is active again after each.
    const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        FWindow->activateWindow();
        QTRY_VERIFY(QApplication::activeWindow() == FWindow.get());
        tree->setFocus();
        QTest::keyClick(tree, key, modifiers);
    };
    press(Qt::Key_F1);
    press(Qt::Key_F2);
    press(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    press(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(modals.Classes,
             (QStringList{u"TFAbout"_s, u"TFNote"_s, u"TFAddresses"_s, u"QFileDialog"_s}));

    // Ctrl+L switches the language, and back.
    press(Qt::Key_L, Qt::ControlModifier);
    QCOMPARE(DM->Config.LanguageID, LangPolish);
    QVERIFY(Node(sUnrecognizedDevices.Text()));
    press(Qt::Key_L, Qt::ControlModifier);
    QCOMPARE(DM->Config.LanguageID, LangEnglish);
    QCOMPARE(Tree()->currentItem(), Node(ModuleRecognised));

    // Shift+F10 and the Menu key: the context menu of the focused view, with
    // the commands that apply.
    for (const QKeyCombination keys :
         {QKeyCombination(Qt::ShiftModifier, Qt::Key_F10), QKeyCombination(Qt::Key_Menu)}) {
        press(keys.key(), keys.keyboardModifiers());
        QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()));
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QStringList texts;
        for (const QAction* action : menu->actions())
            texts.append(action->text());
        QVERIFY2(texts.contains(sEditNote.Text()), qPrintable(texts.join(u'|')));
        QVERIFY(texts.contains(sSaveReport.Text()));
        menu->close();
        QTRY_VERIFY(!QApplication::activePopupWidget());
    }
    QCOMPARE(modals.Classes.size(), 4);

    // F5 searches; the window does not clear the tree when the search starts
    // (connected after the window, this sees the tree as the window left it).
    QSignalSpy starting(&FWindow->Run(), &TDiscoveryRun::SearchStarting);
    QStringList treeAtStart;
    connect(
        &FWindow->Run(), &TDiscoveryRun::SearchStarting, this,
        [&] { treeAtStart = TreeOutline(Tree()); }, Qt::SingleShotConnection);
    const QStringList treeBefore = TreeOutline(Tree());
    press(Qt::Key_F5);
    QCOMPARE(starting.size(), 1);
    QCOMPARE(treeAtStart, treeBefore);
    QTRY_VERIFY_WITH_TIMEOUT(Idle(), 10000);
    QCOMPARE(Tree()->currentItem(), Node(ModuleRecognised));
}

// Tab goes through the icon bar's pictures, the tree, the property list and the
// buttons at the bottom; Enter presses a bottom button as Space does.
void TestMainWindow::tabReachesIconsViewsAndButtons() {
    FWindow->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(FWindow.get()));
    QTRY_VERIFY_WITH_TIMEOUT(Idle(), 10000);
    FWindow->findChild<QWidget*>(u"tbFind"_s)->setFocus();
    QStringList visited;
    for (int i = 0; i < 16; ++i) {
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus);
        visited.append(focus->objectName());
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    for (const QString& name :
         {u"tbFind"_s, u"tbConfig"_s, u"tbAbout"_s, u"tbPL"_s, u"tbEN"_s, u"edFilter"_s,
          u"tvDevices"_s, u"lvValues"_s, u"btSearchAddresses"_s, u"btSaveReport"_s})
        QVERIFY2(visited.contains(name), qPrintable(visited.join(u' ')));

    TModalCatcher modals;
    auto* button = FWindow->findChild<QToolButton*>(u"btSearchAddresses"_s);
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Return);
    auto* about = FWindow->findChild<QWidget*>(u"tbAbout"_s);
    about->setFocus();
    QTest::keyClick(about, Qt::Key_Space);
    QCOMPARE(modals.Classes, (QStringList{u"TFAddresses"_s, u"TFAbout"_s}));
}

void TestMainWindow::saveDialogOpensInTheLastReportFolder() {
    QTRY_VERIFY_WITH_TIMEOUT(Idle(), 10000);
    QTemporaryDir folder;
    QVERIFY(FWindow->SaveReport(folder.filePath(u"site.csv"_s)).isEmpty());
    QCOMPARE(DM->Config.ReportFolder, QDir(folder.path()).absolutePath());

    QString opened;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            opened = dialog->directory().absolutePath();
            dialog->reject();
        }
    });
    poll.start(20);
    FWindow->acSaveReportExecute();
    QCOMPARE(opened, QDir(folder.path()).absolutePath());
}

// A folder the system refuses to write to (even root may not create files in
// /sys): the reason in the window's language, the system's words after it.
void TestMainWindow::reportNotSavedSaysWhyInTheLanguage() {
    const QString path = u"/sys/trovix-report.csv"_s;
    FWindow->findChild<QAction*>(u"acPL"_s)->trigger();
    const QString error = FWindow->SaveReport(path);
    const QStringList reasons{sFaultPermissionDenied.Text(), sFaultReadOnly.Text()};
    FWindow->findChild<QAction*>(u"acEN"_s)->trigger();
    const QString sentence = u"Nie udało się zapisać raportu do "_s + path + u": "_s;
    QVERIFY2(error.startsWith(sentence), qPrintable(error));
    const QString reason = error.mid(sentence.size());
    QVERIFY2(reason.startsWith(reasons[0] + u" ("_s) || reason.startsWith(reasons[1] + u" ("_s),
             qPrintable(error));
    QVERIFY2(reason.endsWith(u')'), qPrintable(error));
    QVERIFY(!QFile::exists(path));
}

void TestMainWindow::saveDialogSpeaksTheWindowsLanguage_data() {
    QTest::addColumn<bool>("polish");
    QTest::addColumn<QStringList>("texts"); // Look in, File name, Files of type, Save, Cancel, Name
    QTest::newRow("English") << false
                             << QStringList{u"Look in:"_s, u"File &name:"_s, u"Files of type:"_s,
                                            u"Save"_s,     u"Cancel"_s,      u"Name"_s};
    QTest::newRow("Polish") << true
                            << QStringList{u"Szukaj w:"_s, u"Nazwa &pliku:"_s, u"Pliki rodzaju:"_s,
                                           u"Zachowaj"_s,  u"Anuluj"_s,        u"Nazwa"_s};
}

// The system here speaks English: in Polish the window shows Qt's own dialog,
// whose words, Qt's buttons included, follow the window's language.
void TestMainWindow::saveDialogSpeaksTheWindowsLanguage() {
    QFETCH(bool, polish);
    QFETCH(QStringList, texts);
    QTRY_VERIFY_WITH_TIMEOUT(Idle(), 10000);
    FWindow->findChild<QAction*>(polish ? u"acPL"_s : u"acEN"_s)->trigger();

    QStringList seen;
    bool qtOwn = false;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        qtOwn = dialog->testOption(QFileDialog::DontUseNativeDialog);
        for (const QString& name : {u"lookInLabel"_s, u"fileNameLabel"_s, u"fileTypeLabel"_s}) {
            const auto* label = dialog->findChild<QLabel*>(name);
            seen.append(label ? label->text() : QString());
        }
        const auto* buttons = dialog->findChild<QDialogButtonBox*>(u"buttonBox"_s);
        for (const auto button : {QDialogButtonBox::Save, QDialogButtonBox::Cancel}) {
            const QPushButton* face = buttons ? buttons->button(button) : nullptr;
            // Qt gives the Save button a mnemonic only at times.
            seen.append(face ? face->text().remove(u'&') : QString());
        }
        const auto* list = dialog->findChild<QTreeView*>(u"treeView"_s);
        seen.append(list ? list->model()->headerData(0, Qt::Horizontal).toString() : QString());
        dialog->reject();
    });
    poll.start(20);
    FWindow->acSaveReportExecute();
    FWindow->findChild<QAction*>(u"acEN"_s)->trigger();
    QCOMPARE(seen, texts);
    QCOMPARE(qtOwn, polish);
}

// Enter adds a line to the list; Ctrl+Enter takes it, as OK does.
void TestMainWindow::ctrlEnterSearchesFromTheAddressBox() {
    TFAddresses dialog(FWindow.get(), u"10.77.9.20"_s);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* box = dialog.findChild<QPlainTextEdit*>(u"edAddresses"_s);
    box->setFocus();
    box->moveCursor(QTextCursor::End);
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClicks(box, u"10.77.9.21"_s);
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.Text(), u"10.77.9.20\n10.77.9.21"_s);
    QTest::keyClick(box, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.Spec().Addresses.size(), 2);
}

void TestMainWindow::accessibleNamesInBothLanguages() {
    const auto name = [](QWidget* widget) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
        return face ? face->text(QAccessible::Name) : QString();
    };
    for (const bool polish : {true, false}) {
        (polish ? FWindow->findChild<QAction*>(u"acPL"_s) : FWindow->findChild<QAction*>(u"acEN"_s))
            ->trigger();
        QCOMPARE(name(Tree().View()), sDeviceTreeName.Text());
        QCOMPARE(name(List()), sPropertyListName.Text());
        QCOMPARE(name(FWindow->findChild<QWidget*>(u"tvModules"_s)), sModuleTableName.Text());
        QCOMPARE(name(FWindow->findChild<QWidget*>(u"edFilter"_s)), sFilterName.Text());
        const QList<std::pair<QString, const TTextSlot*>> pictures = {
            {u"tbFind"_s, &sFindDevices},
            {u"tbConfig"_s, &sOpenConfig},
            {u"tbAbout"_s, &sAboutHint},
            {u"tbPL"_s, &sLanguagePolish},
            {u"tbEN"_s, &sLanguageEnglish}};
        for (const auto& [object, text] : pictures)
            QCOMPARE(name(FWindow->findChild<QWidget*>(object)), text->Text());
        for (const QString& object : {u"btSearchAddresses"_s, u"btSaveReport"_s})
            QVERIFY(!name(FWindow->findChild<QWidget*>(object)).isEmpty());
    }
    QCOMPARE(name(Tree().View()), u"Connections and modules"_s);
    QCOMPARE(name(FWindow->findChild<QWidget*>(u"tvModules"_s)), u"Modules"_s);
}

// At 640x480 the property list keeps room for its values: no scroll bar hides them.
void TestMainWindow::narrowWindowKeepsValuesReadable() {
    const QSize before = FWindow->size();
    FWindow->resize(640, 480);
    QTRY_COMPARE(FWindow->size(), QSize(640, 480));
    Tree()->setCurrentItem(Node(ModuleRecognised));
    QVERIFY(List()->topLevelItemCount() > 0);
    QApplication::processEvents();
    const int view = List()->viewport()->width();
    QVERIFY2(List()->header()->sectionSize(1) * 10 >= view * 4,
             qPrintable(u"%1 of %2"_s.arg(List()->header()->sectionSize(1)).arg(view)));
    QVERIFY(!List()->horizontalScrollBar()->isVisible());
    QVERIFY(Tree().View()->width() < FWindow->width() * 6 / 10);
    FWindow->resize(before);
}

// Kept as soon as they change: a logout ends the program without closing the
// window (tst_windowsettings ends a real one so). And kept at the close too.
namespace {

// The table as a screen reader reads it: per row, the cells of columns. A
// reader is told of every change of the rows through the platform's bridge,
// which the offscreen platform has none of: the table's interface is made
// anew, so that no cell of rows gone is read.
QStringList AccessibleRows(QWidget* table, const QList<TModuleColumn>& columns) {
    QAccessible::deleteAccessibleInterface(
        QAccessible::uniqueId(QAccessible::queryAccessibleInterface(table)));
    QAccessibleTableInterface* cells =
        QAccessible::queryAccessibleInterface(table)->tableInterface();
    QStringList rows;
    for (int row = 0; cells && row < cells->rowCount(); ++row) {
        QStringList texts;
        for (const TModuleColumn column : columns)
            texts.append(cells->cellAt(row, int(column))->text(QAccessible::Name));
        rows.append(texts.join(u'|'));
    }
    return rows;
}

// The row of the table's view that shows the module at ip, or an invalid index.
QModelIndex TableRow(const QTableView* table, const QString& ip) {
    const QAbstractItemModel* model = table->model();
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->index(row, int(TModuleColumn::IP)).data().toString() == ip)
            return model->index(row, int(TModuleColumn::IP));
    return {};
}

} // namespace

// The table at the keyboard: Ctrl+T shows it with the keyboard in it, every
// module once by address as numbers, the silent controllers' status in words;
// the selection is the tree's and the property list's, and the commands work
// from it; Ctrl+F filters both views, Escape clears the filter.
void TestMainWindow::tableFilterAndSharedSelection() {
    FWindow->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(FWindow.get()));
    QTRY_VERIFY_WITH_TIMEOUT(Idle(), 10000);
    FWindow->findChild<QAction*>(u"acEN"_s)->trigger();
    QWidget* tree = Tree().View();
    auto* table = FWindow->findChild<QTableView*>(u"tvModules"_s);
    auto* filter = FWindow->findChild<QLineEdit*>(u"edFilter"_s);
    QVERIFY(table && filter && !table->isVisible());
    tree->setFocus();
    Tree()->setCurrentItem(Node(ModuleRecognised));

    QTest::keyClick(tree, Qt::Key_T, Qt::ControlModifier);
    QVERIFY(table->isVisible());
    QCOMPARE(QApplication::focusWidget(), table);
    QCOMPARE(QAccessible::queryAccessibleInterface(table)->text(QAccessible::Name), u"Modules"_s);
    const QList<TModuleColumn> read = {TModuleColumn::IP, TModuleColumn::Protocol,
                                       TModuleColumn::Status};
    const QStringList all = {u"10.77.9.9|QEL|identified"_s,       u"10.77.9.10|QEL|identified"_s,
                             u"10.77.9.20|QEL|identified"_s,      u"10.77.9.21|QEL|no answer"_s,
                             u"10.77.9.30|Lantronix|no answer"_s, u"10.77.9.40|ADDP|no answer"_s};
    QCOMPARE(AccessibleRows(table, read), all);
    QCOMPARE(FWindow->SummaryLine(), u"6 modules: 3 identified, 3 no answer"_s);
    // The tree's module is the table's current row, and the reader's focus.
    QCOMPARE(table->currentIndex().siblingAtColumn(0).data().toString(), ModuleRecognised);
    QCOMPARE(AccessibleFocus(FWindow.get()).Widget, u"tvModules"_s);
    // Home and End go to the first and the last row, and the tree along,
    // without scrolling the view sideways.
    QTest::keyClick(table, Qt::Key_End);
    QCOMPARE(table->currentIndex().siblingAtColumn(0).data().toString(), DigiModule);
    QCOMPARE(Tree()->currentItem(), Node(DigiModule));
    QCOMPARE(table->horizontalScrollBar()->value(), 0);
    QTest::keyClick(table, Qt::Key_Home);
    QCOMPARE(table->currentIndex().siblingAtColumn(0).data().toString(), ModuleLow);
    QCOMPARE(Tree()->currentItem(), Node(ModuleLow));

    // A row selected in the table is the tree's node and the property list's.
    table->setCurrentIndex(TableRow(table, LantronixModule));
    QCOMPARE(Tree()->currentItem(), Node(LantronixModule));
    QVERIFY(PropertyOutline(List()).contains(u"Controller: no answer"_s));
    Tree()->setCurrentItem(Node(ModuleRecognised));
    QCOMPARE(table->currentIndex().siblingAtColumn(0).data().toString(), ModuleRecognised);

    // The commands from the table: the address, the whole row, the page, the
    // note, the context menu.
    TFakePrograms programs;
    QVERIFY(programs.Add(u"xdg-open"_s, 0));
    TModalCatcher modals;
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), ModuleRecognised);
    QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    const QStringList cells = QGuiApplication::clipboard()->text().split(u'\t');
    QCOMPARE(cells.size(), ModuleColumnCount);
    QCOMPARE(cells.value(int(TModuleColumn::IP)), ModuleRecognised);
    QCOMPARE(cells.value(int(TModuleColumn::Status)), u"identified"_s);
    QTest::keyClick(table, Qt::Key_Return);
    QTRY_COMPARE(programs.Runs(u"xdg-open"_s), QStringList{u"http://"_s + ModuleRecognised});
    QTest::keyClick(table, Qt::Key_F2);
    QCOMPARE(modals.Classes, QStringList{u"TFNote"_s});
    FWindow->activateWindow();
    QTRY_COMPARE(QApplication::focusWidget(), table);
    QTest::keyClick(table, Qt::Key_F10, Qt::ShiftModifier);
    QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts.append(action->text());
    QVERIFY2(texts.contains(sEditNote.Text()) && texts.contains(sSaveReport.Text()),
             qPrintable(texts.join(u'|')));
    menu->close();
    QTRY_VERIFY(!QApplication::activePopupWidget());
    FWindow->activateWindow();
    QTRY_COMPARE(QApplication::focusWidget(), table);

    // A search keeps the keyboard and the row in the table.
    QTest::keyClick(table, Qt::Key_F5);
    QVERIFY(FWindow->Run().Busy());
    QCOMPARE(QApplication::focusWidget(), table);
    QTRY_VERIFY_WITH_TIMEOUT(Idle(), 10000);
    QCOMPARE(QApplication::focusWidget(), table);
    QCOMPARE(table->currentIndex().siblingAtColumn(0).data().toString(), ModuleRecognised);

    // Ctrl+F: a part of a MAC, with or without its separators, leaves its
    // module alone in both views; Escape brings the rest back, a second one
    // the keyboard to the view.
    QTest::keyClick(table, Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), filter);
    QCOMPARE(QAccessible::queryAccessibleInterface(filter)->text(QAccessible::Name), u"Filter"_s);
    const QStringList treeBefore = TreeOutline(Tree());
    const QStringList lantronixTree = {Connection, u"  "_s + Adapter, u"    Unrecognized devices"_s,
                                       u"      10.77.9.30 ("_s + DM->LantronixProductName(u"X5"_s) +
                                           u")"_s};
    for (const QString& typed : {u"00:20:4A:01"_s, u"00204a01"_s}) {
        filter->clear();
        QTest::keyClicks(filter, typed);
        QCOMPARE(AccessibleRows(table, read), QStringList{u"10.77.9.30|Lantronix|no answer"_s});
        QCOMPARE(TreeOutline(Tree()), lantronixTree);
    }
    // The module selected before is hidden, not forgotten.
    QVERIFY(!table->currentIndex().isValid());
    QTest::keyClick(filter, Qt::Key_Escape);
    QCOMPARE(filter->text(), QString());
    QCOMPARE(AccessibleRows(table, read), all);
    QCOMPARE(TreeOutline(Tree()), treeBefore);
    QCOMPARE(Tree()->currentItem(), Node(ModuleRecognised));
    QCOMPARE(QApplication::focusWidget(), filter);
    QTest::keyClick(filter, Qt::Key_Escape);
    QCOMPARE(QApplication::focusWidget(), table);

    // In Polish: the tabs, the headers, the statuses and the line.
    FWindow->findChild<QAction*>(u"acPL"_s)->trigger();
    auto* tabs = FWindow->findChild<QTabWidget*>(u"tcViews"_s);
    QCOMPARE(tabs->tabText(0), u"Drzewo"_s);
    QCOMPARE(tabs->tabText(1), u"Tabela"_s);
    QCOMPARE(table->model()->headerData(int(TModuleColumn::Status), Qt::Horizontal).toString(),
             u"Stan"_s);
    QCOMPARE(TableRow(table, LantronixModule).siblingAtColumn(int(TModuleColumn::Status)).data(),
             QVariant(u"brak odpowiedzi"_s));
    QCOMPARE(FWindow->SummaryLine(), u"6 modułów: 3 zidentyfikowane, 3 bez odpowiedzi"_s);
    FWindow->findChild<QAction*>(u"acEN"_s)->trigger();

    // Ctrl+T back to the tree, on the same module.
    QTest::keyClick(table, Qt::Key_T, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), tree);
    QCOMPARE(Tree()->currentItem(), Node(ModuleRecognised));
}

void TestMainWindow::settingsAreSavedWhenTheyChange() {
    const auto storedLanguage = [] { return TAppConfig(TConfigPersistence::LoadOnly).LanguageID; };
    FWindow->acPLExecute();
    QCOMPARE(storedLanguage(), LangPolish);
    FWindow->acENExecute();
    QCOMPARE(storedLanguage(), LangEnglish);
    QTemporaryDir folder;
    QVERIFY(FWindow->SaveReport(folder.filePath(u"site.json"_s)).isEmpty());
    QCOMPARE(TAppConfig(TConfigPersistence::LoadOnly).ReportFolder,
             QDir(folder.path()).absolutePath());

    // The table's columns and sort, as soon as the user is done with them.
    QHeaderView* header = FWindow->findChild<QTableView*>(u"tvModules"_s)->horizontalHeader();
    header->setSortIndicator(int(TModuleColumn::MAC), Qt::DescendingOrder);
    header->moveSection(header->visualIndex(int(TModuleColumn::Note)), 0);
    header->resizeSection(int(TModuleColumn::IP), 150);
    QTRY_COMPARE(TAppConfig(TConfigPersistence::LoadOnly).TableSortColumn, u"mac"_s);
    const TAppConfig stored(TConfigPersistence::LoadOnly);
    QVERIFY(stored.TableSortDescending);
    QCOMPARE(stored.TableColumns.size(), ModuleColumnCount);
    QVERIFY2(stored.TableColumns.first().startsWith(u"note:"_s),
             qPrintable(stored.TableColumns.join(u' ')));
    QVERIFY2(stored.TableColumns.contains(u"ip:150"_s), qPrintable(stored.TableColumns.join(u' ')));

    FWindow->acPLExecute();
    FWindow.reset();
    DM = nullptr;
    FDM.reset();
    QCOMPARE(storedLanguage(), LangPolish);
}

// The settings of a first run and an English system, set before Qt reads them.
int main(int argc, char* argv[]) {
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(u"config"_s)));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home.path()));
    qputenv("LC_ALL", "en_US.UTF-8");
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(u"QEL Trovix"_s);
    TestMainWindow test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindow.moc"
