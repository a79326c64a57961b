#include "settings_format.h"

// The registry: key "2/Config/LanguageID" becomes the value LanguageID under
// HKEY_CURRENT_USER\Software\QEL Technology\Trovix\2\Config, stored as a DWORD.
QSettings::Format ConfigFormat() {
    return QSettings::NativeFormat;
}
