// Where a window goes on the screen: its designed position, moved only as far as it
// takes to keep the frame within the screen's work area.
#include "ui/screen_placement.h"
#include <QTest>

#include "tests/ui/window_test_support.h"

// Checks placeWithin against a table of designed positions, frame sizes and work areas. Each row
// gives the expected top-left corner, and the two axes are worked out independently.
class ScreenPlacementTest : public QObject {
    Q_OBJECT

  private slots:
    void placementKeepsTheDesignedPositionWhereTheFrameFits_data() {
        QTest::addColumn<QPoint>("designed");
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QPoint>("placed");
        const QPoint main(360, 225);
        QTest::newRow("fits") << main << QSize(647, 478) << QRect(0, 0, 1280, 1024) << main;
        // 360 + 920 = 1280 and 225 + 799 = 1024: a frame that just touches the far edges still
        // fits and must not move by a pixel.
        QTest::newRow("fits exactly") << main << QSize(920, 799) << QRect(0, 0, 1280, 1024) << main;
        // Both axes move back: 853 - 647 = 206 and 683 - 471 = 212.
        QTest::newRow("1.5x, past right and bottom")
            << main << QSize(647, 471) << QRect(0, 0, 853, 683) << QPoint(206, 212);
        QTest::newRow("past the right edge only")
            << QPoint(566, 394) << QSize(233, 127) << QRect(0, 0, 700, 1024) << QPoint(467, 394);
        // Aligning the right edges would give 1280 - 1300 = -20, so the left edge wins with 0; the
        // height still fits, at 1024 - 950 = 74.
        QTest::newRow("larger than the area: top-left corner in it")
            << main << QSize(1300, 950) << QRect(0, 0, 1280, 1024) << QPoint(0, 74);
        QTest::newRow("panel along the top")
            << QPoint(360, 10) << QSize(647, 478) << QRect(0, 32, 1280, 992) << QPoint(360, 32);
        QTest::newRow("screen right of the origin")
            << main << QSize(647, 478) << QRect(1280, 0, 1024, 768) << QPoint(1280, 225);
    }

    void placementKeepsTheDesignedPositionWhereTheFrameFits() {
        QFETCH(QPoint, designed);
        QFETCH(QSize, frame);
        QFETCH(QRect, area);
        QFETCH(QPoint, placed);
        QCOMPARE(placeWithin(designed, frame, area), placed);
    }
};

int main(int argc, char** argv) {
    return windowtest::runWindowTest<ScreenPlacementTest>(argc, argv);
}

#include "screen_placement_test.moc"
