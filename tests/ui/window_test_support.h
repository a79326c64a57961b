#pragma once

#include <QApplication>
#include <QFile>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <QBrush>
#include <QFont>
#include <QIcon>
#include <QModelIndex>
#include <QRect>

#include <cstddef>

class QAbstractItemView;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;

// A node of the window's device tree (a model index), read as the tests read
// tree items: node->text(0), node->child(i), if (node)...
class TNodeRef {
public:
    TNodeRef() = default;
    TNodeRef(std::nullptr_t) {}
    explicit TNodeRef(const QModelIndex& index) : FIndex(index) {}
    const TNodeRef* operator->() const { return this; }
    explicit operator bool() const { return FIndex.isValid(); }
    operator QModelIndex() const { return FIndex; }
    bool operator==(const TNodeRef& other) const { return FIndex == other.FIndex; }
    bool operator!=(const TNodeRef& other) const { return !(*this == other); }

    QString text(int column) const;
    QString toolTip(int column) const;
    // The node's own font; the view's font when it has none (views pass it).
    QFont font(int column) const;
    QBrush foreground(int column) const;
    QIcon icon(int column) const;
    int childCount() const;
    TNodeRef child(int row) const;
    TNodeRef parent() const;

private:
    QModelIndex FIndex;
};

// The window's device tree view, read as the tests read a tree widget.
class TTreeRef {
public:
    TTreeRef(QTreeView* view = nullptr) : FView(view) {}
    const TTreeRef* operator->() const { return this; }
    explicit operator bool() const { return FView != nullptr; }
    QTreeView* View() const { return FView; }

    TNodeRef currentItem() const;
    void setCurrentItem(const TNodeRef& node) const;
    int topLevelItemCount() const;
    TNodeRef topLevelItem(int row) const;
    int indexOfTopLevelItem(const TNodeRef& node) const;
    QWidget* viewport() const;
    QRect visualItemRect(const TNodeRef& node) const;
    QFont font() const;
    // Every node, depth-first.
    QList<TNodeRef> Nodes() const;

private:
    QTreeView* FView;
};

// Closes every modal window that opens while it lives, keeping what it was: a
// window under test may open a message box, and nobody is there to click it.
class TModalCatcher : public QObject {
    Q_OBJECT
public:
    TModalCatcher();
    QStringList Classes; // class name of each window caught
    QStringList Texts;   // a message box's text, else the window's title
    // Per message box: its text is plain and can be selected to copy.
    QList<bool> Selectable;

private:
    void Poll();
    QTimer FTimer;
};

// Stand-ins for the desktop's programs (xdg-open, the connection editors), on
// a PATH of their own while it lives: every run of one writes its arguments as
// a line to its log and ends with the status it was given.
class TFakePrograms {
public:
    TFakePrograms();
    ~TFakePrograms();
    TFakePrograms(const TFakePrograms&) = delete;
    TFakePrograms& operator=(const TFakePrograms&) = delete;

    // false when it could not be written.
    bool Add(const QString& name, int exitStatus);
    // The arguments of each run of the program so far, one line per run.
    QStringList Runs(const QString& name) const;

private:
    QTemporaryDir FFolder;
    QByteArray FPath;
};

// The tooltip a pause of the mouse over index shows, as it reads on the screen
// (its markup rendered, as Qt renders it); empty when none shows.
QString ToolTipAt(QAbstractItemView* view, const QModelIndex& index);

// The main window's tree and property list.
TTreeRef DeviceTree(const QObject* window);
QTreeWidget* PropertyList(const QObject* window);
// The catalogue's model name of a controller type, in the current language.
QString ModelName(const QString& code);

// The first node whose text starts with prefix, anywhere in the tree; nullptr when none.
TNodeRef FindNode(const TTreeRef& tree, const QString& prefix);
// The rows of the property list: "[group header]" lines and "label: value" lines.
QStringList PropertyOutline(QTreeWidget* list);
// All node texts, depth-first, each indented by two spaces per level.
QStringList TreeOutline(const TTreeRef& tree);

// The main of a window test: an English system whose settings and runtime
// folder live in a scratch directory, so no test sees another's or the user's.
#define TROVIX_WINDOW_TEST_MAIN(TestClass)                                                         \
    int main(int argc, char* argv[]) {                                                             \
        QTemporaryDir home;                                                                        \
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));    \
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home.path()));                                \
        qputenv("LC_ALL", "en_US.UTF-8");                                                          \
        QApplication app(argc, argv);                                                              \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
