#include "about_window.h"

#include "artwork.h"

#include <QColor>
#include <QDesktopServices>
#include <QEvent>
#include <QFont>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QRect>
#include <QScreen>
#include <QUrl>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace {

// The maker's web address, fixed in the window: shown without the scheme,
// opened with it.
const QString WebAddressShown = u"www.qel-technology.example"_s;
const QString WebAddressOpened = u"http://www.qel-technology.example"_s;

const QString AboutCaption = u"Informacje o producencie"_s;

struct TLabelLook {
    QString Family;
    int PixelSize; // character height
    bool Bold;
    bool Underline;
    QColor Colour;
};

// A control at a fixed place and size that never takes the keyboard focus,
// so every key reaches the window; its content is centred.
QLabel* PlaceControl(QWidget* parent, const QString& name, const QRect& geometry) {
    auto* control = new QLabel(parent);
    control->setObjectName(name);
    control->setGeometry(geometry);
    control->setAlignment(Qt::AlignCenter);
    control->setFocusPolicy(Qt::NoFocus);
    return control;
}

// A transparent label. Device data may one day reach these texts, so they are
// plain text whatever they contain.
QLabel* MakeLabel(QWidget* parent, const QString& name, const QRect& geometry,
                  const TLabelLook& look) {
    QLabel* label = PlaceControl(parent, name, geometry);
    label->setTextFormat(Qt::PlainText);
    label->setAutoFillBackground(false);
    QFont font(look.Family);
    font.setPixelSize(look.PixelSize);
    font.setBold(look.Bold);
    font.setUnderline(look.Underline);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, look.Colour);
    label->setPalette(palette);
    return label;
}

// A picture drawn from the artwork at the screen's pixel density.
QLabel* MakePicture(QWidget* parent, const QString& name, const QRect& geometry,
                    const QString& artwork) {
    QLabel* picture = PlaceControl(parent, name, geometry);
    picture->setPixmap(RenderArtwork(artwork, geometry.size(), picture->devicePixelRatioF()));
    return picture;
}

} // namespace

TFAbout::TFAbout(QWidget* owner, const QString& tagline, const QString& title,
                 const QString& versionText, const QString& rightsText,
                 const QString& additionalInfo)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(u"FAbout"_s);
    setWindowTitle(AboutCaption);
    setModal(true);
    const QString tahoma = u"Tahoma"_s;
    QFont windowFont(tahoma);
    windowFont.setPixelSize(11);
    setFont(windowFont);

    const QColor white(Qt::white);
    const QColor maroon(0x80, 0x00, 0x00);
    // A light blue: the backdrop is dark.
    const QColor blue(0x4D, 0xA6, 0xFF);

    imgBkg = MakePicture(this, u"imgBkg"_s, QRect(0, 0, 495, 272), Artwork::AboutBackground);
    imgLogo = MakePicture(this, u"imgLogo"_s, QRect(208, 120, 79, 79), Artwork::AboutLogo);
    lbAppVersion = MakeLabel(this, u"lbAppVersion"_s, QRect(197, 220, 100, 21),
                             {tahoma, 16, false, false, white});
    lbAllRights =
        MakeLabel(this, u"lbAllRights"_s, QRect(5, 240, 485, 13), {tahoma, 11, true, false, white});
    lbAdditionalInfo = MakeLabel(this, u"lbAdditionalInfo"_s, QRect(8, 254, 480, 13),
                                 {tahoma, 11, true, false, maroon});
    Image = MakePicture(this, u"Image"_s, QRect(385, 238, 100, 28), Artwork::AboutClose);
    Image->setCursor(Qt::PointingHandCursor);
    lbPolishManufacturer = MakeLabel(this, u"lbPolishManufacturer"_s, QRect(5, 93, 485, 20),
                                     {u"Verdana"_s, 16, false, false, white});
    lbWWW = MakeLabel(this, u"lbWWW"_s, QRect(8, 254, 137, 13), {tahoma, 11, true, true, blue});
    lbWWW->setCursor(Qt::PointingHandCursor);
    lnAppNAme =
        MakeLabel(this, u"lnAppNAme"_s, QRect(97, 200, 300, 21), {tahoma, 16, false, false, white});

    setFixedSize(imgBkg->size());

    lbPolishManufacturer->setText(tagline);
    lnAppNAme->setText(title);
    lbAppVersion->setText(versionText);
    lbAllRights->setText(rightsText);
    lbAdditionalInfo->setText(additionalInfo);
    lbWWW->setText(WebAddressShown);
    // Our address is longer than the field laid out for it; a clipped address
    // reads as a broken one, so the field grows to the right (towards the
    // empty information line, short of the close picture) to hold it.
    lbWWW->resize(qMax(lbWWW->width(), lbWWW->sizeHint().width()), lbWWW->height());

    // The window sees every key before any control and every press on a
    // control before the control does.
    installEventFilter(this);
    for (QLabel* control : {imgBkg, imgLogo, lbAppVersion, lbAllRights, lbAdditionalInfo, Image,
                            lbPolishManufacturer, lbWWW, lnAppNAme})
        control->installEventFilter(this);

    QScreen* screen = owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
    if (screen != nullptr)
        move(screen->geometry().center() - rect().center());
}

bool TFAbout::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Accepting keeps every key from becoming a shortcut, so it arrives
        // here as a key press.
        event->accept();
        return true;
    case QEvent::KeyPress:
        FormKeyDown(static_cast<QKeyEvent*>(event)->key());
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        if (watched == this)
            return false;
        if (watched == Image || watched == lbWWW) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            FClickPressed =
                event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton
                    ? watched
                    : nullptr;
            return true;
        }
        imgBkgMouseDown();
        return true;
    }
    case QEvent::MouseButtonRelease: {
        if (watched != Image && watched != lbWWW)
            return false;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const bool click =
            FClickPressed == watched && mouse->button() == Qt::LeftButton &&
            static_cast<QWidget*>(watched)->rect().contains(mouse->position().toPoint());
        FClickPressed = nullptr;
        if (click && watched == Image)
            ImageClick();
        else if (click)
            lbWWWClick();
        return true;
    }
    default:
        return QDialog::eventFilter(watched, event);
    }
}

void TFAbout::imgBkgMouseDown() {
    if (QWindow* window = windowHandle())
        window->startSystemMove();
}

void TFAbout::ImageClick() {
    close();
}

void TFAbout::FormKeyDown(int key) {
    switch (key) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        close();
        break;
    default:
        break;
    }
}

void TFAbout::lbWWWClick() {
    // Whether a browser starts is the desktop's business; the window stays open
    // either way and nothing is reported.
    QDesktopServices::openUrl(QUrl(WebAddressOpened));
}
