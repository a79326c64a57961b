#pragma once

#include "device_tree.h"
#include "module_table.h"

#include <QAbstractItemModel>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QSortFilterProxyModel>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

// The picture of a tree node or property row (TreeImage::), drawn once per run
// and shared; a null icon for another index.
QIcon ArtworkTreeIcon(int index);

// A module's picture with its marks painted over it (its controller's state,
// an address outside the subnet, an address conflict, new), as the tree and
// the table show it.
QIcon ModuleIcon(const TTreeNode& module);
// What a module's marks mean, one line each: its tooltip in the tree and the table.
QString ModuleToolTip(const TTreeNode& module);
// The colour of a module not found in the last search, greyed (in italics).
QColor LostModuleColor();

// What a tree node stands for: a module record or a connection, as the last
// build of the presentation showed it. Owned by the model's node: valid until
// the next Apply.
struct TTVItemsHolder {
    bool IsDevice = false;
    const TDevice* Device = nullptr; // when IsDevice
    const TNIC* NIC = nullptr;       // the connection (of the module, when IsDevice)
    // A module in an address conflict: the end of its MAC that its name in
    // the tree carries (TAddressConflict::Tag); empty otherwise.
    QString ConflictTag;
};

// The device tree over the nodes of a search's presentation
// (TSearchPresentation::Tree), updated in place: each Apply matches nodes to
// rows by their keys (TTreeNode::Key) and inserts, moves, changes and removes
// rows, never resets, so a view keeps its selection, expansion and scroll
// position across builds; changed rows side by side are told in one signal. A module that changes its parent under its
// connection (in or out of "Unrecognized devices") is moved, not removed and
// inserted, so a selection on it follows it. Every text is plain (device data
// is untrusted).
//
// Contract: GUI thread only. The model keeps copies of what it shows and of
// the records and rows behind each node: it holds nothing of the search run's
// lists, so a search may empty them at any time.
class TDeviceTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum TRole {
        KeyRole = Qt::UserRole + 1, // QString: the node's key, unique among its siblings
        KindRole,                   // int: TNodeKind
        HeldRole, // bool: a module shown from the search before, not (yet) found by this one
    };

    explicit TDeviceTreeModel(QObject* parent = nullptr);
    ~TDeviceTreeModel() override;

    void Apply(const QList<TTreeNode>& nodes);
    // The font the view shows nodes in; connection and lost-module nodes
    // derive theirs from it.
    void SetBaseFont(const QFont& font);

    // The record of a node, or nullptr ("Unrecognized devices", or dropped).
    const TTVItemsHolder* HolderOf(const QModelIndex& index) const;
    // The property rows of a node as its last build gave them.
    QList<TPropertyRow> RowsOf(const QModelIndex& index) const;
    // The node at a key path (KeyPathOf). When the path is gone, the one node
    // under the path's connection with the path's last key: a module whose
    // parent changed is found by its identity. Otherwise an invalid index.
    QModelIndex IndexOfKeyPath(const QStringList& path) const;
    QStringList KeyPathOf(const QModelIndex& index) const;
    // A module node's row in the module table (TTreeNode::Cells); empty for
    // other nodes.
    const QStringList& CellsOf(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct TNode;
    static void CopyInto(TNode& to, const TTreeNode& from, int level);
    static void PointHolder(TNode& node);
    void ApplyChildren(TNode* parent, const QModelIndex& parentIndex,
                       const QList<TTreeNode>& wanted, int level);
    QModelIndex IndexOf(const TNode* node) const;
    TNode* NodeOf(const QModelIndex& index) const;
    // The modules of nodes that are under another parent of their connection
    // now than in the model (FMovers).
    void FindMovers(const QList<TTreeNode>& nodes);
    // Moves the module of key that belongs under parent now to its row there;
    // false when no such module waits elsewhere.
    bool MoveHere(TNode* parent, const QString& key, int row);
    static QString MoverKey(const TNode* parent, const QString& key);

    std::unique_ptr<TNode> FRoot;
    // During Apply: modules to move to another parent, by MoverKey.
    QHash<QString, TNode*> FMovers;
    QFont FBaseFont;
};

// The tree as the filter field leaves it (TModuleFilter): the modules that
// match, each with its connection, adapter and group above it; every node
// while the filter is empty. A proxy over the one tree model: the rows keep
// their keys, and a module that stops matching goes and comes back as the
// model's row it is.
//
// Contract: GUI thread only; its source is a TDeviceTreeModel.
class TDeviceTreeFilter : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit TDeviceTreeFilter(QObject* parent = nullptr);

    void SetFilter(const TModuleFilter& filter);
    const TModuleFilter& Filter() const { return FFilter; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    TModuleFilter FFilter;
};
