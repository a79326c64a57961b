#include "message_boxes.h"
#include "texts.h"

#include <QAbstractButton>
#include <QApplication>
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
    QMessageBox::StandardButtons Buttons;
    int ButtonCount = 0;
};

// Runs show(), which blocks in a modal box, and closes that box once it is up.
TShownBox ShowAndClose(const std::function<void()>& show) {
    TShownBox shown;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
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
    show();
    return shown;
}

} // namespace

class TestMsgRoutines : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void messageBox_data();
    void messageBox();
};

void TestMsgRoutines::messageBox_data() {
    QTest::addColumn<bool>("warning");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");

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

QTEST_MAIN(TestMsgRoutines)
#include "tst_msgroutines.moc"
