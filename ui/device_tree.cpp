#include "device_tree.h"

#include "catalogue.h"
#include "texts.h"

#include <QSet>

#include <algorithm>

namespace {

// The model name of a type code in the current language, or nullptr when the
// catalogue does not know the code.
const TTextSlot* ModelName(const QString& code) {
    return DM->FindDeviceTypeName(code);
}

QString Parenthesized(const QString& text) {
    return QStringLiteral(" (") + text + QLatin1Char(')');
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
        node.Text = Parenthesized(DisplayText(device.ModuleType));
        break;
    case DiscoveryKind::Lantronix:
        node.Text = Parenthesized(LantronixProductText(device.ModuleType));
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

void AppendRows(QList<TPropertyRow>& rows, const TDevice& device, int group, int image) {
    const bool deviceList = group == PropertyGroup::Device;
    for (const TProperty& property : deviceList ? device.DeviceProperties : device.ModuleProperties)
        rows.append(
            {group, image, LabelText(property.Id), PropertyRowText(device, property, deviceList)});
}

// The shortest end of mac, two bytes at least, that none of the other MACs at
// its address ends with; the whole MAC when no shorter end does.
QString MACTag(const QString& mac, const QStringList& macs) {
    const QStringList bytes = mac.split(QLatin1Char(':'));
    for (qsizetype length = 2; length < bytes.size(); ++length) {
        const QString tail = bytes.sliced(bytes.size() - length).join(QLatin1Char(':'));
        const bool unique = std::none_of(macs.cbegin(), macs.cend(), [&](const QString& other) {
            return other != mac && other.endsWith(QLatin1Char(':') + tail);
        });
        if (unique)
            return QStringLiteral("\u2026") + tail;
    }
    return mac;
}

// A module's rows with the conflict its caller found for it.
QList<TPropertyRow> PropertyRows(const TDevice& device, const TNIC* nic,
                                 const QStringList& conflictMACs) {
    QList<TPropertyRow> rows;
    AppendRows(rows, device, PropertyGroup::Device, TreeImage::DeviceRow);
    AppendRows(rows, device, PropertyGroup::Module, TreeImage::ModuleRow);
    const auto moduleRow = [&rows](const TTextSlot& label, const QString& value) {
        rows.append({PropertyGroup::Module, TreeImage::ModuleRow, label.Text(), value});
    };
    if (nic && OutsideSubnet(device, *nic))
        moduleRow(sSubnet, OutsideSubnetText(*nic));
    if (!conflictMACs.isEmpty()) {
        moduleRow(sAddressConflict, ConflictText(conflictMACs));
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

TTreeNode ConnectionNode(const TNIC& nic, int image) {
    TTreeNode description;
    description.Kind = TNodeKind::Description;
    description.Text = DisplayText(nic.Description);
    description.Image = TreeImage::Description;
    description.NIC = &nic;

    TTreeNode connection;
    connection.Kind = TNodeKind::Connection;
    connection.Text = ConnectionNameText(nic);
    connection.Image = image;
    connection.NIC = &nic;
    connection.Children.append(description);
    return connection;
}

} // namespace

QString DisplayText(const QString& text) {
    const qsizetype zero = text.indexOf(QChar(u'\0'));
    return zero < 0 ? text : text.left(zero);
}

TModuleNode ModuleNodeFor(const TDevice& device, const QString& tag) {
    TModuleNode node;
    if (device.NoAnswer == 1) {
        node = UnansweredModuleNode(device);
    } else {
        const QString& code = device.Standalone == 1 || device.DeviceType.isEmpty()
                                  ? device.ModuleType
                                  : device.DeviceType;
        if (const TTextSlot* name = ModelName(code)) {
            node.Text = Parenthesized(name->Text());
            node.Image = TreeImage::ModuleRecognized;
        } else {
            node.Text = Parenthesized(sUnknownDevice.Text());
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

QList<TTreeNode> ConnectionModuleNodes(const TNIC& nic) {
    TTreeNode unrecognized;
    unrecognized.Kind = TNodeKind::UnrecognizedGroup;
    unrecognized.Text = sUnrecognizedDevices.Text();
    unrecognized.Image = TreeImage::UnrecognizedGroup;

    const QHash<const TDevice*, TAddressConflict> conflicts = AddressConflicts(nic);
    QList<TTreeNode> children;
    for (const TDevice* device : nic.Devices) {
        const TAddressConflict conflict = conflicts.value(device);
        const TModuleNode rule = ModuleNodeFor(*device, conflict.Tag);
        TTreeNode module;
        module.Kind = TNodeKind::Module;
        module.Text = rule.Text;
        module.Image = rule.Image;
        module.Device = device;
        module.OutsideSubnet = OutsideSubnet(*device, nic);
        module.Change = device->Change;
        module.ConflictMACs = conflict.OtherMACs;
        (rule.Unrecognized ? unrecognized.Children : children).prepend(module);
    }
    if (!unrecognized.Children.isEmpty())
        children.append(unrecognized);
    return children;
}

QList<TTreeNode> BuildDeviceTree(const TNICHolder& nics, const TDeviceList& devices,
                                 bool showEmptyConnections) {
    QList<TTreeNode> tree;
    // Connections the first pass shows; the second pass leaves them where they are.
    QSet<const TNIC*> shown;
    if (!devices.isEmpty()) {
        for (const TNIC& nic : nics.NICs()) {
            if (!nic.Remote && (nic.IPValue == 0 || nic.Description.isEmpty()))
                continue;
            TTreeNode connection = ConnectionNode(nic, TreeImage::Connection);
            connection.Children.first().Children = ConnectionModuleNodes(nic);
            tree.append(connection);
            shown.insert(&nic);
        }
    }
    if (showEmptyConnections) {
        for (const TNIC& nic : nics.NICs()) {
            if (!nic.Description.isEmpty() && nic.Devices.isEmpty() && !shown.contains(&nic))
                tree.append(ConnectionNode(nic, TreeImage::EmptyConnection));
        }
    }
    return tree;
}

QHash<const TDevice*, TAddressConflict> AddressConflicts(const TNIC& nic) {
    // Compared in capitals: the protocols' renderings need not agree on case.
    const auto key = [](const TDevice& device) {
        return device.Change == DeviceChange::Lost ? QString()
                                                   : DisplayText(DeviceMAC(device)).toUpper();
    };
    QHash<QString, QStringList> macsAt;
    for (const TDevice* device : nic.Devices) {
        if (const QString mac = key(*device); !mac.isEmpty()) {
            QStringList& macs = macsAt[device->IP];
            if (!macs.contains(mac))
                macs.append(mac);
        }
    }
    QHash<const TDevice*, TAddressConflict> conflicts;
    for (const TDevice* device : nic.Devices) {
        const QString mac = key(*device);
        if (mac.isEmpty())
            continue;
        const QStringList& macs = *macsAt.constFind(device->IP);
        if (macs.size() < 2)
            continue;
        TAddressConflict conflict;
        conflict.OtherMACs = macs;
        conflict.OtherMACs.removeOne(mac);
        conflict.Tag = MACTag(mac, macs);
        conflicts.insert(device, std::move(conflict));
    }
    return conflicts;
}

QList<TPropertyRow> ModulePropertyRows(const TDevice& device, const TNIC* nic) {
    return PropertyRows(device, nic,
                        nic ? AddressConflicts(*nic).value(&device).OtherMACs : QStringList());
}

QList<TPropertyRow> ModulePropertyRows(const TTreeNode& module, const TNIC& nic) {
    return PropertyRows(*module.Device, &nic, module.ConflictMACs);
}

QString ConnectionNameText(const TNIC& nic) {
    return nic.Remote ? sOtherNetworks.Text() : DisplayText(nic.ConnectionName);
}

QString OutsideSubnetText(const TNIC& nic) {
    return sOutsideSubnet.Text().arg(SubnetTexts(nic).join(QStringLiteral(", ")));
}

QString ConflictText(const QStringList& otherMACs) {
    return sAlsoMACs.Text().arg(otherMACs.join(QStringLiteral(", ")));
}

QString ChangeText(std::uint8_t change) {
    switch (change) {
    case DeviceChange::New:
        return sNewModule.Text();
    case DeviceChange::Lost:
        return sLostModule.Text();
    default:
        return {};
    }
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
