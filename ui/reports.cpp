#include "reports.h"

#include "catalogue.h"
#include "device_tree.h"
#include "property_values.h"
#include "texts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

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

QJsonObject ModuleJson(const TNIC& nic, const TTreeNode& node, bool unrecognized) {
    const TDevice& device = *node.Device;
    QJsonArray properties;
    for (const TPropertyRow& row : ModulePropertyRows(node, nic))
        properties.append(QJsonObject{
            {QStringLiteral("group"), row.Group},
            {QStringLiteral("label"), row.Label},
            {QStringLiteral("value"), row.Value},
        });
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
        {QStringLiteral("conflict"), !node.ConflictMACs.isEmpty()},
        {QStringLiteral("change"), ChangeName(node.Change)},
        {QStringLiteral("properties"), properties},
    };
}

QJsonObject ConnectionJson(const TNIC& nic) {
    QJsonArray modules;
    ForEachModule(ConnectionModuleNodes(nic),
                  [&modules, &nic](const TTreeNode& node, bool unrecognized) {
                      modules.append(ModuleJson(nic, node, unrecognized));
                  });
    QJsonArray addresses;
    for (const TNICAddress& address : ConnectionAddresses(nic))
        addresses.append(QJsonObject{
            {QStringLiteral("ip"), DisplayText(address.IP)},
            {QStringLiteral("mask"), DisplayText(address.Mask)},
        });
    return QJsonObject{
        {QStringLiteral("name"), ConnectionNameText(nic)},
        {QStringLiteral("remote"), nic.Remote},
        {QStringLiteral("description"), DisplayText(nic.Description)},
        {QStringLiteral("ip"), DisplayText(nic.IP)},
        {QStringLiteral("mask"), DisplayText(nic.Mask)},
        {QStringLiteral("addresses"), addresses},
        {QStringLiteral("gateway"), DisplayText(nic.Gateway)},
        {QStringLiteral("mac"), DisplayText(nic.MAC)},
        {QStringLiteral("dhcp"), DHCPText(nic.DHCP)},
        {QStringLiteral("status"), static_cast<qint64>(nic.OperStatus)},
        {QStringLiteral("statusText"), OperStatusText(nic.OperStatus).Text()},
        {QStringLiteral("modules"), modules},
    };
}

void AppendLine(QString& out, int depth, const QString& text) {
    out += QString(depth * IndentWidth, QLatin1Char(' '));
    out += TerminalSafeText(text);
    out += QLatin1Char('\n');
}

QString ConnectionHeader(const TNIC& nic) {
    if (nic.Remote)
        return ConnectionNameText(nic) + QStringLiteral(": ") + DisplayText(nic.Description);
    QString header = ConnectionNameText(nic) + QStringLiteral(": ");
    if (!nic.Description.isEmpty())
        header += DisplayText(nic.Description) + QStringLiteral(", ");
    header += DisplayText(nic.IP) + QLatin1Char('/') + DisplayText(nic.Mask);
    const QList<TNICAddress> addresses = ConnectionAddresses(nic);
    for (qsizetype i = 1; i < addresses.size(); ++i)
        header += QStringLiteral(", ") + DisplayText(addresses[i].IP) + QLatin1Char('/') +
                  DisplayText(addresses[i].Mask);
    return header + QStringLiteral(", ") + OperStatusText(nic.OperStatus).Text();
}

const TTextSlot& GroupHeader(int group) {
    return group == PropertyGroup::Device ? sDeviceProperties : sModuleProperties;
}

void AppendModule(QString& out, int depth, const TNIC& nic, const TTreeNode& node) {
    AppendLine(out, depth, node.Text);
    int group = -1;
    for (const TPropertyRow& row : ModulePropertyRows(node, nic)) {
        if (row.Group != group) {
            group = row.Group;
            AppendLine(out, depth + 1, GroupHeader(group).Text());
        }
        AppendLine(out, depth + 2, row.Label + QStringLiteral(": ") + row.Value);
    }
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

// One rule for every cell, whether a device sent the text or we made it: a
// spreadsheet takes a cell that starts with =, +, - or @ (or with a TAB or CR,
// which some strip first) as a formula, so such a cell gets an apostrophe in
// front and opens as text.
QString CsvCell(const QString& text) {
    QString cell = text;
    if (!cell.isEmpty() && QStringView(u"=+-@\t\r").contains(cell.front()))
        cell.prepend(QLatin1Char('\''));
    if (cell.contains(QLatin1Char(',')) || cell.contains(QLatin1Char('"')) ||
        cell.contains(QLatin1Char('\r')) || cell.contains(QLatin1Char('\n')))
        return QLatin1Char('"') + cell.replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
               QLatin1Char('"');
    return cell;
}

void AppendCsvRow(QString& out, const QStringList& cells) {
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i > 0)
            out += QLatin1Char(',');
        out += CsvCell(cells[i]);
    }
    out += QStringLiteral("\r\n");
}

