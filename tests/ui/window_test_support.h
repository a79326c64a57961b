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

class QTreeWidget;
class QTreeWidgetItem;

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

// Takes the URLs a test would open in the browser.
class TUrlCatcher : public QObject {
    Q_OBJECT
public:
    TUrlCatcher();
    ~TUrlCatcher() override;
    QList<QUrl> Urls;

public Q_SLOTS:
    void Open(const QUrl& url);
};

// The main window's tree and property list.
QTreeWidget* DeviceTree(const QObject* window);
QTreeWidget* PropertyList(const QObject* window);
// The catalogue's model name of a controller type, in the current language.
QString ModelName(const QString& code);

// The first node whose text starts with prefix, anywhere in the tree; nullptr when none.
QTreeWidgetItem* FindNode(QTreeWidget* tree, const QString& prefix);
// The rows of the property list: "[group header]" lines and "label: value" lines.
QStringList PropertyOutline(QTreeWidget* list);
// All node texts, depth-first, each indented by two spaces per level.
QStringList TreeOutline(QTreeWidget* tree);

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
