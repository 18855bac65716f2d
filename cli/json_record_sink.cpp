#include "json_record_sink.h"

#include <vector>

#include <rapidjson/writer.h>

#include "platform/byte_scan.h"
#include "platform/text.h"

namespace {

// value itself when it is valid UTF-8, else its copy in buffer with each maximal
// ill-formed part replaced by U+FFFD.
std::string_view replacedToUtf8(std::string_view value, std::string& buffer) {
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
    platform::appendValidUtf8(buffer, value.substr(i));
    return buffer;
}

// Bytes that keep a value from going into a JSON string as it stands: the ones it holds
// only escaped (the controls, the quote and the backslash), and those from 0x80 up, which
// must make valid UTF-8.
constexpr platform::ByteSet NotPlainBytes = [] {
    platform::ByteSet set = platform::byteSet("\"\\", 0x20);
    for (unsigned c = 0x80; c < set.size(); ++c)
        set[c] = true;
    return set;
}();

// True when value goes into a JSON string as it stands, as most values do: valid UTF-8
// without a byte that needs escaping.
bool plainJsonText(std::string_view value) {
    for (std::size_t i = 0; (i = platform::findInSet<0x20, true, '"', '\\'>(
                                 value, i, NotPlainBytes)) < value.size();) {
        if (platform::commonWideCharacter(value.substr(i))) {
            // Such characters come in runs: the scan starts again after the run.
            do
                i += 3;
            while (platform::commonWideCharacter(value.substr(i)));
            continue;
        }
        if (static_cast<unsigned char>(value[i]) < 0x80) return false;
        const std::ptrdiff_t length = platform::utf8Character(value.substr(i));
        if (length <= 0) return false;
        i += static_cast<std::size_t>(length);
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
    std::vector<std::string> keys;

    void Value(std::string_view value) {
        if (plainJsonText(value)) {
            out.text += '"';
            out.text += value;
            out.text += '"';
            return;
        }
        value = replacedToUtf8(value, replaced);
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
    // The keys with what goes before them and after, made once: every record has the same.
    std::vector<std::string>& keys = FRecord->keys;
    if (keys.size() != names.size()) {
        keys.clear();
        for (std::size_t i = 0; i < names.size(); ++i) {
            // The keys keep the fields' order, as the other formats do.
            text.clear();
            text += i > 0 ? ',' : '{';
            FRecord->Value(names[i]);
            text += ':';
            keys.push_back(text);
        }
    }
    text.clear();
    if (keys.empty()) text += '{';
    for (std::size_t i = 0; i < names.size(); ++i) {
        text += keys[i];
        if (values[i])
            FRecord->Value(*values[i]);
        else
            text += "null";
    }
    text += "}\n";
    Write(text);
}

void appendJsonString(std::string& text, std::string_view value) {
    TJsonText out;
    out.text.swap(text);
    if (plainJsonText(value)) {
        out.text += '"';
        out.text += value;
        out.text += '"';
    } else {
        std::string replaced;
        value = replacedToUtf8(value, replaced);
        rapidjson::Writer<TJsonText> writer(out);
        writer.String(value.data(), static_cast<rapidjson::SizeType>(value.size()));
    }
    text.swap(out.text);
}
