#pragma once

#include "connections.h"
#include "device_record.h"
#include "device_tree.h"

#include <QAbstractItemModel>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class QTemporaryDir;
class TDM;

// Records for the presentation tests, and type codes picked from the catalogue
// the program is built with, so that the tests do not depend on the product list.

// The process's data module (also set as DM) for a test whose notes must reach
// no settings but its own: XDG_CONFIG_HOME points into configHome before the
// module reads its settings. Null when configHome could not be made.
std::unique_ptr<TDM> StartDataModule(const QTemporaryDir& configHome);

// A code the catalogue cannot hold: its codes are letters, digits and "_".
inline const QString UnknownTypeCode = QStringLiteral("#?");

TDevice MakeDevice(const QString& ip, const QString& localIP, std::uint8_t kind,
                   std::uint8_t noAnswer, const QString& moduleType, const QString& deviceType,
                   std::uint8_t standalone = 0);

// An up connection with mask 255.255.255.0 and DHCP "No".
TNIC MakeNIC(const QString& name, const QString& description, const QString& ip,
             std::uint32_t ipValue);

// Two catalogue codes with different English model names, each with a Polish name
// other than its English one, and a Lantronix product id that is no catalogue
// code. Empty fields when the catalogue has none. Leaves the English texts loaded.
struct TCatalogueCodes {
    QString CodeA, NameA; // English names
    QString CodeB, NameB;
    QString ProductId, ProductName;
};
TCatalogueCodes PickCatalogueCodes();

// A tree as one line per node, indented two spaces a level: "text [image]".
QStringList Outline(const QList<TTreeNode>& nodes);
// A model's rows as one line per row, its first column's text, indented two
// spaces a level, depth-first.
QStringList Outline(const QAbstractItemModel& model, const QModelIndex& parent = {}, int level = 0);
