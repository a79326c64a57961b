#pragma once

#include <QLabel>
#include <QString>

#include <functional>

// One picture of the icon bar. Its handlers are plain members, so the window can
// detach and attach them while a search runs (an empty handler does nothing).
class TIconImage : public QLabel {
    Q_OBJECT
public:
    TIconImage(const QString& name, const QString& artwork, const QSize& size, QWidget* parent);

    std::function<void()> OnClick;
    std::function<void()> OnMouseEnter;
    std::function<void()> OnMouseLeave;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Render();

    QString FArtwork;
    bool FPressed = false;
};