QStringList CsvModuleRow(const TNIC& nic, const TTreeNode& node) {
    const TDevice& device = *node.Device;
    const QString mac = DeviceMAC(device);
    return {
        ConnectionNameText(nic),
        nic.Remote ? QString() : DisplayText(nic.IP),
        DisplayText(device.IP),
        DisplayText(mac),
        ModuleModelName(device),
        ControllerModelName(device),
        FirstValue(device, PropertyId::Firmware),
        FirstValue(device, PropertyId::ControllerFirmware),
        DM->Notes.Note(mac),
        ChangeText(node.Change),
        node.ConflictMACs.join(QStringLiteral(", ")),
    };
}

// Element text and attribute values alike: quotes too, so that no text can
// close an attribute.
QString Html(const QString& text) {
    return text.toHtmlEscaped().replace(QLatin1Char('\''), QStringLiteral("&#39;"));
}

// Black on white, so that it prints as it reads; a module never split across
// pages, a heading never left alone at the foot of one.
constexpr QStringView HtmlStyle = uR"css(
@page { size: A4; margin: 15mm; }
body { font-family: sans-serif; font-size: 10.5pt; line-height: 1.35; color: #000;
       background: #fff; margin: 1.5em auto; max-width: 60em; padding: 0 1em; }
h1 { font-size: 17pt; margin: 0 0 0.2em; }
h2 { font-size: 13.5pt; margin: 1.6em 0 0.5em; padding-bottom: 0.1em; border-bottom: 2px solid #000; }
h3, h4 { font-size: 11pt; margin: 0 0 0.3em; }
h2, h3, h4 { break-after: avoid; page-break-after: avoid; }
.created { margin: 0 0 1em; }
.unrecognized > h3 { font-style: italic; margin: 1em 0 0.5em; }
.module { margin: 0.9em 0; break-inside: avoid; page-break-inside: avoid; }
.mark { display: inline-block; margin-left: 0.5em; padding: 0 0.35em; border: 1px solid #000;
        border-radius: 0.25em; font-size: 9pt; font-weight: normal; }
.none { font-style: italic; }
table { border-collapse: collapse; width: 100%; }
table.connection { width: auto; min-width: 50%; break-inside: avoid; page-break-inside: avoid; }
th, td { border: 1px solid #888; padding: 0.15em 0.5em; text-align: left; vertical-align: top;
         overflow-wrap: anywhere; }
th[scope="row"] { width: 16em; font-weight: normal; }
tr.group th { font-weight: bold; background: #eee; border-bottom: 2px solid #000; }
@media print {
  body { margin: 0; max-width: none; padding: 0; font-size: 10pt; }
  tr.group th { background: none; }
}
)css";

void AppendHtmlRow(QString& out, const QString& label, const QString& value) {
    out += QStringLiteral("<tr><th scope=\"row\">") + Html(label) + QStringLiteral("</th><td>") +
           Html(value) + QStringLiteral("</td></tr>\n");
}

void AppendHtmlModule(QString& out, const TNIC& nic, const TTreeNode& node, bool unrecognized) {
    // Under "Unrecognized devices" a module's heading is a level lower.
    const QString heading = unrecognized ? QStringLiteral("h4") : QStringLiteral("h3");
    out += QStringLiteral("<section class=\"module\">\n<") + heading + QLatin1Char('>') +
           Html(node.Text);
    QStringList marks;
    if (node.Change != DeviceChange::None)
        marks.append(ChangeText(node.Change));
    if (node.OutsideSubnet)
        marks.append(OutsideSubnetText(nic));
    if (!node.ConflictMACs.isEmpty())
        marks.append(sConflictMark.Text());
    for (const QString& mark : std::as_const(marks))
        out += QStringLiteral(" <span class=\"mark\">") + Html(mark) + QStringLiteral("</span>");
    out += QStringLiteral("</") + heading + QStringLiteral(">\n");

    const QList<TPropertyRow> rows = ModulePropertyRows(node, nic);
    if (!rows.isEmpty()) {
        out += QStringLiteral("<table>\n");
        int group = -1;
        for (const TPropertyRow& row : rows) {
            if (row.Group != group) {
                group = row.Group;
                out += QStringLiteral("<tr class=\"group\"><th colspan=\"2\">") +
                       Html(GroupHeader(group).Text()) + QStringLiteral("</th></tr>\n");
            }
            AppendHtmlRow(out, row.Label, row.Value);
        }
        out += QStringLiteral("</table>\n");
    }
    out += QStringLiteral("</section>\n");
}

void AppendHtmlConnection(QString& out, const TNIC& nic) {
    out += QStringLiteral("<section class=\"connection\">\n<h2>") + Html(ConnectionNameText(nic)) +
           QStringLiteral("</h2>\n<table class=\"connection\">\n");
    for (const TPropertyRow& row : ConnectionPropertyRows(nic))
        AppendHtmlRow(out, row.Label, row.Value);
    out += QStringLiteral("</table>\n");

    const QList<TTreeNode> children = ConnectionModuleNodes(nic);
    if (children.isEmpty())
        out += QStringLiteral("<p class=\"none\">") + Html(sNoModules.Text()) +
               QStringLiteral("</p>\n");
    // The unrecognised modules come last: their section opens at the first one.
    bool inUnrecognized = false;
    ForEachModule(children, [&](const TTreeNode& node, bool unrecognized) {
        if (unrecognized && !inUnrecognized) {
            inUnrecognized = true;
            out += QStringLiteral("<section class=\"unrecognized\">\n<h3>") +
                   Html(sUnrecognizedDevices.Text()) + QStringLiteral("</h3>\n");
        }
        AppendHtmlModule(out, nic, node, unrecognized);
    });
    if (inUnrecognized)
        out += QStringLiteral("</section>\n");
    out += QStringLiteral("</section>\n");
}

} // namespace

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
                AppendLine(out, 1, child.Text);
                for (const TTreeNode& module : child.Children)
                    AppendModule(out, 2, nic, module);
            }
        }
    }
    return out;
}

