/*
 * Turns the presentation of an ended search into log text, one JSON object a line. A walk over its
 * two node lists gathers pointers to the modules, and each module then joins one event group or is
 * dropped. The groups are sorted and written one after another. The pointers lead into the
 * caller's presentation, so nothing is copied until the text is built.
 */
#include "watch_events.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QList>

#include <algorithm>

namespace {

// A JSON string: the encoder escapes whatever a module sends.
QByteArray JsonText(const QString& text) {
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

void AppendEvents(QByteArray& out, const char* event, QList<const TTreeNode*> modules) {
    std::stable_sort(modules.begin(), modules.end(), [](const TTreeNode* a, const TTreeNode* b) {
        if (a->Record.LocalIP != b->Record.LocalIP)
            return a->Record.LocalIP < b->Record.LocalIP;
        // Swapped arguments turn the greater-than test into the ascending order the sort needs.
        return DeviceGreaterByIP(b->Record, a->Record);
    });
    for (const TTreeNode* module : std::as_const(modules)) {
        const TDevice& device = module->Record;
        // Keys in the order a reader of the log expects them, which a JSON
        // object of Qt's would sort.
        out += "{\"event\": " + JsonText(QLatin1String(event)) +
               ", \"connection\": " + JsonText(device.LocalIP) +
               ", \"ip\": " + JsonText(DisplayText(device.IP)) +
               ", \"mac\": " + JsonText(module->MAC) + ", \"node\": " + JsonText(module->Text);
        if (!device.MovedFrom.isEmpty())
            out += ", \"was\": " + JsonText(DisplayText(device.MovedFrom));
        out += "}\n";
    }
}

// Stops at a module: nodes below one are not looked at.
void Visit(const QList<TTreeNode>& nodes, QList<const TTreeNode*>& modules) {
    for (const TTreeNode& node : nodes) {
        if (node.Kind == TNodeKind::Module)
            modules.append(&node);
        else
            Visit(node.Children, modules);
    }
}

} // namespace

QByteArray WatchEventLines(const TSearchPresentation& presentation, bool first) {
    QList<const TTreeNode*> modules;
    Visit(presentation.Connections, modules);
    Visit(presentation.LostElsewhere, modules);
    QList<const TTreeNode*> found;
    QList<const TTreeNode*> moved;
    QList<const TTreeNode*> gone;
    for (const TTreeNode* module : std::as_const(modules)) {
        // The order of the tests matters: a lost module is reported lost even on the first search,
        // and a held one is skipped before first could make it found. A module that is unmarked
        // and has not moved gives no line.
        if (module->Change == DeviceChange::Lost)
            gone.append(module);
        else if (module->Held)
            continue;
        else if (first || module->Change == DeviceChange::New ||
                 module->Change == DeviceChange::FoundAgain)
            found.append(module);
        else if (!module->Record.MovedFrom.isEmpty())
            moved.append(module);
    }
    QByteArray out;
    AppendEvents(out, "found", std::move(found));
    AppendEvents(out, "moved", std::move(moved));
    AppendEvents(out, "lost", std::move(gone));
    return out;
}
