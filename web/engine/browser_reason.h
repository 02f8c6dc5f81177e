#pragma once

#include <string>
#include <string_view>

namespace qxgpx::web {

// Returns the Traditional Chinese reason of an error a browser gave for reading a chosen file
// or writing a file chosen to save into, from its name (a DOMException's: NotReadableError,
// NotFoundError ...) and its message; for a name without a reason of its own, the name and
// the browser's message as they are.
std::string browserReasonText(std::string_view name, std::string_view message);

}  // namespace qxgpx::web
