#include "display_width.h"

#include <clocale>
#include <cwchar>
#include <locale.h>

#include "platform/text.h"

namespace platform {
namespace {

// wcwidth reads the widths of the thread's LC_CTYPE, which is "C" (no width for anything
// beyond ASCII) unless the program set a locale: the widths come from the C library's
// built-in UTF-8 locale, whatever the user's.
class Utf8Widths {
  public:
    Utf8Widths() : FLocale(newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr)) {}
    ~Utf8Widths() {
        if (FLocale != nullptr) freelocale(FLocale);
    }
    Utf8Widths(const Utf8Widths&) = delete;
    Utf8Widths& operator=(const Utf8Widths&) = delete;

    int width(char32_t codePoint) const {
        if (FLocale == nullptr) return 1;
        const locale_t previous = uselocale(FLocale);
        const int columns = wcwidth(static_cast<wchar_t>(codePoint));
        uselocale(previous);
        return columns;
    }

  private:
    locale_t FLocale;
};

// The columns of the character at the start of text, and its bytes.
std::size_t nextCharacter(std::string_view text, std::size_t& columns) {
    const auto byte = static_cast<unsigned char>(text[0]);
    if (byte >= 0x20 && byte < 0x7f) {
        columns = 1;
        return 1;
    }
    char32_t codePoint = 0;
    const std::ptrdiff_t length = utf8Character(text, &codePoint);
    if (length <= 0) {
        columns = 1;
        return 1;
    }
    static const Utf8Widths widths;
    const int width = widths.width(codePoint);
    // A control has no width of its own; the lines show it as a sign anyway.
    columns = width < 0 ? 1 : static_cast<std::size_t>(width);
    return static_cast<std::size_t>(length);
}

} // namespace

std::size_t displayWidth(std::string_view text) {
    std::size_t total = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t columns = 0;
        i += nextCharacter(text.substr(i), columns);
        total += columns;
    }
    return total;
}

std::size_t prefixOfWidth(std::string_view text, std::size_t columns) {
    std::size_t used = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t width = 0;
        const std::size_t length = nextCharacter(text.substr(i), width);
        if (used + width > columns) break;
        used += width;
        i += length;
    }
    return i;
}

} // namespace platform
