#include "window_test_support.h"

#include "catalogue.h"
#include "texts.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

using namespace Qt::StringLiterals;

TModalCatcher::TModalCatcher() {
    FTimer.setInterval(20);
    connect(&FTimer, &QTimer::timeout, this, &TModalCatcher::Poll);
    FTimer.start();
}

void TModalCatcher::Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return;
    Classes.append(QString::fromLatin1(modal->metaObject()->className()));
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        Texts.append(box->text());
        const auto* label = box->findChild<QLabel*>(u"qt_msgbox_label"_s);
        Selectable.append(label && label->textFormat() == Qt::PlainText &&
                          label->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    } else
        Texts.append(modal->windowTitle());
    if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->done(0);
    else
        modal->close();
}

TUrlCatcher::TUrlCatcher() {
    QDesktopServices::setUrlHandler(u"http"_s, this, "Open");
    QDesktopServices::setUrlHandler(u"https"_s, this, "Open");
}

TUrlCatcher::~TUrlCatcher() {
    QDesktopServices::unsetUrlHandler(u"http"_s);
    QDesktopServices::unsetUrlHandler(u"https"_s);
}

void TUrlCatcher::Open(const QUrl& url) {
    Urls.append(url);
}

QTreeWidgetItem* FindNode(QTreeWidget* tree, const QString& prefix) {
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if ((*it)->text(0).startsWith(prefix))
            return *it;
    }
    return nullptr;
}

QStringList TreeOutline(QTreeWidget* tree) {
    QStringList lines;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        int level = 0;
        for (QTreeWidgetItem* parent = (*it)->parent(); parent; parent = parent->parent())
            ++level;
        lines.append(QString(level * 2, u' ') + (*it)->text(0));
    }
    return lines;
}

QStringList PropertyOutline(QTreeWidget* list) {
    QStringList lines;
    for (int g = 0; g < list->topLevelItemCount(); ++g) {
        const QTreeWidgetItem* group = list->topLevelItem(g);
        lines.append(u"["_s + group->text(0) + u"]"_s);
        for (int r = 0; r < group->childCount(); ++r)
            lines.append(group->child(r)->text(0) + u": "_s + group->child(r)->text(1));
    }
    return lines;
}

QTreeWidget* DeviceTree(const QObject* window) {
    return window->findChild<QTreeWidget*>(u"tvDevices"_s);
}

QTreeWidget* PropertyList(const QObject* window) {
    return window->findChild<QTreeWidget*>(u"lvValues"_s);
}

QString ModelName(const QString& code) {
    const TTextSlot* slot = DM->FindDeviceTypeName(code);
    return slot ? slot->Text() : QString();
}
