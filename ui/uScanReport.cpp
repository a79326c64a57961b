/*
 * Turns the connections of a finished search into JSON or indented text, using the same node and
 * row builders as the tree. Both forms walk the connection list, take each connection's modules
 * from ConnectionModuleNodes and each module's rows from ModulePropertyRows, so order and grouping
 * agree between them. JSON is assembled from ConnectionJson and ModuleJson; text goes line by line
 * through AppendLine, which indents and cleans it. The nodes hold pointers to the device records,
 * so those must outlive the building of the report.
 */
#include "uScanReport.h"

#include "Ulangstrings.h"
#include "uDM.h"
#include "uDeviceTree.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>

namespace {

// One level of the text report's indentation.
constexpr int IndentWidth = 4;

// Visits a connection's modules in tree order: those under the description node,
// then those under "Unrecognized devices".
void ForEachModule(const QList<TTreeNode>& children,
                   const std::function<void(const TTreeNode&, bool unrecognized)>& visit) {
    for (const TTreeNode& child : children) {
        if (child.Kind == TNodeKind::Module)
            visit(child, false);
        else if (child.Kind == TNodeKind::UnrecognizedGroup)
            for (const TTreeNode& module : child.Children)
                visit(module, true);
    }
}

// Fixed words, not the translated ones of ChangeText, so the JSON value stays the same in every
// language. Any other value gives an empty string.
QString ChangeName(std::uint8_t change) {
    switch (change) {
    case DeviceChange::New:
        return QStringLiteral("new");
    case DeviceChange::Lost:
        return QStringLiteral("lost");
    default:
        return {};
    }
}

// node must be a module node: its Device pointer is dereferenced unchecked.
QJsonObject ModuleJson(const TNIC& nic, const TTreeNode& node, bool unrecognized) {
    const TDevice& device = *node.Device;
    QJsonArray properties;
    for (const TPropertyRow& row : ModulePropertyRows(device, &nic))
        properties.append(QJsonObject{
            {QStringLiteral("group"), row.Group},
            {QStringLiteral("label"), row.Label},
            {QStringLiteral("value"), row.Value},
        });
    // The note is looked up by the address as stored, while "mac" shows it cut at a zero
    // character. Keys are fixed; the labels inside "properties" follow the current language.
    return QJsonObject{
        {QStringLiteral("ip"), DisplayText(device.IP)},
        {QStringLiteral("node"), node.Text},
        {QStringLiteral("image"), node.Image},
        {QStringLiteral("unrecognized"), unrecognized},
        {QStringLiteral("kind"), device.Kind},
        {QStringLiteral("moduleType"), DisplayText(device.ModuleType)},
        {QStringLiteral("deviceType"), DisplayText(device.DeviceType)},
        {QStringLiteral("noAnswer"), device.NoAnswer},
        {QStringLiteral("standalone"), device.Standalone},
        {QStringLiteral("mac"), DisplayText(DeviceMAC(device))},
        {QStringLiteral("note"), DM->Notes.Note(DeviceMAC(device))},
        {QStringLiteral("outsideSubnet"), node.OutsideSubnet},
        {QStringLiteral("change"), ChangeName(node.Change)},
        {QStringLiteral("properties"), properties},
    };
}

QJsonObject ConnectionJson(const TNIC& nic) {
    QJsonArray modules;
    // The temporary node list lives until this call returns, so the references handed to the
    // lambda stay valid.
    ForEachModule(ConnectionModuleNodes(nic),
                  [&modules, &nic](const TTreeNode& node, bool unrecognized) {
                      modules.append(ModuleJson(nic, node, unrecognized));
                  });
    // DHCP may be null and then gives an empty string. The raw status number stands beside its
    // translated text, so a program need not parse the latter.
    return QJsonObject{
        {QStringLiteral("name"), ConnectionNameText(nic)},
        {QStringLiteral("remote"), nic.Remote},
        {QStringLiteral("description"), DisplayText(nic.Description)},
        {QStringLiteral("ip"), DisplayText(nic.IP)},
        {QStringLiteral("mask"), DisplayText(nic.Mask)},
        {QStringLiteral("gateway"), DisplayText(nic.Gateway)},
        {QStringLiteral("mac"), DisplayText(nic.MAC)},
        {QStringLiteral("dhcp"), nic.DHCP ? nic.DHCP->Text() : QString()},
        {QStringLiteral("status"), static_cast<qint64>(nic.OperStatus)},
        {QStringLiteral("statusText"), OperStatusText(nic.OperStatus).Text()},
        {QStringLiteral("modules"), modules},
    };
}

// The line feed is added after cleaning, because TerminalSafeText would replace it too; one inside
// a device text therefore cannot start a new line. Depth 2 indents by 8 spaces.
void AppendLine(QString& out, int depth, const QString& text) {
    out += QString(depth * IndentWidth, QLatin1Char(' '));
    out += TerminalSafeText(text);
    out += QLatin1Char('\n');
}

// A remote entry shows only name and description. Others read "name: description, ip/mask,
// status", with the description and its comma left out when it is empty.
QString ConnectionHeader(const TNIC& nic) {
    if (nic.Remote)
        return ConnectionNameText(nic) + QStringLiteral(": ") + DisplayText(nic.Description);
    QString header = ConnectionNameText(nic) + QStringLiteral(": ");
    if (!nic.Description.isEmpty())
        header += DisplayText(nic.Description) + QStringLiteral(", ");
    return header + DisplayText(nic.IP) + QLatin1Char('/') + DisplayText(nic.Mask) +
           QStringLiteral(", ") + OperStatusText(nic.OperStatus).Text();
}

const TTextSlot& GroupHeader(int group) {
    return group == PropertyGroup::Device ? sDeviceProperties : sModuleProperties;
}

void AppendModule(QString& out, int depth, const TNIC& nic, const TTreeNode& node) {
    AppendLine(out, depth, node.Text);
    // Matches no group, so the first row always prints a header. Rows must arrive sorted by group:
    // groups 0, 0, 1 print two headers, whereas 0, 1, 0 would print three.
    int group = -1;
    for (const TPropertyRow& row : ModulePropertyRows(*node.Device, &nic)) {
        if (row.Group != group) {
            group = row.Group;
            AppendLine(out, depth + 1, GroupHeader(group).Text());
        }
        AppendLine(out, depth + 2, row.Label + QStringLiteral(": ") + row.Value);
    }
}

} // namespace

