#include "device_tree.h"

#include "catalogue.h"
#include "module_table.h"
#include "texts.h"

#include <QSet>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// The model name of a type code in the current language, or nullptr when the
// catalogue does not know the code.
const TTextSlot* ModelName(const QString& code) {
    return DM->FindDeviceTypeName(code);
}

// " (text)", or nothing for an empty text: never empty parentheses.
QString Parenthesized(const QString& text) {
    return text.isEmpty() ? QString() : QStringLiteral(" (") + text + QLatin1Char(')');
}

// "Unknown device", with the type code the catalogue does not know.
QString UnknownDeviceText(const QString& code) {
    const QString shown = DisplayText(code);
    return shown.isEmpty() ? sUnknownDevice.Text() : sUnknownDeviceCode.Text().arg(shown);
}

// The name a module gives itself in its discovery reply: its model name (QEL),
// its product (Lantronix), its device name (Digi); empty for a type code the
// catalogue does not know.
QString ModuleLevelName(const TDevice& device) {
    switch (device.Kind) {
    case DiscoveryKind::QEL: {
        const TTextSlot* name = ModelName(device.ModuleType);
        return name ? name->Text() : QString();
    }
    case DiscoveryKind::Lantronix:
        return LantronixProductText(device.ModuleType);
    case DiscoveryKind::Digi:
        return DisplayText(device.ModuleType);
    default:
        return {};
    }
}

// A module whose controller is still being asked keeps what its reply says:
// its own name, where the module is known, and its place with the modules of
// its connection; one the reply leaves unknown waits with the unrecognised.
TModuleNode AskingModuleNode(const TDevice& device) {
    TModuleNode node;
    if (const QString name = ModuleLevelName(device); !name.isEmpty()) {
        node.Text = Parenthesized(name);
        node.Image = TreeImage::ModuleRecognized;
    } else {
        node.Text = Parenthesized(UnknownDeviceText(device.ModuleType));
        node.Image = TreeImage::ModuleUnknownType;
        node.Unrecognized = true;
    }
    return node;
}

// A module that the TCP query took and could not identify; Text is the suffix.
TModuleNode UnansweredModuleNode(const TDevice& device) {
    TModuleNode node;
    node.Image = TreeImage::ModuleUnrecognized;
    node.Unrecognized = true;
    switch (device.Kind) {
    case DiscoveryKind::None:
        node.Text = QStringLiteral(" - ") + sUnknownDevice.Text();
        break;
    case DiscoveryKind::Digi:
    case DiscoveryKind::Lantronix:
        node.Text = Parenthesized(ModuleLevelName(device));
        break;
    case DiscoveryKind::QEL:
        if (const TTextSlot* name = ModelName(device.DeviceType)) {
            node.Text = Parenthesized(name->Text());
        } else {
            node.Text = Parenthesized(sOtherDevice.Text());
            node.Image = TreeImage::ModuleUnknownType;
        }
        break;
    default:
        break;
    }
    return node;
}

QString LabelText(std::uint8_t id) {
    if (const TTextSlot* label = DM->PropertyLabel(id))
        return label->Text();
    return QString::number(id);
}

// The protocol's name in a label, as the protocols are known by.
QString ProtocolName(std::uint8_t kind) {
    switch (kind) {
    case DiscoveryKind::Digi:
        return QStringLiteral("Digi");
    case DiscoveryKind::Lantronix:
        return QStringLiteral("Lantronix");
    case DiscoveryKind::QEL:
        return QStringLiteral("QEL");
    default:
        return {};
    }
}

// In a record that holds the replies of two protocols (a module answering QEL
// or ADDP and the Lantronix requests), the rows that name the module and its
// firmware say whose they are; every other label is the property's own.
QString RowLabel(const TDevice& device, const TProperty& property) {
    const bool twoProtocols = device.Kind != DiscoveryKind::Lantronix && device.LantronixParts != 0;
    if (!twoProtocols)
        return LabelText(property.Id);
    const std::uint8_t protocol =
        property.Protocol != DiscoveryKind::None ? property.Protocol : device.Kind;
    if (property.Id == PropertyId::Name && protocol == DiscoveryKind::Lantronix)
        return sLabelLantronixProduct.Text();
    if (property.Id == PropertyId::ID && protocol == DiscoveryKind::QEL)
        return sLabelQELID.Text();
    if (property.Id == PropertyId::Firmware)
        return sLabelProtocolFirmware.Text().arg(ProtocolName(protocol));
    return LabelText(property.Id);
}

