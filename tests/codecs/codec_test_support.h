#pragma once

#include "device_record.h"

#include <QByteArray>
#include <QDebug>
#include <QString>

#include <initializer_list>
#include <memory>

class TDM;

// Owns the data module the codecs read through DM: test-mode settings, nothing
// saved, English texts. Create it in initTestCase, before any _data function runs.
class TCatalogueFixture {
public:
    TCatalogueFixture();
    ~TCatalogueFixture();
    TCatalogueFixture(const TCatalogueFixture&) = delete;
    TCatalogueFixture& operator=(const TCatalogueFixture&) = delete;

    TDM& dm() const { return *FDM; }

private:
    std::unique_ptr<TDM> FDM;
};

// Bytes written as numbers, so packets read like a hex dump.
QByteArray Bytes(std::initializer_list<int> bytes);

// A type code as a module sends it: four bytes, padded with zero bytes.
QByteArray TypeCodeBytes(const QString& code);

// Type codes picked from the catalogue at run time, so the tests do not depend on
// the product list. Each is a code that survives the four-byte wire form and
// trimming; an empty text when the catalogue has none of that kind.
QString OnOffSpeedCode();    // first member of TypesWithOnOffSpeed
QString RangedSpeedCode();   // in TypesWithMemoryAndSpeed, not on/off, not named on module
QString PlainCode();         // named, with no memory and speed, not named on module
QString NamedOnModuleCode(); // first member of TypesNamedOnModule
QString UnknownCode();       // not in the catalogue

// The current-language model name of a catalogue code.
QString ModelName(const QString& code);

// Readable failure output for property lists and records.
char* toString(const TPropertyList& list);
QDebug operator<<(QDebug debug, const TDevice& device);
