#pragma once

#include "device_tree.h"

#include <QList>
#include <QString>
#include <QTreeWidget>

#include <array>

// The property list of the selected node: its rows under the headers of their
// groups, label and value, plain text; a value the list cuts shows whole as
// its tooltip, and the current row is the one selected. Showing the rows of the node already
// shown keeps the list where the user scrolled it. A double click or Enter on
// the "Note" row asks for the note (NoteRowActivated), on a row marked as
// leading to the network settings for those (SettingsRowActivated).
//
// Contract: GUI thread only.
class TPropertyView : public QTreeWidget {
    Q_OBJECT
public:
    explicit TPropertyView(QWidget* parent = nullptr);

    struct TShowing {
        QString NodeKey;                                   // which node the rows are of
        std::array<QString, PropertyGroup::Count> Headers; // per PropertyGroup, as shown
        QString NoteTip;                                   // the "Note" row's tooltip
        QString SettingsLabel; // the row's label that leads to the settings...
        QString SettingsTip;   // ...and its tooltip; empty: none does
    };
    void Show(const QList<TPropertyRow>& rows, const TShowing& showing);
    void Clear();

    // Which node the rows are of (TShowing::NodeKey); empty when none.
    const QString& NodeKey() const { return FNodeKey; }
    // The selected row's value, or a group header's text; empty when none.
    QString CurrentText() const;
    // The selected row as it reads, "label: value", or a group header's text.
    QString CurrentRowText() const;

Q_SIGNALS:
    void NoteRowActivated();
    void SettingsRowActivated();

protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;

private:
    void OnRowActivated(QTreeWidgetItem* row);
    QString FNodeKey;
};
