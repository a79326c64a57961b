#pragma once

#include <QSettings>

// Where the per-user settings live: an INI file on Linux
// ($XDG_CONFIG_HOME/QEL Technology/Trovix.ini), the registry on Windows
// (HKEY_CURRENT_USER\Software\QEL Technology\Trovix). One file per platform.
QSettings::Format ConfigFormat();

// The user's settings of Trovix, in that place.
inline QSettings OpenUserSettings() {
    return QSettings(ConfigFormat(), QSettings::UserScope, QStringLiteral("QEL Technology"),
                     QStringLiteral("Trovix"));
}
