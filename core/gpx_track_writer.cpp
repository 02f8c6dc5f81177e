#include "core/gpx_track_writer.h"

#include <cstring>

namespace qxgpx {
namespace {

constexpr std::string_view kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\r\n"
    "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" creator=\"\" version=\"1.1\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xsi:schemaLocation=\"http://www.topografix.com/GPX/1/1 "
    "http://www.topografix.com/GPX/1/1/gpx.xsd\">\r\n";

// Collects one group of lines so that it reaches the stream in a single write.
class LineBuffer {
  public:
    LineBuffer& operator<<(std::string_view text) {
        if (text.size() > sizeof(fixed_) - used_) {
            spill();
            if (text.size() > sizeof(fixed_)) {
                out_.write(text.data(), static_cast<std::streamsize>(text.size()));
                return *this;
            }
        }
        std::memcpy(fixed_ + used_, text.data(), text.size());
        used_ += text.size();
        return *this;
    }
    char* reserve(std::size_t size) {
        if (size > sizeof(fixed_) - used_) spill();
        return fixed_ + used_;
    }
    void commit(char* end) { used_ = static_cast<std::size_t>(end - fixed_); }

    explicit LineBuffer(std::ostream& out) : out_(out) {}
    ~LineBuffer() { spill(); }

  private:
    std::ostream& out_;
    char fixed_[512];
    std::size_t used_ = 0;

    // Goes to the stream buffer directly: ostream::write builds a sentry on every call.
    void spill() {
        const auto size = static_cast<std::streamsize>(used_);
        if (out_.rdbuf()->sputn(fixed_, size) != size) out_.setstate(std::ios::badbit);
        used_ = 0;
    }
};

}  // namespace

void GpxTrackWriter::writeHead() { out_.write(kHead.data(), kHead.size()); }

void GpxTrackWriter::openTrack(std::string_view name) {
    LineBuffer lines(out_);
    lines << "<trk>\r\n <name>" << name << "</name>\r\n <trkseg>\r\n";
}

void GpxTrackWriter::writePoint(std::string_view latitude, std::string_view longitude,
                                std::string_view elevation, UtcDateTime time) {
    LineBuffer lines(out_);
    lines << "   <trkpt lat=\"" << latitude << "\" lon=\"" << longitude << "\" >\r\n";
    if (!elevation.empty()) lines << "    <ele>" << elevation << "</ele>\r\n";
    lines << "    <time>";
    char* timestamp = lines.reserve(kTimestampCapacity);
    lines.commit(timestamps_.write(timestamp, time));
    lines << "</time>\r\n   </trkpt>\r\n";
}

void GpxTrackWriter::closeTrackBetweenTracks() {
    constexpr std::string_view lines = " </trkseg>\r\n</trk>\r\n";
    out_.write(lines.data(), lines.size());
}

void GpxTrackWriter::writeTail() {
    constexpr std::string_view lines = "  </trkseg>\r\n </trk>\r\n</gpx>\r\n";
    out_.write(lines.data(), lines.size());
}

void GpxTrackWriter::writeEmptyTail() {
    constexpr std::string_view lines = "</gpx>\r\n";
    out_.write(lines.data(), lines.size());
}

}  // namespace qxgpx
