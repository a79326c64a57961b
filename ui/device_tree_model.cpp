/*
 * Keeps a Qt item model in step with successive lists of TTreeNode, changing rows in place instead
 * of resetting. Apply first notes the modules that now hang under another parent of the same
 * connection, then walks the wanted tree level by level, matching nodes by key, moving, inserting
 * or updating rows, and cutting off what is left at the end. Nodes own their children, and a model
 * index carries the address of its node, so a node must stay at one address while it is shown.
 * Icons come from function-level caches, which also lets two builds be compared by icon cache key.
 * The filter proxy at the end reads a module's cells from the model and lets Qt keep the ancestors
 * of a match.
 */
#include "device_tree_model.h"

#include "artwork.h"
#include "texts.h"

#include <QBrush>
#include <QHash>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QSet>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace {

const QColor EmptyConnectionColor(0x80, 0, 0); // maroon: up, nothing found
const QColor DownConnectionColor(0x80, 0x80, 0x80);
const QColor WarningFill(0xF2, 0xB7, 0x05);
const QColor NewMarkFill(0x1E, 0x90, 0x3C);

} // namespace

QIcon ArtworkTreeIcon(int index) {
    // Slots are filled at the first request for an index. Handing out the same QIcon each time
    // also keeps its cacheKey equal between builds, which SameLook relies on to see that nothing
    // changed.
    static std::array<QIcon, Artwork::TreeImageCount> icons;
    if (index < 0 || index >= Artwork::TreeImageCount)
        return {};
    QIcon& icon = icons[static_cast<std::size_t>(index)];
    if (icon.isNull())
        icon = ArtworkIcon(Artwork::TreeImage(index));
    return icon;
}

namespace {

// The mark of a module's controller: being asked, or asked without an answer.
const QString* ControllerMark(TControllerState state) {
    // A null result means that no controller mark is drawn, and MarkedIcon counts it as unmarked.
    switch (state) {
    case TControllerState::Asking:
        return &Artwork::AskingMark;
    case TControllerState::NoAnswer:
        return &Artwork::NoAnswerMark;
    default:
        return nullptr;
    }
}

// A module's picture with its marks painted over it: a warning triangle for an
// address outside the connection's subnet, a green dot for a new module (or one
// found again), two red modules for an address that others answer from too,
// its controller's state in the lower left corner.
QIcon MarkedIcon(int index, bool outsideSubnet, bool isNew, bool conflict,
                 TControllerState controller) {
    const QString* controllerMark = ControllerMark(controller);
    if (!outsideSubnet && !isNew && !conflict && !controllerMark)
        return ArtworkTreeIcon(index);
    static QHash<int, QIcon> cache;
    // Packs the picture index, three flags and the controller state into one number. Index 5 with
    // outsideSubnet and conflict and a controller value of 2 gives (40 + 1 + 4) * 4 + 2 = 182.
    // This holds while the controller's value stays within 0 to 3; a larger one would run into the
    // flag bits and return another combination's icon. A fourth flag needs a larger factor than 8.
    const int key =
        (index * 8 + (outsideSubnet ? 1 : 0) + (isNew ? 2 : 0) + (conflict ? 4 : 0)) * 4 +
        static_cast<int>(controller);
    if (const auto found = cache.constFind(key); found != cache.cend())
        return *found;
    QIcon icon;
    // Each size is painted on its own, so the marks stay sharp instead of being scaled from one
    // pixmap.
    for (const int side : {16, 32}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        ArtworkTreeIcon(index).paint(&painter, pixmap.rect());
        // The artwork marks cover the whole square and are painted before the triangle and the
        // dot, so those two stay on top where they overlap.
        if (conflict)
            painter.drawPixmap(pixmap.rect(),
                               RenderArtwork(Artwork::ConflictMark, QSize(side, side)));
        if (controllerMark)
            painter.drawPixmap(pixmap.rect(), RenderArtwork(*controllerMark, QSize(side, side)));
        // The shapes are laid out on a 16 by 16 grid and scaled by unit. At side 32 the unit is 2,
        // so the triangle's tip at (12, 7) lands on pixel (24, 14).
        const qreal unit = side / 16.0;
        if (outsideSubnet) {
            QPainterPath triangle;
            triangle.moveTo(12 * unit, 7 * unit);
            triangle.lineTo(16 * unit, 15.5 * unit);
            triangle.lineTo(8 * unit, 15.5 * unit);
            triangle.closeSubpath();
            painter.setPen(QPen(Qt::black, unit * 0.8));
            painter.setBrush(WarningFill);
            painter.drawPath(triangle);
            painter.setPen(QPen(Qt::black, unit * 1.2));
            painter.drawLine(QPointF(12 * unit, 9.5 * unit), QPointF(12 * unit, 12.5 * unit));
            painter.drawPoint(QPointF(12 * unit, 14.2 * unit));
        }
        if (isNew) {
            painter.setPen(QPen(Qt::white, unit));
            painter.setBrush(NewMarkFill);
            painter.drawEllipse(QPointF(12.5 * unit, 3.5 * unit), 3 * unit, 3 * unit);
        }
        // Painting has to end before the icon takes the pixmap, because a pixmap should not be
        // copied while a painter is active on it.
        painter.end();
        icon.addPixmap(pixmap);
    }
    // Without the cache each call would give an icon with a new cacheKey, and each marked module
    // would be told as changed at every Apply.
    cache.insert(key, icon);
    return icon;
}

} // namespace