void AppendRows(QList<TPropertyRow>& rows, const TDevice& device, int group, int image) {
    const bool deviceList = group == PropertyGroup::Device;
    for (const TProperty& property : deviceList ? device.DeviceProperties : device.ModuleProperties)
        rows.append({group, image, RowLabel(device, property),
                     PropertyRowText(device, property, deviceList)});
}

// The ends of a MAC that can tell it apart, two bytes at least, shortest
// first: "4D:02", "3C:4D:02"... (not the whole MAC).
QStringList MACTails(const QString& mac) {
    const QStringList bytes = mac.split(QLatin1Char(':'));
    QStringList tails;
    for (qsizetype length = 2; length < bytes.size(); ++length)
        tails.append(bytes.sliced(bytes.size() - length).join(QLatin1Char(':')));
    return tails;
}

// The MACs at one address, each once (in their order once all are in), and
// how many of them end with each tail (MACTails): a module's tag is then
// found without comparing it with every other module there. Most addresses
// hold one module: the MACs seen and the tails are counted only where a
// second MAC answers.
struct TMACsAtAddress {
    QStringList MACs;
    QSet<QString> Seen;
    QHash<QString, int> Tails;
};

// The shortest end of mac, two bytes at least, that none of the other MACs at
// its address ends with; the whole MAC when no shorter end does.
QString MACTag(const QString& mac, const TMACsAtAddress& at) {
    for (const QString& tail : MACTails(mac)) {
        if (at.Tails.value(tail) == 1)
            return QStringLiteral("\u2026") + tail;
    }
    return mac;
}

// A module's rows with the conflict its caller found for it, and whether it
// lies outside nic's subnets.
QList<TPropertyRow> PropertyRows(const TDevice& device, const TNIC* nic, bool outsideSubnet,
                                 const QStringList& conflictMACs, int conflictMore) {
    QList<TPropertyRow> rows;
    // Whether the controller answered is the first thing said of it, also
    // where it has nothing else to show.
    if (const TControllerState state = ControllerStateOf(device);
        state == TControllerState::Asking || state == TControllerState::NoAnswer)
        rows.append({PropertyGroup::Device, TreeImage::DeviceRow, sController.Text(),
                     ControllerStateText(state)});
    AppendRows(rows, device, PropertyGroup::Device, TreeImage::DeviceRow);
    AppendRows(rows, device, PropertyGroup::Module, TreeImage::ModuleRow);
    const auto moduleRow = [&rows](const TTextSlot& label, const QString& value) {
        rows.append({PropertyGroup::Module, TreeImage::ModuleRow, label.Text(), value});
    };
    if (nic && outsideSubnet)
        moduleRow(sSubnet, OutsideSubnetText(*nic));
    if (!device.ReachedFrom.isEmpty())
        moduleRow(sReachedFrom, sReachedFromValue.Text().arg(device.ReachedFrom));
    if (!conflictMACs.isEmpty()) {
        moduleRow(sAddressConflict, ConflictText(conflictMACs, conflictMore));
        // Its controller is asked once for all of them, through whichever
        // module the connection reached.
        if (device.Standalone == 0 && !device.DeviceType.isEmpty())
            moduleRow(sSharedAnswer, sSharedAnswerFrom.Text().arg(DisplayText(device.IP)));
    }
    if (const QString mac = DeviceMAC(device); !TNoteBook::Key(mac).isEmpty()) {
        moduleRow(sNote, DM->Notes.Note(mac));
        rows.last().Note = true;
    }
    if (device.Change != DeviceChange::None)
        moduleRow(sLastSearch, ChangeText(device.Change));
    return rows;
}

// The connection record a node keeps: no pointers into the run's lists.
TNIC ConnectionValue(const TNIC& nic) {
    TNIC value = nic;
    value.Devices.clear();
    return value;
}

QString ConnectionKey(const TNIC& nic) {
    if (nic.Remote)
        return QStringLiteral("remote");
    return QStringLiteral("connection:") +
           (nic.ConnectionName.isEmpty() ? nic.IP : nic.ConnectionName);
}

// The first row with this id among the module's rows. Its id tells whose
// firmware a row holds wherever the codecs filed it: a standalone device keeps
// its own rows in the device group, a controller named on its module files its
// rows in the module group.
QString FirstValue(const TDevice& device, std::uint8_t id) {
    for (const TPropertyList* list : {&device.DeviceProperties, &device.ModuleProperties})
        for (const TProperty& property : *list)
            if (property.Id == id)
                return DisplayText(PropertyValueText(property));
    return {};
}

