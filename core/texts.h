#pragma once

#include <QString>

#include <array>
#include <cstdint>

// The language-dependent texts of the user interface. Each text lives in a slot
// that a language fill (TDM::LoadEnglishTexts / LoadPolishTexts) replaces as a
// whole. Whoever must follow a later language switch keeps a pointer to the slot;
// whoever stores a text (a device record) copies it with Text().
//
// Threading: fills run on the GUI thread; Text() may be called from any thread.
// One catalogue-wide read/write lock covers every fill and every copy, so a
// reader never sees a half-replaced text and a fill replaces all slots at once.
class TTextSlot {
public:
    TTextSlot() = default;
    TTextSlot(const TTextSlot&) = delete;
    TTextSlot& operator=(const TTextSlot&) = delete;

    QString Text() const;

private:
    friend class TTextFill;
    QString FText;
};

// Holds the catalogue's write lock for its lifetime; only the language fills use it.
class TTextFill {
public:
    TTextFill();
    ~TTextFill();
    TTextFill(const TTextFill&) = delete;
    TTextFill& operator=(const TTextFill&) = delete;

    void Set(TTextSlot& slot, const QString& text);
};

// How many fills have ended. A text copied from the slots while it was N
// reads in their language for as long as it stays N.
std::uint64_t TextFillCount();

// Language identifiers: the platform's primary language ids of the two languages.
inline constexpr std::uint8_t LangEnglish = 9;
inline constexpr std::uint8_t LangPolish = 21;

// Language-independent, set before anything else runs.
extern const QString CompanyName;

// Property labels, by property id 0..15 (ids 5 and 10 are distinct slots).
extern TTextSlot sLabelName, sLabelMAC, sLabelIP, sLabelMask, sLabelGateway, sLabelFirmware,
    sLabelPort, sLabelProducer, sLabelProductName, sLabelProtocolVersion, sLabelControllerFirmware,
    sLabelHardware, sLabelMemoryCapacity, sLabelCommSpeed, sLabelID, sLabelStandaloneDevice;

// Model names of the maker's product list other than "Other device"; their texts
// come with the product list (TDM).
inline constexpr int ModelNameSlotCount = 40;
extern std::array<TTextSlot, ModelNameSlotCount> sModelNames;

// Generic texts.
extern TTextSlot sOtherDevice, sM1, sM2, sFindDevices, sOpenConfig, sAboutHint,
    sUnrecognizedDevices, sUnknownDevice, sYes, sNo, sModuleProperties, sDeviceProperties,
    sConnectionProperties, sNoAdminRights, sDHCPOn, sTagline, sAllRightsReserved, sNotConfigurable,
    sType, sStatus, sStatusUp, sStatusDown, sStatusTesting, sStatusUnknown, sStatusDormant,
    sStatusNotPresent, sStatusLowLayerDown, sShowAllConnections;

// A discovery port that could not be used: %1 the UDP port, %2 the address of
// the connection.
extern TTextSlot sPortUnusable;

// After the search: search by address, subnets, changes, notes and reports.
extern TTextSlot sOtherNetworks, sSearchAddresses, sSearchAddressesPrompt, sAddressListEmpty,
    sAddressBadItem, sAddressReversed, sAddressNotUnicast, sAddressTooMany, sAddresses, sSubnet,
    sOutsideSubnet, sNote, sEditNote, sNotePrompt, sNoteNeedsMAC, sLastSearch, sNewModule,
    sLostModule, sClearLost, sSaveReport, sReportFilterCSV, sReportFilterJSON, sReportFilterHTML,
    sReportNotSaved, sOpenReport, sReportTitle, sReportCreated, sNoModules, sColConnection,
    sColConnectionAddress, sColModuleAddress, sColModule, sColDevice, sColModuleFirmware,
    sColDeviceFirmware;

// What each module's state is: its controller's (the label, and being
// asked, not answering, answered, a standalone device not asked), a type code
// the catalogue does not know (%1 the code), a module found again after it was
// marked not found, and the labels of a module answering two protocols (%1 of
// the firmware's: the protocol).
extern TTextSlot sController, sControllerAsking, sControllerNoAnswer, sControllerAnswered,
    sControllerNotAsked, sUnknownDeviceCode, sFoundAgain, sLabelQELID, sLabelLantronixProduct,
    sLabelProtocolFirmware;

