#include "main_window.h"

#include "about_window.h"
#include "artwork.h"
#include "catalogue.h"
#include "device_tree.h"
#include "file_version.h"
#include "icon_image.h"
#include "input_dialogs.h"
#include "message_boxes.h"
#include "network_settings_dialog.h"
#include "outcome_texts.h"
#include "reports.h"
#include "shell_open.h"
#include "texts.h"
#include "user_rights.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QMetaObject>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QSysInfo>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Window geometry and look.
constexpr int ClientWidth = 734;
constexpr int ClientHeight = 535;
constexpr int IconBarHeight = 37;
constexpr int TreeWidth = 366;
constexpr int TreeIndent = 19;
constexpr int CheckBoxHeight = 17;
constexpr int CheckBoxMargin = 4;
const QColor GroupHeaderBackground(0xE4, 0xE8, 0xEE);
const QString WindowFontFamily = u"Tahoma"_s;
constexpr int WindowFontPoints = 8;
const QColor SplitterColor(0x48, 0x48, 0x48);
const QColor CheckBoxColor(0x00, 0x80, 0x80);  // teal
const QColor EmptyConnectionColor(0x80, 0, 0); // maroon: up, nothing found
const QColor DownConnectionColor(0x80, 0x80, 0x80);
const QColor LostModuleColor(0x80, 0x80, 0x80); // greyed: not found in the last search
const QColor WarningFill(0xF2, 0xB7, 0x05);
const QColor NewMarkFill(0x1E, 0x90, 0x3C);

// A node of tvDevices with the data it stands for; the holder goes with the node.
class TDeviceTreeItem : public QTreeWidgetItem {
public:
    std::optional<TTVItemsHolder> Holder;
};

// The device tree: nodes never collapse, so no branch indicators are drawn.
class TDeviceTreeView : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;

protected:
    void drawBranches(QPainter*, const QRect&, const QModelIndex&) const override {}
};

// The icon bar: a stretched background and icons, some anchored to the right edge.
class TIconBar : public QWidget {
public:
    explicit TIconBar(QWidget* parent) : QWidget(parent) {
        setObjectName(u"Panel3"_s);
        setFixedHeight(IconBarHeight);
        FBackground = new QLabel(this);
        FBackground->setObjectName(u"Image1"_s);
        FBackground->setScaledContents(true);
        FBackground->setPixmap(
            RenderArtwork(Artwork::IconBarBackground, QSize(ClientWidth, IconBarHeight), 2.0));
        FBackground->lower();
    }

    // Places an icon at its left position in the designed width; anchored icons
    // keep their distance to the right edge when the window is resized.
    void Place(QWidget* icon, int left, bool anchoredRight) {
        FIcons.append({icon, left, anchoredRight});
        Layout();
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        Layout();
    }

private:
    void Layout() {
        FBackground->setGeometry(rect());
        for (const TPlacement& placement : FIcons) {
            const int left =
                placement.AnchoredRight ? width() - (ClientWidth - placement.Left) : placement.Left;
            placement.Icon->move(left, 0);
        }
    }

    struct TPlacement {
        QWidget* Icon;
        int Left;
        bool AnchoredRight;
    };
    QLabel* FBackground;
    QList<TPlacement> FIcons;
};

// Hover of an icon pair: the idle picture gives way to its highlight under the
// mouse, and comes back when the mouse leaves.
void ShowHighlight(QWidget* idle, QWidget* highlight) {
    idle->hide();
    highlight->show();
}

void ShowIdle(QWidget* idle, QWidget* highlight) {
    idle->show();
    highlight->hide();
}

// A view is drawn once after a rebuild, also when the rebuild throws.
class TUpdateLock {
public:
    explicit TUpdateLock(QWidget* view) : FView(view) { FView->setUpdatesEnabled(false); }
    ~TUpdateLock() { FView->setUpdatesEnabled(true); }
    TUpdateLock(const TUpdateLock&) = delete;
    TUpdateLock& operator=(const TUpdateLock&) = delete;

private:
    QWidget* FView;
};

int Level(const QTreeWidgetItem* node) {
    int level = 0;
    for (const QTreeWidgetItem* parent = node->parent(); parent; parent = parent->parent())
        ++level;
    return level;
}

// Drawn once per run: a rebuild makes every node anew.
QIcon TreeIcon(int index) {
    static std::array<QIcon, Artwork::TreeImageCount> icons;
    if (index < 0 || index >= Artwork::TreeImageCount)
        return {};
    QIcon& icon = icons[static_cast<std::size_t>(index)];
    if (icon.isNull())
        icon = ArtworkIcon(Artwork::TreeImage(index));
    return icon;
}

