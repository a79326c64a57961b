#pragma once

#include "app_settings.h"

#include <QHash>
#include <QString>

// The technician's notes on modules ("platform 3, left display"), kept per
// hardware address in the user's settings (group "2/Notes", one value per
// address), so they follow a module whatever address it has.
//
// Threading: GUI thread only.
class TNoteBook {
public:
    static constexpr int MaxLength = 200;

    explicit TNoteBook(TConfigPersistence persistence = TConfigPersistence::LoadAndSave);

    // Reads every note anew from the settings.
    void Load();
    // The note of the module with this hardware address; empty when none.
    QString Note(const QString& mac) const;
    // Keeps text (made plain, see PlainNote) as the module's note, or removes
    // the note when it is empty; written to the settings at once unless the
    // book only loads. False when mac holds no hardware address.
    bool SetNote(const QString& mac, const QString& text);

    // The settings key of a hardware address: its hexadecimal digits in upper
    // case ("001A2B3C4D5E"); empty when it has none.
    static QString Key(const QString& mac);
    // What a note may hold: one line of text without control characters (each
    // run of them, line breaks included, becomes one space), trimmed, and cut
    // to MaxLength characters (never inside a character).
    static QString PlainNote(const QString& text);

private:
    TConfigPersistence FPersistence;
    QHash<QString, QString> FNotes; // by Key
};
