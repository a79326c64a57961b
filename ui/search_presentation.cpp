/*
 * Turns a search's records into a self-contained tree of display nodes. BuildPresentation copies
 * the run's connections, hands each shown record to the connections with its local address, and
 * lets Present render them. Present then works in a fixed order: render Connections, compare them
 * with the reference report if one is given, and only then copy nodes into Tree, so that both
 * lists carry the same marks. Records whose connection is gone and an absent network connection
 * are added after that. The helpers above Present translate a report's modules into the same node
 * form as live ones.
 */
#include "search_presentation.h"

#include "catalogue.h"
#include "module_table.h"
#include "property_values.h"
#include "search_run.h"
#include "texts.h"

#include <QHash>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Needs the Description child to exist, since first() on an empty list is invalid. An unrecognized
// group counts as content, and so does a missing module that CompareWithRecord inserted.
bool HasModules(const TTreeNode& connection) {
    return !connection.Children.first().Children.isEmpty();
}

// ---- Compared with a report ----

QString FieldLabel(TSiteField field) {
    switch (field) {
    case TSiteField::Protocol:
        return sColProtocol.Text();
    case TSiteField::MAC:
        return sLabelMAC.Text();
    case TSiteField::ModuleType:
        return sColModule.Text();
    case TSiteField::ModuleFirmware:
        return sColModuleFirmware.Text();
    case TSiteField::DeviceType:
        return sColController.Text();
    case TSiteField::ControllerFirmware:
        return sColControllerFirmware.Text();
    case TSiteField::ControllerHardware:
        return sFieldControllerHardware.Text();
    case TSiteField::Mask:
        return sLabelMask.Text();
    case TSiteField::Gateway:
        return sLabelGateway.Text();
    case TSiteField::Standalone:
        return sLabelStandaloneDevice.Text();
    case TSiteField::ControllerStatus:
        return sFieldControllerStatus.Text();
    }
    return {};
}

// A value of a record in the user's words: model names for type codes, the
// controller's state, yes or no; "—" for none.
QString FieldValue(TSiteField field, const QString& value) {
    // Tested before the switch, so that an unrecorded Standalone shows the dash and not "no", and
    // an unrecorded controller status is not shown as "not asked".
    if (value.isEmpty())
        return u"\u2014"_s;
    switch (field) {
    case TSiteField::ModuleType:
    case TSiteField::DeviceType:
        return DisplayText(DM->ModelNameOrCode(value));
    case TSiteField::Standalone:
        return value == u"1"_s ? sYes.Text() : sNo.Text();
    case TSiteField::ControllerStatus:
        if (value == QStringView(ControllerAnswered))
            return ControllerStateText(TControllerState::Answered);
        if (value == QStringView(ControllerNoAnswer))
            return ControllerStateText(TControllerState::NoAnswer);
        return ControllerStateText(TControllerState::NotAsked);
    default:
        return DisplayText(value);
    }
}

TPropertyRow SinceRow(const QString& label, const QString& value) {
    return {PropertyGroup::Since, TreeImage::ModuleRow, label, value};
}

// What a module of the record was, as a record of the window's own.
TDevice RecordedDevice(const TModuleRecord& module) {
    // Only what the record holds is filled in; the other fields keep their defaults. The MAC is
    // added as a property only when there is one, so no empty property arises.
    TDevice device;
    device.IP = module.IP;
    device.LocalIP = module.Connection;
    device.Kind = module.Kind;
    device.ModuleType = module.Value(TSiteField::ModuleType);
    device.DeviceType = module.Value(TSiteField::DeviceType);
    device.Standalone = module.Value(TSiteField::Standalone) == u"1"_s ? 1 : 0;
    device.NoAnswer =
        module.Value(TSiteField::ControllerStatus) == QStringView(ControllerNoAnswer) ? 1 : 0;
    if (const QString& mac = module.Value(TSiteField::MAC); !mac.isEmpty())
        device.ModuleProperties = {{PropertyId::MAC, mac}};
    return device;
}

