#include "web/engine/json_writer.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace qxgpx::web {
namespace {

__extension__ typedef unsigned __int128 Wide;

// Appends what "%.*f" writes for a finite number, from its exact binary value times
// 10^decimals in integers, rounded half to even as printf rounds it; returns false, having
// appended nothing, for a number beyond that reach (at least 2^53, below 2^-67, more than 18
// decimals or a result above 2^64). printf took about 0.4 us a number in WebAssembly, which
// the picture's 40,000 paid at the end of every run.
bool appendExactFixed(std::string& out, double number, int decimals) {
    if (decimals < 0 || decimals > 18) return false;
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(number), &exponent);
    // |number| = mantissa / 2^shift, mantissa below 2^53.
    const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    const int shift = 53 - exponent;
    if (shift < 1 || shift > 120) return false;
    Wide scaled = mantissa;
    for (int i = 0; i < decimals; ++i) scaled *= 10;
    Wide whole = scaled >> shift;
    const Wide rest = scaled - (whole << shift);
    const Wide half = Wide{1} << (shift - 1);
    if (rest > half || (rest == half && (whole & 1) != 0)) ++whole;
    if ((whole >> 64) != 0) return false;
    char digits[24];
    const auto end =
        std::to_chars(digits, digits + sizeof digits, static_cast<std::uint64_t>(whole)).ptr;
    const auto count = static_cast<std::size_t>(end - digits);
    const auto after = static_cast<std::size_t>(decimals);
    if (std::signbit(number)) out += '-';
    // At least one digit before the point.
    if (count <= after) {
        out += "0.";
        out.append(after - count, '0');
        out.append(digits, count);
        return true;
    }
    out.append(digits, count - after);
    if (after > 0) {
        out += '.';
        out.append(end - after, after);
    }
    return true;
}

}  // namespace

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
    if (appendExactFixed(out_, number, decimals)) return *this;
    char text[48];
    const int length = std::snprintf(text, sizeof text, "%.*f", decimals, number);
    out_.append(text, static_cast<std::size_t>(length));
    return *this;
}

}  // namespace qxgpx::web
