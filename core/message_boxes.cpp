#include "message_boxes.h"

#include "texts.h"

#include <QGuiApplication>
#include <QMessageBox>

namespace {

// Texts may carry device data, so they are never interpreted as rich text.
void ShowMessage(QMessageBox::Icon icon, const TTextSlot& text) {
    QMessageBox box(icon, QGuiApplication::applicationDisplayName(), text.Text(), QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace

void ShowInfoMessage(const TTextSlot& text) {
    ShowMessage(QMessageBox::Information, text);
}

void ShowWarningMessage(const TTextSlot& text) {
    ShowMessage(QMessageBox::Warning, text);
}
