#include "core/track/gpx_track_writer.h"

#include <cstring>

#include "core/base/byte_blocks_p.h"
#include "core/track/metres_per_second.h"

namespace qxgpx {
namespace {

constexpr std::string_view kHeadStart =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\r\n"
    "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" creator=\"\" version=\"1.1\" ";
// Declared only when a point may carry the speed, so that a file without it is as before.
constexpr std::string_view kSpeedNamespace =
    "xmlns:gpxtpx=\"http://www.garmin.com/xmlschemas/TrackPointExtension/v2\" ";
constexpr std::string_view kHeadEnd =
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xsi:schemaLocation=\"http://www.topografix.com/GPX/1/1 "
    "http://www.topografix.com/GPX/1/1/gpx.xsd\">\r\n";

constexpr std::string_view kPointOpen = "   <trkpt lat=\"";
constexpr std::string_view kPointLongitude = "\" lon=\"";
constexpr std::string_view kPointOpenEnd = "\" >\r\n";
constexpr std::string_view kElevationOpen = "    <ele>";
constexpr std::string_view kElevationClose = "</ele>\r\n";
constexpr std::string_view kTimeOpen = "    <time>";
constexpr std::string_view kPointClose = "</time>\r\n   </trkpt>\r\n";
constexpr std::size_t kPointFixedSize =
    kPointOpen.size() + kPointLongitude.size() + kPointOpenEnd.size() + kElevationOpen.size() +
    kElevationClose.size() + kTimeOpen.size() + kTimestampCapacity + kPointClose.size();
// In place of kPointClose, with the speed in between.
constexpr std::string_view kTimeClose = "</time>\r\n";
constexpr std::string_view kSpeedOpen =
    "    <extensions>\r\n"
    "     <gpxtpx:TrackPointExtension>\r\n"
    "      <gpxtpx:speed>";
constexpr std::string_view kSpeedClose =
    "</gpxtpx:speed>\r\n"
    "     </gpxtpx:TrackPointExtension>\r\n"
    "    </extensions>\r\n"
    "   </trkpt>\r\n";

char* put(char* out, std::string_view text) {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

// Copies a field as put() does, with fixed-size moves for the short fields of a point, which
// a call to memcpy would cost more than.
char* putField(char* out, std::string_view text) {
    const char* from = text.data();
    const std::size_t size = text.size();
    if (size >= 8 && size <= 16) {
        // Two moves of eight that overlap in the middle.
        std::memcpy(out, from, 8);
        std::memcpy(out + size - 8, from + size - 8, 8);
    } else if (size >= 4 && size < 8) {
        std::memcpy(out, from, 4);
        std::memcpy(out + size - 4, from + size - 4, 4);
    } else if (size < 4) {
        for (std::size_t i = 0; i < size; ++i) out[i] = from[i];
    } else {
        std::memcpy(out, from, size);
    }
    return out + size;
}

}  // namespace

GpxTrackWriter::GpxTrackWriter(std::ostream& out, std::size_t bufferSize, bool speedExtension)
    : out_(out),
      buffer_(unfilledBytes(bufferSize)),
      next_(buffer_.get()),
      end_(buffer_.get() + bufferSize),
      speedExtension_(speedExtension) {}

void GpxTrackWriter::flush() {
    const auto size = static_cast<std::streamsize>(next_ - buffer_.get());
    next_ = buffer_.get();
    if (size == 0) return;
    // Goes to the stream buffer directly: ostream::write builds a sentry on every call.
    if (!out_.good() || out_.rdbuf()->sputn(buffer_.get(), size) != size) {
        out_.setstate(std::ios::badbit);
    }
}

bool GpxTrackWriter::reserve(std::size_t size) {
    if (size <= static_cast<std::size_t>(end_ - next_)) return true;
    flush();
    return size <= static_cast<std::size_t>(end_ - buffer_.get());
}

void GpxTrackWriter::append(std::string_view text) {
    if (reserve(text.size())) {
        next_ = put(next_, text);
    } else if (out_.good() &&
               out_.rdbuf()->sputn(text.data(), static_cast<std::streamsize>(text.size())) !=
                   static_cast<std::streamsize>(text.size())) {
        out_.setstate(std::ios::badbit);
    }
}

void GpxTrackWriter::writeHead() {
    append(kHeadStart);
    if (speedExtension_) append(kSpeedNamespace);
    append(kHeadEnd);
}

void GpxTrackWriter::openTrack(std::string_view name) {
    append("<trk>\r\n <name>");
    append(name);
    append("</name>\r\n <trkseg>\r\n");
}

void GpxTrackWriter::writePoint(std::string_view latitude, std::string_view longitude,
                                std::string_view elevation, std::string_view speed,
                                UtcDateTime time) {
    if (speedExtension_) {
        appendPointWithSpeed(latitude, longitude, elevation, speed, time);
        return;
    }
    if (!reserve(kPointFixedSize + latitude.size() + longitude.size() + elevation.size())) {
        // Coordinates padded with a great many blanks: written piece by piece.
        appendPointUpToTime(latitude, longitude, elevation, time);
        append(kPointClose);
        return;
    }
    char* out = put(next_, kPointOpen);
    out = putField(out, latitude);
    out = put(out, kPointLongitude);
    out = putField(out, longitude);
    out = put(out, kPointOpenEnd);
    if (!elevation.empty()) {
        out = put(out, kElevationOpen);
        out = putField(out, elevation);
        out = put(out, kElevationClose);
    }
    out = put(out, kTimeOpen);
    out = timestamps_.write(out, time);
    next_ = put(out, kPointClose);
}

void GpxTrackWriter::appendPointUpToTime(std::string_view latitude, std::string_view longitude,
                                         std::string_view elevation, UtcDateTime time) {
    append(kPointOpen);
    append(latitude);
    append(kPointLongitude);
    append(longitude);
    append(kPointOpenEnd);
    if (!elevation.empty()) {
        append(kElevationOpen);
        append(elevation);
        append(kElevationClose);
    }
    char timestamp[kTimestampCapacity];
    append(kTimeOpen);
    append(std::string_view(
        timestamp, static_cast<std::size_t>(timestamps_.write(timestamp, time) - timestamp)));
}

void GpxTrackWriter::appendPointWithSpeed(std::string_view latitude, std::string_view longitude,
                                          std::string_view elevation, std::string_view speed,
                                          UtcDateTime time) {
    appendPointUpToTime(latitude, longitude, elevation, time);
    char metresPerSecond[kMetresPerSecondCapacity];
    const std::size_t size = metresPerSecondText(speed, metresPerSecond);
    if (size == 0) {
        // No number: the point as without the extension.
        append(kPointClose);
        return;
    }
    append(kTimeClose);
    append(kSpeedOpen);
    append(std::string_view(metresPerSecond, size));
    append(kSpeedClose);
}

void GpxTrackWriter::closeTrackBetweenTracks() { append(" </trkseg>\r\n</trk>\r\n"); }

void GpxTrackWriter::writeTail(bool trackOpen) {
    append(trackOpen ? "  </trkseg>\r\n </trk>\r\n</gpx>\r\n" : "</gpx>\r\n");
    flush();
}

}  // namespace qxgpx
