#include "uConfigFormat.h"

QSettings::Format ConfigFormat() {
    return QSettings::IniFormat;
}
