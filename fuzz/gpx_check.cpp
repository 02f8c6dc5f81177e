#include "fuzz/gpx_check.h"

#include "fuzz/reference.h"

namespace qxgpx::fuzz {
namespace {

constexpr std::string_view kHead1 = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>";
constexpr std::string_view kHead2 =
    "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" creator=\"\" version=\"1.1\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xsi:schemaLocation=\"http://www.topografix.com/GPX/1/1 "
    "http://www.topografix.com/GPX/1/1/gpx.xsd\">";

class Lines {
  public:
    explicit Lines(std::string_view text) : text_(text) {}

    bool atEnd() const { return text_.empty(); }
    std::string_view peek() const {
        const std::size_t end = text_.find("\r\n");
        check(end != std::string_view::npos, "every line ends with CR LF", text_);
        return text_.substr(0, end);
    }
    std::string_view next() {
        const std::string_view line = peek();
        text_.remove_prefix(line.size() + 2);
        return line;
    }
    void expect(std::string_view wanted) {
        check(!atEnd(), "the file ends early");
        const std::string_view line = next();
        check(line == wanted, "a fixed line differs", line);
    }

  private:
    std::string_view text_;
};

// Returns the text between `prefix` and `suffix` when the line is exactly that.
bool between(std::string_view line, std::string_view prefix, std::string_view suffix,
             std::string_view& inside) {
    if (line.size() < prefix.size() + suffix.size() || line.substr(0, prefix.size()) != prefix ||
        line.substr(line.size() - suffix.size()) != suffix) {
        return false;
    }
    inside = line.substr(prefix.size(), line.size() - prefix.size() - suffix.size());
    return true;
}

bool isTrackName(std::string_view name) {
    std::string_view digits;
    if (!between(name, "ZUVLOG_", "", digits) || digits.size() < 10) return false;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

WrittenPoint readPoint(Lines& lines) {
    WrittenPoint point;
    std::string_view attributes;
    const std::string_view start = lines.next();
    check(between(start, "   <trkpt lat=\"", "\" >", attributes), "a trkpt start line", start);
    const std::size_t split = attributes.find("\" lon=\"");
    check(split != std::string_view::npos, "trkpt has lat then lon", start);
    point.latitude = attributes.substr(0, split);
    point.longitude = attributes.substr(split + 7);
    check(referenceIsLatitude(point.latitude), "lat is a decimal from -90 to 90", start);
    check(referenceIsLongitude(point.longitude), "lon is a decimal from -180 below 180", start);

    check(!lines.atEnd(), "the file ends inside a trkpt");
    std::string_view line = lines.next();
    if (between(line, "    <ele>", "</ele>", point.elevation)) {
        check(!point.elevation.empty() && referenceIsDecimal(point.elevation), "ele is a decimal",
              line);
        check(!lines.atEnd(), "the file ends inside a trkpt");
        line = lines.next();
    }
    check(between(line, "    <time>", "</time>", point.time), "trkpt has a time after ele", line);
    check(isUtcTimestamp(point.time), "time is a valid UTC timestamp", line);
    lines.expect("   </trkpt>");
    return point;
}

}  // namespace

std::vector<WrittenTrack> checkGpx(std::string_view gpx) {
    Lines lines(gpx);
    lines.expect(kHead1);
    lines.expect(kHead2);
    std::vector<WrittenTrack> tracks;
    check(!lines.atEnd(), "the file ends after its head");
    if (lines.peek() == "</gpx>") {
        lines.next();
        check(lines.atEnd(), "nothing follows </gpx>");
        return tracks;
    }
    for (;;) {
        lines.expect("<trk>");
        WrittenTrack track;
        check(!lines.atEnd(), "the file ends inside a trk");
        const std::string_view nameLine = lines.next();
        check(between(nameLine, " <name>", "</name>", track.name) && isTrackName(track.name),
              "a trk begins with its name", nameLine);
        lines.expect(" <trkseg>");
        for (;;) {
            check(!lines.atEnd(), "the file ends inside a trkseg");
            if (lines.peek().rfind("   <trkpt ", 0) != 0) break;
            track.points.push_back(readPoint(lines));
        }
        tracks.push_back(std::move(track));
        const std::string_view closing = lines.next();
        if (closing == " </trkseg>") {
            lines.expect("</trk>");
            continue;
        }
        check(closing == "  </trkseg>", "a trkseg closes after its points", closing);
        lines.expect(" </trk>");
        lines.expect("</gpx>");
        check(lines.atEnd(), "nothing follows </gpx>");
        return tracks;
    }
}

}  // namespace qxgpx::fuzz
