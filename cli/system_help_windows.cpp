// --help on Windows: a console, its keys and its window (see cli/system_help.h).
#include "cli/system_help.h"

namespace qxgpx::cli {

const SystemHelp& systemHelp() {
    static constexpr SystemHelp help{
        "來源檔名中的 * 與 ? 由程式展開成相符的檔案（英文字母不分大小寫），依名稱排序，\n"
        "例如 qxgpx-convert *.csv；沒有相符的檔案時，與找不到來源檔一樣算失敗。\n",
        "標準錯誤輸出是主控台時，轉換中顯示目前的軌跡、點數與已讀比例；\n"
        "結束時列出每個檔案的軌跡數、寫入點數、總距離、總時間與略過行數（-q 時不列出）。\n"
        "從檔案總管啟動、主控台視窗只屬於本程式時，結束前等按下任意鍵才關閉視窗。\n",
        "轉換先寫到暫存檔，完成後才取代目的檔：失敗、按 Ctrl+C 或 Ctrl+Break\n"
        "中斷、關閉主控台視窗時，原來的目的檔不變，也不留下暫存檔。只有在工作管理員\n"
        "結束工作等強制結束時，可能在目的檔的資料夾留下 .qxgpx-數字.tmp。\n",
    };
    return help;
}

}  // namespace qxgpx::cli
