/*
 * Opens real modal message boxes and checks what they show and what Ctrl+C in them copies. Opening
 * a box blocks the test, so a polling timer, served by the box's own event loop, looks at the box,
 * records what it finds in locals and closes it. The comparisons run only after the box has
 * returned. Texts reach the application's own boxes through a slot that a short-lived fill has
 * written, and their titles through the application's display name.
 */
#include "message_boxes.h"
#include "texts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// What a message box showed before the test closed it.
struct TShownBox {
    bool Found = false;
    QString Title;
    QString Text;
    Qt::TextFormat Format = Qt::AutoText;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    // Only standard buttons show up here; ButtonCount also counts custom ones, so an extra button
    // cannot go unnoticed.
    QMessageBox::StandardButtons Buttons;
    int ButtonCount = 0;
};

// Runs show(), which blocks in a modal box, and closes that box once it is up.
TShownBox ShowAndClose(const std::function<void()>& show) {
    TShownBox shown;
    QTimer poll;
    poll.setInterval(10);
    // The lambda writes to locals by reference, which holds because it runs only while show() is
    // blocking and they outlive that call.
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // A tick can come before the box is up, or while some other modal widget is active; the
        // next one tries again 10 ms later.
        if (box == nullptr)
            return;
        shown.Found = true;
        shown.Title = box->windowTitle();
        shown.Text = box->text();
        shown.Format = box->textFormat();
        shown.Icon = box->icon();
        shown.Buttons = box->standardButtons();
        shown.ButtonCount = int(box->buttons().size());
        poll.stop();
        box->button(QMessageBox::Ok)->click();
    });
    poll.start();
    // If no box comes up, show() returns without a tick having seen one, and Found stays false.
    show();
    return shown;
}

} // namespace

class TestMsgRoutines : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void messageBox_data();
    void messageBox();
    void copyKeysCopyTheText_data();
    void copyKeysCopyTheText();
};

void TestMsgRoutines::messageBox_data() {
    QTest::addColumn<bool>("warning");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");

    // Under Qt::AutoText these tags would be rendered, so the rows using this string need a box
    // set to plain text.
    const QString markup = QStringLiteral("<b>QEL</b> &amp; <i>device</i>");
    QTest::newRow("info") << false << QStringLiteral("QEL Trovix")
                          << QStringLiteral("To urządzenie nie posiada możliwości konfiguracji.");
    QTest::newRow("warning") << true << QStringLiteral("QEL Trovix")
                             << QStringLiteral("You must have administrator privileges");
    QTest::newRow("info, markup stays text") << false << QStringLiteral("QEL Trovix") << markup;
    QTest::newRow("warning, markup stays text") << true << QStringLiteral("QEL Trovix") << markup;
    QTest::newRow("empty slot") << false << QStringLiteral("QEL Trovix") << QString();
    QTest::newRow("empty title") << true << QString() << QStringLiteral("Text");
}

void TestMsgRoutines::messageBox() {
    QFETCH(bool, warning);
    QFETCH(QString, title);
    QFETCH(QString, text);

    QGuiApplication::setApplicationDisplayName(title);
    TTextSlot slot;
    {
        // The scope ends the fill before the box opens and reads the slot.
        TTextFill fill;
        fill.Set(slot, text);
    }
    const TShownBox shown =
        ShowAndClose([&] { warning ? ShowWarningMessage(slot) : ShowInfoMessage(slot); });

    QVERIFY(shown.Found);
    QCOMPARE(shown.Title, title);
    QCOMPARE(shown.Text, text);
    QCOMPARE(shown.Format, Qt::PlainText);
    QCOMPARE(shown.Icon, warning ? QMessageBox::Warning : QMessageBox::Information);
    QCOMPARE(shown.Buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(shown.ButtonCount, 1);
}

void TestMsgRoutines::copyKeysCopyTheText_data() {
    QTest::addColumn<int>("kind"); // 0 ours, 1 Qt's question, 2 ours with a part selected
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("copied");

    QTest::newRow("English") << 0 << QStringLiteral("This device is not configurable.")
                             << QStringLiteral("This device is not configurable.");
    QTest::newRow("Polish") << 0
                            << QStringLiteral("To urządzenie nie posiada możliwości konfiguracji.")
                            << QStringLiteral("To urządzenie nie posiada możliwości konfiguracji.");
    QTest::newRow("Qt's question box") << 1 << QStringLiteral("Otworzyć raport w przeglądarce?")
                                       << QStringLiteral("Otworzyć raport w przeglądarce?");
    // The expected copy is 10 characters long, so the test selects characters 0 to 9 of the label.
    QTest::newRow("a part selected by the user")
        << 2 << QStringLiteral("The report is saved as:\n/home/ewa/raport.html")
        << QStringLiteral("The report");
}

// Ctrl+C in a message box copies its text, on every platform and in every box
// of the application, Qt's own included.
void TestMsgRoutines::copyKeysCopyTheText() {
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(QString, copied);
    EnableMessageBoxCopy();
    EnableMessageBoxCopy(); // once is enough; twice changes nothing
    QGuiApplication::setApplicationDisplayName(QStringLiteral("QEL Trovix"));
    // A known starting value: if Ctrl+C copies nothing, the comparison sees "before" and not the
    // text left by the previous row.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));

    QString clipboard;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible())
            return;
        poll.stop();
        // The key goes where a user's would, to the focused widget, or to the box itself if
        // nothing has focus.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : box;
        if (kind == 2) {
            auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            label->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                           Qt::TextSelectableByKeyboard);
            label->setSelection(0, int(copied.size()));
            target = label;
        }
        QTest::keyClick(target, Qt::Key_C, Qt::ControlModifier);
        clipboard = QGuiApplication::clipboard()->text();
        // Closes the box without a button, since the question box has no OK to click.
        box->done(0);
    });
    poll.start();
    if (kind == 1) {
        // Qt builds this box itself, without ShowInfoMessage, so the row shows that copying is
        // enabled for the whole application and not just for one function's boxes.
        QMessageBox::question(nullptr, QGuiApplication::applicationDisplayName(), text);
    } else {
        TTextSlot slot;
        {
            TTextFill fill;
            fill.Set(slot, text);
        }
        ShowInfoMessage(slot);
    }
    QCOMPARE(clipboard, copied);
}

QTEST_MAIN(TestMsgRoutines)
#include "tst_msgroutines.moc"
