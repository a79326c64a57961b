/*
 * Selects the INI file as the format OpenUserSettings passes to QSettings.
 */
#include "settings_format.h"

QSettings::Format ConfigFormat() {
    return QSettings::IniFormat;
}
