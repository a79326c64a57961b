/*
 * Builds two input dialogs, one for a list of addresses and one for a one-line note, from shared
 * helpers for labels, buttons and sizing. OK in the address dialog parses the list and closes only
 * when the parse gives no error text; otherwise the reason appears and the window grows to fit it.
 * The note dialog has no such check: its field limits the length, and the text passes through
 * TNoteBook when it is read.
 */
#include "input_dialogs.h"

#include "notes.h"
#include "outcome_texts.h"
#include "texts.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

QLabel* PlainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    // Set before the text, because QLabel by default guesses whether a text is markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setText(text);
    return label;
}

QLabel* ErrorLabel(QWidget* parent) {
    QLabel* label = PlainLabel(QString(), parent);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0x80, 0, 0));
    label->setPalette(palette);
    label->hide();
    return label;
}

QDialogButtonBox* OkCancel(QDialog* dialog) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel,
                                         Qt::Horizontal, dialog);
    // accept is virtual, so for TFAddresses this reaches its own accept with the check of the
    // list.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

void FitToWidth(QDialog* dialog, int width) {
    QLayout* layout = dialog->layout();
    // Brings the layout up to date first, so a text just set or a label just shown counts in the
    // sizes below.
    layout->activate();
    // A window never resized has Qt's default size, not one of ours.
    const QSize now = dialog->testAttribute(Qt::WA_Resized) ? dialog->size() : QSize();
    // With a width of 440 asked for and a window already 600 wide, 600 wins and the height is
    // worked out for that. An unset QSize has -1 for both sides and so never wins.
    const int fitted = std::max({width, now.width(), layout->minimumSize().width()});
    const int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(fitted)
                                                   : layout->totalSizeHint().height();
    dialog->setMinimumSize(fitted, height);
    dialog->resize(fitted, std::max(now.height(), height));
}

TFAddresses::TFAddresses(QWidget* owner, const QString& addresses) : QDialog(owner) {
    setObjectName(u"TFAddresses"_s);
    setWindowTitle(sSearchAddresses.Text());
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        PlainLabel(CountText(sSearchAddressesPrompt.Text(), AddressSpec::MaxAddresses), this));
    edAddresses = new QPlainTextEdit(this);
    edAddresses->setObjectName(u"edAddresses"_s);
    edAddresses->setPlainText(addresses);
    edAddresses->setTabChangesFocus(true);
    // A line edit's frame shows the focus in every style; a text box's does
    // not in all (Fusion draws none), so it has its own.
    edAddresses->setStyleSheet(u"QPlainTextEdit:focus { border: 1px solid palette(highlight); }"_s);
    // Enter adds a line; Ctrl+Enter searches.
    edAddresses->installEventFilter(this);
    layout->addWidget(edAddresses, 1);
    lbError = ErrorLabel(this);
    lbError->setObjectName(u"lbAddressError"_s);
    layout->addWidget(lbError);
    // The reason is about the list: once the list changes, it may no longer hold.
    connect(edAddresses, &QPlainTextEdit::textChanged, lbError, &QWidget::hide);
    layout->addWidget(OkCancel(this));
    // Typing goes into the list at once, in place of the one offered again.
    edAddresses->setFocus();
    edAddresses->selectAll();
    // Marks the window as resized, so FitToWidth keeps 220 as the least height even if the layout
    // needs less.
    resize(440, 220);
    FitToWidth(this, 440);
}

bool TFAddresses::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edAddresses && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only Control is tested, so the keypad's Enter, which brings a modifier of its own, works
        // too.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            key->modifiers().testFlag(Qt::ControlModifier)) {
            accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

QString TFAddresses::Text() const {
    return edAddresses->toPlainText().trimmed();
}

void TFAddresses::accept() {
    // Overwritten at each attempt, so after a refused OK it holds the refused list's parse.
    FSpec = ParseAddressSpec(Text());
    const QString error = AddressSpecErrorText(FSpec);
    if (!error.isEmpty()) {
        lbError->setText(error);
        // Shown before fitting, since a hidden label takes no room in the layout.
        lbError->show();
        FitToWidth(this, width());
        edAddresses->setFocus();
        return;
    }
    QDialog::accept();
}

TFNote::TFNote(QWidget* owner, const QString& module, const QString& note) : QDialog(owner) {
    setObjectName(u"TFNote"_s);
    setWindowTitle(sEditNote.Text());
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        PlainLabel(CountText(sNotePrompt.Text(), TNoteBook::MaxLength).arg(module), this));
    edNote = new QLineEdit(this);
    edNote->setObjectName(u"edNote"_s);
    // A note passed in that is longer than this is cut to the limit.
    edNote->setMaxLength(TNoteBook::MaxLength);
    edNote->setText(note);
    layout->addWidget(edNote);
    edNote->setFocus();
    edNote->selectAll();
    layout->addWidget(OkCancel(this));
    FitToWidth(this, 420);
}

QString TFNote::Note() const {
    return TNoteBook::PlainNote(edNote->text());
}