// A module's picture with its marks painted over it: a warning triangle for an
// address outside the connection's subnet, a green dot for a new module, two
// red modules for an address that others answer from too.
QIcon MarkedIcon(int index, bool outsideSubnet, bool isNew, bool conflict) {
    if (!outsideSubnet && !isNew && !conflict)
        return TreeIcon(index);
    static QHash<int, QIcon> cache;
    const int key = index * 8 + (outsideSubnet ? 1 : 0) + (isNew ? 2 : 0) + (conflict ? 4 : 0);
    if (const auto found = cache.constFind(key); found != cache.cend())
        return *found;
    QIcon icon;
    for (const int side : {16, 32}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        TreeIcon(index).paint(&painter, pixmap.rect());
        if (conflict)
            painter.drawPixmap(pixmap.rect(),
                               RenderArtwork(Artwork::ConflictMark, QSize(side, side)));
        const qreal unit = side / 16.0;
        if (outsideSubnet) {
            QPainterPath triangle;
            triangle.moveTo(12 * unit, 7 * unit);
            triangle.lineTo(16 * unit, 15.5 * unit);
            triangle.lineTo(8 * unit, 15.5 * unit);
            triangle.closeSubpath();
            painter.setPen(QPen(Qt::black, unit * 0.8));
            painter.setBrush(WarningFill);
            painter.drawPath(triangle);
            painter.setPen(QPen(Qt::black, unit * 1.2));
            painter.drawLine(QPointF(12 * unit, 9.5 * unit), QPointF(12 * unit, 12.5 * unit));
            painter.drawPoint(QPointF(12 * unit, 14.2 * unit));
        }
        if (isNew) {
            painter.setPen(QPen(Qt::white, unit));
            painter.setBrush(NewMarkFill);
            painter.drawEllipse(QPointF(12.5 * unit, 3.5 * unit), 3 * unit, 3 * unit);
        }
        painter.end();
        icon.addPixmap(pixmap);
    }
    cache.insert(key, icon);
    return icon;
}

// What a module's marks mean, one line each: its tooltip.
QString MarksToolTip(const TTreeNode& module, const TNIC& nic) {
    QStringList lines;
    if (module.OutsideSubnet)
        lines.append(sSubnet.Text() + u": "_s + OutsideSubnetText(nic));
    if (!module.ConflictMACs.isEmpty())
        lines.append(sAddressConflict.Text() + u": "_s + ConflictText(module.ConflictMACs));
    return lines.join(u'\n');
}

// nic: the connection the node belongs to (its own for a connection node).
QTreeWidgetItem* AddNode(QTreeWidget* tree, QTreeWidgetItem* parent, const TTreeNode& node,
                         const TNIC* nic = nullptr) {
    auto* item = new TDeviceTreeItem;
    if (node.NIC)
        nic = node.NIC;
    QString text = node.Text;
    if (node.Kind == TNodeKind::Module && node.Change != DeviceChange::None)
        text += u"  ["_s + ChangeText(node.Change) + u']';
    item->setText(0, text);
    if (node.Kind == TNodeKind::Module) {
        item->setIcon(0,
                      MarkedIcon(node.Image, node.OutsideSubnet, node.Change == DeviceChange::New,
                                 !node.ConflictMACs.isEmpty()));
        if (nic)
            item->setToolTip(0, MarksToolTip(node, *nic));
    } else {
        item->setIcon(0, TreeIcon(node.Image));
    }
    if (node.Device)
        item->Holder = TTVItemsHolder{true, node.Device, nullptr};
    else if (node.NIC)
        item->Holder = TTVItemsHolder{false, nullptr, node.NIC};
    if (parent)
        parent->addChild(item);
    else
        tree->addTopLevelItem(item);
    for (const TTreeNode& child : node.Children)
        AddNode(tree, item, child, nic);
    return item;
}

} // namespace