// Modules of one connection that answered from one address with different
// hardware addresses: the row's label and value ("also %1": the other MACs),
// the report's mark, and the row on the controller's answer they share (%1 the
// address).
extern TTextSlot sAddressConflict, sAlsoMACs, sConflictMark, sSharedAnswer, sSharedAnswerFrom;
// After the first few other MACs of a conflict: the count of the rest
// (CountText forms, %n the count).
extern TTextSlot sAndMoreMACs;

// What the system could not open: %1 the page's address, the report's path, or
// the connection editors tried.
extern TTextSlot sPageNotOpened, sReportNotOpened, sSettingsNotOpened;

// Why a search may be incomplete: %1 the connection's address, %2 the system's
// reason; %1 the system's reason; none; %1 the controllers not answered yet.
extern TTextSlot sSendFailed, sSendFailedByAddress, sNeighbourTableFull, sTimeRanOut;
// One address answered with more hardware addresses than are listed: %1 the
// address, %2 sAnsweredWithMACs with its count, %3 sMACsListed with its count
// (both CountText forms, %n the count).
extern TTextSlot sTooManyAtAddress, sAnsweredWithMACs, sMACsListed;

// The tree's and the reports' empty state of a search with no connection of
// the PC's own.
extern TTextSlot sNoConnection;

// The network settings of a Digi module over ADDP, from the window and the scanner.
extern TTextSlot sNetworkSettings, sRestartModule, sNetworkSettingsTitle, sUseDHCP,
    sUseStaticAddress, sADDPPassword, sRestartAfterwards, sBadIPv4Address, sBadSubnetMask,
    sAddressNotHost, sGatewayOutside, sPasswordTooLong, sADDPSending, sADDPDone,
    sADDPDoneRestarting, sADDPWrongPassword, sADDPRefused, sADDPNoAnswer, sADDPNotSent,
    sSearchAgainIn, sSearchNow, sModuleNotFoundAgain, sModuleFoundAgain, sConfirmRestart,
    sADDPModuleNotFound;

// An ADDP request stopped while it was out: the button that stops it, and what
// the module may have done meanwhile (settings, restart; nothing sent yet).
extern TTextSlot sStop, sADDPStoppedSettings, sADDPStoppedRestart, sADDPStoppedBeforeSending;

// A saved report read as the record of a site, to compare a search with: %1
// its path each time; the system's reason; the size limit in MB; the byte
// where it stops being JSON; where its content is not a report's (a path into
// the document such as $.connections[0].ip); its version and the newest this
// version reads.
extern TTextSlot sRecordMissing, sRecordNotAFile, sRecordNotRead, sRecordTooLarge, sRecordNotJSON,
    sRecordNotReport, sRecordNewer;

// A module outside its connection's subnets reached through a temporary
// address of the PC: the command, the consent (%1 the address, %2 the
// connection, %3 the module), the row that says it (%1 the address), the
// status bar's item (%1 the address, %2 the module) and its button, what
// could not be done (%1 the module's address; the helper's path; the
// connection; the system's reason) and a temporary address gone (%1).
extern TTextSlot sReachModule, sReachConsentTitle, sReachConsent, sReachChoosing, sReachedFrom,
    sReachedFromValue, sTemporaryAddresses, sTemporaryAddressItem, sRelease, sReachNotPermitted,
    sReachHelperMissing, sReachNoConnection, sReachNotPrivate, sReachNoFreeAddress,
    sReachSystemError, sReachBroken, sTemporaryAddressGone;
// trovix-scan --reach: its option and help, and what it says of a module it
// cannot reach (%1 its address; %2 the temporary address).
extern TTextSlot sScanOptionReach, sScanReachHelp, sScanReachAddress, sScanReachNotWith,
    sScanReachNotFound, sScanReachNotOutside, sScanReachNoAnswer;

// Indexed by a connection's operational status 0..7; entry 0 is the "Status" slot.
extern const std::array<const TTextSlot*, 8> OperStatusTexts;

// The slot to show for any status value; values the platform never reports
// (above 7) show the "Unknown" text.
const TTextSlot& OperStatusText(std::uint32_t status);

// The window at the keyboard: the commands without a button of their own, the
// accessible names of the views and of the toolbar's buttons.
extern TTextSlot sCopyValue, sSwitchLanguage, sContextMenu, sDeviceTreeName, sPropertyListName,
    sLanguagePolish, sLanguageEnglish;

// The window at the keyboard and on small screens: the command that copies
// a row's whole text.
extern TTextSlot sCopyRow;

