// --help on POSIX systems: a terminal, signals (see cli/system_help.h).
#include "cli/system_help.h"

namespace qxgpx::cli {

const SystemHelp& systemHelp() {
    static constexpr SystemHelp help{
        "",
        "標準錯誤輸出是終端機時，轉換中顯示目前的軌跡、點數與已讀比例；\n"
        "結束時列出每個檔案的軌跡數、寫入點數、總距離、總時間與略過行數（-q 時不列出）。\n",
        "轉換先寫到暫存檔，完成後才取代目的檔：失敗、Ctrl-C 或其他訊號中斷時\n"
        "原來的目的檔不變，也不留下暫存檔。只有無法攔截的 SIGKILL（kill -9）\n"
        "可能在目的檔的資料夾留下 .qxgpx-數字.tmp（檔案系統不支援匿名暫存檔時）。\n",
    };
    return help;
}

}  // namespace qxgpx::cli