TfMain::TfMain(QWidget* owner) : QMainWindow(owner) {
    setObjectName(u"TfMain"_s);
    setWindowTitle(QGuiApplication::applicationDisplayName());
    setWindowIcon(ArtworkIcon(Artwork::AppIcon));
    setFont(QFont(WindowFontFamily, WindowFontPoints));

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new TIconBar(central);
    auto* panel = new QWidget(central);
    layout->addWidget(bar);
    layout->addWidget(panel, 1);
    setCentralWidget(central);

    CreateActions();
    CreateIconBar(bar);
    CreateViews(panel);

    resize(ClientWidth, ClientHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }

    connect(&FRun, &TDiscoveryRun::SearchStarting, this, &TfMain::OnSearchStarting);
    connect(&FRun, &TDiscoveryRun::BusyChanged, this, &TfMain::OnBusyChanged);
    connect(&FRun, &TDiscoveryRun::DevicesChanged, this, &TfMain::OnDevicesChanged);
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
// engine thread and only then releases its lists. The tree, whose holders point
// into those lists, is cleared before that.
TfMain::~TfMain() {
    tvDevices->clear();
    lvValues->clear();
}

const TTVItemsHolder* TfMain::HolderOf(const QTreeWidgetItem* node) {
    const auto* item = dynamic_cast<const TDeviceTreeItem*>(node);
    return item && item->Holder ? &*item->Holder : nullptr;
}

void TfMain::CreateActions() {
    acFind = new QAction(this);
    acFind->setObjectName(u"acFind"_s);
    acFind->setShortcut(QKeySequence(Qt::Key_F5));
    acFind->setShortcutContext(Qt::WindowShortcut);
    connect(acFind, &QAction::triggered, this, &TfMain::acFindExecute);
    addAction(acFind);

    acConfig = new QAction(this);
    acConfig->setObjectName(u"acConfig"_s);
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
    connect(acAbout, &QAction::triggered, this, &TfMain::acAboutExecute);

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
    acNetworkSettings->setEnabled(false);
    acRestartModule->setEnabled(false);
    acSaveReport->setEnabled(false); // until the first search has ended
    acEditNote->setEnabled(false);
    acClearLost->setEnabled(false);
}

void TfMain::CreateIconBar(QWidget* barWidget) {
    auto* bar = static_cast<TIconBar*>(barWidget);
    const QSize iconSize(36, IconBarHeight);
    const QSize flagSize(24, IconBarHeight);

    auto pair = [&](const QString& idleName, const QString& idleArt, const QString& highName,
                    const QString& highArt, QSize size, int left, bool anchoredRight,
                    TIconImage*& idle, TIconImage*& highlight) {
        idle = new TIconImage(idleName, idleArt, size, bar);
        highlight = new TIconImage(highName, highArt, size, bar);
        highlight->hide();
        bar->Place(idle, left, anchoredRight);
        bar->Place(highlight, left, anchoredRight);
        TIconImage* i = idle;
        TIconImage* h = highlight;
        idle->OnMouseEnter = [i, h] { ShowHighlight(i, h); };
        highlight->OnMouseLeave = [i, h] { ShowIdle(i, h); };
    };

    pair(u"imFindGr"_s, Artwork::Find, u"imFind"_s, Artwork::FindHover, iconSize, 8, false,
         imFindGr, imFind);
    pair(u"imSettingsGr"_s, Artwork::Settings, u"imSettings"_s, Artwork::SettingsHover, iconSize,
         50, false, imSettingsGr, imSettings);
    pair(u"imInfoGr"_s, Artwork::Info, u"imInfo"_s, Artwork::InfoHover, iconSize, 641, true,
         imInfoGr, imInfo);
    pair(u"imPL1"_s, Artwork::FlagPL, u"imPL2"_s, Artwork::FlagPLHover, flagSize, 683, true, imPL1,
         imPL2);
    pair(u"imGB1"_s, Artwork::FlagGB, u"imGB2"_s, Artwork::FlagGBHover, flagSize, 706, true, imGB1,
         imGB2);

    // The Find pair's hover is detached during a search: named handlers.
    AttachFindHover();

    imFind->OnClick = [this] { imFindClick(); };
    imSettings->OnClick = [this] { acConfigExecute(); };
    imInfo->OnClick = [this] { acAboutExecute(); };
    imPL2->OnClick = [this] { acPLExecute(); };
    imGB2->OnClick = [this] { acENExecute(); };

    imHourglass = new TIconImage(u"imHourglass"_s, Artwork::Hourglass, iconSize, bar);
    imHourglass->setCursor(Qt::WaitCursor);
    imHourglass->hide();
    bar->Place(imHourglass, 8, false);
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

    tvDevices = new TDeviceTreeView(Splitter1);
    tvDevices->setObjectName(u"tvDevices"_s);
    QFont treeFont(WindowFontFamily, WindowFontPoints);
    treeFont.setBold(true);
    tvDevices->setFont(treeFont);
    tvDevices->setFrameShape(QFrame::NoFrame);
    tvDevices->setHeaderHidden(true);
    tvDevices->setColumnCount(1);
    tvDevices->setIndentation(TreeIndent);
    tvDevices->setRootIsDecorated(false);
    tvDevices->setItemsExpandable(false);
    tvDevices->setExpandsOnDoubleClick(false);
    tvDevices->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvDevices->setSelectionMode(QAbstractItemView::SingleSelection);
    tvDevices->setSelectionBehavior(QAbstractItemView::SelectRows);
    tvDevices->setIconSize(QSize(16, 16));
    // A long module text widens the tree's column and gets a scroll bar; it is never cut.
    tvDevices->header()->setStretchLastSection(false);
    tvDevices->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The selection stays as visible when the focus is elsewhere.
    QPalette treePalette = tvDevices->palette();
    treePalette.setColor(QPalette::Inactive, QPalette::Highlight,
                         treePalette.color(QPalette::Active, QPalette::Highlight));
    treePalette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                         treePalette.color(QPalette::Active, QPalette::HighlightedText));
    tvDevices->setPalette(treePalette);
    connect(tvDevices, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { tvDevicesChange(current); });
    connect(tvDevices, &QTreeWidget::itemCollapsed, this, &TfMain::tvDevicesCollapsing);
    connect(tvDevices, &QTreeWidget::itemDoubleClicked, this, [this] { tvDevicesDblClick(); });
    // The commands on what the tree shows, at the mouse.
    tvDevices->setContextMenuPolicy(Qt::ActionsContextMenu);
    tvDevices->addActions({acEditNote, acNetworkSettings, acRestartModule, acClearLost,
                           acSearchAddresses, acSaveReport});

    lvValues = new QTreeWidget(Splitter1);
    lvValues->setObjectName(u"lvValues"_s);
    lvValues->setFrameShape(QFrame::NoFrame);
    lvValues->setHeaderHidden(true);
    lvValues->setColumnCount(2);
    lvValues->setRootIsDecorated(false);
    lvValues->setItemsExpandable(false);
    lvValues->setIndentation(0);
    lvValues->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvValues->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvValues->setIconSize(QSize(16, 16));
    lvValues->header()->setStretchLastSection(false);
    lvValues->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    connect(lvValues, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* row) { lvValuesDblClick(row); });
    lvValues->setContextMenuPolicy(Qt::ActionsContextMenu);
    lvValues->addActions({acEditNote, acNetworkSettings});

    Splitter1->addWidget(tvDevices);
    Splitter1->addWidget(lvValues);
    Splitter1->setStretchFactor(0, 0);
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

    layout->addWidget(Splitter1, 1);
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(CheckBoxMargin, 0, CheckBoxMargin, 0);
    bottom->addWidget(cbShowEmptyConnections);
    bottom->addStretch(1);
    bottom->addWidget(btSearchAddresses);
    bottom->addWidget(btSaveReport);
    layout->addLayout(bottom);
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
    (languageId == LangPolish ? acPL : acEN)->trigger();
}

