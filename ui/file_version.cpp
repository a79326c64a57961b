#include "file_version.h"

QString FormatFileVersion(const TFileVersion& version) {
    return QString::number(version.Major) + u'.' + QString::number(version.Minor) +
           QString::number(version.Patch);
}

TFileVersion BuildFileVersion() {
    // Set once by project(... VERSION) and handed to every target by the shared
    // build flags; a number above 65535 fails to compile here (narrowing).
    return TFileVersion{TROVIX_VERSION_MAJOR, TROVIX_VERSION_MINOR, TROVIX_VERSION_PATCH,
                        TROVIX_VERSION_TWEAK};
}

QString FileVersionText() {
    return FormatFileVersion(BuildFileVersion());
}
