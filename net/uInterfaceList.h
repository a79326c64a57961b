#pragma once

#include "Utnic.h"

#include <QList>

// The platform's Ethernet and wireless connections, in interface order, with
// every field of TNIC but Devices filled. One implementation per platform.
QList<TNIC> ReadSystemInterfaces();
