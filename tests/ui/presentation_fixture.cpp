/*
 * Sets up what the presentation tests work on: a running data module, sample devices and
 * connections, catalogue codes to look for, and trees flattened to text. The data module comes
 * first, because the catalogue lookup reads it through the global DM. Trees become one line per
 * node, indented two spaces a level, so a test can compare a whole tree as a string list.
 */
#include "presentation_fixture.h"

#include "catalogue.h"
#include "texts.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <map>

// Returns null when the temporary directory could not be made, so callers must check the result
// before using it.
std::unique_ptr<TDM> StartDataModule(const QTemporaryDir& configHome) {
    if (!configHome.isValid())
        return nullptr;
    QStandardPaths::setTestModeEnabled(true);
    // Both settings affect the whole process and are in place before the data module is
    // constructed.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome.path()));
    auto module = std::make_unique<TDM>(TConfigPersistence::LoadOnly);
    // DM only borrows the object: the caller owns it and must keep it alive while anything uses
    // DM.
    DM = module.get();
    return module;
}

TDevice MakeDevice(const QString& ip, const QString& localIP, std::uint8_t kind,
                   std::uint8_t noAnswer, const QString& moduleType, const QString& deviceType,
                   std::uint8_t standalone) {
    TDevice device;
    device.IP = ip;
    device.LocalIP = localIP;
    device.Kind = kind;
    device.NoAnswer = noAnswer;
    device.ModuleType = moduleType;
    device.DeviceType = deviceType;
    device.Standalone = standalone;
    return device;
}

TNIC MakeNIC(const QString& name, const QString& description, const QString& ip,
             std::uint32_t ipValue) {
    TNIC nic;
    nic.ConnectionName = name;
    nic.Description = description;
    nic.IP = ip;
    // The number is not derived from the text, so callers must pass two that agree.
    nic.IPValue = ipValue;
    nic.Mask = QStringLiteral("255.255.255.0");
    nic.DHCP = false;
    nic.OperStatus = 1;
    return nic;
}

// Finds two codes whose names change with the language and differ from each other in English.
// Fields stay empty when nothing fits, and English is loaded again on return.
TCatalogueCodes PickCatalogueCodes() {
    TCatalogueCodes codes;
    std::map<QString, QString> english;
    // The slots give the text of the language loaded last, so the English names are copied before
    // Polish replaces them.
    DM->LoadEnglishTexts();
    for (const auto& [code, slot] : DM->DeviceTypeNames)
        if (slot != &sOtherDevice)
            english[code] = slot->Text();
    DM->LoadPolishTexts();
    for (const auto& [code, slot] : DM->DeviceTypeNames) {
        const auto it = english.find(code);
        if (it == english.end() || it->second == slot->Text())
            continue;
        if (codes.CodeA.isEmpty()) {
            codes.CodeA = code;
            codes.NameA = it->second;
        } else if (it->second != codes.NameA) {
            codes.CodeB = code;
            codes.NameB = it->second;
            break;
        }
    }
    DM->LoadEnglishTexts();

    for (const auto& [id, name] : DM->LantronixProductNames) {
        // Takes a product whose id has no device type name, so the two catalogues cannot be
        // confused.
        if (DM->FindDeviceTypeName(id) == nullptr) {
            codes.ProductId = id;
            codes.ProductName = name;
            break;
        }
    }
    return codes;
}

namespace {

// Parents come before their children; a node "A" with image 3 at level 1 gives "  A [3]".
void AppendOutline(const QList<TTreeNode>& nodes, int level, QStringList& lines) {
    for (const TTreeNode& node : nodes) {
        lines << QString(level * 2, u' ') + node.Text + QStringLiteral(" [") +
                     QString::number(node.Image) + u']';
        AppendOutline(node.Children, level + 1, lines);
    }
}

} // namespace

QStringList Outline(const QList<TTreeNode>& nodes) {
    QStringList lines;
    AppendOutline(nodes, 0, lines);
    return lines;
}

// Follows column 0 only and, unlike the outline of nodes, leaves out the image number.
QStringList Outline(const QAbstractItemModel& model, const QModelIndex& parent, int level) {
    QStringList lines;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex node = model.index(row, 0, parent);
        lines.append(QString(level * 2, u' ') + node.data().toString());
        lines += Outline(model, node, level + 1);
    }
    return lines;
}
