// The main window's commands.

#include "main_window.h"

#include "about_window.h"
#include "catalogue.h"
#include "device_tree.h"
#include "device_tree_model.h"
#include "device_tree_view.h"
#include "file_version.h"
#include "input_dialogs.h"
#include "message_boxes.h"
#include "module_table_model.h"
#include "module_table_view.h"
#include "network_settings_dialog.h"
#include "outcome_texts.h"
#include "property_view.h"
#include "qt_texts.h"
#include "reach_panel.h"
#include "reports.h"
#include "search_presentation.h"
#include "shell_open.h"
#include "system_error.h"
#include "texts.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSaveFile>
#include <QSysInfo>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

// ---- Commands ----

void TfMain::acConfigExecute() {
    const TTVItemsHolder* holder = CurrentHolder();
    if (!holder)
        return;
    if (!holder->IsDevice) {
        OpenNetworkConnectionsPanel(this, [this] {
            ShowOpenFailed(sSettingsNotOpened.Text().arg(NetworkConnectionsPanelCommands()));
        });
        return;
    }
    const TDevice device = *holder->Device;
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
    if (!url.isValid())
        return;
    OpenInBrowser(url, this, [this, url] {
        ShowOpenFailed(sPageNotOpened.Text().arg(url.toDisplayString()));
    });
}

void TfMain::OpenReport(const QString& path) {
    OpenInBrowser(QUrl::fromLocalFile(path), this, [this, path] {
        ShowOpenFailed(sReportNotOpened.Text().arg(QDir::toNativeSeparators(path)));
    });
}

void TfMain::ShowOpenFailed(const QString& text) {
    ShowSelectableWarning(text, u"openFailedBox"_s);
}

void TfMain::ShowSelectableWarning(const QString& text, const QString& name) {
    // The address or path may be the user's or a device's text: plain, never
    // markup, and selectable so that it can be copied into a browser by hand.
    QMessageBox box(QMessageBox::Warning, QGuiApplication::applicationDisplayName(), text,
                    QMessageBox::Ok, this);
    box.setObjectName(name);
    box.setTextFormat(Qt::PlainText);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box.exec();
}

void TfMain::acPLExecute() {
    SwitchLanguage(LangPolish);
}

void TfMain::acENExecute() {
    SwitchLanguage(LangEnglish);
}

void TfMain::SwitchLanguage(std::uint8_t languageId) {
    const bool changed = DM->Config.LanguageID != languageId;
    DM->Config.LanguageID = languageId;
    (languageId == LangPolish ? acPL : acEN)->setChecked(true);
    if (languageId == LangPolish)
        DM->LoadPolishTexts();
    else
        DM->LoadEnglishTexts();
    UseQtTexts(languageId);
    ApplyLanguage();
    // Kept at once: a logout ends the program without closing the window. The
    // language the window starts in is the one stored (or the system's): not
    // written until the user switches.
    if (changed && !FStartingLanguage)
        DM->Config.Save();
}

// Everything the window shows in words, from the texts just loaded.
void TfMain::ApplyLanguage() {
    FGroupHeaders = {sDeviceProperties.Text(), sModuleProperties.Text(),
                     sConnectionProperties.Text(), QString()};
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
    name(acReach, sReachModule);
    FReachPanel->ApplyLanguage();
    name(acCopy, sCopyValue);
    name(acCopyRow, sCopyRow);
    name(acLanguage, sSwitchLanguage);
    name(acContextMenu, sContextMenu);
    name(acConfig, sOpenConfig);
    name(acAbout, sAboutHint);
    name(acFind, sFindDevices);
    name(acPL, sLanguagePolish);
    name(acEN, sLanguageEnglish);
    name(acSwitchView, sSwitchView);
    name(acFilter, sFilterName);
    name(acCompare, sCompareWithReport);
    name(acStopComparing, sStopComparing);
    RetextViews();
    RebuildTree();
    ShowProperties();
}

void TfMain::RetextViews() {
    tvDevices->setAccessibleName(sDeviceTreeName.Text());
    tvModules->setAccessibleName(sModuleTableName.Text());
    lvValues->setAccessibleName(sPropertyListName.Text());
    edFilter->setAccessibleName(sFilterName.Text());
    edFilter->setPlaceholderText(sFilterHint.Text());
    const QString keys = acSwitchView->shortcut().toString(QKeySequence::NativeText);
    const std::pair<QWidget*, const TTextSlot*> tabs[] = {{tvDevices, &sTabTree},
                                                          {tvModules, &sTabTable}};
    for (const auto& [view, text] : tabs) {
        const int tab = tcViews->indexOf(view);
        tcViews->setTabText(tab, text->Text());
        tcViews->setTabToolTip(tab, text->Text() + u" ("_s + keys + u')');
    }
    FTableModel->Retext();
    // Texts sort in the order of the language they are in.
    FTableSort->SetLocale(
        QLocale(DM->Config.LanguageID == LangPolish ? QLocale::Polish : QLocale::English));
}

