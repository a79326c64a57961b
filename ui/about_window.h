#pragma once

#include <QDialog>
#include <QString>

class QLabel;

// The About window: the program's title and version, the maker's tagline, logo
// and web address on the maker's backdrop. Borderless and modal; dragged by any
// of its pictures and texts; closed by Escape, Enter, Space or a click on its
// close picture.
//
// Lifetime: built afresh for every showing (exec()) and destroyed by whoever
// built it once exec() returns; the window never deletes itself. The texts are
// copied at construction and always shown as plain text, never as markup.
// GUI thread only.
class TFAbout : public QDialog {
    Q_OBJECT
public:
    TFAbout(QWidget* owner, const QString& tagline, const QString& title,
            const QString& versionText, const QString& rightsText, const QString& additionalInfo);

protected:
    // The window's keyboard preview and the mouse handlers of its controls.
    bool eventFilter(QObject* watched, QEvent* event) override;

    // A press of any button on the backdrop, the logo or one of the texts other
    // than the web address: the window system moves the window with the mouse
    // until the button is released. Virtual so that a test can see the press
    // arrive on platforms that cannot move windows.
    virtual void imgBkgMouseDown();

private:
    void ImageClick();
    void FormKeyDown(int key);
    void lbWWWClick();

    // Bottom to top: each control lies above the ones built before it.
    QLabel* imgBkg = nullptr;
    QLabel* imgLogo = nullptr;
    QLabel* lbAppVersion = nullptr;
    QLabel* lbAllRights = nullptr;
    QLabel* lbAdditionalInfo = nullptr;
    QLabel* Image = nullptr;
    QLabel* lbPolishManufacturer = nullptr;
    QLabel* lbWWW = nullptr;
    QLabel* lnAppNAme = nullptr;

    // The control of the close picture or the web address on which the left
    // button went down; a release over the same control is a click.
    QObject* FClickPressed = nullptr;
};