QColor LostModuleColor() {
    return {0x80, 0x80, 0x80};
}

QIcon ModuleIcon(const TTreeNode& module) {
    // Both kinds of change share the green dot; the text that CopyInto appends tells them apart.
    const bool isNew =
        module.Change == DeviceChange::New || module.Change == DeviceChange::FoundAgain;
    return MarkedIcon(module.Image, module.OutsideSubnet, isNew, !module.ConflictMACs.isEmpty(),
                      ControllerStateOf(module.Record));
}

QString ModuleToolTip(const TTreeNode& module) {
    const TNIC& nic = module.Connection;
    // The lines follow a fixed order: subnet, conflict, controller. With no marks the list stays
    // empty and the result is an empty string, for which data() returns no tooltip at all.
    QStringList lines;
    if (module.OutsideSubnet)
        lines.append(sSubnet.Text() + u": "_s + OutsideSubnetText(nic));
    if (!module.ConflictMACs.isEmpty())
        lines.append(sAddressConflict.Text() + u": "_s +
                     ConflictText(module.ConflictMACs, module.ConflictMore));
    if (const TControllerState state = ControllerStateOf(module.Record);
        state == TControllerState::Asking || state == TControllerState::NoAnswer)
        lines.append(sController.Text() + u": "_s + ControllerStateText(state));
    return lines.join(u'\n');
}

// What one node shows, copied from its build.
struct TDeviceTreeModel::TNode {
    QString Key;
    TNodeKind Kind = TNodeKind::Connection;
    QString Text;
    QIcon Icon;
    QString ToolTip;
    bool Bold = false;
    bool Italic = false;
    QColor Color; // invalid: the view's own
    // What the commands and the property list read: copies of the build's,
    // which the holder points at (set once the node has its place).
    bool HasRecord = false;
    bool IsDevice = false;
    bool Held = false;
    TDevice Record;
    TNIC Connection;
    QList<TPropertyRow> Rows;
    QString ConflictTag;
    QStringList Cells; // a module's row in the table, which the filter reads
    // Points into Record and Connection of this same node, so it must never be copied from one
    // node to another; PointHolder sets it anew instead.
    TTVItemsHolder Holder;

    // Not owning; null for the root, which is how MoverKey and IndexOf recognise the top of the
    // tree.
    TNode* Parent = nullptr;
    // Held by pointer so that a node keeps its address when the vector grows or its rows are
    // reordered. Model indexes and Holder depend on that address.
    std::vector<std::unique_ptr<TNode>> Children;

    bool SameLook(const TNode& other) const {
        // Compares what the view paints or shows as a tooltip, and leaves out the key, the records
        // and the rows. Icons are compared by cacheKey, which works because equal pictures come
        // from the caches above.
        return Text == other.Text && Icon.cacheKey() == other.Icon.cacheKey() &&
               ToolTip == other.ToolTip && Bold == other.Bold && Italic == other.Italic &&
               Color == other.Color;
    }
};

