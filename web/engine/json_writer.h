#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qxgpx::web {

// Writes one JSON text front to back, for the answers the page's engine gives the worker:
// objects, arrays, strings, whole numbers, fixed-point numbers and booleans. The commas come
// from the writer; the caller keeps the nesting right.
class JsonWriter {
  public:
    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray();
    JsonWriter& endArray();
    // Names the next member of the object being written.
    JsonWriter& key(std::string_view name);

    // Writes UTF-8 text as it is, escaping quotes, backslashes and control characters.
    JsonWriter& string(std::string_view text);
    JsonWriter& integer(std::int64_t number);
    JsonWriter& boolean(bool truth);
    // Writes a number with this many digits after the point; null for one that is not finite,
    // which JSON cannot hold.
    JsonWriter& fixed(double number, int decimals);

    const std::string& text() const { return out_; }

  private:
    std::string out_;
    bool afterElement_ = false;  // whether a comma goes before the next element

    void element();
    JsonWriter& open(char bracket);
    JsonWriter& close(char bracket);
};

}  // namespace qxgpx::web
