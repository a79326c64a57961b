/*
 * Turns the search's node tree into a flat list of module rows and lets the user sort and filter
 * it. Apply gathers the module nodes, gives each a key, and then edits FRows step by step into the
 * new list, with the matching model signals around each edit. Rows hold copies, so no pointer into
 * the tree outlives Apply. TModuleTableSort reads cells and address order straight from the model
 * by source row, not through data.
 */
#include "module_table_model.h"

#include "device_tree_model.h"

#include <QBrush>
#include <QFont>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {

// The module nodes under nodes in the tree's order, each with its key path.
void CollectModules(const QList<TTreeNode>& nodes, QStringList& path,
                    QList<std::pair<const TTreeNode*, QStringList>>& modules) {
    // path is one buffer for the whole walk: a key goes on before its node is visited and comes
    // off afterwards, so each stored copy runs from the top node to the module. Children of a
    // module node are not visited. The stored pointers point into nodes.
    for (const TTreeNode& node : nodes) {
        path.append(node.Key);
        if (node.Kind == TNodeKind::Module)
            modules.append({&node, path});
        else
            CollectModules(node.Children, path, modules);
        path.removeLast();
    }
}

} // namespace

// cacheKey compares icons by their shared data, not their pixels: copies of one icon match, the
// same picture built twice does not. Path and Order are no part of the look, so a change in them
// alone sends no dataChanged.
bool TModuleTableModel::TRow::SameLook(const TRow& other) const {
    return Cells == other.Cells && Icon.cacheKey() == other.Icon.cacheKey() &&
           ToolTip == other.ToolTip && Lost == other.Lost;
}

TModuleTableModel::TModuleTableModel(QObject* parent) : QAbstractTableModel(parent) {}

// {C, M} and {C, G, M} both give C, the separator, M, so a module that changes groups keeps its
// row.
QString TModuleTableModel::KeyOf(const QStringList& path) {
    // Where a module hangs under its connection (in or out of "Unrecognized
    // devices") is no part of which row it is.
    return path.isEmpty() ? QString() : path.first() + QChar(0x1F) + path.last();
}

TModuleTableModel::TRow TModuleTableModel::RowOf(const TTreeNode& module, const QStringList& path) {
    TRow row;
    row.Key = KeyOf(path);
    row.Path = path;
    row.Cells = module.Cells;
    row.Order = AddressOrderOf(module.Record);
    row.Icon = ModuleIcon(module);
    row.ToolTip = ModuleToolTip(module);
    row.Lost = module.Change == DeviceChange::Lost || module.Since == SinceChange::Missing;
    return row;
}

void TModuleTableModel::Apply(const QList<TTreeNode>& nodes) {
    QList<std::pair<const TTreeNode*, QStringList>> modules;
    QStringList path;
    CollectModules(nodes, path, modules);
    // Keys are unique in a presentation; a repeat still gets a row of its own.
    QStringList keys;
    keys.reserve(modules.size());
    QHash<QString, int> seen;
    for (const auto& [module, at] : modules) {
        const QString key = KeyOf(at);
        // An unseen key starts at 0: the first K stays K, the next ones become K##1 and K##2.
        const int repeat = seen[key]++;
        keys.append(repeat == 0 ? key : key + u"##"_s + QString::number(repeat));
    }
    const QSet<QString> wanted(keys.cbegin(), keys.cend());

    // What goes goes first, a run of rows at a time, from the bottom up.
    for (int row = static_cast<int>(FRows.size()) - 1; row >= 0;) {
        if (wanted.contains(FRows[static_cast<std::size_t>(row)].Key)) {
            --row;
            continue;
        }
        // With rows A B C D and only A and D wanted, the walk passes D, runs over C and B, and
        // removes rows 1 to 2. Going upwards, a removal does not shift the rows still to be
        // tested.
        const int last = row;
        while (row >= 0 && !wanted.contains(FRows[static_cast<std::size_t>(row)].Key))
            --row;
        beginRemoveRows({}, row + 1, last);
        FRows.erase(FRows.begin() + row + 1, FRows.begin() + last + 1);
        endRemoveRows();
    }

    QSet<QString> present;
    for (const TRow& row : FRows)
        present.insert(row.Key);
    // Changed rows are told in runs: a view or proxy takes one signal per run.
    int changedFirst = -1;
    int changedLast = -1;
    const auto flush = [&] {
        if (changedFirst >= 0)
            EmitChanged(changedFirst, changedLast);
        changedFirst = changedLast = -1;
    };
    // At the start of each step rows 0 to i - 1 already match keys 0 to i - 1. Each branch has to
    // leave row i matching keys[i], as the search for a moved row relies on it.
    for (int i = 0; i < modules.size(); ++i) {
        const QString& key = keys[i];
        if (!present.contains(key)) {
            flush();
            // New rows in a row go in at once.
            int end = i + 1;
            while (end < modules.size() && !present.contains(keys[end]))
                ++end;
            beginInsertRows({}, i, end - 1);
            std::vector<TRow> rows;
            rows.reserve(static_cast<std::size_t>(end - i));
            for (int k = i; k < end; ++k) {
                rows.push_back(RowOf(*modules[k].first, modules[k].second));
                // RowOf sets the bare key; without this a repeat would lose its suffix and the
                // next Apply could not match it.
                rows.back().Key = keys[k];
            }
            FRows.insert(FRows.begin() + i, std::make_move_iterator(rows.begin()),
                         std::make_move_iterator(rows.end()));
            endInsertRows();
            i = end - 1;
            continue;
        }
        if (FRows[static_cast<std::size_t>(i)].Key != key) {
            flush();
            // Every row before i is in its place, so the row is further down.
            int found = i + 1;
            // The loop needs no bound: a key in present has a row, and that row is not among those
            // already placed.
            while (FRows[static_cast<std::size_t>(found)].Key != key)
                ++found;
            // Going from A B C to C A B takes one move, row 2 to row 0; A and B are then in place.
            // Announced as a move, the row keeps its selection in the views.
            beginMoveRows({}, found, found, {}, i);
            TRow moved = std::move(FRows[static_cast<std::size_t>(found)]);
            FRows.erase(FRows.begin() + found);
            FRows.insert(FRows.begin() + i, std::move(moved));
            endMoveRows();
        }
        TRow fresh = RowOf(*modules[i].first, modules[i].second);
        fresh.Key = key;
        TRow& row = FRows[static_cast<std::size_t>(i)];
        const bool changed = !row.SameLook(fresh);
        // Replaced even when it looks the same, so that Path and Order stay current.
        row = std::move(fresh);
        if (changed) {
            // With rows 2, 3 and 5 changed, 3 extends the run begun at 2. At 5 changedLast is 3,
            // not 4, so 2 to 3 is sent and a new run starts, which the last flush sends.
            if (changedFirst < 0)
                changedFirst = i;
            else if (changedLast != i - 1)
                flush(), changedFirst = i;
            changedLast = i;
        }
    }
    flush();
}

