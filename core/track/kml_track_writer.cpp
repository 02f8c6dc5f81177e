#include "core/track/kml_track_writer.h"

#include "core/track/track_text.h"

namespace qxgpx {

void KmlTrackWriter::writeHead() {
    sink_.text().append(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "<kml xmlns=\"http://www.opengis.net/kml/2.2\" "
        "xmlns:gx=\"http://www.google.com/kml/ext/2.2\">\r\n"
        "<Document>\r\n");
}

void KmlTrackWriter::openTrack(std::string_view name) {
    std::string& text = sink_.text();
    text.append("<Placemark>\r\n <name>");
    appendXmlEscaped(text, name);
    // The log's elevations are above the sea, not the ground.
    text.append(
        "</name>\r\n <gx:Track>\r\n"
        "  <altitudeMode>absolute</altitudeMode>\r\n");
}

void KmlTrackWriter::writePoint(std::string_view latitude, std::string_view longitude,
                                std::string_view elevation, std::string_view /*speed*/,
                                UtcDateTime time) {
    std::string& text = sink_.text();
    char timestamp[kTimestampCapacity];
    const char* end = timestamps_.write(timestamp, time);
    text.append("  <when>");
    text.append(timestamp, static_cast<std::size_t>(end - timestamp));
    text.append("</when>\r\n");
    coordinates_.append("  <gx:coord>");
    appendPlainDecimal(coordinates_, longitude);
    coordinates_.push_back(' ');
    appendPlainDecimal(coordinates_, latitude);
    if (!elevation.empty()) {
        coordinates_.push_back(' ');
        appendPlainDecimal(coordinates_, elevation);
    }
    coordinates_.append("</gx:coord>\r\n");
    sink_.flushWhenFull();
}

void KmlTrackWriter::resume(const CarriedTrack& carried) { carriedOpen_ = carried.open; }

void KmlTrackWriter::closeTrackBetweenTracks() {
    std::string& text = sink_.text();
    if (carriedOpen_) {
        carriedHeldAt_ = sink_.size();
        carriedOpen_ = false;
    }
    text.append(coordinates_);
    coordinates_.clear();
    text.append(" </gx:Track>\r\n</Placemark>\r\n");
    sink_.flushWhenFull();
}

void KmlTrackWriter::writeTail(bool trackOpen) {
    if (trackOpen) closeTrackBetweenTracks();
    sink_.text().append("</Document>\r\n</kml>\r\n");
    flush();
}

}  // namespace qxgpx