// ---- Find ----

void TfMain::acFindExecute() {
    FRun.Start();
}

void TfMain::imFindClick() {
    if (acFind->isEnabled())
        acFindExecute();
}

void TfMain::OnSearchStarting() {
    RememberSelection();
    FRebuildTimer.stop();
    FRebuildPending = false;
    FUnusablePorts.clear();
    tvDevices->clear();
    lvValues->clear();
    UpdateCommands();
}

void TfMain::OnDevicesChanged() {
    // Answers may come hundreds a second: the first change shows at once, the
    // ones within the next interval wait for its end.
    if (FRebuildTimer.isActive()) {
        FRebuildPending = true;
        return;
    }
    RebuildTree();
    FRebuildTimer.start();
}

void TfMain::RebuildTimerTimer() {
    if (!std::exchange(FRebuildPending, false))
        return;
    RebuildTree();
    FRebuildTimer.start();
}

void TfMain::OnSearchFinished() {
    // The finished search shows complete, not up to an interval later.
    if (std::exchange(FRebuildPending, false)) {
        FRebuildTimer.stop();
        RebuildTree();
    }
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
}

void TfMain::EnterBusy() {
    acShowEmptyConnections->setEnabled(false);
    acFind->setEnabled(false);
    acSearchAddresses->setEnabled(false);
    acSaveReport->setEnabled(false);
    imFind->OnMouseLeave = nullptr;
    imFindGr->OnMouseEnter = nullptr;
    imFind->hide();
    imFindGr->hide();
    imHourglass->show();
    // Draw the hourglass now: the requests go out before the loop runs again.
    imHourglass->repaint();
    setCursor(Qt::WaitCursor);
}

void TfMain::RestoreIdle() {
    AttachFindHover();
    imFind->hide();
    imHourglass->hide();
    imFindGr->show();
    unsetCursor();
    acFind->setEnabled(true);
    acShowEmptyConnections->setEnabled(true);
    acSearchAddresses->setEnabled(true);
    acSaveReport->setEnabled(true);
}

void TfMain::AttachFindHover() {
    imFind->OnMouseLeave = [this] { imFindMouseLeave(); };
    imFindGr->OnMouseEnter = [this] { imFindGrMouseEnter(); };
}

void TfMain::imFindGrMouseEnter() {
    ShowHighlight(imFindGr, imFind);
}

void TfMain::imFindMouseLeave() {
    ShowIdle(imFindGr, imFind);
}

// ---- Commands ----

void TfMain::acConfigExecute() {
    const TTVItemsHolder* holder = HolderOf(tvDevices->currentItem());
    if (!holder)
        return;
    if (!holder->IsDevice) {
        if (!OpenNetworkConnectionsPanel())
            ShowOpenFailed(sSettingsNotOpened.Text().arg(NetworkConnectionsPanelCommands()));
        return;
    }
    const TDevice& device = *holder->Device;
    if (DM->IsModuleTypeWithoutConfig(device.ModuleType) ||
        DM->IsDeviceTypeWithoutConfig(device.DeviceType)) {
        ShowInfoMessage(sNotConfigurable);
        return;
    }
    QUrl url;
    url.setScheme(u"http"_s);
    url.setHost(device.IP);
    // Digi modules keep their configuration behind a login page.
    if (device.Kind == DiscoveryKind::Digi)
        url.setPath(u"/login.htm"_s);
    if (url.isValid() && !OpenInBrowser(url))
        ShowOpenFailed(sPageNotOpened.Text().arg(url.toDisplayString()));
}

