#include "json_record_sink.h"

#include <array>

#include <nlohmann/json.hpp>

namespace {

using TJson = nlohmann::ordered_json;

} // namespace

struct TJsonRecordSink::TRecord {
    // Ordered: the keys keep the fields' order, as the other formats do. Kept from row to
    // row, so that each value reuses its string's memory.
    TJson object = TJson::object();
    std::string line;
    // The keys as the JSON library takes them, made once.
    std::array<std::string, ResultColumnNames.size()> keys = [] {
        std::array<std::string, ResultColumnNames.size()> made;
        for (std::size_t i = 0; i < made.size(); ++i) made[i] = ResultColumnNames[i];
        return made;
    }();
};

TJsonRecordSink::TJsonRecordSink(std::FILE* out, bool advanced, TTextOut text)
    : TRecordSink(out, advanced, std::move(text)), FRecord(std::make_unique<TRecord>()) {}

TJsonRecordSink::~TJsonRecordSink() = default;

void TJsonRecordSink::WriteRecord(std::span<const std::string_view> names,
                                  std::span<const TFieldValue> values) {
    TJson& object = FRecord->object;
    for (std::size_t i = 0; i < names.size(); ++i) {
        TJson& field = object[FRecord->keys[i]];
        if (!values[i])
            field = nullptr;
        else if (field.is_string())
            field.get_ref<std::string&>().assign(values[i]->data(), values[i]->size());
        else
            field = std::string(*values[i]);
    }
    std::string& line = FRecord->line;
    line = object.dump(-1, ' ', false, TJson::error_handler_t::replace);
    line += '\n';
    Write(line);
}
