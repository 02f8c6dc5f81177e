#include "web/engine/browser_reason.h"

#include <array>
#include <utility>

namespace qxgpx::web {
namespace {

// The errors the File, Blob and file system access interfaces give, in the words of the one
// who chose the file.
constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kReasons = {{
    {"NotFoundError", "找不到檔案（可能已被移動或刪除）"},
    // What a browser says of a file changed, moved or held by another program after it was
    // chosen, and of a read the disk failed.
    {"NotReadableError", "檔案無法讀取（可能在選擇後被變更、移動，或正被其他程式使用）"},
    {"SecurityError", "瀏覽器的安全設定不允許存取這個檔案"},
    {"NotAllowedError", "沒有權限"},
    // What firefox says of a chosen file removed before it is read.
    {"AbortError", "讀寫被中止（檔案可能已被移動、刪除或變更）"},
    {"QuotaExceededError", "儲存空間不足"},
    {"NoModificationAllowedError", "檔案不能修改"},
    {"InvalidStateError", "檔案在選擇後已被變更"},
    {"TypeMismatchError", "不是檔案"},
}};

}  // namespace

std::string browserReasonText(std::string_view name, std::string_view message) {
    for (const auto& [known, reason] : kReasons) {
        if (name == known) return std::string(reason);
    }
    std::string text = "瀏覽器錯誤";
    if (!name.empty()) {
        text += " ";
        text += name;
    }
    if (!message.empty()) {
        text += "（";
        text += message;
        text += "）";
    }
    return text;
}

}  // namespace qxgpx::web
