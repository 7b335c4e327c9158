/*
 * Checks that controls anchored in a resizable dialog follow its size and return to their starting
 * places, and that the flags decide the size grip and the size limits. TestDialog supplies a 240
 * by 160 dialog with a list and a button. Each test shows the dialog and runs the event loop
 * before it reads a geometry, since Qt delivers show and resize work as events.
 */
#include "platform/qt/Resize.h"
#include "platform/qt/testkit/TestApp.h"
#include "resources/DialogIds.h"

#include <QCoreApplication>
#include <QListWidget>
#include <QPushButton>
#include <QSizeGrip>

#include <gtest/gtest.h>

namespace {

using platform::CResize;
using platform::CResizeDialog;

// The children carry these numbers as their object names, in the same text form the grip is looked
// up by below.
constexpr int kList = 1001;
constexpr int kButton = 1002;

class TestDialog : public CResizeDialog {
public:
    explicit TestDialog(int flags = 0) : CResizeDialog(3000, nullptr, flags)
    {
        // The dialog is the Qt parent of both children and deletes them, so the raw pointers last
        // as long as the dialog.
        list = new QListWidget(this);
        list->setObjectName(QString::number(kList));
        list->setGeometry(10, 10, 200, 100);
        button = new QPushButton(QStringLiteral("OK"), this);
        button->setObjectName(QString::number(kButton));
        button->setGeometry(100, 120, 60, 24);
        resize(240, 160);
    }

    void ResizeTo(int w, int h)
    {
        resize(w, h);
        // Delivers pending events, so that geometries read afterwards belong to the new size.
        QCoreApplication::processEvents();
    }

    QListWidget* list;
    QPushButton* button;
};

TEST(Resize, AnchorsStretchAndMoveAndComeBackExactly)
{
    TestApp();
    TestDialog dlg;
    dlg.show();
    QCoreApplication::processEvents();
    dlg.AddControl(kList, 0, 0, 1, 1);
    // Each call adds half of the extra width to the left and right edges: at 340 the dialog is 100
    // wider, and two calls give 50 + 50 = 100.
    dlg.AddControl(kButton, 0.5f, 0, 0.5f, 0);
    dlg.AddControl(kButton, 0.5f, 0, 0.5f, 0); // twice: moves fully with the right edge
    const QRect list = dlg.list->geometry();
    const QRect button = dlg.button->geometry();

    dlg.ResizeTo(340, 210);
    EXPECT_EQ(dlg.list->geometry(), list.adjusted(0, 0, 100, 50));
    EXPECT_EQ(dlg.button->geometry(), button.translated(100, 0));

    // The width is now 33 above the start, so half of it is 16.5. Rounded positions carried from
    // step to step would miss the exact start on the way back.
    dlg.ResizeTo(273, 177); // odd steps leave fractions behind
    dlg.ResizeTo(240, 160);
    EXPECT_EQ(dlg.list->geometry(), list);
    EXPECT_EQ(dlg.button->geometry(), button);
}

TEST(Resize, GripStaysInTheCornerAndTheInitialSizeIsTheMinimum)
{
    TestApp();
    struct Case {
        int flags;
        bool grip;
        QSize minimum;
        int maxWidth;
    };
    const Case cases[] = {
        {0, true, {240, 160}, QWIDGETSIZE_MAX},
        {CResize::kNoGrip | CResize::kNoMinimumSize, false, {0, 0}, QWIDGETSIZE_MAX},
        {CResize::kMaxWidthIsInitial, true, {240, 160}, 240},
    };
    for (const auto& c : cases) {
        TestDialog dlg(c.flags);
        dlg.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(dlg.minimumSize(), c.minimum) << c.flags;
        EXPECT_EQ(dlg.maximumWidth(), c.maxWidth) << c.flags;
        auto* grip = dlg.findChild<QSizeGrip*>(QString::number(resources::IDC_SIZE_GRIP));
        // Stops the test on a mismatch, so the null check below only skips the case that expects
        // no grip.
        ASSERT_EQ(grip != nullptr, c.grip) << c.flags;
        if (!grip)
            continue;
        // Only the height grows, because the last case holds the width at 240.
        dlg.ResizeTo(240, 260);
        EXPECT_EQ(grip->geometry(), QRect(dlg.width() - 16, dlg.height() - 16, 16, 16));
    }
}

} // namespace
