#include "web/engine/json_writer.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace qxgpx::web {

void JsonWriter::element() {
    if (afterElement_) out_ += ',';
    afterElement_ = true;
}

JsonWriter& JsonWriter::open(char bracket) {
    element();
    out_ += bracket;
    afterElement_ = false;
    return *this;
}

JsonWriter& JsonWriter::close(char bracket) {
    out_ += bracket;
    afterElement_ = true;
    return *this;
}

JsonWriter& JsonWriter::beginObject() { return open('{'); }
JsonWriter& JsonWriter::endObject() { return close('}'); }
JsonWriter& JsonWriter::beginArray() { return open('['); }
JsonWriter& JsonWriter::endArray() { return close(']'); }

JsonWriter& JsonWriter::key(std::string_view name) {
    string(name);
    out_ += ':';
    afterElement_ = false;
    return *this;
}

JsonWriter& JsonWriter::string(std::string_view text) {
    element();
    out_ += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out_ += '\\';
            out_ += c;
        } else if (byte < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            out_ += escape;
        } else {
            out_ += c;
        }
    }
    out_ += '"';
    return *this;
}

JsonWriter& JsonWriter::integer(std::int64_t number) {
    element();
    out_ += std::to_string(number);
    return *this;
}

JsonWriter& JsonWriter::boolean(bool truth) {
    element();
    out_ += truth ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::fixed(double number, int decimals) {
    element();
    if (!std::isfinite(number)) {
        out_ += "null";
        return *this;
    }
    char text[48];
    const int length = std::snprintf(text, sizeof text, "%.*f", decimals, number);
    out_.append(text, static_cast<std::size_t>(length));
    return *this;
}

}  // namespace qxgpx::web
