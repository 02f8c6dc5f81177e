#pragma once

#include <string>
#include <string_view>

namespace qxgpx {

// Appends an xsd:decimal of the log (see isXsdDecimal) with the digits the GPX writes, in the
// form that JSON's number grammar and KML's readers take: without the blanks around it and a
// leading "+", its whole part without leading zeros but one "0", and no point with nothing
// after it. "+007.50" gives "7.50", ".5" "0.5", "-12." "-12". Nothing is rounded or printed
// from a float, so every platform writes the same text.
void appendPlainDecimal(std::string& out, std::string_view decimal);

// Appends text as XML character data: "&", "<" and ">" as entities.
void appendXmlEscaped(std::string& out, std::string_view text);

// Appends text inside a JSON string: the quote, the backslash and the controls escaped.
void appendJsonEscaped(std::string& out, std::string_view text);

}  // namespace qxgpx
