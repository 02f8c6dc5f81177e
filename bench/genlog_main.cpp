// qxgpx-genlog: writes a made-up QX-318K track log for benchmarks and tests.

#include <CLI/CLI.hpp>

#include <fstream>
#include <iostream>
#include <string>

#include "bench/log_generator.h"

int main(int argc, char** argv) {
    qxgpx::bench::LogOptions options;
    std::string target = "-";

    CLI::App app{"產生模擬的 QX-318K 軌跡記錄檔（CSV），同一種子每次產生相同內容。",
                 "qxgpx-genlog"};
    app.add_option("-n,--rows", options.rows, "標題列之後的行數（含少數損壞的行）")
        ->capture_default_str();
    app.add_option("-s,--seed", options.seed, "亂數種子")->capture_default_str();
    app.add_option("--malformed", options.malformedShare, "損壞行的比例")
        ->check(CLI::Range(0.0, 1.0))
        ->capture_default_str();
    app.add_option("-o,--output", target, "寫入的檔案；「-」為標準輸出")->capture_default_str();
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::cerr << "qxgpx-genlog：參數錯誤：" << e.what() << "\n";
        return 2;
    }

    if (target == "-") {
        std::ios::sync_with_stdio(false);
        if (!qxgpx::bench::writeLog(std::cout, options)) {
            std::cerr << "qxgpx-genlog：無法寫入標準輸出。\n";
            return 1;
        }
        return 0;
    }
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!out) {
        std::cerr << "qxgpx-genlog：無法建立檔案「" << target << "」。\n";
        return 1;
    }
    if (!qxgpx::bench::writeLog(out, options) || (out.close(), !out)) {
        std::cerr << "qxgpx-genlog：寫入檔案「" << target << "」時發生錯誤。\n";
        return 1;
    }
    return 0;
}
