#include "search_presentation.h"

#include "search_run.h"
#include "texts.h"

#include <QHash>

#include <algorithm>

namespace {

bool HasModules(const TTreeNode& connection) {
    return !connection.Children.first().Children.isEmpty();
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
    bool anyModule = false;
    QHash<QString, int> keys;
    for (const TNIC& nic : nics) {
        presentation.Connections.append(ConnectionTreeNode(nic, held, reusable));
        TTreeNode& connection = presentation.Connections.last();
        if (const int count = ++keys[connection.Key]; count > 1)
            connection.Key += QLatin1Char('#') + QString::number(count);
        anyModule = anyModule || HasModules(connection);
    }
    // The order the window has always shown: the connections that can have
    // modules, then the empty ones it is asked for.
    QList<bool> inTree(nics.size(), false);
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
        for (qsizetype i = 0; i < nics.size(); ++i) {
            if (inTree[i] || nics[i].Description.isEmpty() ||
                HasModules(presentation.Connections[i]))
                continue;
            presentation.Tree.append(presentation.Connections[i]);
            presentation.Tree.last().Image = TreeImage::EmptyConnection;
        }
    }
    return presentation;
}

// The tree's empty state after a search with no connection to search: drawn
// as a connection that is down, so that it reads as a state, not as a module.
TTreeNode NoConnectionNode() {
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
    QList<TNIC> nics = run.NICs().NICs();
    bool remoteListed = false;
    for (TNIC& nic : nics) {
        nic.Devices.clear();
        remoteListed = remoteListed || nic.Remote;
    }
    const QList<const TDevice*> shown = run.ShownRecords();
    if (!remoteListed && run.HeldRemote()) {
        const bool fromRemote = std::any_of(shown.cbegin(), shown.cend(),
                                            [](const TDevice* d) { return d->LocalIP.isEmpty(); });
        if (fromRemote)
            nics.append(*run.HeldRemote());
    }
    // By the connection's address: one look-up per record, however many
    // connections and records.
    QHash<QString, QList<qsizetype>> byIP;
    for (qsizetype i = 0; i < nics.size(); ++i)
        byIP[nics[i].IP].append(i);
    QList<const TDevice*> elsewhere;
    for (const TDevice* device : shown) {
        const auto it = byIP.constFind(device->LocalIP);
        if (it == byIP.cend()) {
            if (device->Change == DeviceChange::Lost)
                elsewhere.append(device);
            continue;
        }
        for (const qsizetype i : *it)
            nics[i].Devices.append(device);
    }
    QSet<const TDevice*> held;
    for (const TDevice& device : run.Held())
        held.insert(&device);
    TSearchPresentation presentation = Present(nics, held, options, earlier);
    if (run.NoConnection()) {
        presentation.NoConnection = true;
        presentation.Tree.prepend(NoConnectionNode());
    }
    for (const TDevice* device : std::as_const(elsewhere)) {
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
    return Present(nics.NICs(), {}, options, earlier);
}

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
