#include "cli/command_line.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <thread>

#include <CLI/CLI.hpp>

#include "cli/system_help.h"
#include "cli/wildcards.h"
#include "core/base/number_reading.h"
#include "core/base/path_text.h"
#include "core/base/time_zone.h"
#include "core/terms/run_failure.h"
#include "core/terms/run_settings.h"
#include "core/terms/track_format.h"
#include "core/terms/version.h"

namespace qxgpx::cli {
namespace {

constexpr const char* kHelpHint = "請用 qxgpx-convert --help 查看用法。\n";

UsageError usageError(const std::string& problem) {
    return UsageError{"qxgpx-convert：" + problem + "\n" + kHelpHint};
}

// Returns the help's note of a default value: "（預設 60）".
std::string byDefault(std::string_view value) { return "（預設 " + std::string(value) + "）"; }

// Reads the format into the settings: --format when given, whatever the -o name, else the -o
// name's ending, else GPX.
std::optional<UsageError> readFormat(CommandLine& line) {
    if (!line.format.empty()) {
        const auto format = trackFormatOfWord(line.format);
        if (!format) {
            return usageError("格式" + cornerQuoted(line.format) +
                              "不是可選的格式：請用 gpx、kml 或 geojson");
        }
        line.settings.format = *format;
    } else if (line.output != "-") {
        line.settings.format = trackFormatOfName(line.output).value_or(TrackFormat::Gpx);
    }
    return std::nullopt;
}

std::optional<UsageError> checkValues(CommandLine& line) {
    if (line.sources.empty()) return usageError("沒有指定來源檔");
    if (std::find(line.sources.begin(), line.sources.end(), "") != line.sources.end()) {
        return usageError("來源檔的名稱是空的");
    }
    if (!line.output.empty() && line.sources.size() > 1) {
        return usageError("-o 只能配合一個來源檔；多個來源檔請省略 -o，或用 -d 指定資料夾");
    }
    if (!line.output.empty() && !line.directory.empty()) {
        return usageError("-o 與 -d 不能同時使用");
    }
    if (!line.report.empty() && line.reports) {
        return usageError("--report 與 --reports 不能同時使用");
    }
    if (!line.report.empty() && line.sources.size() > 1) {
        return usageError(
            "--report 只能配合一個來源檔；多個來源檔請用 --reports，報告寫在各目的檔旁");
    }
    const bool gpxToStandardOutput =
        line.output == "-" || (line.output.empty() && line.sources.front() == "-");
    if (line.report == "-" && gpxToStandardOutput) {
        return usageError("GPX 寫到標準輸出時，報告不能也寫到標準輸出（--report -）");
    }
    if (line.reports && gpxToStandardOutput) {
        return usageError("目的檔是標準輸出時沒有地方放報告檔，請改用 --report 檔名");
    }
    if (std::count(line.sources.begin(), line.sources.end(), "-") > 1) {
        return usageError("標準輸入（-）只能當一次來源檔");
    }
    if (!line.directory.empty()) {
        std::error_code error;
        const auto status = std::filesystem::status(pathFromUtf8(line.directory), error);
        if (!std::filesystem::exists(status)) {
            return usageError("-d 指定的資料夾" + cornerQuoted(line.directory) + "不存在");
        }
        if (!std::filesystem::is_directory(status)) {
            return usageError("-d 指定的" + cornerQuoted(line.directory) + "不是資料夾");
        }
    }
    const auto step = parseDecimalFloat(line.step);
    if (!step || !(*step > 0)) {
        return usageError("間隔分鐘數" + cornerQuoted(line.step) + "必須是大於 0 的數字");
    }
    if (!zoneOffered(line.zone)) {
        return usageError(
            "時區" + cornerQuoted(line.zone) +
            "不是可選的時區：請用時區資料庫的名稱（區分大小寫，例如「Asia/Taipei」、"
            "「Europe/Berlin」、「UTC」），或 -12:00 到 +14:00 之間某地用過的時差（例如 "
            "+08:00、+05:45）");
    }
    // The speeds are checked even without the filter, in the words of a run that cannot start.
    const auto read = readRunSettings(
        {true, line.maxSpeed, line.minSpeed, line.step, line.zone, false, line.shift});
    if (const auto* failure = std::get_if<RunFailure>(&read)) {
        return usageError(failureText(*failure));
    }
    line.settings = std::get<RunSettings>(read);
    line.settings.filterEnabled = line.filter;
    line.settings.speedExtension = line.speedExtension;
    if (!line.maxJump.empty()) {
        const auto jump = parseDecimalFloat(line.maxJump);
        if (!jump || !(*jump > 0)) {
            return usageError("跳點速度上限" + cornerQuoted(line.maxJump) +
                              "必須是大於 0 的數字（公里每小時）");
        }
        line.settings.maxJump = *jump;
    }
    line.settings.dropRepeatedTimes = line.dropRepeatedTimes;
    line.settings.dropEmptyTracks = line.dropEmptyTracks;
    if (auto problem = readFormat(line)) return problem;
    return std::nullopt;
}

// Reads a whole decimal number of threads, 1 to kMaxJobs.
std::optional<int> jobsFrom(const std::string& text) {
    if (text.empty() || text.size() > 2) return std::nullopt;
    int jobs = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        jobs = jobs * 10 + (c - '0');
    }
    if (jobs < 1 || jobs > kMaxJobs) return std::nullopt;
    return jobs;
}

// An option's name as messages give it: "--zone".
std::string optionName(const CLI::Option& option) { return option.get_name(); }

// Finds an empty value given with "=", as in "--zone=", which CLI11 would fill with the next
// argument.
std::optional<UsageError> emptyAttachedValue(const std::vector<std::string>& arguments,
                                             const std::vector<CLI::Option*>& valued) {
    for (const std::string& argument : arguments) {
        if (argument == "--") break;
        if (argument.size() < 4 || argument.rfind("--", 0) != 0 || argument.back() != '=') {
            continue;
        }
        const std::string name = argument.substr(0, argument.size() - 1);
        for (const CLI::Option* option : valued) {
            if (option->check_lname(name.substr(2))) {
                return usageError("選項 " + optionName(*option) + " 的值是空的");
            }
        }
    }
    return std::nullopt;
}

// Words CLI11's refusals in Traditional Chinese. Its texts are English and name the option
// first, as in "--zone: 1 required TEXT missing".
UsageError refusal(const CLI::ParseError& error, const std::vector<CLI::Option*>& valued) {
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
        const std::string text = error.what();
        const std::string name = text.substr(0, text.find(':'));
        for (const CLI::Option* option : valued) {
            if (optionName(*option) == name) {
                return usageError("選項 " + name + " 後面缺少值（以 - 開頭的值請寫成 " + name +
                                  "=值）");
            }
        }
    }
    return usageError("無法解讀命令列");
}

}  // namespace

