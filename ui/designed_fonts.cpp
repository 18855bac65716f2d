#include "designed_fonts.h"

#include <QFont>
#include <QLineEdit>
#include <QStringList>

void substituteDesignedFonts() {
    // DejaVu Sans Condensed puts the column heads of the main window within a few
    // pixels of their designed places; the CJK glyphs come from WenQuanYi Micro Hei, and
    // the control pictures in which the pane shows control characters (neither face has
    // them) from FreeSans, which the package depends on.
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               QStringList{QStringLiteral("DejaVu Sans Condensed"),
                                           QStringLiteral("WenQuanYi Micro Hei"),
                                           QStringLiteral("FreeSans")});
    // The About window's product line is only just wide enough for Micro Hei's narrower
    // Latin letters.
    QFont::insertSubstitutions(QStringLiteral("Tahoma"),
                               QStringList{QStringLiteral("WenQuanYi Micro Hei")});
}

void useNarrowFaceInEditBoxes(QWidget& window) {
    for (QLineEdit* box : window.findChildren<QLineEdit*>()) {
        QFont font = box->font();
        font.setFamilies(
            {QStringLiteral("Nimbus Sans Narrow"), QStringLiteral("Liberation Sans Narrow"),
             QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("WenQuanYi Micro Hei")});
        box->setFont(font);
    }
}