// level: 0 for connections.
void TDeviceTreeModel::CopyInto(TNode& to, const TTreeNode& from, int level) {
    // Fills what derives from the build and leaves Key, Parent, Children and Holder to the caller.
    to.Kind = from.Kind;
    to.Text = from.Text;
    // Suffixes add up in a fixed order: the change, then the asking state, then the since mark, so
    // one module may carry three bracketed texts after its name. A controller without an answer
    // gets no suffix; it shows in the picture and the tooltip.
    if (from.Kind == TNodeKind::Module && from.Change != DeviceChange::None)
        to.Text += u"  ["_s + ChangeText(from.Change) + u']';
    const TControllerState controller = ControllerStateOf(from.Record);
    if (from.Kind == TNodeKind::Module && controller == TControllerState::Asking)
        to.Text += u"  ["_s + ControllerStateText(controller) + u']';
    if (from.Kind == TNodeKind::Module && from.Since != SinceChange::None)
        to.Text += u"  ["_s + SinceMarkText(from) + u']';
    // Nothing of a module the record has and the search did not find can be
    // acted on: it shows, greyed, with what differs.
    const bool missing = from.Since == SinceChange::Missing;
    if (from.Kind == TNodeKind::Module) {
        to.Icon = ModuleIcon(from);
        to.ToolTip = ModuleToolTip(from);
        to.Cells = from.Cells;
    } else {
        to.Icon = ArtworkTreeIcon(from.Image);
    }
    to.Bold = false;
    to.Italic = false;
    to.Color = QColor();
    // HolderOf returns null where this is false, so the group of unrecognized devices and missing
    // nodes offer no record to commands.
    to.HasRecord = from.Kind != TNodeKind::UnrecognizedGroup && !missing;
    to.IsDevice = from.Kind == TNodeKind::Module && !missing;
    to.Held = from.Held;
    // A node that is no device gets an empty record, so that an update in place leaves nothing of
    // an earlier device behind.
    to.Record = to.IsDevice ? from.Record : TDevice();
    to.Connection = from.Connection;
    to.Rows = from.Rows + from.SinceRows;
    to.ConflictTag = from.ConflictTag;
    if (from.Kind == TNodeKind::Module) {
        if (from.Change == DeviceChange::Lost || missing) {
            to.Italic = true;
            to.Color = LostModuleColor();
        }
    } else if (to.HasRecord && level <= 1) {
        // Levels 0 and 1 are set in bold; the unrecognized group never gets here, as it has no
        // record. With OperStatus 1 the text is black, or maroon when the picture is the empty
        // connection's; any other status gives grey italics.
        to.Bold = true;
        if (from.Connection.OperStatus == 1) {
            to.Color =
                from.Image == TreeImage::EmptyConnection ? EmptyConnectionColor : QColor(Qt::black);
        } else {
            to.Italic = true;
            to.Color = DownConnectionColor;
        }
    }
}

void TDeviceTreeModel::PointHolder(TNode& node) {
    // Call this once the node is at its lasting address, and again after its content is replaced:
    // the device pointer depends on IsDevice, and the conflict tag is a copy.
    node.Holder = TTVItemsHolder{node.IsDevice, node.IsDevice ? &node.Record : nullptr,
                                 &node.Connection, node.ConflictTag};
}

// The root is never shown. An invalid index stands for it, and its children are the connections.
TDeviceTreeModel::TDeviceTreeModel(QObject* parent)
    : QAbstractItemModel(parent), FRoot(std::make_unique<TNode>()) {}

// Defined here because TNode is complete only in this file, and destroying the unique_ptr to it
// needs the complete type.
TDeviceTreeModel::~TDeviceTreeModel() = default;

void TDeviceTreeModel::SetBaseFont(const QFont& font) {
    FBaseFont = font;
}

void TDeviceTreeModel::Apply(const QList<TTreeNode>& nodes) {
    // Must run while the model still shows the previous build, since it compares old places with
    // new ones.
    FindMovers(nodes);
    ApplyChildren(FRoot.get(), QModelIndex(), nodes, 0);
    // The table holds plain pointers to nodes, which a later Apply may delete, so it is emptied
    // once the pass is over.
    FMovers.clear();
}

namespace {

// The keys from below a connection's node down to a node's parent: where the
// node hangs under its connection ("description", "description/unrecognized").
template <typename TVisit>
void VisitModules(const TTreeNode& node, const QString& place, const TVisit& visit) {
    for (const TTreeNode& child : node.Children) {
        if (child.Kind == TNodeKind::Module)
            visit(child.Key, place);
        else
            VisitModules(child, place.isEmpty() ? child.Key : place + u'/' + child.Key, visit);
    }
}

} // namespace