// Marks a module node with its difference from the record.
void MarkSince(TTreeNode& node, const TSiteDifference& difference) {
    // CompareWithRecord passes no Missing difference here, so the default branch stands for
    // Changed.
    switch (difference.Change) {
    case TSiteChange::New:
        node.Since = SinceChange::New;
        break;
    case TSiteChange::Moved:
        node.Since = SinceChange::Moved;
        break;
    default:
        node.Since = SinceChange::Changed;
        break;
    }
    node.SinceWas = difference.Was;
    // Since and SinceWas must be set before this, because SinceMarkText takes its words from the
    // node. This assignment also replaces any earlier rows, and the appends below add to it.
    node.SinceRows = {SinceRow(sSinceChangeLabel.Text(), SinceMarkText(node))};
    if (difference.Change == TSiteChange::Moved)
        node.SinceRows.append(
            SinceRow(sLabelIP.Text(), sWasNow.Text().arg(difference.Was, difference.Module.IP)));
    for (const TFieldChange& change : difference.Changes)
        node.SinceRows.append(SinceRow(FieldLabel(change.Field),
                                       sWasNow.Text().arg(FieldValue(change.Field, change.Was),
                                                          FieldValue(change.Field, change.Now))));
    // Last, so that the table cells are made from the node with its new marks.
    node.Cells = ModuleTableCells(node);
}

// The node of a module of the record not found now, under nic.
TTreeNode MissingNode(const TModuleRecord& module, const TNIC& nic) {
    TTreeNode node;
    TDevice device = RecordedDevice(module);
    if (!nic.Remote && !nic.IP.isEmpty())
        device.LocalIP = nic.IP;
    const TModuleNode rule = ModuleNodeFor(device);
    node.Kind = TNodeKind::Module;
    node.Key = u"missing:"_s + SiteIdentity(module);
    node.Text = rule.Text;
    node.Image = rule.Image;
    node.Connection = nic;
    // The copied connection would otherwise keep pointers to the run's device records, which the
    // presentation must not hold.
    node.Connection.Devices.clear();
    node.Record = device;
    node.MAC = DisplayText(module.Value(TSiteField::MAC));
    // The note is looked up by the recorded MAC itself, not by its display form.
    node.Note = DM->Notes.Note(module.Value(TSiteField::MAC));
    node.ModuleName = ModuleModelName(device);
    node.ControllerName = ControllerModelName(device);
    node.ModuleFirmware = DisplayText(module.Value(TSiteField::ModuleFirmware));
    node.ControllerFirmware = DisplayText(module.Value(TSiteField::ControllerFirmware));
    node.Since = SinceChange::Missing;
    node.SinceRows = {SinceRow(sSinceChangeLabel.Text(), sSinceMissing.Text())};
    node.Cells = ModuleTableCells(node);
    return node;
}

// The connection a module of the record not found now belongs to: by the
// record's connection address, else by subnet; one found by address to
// "Other networks". nullptr when none is listed.
TTreeNode* HomeOf(QList<TTreeNode>& connections, const TModuleRecord& module) {
    const TDevice device = RecordedDevice(module);
    TTreeNode* bySubnet = nullptr;
    for (TTreeNode& connection : connections) {
        const TNIC& nic = connection.Connection;
        if (nic.Remote) {
            // An empty recorded connection means the module was found by address. It goes here
            // even if a local subnet also matched; a module with a recorded connection never does.
            if (module.Connection.isEmpty())
                return &connection;
            continue;
        }
        const QList<TNICAddress> addresses = ConnectionAddresses(nic);
        if (addresses.isEmpty())
            continue;
        if (!module.Connection.isEmpty() &&
            std::any_of(addresses.cbegin(), addresses.cend(), [&](const TNICAddress& address) {
                return address.IP == module.Connection;
            }))
            return &connection;
        // The first connection whose subnet fits is kept; later ones do not replace it.
        if (!bySubnet && !OutsideSubnet(device, nic))
            bySubnet = &connection;
    }
    return bySubnet;
}

// Among a connection's identified modules, in address order.
void InsertMissing(TTreeNode& connection, TTreeNode node) {
    // The scan stops at the first node that is not a module, so the new node lands before the
    // unrecognized group. Equal addresses are passed over: among .10, .20 and .30, a missing .20
    // goes in at index 2, after the present .20.
    QList<TTreeNode>& children = connection.Children.first().Children;
    const TAddressOrder order = AddressOrderOf(node.Record);
    qsizetype at = 0;
    while (at < children.size() && children[at].Kind == TNodeKind::Module &&
           !(order < AddressOrderOf(children[at].Record)))
        ++at;
    children.insert(at, std::move(node));
}

