#include "core/report/run_report.h"

#include <array>
#include <bit>
#include <charconv>

#include "core/base/byte_words_p.h"
#include "core/report/zone_check.h"

namespace qxgpx {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

// Returns the length of the well-formed UTF-8 sequence at the start of `bytes`, or 0.
std::size_t sequenceLength(std::string_view bytes) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (bytes.size() < length || byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    }
    return length;
}

// Returns the length of the printable ASCII that `bytes` start with, eight bytes at a time.
std::size_t printableLength(std::string_view bytes) {
    std::size_t length = 0;
    for (; length + 8 <= bytes.size(); length += 8) {
        const byte_words::Word other =
            byte_words::matchUnprintable(byte_words::loadWord(bytes.data() + length));
        if (other != 0) return length + static_cast<std::size_t>(std::countr_zero(other) / 8);
    }
    while (length < bytes.size() && bytes[length] >= 0x20 && bytes[length] < 0x7F) ++length;
    return length;
}

}  // namespace

void appendShown(std::string& text, std::string_view bytes) {
    static constexpr std::array<char, 16> kHex = {'0', '1', '2', '3', '4', '5', '6', '7',
                                                  '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};
    while (!bytes.empty()) {
        // Printable ASCII, most of what a device writes, goes as it is in one append.
        const std::size_t plain = printableLength(bytes);
        text.append(bytes.substr(0, plain));
        bytes.remove_prefix(plain);
        if (bytes.empty()) break;
        const auto byte = static_cast<unsigned char>(bytes.front());
        std::size_t length = byte == '\t' ? 1 : sequenceLength(bytes);
        if (length == 1 && byte != '\t') length = 0;  // a control character
        if (length == 0) {
            text += "\\x";
            text += kHex[byte >> 4];
            text += kHex[byte & 15];
            length = 1;
        } else {
            text.append(bytes.substr(0, length));
        }
        bytes.remove_prefix(length);
    }
}

void appendCsvQuoted(std::string& field, std::string_view text) {
    field += '"';
    if (!text.empty() &&
        (text[0] == '=' || text[0] == '+' || text[0] == '-' || text[0] == '@' || text[0] == '\t')) {
        field += '\'';
    }
    for (std::size_t quote; (quote = text.find('"')) != std::string_view::npos;) {
        field.append(text.substr(0, quote + 1));
        field += '"';
        text.remove_prefix(quote + 1);
    }
    field.append(text);
    field += '"';
}

std::string shownText(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    appendShown(text, bytes);
    return text;
}

std::string csvQuoted(std::string_view text) {
    std::string field;
    appendCsvQuoted(field, text);
    return field;
}

RunReport::RunReport(std::ostream* csv, std::size_t linesKept) : csv_(csv), linesKept_(linesKept) {
    if (csv_ != nullptr) *csv_ << "\xEF\xBB\xBF行號,原因,內容" << kLineEnd;
}

// A log of many bad lines makes as many rows: each is built in one buffer and written at once.
void RunReport::linePassedOver(std::int64_t number, PassOverReason reason, std::string_view start) {
    const bool kept = kept_.size() < linesKept_;
    if (csv_ == nullptr && !kept) return;
    shown_.clear();
    appendShown(shown_, start);
    if (csv_ != nullptr) {
        std::array<char, 24> digits{};
        const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), number).ptr;
        row_.assign(digits.data(), end);
        row_ += ',';
        row_ += passOverText(reason);
        row_ += ',';
        appendCsvQuoted(row_, shown_);
        row_ += kLineEnd;
        csv_->write(row_.data(), static_cast<std::streamsize>(row_.size()));
    }
    if (kept) kept_.push_back({number, reason, shown_});
}

void RunReport::trackStarted(std::string_view name) { figures_.trackStarted(name); }

void RunReport::pointWritten(const WrittenPoint& point) { figures_.pointWritten(point); }

void RunReport::finish(const RunTotals& totals) {
    if (csv_ == nullptr) return;
    std::ostream& out = *csv_;
    out << kLineEnd;
    out << "軌跡," << totals.tracks << kLineEnd;
    out << "寫入點數," << totals.pointsWritten << kLineEnd;
    out << "略過行數," << totals.linesPassedOver << kLineEnd;
    out << "篩掉的點：太快," << totals.pointsTooFast << kLineEnd;
    out << "篩掉的點：停下時的重複點," << totals.pointsStoppedRepeats << kLineEnd;
    out << "篩掉的點：速度不是數字," << totals.pointsSpeedUnreadable << kLineEnd;
    if (jumps_) out << "清掉的點：跳點," << totals.pointsJumped << kLineEnd;
    if (times_) {
        out << "清掉的點：時間與上一點相同," << totals.pointsTimeRepeated << kLineEnd;
        out << "清掉的點：時間早於上一點," << totals.pointsTimeBackward << kLineEnd;
    }
    if (emptyTracks_) out << "未寫出的空軌跡," << totals.tracksLeftEmpty << kLineEnd;
    out << "距離（公里）," << kilometresText(figures_.metres(), 3) << kLineEnd;
    out << "時間," << clockDurationText(figures_.seconds()) << kLineEnd;
    if (!zone_.empty()) {
        if (const std::string warning = zoneMismatchText(figures_, zone_); !warning.empty())
            out << "時區提醒," << csvQuoted(warning) << kLineEnd;
    }
    out << kLineEnd;
    out << "軌跡名稱,第一點,最後一點,點數,距離（公里）,時間,最高速度（公里每小時）"
        << (named_ ? ",時區" : "") << kLineEnd;
    for (const TrackFigures& track : figures_.tracks()) {
        out << track.name << ',';
        if (track.points > 0) {
            out << localTimeText(track.first) << ',' << localTimeText(track.last);
        } else {
            out << ',';
        }
        out << ',' << track.points << ',' << kilometresText(track.metres, 3) << ','
            << clockDurationText(track.seconds()) << ','
            << (track.highestSpeed ? speedText(*track.highestSpeed) : std::string());
        if (named_) {
            out << ',';
            out << trackZoneText(track, zone_);
        }
        out << kLineEnd;
    }
    out.flush();
}

}  // namespace qxgpx