void TfMain::OpenReport(const QString& path) {
    if (!OpenInBrowser(QUrl::fromLocalFile(path)))
        ShowOpenFailed(sReportNotOpened.Text().arg(QDir::toNativeSeparators(path)));
}

void TfMain::ShowOpenFailed(const QString& text) {
    // The address or path may be the user's or a device's text: plain, never
    // markup, and selectable so that it can be copied into a browser by hand.
    QMessageBox box(QMessageBox::Warning, QGuiApplication::applicationDisplayName(), text,
                    QMessageBox::Ok, this);
    box.setObjectName(u"openFailedBox"_s);
    box.setTextFormat(Qt::PlainText);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box.exec();
}

void TfMain::acPLExecute() {
    DM->Config.LanguageID = LangPolish;
    acPL->setChecked(true);
    DM->LoadPolishTexts();
    ApplyLanguage();
}

void TfMain::acENExecute() {
    DM->Config.LanguageID = LangEnglish;
    acEN->setChecked(true);
    DM->LoadEnglishTexts();
    ApplyLanguage();
}

// Everything the window shows in words, from the texts just loaded.
void TfMain::ApplyLanguage() {
    FGroupHeaders = {sDeviceProperties.Text(), sModuleProperties.Text(),
                     sConnectionProperties.Text()};
    for (TIconImage* icon : {imFind, imFindGr})
        icon->setToolTip(sFindDevices.Text());
    for (TIconImage* icon : {imSettings, imSettingsGr})
        icon->setToolTip(sOpenConfig.Text());
    for (TIconImage* icon : {imInfo, imInfoGr})
        icon->setToolTip(sAboutHint.Text());
    cbShowEmptyConnections->setText(sShowAllConnections.Text());
    const auto name = [](QAction* action, const TTextSlot& text) {
        action->setText(text.Text());
        action->setToolTip(action->shortcut().isEmpty()
                               ? text.Text()
                               : text.Text() + u" ("_s +
                                     action->shortcut().toString(QKeySequence::NativeText) + u')');
    };
    name(acSearchAddresses, sSearchAddresses);
    name(acSaveReport, sSaveReport);
    name(acEditNote, sEditNote);
    name(acClearLost, sClearLost);
    name(acNetworkSettings, sNetworkSettings);
    name(acRestartModule, sRestartModule);
    RememberSelection();
    RebuildTree();
    ShowProperties();
}

void TfMain::acAboutExecute() {
    TFAbout about(this, sTagline.Text(), windowTitle(), FileVersionText(),
                  sAllRightsReserved.Text(), QString());
    about.exec();
}

void TfMain::acShowEmptyConnectionsExecute() {
    RebuildTree();
}

void TfMain::acSearchAddressesExecute() {
    if (!acSearchAddresses->isEnabled())
        return;
    TFAddresses dialog(this, DM->Config.Addresses);
    if (dialog.exec() != QDialog::Accepted)
        return;
    SearchAddresses(dialog.Text());
}

QString TfMain::SearchAddresses(const QString& text) {
    const TAddressSpec spec = ParseAddressSpec(text);
    if (const QString error = AddressSpecErrorText(spec); !error.isEmpty())
        return error;
    // Remembered as soon as it is used: the next dialog starts from it, also
    // after a crash.
    DM->Config.Addresses = text.trimmed();
    DM->Config.Save();
    FRun.SearchAddresses(spec.Addresses, AddressSpecText(spec));
    return {};
}

void TfMain::acSaveReportExecute() {
    if (!acSaveReport->isEnabled())
        return;
    const QString csv = sReportFilterCSV.Text();
    const QString json = sReportFilterJSON.Text();
    const QString html = sReportFilterHTML.Text();
    QString filter = html;
    const QString suggested =
        QDir(QDir::homePath())
            .filePath(u"trovix-"_s + QDateTime::currentDateTime().toString(u"yyyy-MM-dd-HHmm"_s) +
                      u".html"_s);
    QString path =
        QFileDialog::getSaveFileName(this, sSaveReport.Text().remove(u'…'), suggested,
                                     QStringList{html, csv, json}.join(u";;"_s), &filter);
    if (path.isEmpty())
        return;
    // A name without an extension gets the one of the format chosen.
    if (QFileInfo(path).suffix().isEmpty())
        path += filter == csv ? u".csv"_s : filter == json ? u".json"_s : u".html"_s;
    if (const QString error = SaveReport(path); !error.isEmpty()) {
        // The file name is the user's own text: shown as it is, never as markup.
        QMessageBox box(QMessageBox::Warning, QGuiApplication::applicationDisplayName(), error,
                        QMessageBox::Ok, this);
        box.setTextFormat(Qt::PlainText);
        box.exec();
        return;
    }
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != u"csv"_s && suffix != u"json"_s &&
        QMessageBox::question(this, QGuiApplication::applicationDisplayName(),
                              sOpenReport.Text()) == QMessageBox::Yes)
        OpenReport(path);
}

