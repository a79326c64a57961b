/*
 * Turns the engine's result codes into sentences for the user. Each function but
 * PasswordTooLongText picks a text by its code and fills in what came with that code, such as an
 * address, a path or a count. SystemErrorText is the common part: a send failure, an ADDP request
 * that was not sent and a failed reach all place its result inside their own sentence. The only
 * state is its lookup table, which never changes after it is built, so the functions can be called
 * in any order.
 */
#include "outcome_texts.h"

#include "device_tree.h"
#include "texts.h"

#include <QDir>

#include <map>

using namespace Qt::StringLiterals;

// The table is built on the first call and holds pointers to text slots, not texts: Text() is
// asked anew on each call, so the table itself fixes no language.
QString SystemErrorText(const TSystemError& error) {
    static const std::map<TSystemFault, const TTextSlot*> texts = {
        {TSystemFault::NetworkUnreachable, &sFaultNetworkUnreachable},
        {TSystemFault::HostUnreachable, &sFaultHostUnreachable},
        {TSystemFault::ConnectionRefused, &sFaultConnectionRefused},
        {TSystemFault::TimedOut, &sFaultTimedOut},
        {TSystemFault::AddressNotAvailable, &sFaultAddressNotAvailable},
        {TSystemFault::PermissionDenied, &sFaultPermissionDenied},
        {TSystemFault::NoBufferSpace, &sFaultNoBufferSpace},
        {TSystemFault::DiskFull, &sFaultDiskFull},
        {TSystemFault::ReadOnly, &sFaultReadOnly},
    };
    // The system's words are its own, in its language: shown as they came,
    // control characters and all made readable.
    const QString words = DisplayText(error.Words);
    const auto it = texts.find(error.Fault);
    // A kind missing from the table has no sentence here, so the user reads no more than the
    // system's own words.
    if (it == texts.end())
        return words;
    // Without words the sentence stands alone, not followed by an empty " ()".
    if (words.isEmpty())
        return it->second->Text();
    return it->second->Text() + u" ("_s + words + u')';
}

QString SearchProblemText(const TSearchProblem& problem) {
    switch (problem.Kind) {
    case TSearchProblem::TKind::SendFailed:
        if (problem.Address.isEmpty())
            return sSendFailedByAddress.Text().arg(SystemErrorText(problem.Reason));
        // One arg() call fills both places in a single pass, so a "%1" or "%2" within the address
        // or the system's words is not taken for a placeholder.
        return sSendFailed.Text().arg(problem.Address, SystemErrorText(problem.Reason));
    case TSearchProblem::TKind::NeighbourTableFull:
        return sNeighbourTableFull.Text();
    case TSearchProblem::TKind::TimeRanOut:
        return CountText(sTimeRanOut.Text(), problem.Count);
    case TSearchProblem::TKind::TooManyAtAddress:
        // All three at once: a count's text holds no "%1" to be replaced again.
        return sTooManyAtAddress.Text().arg(problem.Address,
                                            CountText(sAnsweredWithMACs.Text(), problem.Count),
                                            CountText(sMACsListed.Text(), problem.Listed));
    }
    return {};
}

// Only Done and Stopped look at restarted, and only NotSent at connection and reason; for the
// other outcomes the caller's values there have no effect.
QString ADDPOutcomeText(TADDPOutcome outcome, bool restarted, const QString& connection,
                        const TSystemError& reason) {
    switch (outcome) {
    case TADDPOutcome::Done:
        return restarted ? sADDPDoneRestarting.Text() : sADDPDone.Text();
    case TADDPOutcome::WrongPassword:
        return sADDPWrongPassword.Text();
    case TADDPOutcome::Refused:
        return sADDPRefused.Text();
    case TADDPOutcome::NoAnswer:
        return sADDPNoAnswer.Text();
    case TADDPOutcome::NotSent:
        // The test is on the kind alone: with Fault at None the shorter sentence is used, even if
        // reason.Words holds something.
        if (reason.Fault != TSystemFault::None)
            return sADDPNotSentBecause.Text().arg(connection, SystemErrorText(reason));
        return sADDPNotSent.Text().arg(connection);
    case TADDPOutcome::BadRequest:
        return PasswordTooLongText();
    case TADDPOutcome::Stopped:
        return restarted ? sADDPStoppedRestart.Text() : sADDPStoppedSettings.Text();
    }
    // Reached only by a value outside the cases above; the user still gets a sentence instead of
    // an empty string.
    return sADDPNoAnswer.Text();
}