void TModuleTableModel::EmitChanged(int first, int last) {
    Q_EMIT dataChanged(index(first, 0), index(last, ModuleColumnCount - 1));
}

void TModuleTableModel::Retext() {
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, ModuleColumnCount - 1);
}

// Searches by the bare key, so among repeats it finds the row without a suffix. An empty path
// gives an empty key, which matches no row, as row keys contain the separator.
QModelIndex TModuleTableModel::IndexOfKeyPath(const QStringList& path) const {
    const QString key = KeyOf(path);
    for (std::size_t row = 0; row < FRows.size(); ++row) {
        if (FRows[row].Key == key)
            return index(static_cast<int>(row), 0);
    }
    return {};
}

const QStringList& TModuleTableModel::CellsAt(int row) const {
    // Gives the returned reference something to refer to when row is out of range. A reference to
    // a real row's cells must not be kept across Apply.
    static const QStringList none;
    return row >= 0 && row < rowCount() ? FRows[static_cast<std::size_t>(row)].Cells : none;
}

const TAddressOrder& TModuleTableModel::AddressOrderAt(int row) const {
    static const TAddressOrder none;
    return row >= 0 && row < rowCount() ? FRows[static_cast<std::size_t>(row)].Order : none;
}

int TModuleTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int TModuleTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ModuleColumnCount;
}

Qt::ItemFlags TModuleTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

QVariant TModuleTableModel::data(const QModelIndex& index, int role) const {
    // Also rejects indexes of another model and rows out of range, so the lookup below stays in
    // bounds.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const TRow& row = FRows[static_cast<std::size_t>(index.row())];
    const bool first = index.column() == static_cast<int>(TModuleColumn::IP);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return row.Cells.value(index.column());
    case Qt::DecorationRole:
        return first ? QVariant(row.Icon) : QVariant();
    case Qt::ToolTipRole:
        return first && !row.ToolTip.isEmpty() ? QVariant(row.ToolTip) : QVariant();
    case Qt::FontRole: {
        if (!row.Lost)
            return {};
        // Resolved against the view's font: only the slant is the row's.
        QFont font;
        font.setItalic(true);
        return font;
    }
    case Qt::ForegroundRole:
        return row.Lost ? QVariant(QBrush(LostModuleColor())) : QVariant();
    case KeyRole:
        return row.Key;
    case KeyPathRole:
        return row.Path;
    default:
        return {};
    }
}

QVariant TModuleTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= ModuleColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return ModuleColumnHeader(static_cast<TModuleColumn>(section));
    return {};
}

TModuleTableSort::TModuleTableSort(QObject* parent) : QSortFilterProxyModel(parent) {
    FCollator.setNumericMode(true);
}

const TModuleTableModel* TModuleTableSort::Table() const {
    return qobject_cast<const TModuleTableModel*>(sourceModel());
}

void TModuleTableSort::SetFilter(const TModuleFilter& filter) {
    if (filter.Text() == FFilter.Text())
        return;
    FFilter = filter;
    // The filter has no say in the order, so the rows are filtered again without a new sort.
    invalidateRowsFilter();
}

void TModuleTableSort::SetLocale(const QLocale& locale) {
    if (FCollator.locale() == locale)
        return;
    FCollator.setLocale(locale);
    FCollator.setNumericMode(true);
    invalidate();
}

bool TModuleTableSort::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    const TModuleTableModel* table = Table();
    return FFilter.IsEmpty() || !table || FFilter.Matches(table->CellsAt(sourceRow));
}

bool TModuleTableSort::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    const TModuleTableModel* table = Table();
    if (!table)
        return QSortFilterProxyModel::lessThan(left, right);
    const int column = left.column();
    const TAddressOrder& leftOrder = table->AddressOrderAt(left.row());
    const TAddressOrder& rightOrder = table->AddressOrderAt(right.row());
    if (column != static_cast<int>(TModuleColumn::IP)) {
        const QString leftText = table->CellsAt(left.row()).value(column);
        const QString rightText = table->CellsAt(right.row()).value(column);
        // As text, a MAC byte 10 comes before 9A; the numeric collator would compare 9 with 10 and
        // turn them round.
        const int order = column == static_cast<int>(TModuleColumn::MAC)
                              ? leftText.compare(rightText, Qt::CaseInsensitive)
                              : FCollator.compare(leftText, rightText);
        if (order != 0)
            return order < 0;
    }
    // By address as numbers, then by MAC: the tree's order, also for ties.
    return leftOrder < rightOrder;
}