// Numbers the second and later modules of one identity among siblings, so
// that keys stay unique where a module answered twice.
void NumberRepeats(QList<TTreeNode>& modules) {
    QHash<QString, int> seen;
    for (TTreeNode& module : modules) {
        const int count = ++seen[module.Key];
        if (count > 1)
            module.Key += QLatin1Char('#') + QString::number(count);
    }
}

} // namespace

QString DisplayText(const QString& text) {
    const qsizetype zero = text.indexOf(QChar(u'\0'));
    return zero < 0 ? text : text.left(zero);
}

TModuleNode ModuleNodeFor(const TDevice& device, const QString& tag) {
    TModuleNode node;
    const TControllerState state = ControllerStateOf(device);
    if (state == TControllerState::Asking) {
        node = AskingModuleNode(device);
    } else if (state == TControllerState::NoAnswer) {
        node = UnansweredModuleNode(device);
    } else {
        const QString& code = device.Standalone == 1 || device.DeviceType.isEmpty()
                                  ? device.ModuleType
                                  : device.DeviceType;
        if (const TTextSlot* name = ModelName(code)) {
            node.Text = Parenthesized(name->Text());
            node.Image = TreeImage::ModuleRecognized;
        } else {
            node.Text = Parenthesized(UnknownDeviceText(code));
            node.Image = TreeImage::ModuleUnknownType;
            node.Unrecognized = true;
        }
    }
    node.Text.prepend(DisplayText(device.IP));
    if (!tag.isEmpty())
        node.Text += QLatin1Char(' ') + tag;
    if (const QString note = DM->Notes.Note(DeviceMAC(device)); !note.isEmpty())
        node.Text += QStringLiteral(" \u2013 ") + note;
    return node;
}