QByteArray ScanReportCsv(const TNICHolder& nics, [[maybe_unused]] const TDeviceList& devices) {
    QString out;
    AppendCsvRow(out, {sColConnection.Text(), sColConnectionAddress.Text(),
                       sColModuleAddress.Text(), sLabelMAC.Text(), sColModule.Text(),
                       sColDevice.Text(), sColModuleFirmware.Text(), sColDeviceFirmware.Text(),
                       sNote.Text(), sLastSearch.Text(), sAddressConflict.Text()});
    for (const TNIC& nic : nics.NICs())
        ForEachModule(ConnectionModuleNodes(nic), [&out, &nic](const TTreeNode& node, bool) {
            AppendCsvRow(out, CsvModuleRow(nic, node));
        });
    return out.toUtf8();
}

QByteArray ScanReportHtml(const TNICHolder& nics, [[maybe_unused]] const TDeviceList& devices,
                          const QDateTime& created, const QString& computerName,
                          std::uint8_t languageId) {
    const QString title = Html(sReportTitle.Text());
    // Void elements closed XML-style: browsers take it as HTML, and the page
    // also reads as XML for whoever checks or processes it.
    QString out =
        QStringLiteral("<!DOCTYPE html>\n<html lang=\"") +
        (languageId == LangPolish ? QStringLiteral("pl") : QStringLiteral("en")) +
        QStringLiteral("\">\n<head>\n<meta charset=\"utf-8\" />\n"
                       "<meta name=\"viewport\" content=\"width=device-width\" />\n<title>") +
        title + QStringLiteral("</title>\n<style>") + HtmlStyle.toString() +
        QStringLiteral("</style>\n</head>\n<body>\n<h1>") + title +
        QStringLiteral("</h1>\n<p class=\"created\">");
    // Both at once: a computer name holding "%1" stays as it is.
    out += Html(sReportCreated.Text().arg(created.toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                                          computerName));
    out += QStringLiteral("</p>\n");
    for (const TNIC& nic : nics.NICs())
        AppendHtmlConnection(out, nic);
    out += QStringLiteral("</body>\n</html>\n");
    return out.toUtf8();
}

QString TerminalSafeText(const QString& text) {
    QString safe = text;
    for (QChar& c : safe) {
        const char16_t code = c.unicode();
        if (code < 0x20 || (code >= 0x7F && code <= 0x9F))
            c = QChar::ReplacementCharacter;
    }
    return safe;
}