int defaultJobs() {
    const unsigned cores = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(cores, 1U, 4U));
}

ParsedCommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    bool help = false;
    bool version = false;
    bool noFilter = false;
    std::string jobs;

    CLI::App app("", "qxgpx-convert");
    app.set_help_flag();
    // Unknown options and repeated ones are refused below, in the program's words.
    app.allow_extras();
    app.add_option("source", line.sources);
    std::vector<CLI::Option*> valued = {app.add_option("-o,--output", line.output),
                                        app.add_option("-d,--directory", line.directory),
                                        app.add_option("-s,--step", line.step),
                                        app.add_option("-z,--zone", line.zone),
                                        app.add_option("--min", line.minSpeed),
                                        app.add_option("--max", line.maxSpeed),
                                        app.add_option("--report", line.report),
                                        app.add_option("-j,--jobs", jobs)};
    const CLI::Option* jobsOption = valued.back();
    valued.push_back(app.add_option("--shift", line.shift));
    valued.push_back(app.add_option("--max-jump", line.maxJump));
    valued.push_back(app.add_option("--format", line.format));
    for (CLI::Option* option : valued)
        option->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.add_flag("--no-filter", noFilter);
    app.add_flag("--speed-extension", line.speedExtension);
    app.add_flag("-f,--force", line.force);
    app.add_flag("-q,--quiet", line.quiet);
    app.add_flag("--reports", line.reports);
    app.add_flag("-h,--help", help);
    app.add_flag("--version", version);
    app.add_flag("--drop-repeated-times", line.dropRepeatedTimes);
    app.add_flag("--drop-empty-tracks", line.dropEmptyTracks);

    const std::optional<UsageError> emptyValue = emptyAttachedValue(arguments, valued);
    try {
        // CLI11 takes the arguments last first.
        std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
        app.parse(reversed);
    } catch (const CLI::ParseError& error) {
        return emptyValue ? *emptyValue : refusal(error, valued);
    }
    if (help) return InformationRequest{helpText()};
    if (version) return InformationRequest{versionText()};
    std::string unknown;
    // CLI11 keeps the "--" that ends the options among what it did not take.
    for (const std::string& name : app.remaining()) {
        if (name != "--") unknown += cornerQuoted(name);
    }
    if (!unknown.empty()) return usageError("不認得的選項" + unknown);
    if (emptyValue) return *emptyValue;
    for (const CLI::Option* option : valued) {
        if (option->count() > 1) return usageError("選項 " + optionName(*option) + " 只能給一次");
        for (const std::string& value : option->results()) {
            if (value.empty()) return usageError("選項 " + optionName(*option) + " 的值是空的");
        }
    }
    line.filter = !noFilter;
    if (jobsOption->count() > 0) {
        const auto count = jobsFrom(jobs);
        if (!count) {
            return usageError("同時執行數" + cornerQuoted(jobs) + "必須是 1 到 " +
                              std::to_string(kMaxJobs) + " 的整數");
        }
        line.jobs = *count;
    }
    // Before the checks, which count the sources.
    std::vector<std::string> sources;
    for (const std::string& source : line.sources) {
        for (std::string& name : expandWildcards(source)) sources.push_back(std::move(name));
    }
    line.sources = std::move(sources);
    if (auto problem = checkValues(line)) return *problem;
    return line;
}

