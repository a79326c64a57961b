#include "main_window.h"

#include "about_window.h"
#include "artwork.h"
#include "catalogue.h"
#include "device_tree.h"
#include "device_tree_model.h"
#include "device_tree_view.h"
#include "file_version.h"
#include "icon_image.h"
#include "input_dialogs.h"
#include "message_boxes.h"
#include "network_settings_dialog.h"
#include "outcome_texts.h"
#include "property_view.h"
#include "reports.h"
#include "shell_open.h"
#include "texts.h"
#include "user_rights.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMessageBox>
#include <QMetaObject>
#include <QSaveFile>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QSysInfo>
#include <QToolButton>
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
const QString WindowFontFamily = u"Tahoma"_s;
constexpr int WindowFontPoints = 8;
const QColor SplitterColor(0x48, 0x48, 0x48);
const QColor CheckBoxColor(0x00, 0x80, 0x80); // teal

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
// engine thread and only then releases its lists. The tree's holders, which
// point into those lists, are dropped before that.
TfMain::~TfMain() {
    FTreeModel->DropRecords();
}

const TTVItemsHolder* TfMain::HolderOf(const QModelIndex& node) {
    const auto* model = qobject_cast<const TDeviceTreeModel*>(node.model());
    return model ? model->HolderOf(node) : nullptr;
}

const TTVItemsHolder* TfMain::CurrentHolder() const {
    return FTreeModel->HolderOf(tvDevices->currentIndex());
}