void TfMain::acAboutExecute() {
    TFAbout about(this, sTagline.Text(), windowTitle(), FileVersionText(),
                  sAllRightsReserved.Text(), QString());
    about.exec();
}

// The window's focus widget, not the application's: the keys may reach a
// view of a window that is not active (TriggerActionOfKey).
void TfMain::acCopyExecute() {
    QString text;
    if (focusWidget() == lvValues) {
        text = lvValues->CurrentText();
    } else if (focusWidget() == tvModules && !tvModules->currentIndex().isValid()) {
        // No row of the table is current: nothing of the tree's is copied.
    } else if (const TTVItemsHolder* holder = CurrentHolder(); holder && holder->IsDevice) {
        // What a technician pastes into a browser or a terminal.
        text = DisplayText(holder->Device->IP);
    } else if (tvDevices->currentIndex().isValid()) {
        text = tvDevices->currentIndex().data().toString();
    }
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

void TfMain::acCopyRowExecute() {
    QString text;
    if (focusWidget() == lvValues) {
        text = lvValues->CurrentRowText();
    } else if (focusWidget() == tvModules) {
        // The row's cells apart by tabs: pasted into a spreadsheet, each
        // takes a cell of its own.
        const QModelIndex current = tvModules->currentIndex();
        if (current.isValid())
            text = FTableModel->CellsAt(FTableSort->mapToSource(current).row()).join(u'\t');
    } else {
        text = tvDevices->currentIndex().data().toString();
    }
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
                                               : static_cast<QAbstractItemView*>(CurrentView()));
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
        QDir(ReportDialogFolder())
            .filePath(u"trovix-"_s + QDateTime::currentDateTime().toString(u"yyyy-MM-dd-HHmm"_s) +
                      u".html"_s);
    QString path = QFileDialog::getSaveFileName(this, sSaveReport.Text().remove(u'…'), suggested,
                                                QStringList{html, csv, json}.join(u";;"_s), &filter,
                                                ReportDialogOptions());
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
    // What the window shows, the comparison with a report included.
    const TSearchPresentation presentation = BuildPresentation(FRun, PresentationOptions());
    QByteArray report;
    if (suffix == u"csv"_s)
        report = ScanReportCsv(presentation, SpreadsheetCsvStyle(DM->Config.LanguageID));
    else if (suffix == u"json"_s)
        report = ScanReportJson(presentation, QDateTime::currentDateTime(),
                                QSysInfo::machineHostName(), DM->Config.LanguageID);
    else
        report = ScanReportHtml(presentation, QDateTime::currentDateTime(),
                                QSysInfo::machineHostName(), DM->Config.LanguageID);
    // Written whole or not at all: a full disk leaves an earlier report as it was.
    QSaveFile file(path);
    ClearLastSystemErrorCode();
    if (!file.open(QIODevice::WriteOnly) || file.write(report) != report.size() || !file.commit()) {
        // The code of the step that failed, read before anything else runs.
        const TSystemError error = SystemError(LastSystemErrorCode(), file.errorString());
        return sReportNotSaved.Text().arg(QDir::toNativeSeparators(path), SystemErrorText(error));
    }
    // Kept at once: the session may end without the window closing.
    DM->Config.ReportFolder = QFileInfo(path).absolutePath();
    DM->Config.Save();
    return {};
}

QString TfMain::ReportDialogFolder() const {
    // The last report's folder, while it is there; else the home folder.
    return !DM->Config.ReportFolder.isEmpty() && QDir(DM->Config.ReportFolder).exists()
               ? DM->Config.ReportFolder
               : QDir::homePath();
}

QFileDialog::Options TfMain::ReportDialogOptions() const {
    // The system's own dialog speaks the system's language: where that is not
    // the window's, Qt's dialog speaks the window's.
    QFileDialog::Options options;
    if (ChooseFirstLanguage(0, SystemLanguageID()) != DM->Config.LanguageID)
        options |= QFileDialog::DontUseNativeDialog;
    return options;
}

