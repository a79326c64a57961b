// The main window's icon bar: its pictures, their hover and keys.

#include "main_window.h"

#include "about_window.h"
#include "artwork.h"
#include "catalogue.h"
#include "device_tree.h"
#include "device_tree_model.h"
#include "device_tree_view.h"
#include "file_version.h"
#include "icon_image.h"
#include "input_dialogs.h"
#include "message_boxes.h"
#include "network_settings_dialog.h"
#include "outcome_texts.h"
#include "property_view.h"
#include "reports.h"
#include "shell_open.h"
#include "texts.h"
#include "user_rights.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMetaObject>
#include <QSaveFile>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QSysInfo>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Window geometry.
constexpr int ClientWidth = 734;
constexpr int IconBarHeight = 37;

// The icon bar: a stretched background and icons, some anchored to the right edge.
class TIconBar : public QWidget {
public:
    explicit TIconBar(QWidget* parent) : QWidget(parent) {
        setObjectName(u"Panel3"_s);
        setFixedHeight(IconBarHeight);
        FBackground = new QLabel(this);
        FBackground->setObjectName(u"Image1"_s);
        FBackground->setScaledContents(true);
        FBackground->setPixmap(
            RenderArtwork(Artwork::IconBarBackground, QSize(ClientWidth, IconBarHeight), 2.0));
        FBackground->lower();
    }

    // Places an icon at its left position in the designed width; anchored icons
    // keep their distance to the right edge when the window is resized.
    void Place(QWidget* icon, int left, bool anchoredRight) {
        FIcons.append({icon, left, anchoredRight});
        Layout();
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        Layout();
    }

private:
    void Layout() {
        FBackground->setGeometry(rect());
        for (const TPlacement& placement : FIcons) {
            const int left =
                placement.AnchoredRight ? width() - (ClientWidth - placement.Left) : placement.Left;
            placement.Icon->move(left, 0);
        }
    }

    struct TPlacement {
        QWidget* Icon;
        int Left;
        bool AnchoredRight;
    };
    QLabel* FBackground;
    QList<TPlacement> FIcons;
};

// Hover of an icon pair: the idle picture gives way to its highlight under the
// mouse, and comes back when the mouse leaves.
void ShowHighlight(QWidget* idle, QWidget* highlight) {
    idle->hide();
    highlight->show();
}

void ShowIdle(QWidget* idle, QWidget* highlight) {
    idle->show();
    highlight->hide();
}
} // namespace

QWidget* TfMain::CreateIconBar(QWidget* parent) {
    auto* bar = new TIconBar(parent);
    const QSize iconSize(36, IconBarHeight);
    const QSize flagSize(24, IconBarHeight);

    auto pair = [&](const QString& idleName, const QString& idleArt, const QString& highName,
                    const QString& highArt, QSize size, int left, bool anchoredRight,
                    TIconImage*& idle, TIconImage*& highlight) {
        idle = new TIconImage(idleName, idleArt, size, bar);
        highlight = new TIconImage(highName, highArt, size, bar);
        highlight->hide();
        bar->Place(idle, left, anchoredRight);
        bar->Place(highlight, left, anchoredRight);
        TIconImage* i = idle;
        TIconImage* h = highlight;
        // The idle picture is the one in the Tab order; its keys run the
        // highlight's command.
        idle->setFocusPolicy(Qt::TabFocus);
        idle->OnKeyClick = [h] {
            if (h->OnClick)
                h->OnClick();
        };
        idle->OnMouseEnter = [i, h] { ShowHighlight(i, h); };
        highlight->OnMouseLeave = [i, h] { ShowIdle(i, h); };
    };

    pair(u"imFindGr"_s, Artwork::Find, u"imFind"_s, Artwork::FindHover, iconSize, 8, false,
         imFindGr, imFind);
    pair(u"imSettingsGr"_s, Artwork::Settings, u"imSettings"_s, Artwork::SettingsHover, iconSize,
         50, false, imSettingsGr, imSettings);
    pair(u"imInfoGr"_s, Artwork::Info, u"imInfo"_s, Artwork::InfoHover, iconSize, 641, true,
         imInfoGr, imInfo);
    pair(u"imPL1"_s, Artwork::FlagPL, u"imPL2"_s, Artwork::FlagPLHover, flagSize, 683, true, imPL1,
         imPL2);
    pair(u"imGB1"_s, Artwork::FlagGB, u"imGB2"_s, Artwork::FlagGBHover, flagSize, 706, true, imGB1,
         imGB2);

    // The Find pair's hover is detached during a search: named handlers.
    AttachFindHover();

    imFind->OnClick = [this] { imFindClick(); };
    imSettings->OnClick = [this] { acConfigExecute(); };
    imInfo->OnClick = [this] { acAboutExecute(); };
    imPL2->OnClick = [this] { acPLExecute(); };
    imGB2->OnClick = [this] { acENExecute(); };

    imHourglass = new TIconImage(u"imHourglass"_s, Artwork::Hourglass, iconSize, bar);
    imHourglass->setCursor(Qt::WaitCursor);
    imHourglass->hide();
    bar->Place(imHourglass, 8, false);
    return bar;
}

void TfMain::imFindClick() {
    if (acFind->isEnabled())
        acFindExecute();
}

// The tree and the property list keep what they show, as copies: only the
// records behind the nodes go, before the run empties its lists.
void TfMain::AttachFindHover() {
    imFind->OnMouseLeave = [this] { imFindMouseLeave(); };
    imFindGr->OnMouseEnter = [this] { imFindGrMouseEnter(); };
}

void TfMain::imFindGrMouseEnter() {
    ShowHighlight(imFindGr, imFind);
}

void TfMain::imFindMouseLeave() {
    ShowIdle(imFindGr, imFind);
}