void CompareWithRecord(TSearchPresentation& presentation, const TSiteRecord& record,
                       const QDateTime& time) {
    presentation.Compared = true;
    presentation.Since = time.toLocalTime().toString(u"yyyy-MM-dd HH:mm"_s);
    // The modules shown as present, as the record of a search holds them.
    QList<TTreeNode*> nodes;
    QList<TModuleRecord> records;
    // The lambda receives itself as an argument because it cannot name itself. It descends through
    // the Description and group nodes down to the modules. Iterating the non-const lists detaches
    // them first, so marks set through these pointers do not reach another presentation sharing
    // the data.
    const auto collect = [&](const auto& self, QList<TTreeNode>& level) -> void {
        for (TTreeNode& node : level) {
            if (node.Kind != TNodeKind::Module) {
                self(self, node.Children);
            } else if (node.Change != DeviceChange::Lost) {
                // nodes and records grow together: index i in one belongs to index i in the other.
                // Lost modules enter neither, so the comparison treats them as not found.
                nodes.append(&node);
                records.append(ModuleRecordOf(node.Record));
            }
        }
    };
    collect(collect, presentation.Connections);
    const QList<TSiteDifference> differences = CompareSite(record.Modules, records);
    // A module shown through two connections is one module: both are marked.
    QHash<QString, const TSiteDifference*> byIdentity;
    for (const TSiteDifference& difference : differences)
        if (difference.Change != TSiteChange::Missing)
            byIdentity.insert(SiteIdentity(difference.Module), &difference);
    // Must finish before the loop below: inserting missing nodes can move a connection's modules
    // in memory and leave the pointers in nodes dangling.
    for (qsizetype i = 0; i < nodes.size(); ++i)
        if (const TSiteDifference* difference = byIdentity.value(SiteIdentity(records[i])))
            MarkSince(*nodes[i], *difference);
    for (const TSiteDifference& difference : differences) {
        if (difference.Change != TSiteChange::Missing)
            continue;
        if (TTreeNode* home = HomeOf(presentation.Connections, difference.Module))
            InsertMissing(*home, MissingNode(difference.Module, home->Connection));
        else
            presentation.MissingElsewhere.append(MissingNode(difference.Module, TNIC()));
    }
}

// The connections' nodes of nics, whose Devices hold what they show, and the
// tree's choice of them.
TSearchPresentation Present(const QList<TNIC>& nics, const QSet<const TDevice*>& held,
                            const TPresentationOptions& options,
                            const TSearchPresentation* earlier) {
    TSearchPresentation presentation;
    presentation.TextFill = TextFillCount();
    // Nodes rendered in another language are no use.
    const QList<TTreeNode> reusable = earlier && earlier->TextFill == presentation.TextFill
                                          ? earlier->Connections
                                          : QList<TTreeNode>();
    presentation.Connections.reserve(nics.size());
    QHash<QString, int> keys;
    for (const TNIC& nic : nics) {
        presentation.Connections.append(ConnectionTreeNode(nic, held, reusable));
        TTreeNode& connection = presentation.Connections.last();
        // The first connection with a key keeps it and later ones get a number: "X", "X#2", "X#3".
        // The count runs on the key before the suffix, and sibling keys stay unique for FindNode
        // and for matching rows.
        if (const int count = ++keys[connection.Key]; count > 1)
            connection.Key += QLatin1Char('#') + QString::number(count);
    }
    // Before the tests and copies below: inserted missing modules make a connection non-empty, and
    // Tree takes its nodes as they are at the time of copying.
    if (options.Reference)
        CompareWithRecord(presentation, *options.Reference, options.ReferenceTime);
    const bool anyModule =
        std::any_of(presentation.Connections.cbegin(), presentation.Connections.cend(), HasModules);
    // The order the window has always shown: the connections that can have
    // modules, then the empty ones it is asked for.
    QList<bool> inTree(nics.size(), false);
    // One module anywhere brings in every connection with an address and a description, even those
    // without modules. nics and Connections have the same order, so i serves both.
    if (anyModule) {
        for (qsizetype i = 0; i < nics.size(); ++i) {
            const TNIC& nic = nics[i];
            if (!nic.Remote && (nic.IPValue == 0 || nic.Description.isEmpty()))
                continue;
            presentation.Tree.append(presentation.Connections[i]);
            inTree[i] = true;
        }
    }
    if (options.ShowEmptyConnections) {
        // With a module on A, B merely addressed and C described but without an address, the first
        // pass lists A and B and this one adds C. With no modules at all, the first pass is
        // skipped and all three come from here.
        for (qsizetype i = 0; i < nics.size(); ++i) {
            if (inTree[i] || nics[i].Description.isEmpty() ||
                HasModules(presentation.Connections[i]))
                continue;
            presentation.Tree.append(presentation.Connections[i]);
            // Changes the copy in Tree only; the node in Connections keeps its own image.
            presentation.Tree.last().Image = TreeImage::EmptyConnection;
        }
    }
    if (!presentation.MissingElsewhere.isEmpty()) {
        TTreeNode group;
        group.Kind = TNodeKind::UnrecognizedGroup;
        group.Key = u"missing"_s;
        group.Text = sMissingElsewhere.Text();
        group.Image = TreeImage::UnrecognizedGroup;
        group.Children = presentation.MissingElsewhere;
        presentation.Tree.append(std::move(group));
    }
    return presentation;
}

