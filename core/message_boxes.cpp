#include "message_boxes.h"

#include "texts.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>

namespace {

// Texts may carry device data, so they are never interpreted as rich text.
void ShowMessage(QMessageBox::Icon icon, const TTextSlot& text) {
    QMessageBox box(icon, QGuiApplication::applicationDisplayName(), text.Text(), QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

// Sees every key press of the application before its widget does: the boxes
// are made in many places, Qt's own among them (QMessageBox::question).
class TMessageBoxCopy : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress ||
            !static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy))
            return false;
        const auto* widget = qobject_cast<const QWidget*>(watched);
        const auto* box = widget ? qobject_cast<const QMessageBox*>(widget->window()) : nullptr;
        if (!box)
            return false;
        if (const auto* label = qobject_cast<const QLabel*>(widget);
            label && label->hasSelectedText())
            return false;
        QString text = box->text();
        if (!box->informativeText().isEmpty())
            text += u'\n' + box->informativeText();
        QApplication::clipboard()->setText(text);
        return true;
    }
};

} // namespace

void EnableMessageBoxCopy() {
    static QPointer<TMessageBoxCopy> filter;
    if (filter || !qApp)
        return;
    filter = new TMessageBoxCopy(qApp);
    qApp->installEventFilter(filter);
}

void ShowInfoMessage(const TTextSlot& text) {
    ShowMessage(QMessageBox::Information, text);
}

void ShowWarningMessage(const TTextSlot& text) {
    ShowMessage(QMessageBox::Warning, text);
}
