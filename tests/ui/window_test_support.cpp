/*
 * Lets window tests drive and read a GUI without a user, mostly through what Qt itself exposes.
 * One helper polls for modal windows and dismisses them, another swaps PATH for a folder of
 * logging shell scripts and restores it on destruction. The tree helpers wrap model indexes in
 * short-lived references: a view hands out nodes, nodes hand out children and parents, and the
 * outline functions flatten them into comparable strings. Tooltips are obtained by sending the
 * view a synthetic help event.
 */
#include "window_test_support.h"

#include "catalogue.h"
#include "texts.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QHelpEvent>
#include <QLabel>
#include <QMessageBox>
#include <QTextDocument>
#include <QToolTip>
#include <QTreeView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

using namespace Qt::StringLiterals;

TModalCatcher::TModalCatcher() {
    // A modal exec() blocks its caller but runs its own event loop, so this timer still fires
    // inside it and can end the call.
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
        // Qt's internal object name for the message label. If it isn't found, false is recorded,
        // so Selectable still gains one entry per message box; other windows add none, so its
        // positions can differ from those in Texts.
        const auto* label = box->findChild<QLabel*>(u"qt_msgbox_label"_s);
        Selectable.append(label && label->textFormat() == Qt::PlainText &&
                          label->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    } else
        Texts.append(modal->windowTitle());
    // done() ends a blocked exec() directly, whereas close() is ignored by a message box that has
    // no escape button.
    if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->done(0);
    else
        modal->close();
}

TFakePrograms::TFakePrograms() : FPath(qgetenv("PATH")) {
    // PATH is replaced, not extended, so a program that was not added is not found by name.
    qputenv("PATH", QFile::encodeName(FFolder.path()));
}

TFakePrograms::~TFakePrograms() {
    qputenv("PATH", FPath);
}

bool TFakePrograms::Add(const QString& name, int exitStatus) {
    QFile program(FFolder.filePath(name));
    if (!program.open(QIODevice::WriteOnly))
        return false;
    const QByteArray log = QFile::encodeName(FFolder.filePath(name + u".log"_s));
    // The script needs nothing from PATH: the shell is given by full path, and echo and exit are
    // built in. "$*" joins arguments with spaces, so "a" and "b c" are logged as "a b c".
    program.write("#!/bin/sh\necho \"$*\" >> '" + log + "'\nexit " +
                  QByteArray::number(exitStatus) + "\n");
    program.close();
    return program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QStringList TFakePrograms::Runs(const QString& name) const {
    QFile log(FFolder.filePath(name + u".log"_s));
    // No log exists until the first run, so a program that never ran gives an empty list.
    if (!log.open(QIODevice::ReadOnly))
        return {};
    // Dropping the final newline avoids a false extra run: "a\n\n" becomes "a\n" and splits into
    // "a" and "", two runs.
    const QString lines = QString::fromUtf8(log.readAll());
    // Every run ends its line, also one without arguments.
    return lines.isEmpty() ? QStringList() : lines.chopped(1).split(u'\n');
}

QString TNodeRef::text(int) const {
    return FIndex.data(Qt::DisplayRole).toString();
}

QString TNodeRef::toolTip(int) const {
    return FIndex.data(Qt::ToolTipRole).toString();
}

QFont TNodeRef::font(int) const {
    return FIndex.data(Qt::FontRole).value<QFont>();
}

QBrush TNodeRef::foreground(int) const {
    return FIndex.data(Qt::ForegroundRole).value<QBrush>();
}

QIcon TNodeRef::icon(int) const {
    return FIndex.data(Qt::DecorationRole).value<QIcon>();
}

// Without the check, an empty node would have no model to ask.
int TNodeRef::childCount() const {
    return FIndex.isValid() ? FIndex.model()->rowCount(FIndex) : 0;
}

TNodeRef TNodeRef::child(int row) const {
    return FIndex.isValid() ? TNodeRef(FIndex.model()->index(row, 0, FIndex)) : TNodeRef();
}

TNodeRef TNodeRef::parent() const {
    return TNodeRef(FIndex.parent());
}

TNodeRef TTreeRef::currentItem() const {
    return TNodeRef(FView->currentIndex());
}

void TTreeRef::setCurrentItem(const TNodeRef& node) const {
    FView->setCurrentIndex(node);
}

int TTreeRef::topLevelItemCount() const {
    return FView->model()->rowCount();
}

TNodeRef TTreeRef::topLevelItem(int row) const {
    return TNodeRef(FView->model()->index(row, 0));
}

// Rows count from their own parent, so a nested node at row 2 gives -1, not 2.
int TTreeRef::indexOfTopLevelItem(const TNodeRef& node) const {
    const QModelIndex index = node;
    return index.isValid() && !index.parent().isValid() ? index.row() : -1;
}

QWidget* TTreeRef::viewport() const {
    return FView->viewport();
}

QRect TTreeRef::visualItemRect(const TNodeRef& node) const {
    return FView->visualRect(node);
}

QFont TTreeRef::font() const {
    return FView->font();
}

// The nodes hold plain, non-persistent indexes: fetch them again after the model changes.
QList<TNodeRef> TTreeRef::Nodes() const {
    QList<TNodeRef> nodes;
    const auto walk = [&](const auto& self, const QModelIndex& parent) -> void {
        for (int row = 0; row < FView->model()->rowCount(parent); ++row) {
            const QModelIndex node = FView->model()->index(row, 0, parent);
            // Appending before descending puts a parent ahead of its children.
            nodes.append(TNodeRef(node));
            self(self, node);
        }
    };
    walk(walk, QModelIndex());
    return nodes;
}

TNodeRef FindNode(const TTreeRef& tree, const QString& prefix) {
    for (const TNodeRef& node : tree->Nodes()) {
        if (node->text(0).startsWith(prefix))
            return node;
    }
    return nullptr;
}

QStringList TreeOutline(const TTreeRef& tree) {
    QStringList lines;
    for (const TNodeRef& node : tree->Nodes()) {
        int level = 0;
        // The parent of a top-level node is invalid and ends the climb: a grandchild counts 2
        // levels and gets 4 spaces.
        for (TNodeRef parent = node->parent(); parent; parent = parent->parent())
            ++level;
        lines.append(QString(level * 2, u' ') + node->text(0));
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

// Without such a view the result tests false, and its other methods must not be called.
TTreeRef DeviceTree(const QObject* window) {
    return TTreeRef(window->findChild<QTreeView*>(u"tvDevices"_s));
}

QTreeWidget* PropertyList(const QObject* window) {
    return window->findChild<QTreeWidget*>(u"lvValues"_s);
}

QString ModelName(const QString& code) {
    const TTextSlot* slot = DM->FindDeviceTypeName(code);
    return slot ? slot->Text() : QString();
}

QString ToolTipAt(QAbstractItemView* view, const QModelIndex& index) {
    QToolTip::hideText();
    // Hiding may be delayed, and a leftover tip would be mistaken for the new one.
    if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }))
        return u"(the last tooltip stayed)"_s;
    // Viewport coordinates, a little inside the item: a rectangle starting at (40, 60) gives (60,
    // 63).
    const QPoint at = view->visualRect(index).topLeft() + QPoint(20, 3);
    QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &help);
    if (!QToolTip::isVisible())
        return {};
    const QString tip = QToolTip::text();
    // Plain text skips the HTML step, which would collapse its line breaks.
    if (!Qt::mightBeRichText(tip))
        return tip;
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}