QString TDeviceTreeModel::MoverKey(const TNode* parent, const QString& key) {
    // Climbs until the node's grandparent is null, which makes it a direct child of the root: the
    // connection. Old and new parents under one connection thus give the same key. The separator
    // U+001F keeps the two parts apart, so "a" with "bc" differs from "ab" with "c".
    const TNode* connection = parent;
    while (connection && connection->Parent && connection->Parent->Parent)
        connection = connection->Parent;
    return (connection ? connection->Key : QString()) + QChar(0x1F) + key;
}

void TDeviceTreeModel::FindMovers(const QList<TTreeNode>& nodes) {
    FMovers.clear();
    for (const TTreeNode& wanted : nodes) {
        // A connection that is not shown yet has no rows to move from, so its modules are simply
        // inserted.
        const auto shown = std::find_if(FRoot->Children.cbegin(), FRoot->Children.cend(),
                                        [&](const auto& node) { return node->Key == wanted.Key; });
        if (shown == FRoot->Children.cend())
            continue;
        // Only a module whose key is unique under its connection, before and
        // after, is surely the same module.
        QHash<QString, QString> places;
        QSet<QString> repeated;
        // On a repeated key the later place overwrites the earlier one, which does no harm, as
        // keys in repeated are left out below.
        VisitModules(wanted, QString(), [&](const QString& key, const QString& place) {
            if (places.contains(key))
                repeated.insert(key);
            places.insert(key, place);
        });
        QHash<QString, TNode*> modules;
        QHash<QString, QString> shownPlaces;
        // Builds places from the shown nodes in the same form as VisitModules does, so the two
        // strings can be compared directly. The lambda receives itself as an argument in order to
        // recurse.
        const auto visit = [&](const auto& self, TNode* node, const QString& place) -> void {
            for (const auto& child : node->Children) {
                if (child->Kind != TNodeKind::Module) {
                    self(self, child.get(),
                         place.isEmpty() ? child->Key : place + u'/' + child->Key);
                    continue;
                }
                if (modules.contains(child->Key))
                    repeated.insert(child->Key);
                modules.insert(child->Key, child.get());
                shownPlaces.insert(child->Key, place);
            }
        };
        visit(visit, shown->get(), QString());
        // A mover is a module in both trees, unique in both, whose place differs, such as
        // "description" before and "description/unrecognized" now. A module that changes its
        // connection is not among them; it is removed and inserted.
        for (auto module = modules.cbegin(); module != modules.cend(); ++module) {
            const auto place = places.constFind(module.key());
            if (place != places.cend() && !repeated.contains(module.key()) &&
                *place != shownPlaces.value(module.key()))
                FMovers.insert(MoverKey(module.value()->Parent, module.key()), module.value());
        }
    }
}

bool TDeviceTreeModel::MoveHere(TNode* parent, const QString& key, int row) {
    if (FMovers.isEmpty())
        return false;
    // take() drops the entry, so a module is moved once at most, and gives a null pointer when the
    // key is not there.
    TNode* module = FMovers.take(MoverKey(parent, key));
    if (!module || module->Parent == parent)
        return false;
    TNode* from = module->Parent;
    const auto at = std::find_if(from->Children.begin(), from->Children.end(),
                                 [module](const auto& node) { return node.get() == module; });
    const int fromRow = static_cast<int>(at - from->Children.begin());
    // Both parent indexes are worked out before anything changes, because IndexOf looks up the row
    // in the vectors as they stand.
    beginMoveRows(IndexOf(from), fromRow, fromRow, IndexOf(parent), row);
    std::unique_ptr<TNode> node = std::move(*at);
    from->Children.erase(at);
    // Set before endMoveRows, since views then ask parent() about the moved row. The node object
    // itself is kept, so persistent indexes and selections follow it.
    node->Parent = parent;
    parent->Children.insert(parent->Children.begin() + row, std::move(node));
    endMoveRows();
    return true;
}

