// Converts text between the program's UTF-8 and a legacy encoding such as GBK, through
// the C library's iconv, for a connection whose character set is not UTF-8.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class CharsetConverter {
  public:
    // A converter for the iconv encoding name ("GBK", "BIG5", ...), or nothing when the
    // C library does not know the name or the encoding does not keep every ASCII byte as
    // it is both ways: statements are assembled from ASCII parts and converted pieces,
    // which only holds together when ASCII means the same on both sides.
    static std::optional<CharsetConverter> open(const std::string& encoding);

    CharsetConverter(CharsetConverter&&) noexcept;
    CharsetConverter& operator=(CharsetConverter&&) noexcept;
    ~CharsetConverter();

    // The UTF-8 text in the encoding; nothing when it is not valid UTF-8 or holds a
    // character that the encoding lacks.
    std::optional<std::string> fromUtf8(std::string_view utf8);
    // The encoded text in UTF-8; nothing when the bytes are not valid in the encoding.
    std::optional<std::string> toUtf8(std::string_view encoded);
    // As toUtf8, but a byte that does not decode shows as U+FFFD, for text to be shown.
    std::string toUtf8Shown(std::string_view encoded);

  private:
    struct Descriptors;
    explicit CharsetConverter(std::unique_ptr<Descriptors> descriptors);

    std::unique_ptr<Descriptors> FDescriptors;
};

} // namespace platform