// The number comes from MaxADDPPasswordLength, so the text follows a change of that limit. The
// BadRequest outcome is told with this text too.
QString PasswordTooLongText() {
    return CountText(sPasswordTooLong.Text(), MaxADDPPasswordLength);
}

QString AddressSpecErrorText(const TAddressSpec& spec) {
    switch (spec.Error) {
    case TAddressSpecError::None:
        break;
    case TAddressSpecError::Empty:
        return sAddressListEmpty.Text();
    case TAddressSpecError::BadItem:
        return sAddressBadItem.Text().arg(spec.Item);
    case TAddressSpecError::ReversedRange:
        return sAddressReversed.Text().arg(spec.Item);
    case TAddressSpecError::NotUnicast:
        return sAddressNotUnicast.Text().arg(spec.Item);
    case TAddressSpecError::TooMany:
        // The count goes in first, through CountText; arg() then puts the limit into the
        // lowest-numbered placeholder still left, so the text must keep one for it.
        return CountText(sAddressTooMany.Text(), spec.Count).arg(AddressSpec::MaxAddresses);
    }
    return {};
}

QString NetworkSettingsErrorText(const TNetworkSettings& settings) {
    const QString item = settings.Item.trimmed();
    switch (settings.Error) {
    case TNetworkSettingsError::None:
        return {};
    case TNetworkSettingsError::BadIP:
    case TNetworkSettingsError::BadGateway:
        return sBadIPv4Address.Text().arg(item);
    case TNetworkSettingsError::BadMask:
        return sBadSubnetMask.Text().arg(item);
    case TNetworkSettingsError::IPNotHost:
        return sAddressNotHost.Text().arg(item);
    case TNetworkSettingsError::GatewayOutside:
        // The one case that reads IP and Mask as well, so settings with this error must carry
        // both; the sentence then names the subnet beside the gateway that lies outside it.
        return sGatewayOutside.Text().arg(item, SubnetText(settings.IP, settings.Mask));
    }
    return {};
}

QString SiteRecordErrorText(const TSiteRecordRead& read) {
    // In one arg() each: a path holding "%1" stays as it is.
    const QString path = QDir::toNativeSeparators(read.Path);
    switch (read.Error) {
    case TSiteRecordError::None:
        return {};
    case TSiteRecordError::Missing:
        return sRecordMissing.Text().arg(path);
    case TSiteRecordError::NotAFile:
        return sRecordNotAFile.Text().arg(path);
    case TSiteRecordError::NotRead:
        return sRecordNotRead.Text().arg(path, read.Reason);
    case TSiteRecordError::TooLarge:
        // Integer division gives whole units of 1024 * 1024 bytes: a limit of 1.5 such units would
        // read as 1.
        return sRecordTooLarge.Text().arg(path,
                                          QString::number(MaxSiteRecordBytes / (1024 * 1024)));
    case TSiteRecordError::NotJSON:
        // Numbers become strings first because the arg() that fills several places at once takes
        // only strings. Chained calls would go wrong here: with a path "a%1", the second arg()
        // would write the offset into the path.
        return sRecordNotJSON.Text().arg(path, QString::number(read.Offset));
    case TSiteRecordError::NotReport:
        return sRecordNotReport.Text().arg(path, read.Where);
    case TSiteRecordError::Newer:
        return sRecordNewer.Text().arg(path, QString::number(read.Version),
                                       QString::number(SiteRecordVersion));
    }
    return {};
}

QString ReachFailureText(TReachFailure failure, const TReachTarget& target,
                         const TSystemError& reason) {
    switch (failure) {
    case TReachFailure::NotPermitted:
        return sReachNotPermitted.Text().arg(target.Module);
    case TReachFailure::HelperMissing:
        return sReachHelperMissing.Text().arg(QDir::toNativeSeparators(TReach::HelperPath()));
    case TReachFailure::NoConnection:
        return sReachNoConnection.Text().arg(target.ConnectionName);
    case TReachFailure::NotPrivate:
        return sReachNotPrivate.Text().arg(target.Module);
    case TReachFailure::NoFreeAddress:
        return sReachNoFreeAddress.Text().arg(target.Module);
    case TReachFailure::SystemError:
        return sReachSystemError.Text().arg(SystemErrorText(reason));
    // Broken shares the closing return with values outside the enumeration, so each failure yields
    // a sentence. The system's reason is used for SystemError alone.
    case TReachFailure::Broken:
        break;
    }
    return sReachBroken.Text();
}
