#include "outcome_texts.h"

#include "device_tree.h"
#include "texts.h"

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
    }
    return sADDPNoAnswer.Text();
}
