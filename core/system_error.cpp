/*
 * Turns a platform error code, or the caller's words when the code is 0, into a TSystemError.
 */
#include "system_error.h"

#include <QtGlobal>

namespace {

QString Words(QString words) {
    words = words.trimmed();
    // Drops one full stop: "Disk full." becomes "Disk full".
    if (words.endsWith(u'.'))
        words.chop(1);
    return words;
}

} // namespace

TSystemError SystemError(int code, const QString& wordsWithoutCode) {
    if (code != 0)
        return {SystemFaultOf(code), Words(qt_error_string(code))};
    const QString words = Words(wordsWithoutCode);
    if (words.isEmpty())
        return {};
    return {TSystemFault::Other, words};
}
