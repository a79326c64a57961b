/*
 * Defines the catalogue of interface texts and guards it with one lock. A language fill constructs
 * a TTextFill, which takes the write lock, passes each slot through Set, and on destruction raises
 * the fill count and releases the lock. Text() copies a slot under the read lock, so it waits
 * while a fill is under way. Helpers pick the slot for a connection status and the grammatical
 * form for a count.
 */
#include "texts.h"

#include <QReadWriteLock>
#include <QStringList>

#include <atomic>

namespace {

// One lock for the whole catalogue: a fill holds it for writing from its first
// slot to its last, every copy holds it for reading. QReadWriteLock is not
// recursive, so nothing may read a slot while it holds a TTextFill.
QReadWriteLock& CatalogueLock() {
    // Constructed on the first call, which C++ makes thread-safe, so it is ready whenever the
    // first fill or copy comes, static initialization included.
    static QReadWriteLock lock;
    return lock;
}

// Atomic, so TextFillCount can read it from any thread without taking the lock.
std::atomic<std::uint64_t> FillCount{0};

} // namespace

QString TTextSlot::Text() const {
    // The returned QString is made while the lock is held; a later fill gives the slot another
    // string and leaves this copy as it was.
    QReadLocker locker(&CatalogueLock());
    return FText;
}

// Blocks until the readers have finished. A second TTextFill on the same thread, while the first
// one lives, would wait for itself forever.
TTextFill::TTextFill() {
    CatalogueLock().lockForWrite();
}

TTextFill::~TTextFill() {
    // Counted before the unlock. Whoever sees the new count and then calls Text() waits for the
    // fill to end and gets the new text. So read the count first and copy afterwards: a count read
    // too early only looks outdated and leads to another copy, while the reverse order could pair
    // an old text with the new count.
    FillCount.fetch_add(1, std::memory_order_relaxed);
    CatalogueLock().unlock();
}

std::uint64_t TextFillCount() {
    return FillCount.load(std::memory_order_relaxed);
}

// Takes no lock of its own: the TTextFill it is called on already holds the write lock. As FText
// is private, this is the one way a slot's text changes.
void TTextFill::Set(TTextSlot& slot, const QString& text) {
    slot.FText = text;
}

const QString CompanyName = QStringLiteral("QEL Technology");

// Slots start empty, so Text() returns an empty string until a fill has set them.
TTextSlot sLabelName, sLabelMAC, sLabelIP, sLabelMask, sLabelGateway, sLabelFirmware, sLabelPort,
    sLabelProducer, sLabelProductName, sLabelProtocolVersion, sLabelControllerFirmware,
    sLabelHardware, sLabelMemoryCapacity, sLabelCommSpeed, sLabelID, sLabelStandaloneDevice;

std::array<TTextSlot, ModelNameSlotCount> sModelNames;

TTextSlot sOtherDevice, sM1, sM2, sFindDevices, sOpenConfig, sAboutHint, sUnrecognizedDevices,
    sUnknownDevice, sYes, sNo, sModuleProperties, sDeviceProperties, sConnectionProperties,
    sNoAdminRights, sDHCPOn, sTagline, sAllRightsReserved, sNotConfigurable, sType, sStatus,
    sStatusUp, sStatusDown, sStatusTesting, sStatusUnknown, sStatusDormant, sStatusNotPresent,
    sStatusLowLayerDown, sShowAllConnections, sPortUnusable;

TTextSlot sOtherNetworks, sSearchAddresses, sSearchAddressesPrompt, sAddressListEmpty,
    sAddressBadItem, sAddressReversed, sAddressNotUnicast, sAddressTooMany, sAddresses, sSubnet,
    sOutsideSubnet, sNote, sEditNote, sNotePrompt, sNoteNeedsMAC, sLastSearch, sNewModule,
    sLostModule, sClearLost, sSaveReport, sReportFilterCSV, sReportFilterJSON, sReportFilterHTML,
    sReportNotSaved, sOpenReport, sReportTitle, sReportCreated, sNoModules, sColConnection,
    sColConnectionAddress, sColModuleAddress, sColModule, sColDevice, sColModuleFirmware,
    sColDeviceFirmware;

TTextSlot sController, sControllerAsking, sControllerNoAnswer, sControllerAnswered,
    sControllerNotAsked, sUnknownDeviceCode, sFoundAgain, sLabelQELID, sLabelLantronixProduct,
    sLabelProtocolFirmware;

TTextSlot sAddressConflict, sAlsoMACs, sConflictMark, sSharedAnswer, sSharedAnswerFrom;
TTextSlot sAndMoreMACs;

TTextSlot sPageNotOpened, sReportNotOpened, sSettingsNotOpened;

TTextSlot sSendFailed, sSendFailedByAddress, sNeighbourTableFull, sTimeRanOut;
TTextSlot sTooManyAtAddress, sAnsweredWithMACs, sMACsListed;
TTextSlot sNoConnection;

TTextSlot sNetworkSettings, sRestartModule, sNetworkSettingsTitle, sUseDHCP, sUseStaticAddress,
    sADDPPassword, sRestartAfterwards, sBadIPv4Address, sBadSubnetMask, sAddressNotHost,
    sGatewayOutside, sPasswordTooLong, sADDPSending, sADDPDone, sADDPDoneRestarting,
    sADDPWrongPassword, sADDPRefused, sADDPNoAnswer, sADDPNotSent, sSearchAgainIn, sSearchNow,
    sModuleNotFoundAgain, sModuleFoundAgain, sConfirmRestart, sADDPModuleNotFound;

