#pragma once

#include <QEvent>

// The two notifications from the discovery threads to the object that runs a
// search. Both carry nothing: the receiver looks at the device list itself.
inline constexpr QEvent::Type WM_DISCOVERY_REPLY = static_cast<QEvent::Type>(2024);
inline constexpr QEvent::Type WM_TCP_QUERY_DONE = static_cast<QEvent::Type>(2025);
