// The result pane draws every sign in which a line shows a control character (the
// control pictures, and the sign for the characters that have none) with a real glyph
// of some installed face, not the empty box of a face that lacks it.
#include <QGlyphRun>
#include <QPainterPath>
#include <QRawFont>
#include <QTest>
#include <QTextLayout>

#include "tests/ui/window_test_support.h"

class PaneFontTest : public windowtest::WindowsFixture {
    Q_OBJECT

  private slots:
    void controlPicturesHaveGlyphs() {
        // C0's pictures, DEL's, the line separator's and the one for C1 controls.
        QString signs;
        for (char32_t code = 0x2400; code <= 0x241f; ++code)
            signs += QChar(code);
        signs += QChar(0x2421);
        signs += QChar(0x2424);
        signs += QChar(0x2426);
        // Laid out as the pane lays out its lines: in its font, its fallback included.
        QTextLayout layout(signs, FUi->Memo1->font());
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        qsizetype glyphs = 0;
        for (const QGlyphRun& run : layout.glyphRuns()) {
            const QList<quint32> indexes = run.glyphIndexes();
            glyphs += indexes.size();
            // Glyph 0 is a face's "missing glyph", the empty box.
            for (quint32 index : indexes)
                QVERIFY2(index != 0, qPrintable("a box in " + run.rawFont().familyName()));
            QVERIFY2(!run.rawFont().pathForGlyph(indexes.first()).isEmpty(),
                     qPrintable("an empty glyph in " + run.rawFont().familyName()));
        }
        QCOMPARE(glyphs, signs.size());
    }
};

int main(int argc, char** argv) {
    return windowtest::runWindowTest<PaneFontTest>(argc, argv);
}

#include "pane_font_test.moc"
