/*
 * Hands the URL to the desktop's handler and drops the result.
 */
#include "uShellOpen.h"

#include <QDesktopServices>
#include <QUrl>

void OpenInBrowser(const QUrl& url) {
    QDesktopServices::openUrl(url);
}
