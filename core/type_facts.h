#pragma once

#include <QString>

// What the catalogue knows of a type code that is a fact about the device and
// not a text: which rows a controller sends and where they belong. For the
// codecs, which read no text of the catalogue.
//
// Threading: reads the data module DM, which must exist; any thread.
bool IsTypeWithMemoryAndSpeed(const QString& code);
bool IsTypeNamedOnModule(const QString& code);
