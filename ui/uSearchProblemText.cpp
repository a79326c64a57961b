/*
 * Picks the catalogue sentence for the problem's kind and fills in its address, reason or count.
 */
#include "uSearchProblemText.h"

#include "Ulangstrings.h"
#include "uDeviceTree.h"

QString SearchProblemText(const TSearchProblem& problem) {
    switch (problem.Kind) {
    case TSearchProblem::TKind::SendFailed:
        if (problem.Address.isEmpty())
            return sSendFailedByAddress.Text().arg(DisplayText(problem.Reason));
        // Both values go in with one arg call, so a "%1" inside the address or reason is not
        // itself substituted.
        return sSendFailed.Text().arg(problem.Address, DisplayText(problem.Reason));
    case TSearchProblem::TKind::NeighbourTableFull:
        return sNeighbourTableFull.Text();
    case TSearchProblem::TKind::TimeRanOut:
        return sTimeRanOut.Text().arg(problem.Count);
    }
    return {};
}
