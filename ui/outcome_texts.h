#pragma once

#include "addp_configure.h"
#include "address_spec.h"
#include "network_settings.h"
#include "reach.h"
#include "search_run.h"
#include "site_record.h"
#include "system_error.h"

#include <QString>

// What the engine's outcomes mean to the user, in the current language: the
// engine hands over codes and the system's own words, and only these say them.

// One sentence with the address and the system's reason the problem carries.
QString SearchProblemText(const TSearchProblem& problem);

// The outcome of an ADDP configuration request; restarted: the last request
// was a restart (done, or for Stopped, the one stopped); connection: the
// address it left from; reason: what the system said when it was not sent.
QString ADDPOutcomeText(TADDPOutcome outcome, bool restarted, const QString& connection,
                        const TSystemError& reason = {});

// What the system said, in the user's words: our text for the kind, the
// system's own words after it in parentheses; for another kind the system's
// words alone.
QString SystemErrorText(const TSystemError& error);

// An ADDP password longer than a module takes.
QString PasswordTooLongText();

// What the user reads for a refused address list; empty for a list without error.
QString AddressSpecErrorText(const TAddressSpec& spec);

// The reason the user reads for refused network settings; empty for settings
// without error.
QString NetworkSettingsErrorText(const TNetworkSettings& settings);

// Why a report cannot be read as the record of a site, with its path as the
// system writes paths; empty for a report read.
QString SiteRecordErrorText(const TSiteRecordRead& read);

// Why a module could not be reached through a temporary address; nothing of
// the PC changed.
QString ReachFailureText(TReachFailure failure, const TReachTarget& target,
                         const TSystemError& reason = {});