void TfMain::CreateActions() {
    acFind = new QAction(this);
    acFind->setObjectName(u"acFind"_s);
    acFind->setShortcut(QKeySequence(Qt::Key_F5));
    acFind->setShortcutContext(Qt::WindowShortcut);
    connect(acFind, &QAction::triggered, this, &TfMain::acFindExecute);
    addAction(acFind);

    // Enter opens the page too, from the tree only (activated): elsewhere Enter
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
    command(acCopy, u"acCopy"_s, QKeySequence(QKeySequence::Copy), &TfMain::acCopyExecute);
    command(acLanguage, u"acLanguage"_s, QKeySequence(u"Ctrl+L"_s), &TfMain::acLanguageExecute);
    command(acContextMenu, u"acContextMenu"_s, QKeySequence(u"Shift+F10"_s),
            &TfMain::acContextMenuExecute);
    acContextMenu->setShortcuts({QKeySequence(u"Shift+F10"_s), QKeySequence(Qt::Key_Menu)});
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
    tvDevices->setIndentation(TreeIndent);
    FTreeModel = new TDeviceTreeModel(tvDevices);
    FTreeModel->SetBaseFont(treeFont);
    tvDevices->setModel(FTreeModel);
    // Nodes never collapse: what a build adds shows expanded.
    connect(FTreeModel, &QAbstractItemModel::rowsInserted, tvDevices,
            [this](const QModelIndex& parent, int first, int last) {
                tvDevices->expand(parent);
                for (int row = first; row <= last; ++row)
                    tvDevices->expandRecursively(FTreeModel->index(row, 0, parent));
            });
    connect(tvDevices->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { tvDevicesChange(current); });
    connect(tvDevices, &QAbstractItemView::activated, this, [this] { acConfigExecute(); });
    tvDevices->addActions({acConfig, acEditNote, acNetworkSettings, acRestartModule, acCopy,
                           acClearLost, acSearchAddresses, acSaveReport});

    lvValues = new TPropertyView(Splitter1);
    lvValues->setObjectName(u"lvValues"_s);
    lvValues->setFrameShape(QFrame::NoFrame);
    connect(lvValues, &TPropertyView::NoteRowActivated, this, &TfMain::acEditNoteExecute);
    connect(lvValues, &TPropertyView::SettingsRowActivated, this,
            &TfMain::acNetworkSettingsExecute);
    lvValues->addActions({acCopy, acEditNote, acNetworkSettings});

    Splitter1->addWidget(tvDevices);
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

// The tree and the property list keep what they show, as copies: only the
// records behind the nodes go, before the run empties its lists.
void TfMain::OnSearchStarting() {
    FRebuildTimer.stop();
    FRebuildPending = false;
    FUnusablePorts.clear();
    FTreeModel->DropRecords();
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
    const TTVItemsHolder* holder = CurrentHolder();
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
    name(acCopy, sCopyValue);
    name(acLanguage, sSwitchLanguage);
    name(acContextMenu, sContextMenu);
    name(acConfig, sOpenConfig);
    name(acAbout, sAboutHint);
    name(acFind, sFindDevices);
    tvDevices->setAccessibleName(sDeviceTreeName.Text());
    lvValues->setAccessibleName(sPropertyListName.Text());
    RebuildTree();
    ShowProperties();
}

void TfMain::acAboutExecute() {
    TFAbout about(this, sTagline.Text(), windowTitle(), FileVersionText(),
                  sAllRightsReserved.Text(), QString());
    about.exec();
}

void TfMain::acCopyExecute() {
    QString text;
    if (lvValues->hasFocus())
        text = lvValues->CurrentText();
    else if (tvDevices->currentIndex().isValid())
        text = tvDevices->currentIndex().data().toString();
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

void TfMain::acLanguageExecute() {
    if (acPL->isChecked())
        acENExecute();
    else
        acPLExecute();
}

void TfMain::acContextMenuExecute() {
    PopupActionsAtCurrent(lvValues->hasFocus() ? static_cast<QAbstractItemView*>(lvValues)
                                               : tvDevices);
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
    // The last report's folder, while it is there; else the home folder.
    const QString folder =
        !DM->Config.ReportFolder.isEmpty() && QDir(DM->Config.ReportFolder).exists()
            ? DM->Config.ReportFolder
            : QDir::homePath();
    const QString suggested = QDir(folder).filePath(
        u"trovix-"_s + QDateTime::currentDateTime().toString(u"yyyy-MM-dd-HHmm"_s) + u".html"_s);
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
    // Kept with the language when the program ends.
    DM->Config.ReportFolder = QFileInfo(path).absolutePath();
    return {};
}

void TfMain::acEditNoteExecute() {
    const TTVItemsHolder* holder = CurrentHolder();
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
    if (const TTVItemsHolder* now = CurrentHolder(); now && now->Device == &device)
        SetNote(device, dialog.Note());
}

QString TfMain::SetNote(const TDevice& device, const QString& note) {
    if (!DM->Notes.SetNote(DeviceMAC(device), note))
        return sNoteNeedsMAC.Text();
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
    const TTVItemsHolder* holder = CurrentHolder();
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
    const auto find = [this, &mac](const auto& self, const QModelIndex& parent) -> QModelIndex {
        for (int row = 0; row < FTreeModel->rowCount(parent); ++row) {
            const QModelIndex node = FTreeModel->index(row, 0, parent);
            const TTVItemsHolder* holder = FTreeModel->HolderOf(node);
            if (holder && holder->IsDevice && holder->Device->Change != DeviceChange::Lost &&
                DeviceMAC(*holder->Device) == mac)
                return node;
            if (const QModelIndex found = self(self, node); found.isValid())
                return found;
        }
        return {};
    };
    if (const QModelIndex node = find(find, QModelIndex()); node.isValid()) {
        tvDevices->setCurrentIndex(node);
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Information, QGuiApplication::applicationDisplayName(),
                                sModuleNotFoundAgain.Text().arg(mac), QMessageBox::Ok, this);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}

void TfMain::UpdateCommands() {
    const TTVItemsHolder* holder = CurrentHolder();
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

void TfMain::RebuildTree() {
    {
        const QScopedValueRollback applying(FApplying, true);
        FTreeModel->Apply(
            BuildDeviceTree(FRun.NICs(), FRun.Devices(), cbShowEmptyConnections->isChecked()));
        SelectRemembered();
    }
    if (!FRun.Devices().empty())
        FitTreeWidth();
    // The node the rows belonged to is gone: its rows go too. Otherwise they
    // follow what the node shows now, once the search has ended.
    if (!tvDevices->currentIndex().isValid())
        lvValues->Clear();
    else if (!FRun.Searching())
        ShowProperties();
    UpdateCommands();
}

void TfMain::FitTreeWidth() {
    const QFontMetrics metrics(tvDevices->font());
    int widest = 1;
    const auto measure = [&](const auto& self, const QModelIndex& parent, int level) -> void {
        for (int row = 0; row < FTreeModel->rowCount(parent); ++row) {
            const QModelIndex node = FTreeModel->index(row, 0, parent);
            widest = std::max(widest, metrics.horizontalAdvance(node.data().toString()) +
                                          (level + 1) * TreeIndent);
            self(self, node, level + 1);
        }
    };
    measure(measure, QModelIndex(), 0);
    // Only a tree far too narrow for its texts is widened, and never past
    // half the window's width, so the property list keeps room for its values;
    // a user's splitter position is kept otherwise.
    if (static_cast<double>(centralWidget()->width()) / widest < 0.666666) {
        const int tree = std::min(widest + 30, Splitter1->width() / 2);
        if (tree > Splitter1->sizes().value(0))
            Splitter1->setSizes({tree, std::max(0, Splitter1->width() - tree)});
    }
}

void TfMain::SelectRemembered() {
    if (FSelPath.isEmpty())
        return;
    const QModelIndex remembered = FTreeModel->IndexOfKeyPath(FSelPath);
    if (remembered.isValid()) {
        if (remembered != tvDevices->currentIndex())
            tvDevices->setCurrentIndex(remembered);
        return;
    }
    // The selected node is gone from this build: nothing stands in for it
    // (the view would move the selection to a neighbour), and it is selected
    // again when a later build brings it back.
    if (tvDevices->currentIndex().isValid()) {
        tvDevices->selectionModel()->clear();
        tvDevices->setCurrentIndex(QModelIndex());
    }
}

void TfMain::tvDevicesChange(const QModelIndex& node) {
    // What the user selects is remembered; what a build moves is not.
    if (!FApplying)
        FSelPath = FTreeModel->KeyPathOf(node);
    if (node.isValid() && !FRun.Searching())
        ShowProperties();
    UpdateCommands();
}

// The one place that reads the property rows of a node.
void TfMain::ShowProperties() {
    const TTVItemsHolder* holder = CurrentHolder();
    const QString key = FTreeModel->KeyPathOf(tvDevices->currentIndex()).join(u'/');
    if (!holder) {
        // The group node of unrecognised modules stands for nothing: no rows.
        // A node of the last search keeps its rows until its own come.
        if (key != lvValues->NodeKey())
            lvValues->Clear();
        return;
    }
    const QList<TPropertyRow> rows =
        holder->IsDevice
            ? ModulePropertyRows(*holder->Device, FRun.NICs().ConnectionOf(holder->Device))
            : ConnectionPropertyRows(*holder->NIC);
    TPropertyView::TShowing showing;
    showing.NodeKey = key;
    showing.Headers = FGroupHeaders;
    showing.NoteTip = acEditNote->toolTip();
    if (holder->IsDevice && ADDPConfigurable(*holder->Device)) {
        showing.SettingsLabel = sSubnet.Text();
        showing.SettingsTip = acNetworkSettings->toolTip();
    }
    lvValues->Show(rows, showing);
}
