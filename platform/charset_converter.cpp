/*
 * Keeps a pair of iconv descriptors, one for each direction, behind a movable object. Opening
 * builds the pair and tries it on ASCII before handing it out. The conversions then share one
 * loop, which reports whether it reached the end of its input or stopped at bytes it could not
 * convert. The strict conversions turn such a stop into no result, while the one for display marks
 * the spot and resumes behind it.
 */
#include "charset_converter.h"

#include <cerrno>

#include <iconv.h>

namespace platform {

namespace {

const iconv_t NoDescriptor = reinterpret_cast<iconv_t>(-1);

enum class ConversionStop { done, invalid };

// Converts as far as the input allows. On a byte sequence that does not convert, the
// output holds everything before it and `input` points at it.
ConversionStop convert(iconv_t descriptor, std::string_view& input, std::string& output) {
    iconv(descriptor, nullptr, nullptr, nullptr, nullptr); // a fresh shift state
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    char buffer[4096];
    ConversionStop stop = ConversionStop::done;
    while (inLeft > 0) {
        char* out = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t result = iconv(descriptor, &in, &inLeft, &out, &outLeft);
        output.append(buffer, static_cast<std::size_t>(out - buffer));
        // E2BIG only says that the buffer is full: its bytes are already appended, and the next
        // round goes on where iconv left in and inLeft. 10000 ASCII bytes turned into UTF-8 take
        // three rounds, of 4096, 4096 and 1808 bytes.
        if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
            stop = ConversionStop::invalid; // EILSEQ, or EINVAL for a sequence cut at the end
            break;
        }
    }
    // Without input, iconv writes the sequence that brings a stateful encoding back to its initial
    // state. This runs after a stop as well, so text appended later does not start out shifted.
    char* out = buffer;
    std::size_t outLeft = sizeof buffer;
    iconv(descriptor, nullptr, nullptr, &out, &outLeft);
    output.append(buffer, static_cast<std::size_t>(out - buffer));
    input = std::string_view(in, inLeft);
    return stop;
}

std::optional<std::string> convertWhole(iconv_t descriptor, std::string_view input) {
    std::string output;
    output.reserve(input.size() * 2);
    if (convert(descriptor, input, output) != ConversionStop::done) return std::nullopt;
    return output;
}

} // namespace

struct CharsetConverter::Descriptors {
    iconv_t fromUtf8 = NoDescriptor;
    iconv_t toUtf8 = NoDescriptor;
    // One direction may have opened and the other not, so each descriptor is tested by itself.
    ~Descriptors() {
        if (fromUtf8 != NoDescriptor) iconv_close(fromUtf8);
        if (toUtf8 != NoDescriptor) iconv_close(toUtf8);
    }
};

CharsetConverter::CharsetConverter(std::unique_ptr<Descriptors> descriptors)
    : FDescriptors(std::move(descriptors)) {}
// Defaulted here and not in the header, because unique_ptr can delete Descriptors only where the
// type is complete.
CharsetConverter::CharsetConverter(CharsetConverter&&) noexcept = default;
CharsetConverter& CharsetConverter::operator=(CharsetConverter&&) noexcept = default;
CharsetConverter::~CharsetConverter() = default;

std::optional<CharsetConverter> CharsetConverter::open(const std::string& encoding) {
    auto descriptors = std::make_unique<Descriptors>();
    descriptors->fromUtf8 = iconv_open(encoding.c_str(), "UTF-8");
    descriptors->toUtf8 = iconv_open("UTF-8", encoding.c_str());
    if (descriptors->fromUtf8 == NoDescriptor || descriptors->toUtf8 == NoDescriptor)
        return std::nullopt;
    CharsetConverter converter(std::move(descriptors));
    // A failed conversion gives an empty optional, which is unequal to any string, so an encoding
    // that rejects an ASCII byte is refused just like one that changes it.
    std::string ascii;
    for (int c = 1; c < 0x80; ++c)
        ascii += static_cast<char>(c);
    // Shift_JIS as the C library reads it, for one, turns the backslash into a yen sign.
    if (converter.fromUtf8(ascii) != ascii || converter.toUtf8(ascii) != ascii) return std::nullopt;
    return converter;
}

std::optional<std::string> CharsetConverter::fromUtf8(std::string_view utf8) {
    return convertWhole(FDescriptors->fromUtf8, utf8);
}

std::optional<std::string> CharsetConverter::toUtf8(std::string_view encoded) {
    return convertWhole(FDescriptors->toUtf8, encoded);
}

std::string CharsetConverter::toUtf8Shown(std::string_view encoded) {
    std::string output;
    output.reserve(encoded.size() * 2);
    // A stop leaves at least one byte in encoded, and each round drops one, so the loop ends. In
    // GBK, the bytes 41 FF 42 come out as A, the replacement mark and B.
    while (convert(FDescriptors->toUtf8, encoded, output) != ConversionStop::done) {
        output += "\xEF\xBF\xBD";
        encoded.remove_prefix(1);
    }
    return output;
}

} // namespace platform
