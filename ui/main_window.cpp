#include "main_window.h"

#include "artwork.h"
#include "catalogue.h"
#include "device_tree.h"
#include "device_tree_model.h"
#include "device_tree_view.h"
#include "main_toolbar.h"
#include "message_boxes.h"
#include "module_table.h"
#include "module_table_model.h"
#include "module_table_view.h"
#include "network_settings_dialog.h"
#include "outcome_texts.h"
#include "property_view.h"
#include "reach_panel.h"
#include "search_presentation.h"
#include "texts.h"
#include "user_rights.h"

#include <QAbstractProxyModel>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaObject>
#include <QScopedValueRollback>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Window geometry and look.
constexpr int ClientWidth = 734;
constexpr int ClientHeight = 535;
// A new window takes this part of the screen, and at least the smallest size
// that shows a site's tree and its property list side by side, where the
// screen has room for it.
constexpr double ScreenShare = 2.0 / 3.0;
const QSize SmallestOpeningSize(1000, 700);
constexpr int TreeWidth = 366;
constexpr int TreeIndent = 19;
constexpr int CheckBoxHeight = 17;
constexpr int CheckBoxMargin = 4;
const QString WindowFontFamily = u"Tahoma"_s;
constexpr int WindowFontPoints = 8;
const QColor SplitterColor(0x48, 0x48, 0x48);
const QColor CheckBoxColor(0x00, 0x80, 0x80); // teal
// The table's columns are kept this long after the last change to them.
constexpr int ColumnsSaveDelayMs = 400;
// The widest a column is taken back from the settings: a wider one is a
// broken value, and would hide the others.
constexpr int MaxColumnWidth = 2000;
constexpr int MinColumnWidth = 24;

// What a column is wide enough for at first: its header, or the text that
// stands for its values, with room for the sort mark (and the IP's picture).
QString ColumnSample(TModuleColumn column) {
    switch (column) {
    case TModuleColumn::IP:
        return u"255.255.255.255____"_s;
    case TModuleColumn::MAC:
        return u"00:00:00:00:00:00__"_s;
    case TModuleColumn::Protocol:
        return u"QEL, Lantronix"_s;
    case TModuleColumn::Module:
    case TModuleColumn::Controller:
        return u"XPort - 03/04 ____"_s;
    case TModuleColumn::ControllerFirmware:
        return u"Firmware sterownika"_s;
    case TModuleColumn::Status:
        return u"no answer, address conflict"_s;
    case TModuleColumn::Connection:
        return u"Ethernet connection"_s;
    case TModuleColumn::Note:
        return u"____"_s;
    }
    return {};
}

} // namespace

TfMain::TfMain(QWidget* owner) : QMainWindow(owner) {
    setObjectName(u"TfMain"_s);
    setWindowTitle(QGuiApplication::applicationDisplayName());
    setWindowIcon(ArtworkIcon(Artwork::AppIcon));
    setFont(QFont(WindowFontFamily, WindowFontPoints));
    EnableMessageBoxCopy();

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    CreateActions();
    // Made in Tab order: the icon bar, the tree, the property list, the bottom row.
    QWidget* bar = CreateIconBar(central);
    auto* panel = new QWidget(central);
    layout->addWidget(bar);
    layout->addWidget(panel, 1);
    setCentralWidget(central);
    CreateViews(panel);
    // Permanent: the status bar's own messages never hide the addresses held.
    FReachPanel = new TReachPanel(this);
    statusBar()->addPermanentWidget(FReachPanel);
    connect(FReachPanel, &TReachPanel::Reached, this, &TfMain::OnModuleReached);
    connect(FReachPanel, &TReachPanel::HoldingChanged, this, &TfMain::UpdateCommands);
    connect(FReachPanel, &TReachPanel::Released, this, [this](const TReachTarget& target) {
        FRun.SetReachedFrom(target.LocalIP, target.Module, {});
    });

    PlaceWindow();
    // The keyboard starts in the tree, not on the first button of the toolbar
    // (which the start-up search turns off at once).
    tvDevices->setFocus();
    FColumnsTimer.setSingleShot(true);
    FColumnsTimer.setInterval(ColumnsSaveDelayMs);
    connect(&FColumnsTimer, &QTimer::timeout, this, [this] {
        RememberTableColumns();
        DM->Config.Save();
    });

    connect(&FRun, &TDiscoveryRun::SearchStarting, this, &TfMain::OnSearchStarting);
    connect(&FRun, &TDiscoveryRun::BusyChanged, this, &TfMain::OnBusyChanged);
    connect(&FRun, &TDiscoveryRun::DevicesChanged, this, &TfMain::OnDevicesChanged);
    connect(&FRun, &TDiscoveryRun::ModulesFound, this, &TfMain::OnDevicesChanged);
    connect(&FRun, &TDiscoveryRun::SearchFinished, this, &TfMain::OnSearchFinished);
    connect(&FRun, &TDiscoveryRun::PortUnusable, this, &TfMain::OnPortUnusable);
    connect(&FRun, &TDiscoveryRun::Problem, this, &TfMain::OnSearchProblem);
    FRebuildTimer.setSingleShot(true);
    FRebuildTimer.setInterval(RebuildIntervalMs);
    connect(&FRebuildTimer, &QTimer::timeout, this, &TfMain::RebuildTimerTimer);

    LoadLanguage(ChooseFirstLanguage(DM->Config.LanguageID, SystemLanguageID()));

    FNotAdmin = !UserMaySearch();
    // The first search starts before the window shows: the requests go out
    // now, everything after happens in the application's event loop.
    if (!FNotAdmin)
        acFindExecute();
}

