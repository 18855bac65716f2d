#include "json_record_sink.h"

#include <cstdint>
#include <cstring>

#include <rapidjson/writer.h>

#include "platform/text.h"

namespace {

constexpr std::string_view ReplacementCharacter = "\xEF\xBF\xBD";

// value itself when it is valid UTF-8, else its copy in buffer with each maximal
// ill-formed part replaced by U+FFFD.
std::string_view validUtf8(std::string_view value, std::string& buffer) {
    std::size_t i = 0;
    while (i < value.size() && static_cast<unsigned char>(value[i]) < 0x80)
        ++i;
    bool valid = true;
    for (std::size_t j = i; j < value.size() && valid;) {
        const std::ptrdiff_t length = platform::utf8Character(value.substr(j));
        valid = length > 0;
        j += static_cast<std::size_t>(length);
    }
    if (valid) return value;
    buffer.assign(value, 0, i);
    while (i < value.size()) {
        const std::ptrdiff_t length = platform::utf8Character(value.substr(i));
        if (length > 0) {
            buffer.append(value, i, static_cast<std::size_t>(length));
            i += static_cast<std::size_t>(length);
        } else {
            buffer += ReplacementCharacter;
            i += static_cast<std::size_t>(-length);
        }
    }
    return buffer;
}

// True when value is printable ASCII without a quote or a backslash, as most values are:
// it goes into a JSON string as it stands. Judged eight bytes at a time, as this runs
// over every byte of every record.
bool plainJsonText(std::string_view value) {
    constexpr std::uint64_t Ones = 0x0101010101010101, Highs = 0x8080808080808080;
    const auto hasZeroByte = [](std::uint64_t word) { return (word - Ones) & ~word & Highs; };
    std::size_t i = 0;
    for (; i + 8 <= value.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, value.data() + i, 8);
        const std::uint64_t controlOrHigh = (((word - Ones * 0x20) & ~word) | word) & Highs;
        if (controlOrHigh | hasZeroByte(word ^ (Ones * '"')) | hasZeroByte(word ^ (Ones * '\\')))
            return false;
    }
    for (; i < value.size(); ++i) {
        const auto c = static_cast<unsigned char>(value[i]);
        if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') return false;
    }
    return true;
}

} // namespace

// The writer's output: the record being made, reused from row to row.
struct TJsonText {
    using Ch = char;
    void Put(char c) { text += c; }
    void Flush() {}
    std::string text;
};

struct TJsonRecordSink::TRecord {
    TJsonText out;
    // Writes one value at a time, each as a document of its own (Reset): the object
    // around them is plain text, and the writer's nesting stack is never used.
    rapidjson::Writer<TJsonText> writer{out};
    std::string replaced;

    void Value(std::string_view value) {
        if (plainJsonText(value)) {
            out.text += '"';
            out.text += value;
            out.text += '"';
            return;
        }
        value = validUtf8(value, replaced);
        writer.Reset(out);
        writer.String(value.data(), static_cast<rapidjson::SizeType>(value.size()));
    }
};

TJsonRecordSink::TJsonRecordSink(std::FILE* out, bool advanced, TTextOut text)
    : TRecordSink(out, advanced, std::move(text)), FRecord(std::make_unique<TRecord>()) {}

TJsonRecordSink::~TJsonRecordSink() = default;

void TJsonRecordSink::WriteRecord(std::span<const std::string_view> names,
                                  std::span<const TFieldValue> values) {
    std::string& text = FRecord->out.text;
    text.clear();
    text += '{';
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The keys keep the fields' order, as the other formats do.
        if (i > 0) text += ',';
        FRecord->Value(names[i]);
        text += ':';
        if (values[i])
            FRecord->Value(*values[i]);
        else
            text += "null";
    }
    text += "}\n";
    Write(text);
}