// The modules come from each connection's own list, so devices itself is not read here.
QByteArray ScanReportJson(const TNICHolder& nics, [[maybe_unused]] const TDeviceList& devices) {
    QJsonArray connections;
    for (const TNIC& nic : nics.NICs())
        connections.append(ConnectionJson(nic));
    return QJsonDocument(QJsonObject{{QStringLiteral("connections"), connections}})
        .toJson(QJsonDocument::Indented);
}

QString ScanReportText(const TNICHolder& nics, [[maybe_unused]] const TDeviceList& devices) {
    QString out;
    for (const TNIC& nic : nics.NICs()) {
        AppendLine(out, 0, ConnectionHeader(nic));
        for (const TTreeNode& child : ConnectionModuleNodes(nic)) {
            if (child.Kind == TNodeKind::Module) {
                AppendModule(out, 1, nic, child);
            } else {
                // A group's heading takes depth 1 and moves its modules to depth 2, which puts
                // their property rows at depth 4, 16 spaces in.
                AppendLine(out, 1, child.Text);
                for (const TTreeNode& module : child.Children)
                    AppendModule(out, 2, nic, module);
            }
        }
    }
    return out;
}

// Replaces one for one, so the length is kept. Tab and line feed count as control characters as
// well, so pass single lines; 0x1B and 0x9B are replaced, 0xA0 stays.
QString TerminalSafeText(const QString& text) {
    QString safe = text;
    for (QChar& c : safe) {
        const char16_t code = c.unicode();
        if (code < 0x20 || (code >= 0x7F && code <= 0x9F))
            c = QChar::ReplacementCharacter;
    }
    return safe;
}
// TEMP-STUB
QByteArray ScanReportCsv(const TNICHolder&, const TDeviceList&) {
    return "csv";
}
QByteArray ScanReportHtml(const TNICHolder&, const TDeviceList&, const QDateTime&, const QString&) {
    return "html";
}
