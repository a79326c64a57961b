#pragma once

#include "device_tree.h"
#include "module_table.h"

#include <QAbstractTableModel>
#include <QCollator>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QLocale>
#include <QSortFilterProxyModel>
#include <QString>
#include <QStringList>

#include <vector>

// The module table over the nodes of a search's presentation (the tree's
// nodes, TSearchPresentation::Tree): one row per module node, in the tree's
// order, a column per TModuleColumn (TTreeNode::Cells). Updated in place as
// the tree model is: each Apply matches rows by key (the module's connection
// and its own key) and inserts, moves, changes and removes rows, never
// resets, so a view over it keeps its selection and scroll position across
// builds. Every text is plain (device data is untrusted).
//
// Contract: GUI thread only. It keeps copies of what it shows; nothing of the
// search run's lists.
class TModuleTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum TRole {
        // QString: the row's key, unique in the table (KeyOf).
        KeyRole = Qt::UserRole + 1,
        // QStringList: the keys of the module's node in the tree, from its
        // connection down (TDeviceTreeModel::KeyPathOf).
        KeyPathRole,
    };

    explicit TModuleTableModel(QObject* parent = nullptr);

    void Apply(const QList<TTreeNode>& nodes);
    // The headers follow the language the catalogue holds now.
    void Retext();

    // The row of a module node's tree key path, or an invalid index.
    QModelIndex IndexOfKeyPath(const QStringList& path) const;
    // The row's cells, as the filter reads them; empty for a row out of range.
    const QStringList& CellsAt(int row) const;
    // Where the row's address sorts (the tree's address order).
    const TAddressOrder& AddressOrderAt(int row) const;
    // The key of a module node at its tree path.
    static QString KeyOf(const QStringList& path);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct TRow {
        QString Key;
        QStringList Path;
        QStringList Cells;
        TAddressOrder Order;
        QIcon Icon;
        QString ToolTip;
        bool Lost = false; // greyed: not found in the last search, or missing since a report

        bool SameLook(const TRow& other) const;
    };
    static TRow RowOf(const TTreeNode& module, const QStringList& path);
    void EmitChanged(int first, int last);

    std::vector<TRow> FRows;
};

// The table as the user sorts and filters it: a click on a header sorts by
// that column, "IP" by the address as numbers, "MAC" by its text, the others
// by their text in the order of the language's locale (QCollator, numbers in
// a text by their value), a tie by address; the filter field's text
// (TModuleFilter) keeps the rows it matches.
//
// Contract: GUI thread only; its source is a TModuleTableModel.
class TModuleTableSort : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit TModuleTableSort(QObject* parent = nullptr);

    void SetFilter(const TModuleFilter& filter);
    const TModuleFilter& Filter() const { return FFilter; }
    // The locale whose order the texts sort in.
    void SetLocale(const QLocale& locale);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    const TModuleTableModel* Table() const;

    TModuleFilter FFilter;
    QCollator FCollator;
};
