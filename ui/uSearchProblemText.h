#pragma once

#include "uTDiscoveryRun.h"

#include <QString>

// What a search problem means to the user, in the current language: one
// sentence with the address and the system's reason it carries.
QString SearchProblemText(const TSearchProblem& problem);
