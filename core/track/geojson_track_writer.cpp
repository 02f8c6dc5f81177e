#include "core/track/geojson_track_writer.h"

#include "core/track/track_text.h"

namespace qxgpx {

void GeoJsonTrackWriter::markCarriedHeld() {
    if (carriedOpen_) carriedHeldAt_ = sink_.size();
}

void GeoJsonTrackWriter::writeHead() {
    sink_.text().append("{\"type\":\"FeatureCollection\",\"features\":[\r\n");
}

void GeoJsonTrackWriter::openTrack(std::string_view name) {
    std::string& text = sink_.text();
    if (trackWritten_) text.append(",\r\n");
    text.append("{\"type\":\"Feature\",\"properties\":{\"name\":\"");
    appendJsonEscaped(text, name);
    text.append("\",\"coordTimes\":[\r\n");
    points_ = 0;
}

void GeoJsonTrackWriter::writePoint(std::string_view latitude, std::string_view longitude,
                                    std::string_view elevation, std::string_view /*speed*/,
                                    UtcDateTime time) {
    std::string& text = sink_.text();
    // Each item but the last ends its line with the comma.
    if (points_ > 0) {
        text.append(",\r\n");
        positions_.append(",\r\n");
    }
    ++points_;
    char timestamp[kTimestampCapacity];
    const char* end = timestamps_.write(timestamp, time);
    text.push_back('"');
    text.append(timestamp, static_cast<std::size_t>(end - timestamp));
    text.push_back('"');
    positions_.push_back('[');
    appendPlainDecimal(positions_, longitude);
    positions_.push_back(',');
    appendPlainDecimal(positions_, latitude);
    if (!elevation.empty()) {
        positions_.push_back(',');
        appendPlainDecimal(positions_, elevation);
    }
    positions_.push_back(']');
    sink_.flushWhenFull();
}

void GeoJsonTrackWriter::resume(const CarriedTrack& carried) {
    carriedOpen_ = carried.open;
    points_ = carried.open ? carried.points : 0;
    // The open track's separator is written; after it closes, one goes before the next.
    trackWritten_ = carried.anyTrack;
}

void GeoJsonTrackWriter::closeTrackBetweenTracks() {
    std::string& text = sink_.text();
    if (points_ > 0) text.append("\r\n");
    text.append("]},\"geometry\":");
    if (points_ == 0) {
        markCarriedHeld();  // of no position
        text.append("null}");
    } else if (points_ == 1) {
        text.append("{\"type\":\"Point\",\"coordinates\":");
        markCarriedHeld();
        text.append(positions_);
        text.append("}}");
    } else {
        text.append("{\"type\":\"LineString\",\"coordinates\":[\r\n");
        markCarriedHeld();
        text.append(positions_);
        text.append("\r\n]}}");
    }
    positions_.clear();
    points_ = 0;
    trackWritten_ = true;
    carriedOpen_ = false;
    sink_.flushWhenFull();
}

void GeoJsonTrackWriter::writeTail(bool trackOpen) {
    if (trackOpen) closeTrackBetweenTracks();
    sink_.text().append(trackWritten_ ? "\r\n]}\r\n" : "]}\r\n");
    flush();
}

}  // namespace qxgpx
