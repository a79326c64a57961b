#pragma once

#include "device_tree.h"

#include <QAbstractItemModel>
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

// The picture of a tree node or property row (TreeImage::), drawn once per run
// and shared; a null icon for another index.
QIcon ArtworkTreeIcon(int index);

// What a tree node stands for: a module record or a connection. Not owned: the
// records belong to the search run; the model drops them (DropRecords) before
// a search empties its lists.
struct TTVItemsHolder {
    bool IsDevice = false;
    const TDevice* Device = nullptr; // when IsDevice
    const TNIC* NIC = nullptr;       // otherwise
};

// What tells a node apart from its siblings from one build of the tree to the
// next: a connection by its name and address, a module by its identity (the
// model numbers repeats among siblings), the description and the "Unrecognized
// devices" group by their place.
QString NodeKey(const TTreeNode& node);

// The device tree over the nodes of BuildDeviceTree, updated in place: each
// Apply inserts, moves, changes and removes rows, never resets, so a view
// keeps its selection, expansion and scroll position across builds. Every text
// is plain (device data is untrusted).
//
// Contract: GUI thread only. The model keeps copies of what it shows; only the
// holders point into the search run's lists, and DropRecords clears them.
class TDeviceTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum TRole {
        KeyRole = Qt::UserRole + 1, // QString: the node's key, unique among its siblings
        KindRole,                   // int: TNodeKind
    };

    explicit TDeviceTreeModel(QObject* parent = nullptr);
    ~TDeviceTreeModel() override;

    void Apply(const QList<TTreeNode>& nodes);
    // The records go: holders read nullptr until the next Apply.
    void DropRecords();
    // The font the view shows nodes in; connection and lost-module nodes
    // derive theirs from it.
    void SetBaseFont(const QFont& font);

    // The record of a node, or nullptr ("Unrecognized devices", or dropped).
    const TTVItemsHolder* HolderOf(const QModelIndex& index) const;
    // The first node (depth-first) whose key path matches, or an invalid index.
    QModelIndex IndexOfKeyPath(const QStringList& path) const;
    QStringList KeyPathOf(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct TNode;
    static void CopyInto(TNode& to, const TTreeNode& from, const TNIC* nic, int level);
    void ApplyChildren(TNode* parent, const QModelIndex& parentIndex,
                       const QList<TTreeNode>& wanted, const TNIC* nic, int level);
    QModelIndex IndexOf(const TNode* node) const;
    TNode* NodeOf(const QModelIndex& index) const;

    std::unique_ptr<TNode> FRoot;
    QFont FBaseFont;
};
