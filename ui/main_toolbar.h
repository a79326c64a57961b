#pragma once

#include <QToolBar>
#include <QToolButton>

class QAction;

// A button of the main toolbar: its action's picture and nothing else, the
// picture's Active mode under the mouse and while it has the focus (with a
// focus frame), its Disabled mode while the action is off.
class TToolBarButton : public QToolButton {
    Q_OBJECT
public:
    TToolBarButton(QAction* action, const QSize& size, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// The window's toolbar over the icon bar's background: Find and the module's
// page at the left, About and the two flags at the right. The buttons are in
// the Tab order and take Space and Enter.
//
// Contract: GUI thread only. The actions belong to the window.
class TMainToolBar : public QToolBar {
    Q_OBJECT
public:
    TMainToolBar(QWidget* parent, QAction* find, QAction* config, QAction* about, QAction* polish,
                 QAction* english);

    // A picture whose Normal mode is idle, Active the highlight, and Disabled
    // (when given) what shows while its action is off.
    static QIcon PairIcon(const QString& idle, const QString& highlight, const QSize& size,
                          const QString& disabled = {});

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TToolBarButton* AddButton(QAction* action, const QString& name, const QSize& size);
};