QString TfMain::SaveReport(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    QByteArray report;
    if (suffix == u"csv"_s)
        report = ScanReportCsv(FRun.NICs(), FRun.Devices());
    else if (suffix == u"json"_s)
        report = ScanReportJson(FRun.NICs(), FRun.Devices());
    else
        report = ScanReportHtml(FRun.NICs(), FRun.Devices(), QDateTime::currentDateTime(),
                                QSysInfo::machineHostName(), DM->Config.LanguageID);
    // Written whole or not at all: a full disk leaves an earlier report as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(report) != report.size() || !file.commit())
        return sReportNotSaved.Text().arg(QDir::toNativeSeparators(path), file.errorString());
    return {};
}

void TfMain::acEditNoteExecute() {
    const TTVItemsHolder* holder = HolderOf(tvDevices->currentItem());
    if (!holder || !holder->IsDevice)
        return;
    const TDevice& device = *holder->Device;
    if (TNoteBook::Key(DeviceMAC(device)).isEmpty()) {
        ShowInfoMessage(sNoteNeedsMAC);
        return;
    }
    // Named as the tree names it, so that modules sharing an address are told apart.
    const TNIC* nic = FRun.NICs().ConnectionOf(&device);
    const QString tag = nic ? AddressConflicts(*nic).value(&device).Tag : QString();
    TFNote dialog(this, ModuleNodeFor(device, tag).Text, DM->Notes.Note(DeviceMAC(device)));
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The tree may have been rebuilt while the dialog was open: the record
    // stays (records never move during a search) unless a new search began.
    if (HolderOf(tvDevices->currentItem()) && HolderOf(tvDevices->currentItem())->Device == &device)
        SetNote(device, dialog.Note());
}

QString TfMain::SetNote(const TDevice& device, const QString& note) {
    if (!DM->Notes.SetNote(DeviceMAC(device), note))
        return sNoteNeedsMAC.Text();
    RememberSelection();
    RebuildTree();
    ShowProperties();
    return {};
}

void TfMain::acClearLostExecute() {
    FRun.ClearLost();
}

void TfMain::acNetworkSettingsExecute() {
    OpenNetworkSettings(false);
}

void TfMain::acRestartModuleExecute() {
    OpenNetworkSettings(true);
}

void TfMain::OpenNetworkSettings(bool restartOnly) {
    const TTVItemsHolder* holder = HolderOf(tvDevices->currentItem());
    if (!holder || !holder->IsDevice || !ADDPConfigurable(*holder->Device))
        return;
    // Copied now: a search while the dialog is open empties the lists.
    const TDevice& device = *holder->Device;
    const QString mac = DeviceMAC(device);
    const QString connection = device.LocalIP;
    TFNetworkSettings dialog(
        this,
        restartOnly ? TFNetworkSettings::TMode::RestartOnly : TFNetworkSettings::TMode::Settings,
        ModuleNodeFor(device).Text, NetworkSettingsOffer(device, FRun.NICs().ConnectionOf(&device)),
        DM->Config.ADDPDefaultPassword);
    TADDPExchange exchange(FRun);
    connect(&dialog, &TFNetworkSettings::Confirmed, &exchange,
            [&exchange, mac, connection](QList<TADDPConfigRequest> requests) {
                for (TADDPConfigRequest& request : requests) {
                    request.MAC = *ParseMACAddress(mac);
                    request.LocalAddress = connection;
                }
                exchange.Start(requests);
            });
    connect(&exchange, &TADDPExchange::Finished, &dialog, &TFNetworkSettings::ShowOutcome);
    if (dialog.exec() == QDialog::Accepted && dialog.Restarted())
        WaitForRestart(mac, sADDPDoneRestarting.Text());
}

void TfMain::WaitForRestart(const QString& mac, const QString& outcome) {
    auto* wait = new TFRestartWait(this, outcome, DM->Config.ModuleRestartSeconds);
    wait->setAttribute(Qt::WA_DeleteOnClose);
    connect(wait, &TFRestartWait::Elapsed, this, [this, mac] {
        if (FRun.InRequestLoop())
            return;
        connect(
            &FRun, &TDiscoveryRun::SearchFinished, this, [this, mac] { SelectModuleByMAC(mac); },
            Qt::SingleShotConnection);
        acFindExecute();
    });
    wait->show();
}

void TfMain::SelectModuleByMAC(const QString& mac) {
    for (QTreeWidgetItemIterator it(tvDevices); *it; ++it) {
        const TTVItemsHolder* holder = HolderOf(*it);
        if (holder && holder->IsDevice && holder->Device->Change != DeviceChange::Lost &&
            DeviceMAC(*holder->Device) == mac) {
            tvDevices->setCurrentItem(*it);
            RememberSelection();
            return;
        }
    }
    auto* box = new QMessageBox(QMessageBox::Information, QGuiApplication::applicationDisplayName(),
                                sModuleNotFoundAgain.Text().arg(mac), QMessageBox::Ok, this);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}

