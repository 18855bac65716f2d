#include "text.h"

#include <cwchar>
#include <cwctype>
#include <optional>

#ifdef _WIN32
#include <windows.h>
#else
#include <locale.h>
#endif

namespace platform {

std::string trimText(std::string_view text) {
    auto isTrimmed = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    while (!text.empty() && isTrimmed(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isTrimmed(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}

#ifdef _WIN32

bool sameTextIgnoringCase(std::string_view a, std::string_view b) {
    return CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.data(),
                          static_cast<int>(a.size()), b.data(),
                          static_cast<int>(b.size())) == CSTR_EQUAL;
}

#else

namespace {

struct UserLocale {
    locale_t locale = nullptr;

    UserLocale() {
        locale = newlocale(LC_CTYPE_MASK, "", nullptr);
        if (!locale) locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    }
    ~UserLocale() {
        if (locale) freelocale(locale);
    }
};

const UserLocale& userLocale() {
    static const UserLocale instance;
    return instance;
}

bool isAscii(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 128) return false;
    return true;
}

char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

bool sameAsciiIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    return true;
}

// Decodes the whole text under the locale; nothing when a byte sequence is not valid there.
std::optional<std::wstring> decode(std::string_view text, locale_t locale) {
    std::wstring out;
    std::mbstate_t state{};
    locale_t previous = uselocale(locale);
    std::size_t i = 0;
    bool ok = true;
    while (i < text.size()) {
        wchar_t wc = 0;
        std::size_t n = std::mbrtowc(&wc, text.data() + i, text.size() - i, &state);
        if (n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2)) {
            ok = false;
            break;
        }
        if (n == 0) n = 1; // an embedded zero byte decodes as L'\0'
        out.push_back(wc);
        i += n;
    }
    uselocale(previous);
    if (!ok) return std::nullopt;
    return out;
}

// ASCII letters fold plainly in every locale, as CompareStringA does on Windows: a
// Turkish locale would fold 'I' to a dotless i and miss the column "TIME". Letters beyond
// ASCII fold as the user's locale says.
wint_t folded(wchar_t c, locale_t locale) {
    if (c >= 0 && c < 128) return static_cast<wint_t>(asciiLower(static_cast<char>(c)));
    return towlower_l(static_cast<wint_t>(c), locale);
}

} // namespace

bool sameTextIgnoringCase(std::string_view a, std::string_view b) {
    const UserLocale& user = userLocale();
    // Column names nearly always are ASCII: compared without decoding.
    if (!user.locale || (isAscii(a) && isAscii(b))) return sameAsciiIgnoringCase(a, b);
    auto wa = decode(a, user.locale);
    auto wb = decode(b, user.locale);
    // Bytes that the locale cannot read are compared as they are, ASCII letters folded.
    if (!wa || !wb) return sameAsciiIgnoringCase(a, b);
    if (wa->size() != wb->size()) return false;
    for (std::size_t i = 0; i < wa->size(); ++i)
        if (folded((*wa)[i], user.locale) != folded((*wb)[i], user.locale)) return false;
    return true;
}

#endif

std::ptrdiff_t utf8Character(std::string_view text, char32_t* codePoint) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        if (codePoint != nullptr) *codePoint = lead;
        return 1;
    }
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xbf; // the range of the second byte
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        if (lead == 0xe0) low = 0xa0;
        if (lead == 0xed) high = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        if (lead == 0xf0) low = 0x90;
        if (lead == 0xf4) high = 0x8f;
    } else {
        return -1;
    }
    char32_t code = lead & (0x7f >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const bool fits = i < text.size() &&
                          (i == 1 ? byte(i) >= low && byte(i) <= high : (byte(i) & 0xc0) == 0x80);
        if (!fits) return -static_cast<std::ptrdiff_t>(i);
        code = code << 6 | (byte(i) & 0x3f);
    }
    if (codePoint != nullptr) *codePoint = code;
    return static_cast<std::ptrdiff_t>(length);
}

bool appendValidUtf8(std::string& out, std::string_view text, std::size_t limit) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++characters) {
        if (characters == limit) return true;
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            out += text[i++];
            continue;
        }
        const std::ptrdiff_t length = utf8Character(text.substr(i));
        if (length > 0) {
            out.append(text, i, static_cast<std::size_t>(length));
            i += static_cast<std::size_t>(length);
        } else {
            out += "\xEF\xBF\xBD";
            i += static_cast<std::size_t>(-length);
        }
    }
    return false;
}

} // namespace platform
