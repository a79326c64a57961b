#include "outcome_texts.h"

#include "device_tree.h"
#include "texts.h"

#include <QDir>

QString SearchProblemText(const TSearchProblem& problem) {
    switch (problem.Kind) {
    case TSearchProblem::TKind::SendFailed:
        if (problem.Address.isEmpty())
            return sSendFailedByAddress.Text().arg(DisplayText(problem.Reason));
        return sSendFailed.Text().arg(problem.Address, DisplayText(problem.Reason));
    case TSearchProblem::TKind::NeighbourTableFull:
        return sNeighbourTableFull.Text();
    case TSearchProblem::TKind::TimeRanOut:
        return sTimeRanOut.Text().arg(problem.Count);
    case TSearchProblem::TKind::TooManyAtAddress:
        // All three at once: a count's text holds no "%1" to be replaced again.
        return sTooManyAtAddress.Text().arg(problem.Address,
                                            CountText(sAnsweredWithMACs.Text(), problem.Count),
                                            CountText(sMACsListed.Text(), problem.Listed));
    }
    return {};
}

QString ADDPOutcomeText(TADDPOutcome outcome, bool restarted, const QString& connection) {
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
        return sADDPNotSent.Text().arg(connection);
    case TADDPOutcome::BadRequest:
        return sPasswordTooLong.Text().arg(MaxADDPPasswordLength);
    case TADDPOutcome::Stopped:
        return restarted ? sADDPStoppedRestart.Text() : sADDPStoppedSettings.Text();
    }
    return sADDPNoAnswer.Text();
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
        return sAddressTooMany.Text().arg(spec.Count).arg(AddressSpec::MaxAddresses);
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
        return sRecordTooLarge.Text().arg(path,
                                          QString::number(MaxSiteRecordBytes / (1024 * 1024)));
    case TSiteRecordError::NotJSON:
        return sRecordNotJSON.Text().arg(path, QString::number(read.Offset));
    case TSiteRecordError::NotReport:
        return sRecordNotReport.Text().arg(path, read.Where);
    case TSiteRecordError::Newer:
        return sRecordNewer.Text().arg(path, QString::number(read.Version),
                                       QString::number(SiteRecordVersion));
    }
    return {};
}