QList<TTreeNode> ConnectionModuleNodes(const TNIC& nic, const QSet<const TDevice*>& held,
                                       const TTreeNode* earlier) {
    TTreeNode unrecognized;
    unrecognized.Kind = TNodeKind::UnrecognizedGroup;
    unrecognized.Key = QStringLiteral("unrecognized");
    unrecognized.Text = sUnrecognizedDevices.Text();
    unrecognized.Image = TreeImage::UnrecognizedGroup;
    unrecognized.Connection = ConnectionValue(nic);

    // Rendering every module again at each build of a large search takes
    // longer than the window may wait; what the modules show depends only on
    // what is compared below, the connection and the language.
    QHash<QString, const TTreeNode*> earlierModules;
    if (earlier && SameConnection(earlier->Connection, unrecognized.Connection)) {
        for (const TTreeNode& child : earlier->Children) {
            if (child.Kind == TNodeKind::Module)
                earlierModules.insert(child.Key, &child);
            for (const TTreeNode& module : child.Children)
                earlierModules.insert(module.Key, &module);
        }
    }

    const QHash<const TDevice*, TAddressConflict> conflicts = AddressConflicts(nic);
    // One order in every search and every build, whatever the order of the
    // records: rows neither swap places nor jump as answers come.
    std::vector<std::pair<TAddressOrder, const TDevice*>> devices;
    devices.reserve(static_cast<std::size_t>(nic.Devices.size()));
    for (const TDevice* device : nic.Devices)
        devices.emplace_back(AddressOrderOf(*device), device);
    std::stable_sort(devices.begin(), devices.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // A node is large: a list growing a node at a time would move every node
    // it holds at each step.
    QList<TTreeNode> children;
    children.reserve(static_cast<qsizetype>(devices.size()) + 1);
    for (const auto& [order, device] : devices) {
        const TAddressConflict conflict = conflicts.value(device);
        const bool isHeld = held.contains(device);
        const QString mac = DeviceMAC(*device);
        const QString note = DM->Notes.Note(mac);
        const QString key = DeviceIdentity(*device);
        TTreeNode module;
        if (const TTreeNode* same = earlierModules.value(key);
            // What a comparison marked is marked again at each build.
            same && same->Since == SinceChange::None && same->Record == *device &&
            same->Note == note && same->ConflictMACs == conflict.OtherMACs &&
            same->ConflictMore == conflict.MoreMACs && same->ConflictTag == conflict.Tag) {
            module = *same;
            module.Key = key;
            module.Held = isHeld; // shows in nothing rendered
        } else {
            const TModuleNode rule = ModuleNodeFor(*device, conflict.Tag);
            module.Kind = TNodeKind::Module;
            module.Key = key;
            module.Text = rule.Text;
            module.Image = rule.Image;
            module.Connection = unrecognized.Connection;
            module.Record = *device;
            module.Unrecognized = rule.Unrecognized;
            module.Held = isHeld;
            module.OutsideSubnet = OutsideSubnet(*device, nic);
            module.Change = device->Change;
            module.ConflictMACs = conflict.OtherMACs;
            module.ConflictMore = conflict.MoreMACs;
            module.ConflictTag = conflict.Tag;
            module.Rows = PropertyRows(*device, &nic, module.OutsideSubnet, conflict.OtherMACs,
                                       conflict.MoreMACs);
            module.MAC = DisplayText(mac);
            module.Note = note;
            module.ModuleName = ModuleModelName(*device);
            module.ControllerName = ControllerModelName(*device);
            module.ModuleFirmware = FirstValue(*device, PropertyId::Firmware);
            module.ControllerFirmware = FirstValue(*device, PropertyId::ControllerFirmware);
            module.Cells = ModuleTableCells(module);
        }
        const bool inGroup = module.Unrecognized;
        (inGroup ? unrecognized.Children : children).append(std::move(module));
    }
    NumberRepeats(children);
    NumberRepeats(unrecognized.Children);
    if (!unrecognized.Children.isEmpty())
        children.append(std::move(unrecognized));
    return children;
}

TTreeNode ConnectionTreeNode(const TNIC& nic, const QSet<const TDevice*>& held,
                             const QList<TTreeNode>& earlier) {
    TTreeNode connection;
    connection.Kind = TNodeKind::Connection;
    connection.Key = ConnectionKey(nic);
    const auto same = std::find_if(earlier.cbegin(), earlier.cend(), [&](const TTreeNode& node) {
        return node.Key == connection.Key && !node.Children.isEmpty();
    });

    TTreeNode description;
    description.Kind = TNodeKind::Description;
    description.Key = QStringLiteral("description");
    description.Text = DisplayText(nic.Description);
    description.Image = TreeImage::Description;
    description.Connection = ConnectionValue(nic);
    description.Rows = ConnectionPropertyRows(nic);
    description.Children = ConnectionModuleNodes(
        nic, held, same == earlier.cend() ? nullptr : &same->Children.first());

    connection.Text = ConnectionNameText(nic);
    connection.Image = TreeImage::Connection;
    connection.Connection = description.Connection;
    connection.Rows = description.Rows;
    connection.Children.append(std::move(description));
    return connection;
}

bool SameNode(const TTreeNode& a, const TTreeNode& b) {
    return a.Kind == b.Kind && a.Key == b.Key && a.Text == b.Text && a.Image == b.Image &&
           a.Unrecognized == b.Unrecognized && a.Held == b.Held &&
           a.OutsideSubnet == b.OutsideSubnet && a.Change == b.Change &&
           a.ConflictMACs == b.ConflictMACs && a.ConflictMore == b.ConflictMore &&
           a.Rows == b.Rows && a.MAC == b.MAC && a.Note == b.Note && a.Record == b.Record &&
           a.Cells == b.Cells && a.Since == b.Since && a.SinceWas == b.SinceWas &&
           a.SinceRows == b.SinceRows;
}

QHash<const TDevice*, TAddressConflict> AddressConflicts(const TNIC& nic) {
    // Compared in capitals: the protocols' renderings need not agree on case.
    QStringList keys;
    keys.reserve(nic.Devices.size());
    for (const TDevice* device : nic.Devices)
        keys.append(device->Change == DeviceChange::Lost
                        ? QString()
                        : DisplayText(DeviceMAC(*device)).toUpper());
    // Linear in the modules, however many share one address: each MAC is
    // looked up, never compared with every other there.
    QHash<QString, TMACsAtAddress> macsAt;
    for (qsizetype i = 0; i < nic.Devices.size(); ++i) {
        const QString& mac = keys[i];
        if (mac.isEmpty())
            continue;
        TMACsAtAddress& at = macsAt[nic.Devices[i]->IP];
        if (at.MACs.isEmpty()) {
            at.MACs.append(mac);
            continue;
        }
        if (at.Seen.isEmpty()) {
            if (at.MACs.first() == mac)
                continue;
            at.Seen.insert(at.MACs.first());
        }
        if (at.Seen.contains(mac))
            continue;
        at.Seen.insert(mac);
        at.MACs.append(mac);
    }
    for (TMACsAtAddress& at : macsAt) {
        if (at.MACs.size() < 2)
            continue;
        std::sort(at.MACs.begin(), at.MACs.end());
        for (const QString& mac : std::as_const(at.MACs)) {
            for (const QString& tail : MACTails(mac))
                ++at.Tails[tail];
        }
    }
    QHash<const TDevice*, TAddressConflict> conflicts;
    for (qsizetype i = 0; i < nic.Devices.size(); ++i) {
        const QString& mac = keys[i];
        if (mac.isEmpty())
            continue;
        const TDevice* device = nic.Devices[i];
        const TMACsAtAddress& at = *macsAt.constFind(device->IP);
        if (at.MACs.size() < 2)
            continue;
        TAddressConflict conflict;
        for (const QString& other : at.MACs) {
            if (conflict.OtherMACs.size() == ConflictMACsShown)
                break;
            if (other != mac)
                conflict.OtherMACs.append(other);
        }
        conflict.MoreMACs = int(at.MACs.size() - 1 - conflict.OtherMACs.size());
        conflict.Tag = MACTag(mac, at);
        conflicts.insert(device, std::move(conflict));
    }
    return conflicts;
}

QList<TPropertyRow> ModulePropertyRows(const TDevice& device, const TNIC* nic) {
    const TAddressConflict conflict =
        nic ? AddressConflicts(*nic).value(&device) : TAddressConflict();
    return PropertyRows(device, nic, nic && OutsideSubnet(device, *nic), conflict.OtherMACs,
                        conflict.MoreMACs);
}

QString ConnectionNameText(const TNIC& nic) {
    return nic.Remote ? sOtherNetworks.Text() : DisplayText(nic.ConnectionName);
}

QString OutsideSubnetText(const TNIC& nic) {
    return sOutsideSubnet.Text().arg(SubnetTexts(nic).join(QStringLiteral(", ")));
}

QString ConflictMACsText(const QStringList& otherMACs, int more) {
    QString text = otherMACs.join(QStringLiteral(", "));
    if (more > 0)
        text += QLatin1Char(' ') + CountText(sAndMoreMACs.Text(), more);
    return text;
}

QString ConflictText(const QStringList& otherMACs, int more) {
    return sAlsoMACs.Text().arg(ConflictMACsText(otherMACs, more));
}

QString ChangeText(std::uint8_t change) {
    switch (change) {
    case DeviceChange::New:
        return sNewModule.Text();
    case DeviceChange::Lost:
        return sLostModule.Text();
    case DeviceChange::FoundAgain:
        return sFoundAgain.Text();
    default:
        return {};
    }
}

QString ControllerStateText(TControllerState state) {
    switch (state) {
    case TControllerState::NotAsked:
        return sControllerNotAsked.Text();
    case TControllerState::Asking:
        return sControllerAsking.Text();
    case TControllerState::Answered:
        return sControllerAnswered.Text();
    case TControllerState::NoAnswer:
        return sControllerNoAnswer.Text();
    }
    return {};
}

QList<TPropertyRow> ConnectionPropertyRows(const TNIC& nic) {
    const auto row = [](const TTextSlot& label, const QString& value) {
        return TPropertyRow{PropertyGroup::Connection, TreeImage::ConnectionRow, label.Text(),
                            DisplayText(value)};
    };
    if (nic.Remote)
        return {row(sType, ConnectionNameText(nic)), row(sAddresses, nic.Description)};
    QList<TPropertyRow> rows = {
        row(sType, nic.ConnectionName), row(sLabelName, nic.Description), row(sLabelMAC, nic.MAC),
        row(sLabelIP, nic.IP),          row(sLabelGateway, nic.Gateway),  row(sLabelMask, nic.Mask),
    };
    const QList<TNICAddress> addresses = ConnectionAddresses(nic);
    for (qsizetype i = 1; i < addresses.size(); ++i)
        rows << row(sLabelIP, addresses[i].IP) << row(sLabelMask, addresses[i].Mask);
    rows << row(sDHCPOn, DHCPText(nic.DHCP)) << row(sStatus, OperStatusText(nic.OperStatus).Text());
    return rows;
}

QList<TNICAddress> ConnectionAddresses(const TNIC& nic) {
    if (nic.Remote)
        return {};
    if (!nic.Addresses.isEmpty())
        return nic.Addresses;
    if (nic.IP.isEmpty() || nic.IP == QStringLiteral("0.0.0.0"))
        return {};
    return {{nic.IP, nic.Mask}};
}