// What the system said when a call failed, by its kind (TSystemFault); the
// system's own words follow in parentheses. The ADDP request not sent, with
// one of those: %1 the connection's address, %2 the system's reason.
extern TTextSlot sFaultNetworkUnreachable, sFaultHostUnreachable, sFaultConnectionRefused,
    sFaultTimedOut, sFaultAddressNotAvailable, sFaultPermissionDenied, sFaultNoBufferSpace,
    sFaultDiskFull, sFaultReadOnly, sADDPNotSentBecause;

// trovix-scan: its --help (the description, the options and the names of
// their values, the ADDP commands) and what it says of wrong arguments.
extern TTextSlot sScanHelp, sScanOptionJSON, sScanOptionCSV, sScanOptionHTML, sScanOptionLang,
    sScanOptionAddress, sScanOptionWatch, sScanOptionHelp, sScanValueList, sScanValueSeconds,
    sScanADDPHelp, sScanOptionADDPSet, sScanOptionADDPDHCP, sScanOptionADDPReboot, sScanOptionIP,
    sScanOptionMask, sScanOptionGateway, sScanOptionPasswordFile, sScanValueAddress, sScanValueMask,
    sScanValueFile, sScanUnexpectedArgument, sScanWatchSeconds, sScanWatchNotWithReport,
    sScanOneFormat, sScanLangValue, sScanNotWithADDP, sScanOneADDPCommand, sScanGivenTwice,
    sScanADDPSetNeeds, sScanOnlyWithADDPSet, sScanDHCPOnOff, sScanNotMAC, sScanPasswordFile,
    sScanOptionCompare, sScanCompareOneFile, sScanCompareNotWith;

// The module table beside the tree: the tabs of the two views, the table's
// accessible name, its column headers (IP, MAC and the rest share the
// property labels and the reports' columns where the words are the same), a
// module with nothing else to say of it, the filter field above both views
// (its accessible name and the hint in it) and the commands that switch the
// view and reach the filter.
extern TTextSlot sTabTree, sTabTable, sModuleTableName, sColProtocol, sColController,
    sColControllerFirmware, sColStatus, sIdentified, sFilterName, sFilterHint, sSwitchView;

// The summary line of the status bar after a search (CountText forms, %n the
// count; the parts follow sSummaryModules after a colon, joined by commas),
// and during one (%n the modules found so far).
extern TTextSlot sSummaryModules, sSummaryIdentified, sSummaryNoAnswer, sSummaryConflict,
    sSummaryOutside, sSummaryLost, sSummarySearching;

// The web page's first sections: the site's heading, the column of the
// connections' adapters, and the heading of the table of every module.
extern TTextSlot sReportSite, sReportAdapter, sReportModules;

// trovix-scan --csv-separator: its help, the name of its value, and what it
// says of a wrong one (%1 what was given).
extern TTextSlot sScanOptionCSVSeparator, sScanValueCharacter, sScanCSVSeparatorBad,
    sScanCSVSeparatorOnlyWithCSV;

// The search compared with a saved report (the site's record): the commands
// that start and stop it; how a module differs from the record (%1 of
// sSinceMoved: its address in the record); the property group, the web page's
// section and the CSV column of the differences (%1 the report's date and
// time); a difference's row ("Change") and its values (%1 the record's, %2
// the search's); the labels of the values the record holds that no other
// label names; the summary line's part (%1 the date and time, %2 the counts)
// and its counts (CountText forms); the page's word for no difference; the
// tree's node of modules of the record on no connection of this PC; the
// heading of the page's column of what differs.
extern TTextSlot sCompareWithReport, sStopComparing, sSinceNew, sSinceMoved, sSinceChanged,
    sSinceMissing, sSinceGroup, sChangesSince, sSinceChangeLabel, sWasNow, sFieldControllerStatus,
    sFieldControllerHardware, sSummarySince, sSummarySinceNew, sSummarySinceMoved,
    sSummarySinceChanged, sSummarySinceMissing, sNoChanges, sMissingElsewhere, sReportDifferences;

// A text with a count, in the grammatical number the count takes. forms holds
// the text's forms separated by "|", each with %n where the count goes: two
// forms follow the English rule (1; everything else), three the Polish one (1;
// 2-4 except 12-14 in the last two digits; everything else, 0 included), so a
// slot's English and Polish fills each carry their own language's forms. A
// text without "|" is taken whatever the count.
QString CountText(const QString& forms, qint64 count);
