#include "json_record_sink.h"

#include <nlohmann/json.hpp>

void TJsonRecordSink::WriteRecord(std::span<const std::string> names, std::span<const TFieldValue> values) {
    // Ordered: the keys keep the fields' order, as the other formats do.
    nlohmann::ordered_json record = nlohmann::ordered_json::object();
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (values[i])
            record[names[i]] = std::string(*values[i]);
        else
            record[names[i]] = nullptr;
    }
    std::string line = record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    line += '\n';
    Write(line);
}
