#include "reports.h"

#include "catalogue.h"
#include "module_table.h"
#include "search_presentation.h"
#include "site_record.h"
#include "texts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <functional>

namespace {

// One level of the text report's indentation.
constexpr int IndentWidth = 4;

// What hangs under a connection's adapter node.
const QList<TTreeNode>& ModuleNodes(const TTreeNode& connection) {
    return connection.Children.first().Children;
}

// A module the search found: not a module of a compared record missing now,
// which only the tables of modules and of changes list.
bool Found(const TTreeNode& module) {
    return module.Since != SinceChange::Missing;
}

// Visits a connection's modules in tree order: those under the description node,
// then those under "Unrecognized devices"; those missing since a compared
// record too when missing says so.
void ForEachModule(const TTreeNode& connection,
                   const std::function<void(const TTreeNode&, bool unrecognized)>& visit,
                   bool missing = false) {
    for (const TTreeNode& child : ModuleNodes(connection)) {
        if (child.Kind == TNodeKind::Module) {
            if (missing || Found(child))
                visit(child, false);
        } else if (child.Kind == TNodeKind::UnrecognizedGroup) {
            for (const TTreeNode& module : child.Children)
                if (missing || Found(module))
                    visit(module, true);
        }
    }
}

// Every module the tables list, with its connection's node: those of the
// connections, missing ones included, then those missing on no connection
// listed (under a connection node of none).
void ForEachListedModule(
    const TSearchPresentation& presentation,
    const std::function<void(const TTreeNode& connection, const TTreeNode& module)>& visit) {
    for (const TTreeNode& connection : presentation.Connections)
        ForEachModule(
            connection, [&](const TTreeNode& node, bool) { visit(connection, node); }, true);
    TTreeNode none;
    none.Connection.Remote = true;
    for (const TTreeNode& module : presentation.MissingElsewhere)
        visit(none, module);
}

QString ChangeName(std::uint8_t change) {
    switch (change) {
    // Not found by the previous search, as "new" has always said: back after
    // it was marked lost, in the window's words.
    case DeviceChange::New:
    case DeviceChange::FoundAgain:
        return QStringLiteral("new");
    case DeviceChange::Lost:
        return QStringLiteral("lost");
    default:
        return {};
    }
}

// The product id of a module's Lantronix replies, also where they were folded
// into the record of another protocol, whose moduleType is its own; empty
// without one.
QString LantronixProductId(const TDevice& device) {
    if (device.Kind == DiscoveryKind::Lantronix)
        return device.ModuleType;
    for (const TProperty& property : device.ModuleProperties)
        if (property.Kind == TValueKind::LantronixProduct)
            return property.Text;
    return {};
}

QJsonObject ModuleJson(const TTreeNode& node, bool unrecognized) {
    const TDevice& device = node.Record;
    QJsonArray properties;
    for (const TPropertyRow& row : node.Rows)
        properties.append(QJsonObject{
            {QStringLiteral("group"), row.Group},
            {QStringLiteral("label"), row.Label},
            {QStringLiteral("value"), row.Value},
        });
    QJsonObject module{
        {QStringLiteral("ip"), DisplayText(device.IP)},
        {QStringLiteral("node"), node.Text},
        {QStringLiteral("image"), node.Image},
        {QStringLiteral("unrecognized"), unrecognized},
        {QStringLiteral("kind"), device.Kind},
        {QStringLiteral("moduleType"), DisplayText(device.ModuleType)},
        {QStringLiteral("lantronixProduct"), DisplayText(LantronixProductId(device))},
        {QStringLiteral("deviceType"), DisplayText(device.DeviceType)},
        {QStringLiteral("noAnswer"), device.NoAnswer},
        {QStringLiteral("standalone"), device.Standalone},
        {QStringLiteral("mac"), node.MAC},
        {QStringLiteral("note"), node.Note},
        {QStringLiteral("outsideSubnet"), node.OutsideSubnet},
        {QStringLiteral("conflict"), !node.ConflictMACs.isEmpty()},
        {QStringLiteral("change"), ChangeName(node.Change)},
        {QStringLiteral("status"), QJsonArray::fromStringList(ModuleStatusCodes(node))},
        {QStringLiteral("properties"), properties},
    };
    // The PC's temporary address the module was reached from, while it was.
    if (!device.ReachedFrom.isEmpty())
        module.insert(QStringLiteral("reachedFrom"), device.ReachedFrom);
    // What a comparison with a later search reads, in no language of ours.
    InsertModuleRecord(module, ModuleRecordOf(device));
    return module;
}

QJsonObject ConnectionJson(const TTreeNode& connection) {
    const TNIC& nic = connection.Connection;
    QJsonArray modules;
    ForEachModule(connection, [&modules](const TTreeNode& node, bool unrecognized) {
        modules.append(ModuleJson(node, unrecognized));
    });
    QJsonArray addresses;
    for (const TNICAddress& address : ConnectionAddresses(nic))
        addresses.append(QJsonObject{
            {QStringLiteral("ip"), DisplayText(address.IP)},
            {QStringLiteral("mask"), DisplayText(address.Mask)},
        });
    return QJsonObject{
        {QStringLiteral("name"), connection.Text},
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

QString ConnectionHeader(const TTreeNode& connection) {
    const TNIC& nic = connection.Connection;
    if (nic.Remote)
        return connection.Text + QStringLiteral(": ") + DisplayText(nic.Description);
    QString header = connection.Text + QStringLiteral(": ");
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

void AppendModule(QString& out, int depth, const TTreeNode& node) {
    AppendLine(out, depth, node.Text);
    int group = -1;
    for (const TPropertyRow& row : node.Rows) {
        if (row.Group != group) {
            group = row.Group;
            AppendLine(out, depth + 1, GroupHeader(group).Text());
        }
        AppendLine(out, depth + 2, row.Label + QStringLiteral(": ") + row.Value);
    }
}

// One rule for every cell, whether a device sent the text or we made it: a
// spreadsheet takes a cell that starts with =, +, - or @ (or with a TAB or CR,
// which some strip first) as a formula, so such a cell gets an apostrophe in
// front and opens as text.
QString CsvCell(const QString& text, QChar separator) {
    QString cell = text;
    if (!cell.isEmpty() && QStringView(u"=+-@\t\r").contains(cell.front()))
        cell.prepend(QLatin1Char('\''));
    if (cell.contains(separator) || cell.contains(QLatin1Char('"')) ||
        cell.contains(QLatin1Char('\r')) || cell.contains(QLatin1Char('\n')))
        return QLatin1Char('"') + cell.replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
               QLatin1Char('"');
    return cell;
}

void AppendCsvRow(QString& out, const QStringList& cells, QChar separator) {
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i > 0)
            out += separator;
        out += CsvCell(cells[i], separator);
    }
    out += QStringLiteral("\r\n");
}

QStringList CsvModuleRow(const TTreeNode& connection, const TTreeNode& node) {
    const TNIC& nic = connection.Connection;
    return {
        connection.Text,
        nic.Remote ? QString() : DisplayText(nic.IP),
        DisplayText(node.Record.IP),
        node.MAC,
        node.ModuleName,
        node.ControllerName,
        node.ModuleFirmware,
        node.ControllerFirmware,
        node.Note,
        ChangeText(node.Change),
        ConflictMACsText(node.ConflictMACs, node.ConflictMore),
        ControllerStateText(ControllerStateOf(node.Record)),
        node.OutsideSubnet ? OutsideSubnetText(nic) : QString(),
    };
}

// Element text and attribute values alike: quotes too, so that no text can
// close an attribute.
QString Html(const QString& text) {
    return text.toHtmlEscaped().replace(QLatin1Char('\''), QStringLiteral("&#39;"));
}

// Black on white, so that it prints as it reads, on A4 landscape for the
// table of every module; a table's header repeated on each page it spans, a
// row never split, a module never split across pages, a heading never left
// alone at the foot of one.
constexpr QStringView HtmlStyle = uR"css(
@page { size: A4 landscape; margin: 12mm; }
body { font-family: sans-serif; font-size: 10.5pt; line-height: 1.35; color: #000;
       background: #fff; margin: 1.5em auto; max-width: 90em; padding: 0 1em; }
h1 { font-size: 17pt; margin: 0 0 0.2em; }
h2 { font-size: 13.5pt; margin: 1.6em 0 0.5em; padding-bottom: 0.1em; border-bottom: 2px solid #000; }
h3, h4 { font-size: 11pt; margin: 0 0 0.3em; }
h2, h3, h4 { break-after: avoid; page-break-after: avoid; }
.created { margin: 0 0 1em; }
.unrecognized > h3 { font-style: italic; margin: 1em 0 0.5em; }
.module { margin: 0.9em 0; max-width: 60em; break-inside: avoid; page-break-inside: avoid; }
.mark { display: inline-block; margin-left: 0.5em; padding: 0 0.35em; border: 1px solid #000;
        border-radius: 0.25em; font-size: 9pt; font-weight: normal; }
.none { font-style: italic; }
table { border-collapse: collapse; width: 100%; }
table.connection { width: auto; min-width: 50%; break-inside: avoid; page-break-inside: avoid; }
table.modules { font-size: 9pt; }
table.modules th, table.modules td { padding: 0.1em 0.35em; }
thead { display: table-header-group; }
tr { break-inside: avoid; page-break-inside: avoid; }
th, td { border: 1px solid #888; padding: 0.15em 0.5em; text-align: left; vertical-align: top;
         overflow-wrap: anywhere; }
thead th { background: #eee; border-bottom: 2px solid #000; }
th[scope="row"] { width: 16em; font-weight: normal; }
tr.group th { font-weight: bold; background: #eee; border-bottom: 2px solid #000; }
tr.lost td { color: #555; font-style: italic; }
@media print {
  body { margin: 0; max-width: none; padding: 0; font-size: 10pt; }
  thead th, tr.group th { background: none; }
  .details { break-before: page; page-break-before: always; }
}
)css";

// A table with a header row that repeats on every page it spans.
void AppendHtmlTable(QString& out, const QString& cssClass, const QStringList& headers,
                     const QList<std::pair<QStringList, QString>>& rows) {
    out += QStringLiteral("<table class=\"") + cssClass + QStringLiteral("\">\n<thead><tr>");
    for (const QString& header : headers)
        out += QStringLiteral("<th scope=\"col\">") + Html(header) + QStringLiteral("</th>");
    out += QStringLiteral("</tr></thead>\n<tbody>\n");
    for (const auto& [cells, rowClass] : rows) {
        out += rowClass.isEmpty()
                   ? QStringLiteral("<tr>")
                   : QStringLiteral("<tr class=\"") + rowClass + QStringLiteral("\">");
        for (const QString& cell : cells)
            out += QStringLiteral("<td>") + Html(cell) + QStringLiteral("</td>");
        out += QStringLiteral("</tr>\n");
    }
    out += QStringLiteral("</tbody>\n</table>\n");
}

// The site: when and where the report was made, and the PC's connections
// with their addresses.
void AppendHtmlSite(QString& out, const TSearchPresentation& presentation, const QDateTime& created,
                    const QString& computerName) {
    out += QStringLiteral("<section class=\"site\">\n<h2>") + Html(sReportSite.Text()) +
           QStringLiteral("</h2>\n<p class=\"created\">");
    // Both at once: a computer name holding "%1" stays as it is.
    out += Html(sReportCreated.Text().arg(created.toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                                          computerName));
    out += QStringLiteral("</p>\n");
    if (presentation.NoConnection)
        out += QStringLiteral("<p class=\"none\">") + Html(sNoConnection.Text()) +
               QStringLiteral("</p>\n");
    QList<std::pair<QStringList, QString>> rows;
    for (const TTreeNode& connection : presentation.Connections) {
        const TNIC& nic = connection.Connection;
        QStringList addresses;
        for (const TNICAddress& address : ConnectionAddresses(nic))
            addresses.append(DisplayText(address.IP) + QLatin1Char('/') +
                             DisplayText(address.Mask));
        if (nic.Remote)
            rows.append(
                {{connection.Text, DisplayText(nic.Description), QString(), QString()}, {}});
        else
            rows.append({{connection.Text, addresses.join(QStringLiteral(", ")),
                          DisplayText(nic.Description), OperStatusText(nic.OperStatus).Text()},
                         {}});
    }
    if (!rows.isEmpty())
        AppendHtmlTable(
            out, QStringLiteral("connections"),
            {sColConnection.Text(), sAddresses.Text(), sReportAdapter.Text(), sStatus.Text()},
            rows);
    out += QStringLiteral("</section>\n");
}

// Every module in one table, with the module table's columns.
void AppendHtmlSummary(QString& out, const TSearchPresentation& presentation) {
    out += QStringLiteral("<section class=\"summary\">\n<h2>") + Html(sReportModules.Text()) +
           QStringLiteral("</h2>\n");
    QList<std::pair<QStringList, QString>> rows;
    ForEachListedModule(presentation, [&rows](const TTreeNode&, const TTreeNode& node) {
        const bool greyed = node.Change == DeviceChange::Lost || !Found(node);
        rows.append({node.Cells, greyed ? QStringLiteral("lost") : QString()});
    });
    if (rows.isEmpty()) {
        out += QStringLiteral("<p class=\"none\">") + Html(sNoModules.Text()) +
               QStringLiteral("</p>\n");
    } else {
        QStringList headers;
        for (int column = 0; column < ModuleColumnCount; ++column)
            headers.append(ModuleColumnHeader(static_cast<TModuleColumn>(column)));
        AppendHtmlTable(out, QStringLiteral("modules"), headers, rows);
    }
    out += QStringLiteral("</section>\n");
}

// Compared with a report: every module that differs from it, what it is now
// (or was), and how.
void AppendHtmlChanges(QString& out, const TSearchPresentation& presentation) {
    out += QStringLiteral("<section class=\"changes\">\n<h2>") +
           Html(sChangesSince.Text().arg(presentation.Since)) + QStringLiteral("</h2>\n");
    QList<std::pair<QStringList, QString>> rows;
    ForEachListedModule(presentation, [&rows](const TTreeNode&, const TTreeNode& node) {
        if (node.Since == SinceChange::None)
            return;
        const QStringList& cells = node.Cells;
        rows.append({{SinceMarkText(node), cells.value(int(TModuleColumn::IP)),
                      cells.value(int(TModuleColumn::MAC)), cells.value(int(TModuleColumn::Module)),
                      cells.value(int(TModuleColumn::Connection)), SinceDetailsText(node)},
                     Found(node) ? QString() : QStringLiteral("lost")});
    });
    if (rows.isEmpty())
        out += QStringLiteral("<p class=\"none\">") + Html(sNoChanges.Text()) +
               QStringLiteral("</p>\n");
    else
        AppendHtmlTable(out, QStringLiteral("changes"),
                        {sSinceChangeLabel.Text(), sLabelIP.Text(), sLabelMAC.Text(),
                         sColModule.Text(), sColConnection.Text(), sReportDifferences.Text()},
                        rows);
    out += QStringLiteral("</section>\n");
}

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

    // Whether its controller answered, said of every module as the table's
    // "Controller" column does; the rows say it themselves while it is asked
    // or when it did not answer.
    QList<TPropertyRow> rows = node.Rows;
    if (const TControllerState state = ControllerStateOf(node.Record);
        state == TControllerState::Answered || state == TControllerState::NotAsked)
        rows.prepend({PropertyGroup::Device, TreeImage::DeviceRow, sController.Text(),
                      ControllerStateText(state)});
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

// first: the first connection's, where the details start on a page of their own.
void AppendHtmlConnection(QString& out, const TTreeNode& connection, bool first) {
    const TNIC& nic = connection.Connection;
    out += QStringLiteral("<section class=\"connection") +
           (first ? QStringLiteral(" details") : QString()) + QStringLiteral("\">\n<h2>") +
           Html(connection.Text) + QStringLiteral("</h2>\n<table class=\"connection\">\n");
    for (const TPropertyRow& row : connection.Rows)
        AppendHtmlRow(out, row.Label, row.Value);
    out += QStringLiteral("</table>\n");

    const QList<TTreeNode>& modules = ModuleNodes(connection);
    if (std::none_of(modules.cbegin(), modules.cend(), [](const TTreeNode& node) {
            return node.Kind != TNodeKind::Module || Found(node);
        }))
        out += QStringLiteral("<p class=\"none\">") + Html(sNoModules.Text()) +
               QStringLiteral("</p>\n");
    // The unrecognised modules come last: their section opens at the first one.
    bool inUnrecognized = false;
    ForEachModule(connection, [&](const TTreeNode& node, bool unrecognized) {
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

QJsonObject ScanReportObject(const TSearchPresentation& presentation, const QDateTime& created,
                             const QString& computerName, std::uint8_t languageId) {
    QJsonArray connections;
    for (const TTreeNode& connection : presentation.Connections)
        connections.append(ConnectionJson(connection));
    QJsonObject report = SiteRecordHeader(created, computerName, languageId);
    report.insert(QStringLiteral("connections"), connections);
    return report;
}

QByteArray ScanReportJson(const TSearchPresentation& presentation, const QDateTime& created,
                          const QString& computerName, std::uint8_t languageId) {
    return QJsonDocument(ScanReportObject(presentation, created, computerName, languageId))
        .toJson(QJsonDocument::Indented);
}

QString ScanReportText(const TSearchPresentation& presentation) {
    QString out;
    if (presentation.NoConnection)
        AppendLine(out, 0, sNoConnection.Text());
    for (const TTreeNode& connection : presentation.Connections) {
        AppendLine(out, 0, ConnectionHeader(connection));
        for (const TTreeNode& child : ModuleNodes(connection)) {
            if (child.Kind == TNodeKind::Module) {
                if (Found(child))
                    AppendModule(out, 1, child);
            } else {
                AppendLine(out, 1, child.Text);
                for (const TTreeNode& module : child.Children)
                    AppendModule(out, 2, module);
            }
        }
    }
    return out;
}

TCsvStyle SpreadsheetCsvStyle(std::uint8_t languageId) {
    return {languageId == LangPolish ? u';' : u',', true};
}

bool UsableCsvSeparator(QChar separator) {
    return separator != u'"' && separator != u'\r' && separator != u'\n';
}

QByteArray ScanReportCsv(const TSearchPresentation& presentation, const TCsvStyle& style) {
    QString out;
    if (style.ByteOrderMark)
        out += QChar(0xFEFF);
    const QChar separator = style.Separator;
    QStringList header = {sColConnection.Text(),
                          sColConnectionAddress.Text(),
                          sColModuleAddress.Text(),
                          sLabelMAC.Text(),
                          sColModule.Text(),
                          sColDevice.Text(),
                          sColModuleFirmware.Text(),
                          sColDeviceFirmware.Text(),
                          sNote.Text(),
                          sLastSearch.Text(),
                          sAddressConflict.Text(),
                          sController.Text(),
                          sSubnet.Text()};
    // Compared with a report: how each module differs from it, in a column of its own.
    if (presentation.Compared)
        header.append(sChangesSince.Text().arg(presentation.Since));
    AppendCsvRow(out, header, separator);
    ForEachListedModule(presentation, [&](const TTreeNode& connection, const TTreeNode& node) {
        QStringList cells = CsvModuleRow(connection, node);
        if (presentation.Compared)
            cells.append(SinceText(node));
        AppendCsvRow(out, cells, separator);
    });
    return out.toUtf8();
}

QByteArray ScanReportHtml(const TSearchPresentation& presentation, const QDateTime& created,
                          const QString& computerName, std::uint8_t languageId) {
    const QString title = Html(sReportTitle.Text());
    // Void elements closed XML-style: browsers take it as HTML, and the page
    // also reads as XML for whoever checks or processes it.
    QString out =
        QStringLiteral("<!DOCTYPE html>\n<html lang=\"") +
        (languageId == LangPolish ? QStringLiteral("pl") : QStringLiteral("en")) +
        QStringLiteral("\">\n<head>\n<meta charset=\"utf-8\" />\n"
                       "<meta name=\"viewport\" content=\"width=device-width\" />\n<title>") +
        title + QStringLiteral("</title>\n<style>") + HtmlStyle.toString() +
        QStringLiteral("</style>\n</head>\n<body>\n<h1>") + title + QStringLiteral("</h1>\n");
    AppendHtmlSite(out, presentation, created, computerName);
    AppendHtmlSummary(out, presentation);
    if (presentation.Compared)
        AppendHtmlChanges(out, presentation);
    for (const TTreeNode& connection : presentation.Connections)
        AppendHtmlConnection(out, connection, &connection == &presentation.Connections.first());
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