void TDeviceTreeModel::ApplyChildren(TNode* parent, const QModelIndex& parentIndex,
                                     const QList<TTreeNode>& wanted, int level) {
    // Keys are unique among siblings in a presentation; a repeat would still
    // get a row of its own.
    QList<QString> keys;
    keys.reserve(wanted.size());
    QHash<QString, int> seen;
    for (const TTreeNode& from : wanted) {
        // Siblings with the keys a, a, b, a become a, a##1, b, a##2. The numbering follows their
        // order, so the same order in the next build finds the same rows.
        const int repeat = seen[from.Key]++;
        keys.append(repeat == 0 ? from.Key : from.Key + u"##"_s + QString::number(repeat));
    }
    // Spares a scan of the rows for keys that are new. A hit is only a hint, taken before rows
    // begin to move, and the scan below confirms it.
    QSet<QString> present;
    for (const auto& child : parent->Children)
        present.insert(child->Key);

    auto& children = parent->Children;
    // Changed rows are told in runs: a view (and a proxy) takes one signal per
    // run, not one per row, when a search changes a thousand modules at once.
    // A run is told before anything moves at this level.
    int changedFirst = -1;
    int changedLast = -1;
    const auto flush = [&] {
        if (changedFirst >= 0)
            Q_EMIT dataChanged(index(changedFirst, 0, parentIndex),
                               index(changedLast, 0, parentIndex));
        changedFirst = changedLast = -1;
    };
    for (int i = 0; i < wanted.size(); ++i) {
        const TTreeNode& from = wanted[i];
        const QString& key = keys[i];
        int found = -1;
        if (present.contains(key)) {
            // Rows before i are already settled, so the search starts at i. When the order has not
            // changed, the first comparison hits.
            for (int j = i; j < static_cast<int>(children.size()); ++j) {
                if (children[static_cast<std::size_t>(j)]->Key == key) {
                    found = j;
                    break;
                }
            }
        }
        if (found != i)
            flush();
        // A module that comes from another parent lands at row i and is then updated like a row
        // that was there all along.
        if (found < 0 && MoveHere(parent, key, i))
            found = i;
        if (found < 0) {
            // New nodes in a row go in at once: a view lays its rows out
            // again at every insert, which a large site's first search would
            // do a thousand times.
            int end = i + 1;
            // A run ends at a key that is already shown here or that waits as a mover, since those
            // rows must be moved and not created. With A, B shown and A, N1, N2, B wanted, i is 1
            // and end becomes 3, so rows 1 to 2 go in together.
            while (end < wanted.size() && !present.contains(keys[end]) &&
                   (FMovers.isEmpty() || !FMovers.contains(MoverKey(parent, keys[end]))))
                ++end;
            beginInsertRows(parentIndex, i, end - 1);
            for (int k = i; k < end; ++k) {
                auto node = std::make_unique<TNode>();
                CopyInto(*node, wanted[k], level);
                node->Key = keys[k];
                node->Parent = parent;
                PointHolder(*node);
                children.insert(children.begin() + k, std::move(node));
            }
            endInsertRows();
            // Children follow after endInsertRows, because their own inserts name this row as
            // parent and the view must know it by then.
            for (int k = i; k < end; ++k)
                ApplyChildren(children[static_cast<std::size_t>(k)].get(), index(k, 0, parentIndex),
                              wanted[k].Children, level + 1);
            // The loop's own increment then goes on at end.
            i = end - 1;
            continue;
        }
        // A scratch node for the comparison. It gets no parent and no holder, and its parts are
        // taken over below.
        TNode fresh;
        CopyInto(fresh, from, level);
        fresh.Key = key;
        if (found != i) {
            // Here found is always greater than i, so i can be given as the destination without
            // the extra one that Qt asks for when a row moves down within its parent. With A, B, C
            // shown and C, A, B wanted, row 2 moves to 0, and A and B are then in place.
            beginMoveRows(parentIndex, found, found, parentIndex, i);
            auto node = std::move(children[static_cast<std::size_t>(found)]);
            children.erase(children.begin() + found);
            children.insert(children.begin() + i, std::move(node));
            endMoveRows();
        }
        TNode& node = *children[static_cast<std::size_t>(i)];
        // Kind counts as a change too, because flags() and KindRole depend on it.
        const bool changed = !node.SameLook(fresh) || node.Kind != fresh.Kind;
        // The shown node is filled anew rather than replaced, so its address, its children and the
        // indexes that point at it stay valid.
        node.Text = fresh.Text;
        node.Icon = fresh.Icon;
        node.ToolTip = fresh.ToolTip;
        node.Bold = fresh.Bold;
        node.Italic = fresh.Italic;
        node.Color = fresh.Color;
        node.Kind = fresh.Kind;
        node.HasRecord = fresh.HasRecord;
        node.IsDevice = fresh.IsDevice;
        node.Held = fresh.Held;
        node.Record = std::move(fresh.Record);
        node.Connection = std::move(fresh.Connection);
        node.Rows = std::move(fresh.Rows);
        node.ConflictTag = std::move(fresh.ConflictTag);
        node.Cells = std::move(fresh.Cells);
        // IsDevice and ConflictTag may differ from before, so the holder has to be set again.
        PointHolder(node);
        if (changed) {
            // A gap closes the run: changes in rows 3, 4 and 6 are told as 3 to 4 and then 6 to 6.
            if (changedFirst >= 0 && changedLast != i - 1)
                flush();
            if (changedFirst < 0)
                changedFirst = i;
            changedLast = i;
        }
        // What a node's children do may move rows of this level elsewhere.
        if (!from.Children.isEmpty() || !node.Children.empty())
            flush();
        // Called for an empty wanted list as well, which is what removes the old children of a
        // node that has none now.
        ApplyChildren(children[static_cast<std::size_t>(i)].get(), index(i, 0, parentIndex),
                      from.Children, level + 1);
    }
    flush();
    // Wanted rows now fill 0 to keep - 1 in order, so whatever follows is no longer wanted. With 5
    // rows and 3 wanted, rows 3 and 4 go, each with its subtree.
    const int keep = static_cast<int>(wanted.size());
    const int have = static_cast<int>(parent->Children.size());
    if (have > keep) {
        beginRemoveRows(parentIndex, keep, have - 1);
        parent->Children.erase(parent->Children.begin() + keep, parent->Children.end());
        endRemoveRows();
    }
}