// The tree's empty state after a search with no connection to search: drawn
// as a connection that is down, so that it reads as a state, not as a module.
TTreeNode NoConnectionNode() {
    // Has no Description child, so it must not be given to HasModules. BuildPresentation adds it
    // only after Present has finished.
    TTreeNode node;
    node.Kind = TNodeKind::Connection;
    node.Key = QStringLiteral("no-connection");
    node.Text = sNoConnection.Text();
    node.Image = TreeImage::EmptyConnection;
    return node;
}

} // namespace

TSearchPresentation BuildPresentation(const TDiscoveryRun& run, const TPresentationOptions& options,
                                      const TSearchPresentation* earlier) {
    // A copy, so clearing and refilling Devices below leaves the run's own list alone.
    QList<TNIC> nics = run.NICs().NICs();
    bool remoteListed = false;
    for (TNIC& nic : nics) {
        nic.Devices.clear();
        remoteListed = remoteListed || nic.Remote;
    }
    const QList<const TDevice*> shown = run.ShownRecords();
    // The system's list may lack the remote entry while records found by address, those with an
    // empty LocalIP, are still shown. Without this they would match no connection and drop out.
    if (!remoteListed && run.HeldRemote()) {
        const bool fromRemote = std::any_of(shown.cbegin(), shown.cend(),
                                            [](const TDevice* d) { return d->LocalIP.isEmpty(); });
        if (fromRemote)
            nics.append(*run.HeldRemote());
    }
    // By the connection's address: one look-up per record, however many
    // connections and records.
    QHash<QString, QList<qsizetype>> byIP;
    // Connections sharing an address share one entry, and each of them receives the record.
    for (qsizetype i = 0; i < nics.size(); ++i)
        byIP[nics[i].IP].append(i);
    QList<const TDevice*> elsewhere;
    for (const TDevice* device : shown) {
        const auto it = byIP.constFind(device->LocalIP);
        if (it == byIP.cend()) {
            // A record whose connection is not listed is kept only if it is lost; others are left
            // out of the presentation.
            if (device->Change == DeviceChange::Lost)
                elsewhere.append(device);
            continue;
        }
        for (const qsizetype i : *it)
            nics[i].Devices.append(device);
    }
    // Holds the addresses of the run's records, so a record is recognised as held by being the
    // same object, not by equal contents.
    QSet<const TDevice*> held;
    for (const TDevice& device : run.Held())
        held.insert(&device);
    TSearchPresentation presentation = Present(nics, held, options, earlier);
    if (run.NoConnection()) {
        presentation.NoConnection = true;
        presentation.Tree.prepend(NoConnectionNode());
    }
    for (const TDevice* device : std::as_const(elsewhere)) {
        // A stand-alone connection per record, just enough for ConnectionModuleNodes to render it.
        // An unrecognized device comes back inside a group node, which is replaced by its children
        // so that LostElsewhere lists modules directly.
        TNIC alone;
        alone.IP = device->LocalIP;
        alone.Devices.append(device);
        for (const TTreeNode& node : ConnectionModuleNodes(alone))
            presentation.LostElsewhere.append(
                node.Kind == TNodeKind::Module ? QList<TTreeNode>{node} : node.Children);
    }
    return presentation;
}

TSearchPresentation BuildPresentation(const TNICHolder& nics, const TPresentationOptions& options,
                                      const TSearchPresentation* earlier) {
    // The empty set means no record is treated as held over from an earlier search.
    return Present(nics.NICs(), {}, options, earlier);
}

// Each key is sought only among the children of the node found before it. An empty path gives
// nullptr, as does a key without a match. The result points into nodes and is valid only as long
// as that list is neither changed nor destroyed.
const TTreeNode* FindNode(const QList<TTreeNode>& nodes, const QStringList& keys) {
    const QList<TTreeNode>* level = &nodes;
    const TTreeNode* found = nullptr;
    for (const QString& key : keys) {
        const auto it = std::find_if(level->cbegin(), level->cend(),
                                     [&key](const TTreeNode& node) { return node.Key == key; });
        if (it == level->cend())
            return nullptr;
        found = &*it;
        level = &found->Children;
    }
    return found;
}
