#pragma once

#include <QLabel>
#include <QString>

#include <functional>

// One picture of the icon bar. Its handlers are plain members, so the window can
// detach and attach them while a search runs (an empty handler does nothing).
// At the keyboard (Tab, then Space or Enter) it runs OnKeyClick, else OnClick,
// and carries a focus frame while it has the focus.
class TIconImage : public QLabel {
    Q_OBJECT
public:
    TIconImage(const QString& name, const QString& artwork, const QSize& size, QWidget* parent);

    std::function<void()> OnClick;
    std::function<void()> OnMouseEnter;
    std::function<void()> OnMouseLeave;
    std::function<void()> OnKeyClick;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void Render();

    QString FArtwork;
    bool FPressed = false;
};