const TTVItemsHolder* TDeviceTreeModel::HolderOf(const QModelIndex& index) const {
    const TNode* node = NodeOf(index);
    // NodeOf gives the root for an invalid index, so the root is ruled out here as well as null.
    // The pointer leads into the node and is not a copy.
    return node && node != FRoot.get() && node->HasRecord ? &node->Holder : nullptr;
}

QList<TPropertyRow> TDeviceTreeModel::RowsOf(const QModelIndex& index) const {
    const TNode* node = NodeOf(index);
    return node && node != FRoot.get() ? node->Rows : QList<TPropertyRow>();
}

const QStringList& TDeviceTreeModel::CellsOf(const QModelIndex& index) const {
    // Gives the returned reference something lasting to refer to when there is no node.
    static const QStringList none;
    const TNode* node = NodeOf(index);
    return node && node != FRoot.get() ? node->Cells : none;
}

QStringList TDeviceTreeModel::KeyPathOf(const QModelIndex& index) const {
    QStringList path;
    // Walks upwards and prepends, so the path runs from the connection down to the node. An
    // invalid index gives an empty path.
    for (const TNode* node = NodeOf(index); node && node != FRoot.get(); node = node->Parent)
        path.prepend(node->Key);
    return path;
}

QModelIndex TDeviceTreeModel::IndexOfKeyPath(const QStringList& path) const {
    const auto childOf = [](const TNode* node, const QString& key) -> const TNode* {
        for (const auto& child : node->Children) {
            if (child->Key == key)
                return child.get();
        }
        return nullptr;
    };
    // First tries the exact path, key by key. An empty path ends at the root and gives an invalid
    // index.
    const TNode* node = FRoot.get();
    for (const QString& key : path) {
        node = childOf(node, key);
        if (!node)
            break;
    }
    if (node)
        return node == FRoot.get() ? QModelIndex() : IndexOf(node);
    // Gone from its place: the one node of its key elsewhere under its connection.
    const TNode* connection = path.size() > 2 ? childOf(FRoot.get(), path.first()) : nullptr;
    if (!connection)
        return {};
    // Searches the whole subtree of the connection and counts the hits. Two nodes with the same
    // key give an invalid index, as neither can be preferred.
    const TNode* only = nullptr;
    int count = 0;
    const auto find = [&](const auto& self, const TNode* under) -> void {
        for (const auto& child : under->Children) {
            if (child->Key == path.last()) {
                only = child.get();
                ++count;
            }
            self(self, child.get());
        }
    };
    find(find, connection);
    return count == 1 ? IndexOf(only) : QModelIndex();
}

TDeviceTreeModel::TNode* TDeviceTreeModel::NodeOf(const QModelIndex& index) const {
    // Three outcomes for callers to tell apart: the root for an invalid index, null for an index
    // of another model such as the filter proxy, otherwise the node.
    if (!index.isValid())
        return FRoot.get();
    if (index.model() != this)
        return nullptr;
    return static_cast<TNode*>(index.internalPointer());
}