void TfMain::UpdateCommands() {
    const TTVItemsHolder* holder = HolderOf(tvDevices->currentItem());
    acEditNote->setEnabled(holder && holder->IsDevice);
    const bool configurable = holder && holder->IsDevice && ADDPConfigurable(*holder->Device);
    acNetworkSettings->setEnabled(configurable);
    acRestartModule->setEnabled(configurable);
    bool lostShown = false;
    for (const TNIC& nic : FRun.NICs().NICs()) {
        for (const TDevice* device : nic.Devices)
            lostShown = lostShown || device->Change == DeviceChange::Lost;
    }
    acClearLost->setEnabled(lostShown);
}

// ---- Tree and property list ----

void TfMain::RememberSelection() {
    FSelConnectionIP.clear();
    FSelModuleIdentity.clear();
    FSelModuleIP.clear();
    FSelModuleKind = DiscoveryKind::None;
    FSelLevel = 0;
    FSelKind = skNone;

    const QTreeWidgetItem* node = tvDevices->currentItem();
    if (!node)
        return;
    const TTVItemsHolder* holder = HolderOf(node);
    if (holder && holder->IsDevice) {
        FSelModuleIdentity = DeviceIdentity(*holder->Device);
        FSelModuleIP = holder->Device->IP;
        FSelModuleKind = holder->Device->Kind;
        const QTreeWidgetItem* p = node;
        if (HolderOf(node->parent())) {
            FSelKind = skModule;
        } else {
            FSelKind = skUnrecognizedModule;
            p = node->parent();
        }
        if (p && p->parent()) {
            if (const TTVItemsHolder* connection = HolderOf(p->parent());
                connection && connection->NIC)
                FSelConnectionIP = connection->NIC->IP;
        }
    } else if (holder) {
        FSelKind = skConnection;
        FSelConnectionIP = holder->NIC->IP;
        FSelLevel = Level(node);
    } else if (const TTVItemsHolder* parent = HolderOf(node->parent()); parent && parent->NIC) {
        FSelKind = skUnrecognizedGroup;
        FSelConnectionIP = parent->NIC->IP;
    }
}

void TfMain::RebuildTree() {
    // What the user selected since the last search or language switch is what
    // the rebuilt tree selects again, so the tree and the property list agree.
    if (tvDevices->currentItem())
        RememberSelection();
    // Rebuilds come while the user reads the tree: it stays where it was.
    const int vertical = tvDevices->verticalScrollBar()->value();
    const int horizontal = tvDevices->horizontalScrollBar()->value();
    {
        const TUpdateLock updates(tvDevices);
        {
            const QSignalBlocker quiet(tvDevices);
            tvDevices->clear();
        }
        const bool firstPass = !FRun.Devices().empty();
        const QList<TTreeNode> nodes =
            BuildDeviceTree(FRun.NICs(), FRun.Devices(), cbShowEmptyConnections->isChecked());
        {
            const QSignalBlocker quiet(tvDevices);
            for (const TTreeNode& node : nodes)
                AddNode(tvDevices, nullptr, node);
            tvDevices->expandAll();
            for (QTreeWidgetItemIterator it(tvDevices); *it; ++it)
                tvDevicesCustomDrawItem(*it);
        }
        if (firstPass)
            FitTreeWidth();
    }
    SelectRemembered();
    tvDevices->verticalScrollBar()->setValue(vertical);
    tvDevices->horizontalScrollBar()->setValue(horizontal);
    // The node the rows belonged to is gone: its rows go too.
    if (!tvDevices->currentItem())
        lvValues->clear();
    UpdateCommands();
}

void TfMain::FitTreeWidth() {
    const QFontMetrics metrics(tvDevices->font());
    int widest = 1;
    for (QTreeWidgetItemIterator it(tvDevices); *it; ++it) {
        const int width = metrics.horizontalAdvance((*it)->text(0)) + (Level(*it) + 1) * TreeIndent;
        widest = std::max(widest, width);
    }
    // Only a tree far too narrow for its texts is widened; a user's splitter
    // position is kept otherwise.
    if (static_cast<double>(centralWidget()->width()) / widest < 0.666666) {
        const int tree = widest + 30;
        Splitter1->setSizes({tree, std::max(0, Splitter1->width() - tree)});
    }
}