const std::string& helpText() {
    const SystemHelp& system = systemHelp();
    static const std::string text =
        "用法：qxgpx-convert [選項] 來源檔... [-o 目的檔]\n"
        "\n"
        "把 QX-318K GPS 記錄器的 CSV 軌跡記錄轉成 GPX 1.1 軌跡檔。\n"
        "\n"
        "沒有 -o 時，每個來源檔轉成它旁邊的同名檔，只把最後一個副檔名換成 .gpx\n"
        "（log.csv → log.gpx）；加上 -d 則寫到該資料夾。來源檔為 - 時讀標準輸入，\n"
        "沒有 -o 時寫到標準輸出。\n" +
        (system.sources.empty() ? std::string() : "\n" + std::string(system.sources)) +
        "\n"
        "選項：\n"
        "  -o, --output 目的檔     目的檔，只能配合一個來源檔；- 表示標準輸出\n"
        "  -d, --directory 資料夾  把目的檔寫到這個已存在的資料夾\n"
        "  -s, --step 分鐘         停頓達這麼多分鐘就開始新的軌跡" +
        byDefault(defaults::kStepMinutes) +
        "\n"
        "  -z, --zone 時區         記錄時間所在的時區" +
        byDefault(defaults::kZone) +
        "：時差 -12:00 … +14:00\n"
        "                          （視窗的 52 個與某地用過的，如 +05:45），例如\n"
        "                          -z +09:00 或 --zone=-03:30；或時區名稱，如\n"
        "                          Europe/Berlin、UTC，每一點依當時的規則（含日光\n"
        "                          節約時間）換算；或 auto，每條軌跡取它開始的地點\n"
        "                          當時的時區\n"
        "      --no-filter         不依速度篩選，每一點都寫出\n"
        "      --min 公里每小時    速度不超過此值視為停下，連續停下只寫第一點" +
        byDefault(defaults::kMinSpeed) +
        "\n"
        "      --max 公里每小時    速度達此值以上的點不寫" +
        byDefault(defaults::kMaxSpeed) +
        "\n"
        "      --speed-extension   每一點另寫記錄的速度：公尺每秒，小數三位，放在\n"
        "                          GPX 的 TrackPointExtension v2 擴充元素\n"
        "      --shift ±[時:]分:秒\n"
        "                          每個時間（換算時區後）加上這麼多，校正記錄器或相機\n"
        "                          時鐘的誤差，例如 --shift=-00:05:30；軌跡名稱的日期\n"
        "                          也依平移後的當地時間，停頓的長短不變\n"
        "      --max-jump 公里每小時\n"
        "                          從軌跡上一個寫出的點到此點的速度（WGS84 距離除以\n"
        "                          相隔時間）超過此值時不寫（跳點），下一點仍從上一個\n"
        "                          寫出的點量起\n"
        "      --drop-repeated-times\n"
        "                          UTC 時間與軌跡上一個寫出的點相同或更早的點不寫\n"
        "      --drop-empty-tracks\n"
        "                          一點都沒寫出的軌跡不寫（其序號照算，名稱不變）\n"
        "  -f, --force             覆寫已存在的目的檔；沒有此選項時不覆寫，該檔算失敗\n"
        "  -q, --quiet             不顯示進度與摘要（錯誤訊息照常顯示）\n"
        "  -j, --jobs 數目         同時使用的執行緒數（預設為核心數，最多 4）：多個來源檔\n"
        "                          同時轉換，單一來源檔則分段平行處理；-j 1 只用一個\n"
        "      --report 報告檔     把略過的行（行號、原因、內容）與每條軌跡的距離、\n"
        "                          時間寫成 CSV 報告檔，只能配合一個來源檔；- 表示\n"
        "                          標準輸出\n"
        "      --reports           每個來源檔的報告寫在它的目的檔旁（log.report.csv）\n"
        "      --format 格式       寫成 gpx、kml（KML 2.2）或 geojson（GeoJSON）；沒有\n"
        "                          此選項時依 -o 的副檔名（.kml、.geojson），其餘為\n"
        "                          gpx；沒有 -o 時目的檔取該格式的副檔名（log.kml）\n"
        "  -h, --help              顯示這段說明\n"
        "      --version           顯示版本\n"
        "\n" +
        std::string(system.liveLine) +
        "\n"
        "超過 1 MiB 的一行一律略過（即使去掉「,,,」後是有效的資料），\n"
        "略過行數會註明其中有幾行超過 1 MiB。\n"
        "\n" +
        std::string(system.interruption) +
        "\n"
        "結束狀態：0 全部轉換完成；1 有檔案轉換失敗（其餘照常轉換）；2 命令列有誤。\n";
    return text;
}

std::string versionText() {
    return "qxgpx-convert " + std::string(kVersion) + "（時區資料 " +
           std::string(timeZoneDataVersion()) + "）\n";
}

}  // namespace qxgpx::cli
