// Text from outside that a line shows: a result line shows one visit each, and a
// logged value may hold any bytes, written by whoever sits on the LAN; a diagnostic
// shows what the server (or whoever answers in its place) wrote. Neither may start a
// line of its own or reach a terminal (or the pane) as a control.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Signs for what a value may not carry into a line. C0 controls show as the Unicode
// control pictures (U+2400 plus the code: ␊ for LF, ␍ for CR, ␛ for ESC), DEL as ␡
// (U+2421). Unicode has no pictures for the C1 controls (U+0080 to U+009F, and a byte
// 0x80 to 0x9F that is not part of a UTF-8 character, which a terminal not in UTF-8
// mode reads as one): each shows as ␦ (U+2426). The line separator U+2028 shows as ␤
// (U+2424, the symbol for newline), the paragraph separator U+2029 as ¶ (U+00B6).
// A format character that shows nothing yet changes what the line shows (a bidi
// override or isolate, a zero width character, a tag character, U+FEFF, the soft
// hyphen, ...) shows as its code: <U+202E>.
inline constexpr std::string_view C1ControlSign = "\u2426";
inline constexpr std::string_view LineSeparatorSign = "\u2424";
inline constexpr std::string_view ParagraphSeparatorSign = "\u00b6";

// What becomes of a byte that is no part of a UTF-8 character, short of the C1 range.
enum class NotUtf8 {
    // Kept as it is: a logged value in a legacy encoding stays as the log holds it.
    kept,
    // Shown as \xNN, so that a diagnostic shows which bytes it held.
    shownAsHex,
};

// Appends value to line with every such character replaced by its sign; everything else
// is kept as it is, bytes that are not UTF-8 among it unless notUtf8 says otherwise.
void appendVisibleValue(std::string& line, std::string_view value, NotUtf8 notUtf8 = NotUtf8::kept);

// The text as one line of a diagnostic: controls as their signs, bytes that are not UTF-8
// as \xNN.
std::string visibleDiagnostic(std::string_view text);

} // namespace platform