QModelIndex TDeviceTreeModel::IndexOf(const TNode* node) const {
    if (!node || node == FRoot.get() || !node->Parent)
        return {};
    // The row is not stored in the node but looked up among its siblings, so moves and inserts
    // need no renumbering. The cost grows with the number of siblings.
    const auto& siblings = node->Parent->Children;
    for (std::size_t row = 0; row < siblings.size(); ++row) {
        if (siblings[row].get() == node)
            return createIndex(static_cast<int>(row), 0, const_cast<TNode*>(node));
    }
    return {};
}

QModelIndex TDeviceTreeModel::index(int row, int column, const QModelIndex& parent) const {
    const TNode* node = NodeOf(parent);
    if (!node || column != 0 || row < 0 || row >= static_cast<int>(node->Children.size()))
        return {};
    return createIndex(row, column, node->Children[static_cast<std::size_t>(row)].get());
}

QModelIndex TDeviceTreeModel::parent(const QModelIndex& child) const {
    // An invalid child is turned to null first, because NodeOf would take it for the root.
    const TNode* node = child.isValid() ? NodeOf(child) : nullptr;
    if (!node || !node->Parent || node->Parent == FRoot.get())
        return {};
    return IndexOf(node->Parent);
}

int TDeviceTreeModel::rowCount(const QModelIndex& parent) const {
    // By Qt's convention only column 0 has children.
    if (parent.isValid() && parent.column() != 0)
        return 0;
    const TNode* node = NodeOf(parent);
    return node ? static_cast<int>(node->Children.size()) : 0;
}

int TDeviceTreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

Qt::ItemFlags TDeviceTreeModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Said of modules, a view keeps no expanded state for them: a thousand
    // such states are moved along at every row inserted or moved above them.
    const Qt::ItemFlags leaf =
        NodeOf(index)->Kind == TNodeKind::Module ? Qt::ItemNeverHasChildren : Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | leaf;
}

QVariant TDeviceTreeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.model() != this)
        return {};
    const TNode& node = *NodeOf(index);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return node.Text;
    case Qt::DecorationRole:
        return node.Icon;
    case Qt::ToolTipRole:
    // A screen reader says what the marks over the picture show.
    case Qt::AccessibleDescriptionRole:
        return node.ToolTip.isEmpty() ? QVariant() : QVariant(node.ToolTip);
    case Qt::FontRole: {
        if (!node.Bold && !node.Italic)
            return {};
        // Starts from the view's font so that family and size carry over. A base font that is bold
        // already stays bold for nodes that are merely italic.
        QFont font = FBaseFont;
        font.setBold(font.bold() || node.Bold);
        font.setItalic(node.Italic);
        return font;
    }
    case Qt::ForegroundRole:
        // Without a colour of its own the node returns nothing, and the view uses its palette.
        return node.Color.isValid() ? QVariant(QBrush(node.Color)) : QVariant();
    case KeyRole:
        return node.Key;
    case KindRole:
        return static_cast<int>(node.Kind);
    case HeldRole:
        return node.Held;
    default:
        return {};
    }
}

TDeviceTreeFilter::TDeviceTreeFilter(QObject* parent) : QSortFilterProxyModel(parent) {}

void TDeviceTreeFilter::SetFilter(const TModuleFilter& filter) {
    // Compares by text, so setting the same filter again does not run the rows through it once
    // more.
    if (filter.Text() == FFilter.Text())
        return;
    // Stored before the calls below, as they can make the proxy ask filterAcceptsRow, which reads
    // it.
    FFilter = filter;
    // A connection or an adapter stays while a module under it matches. Only
    // while something is typed: a proxy that filters recursively tells every
    // change of a row to its ancestors too, which a large search's builds do
    // not need while every row shows.
    setRecursiveFilteringEnabled(!FFilter.IsEmpty());
    invalidateRowsFilter();
}

bool TDeviceTreeFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    if (FFilter.IsEmpty())
        return true;
    const auto* tree = qobject_cast<const TDeviceTreeModel*>(sourceModel());
    const QModelIndex node = sourceModel()->index(sourceRow, 0, sourceParent);
    // While a filter is set, connections, adapters and groups are refused here themselves;
    // recursive filtering brings them back when a module under them is accepted.
    if (!tree || node.data(TDeviceTreeModel::KindRole).toInt() != int(TNodeKind::Module))
        return false;
    return FFilter.Matches(tree->CellsOf(node));
}
