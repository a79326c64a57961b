#pragma once

#include "device_record.h"

#include <QString>

#include <optional>

// The one place where a property's value becomes the text the user reads: the
// catalogue's names, versions, speeds and every translated text, in the
// language of the moment. The codecs store what the wire said, so a language
// switch re-renders a record found before it. GUI thread (reads the catalogue's
// texts).

// A property's value on its own: a device text as sent, a number, a version
// "%d.%02d", a type code's model name ("unknown device" for a controller's
// unknown code), a Lantronix product name, the speed's text.
QString PropertyValueText(const TProperty& property);

// What a row of the property list shows: the model-name rows ("Name", "ID")
// take the model name of the list they are in, looked up from the record
// (ModuleModelName for the module's list, ControllerModelName for the
// device's, or the module's when no controller told its type), but for the
// Lantronix product of a record of another protocol, which names itself;
// every other row its PropertyValueText. Device texts are cut at a zero
// character.
QString PropertyRowText(const TDevice& device, const TProperty& property, bool deviceList);

// The model name of the module's own type, and of the controller behind it
// (empty when no controller told its type), in the current language: what the
// "Name" and "ID" rows of the module's and the device's group show.
QString ModuleModelName(const TDevice& device);
QString ControllerModelName(const TDevice& device);

// The catalogue's product name of a two-character Lantronix product id; for an
// id outside the catalogue "Lantronix" and the id ("Lantronix ZZ"), for none
// "Lantronix".
QString LantronixProductText(const QString& id);

// "Yes" or "No" for whether a connection's address is leased; empty when that is
// not known.
QString DHCPText(const std::optional<bool>& dhcp);
