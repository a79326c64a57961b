#pragma once

#include "address_spec.h"

#include <QDialog>
#include <QString>

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

// A label of the dialogs: plain text, wrapped, so that nothing a user or a
// device wrote becomes markup and no long text is cut off.
QLabel* PlainLabel(const QString& text, QWidget* parent);
// Where a dialog says why it cannot take its input: a plain label in dark red,
// hidden until there is something to say.
QLabel* ErrorLabel(QWidget* parent);
// OK and Cancel, tied to the dialog's accept and reject.
QDialogButtonBox* OkCancel(QDialog* dialog);
// Sizes a dialog whose labels wrap: at least width wide, and high enough for
// every line of its texts at its width (Qt gives a window the height its
// layout wants at its preferred width, not at the one it gets). Called again
// when a text in it grows; it never shrinks the dialog.
void FitToWidth(QDialog* dialog, int width);

// The list of addresses to search by address, opened with the focus in it. OK
// is taken only for a list the search can use; otherwise the dialog stays
// open and says what is wrong, until the list changes. Every text in it is
// plain: nothing the user or a device wrote becomes markup.
//
// Contract: GUI thread only, like every window.
class TFAddresses : public QDialog {
    Q_OBJECT
public:
    TFAddresses(QWidget* owner, const QString& addresses);

    // The list as written, and as parsed (valid after OK).
    QString Text() const;
    const TAddressSpec& Spec() const { return FSpec; }

    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPlainTextEdit* edAddresses;
    QLabel* lbError;
    TAddressSpec FSpec;
};

// One line of note for a module, opened with the focus in it.
//
// Contract: GUI thread only.
class TFNote : public QDialog {
    Q_OBJECT
public:
    TFNote(QWidget* owner, const QString& module, const QString& note);
    QString Note() const;

private:
    QLineEdit* edNote;
};
