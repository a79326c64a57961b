#include "shell_open.h"

#include <QDesktopServices>
#include <QUrl>

bool OpenInBrowser(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}
