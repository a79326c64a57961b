#pragma once

#include "device_tree_model.h"
#include "search_presentation.h"
#include "search_run.h"
#include "site_record.h"

#include <QFileDialog>
#include <QList>
#include <QMainWindow>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>

class QAction;
class QActionGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QModelIndex;
class QSplitter;
class QTabWidget;
class QToolButton;
class QWidget;
class TDeviceTreeFilter;
class TDeviceTreeView;
class TModuleTableModel;
class TModuleTableSort;
class TModuleTableView;
class TMainToolBar;
class TPropertyView;
class TReachPanel;
struct TReachTarget;
struct TDevice;
struct TNIC;

// Where the main window opens: saved (its place when it last closed; null when
// none) when its centre lies on one of screens (their available geometries),
// moved and cut to lie wholly on that screen; else about two thirds of the
// primary screen's room (at least 1000x700 where there is room for it), centred.
QRect OpeningGeometry(const QRect& saved, const QList<QRect>& screens, const QRect& primary);

// The tool's working window: the toolbar, the filter field, the tree of
// connections and modules and the table of modules as two tabs, the property
// list of the selected node, the summary line, and the search they show.
//
// Contract: GUI thread only. The search run (FRun) owns the device and
// connection lists; the tree model's holders point into them and are dropped
// before a search empties them (SearchStarting). The tree is updated in place,
// never cleared, so the view keeps its selection and scroll position; the
// selection is also remembered by the keys of its node (NodeKey), so a module
// that comes back in a later build is selected again, even where several
// answer from one address. The table and the tree show one presentation and
// share one selection: the tree's current node is the window's, and a module
// selected in the table is made current in the tree (and the other way
// round), so every command reads the tree's. The filter field filters both
// through proxies; a module it hides stays remembered and is selected again
// when it shows. Destroying the window stops a running
// search: the engine thread ends (closing its sockets and connections), then
// the lists go.
class TfMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfMain(QWidget* owner = nullptr);
    ~TfMain() override;

    // Commands.
    void acFindExecute();
    void acConfigExecute();
    void acPLExecute();
    void acENExecute();
    void acAboutExecute();
    void acShowEmptyConnectionsExecute();
    void acSearchAddressesExecute();
    void acSaveReportExecute();
    void acEditNoteExecute();
    void acClearLostExecute();
    // To the clipboard: the selected property row's value, or the tree's
    // current module's address (another node's text).
    void acCopyExecute();
    // To the clipboard: the current row's whole text, of the property list
    // ("label: value") or of the tree.
    void acCopyRowExecute();
    // The other language of the two.
    void acLanguageExecute();
    // The context menu of the focused view (the view shown when none has the focus).
    void acContextMenuExecute();
    // The other view of the two, tree or table, with the keyboard in it.
    void acSwitchViewExecute();
    // The keyboard to the filter field, its text selected.
    void acFilterExecute();
    // The rows of both views that match text (TModuleFilter); empty: all.
    void SetFilter(const QString& text);
    // The selected Digi module's network settings, or its restart, over ADDP.
    void acNetworkSettingsExecute();
    void acRestartModuleExecute();
    // The selected module outside its connection's subnets, reached through
    // a temporary address of the PC (ui/reach_panel.h), then asked again.
    void acReachExecute();
    // A saved report chosen to compare the search with, and the end of it.
    void acCompareExecute();
    void acStopComparingExecute();

    // What those commands do once the user has answered their dialog; each
    // returns what went wrong in the user's words, or an empty text.
    // A search of the connections and of the addresses in text (remembered as
    // the last list used).
    QString SearchAddresses(const QString& text);
    // The report of what the window shows, in the format the file name's
    // extension names (.csv, .json, else HTML), written whole or not at all.
    QString SaveReport(const QString& path);
    // Keeps the note of the module (empty: removes it) and shows it.
    QString SetNote(const TDevice& device, const QString& note);
    // From now on the views, the summary line and the reports compare the
    // search with the report at path (a JSON report saved earlier), until
    // acStopComparingExecute; a report that cannot be read leaves the
    // comparison as it was.
    QString CompareWith(const QString& path);
    bool Comparing() const { return FReference.has_value(); }
    // Opens a saved report in the browser; when the system cannot, a message
    // box says so with the report's path (later: the opener is not waited for).
    void OpenReport(const QString& path);

    // The tree and the property list.
    void RebuildTree();
    // At most one rebuild per RebuildIntervalMs while answers pour in; the last
    // change always gets its rebuild.
    static constexpr int RebuildIntervalMs = 100;
    void ShowProperties();

    // The search the window shows (tests wait on its signals).
    const TDiscoveryRun& Run() const { return FRun; }
    // This user may not search (UserMaySearch): the window shows the
    // administrator warning and ends.
    bool NotAdmin() const { return FNotAdmin; }

    // The holder of a tree node (of the tree model, or of a proxy over it), or
    // nullptr ("Unrecognized devices", or a node of the previous search while
    // the next one starts).
    static const TTVItemsHolder* HolderOf(const QModelIndex& node);
    // The summary line as the status bar shows it.
    QString SummaryLine() const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateActions();
    // The toolbar, made under parent.
    QWidget* CreateIconBar(QWidget* parent);
    void CreateViews(QWidget* panel);
    void FormShow();
    void LoadLanguage(std::uint8_t languageId);
    // Where the window opens (OpeningGeometry on the present screens).
    void PlaceWindow();
    // Its place now, for the settings (kept when they are saved).
    void RememberGeometry();
    // The language commands: the texts, Qt's own texts and the setting.
    void SwitchLanguage(std::uint8_t languageId);
    void ApplyLanguage();

    void OnSearchStarting();
    void OnBusyChanged(bool busy);
    void OnDevicesChanged();
    void OnSearchFinished();
    void OnPortUnusable(std::uint16_t port, const QString& address);
    void OnSearchProblem(const TSearchProblem& problem);
    void RebuildTimerTimer();
    void EnterBusy();
    void RestoreIdle();

    void tvDevicesChange(const QModelIndex& node);
    void tvModulesChange(const QModelIndex& row);
    void tcViewsChange(int index);
    // The view the tabs show: the tree or the table.
    QWidget* CurrentView() const;
    // The tree's current node, in the tree model.
    QModelIndex CurrentNode() const;
    // The table's row of the tree's current node made current, or none.
    void SyncTableToTree();
    void UpdateSummary();
    // The table's columns as the settings keep them, and back.
    void RestoreTableColumns();
    void RememberTableColumns();
    void TableColumnsChanged();
    void RetextViews();
    // What every build of the presentation is asked for: the views' and the
    // reports' alike.
    TPresentationOptions PresentationOptions() const;
    // The button at the bottom offers to compare, or to stop comparing.
    void UpdateCompareButton();
    void UpdateCommands();
    void FitTreeWidth();
    void SelectRemembered();
    // The keyboard's place when the user has none: the first connection
    // current (remembered as the user's choice unless a build is applied).
    void SelectFirstConnection();
    // The focus leaves what the search is about to turn off for the tree,
    // rather than for the next button in Tab order.
    void KeepFocusFromDisabled(std::initializer_list<QAction*> actions);
    // The tree's current node's holder.
    const TTVItemsHolder* CurrentHolder() const;
    // A modal warning that the system could not open something, its address or
    // path selectable to copy.
    void ShowOpenFailed(const QString& text);
    // Such a warning of any text, its box named name.
    void ShowSelectableWarning(const QString& text, const QString& name);
    // Where the report dialogs open, and in whose language.
    QString ReportDialogFolder() const;
    QFileDialog::Options ReportDialogOptions() const;
    void OpenNetworkSettings(bool restartOnly);
    // After a module's restart: the countdown, the search, and the module
    // selected again by its hardware address wherever it answers then.
    void WaitForRestart(const QString& mac, const QString& outcome);
    void SelectModuleByMAC(const QString& mac);
    // The module node whose record matches (of the tree's model, not of its
    // filter), or an invalid index.
    QModelIndex FindModuleNode(const std::function<bool(const TDevice&)>& matches) const;
    // Makes such a node the window's selection, clearing a filter that hides it.
    void SelectModuleNode(const QModelIndex& node);
    // Whether the node's module can be reached through a temporary address.
    bool Reachable(const TTVItemsHolder* holder) const;
    void OnModuleReached(const TReachTarget& target, const QString& address);

    TDiscoveryRun FRun;
    QTimer FRebuildTimer;
    bool FRebuildPending = false;
    // What the tree shows now; the next build takes over what did not change.
    TSearchPresentation FPresentation;
    // Ports of this search that could not be used, said once at its end.
    // Said after the search in one box that does not hold the window: ports that
    // could not be used, and why the results may be incomplete.
    QStringList FUnusablePorts;

    // The keys of the node the user selected last (TDeviceTreeModel::KeyPathOf).
    QStringList FSelPath;
    // A build is being applied: selection changes are the model's, not the user's.
    bool FApplying = false;
    bool FFitPending = false; // FitTreeWidth is queued
    bool FNotAdmin = false;
    bool FShown = false;
    bool FStartingLanguage = false; // LoadLanguage: the language the window starts in
    // Headers of the property groups, in the current language.
    std::array<QString, PropertyGroup::Count> FGroupHeaders;
    // The report the search is compared with, and when it was made (its
    // "created", else the file's time).
    std::optional<TSiteRecord> FReference;
    QDateTime FReferenceTime;

    QAction* acFind = nullptr;
    QAction* acConfig = nullptr;
    QAction* acPL = nullptr;
    QAction* acEN = nullptr;
    QAction* acAbout = nullptr;
    QAction* acShowEmptyConnections = nullptr;
    QAction* acSearchAddresses = nullptr;
    QAction* acSaveReport = nullptr;
    QAction* acEditNote = nullptr;
    QAction* acClearLost = nullptr;
    QAction* acNetworkSettings = nullptr;
    QAction* acRestartModule = nullptr;
    QAction* acReach = nullptr;
    QAction* acCopy = nullptr;
    QAction* acCopyRow = nullptr;
    QAction* acLanguage = nullptr;
    QAction* acContextMenu = nullptr;
    QAction* acSwitchView = nullptr;
    QAction* acFilter = nullptr;
    QAction* acCompare = nullptr;
    QAction* acStopComparing = nullptr;
    QActionGroup* FLanguageGroup = nullptr;

    TMainToolBar* FToolBar = nullptr;
    TReachPanel* FReachPanel = nullptr;

    QSplitter* Splitter1 = nullptr;
    QLineEdit* edFilter = nullptr;
    QTabWidget* tcViews = nullptr;
    TDeviceTreeView* tvDevices = nullptr;
    TDeviceTreeModel* FTreeModel = nullptr;
    TDeviceTreeFilter* FTreeFilter = nullptr;
    TModuleTableView* tvModules = nullptr;
    TModuleTableModel* FTableModel = nullptr;
    TModuleTableSort* FTableSort = nullptr;
    QLabel* lbSummary = nullptr;
    // The table's columns are kept a moment after the last change: a drag
    // of a column's edge changes it at every step.
    QTimer FColumnsTimer;
    // One view follows the other's selection: its own change is not the user's.
    bool FSyncing = false;
    TPropertyView* lvValues = nullptr;
    QCheckBox* cbShowEmptyConnections = nullptr;
    QToolButton* btSearchAddresses = nullptr;
    QToolButton* btSaveReport = nullptr;
    QToolButton* btCompare = nullptr;
};