void TfMain::acCompareExecute() {
    const QString path = QFileDialog::getOpenFileName(
        this, sCompareWithReport.Text().remove(u'…'), ReportDialogFolder(),
        sReportFilterJSON.Text(), nullptr, ReportDialogOptions());
    if (path.isEmpty())
        return;
    if (const QString error = CompareWith(path); !error.isEmpty())
        ShowSelectableWarning(error, u"compareFailedBox"_s);
}

QString TfMain::CompareWith(const QString& path) {
    TSiteRecordRead read = LoadSiteRecord(path);
    if (read.Error != TSiteRecordError::None)
        return SiteRecordErrorText(read);
    // A report saved before reports said when: the file's own time stands in.
    FReferenceTime =
        read.Record.Created.isValid() ? read.Record.Created : QFileInfo(path).lastModified();
    FReference = std::move(read.Record);
    RebuildTree();
    UpdateCompareButton();
    return {};
}

void TfMain::acStopComparingExecute() {
    if (!FReference)
        return;
    FReference.reset();
    RebuildTree();
    UpdateCompareButton();
}

void TfMain::UpdateCompareButton() {
    acStopComparing->setEnabled(FReference.has_value());
    QAction* face = FReference ? acStopComparing : acCompare;
    if (btCompare->defaultAction() == face)
        return;
    // The focus stays on the button as it changes its face; the other action
    // goes, or the button would offer both as a menu.
    const bool focused = btCompare->hasFocus();
    btCompare->removeAction(btCompare->defaultAction());
    btCompare->setDefaultAction(face);
    if (focused)
        btCompare->setFocus();
}

void TfMain::acEditNoteExecute() {
    const TTVItemsHolder* holder = CurrentHolder();
    if (!holder || !holder->IsDevice)
        return;
    // Copied now: the tree may be rebuilt while the dialog is open. The note
    // belongs to the module's hardware address, wherever it shows by then.
    const TDevice device = *holder->Device;
    if (TNoteBook::Key(DeviceMAC(device)).isEmpty()) {
        ShowInfoMessage(sNoteNeedsMAC);
        return;
    }
    // Named as the tree names it, so that modules sharing an address are told apart.
    TFNote dialog(this, ModuleNodeFor(device, holder->ConflictTag).Text,
                  DM->Notes.Note(DeviceMAC(device)));
    if (dialog.exec() != QDialog::Accepted)
        return;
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
    // Copied now: the tree may be rebuilt while the dialog is open.
    const TDevice device = *holder->Device;
    const TNIC nic = *holder->NIC;
    const QString mac = DeviceMAC(device);
    const QString connection = device.LocalIP;
    TFNetworkSettings dialog(this,
                             restartOnly ? TFNetworkSettings::TMode::RestartOnly
                                         : TFNetworkSettings::TMode::Settings,
                             ModuleNodeFor(device).Text, NetworkSettingsOffer(device, &nic),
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
    connect(&dialog, &TFNetworkSettings::StopRequested, &exchange, &TADDPExchange::Stop);
    connect(&exchange, &TADDPExchange::Stopped, &dialog, &TFNetworkSettings::ShowStopped);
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

QModelIndex TfMain::FindModuleNode(const std::function<bool(const TDevice&)>& matches) const {
    const auto find = [this, &matches](const auto& self, const QModelIndex& parent) -> QModelIndex {
        for (int row = 0; row < FTreeModel->rowCount(parent); ++row) {
            const QModelIndex node = FTreeModel->index(row, 0, parent);
            const TTVItemsHolder* holder = FTreeModel->HolderOf(node);
            if (holder && holder->IsDevice && holder->Device->Change != DeviceChange::Lost &&
                matches(*holder->Device))
                return node;
            if (const QModelIndex found = self(self, node); found.isValid())
                return found;
        }
        return {};
    };
    return find(find, QModelIndex());
}

void TfMain::SelectModuleNode(const QModelIndex& node) {
    // Shown, whatever the filter says: the user waited for it.
    if (!FTreeFilter->mapFromSource(node).isValid())
        SetFilter(QString());
    tvDevices->setCurrentIndex(FTreeFilter->mapFromSource(node));
}

void TfMain::SelectModuleByMAC(const QString& mac) {
    if (const QModelIndex node =
            FindModuleNode([&mac](const TDevice& device) { return DeviceMAC(device) == mac; });
        node.isValid()) {
        SelectModuleNode(node);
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
    acReach->setEnabled(Reachable(holder));
    bool lostShown = false;
    for (const TNIC& nic : FRun.NICs().NICs()) {
        for (const TDevice* device : nic.Devices)
            lostShown = lostShown || device->Change == DeviceChange::Lost;
    }
    acClearLost->setEnabled(lostShown);
}