TTextSlot sStop, sADDPStoppedSettings, sADDPStoppedRestart, sADDPStoppedBeforeSending;

TTextSlot sRecordMissing, sRecordNotAFile, sRecordNotRead, sRecordTooLarge, sRecordNotJSON,
    sRecordNotReport, sRecordNewer;

// The position is the status number, so the order must stay. The entries are addresses of slots,
// not copies of texts, so a language fill shows through without the table being touched.
const std::array<const TTextSlot*, 8> OperStatusTexts = {
    &sStatus,        &sStatusUp,      &sStatusDown,       &sStatusTesting,
    &sStatusUnknown, &sStatusDormant, &sStatusNotPresent, &sStatusLowLayerDown,
};

const TTextSlot& OperStatusText(std::uint32_t status) {
    // The status is unsigned, so this one test bounds the index: 7 reads the last entry, 8 already
    // gives sStatusUnknown.
    if (status >= OperStatusTexts.size())
        return sStatusUnknown;
    return *OperStatusTexts[status];
}

TTextSlot sCopyValue, sSwitchLanguage, sContextMenu, sDeviceTreeName, sPropertyListName,
    sLanguagePolish, sLanguageEnglish;

TTextSlot sCopyRow;

TTextSlot sFaultNetworkUnreachable, sFaultHostUnreachable, sFaultConnectionRefused, sFaultTimedOut,
    sFaultAddressNotAvailable, sFaultPermissionDenied, sFaultNoBufferSpace, sFaultDiskFull,
    sFaultReadOnly, sADDPNotSentBecause;

TTextSlot sScanHelp, sScanOptionJSON, sScanOptionCSV, sScanOptionHTML, sScanOptionLang,
    sScanOptionAddress, sScanOptionWatch, sScanOptionHelp, sScanValueList, sScanValueSeconds,
    sScanADDPHelp, sScanOptionADDPSet, sScanOptionADDPDHCP, sScanOptionADDPReboot, sScanOptionIP,
    sScanOptionMask, sScanOptionGateway, sScanOptionPasswordFile, sScanValueAddress, sScanValueMask,
    sScanValueFile, sScanUnexpectedArgument, sScanWatchSeconds, sScanWatchNotWithReport,
    sScanOneFormat, sScanLangValue, sScanNotWithADDP, sScanOneADDPCommand, sScanGivenTwice,
    sScanADDPSetNeeds, sScanOnlyWithADDPSet, sScanDHCPOnOff, sScanNotMAC, sScanPasswordFile,
    sScanOptionCompare, sScanCompareOneFile, sScanCompareNotWith;

TTextSlot sReachModule, sReachConsentTitle, sReachConsent, sReachChoosing, sReachedFrom,
    sReachedFromValue, sTemporaryAddresses, sTemporaryAddressItem, sRelease, sReachNotPermitted,
    sReachHelperMissing, sReachNoConnection, sReachNotPrivate, sReachNoFreeAddress,
    sReachSystemError, sReachBroken, sTemporaryAddressGone;
TTextSlot sScanOptionReach, sScanReachHelp, sScanReachAddress, sScanReachNotWith,
    sScanReachNotFound, sScanReachNotOutside, sScanReachNoAnswer;
TTextSlot sTabTree, sTabTable, sModuleTableName, sColProtocol, sColController,
    sColControllerFirmware, sColStatus, sIdentified, sFilterName, sFilterHint, sSwitchView;

TTextSlot sSummaryModules, sSummaryIdentified, sSummaryNoAnswer, sSummaryConflict, sSummaryOutside,
    sSummaryLost, sSummarySearching;

TTextSlot sReportSite, sReportAdapter, sReportModules;

TTextSlot sScanOptionCSVSeparator, sScanValueCharacter, sScanCSVSeparatorBad,
    sScanCSVSeparatorOnlyWithCSV;

TTextSlot sCompareWithReport, sStopComparing, sSinceNew, sSinceMoved, sSinceChanged, sSinceMissing,
    sSinceGroup, sChangesSince, sSinceChangeLabel, sWasNow, sFieldControllerStatus,
    sFieldControllerHardware, sSummarySince, sSummarySinceNew, sSummarySinceMoved,
    sSummarySinceChanged, sSummarySinceMissing, sNoChanges, sMissingElsewhere, sReportDifferences;

// Splits the forms at "|", picks one by the count and puts the number in. How many forms there are
// decides the rule, so the function needs no language: "%n module|%n modules" with 5 gives "5
// modules".
QString CountText(const QString& forms, qint64 count) {
    const QStringList choices = forms.split(QLatin1Char('|'));
    qsizetype form = 0;
    // Only the choice of form ignores the sign; the number shown keeps it, so -1 takes the first
    // form and reads "-1".
    const qint64 n = count < 0 ? -count : count;
    if (choices.size() == 2) {
        form = n == 1 ? 0 : 1;
    } else if (choices.size() >= 3) {
        const qint64 lastTwo = n % 100;
        const qint64 last = n % 10;
        // Compares the whole number, not its last digit: 21 and 101 end in 1 but take the third
        // form.
        if (n == 1)
            form = 0;
        else if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14))
            form = 1;
        else
            form = 2;
    }
    // The index stays within the list: a single form leaves it at 0, two forms give at most 1,
    // three or more at most 2. A fourth form would never be chosen.
    QString text = choices.value(form);
    // Replaces each %n in the form; one without it stays as it is. QString::number adds no group
    // separators, so 1200 reads "1200" in both languages.
    return text.replace(QStringLiteral("%n"), QString::number(count));
}