// The run member goes first among the members, so it goes last: it ends the
// engine thread and only then releases its lists.
TfMain::~TfMain() {
    RememberGeometry();
    if (FColumnsTimer.isActive())
        RememberTableColumns();
}

QRect OpeningGeometry(const QRect& saved, const QList<QRect>& screens, const QRect& primary) {
    for (const QRect& room : screens) {
        if (!saved.isValid() || !room.contains(saved.center()))
            continue;
        // Wholly on that screen, so that its edges and title bar can be reached
        // even when the screen is smaller than when the window was closed.
        QRect place(saved.topLeft(), saved.size().boundedTo(room.size()));
        place.moveLeft(std::clamp(place.left(), room.left(), room.right() + 1 - place.width()));
        place.moveTop(std::clamp(place.top(), room.top(), room.bottom() + 1 - place.height()));
        return place;
    }
    const QSize size =
        (primary.size() * ScreenShare).expandedTo(SmallestOpeningSize).boundedTo(primary.size());
    QRect place(QPoint(), size);
    place.moveCenter(primary.center());
    return place;
}

void TfMain::PlaceWindow() {
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.append(screen->availableGeometry());
    const QScreen* primary = QGuiApplication::primaryScreen();
    const QRect saved = DM ? DM->Config.WindowGeometry : QRect();
    const QRect place = OpeningGeometry(saved, screens,
                                        primary ? primary->availableGeometry()
                                                : QRect(0, 0, ClientWidth, ClientHeight));
    setGeometry(place);
    // Maximized on whichever screen it opens.
    if (DM && DM->Config.WindowMaximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void TfMain::RememberGeometry() {
    if (!FShown || !DM)
        return;
    DM->Config.WindowGeometry = normalGeometry();
    DM->Config.WindowMaximized = isMaximized();
}

void TfMain::closeEvent(QCloseEvent* event) {
    RememberGeometry();
    QMainWindow::closeEvent(event);
}

const TTVItemsHolder* TfMain::HolderOf(const QModelIndex& node) {
    QModelIndex index = node;
    while (const auto* proxy = qobject_cast<const QAbstractProxyModel*>(index.model()))
        index = proxy->mapToSource(index);
    const auto* model = qobject_cast<const TDeviceTreeModel*>(index.model());
    return model ? model->HolderOf(index) : nullptr;
}

QModelIndex TfMain::CurrentNode() const {
    return FTreeFilter->mapToSource(tvDevices->currentIndex());
}

const TTVItemsHolder* TfMain::CurrentHolder() const {
    return FTreeModel->HolderOf(CurrentNode());
}

QWidget* TfMain::CurrentView() const {
    return tcViews->currentWidget() == tvModules ? static_cast<QWidget*>(tvModules) : tvDevices;
}

QString TfMain::SummaryLine() const {
    return lbSummary->text();
}

void TfMain::CreateActions() {
    acFind = new QAction(this);
    acFind->setObjectName(u"acFind"_s);
    acFind->setShortcut(QKeySequence(Qt::Key_F5));
    acFind->setShortcutContext(Qt::WindowShortcut);
    connect(acFind, &QAction::triggered, this, &TfMain::acFindExecute);
    addAction(acFind);

    // Enter opens the page too, from the tree only (EnterPressed): elsewhere Enter
    // belongs to the focused button.
    acConfig = new QAction(this);
    acConfig->setObjectName(u"acConfig"_s);
    acConfig->setShortcut(QKeySequence(QKeySequence::Open));
    acConfig->setShortcutContext(Qt::WindowShortcut);
    connect(acConfig, &QAction::triggered, this, &TfMain::acConfigExecute);
    addAction(acConfig);

    FLanguageGroup = new QActionGroup(this);
    FLanguageGroup->setExclusive(true);
    acPL = new QAction(this);
    acPL->setObjectName(u"acPL"_s);
    acPL->setCheckable(true);
    acPL->setChecked(true);
    acPL->setActionGroup(FLanguageGroup);
    connect(acPL, &QAction::triggered, this, &TfMain::acPLExecute);
    acEN = new QAction(this);
    acEN->setObjectName(u"acEN"_s);
    acEN->setCheckable(true);
    acEN->setActionGroup(FLanguageGroup);
    connect(acEN, &QAction::triggered, this, &TfMain::acENExecute);

    acAbout = new QAction(this);
    acAbout->setObjectName(u"acAbout"_s);
    acAbout->setShortcut(QKeySequence(Qt::Key_F1));
    acAbout->setShortcutContext(Qt::WindowShortcut);
    connect(acAbout, &QAction::triggered, this, &TfMain::acAboutExecute);
    addAction(acAbout);

    acShowEmptyConnections = new QAction(this);
    acShowEmptyConnections->setObjectName(u"acShowEmptyConnections"_s);
    acShowEmptyConnections->setEnabled(false); // until the first search has ended

    const auto command = [this](QAction*& action, const QString& name, const QKeySequence& keys,
                                void (TfMain::*handler)()) {
        action = new QAction(this);
        action->setObjectName(name);
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, handler);
        addAction(action);
    };
    command(acSearchAddresses, u"acSearchAddresses"_s, QKeySequence(u"Ctrl+Shift+F"_s),
            &TfMain::acSearchAddressesExecute);
    command(acSaveReport, u"acSaveReport"_s, QKeySequence(QKeySequence::Save),
            &TfMain::acSaveReportExecute);
    command(acEditNote, u"acEditNote"_s, QKeySequence(Qt::Key_F2), &TfMain::acEditNoteExecute);
    command(acClearLost, u"acClearLost"_s, QKeySequence(), &TfMain::acClearLostExecute);
    command(acNetworkSettings, u"acNetworkSettings"_s, QKeySequence(),
            &TfMain::acNetworkSettingsExecute);
    command(acRestartModule, u"acRestartModule"_s, QKeySequence(), &TfMain::acRestartModuleExecute);
    command(acReach, u"acReach"_s, QKeySequence(), &TfMain::acReachExecute);
    command(acCopy, u"acCopy"_s, QKeySequence(QKeySequence::Copy), &TfMain::acCopyExecute);
    // Every copy key of the platform (Ctrl+Insert too), not only the first.
    acCopy->setShortcuts(QKeySequence::Copy);
    command(acCopyRow, u"acCopyRow"_s, QKeySequence(u"Ctrl+Shift+C"_s), &TfMain::acCopyRowExecute);
    command(acLanguage, u"acLanguage"_s, QKeySequence(u"Ctrl+L"_s), &TfMain::acLanguageExecute);
    command(acContextMenu, u"acContextMenu"_s, QKeySequence(u"Shift+F10"_s),
            &TfMain::acContextMenuExecute);
    acContextMenu->setShortcuts({QKeySequence(u"Shift+F10"_s), QKeySequence(Qt::Key_Menu)});
    command(acSwitchView, u"acSwitchView"_s, QKeySequence(u"Ctrl+T"_s),
            &TfMain::acSwitchViewExecute);
    command(acFilter, u"acFilter"_s, QKeySequence(QKeySequence::Find), &TfMain::acFilterExecute);
    command(acCompare, u"acCompare"_s, QKeySequence(u"Ctrl+Shift+O"_s), &TfMain::acCompareExecute);
    command(acStopComparing, u"acStopComparing"_s, QKeySequence(), &TfMain::acStopComparingExecute);
    acStopComparing->setEnabled(false);
    acNetworkSettings->setEnabled(false);
    acRestartModule->setEnabled(false);
    acReach->setEnabled(false);
    acSaveReport->setEnabled(false); // until the first search has ended
    acEditNote->setEnabled(false);
    acClearLost->setEnabled(false);
}

QWidget* TfMain::CreateIconBar(QWidget* parent) {
    const QSize iconSize(36, 37);
    const QSize flagSize(24, 37);
    // The hourglass is Find's picture while a search keeps it off.
    acFind->setIcon(
        TMainToolBar::PairIcon(Artwork::Find, Artwork::FindHover, iconSize, Artwork::Hourglass));
    acConfig->setIcon(TMainToolBar::PairIcon(Artwork::Settings, Artwork::SettingsHover, iconSize));
    acAbout->setIcon(TMainToolBar::PairIcon(Artwork::Info, Artwork::InfoHover, iconSize));
    acPL->setIcon(TMainToolBar::PairIcon(Artwork::FlagPL, Artwork::FlagPLHover, flagSize));
    acEN->setIcon(TMainToolBar::PairIcon(Artwork::FlagGB, Artwork::FlagGBHover, flagSize));
    FToolBar = new TMainToolBar(parent, acFind, acConfig, acAbout, acPL, acEN);
    return FToolBar;
}

void TfMain::CreateViews(QWidget* panel) {
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Splitter1 = new QSplitter(Qt::Horizontal, panel);
    Splitter1->setObjectName(u"Splitter1"_s);
    Splitter1->setChildrenCollapsible(false);
    Splitter1->setStyleSheet(
        u"QSplitter::handle { background-color: %1; }"_s.arg(SplitterColor.name()));

    // The filter above the two views, which it filters alike.
    auto* leftPane = new QWidget(Splitter1);
    auto* leftLayout = new QVBoxLayout(leftPane);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(2);
    edFilter = new QLineEdit(leftPane);
    edFilter->setObjectName(u"edFilter"_s);
    edFilter->setClearButtonEnabled(true);
    edFilter->installEventFilter(this);
    connect(edFilter, &QLineEdit::textChanged, this, &TfMain::SetFilter);
    tcViews = new QTabWidget(leftPane);
    tcViews->setObjectName(u"tcViews"_s);
    tcViews->setDocumentMode(true);
    leftLayout->addWidget(edFilter);
    leftLayout->addWidget(tcViews, 1);

    tvDevices = new TDeviceTreeView(tcViews);
    tvDevices->setObjectName(u"tvDevices"_s);
    QFont treeFont(WindowFontFamily, WindowFontPoints);
    treeFont.setBold(true);
    tvDevices->setFont(treeFont);
    tvDevices->setFrameShape(QFrame::NoFrame);
    tvDevices->setIndentation(TreeIndent);
    FTreeModel = new TDeviceTreeModel(tvDevices);
    FTreeModel->SetBaseFont(treeFont);
    FTreeFilter = new TDeviceTreeFilter(tvDevices);
    FTreeFilter->setSourceModel(FTreeModel);
    tvDevices->setModel(FTreeFilter);
    // Nodes never collapse: what a build adds, or the filter shows again,
    // shows expanded.
    connect(FTreeFilter, &QAbstractItemModel::rowsInserted, tvDevices,
            [this](const QModelIndex& parent, int first, int last) {
                tvDevices->expand(parent);
                for (int row = first; row <= last; ++row)
                    tvDevices->expandRecursively(FTreeFilter->index(row, 0, parent));
            });
    connect(tvDevices->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { tvDevicesChange(current); });
    connect(tvDevices, &TDeviceTreeView::EnterPressed, this, &TfMain::acConfigExecute);
    connect(tvDevices, &QAbstractItemView::doubleClicked, this, &TfMain::acConfigExecute);
    const QList<QAction*> viewActions = {
        acConfig,  acEditNote,  acNetworkSettings, acRestartModule, acReach,   acCopy,
        acCopyRow, acClearLost, acSearchAddresses, acSaveReport,    acCompare, acStopComparing};
    tvDevices->addActions(viewActions);

    tvModules = new TModuleTableView(tcViews);
    tvModules->setObjectName(u"tvModules"_s);
    tvModules->setFrameShape(QFrame::NoFrame);
    FTableModel = new TModuleTableModel(tvModules);
    FTableSort = new TModuleTableSort(tvModules);
    FTableSort->setSourceModel(FTableModel);
    tvModules->setModel(FTableSort);
    connect(tvModules->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { tvModulesChange(current); });
    connect(tvModules, &TModuleTableView::EnterPressed, this, &TfMain::acConfigExecute);
    connect(tvModules, &QAbstractItemView::doubleClicked, this, &TfMain::acConfigExecute);
    tvModules->addActions(viewActions);
    RestoreTableColumns();
    QHeaderView* header = tvModules->horizontalHeader();
    connect(header, &QHeaderView::sectionMoved, this, &TfMain::TableColumnsChanged);
    connect(header, &QHeaderView::sectionResized, this, &TfMain::TableColumnsChanged);
    connect(header, &QHeaderView::sortIndicatorChanged, this, &TfMain::TableColumnsChanged);

    tcViews->addTab(tvDevices, QString());
    tcViews->addTab(tvModules, QString());
    connect(tcViews, &QTabWidget::currentChanged, this, &TfMain::tcViewsChange);

    lvValues = new TPropertyView(Splitter1);
    lvValues->setObjectName(u"lvValues"_s);
    lvValues->setFrameShape(QFrame::NoFrame);
    connect(lvValues, &TPropertyView::NoteRowActivated, this, &TfMain::acEditNoteExecute);
    connect(lvValues, &TPropertyView::SettingsRowActivated, this, [this] {
        // A Digi module's "Subnet" row leads to its settings, any other's to a reach.
        const TTVItemsHolder* holder = CurrentHolder();
        if (holder && holder->IsDevice && ADDPConfigurable(*holder->Device))
            acNetworkSettingsExecute();
        else
            acReachExecute();
    });
    lvValues->addActions({acCopy, acCopyRow, acEditNote, acNetworkSettings, acReach});

    Splitter1->addWidget(leftPane);
    Splitter1->addWidget(lvValues);
    // A narrower window narrows both, so the values keep their room.
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({TreeWidth, ClientWidth - TreeWidth});

    cbShowEmptyConnections = new QCheckBox(panel);
    cbShowEmptyConnections->setObjectName(u"cbShowEmptyConnections"_s);
    cbShowEmptyConnections->setFixedHeight(CheckBoxHeight);
    QFont checkFont = cbShowEmptyConnections->font();
    checkFont.setBold(true);
    cbShowEmptyConnections->setFont(checkFont);
    QPalette checkPalette = cbShowEmptyConnections->palette();
    checkPalette.setColor(QPalette::WindowText, CheckBoxColor);
    cbShowEmptyConnections->setPalette(checkPalette);
    cbShowEmptyConnections->setEnabled(acShowEmptyConnections->isEnabled());
    // The check box is the action's face: it follows the action's enabled state,
    // and a click (its state already changed) runs the action's handler.
    connect(acShowEmptyConnections, &QAction::enabledChanged, cbShowEmptyConnections,
            &QCheckBox::setEnabled);
    connect(cbShowEmptyConnections, &QCheckBox::clicked, this,
            &TfMain::acShowEmptyConnectionsExecute);

    // The commands after a search, beside the check box: visible, not hidden
    // in a menu, with their shortcuts in their tips.
    const auto button = [panel](QToolButton*& face, QAction* action, const QString& name) {
        face = new QToolButton(panel);
        face->setObjectName(name);
        face->setDefaultAction(action);
        face->setToolButtonStyle(Qt::ToolButtonTextOnly);
        face->setAutoRaise(true);
    };
    button(btSearchAddresses, acSearchAddresses, u"btSearchAddresses"_s);
    button(btSaveReport, acSaveReport, u"btSaveReport"_s);
    button(btCompare, acCompare, u"btCompare"_s);
    // Enter presses them as Space does.
    btSearchAddresses->installEventFilter(this);
    btSaveReport->installEventFilter(this);
    btCompare->installEventFilter(this);

    layout->addWidget(Splitter1, 1);
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(CheckBoxMargin, 0, CheckBoxMargin, 0);
    bottom->addWidget(cbShowEmptyConnections);
    bottom->addStretch(1);
    bottom->addWidget(btSearchAddresses);
    bottom->addWidget(btSaveReport);
    bottom->addWidget(btCompare);
    layout->addLayout(bottom);

    // In the status bar as a widget of its own, not as its message: other
    // items may join it, and a message would hide them.
    lbSummary = new QLabel(this);
    lbSummary->setObjectName(u"lbSummary"_s);
    lbSummary->setTextFormat(Qt::PlainText);
    statusBar()->setSizeGripEnabled(false);
    statusBar()->addWidget(lbSummary, 1);
}

bool TfMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edFilter && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Escape clears the filter, and a second one goes back to the view.
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            if (edFilter->text().isEmpty())
                CurrentView()->setFocus(Qt::ShortcutFocusReason);
            else
                edFilter->clear();
            return true;
        }
        // Down and Enter lead to the rows the filter left.
        if (key->modifiers() == Qt::NoModifier &&
            (key->key() == Qt::Key_Down || key->key() == Qt::Key_Return ||
             key->key() == Qt::Key_Enter)) {
            auto* view = static_cast<QAbstractItemView*>(CurrentView());
            if (!view->currentIndex().isValid() && view->model()->rowCount() > 0)
                view->setCurrentIndex(view->model()->index(0, 0));
            view->setFocus(Qt::ShortcutFocusReason);
            return true;
        }
    }
    if ((watched == btSearchAddresses || watched == btSaveReport || watched == btCompare) &&
        event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() == Qt::NoModifier &&
            (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            static_cast<QToolButton*>(watched)->click();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

void TfMain::FormShow() {
    if (!FNotAdmin)
        return;
    ShowWarningMessage(sNoAdminRights);
    // Queued: the first show comes before the application's event loop runs,
    // and a quit outside that loop would be lost.
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

void TfMain::LoadLanguage(std::uint8_t languageId) {
    const QScopedValueRollback starting(FStartingLanguage, true);
    (languageId == LangPolish ? acPL : acEN)->trigger();
}

// ---- Find ----

void TfMain::acFindExecute() {
    FRun.Start();
}

// The tree and the property list keep what they show: the presentation is a
// copy, and the next build holds the modules of this search until they answer.
void TfMain::OnSearchStarting() {
    FRebuildTimer.stop();
    FRebuildPending = false;
    FUnusablePorts.clear();
    UpdateCommands();
}

void TfMain::OnDevicesChanged() {
    // Answers may come hundreds a second: the first change shows in the next
    // turn of the loop, the ones within the next interval wait for its end.
    // Not in this turn: the run has just brought its lists up to date in it,
    // and on a large site the two would add up.
    FRebuildPending = true;
    if (!FRebuildTimer.isActive())
        FRebuildTimer.start(0);
}

void TfMain::RebuildTimerTimer() {
    if (!std::exchange(FRebuildPending, false))
        return;
    RebuildTree();
    FRebuildTimer.start(RebuildIntervalMs);
}

void TfMain::OnSearchFinished() {
    // The finished search shows complete, not up to an interval later.
    if (std::exchange(FRebuildPending, false)) {
        FRebuildTimer.stop();
        RebuildTree();
    }
    // The keyboard works on the tree after every search, unless the user put
    // the focus elsewhere in the window; where the node selected is gone for
    // good, the first connection is the one selected now.
    if (!tvDevices->currentIndex().isValid())
        SelectFirstConnection();
    if (!focusWidget())
        CurrentView()->setFocus();
    if (FUnusablePorts.isEmpty())
        return;
    // Said once, after the search, without holding the window: the box is not modal.
    auto* box = new QMessageBox(QMessageBox::Warning, QGuiApplication::applicationDisplayName(),
                                FUnusablePorts.join(u'\n'), QMessageBox::Ok, this);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->setObjectName(u"portUnusableBox"_s);
    box->show();
    FUnusablePorts.clear();
}

void TfMain::OnPortUnusable(std::uint16_t port, const QString& address) {
    FUnusablePorts.append(sPortUnusable.Text().arg(port).arg(address));
}

void TfMain::OnSearchProblem(const TSearchProblem& problem) {
    // In the same box after the search: the results show all the same.
    FUnusablePorts.append(SearchProblemText(problem));
}

void TfMain::OnBusyChanged(bool busy) {
    if (busy)
        EnterBusy();
    else
        RestoreIdle();
    UpdateSummary();
}

void TfMain::KeepFocusFromDisabled(std::initializer_list<QAction*> actions) {
    const QWidget* focus = focusWidget();
    if (!focus)
        return;
    for (const QAction* action : actions) {
        // The check box is the face of its action without being tied to it.
        const bool face = action->associatedObjects().contains(focus) ||
                          (action == acShowEmptyConnections && focus == cbShowEmptyConnections);
        if (face && action->isEnabled()) {
            CurrentView()->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

void TfMain::EnterBusy() {
    // A disabled button passes the focus to the next in Tab order (Find to the
    // gear): what the search turns off hands it to the view shown instead.
    KeepFocusFromDisabled({acShowEmptyConnections, acFind, acSearchAddresses, acSaveReport});
    acShowEmptyConnections->setEnabled(false);
    acFind->setEnabled(false);
    acSearchAddresses->setEnabled(false);
    acSaveReport->setEnabled(false);
    // Draw the hourglass now: the requests go out before the loop runs again.
    FToolBar->repaint();
    setCursor(Qt::WaitCursor);
}

void TfMain::RestoreIdle() {
    unsetCursor();
    acFind->setEnabled(true);
    acShowEmptyConnections->setEnabled(true);
    acSearchAddresses->setEnabled(true);
    acSaveReport->setEnabled(true);
}

// ---- Tree and property list ----

void TfMain::RebuildTree() {
    {
        const QScopedValueRollback applying(FApplying, true);
        FPresentation = BuildPresentation(FRun, PresentationOptions(), &FPresentation);
        FTreeModel->Apply(FPresentation.Tree);
        FTableModel->Apply(FPresentation.Tree);
        SelectRemembered();
        // Until the user selects a node, the first connection is the current
        // one, whichever comes first as the connections answer.
        if (FSelPath.isEmpty())
            SelectFirstConnection();
    }
    // Measuring every row's text takes long on a large site: the width is
    // fitted once the search has ended, not at each build while answers come,
    // and in a turn of its own, so the last build and it do not add up.
    if (!FRun.Busy() && !FRun.Devices().empty() && !std::exchange(FFitPending, true)) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                FFitPending = false;
                FitTreeWidth();
            },
            Qt::QueuedConnection);
    }
    // The node the rows belonged to is gone: its rows go too. Otherwise they
    // follow what the node shows now (the view keeps its place in them).
    if (!tvDevices->currentIndex().isValid())
        lvValues->Clear();
    else
        ShowProperties();
    UpdateCommands();
    UpdateSummary();
}

TPresentationOptions TfMain::PresentationOptions() const {
    TPresentationOptions options;
    options.ShowEmptyConnections = cbShowEmptyConnections->isChecked();
    if (FReference) {
        options.Reference = &*FReference;
        options.ReferenceTime = FReferenceTime;
    }
    return options;
}

void TfMain::UpdateSummary() {
    lbSummary->setText(SummaryText(SummaryOf(FPresentation), FRun.Busy()));
}

void TfMain::FitTreeWidth() {
    // The widest row with its picture and indentation, as the view measures it.
    const int widest = std::max(1, tvDevices->sizeHintForColumn(0));
    // Only a tree far too narrow for its texts is widened, and never past
    // half the window's width, so the property list keeps room for its values;
    // a user's splitter position is kept otherwise.
    if (static_cast<double>(centralWidget()->width()) / widest < 0.666666) {
        const int tree = std::min(widest + 30, Splitter1->width() / 2);
        if (tree > Splitter1->sizes().value(0))
            Splitter1->setSizes({tree, std::max(0, Splitter1->width() - tree)});
    }
}

void TfMain::SelectFirstConnection() {
    const QModelIndex first = FTreeFilter->index(0, 0);
    if (first.isValid() && first != tvDevices->currentIndex())
        tvDevices->setCurrentIndex(first);
}

void TfMain::SelectRemembered() {
    if (FSelPath.isEmpty())
        return;
    // A module that moved to another parent (in or out of "Unrecognized
    // devices") is still the one the user selected: the model finds it by its
    // identity and moved the view's selection along with its row.
    const QModelIndex found = FTreeModel->IndexOfKeyPath(FSelPath);
    const QModelIndex remembered = FTreeFilter->mapFromSource(found);
    if (found.isValid())
        FSelPath = FTreeModel->KeyPathOf(found);
    if (remembered.isValid()) {
        if (remembered != tvDevices->currentIndex())
            tvDevices->setCurrentIndex(remembered);
        return;
    }
    // The selected node is gone from this build, or the filter hides it:
    // nothing stands in for it (the view would move the selection to a
    // neighbour), and it is selected again when it shows again.
    // (The view drops the selection with the current node.)
    if (tvDevices->currentIndex().isValid())
        tvDevices->setCurrentIndex(QModelIndex());
}

void TfMain::tvDevicesChange(const QModelIndex& node) {
    // What the user selects is remembered; what a build moves is not.
    if (!FApplying)
        FSelPath = FTreeModel->KeyPathOf(FTreeFilter->mapToSource(node));
    if (node.isValid())
        ShowProperties();
    SyncTableToTree();
    UpdateCommands();
}

void TfMain::SyncTableToTree() {
    if (FSyncing)
        return;
    const QScopedValueRollback syncing(FSyncing, true);
    const QModelIndex node = CurrentNode();
    const QModelIndex row =
        node.data(TDeviceTreeModel::KindRole).toInt() == static_cast<int>(TNodeKind::Module)
            ? FTableSort->mapFromSource(FTableModel->IndexOfKeyPath(FTreeModel->KeyPathOf(node)))
            : QModelIndex();
    if (row == tvModules->currentIndex())
        return;
    if (row.isValid()) {
        // Kept in the column the user is in.
        const int column = std::max(0, tvModules->currentIndex().column());
        tvModules->setCurrentIndex(row.siblingAtColumn(column));
        tvModules->scrollTo(tvModules->currentIndex());
    } else {
        tvModules->selectionModel()->clearCurrentIndex();
    }
}

void TfMain::tvModulesChange(const QModelIndex& row) {
    // The tree's node follows, and with it the property list and the commands.
    if (FSyncing || FApplying || !row.isValid())
        return;
    const QScopedValueRollback syncing(FSyncing, true);
    const QModelIndex node = FTreeFilter->mapFromSource(
        FTreeModel->IndexOfKeyPath(row.data(TModuleTableModel::KeyPathRole).toStringList()));
    if (node.isValid() && node != tvDevices->currentIndex()) {
        tvDevices->setCurrentIndex(node);
        tvDevices->scrollTo(node);
    }
}

void TfMain::tcViewsChange(int) {
    // The keyboard goes along from one view to the other.
    const QWidget* focus = focusWidget();
    if (!focus || focus == tvDevices || focus == tvModules)
        CurrentView()->setFocus(Qt::OtherFocusReason);
}

void TfMain::acSwitchViewExecute() {
    tcViews->setCurrentWidget(CurrentView() == tvDevices ? static_cast<QWidget*>(tvModules)
                                                         : tvDevices);
    CurrentView()->setFocus(Qt::ShortcutFocusReason);
}

void TfMain::acFilterExecute() {
    edFilter->setFocus(Qt::ShortcutFocusReason);
    edFilter->selectAll();
}

void TfMain::SetFilter(const QString& text) {
    if (edFilter->text() != text)
        edFilter->setText(text); // comes back here through textChanged
    const TModuleFilter filter(text);
    if (filter.Text() == FTreeFilter->Filter().Text())
        return;
    {
        const QScopedValueRollback applying(FApplying, true);
        FTreeFilter->SetFilter(filter);
        FTableSort->SetFilter(filter);
        SelectRemembered();
        if (FSelPath.isEmpty())
            SelectFirstConnection();
    }
    if (!tvDevices->currentIndex().isValid())
        lvValues->Clear();
    else
        ShowProperties();
    SyncTableToTree();
    UpdateCommands();
}

void TfMain::RestoreTableColumns() {
    QHeaderView* header = tvModules->horizontalHeader();
    const QFontMetrics metrics(tvModules->font());
    for (int column = 0; column < ModuleColumnCount; ++column)
        header->resizeSection(
            column, metrics.horizontalAdvance(ColumnSample(static_cast<TModuleColumn>(column))) +
                        2 * metrics.averageCharWidth());
    const auto columnOf = [](const QString& code) {
        for (int column = 0; column < ModuleColumnCount; ++column) {
            if (ModuleColumnCode(static_cast<TModuleColumn>(column)) == code)
                return column;
        }
        return -1;
    };
    // Each "code:width" in the order shown; what cannot be read is left as it is.
    if (!DM)
        return;
    int place = 0;
    for (const QString& entry : std::as_const(DM->Config.TableColumns)) {
        const int column = columnOf(entry.section(u':', 0, 0));
        if (column < 0)
            continue;
        header->moveSection(header->visualIndex(column), place++);
        bool ok = false;
        const int width = entry.section(u':', 1, 1).toInt(&ok);
        if (ok && width >= MinColumnWidth && width <= MaxColumnWidth)
            header->resizeSection(column, width);
    }
    const int sortColumn = columnOf(DM->Config.TableSortColumn);
    // Unless told otherwise, by address: the tree's order.
    tvModules->sortByColumn(sortColumn >= 0 ? sortColumn : static_cast<int>(TModuleColumn::IP),
                            DM->Config.TableSortDescending ? Qt::DescendingOrder
                                                           : Qt::AscendingOrder);
}

void TfMain::RememberTableColumns() {
    const QHeaderView* header = tvModules->horizontalHeader();
    QStringList columns;
    for (int place = 0; place < header->count(); ++place) {
        const int column = header->logicalIndex(place);
        columns.append(ModuleColumnCode(static_cast<TModuleColumn>(column)) + u':' +
                       QString::number(header->sectionSize(column)));
    }
    DM->Config.TableColumns = columns;
    DM->Config.TableSortColumn =
        ModuleColumnCode(static_cast<TModuleColumn>(header->sortIndicatorSection()));
    DM->Config.TableSortDescending = header->sortIndicatorOrder() == Qt::DescendingOrder;
}

void TfMain::TableColumnsChanged() {
    // Kept as soon as the user is done with them: a logout ends the program
    // without closing the window.
    FColumnsTimer.start();
}

// The one place that reads the property rows of a node.
void TfMain::ShowProperties() {
    const TTVItemsHolder* holder = CurrentHolder();
    const QString key = FTreeModel->KeyPathOf(CurrentNode()).join(u'/');
    const QList<TPropertyRow> rows = FTreeModel->RowsOf(CurrentNode());
    if (!holder && rows.isEmpty()) {
        // The group node of unrecognised modules stands for nothing: no rows.
        // A node of the last search keeps its rows until its own come.
        if (key != lvValues->NodeKey())
            lvValues->Clear();
        return;
    }
    // (A module of a compared report missing now has rows, and no record.)
    TPropertyView::TShowing showing;
    showing.NodeKey = key;
    showing.Headers = FGroupHeaders;
    showing.Headers[PropertyGroup::Since] = sSinceGroup.Text().arg(FPresentation.Since);
    showing.NoteTip = acEditNote->toolTip();
    if (holder && holder->IsDevice && ADDPConfigurable(*holder->Device)) {
        showing.SettingsLabel = sSubnet.Text();
        showing.SettingsTip = acNetworkSettings->toolTip();
    } else if (Reachable(holder)) {
        showing.SettingsLabel = sSubnet.Text();
        showing.SettingsTip = acReach->toolTip();
    }
    lvValues->Show(rows, showing);
}
