/*
 * Keeps one short plain-text note per hardware address, in memory and in the user settings. Reads
 * and writes both go through the same address normalisation, so differently punctuated spellings
 * of an address reach the same note. Text is cleaned before it is stored, whether it was typed or
 * loaded.
 */
#include "notes.h"

#include "settings_format.h"

#include <QSettings>

namespace {

const QString NotesGroup = QStringLiteral("2/Notes");

} // namespace

TNoteBook::TNoteBook(TConfigPersistence persistence) : FPersistence(persistence) {
    Load();
}

void TNoteBook::Load() {
    FNotes.clear();
    QSettings settings = OpenUserSettings();
    settings.beginGroup(NotesGroup);
    for (const QString& key : settings.childKeys()) {
        // Whatever was put there by hand is held to the same rules as a note
        // typed in the window.
        const QString note = PlainNote(settings.value(key).toString());
        // A key not already in normalised form is skipped, since Note could never look it up.
        if (Key(key) == key && !note.isEmpty())
            FNotes.insert(key, note);
    }
}

QString TNoteBook::Note(const QString& mac) const {
    const QString key = Key(mac);
    return key.isEmpty() ? QString() : FNotes.value(key);
}

bool TNoteBook::SetNote(const QString& mac, const QString& text) {
    const QString key = Key(mac);
    if (key.isEmpty())
        return false;
    const QString note = PlainNote(text);
    if (note.isEmpty())
        FNotes.remove(key);
    else
        FNotes.insert(key, note);
    // Under any other persistence mode the change stays in memory.
    if (FPersistence == TConfigPersistence::LoadAndSave) {
        QSettings settings = OpenUserSettings();
        settings.beginGroup(NotesGroup);
        if (note.isEmpty())
            settings.remove(key);
        else
            settings.setValue(key, note);
        settings.endGroup();
        settings.sync();
    }
    return true;
}

// Keeps ASCII hex digits in upper case and drops the rest, so "00:1a-2B" gives "001A2B"; the
// length is not checked.
QString TNoteBook::Key(const QString& mac) {
    QString key;
    for (const QChar c : mac) {
        if (c.isDigit() && c.unicode() < 0x80)
            key += c;
        else if ((c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))
            key += c.toUpper();
    }
    return key;
}

QString TNoteBook::PlainNote(const QString& text) {
    QString plain;
    plain.reserve(text.size());
    bool inControl = false;
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        const bool control =
            code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x2028 || code == 0x2029;
        if (control) {
            // A run of control characters becomes one space: "a\r\nb" gives "a b".
            if (!inControl)
                plain += QLatin1Char(' ');
        } else {
            plain += c;
        }
        inControl = control;
    }
    plain = plain.trimmed();
    if (plain.size() > MaxLength) {
        qsizetype cut = MaxLength;
        // Cutting after a high surrogate would leave half a character, so the cut moves back by
        // one.
        if (plain.at(cut - 1).isHighSurrogate())
            --cut;
        plain.truncate(cut);
        // The cut may have exposed a trailing space.
        plain = plain.trimmed();
    }
    return plain;
}