void TfMain::SelectRemembered() {
    if (FSelKind == skNone || tvDevices->topLevelItemCount() == 0)
        return;
    QTreeWidgetItem* top = nullptr;
    for (int i = 0; i < tvDevices->topLevelItemCount(); ++i) {
        QTreeWidgetItem* node = tvDevices->topLevelItem(i);
        const TTVItemsHolder* holder = HolderOf(node);
        if (holder && holder->NIC && holder->NIC->IP == FSelConnectionIP) {
            top = node;
            break;
        }
    }
    if (!top)
        return;

    QTreeWidgetItem* target = nullptr;
    if (FSelKind == skConnection) {
        target = FSelLevel == 0 ? top : top->child(0);
    } else {
        QTreeWidgetItem* description = top->child(0);
        if (!description || description->childCount() == 0)
            return;
        QTreeWidgetItem* group = description;
        if (FSelKind == skUnrecognizedGroup || FSelKind == skUnrecognizedModule) {
            for (int i = 0; i < description->childCount(); ++i) {
                if (!HolderOf(description->child(i))) {
                    group = description->child(i);
                    break;
                }
            }
            if (FSelKind == skUnrecognizedGroup && group != description)
                target = group;
        }
        if (!target) {
            // The same module, never another at its address: by its identity,
            // and among records of one identity (one module answering at two
            // addresses or in two protocols) the one with the same address and
            // protocol. A module that moved keeps the selection.
            QTreeWidgetItem* moved = nullptr;
            for (int i = 0; i < group->childCount(); ++i) {
                const TTVItemsHolder* holder = HolderOf(group->child(i));
                if (!holder || !holder->IsDevice ||
                    DeviceIdentity(*holder->Device) != FSelModuleIdentity)
                    continue;
                if (holder->Device->IP == FSelModuleIP && holder->Device->Kind == FSelModuleKind) {
                    target = group->child(i);
                    break;
                }
                if (!moved)
                    moved = group->child(i);
            }
            if (!target)
                target = moved;
        }
    }
    if (target)
        tvDevices->setCurrentItem(target);
}

void TfMain::tvDevicesChange(QTreeWidgetItem* node) {
    if (node && !FRun.Searching())
        ShowProperties();
    UpdateCommands();
}

void TfMain::tvDevicesCollapsing(QTreeWidgetItem* node) {
    node->setExpanded(true); // nodes never collapse
}

void TfMain::tvDevicesCustomDrawItem(QTreeWidgetItem* node) {
    const TTVItemsHolder* holder = HolderOf(node);
    if (holder && holder->IsDevice) {
        const TDevice& device = *holder->Device;
        if (device.Change == DeviceChange::Lost) {
            QFont font = tvDevices->font();
            font.setItalic(true);
            node->setFont(0, font);
            node->setForeground(0, LostModuleColor);
        }
        return;
    }
    if (!holder || Level(node) > 1)
        return;
    QFont font = tvDevices->font();
    font.setBold(true);
    QColor color;
    if (holder->NIC->OperStatus == 1) {
        color = holder->NIC->Devices.isEmpty() ? EmptyConnectionColor : QColor(Qt::black);
    } else {
        font.setItalic(true);
        color = DownConnectionColor;
    }
    node->setFont(0, font);
    node->setForeground(0, color);
}

void TfMain::tvDevicesDblClick() {
    acConfigExecute();
}

void TfMain::lvValuesDblClick(QTreeWidgetItem* row) {
    if (row && row->data(0, Qt::UserRole + 1).toBool())
        acEditNoteExecute();
    else if (row && row->data(0, Qt::UserRole + 2).toBool())
        acNetworkSettingsExecute();
}

void TfMain::ShowProperties() {
    const TTVItemsHolder* holder = HolderOf(tvDevices->currentItem());
    const TUpdateLock updates(lvValues);
    lvValues->clear();
    if (holder) {
        const QList<TPropertyRow> rows =
            holder->IsDevice
                ? ModulePropertyRows(*holder->Device, FRun.NICs().ConnectionOf(holder->Device))
                : ConnectionPropertyRows(*holder->NIC);
        // A group shows only when it has rows, its rows under its header.
        QTreeWidgetItem* groups[3] = {};
        for (const TPropertyRow& row : rows) {
            QTreeWidgetItem*& group = groups[row.Group];
            if (!group) {
                group = new QTreeWidgetItem;
                group->setText(0, FGroupHeaders[static_cast<std::size_t>(row.Group)]);
                group->setFlags(Qt::ItemIsEnabled);
                QFont font = lvValues->font();
                font.setBold(true);
                group->setFont(0, font);
                group->setBackground(0, GroupHeaderBackground);
                group->setData(0, Qt::UserRole, row.Group);
            }
            auto* item = new QTreeWidgetItem(group);
            item->setIcon(0, TreeIcon(row.Image));
            item->setText(0, row.Label);
            item->setText(1, row.Value);
            item->setData(0, Qt::UserRole + 1, row.Note);
            if (row.Note)
                item->setToolTip(1, acEditNote->toolTip());
            // The way out of a wrong subnet starts from the row that tells it.
            if (row.Label == sSubnet.Text() && holder->IsDevice &&
                ADDPConfigurable(*holder->Device)) {
                item->setData(0, Qt::UserRole + 2, true);
                item->setToolTip(1, acNetworkSettings->toolTip());
            }
        }
        for (QTreeWidgetItem* group : groups) {
            if (!group)
                continue;
            lvValues->addTopLevelItem(group);
            group->setFirstColumnSpanned(true);
            group->setExpanded(true);
        }
    }
}
