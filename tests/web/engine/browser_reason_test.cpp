/*
 * Holds browserReasonText to a table of error names and messages, each with the sentence a person
 * is to read. A known name gives a fixed sentence; any other in the table gives a general one
 * built from the name and the message.
 */
#include "web/engine/browser_reason.h"

#include <gtest/gtest.h>

#include <string>

namespace qxgpx::web {
namespace {

TEST(BrowserReason, EveryErrorABrowserGivesForAFileIsToldInWords) {
    struct Case {
        std::string name;
        std::string message;
        std::string text;
    };
    // NotFoundError comes with a message that its sentence leaves out. The last row has no name,
    // so the message in brackets follows 瀏覽器錯誤 directly.
    const Case cases[] = {
        {"NotFoundError", "A requested file or directory could not be found",
         "找不到檔案（可能已被移動或刪除）"},
        {"NotReadableError", "The requested file could not be read",
         "檔案無法讀取（可能在選擇後被變更、移動，或正被其他程式使用）"},
        {"SecurityError", "", "瀏覽器的安全設定不允許存取這個檔案"},
        {"NotAllowedError", "", "沒有權限"},
        {"AbortError", "The operation was aborted", "讀寫被中止（檔案可能已被移動、刪除或變更）"},
        {"QuotaExceededError", "", "儲存空間不足"},
        {"NoModificationAllowedError", "", "檔案不能修改"},
        {"InvalidStateError", "", "檔案在選擇後已被變更"},
        {"TypeMismatchError", "", "不是檔案"},
        // One without words of its own: its name and what the browser says of it.
        {"EncodingError", "bad bytes", "瀏覽器錯誤 EncodingError（bad bytes）"},
        {"UnknownError", "", "瀏覽器錯誤 UnknownError"},
        {"", "something broke", "瀏覽器錯誤（something broke）"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(browserReasonText(c.name, c.message), c.text) << c.name;
    }
}

}  // namespace
}  // namespace qxgpx::web
