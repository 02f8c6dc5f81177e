#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <ostream>

#include "core/drive/conversion_driver.h"
#include "core/log/log_row_reader.h"
#include "core/track/geojson_track_writer.h"
#include "core/track/gpx_track_writer.h"
#include "core/track/kml_track_writer.h"
#include "core/track/track_builder.h"

namespace qxgpx {

// Drives a conversion on the caller's thread alone: each row is read, passed through the
// builder and written in turn by a `Writer` of the run's format (GpxTrackWriter or one with its
// calls), and what a feed gives reaches the stream before it returns, but for what the writer
// holds of the open track.
template <class Writer>
class BasicSequentialDriver final : public ConversionDriver {
  public:
    BasicSequentialDriver(const RunSettings& settings, LiveSettings* live, ProgressSink& progress,
                          std::ostream& out);

    void setListener(RunListener* listener) override {
        builder_.setListener(listener);
        readsPlaces_ = listener != nullptr && listener->readsEveryPlace();
    }
    void start() override { writer_.writeHead(); }
    void feed(std::string_view bytes) override;
    std::span<char> lend() override;
    void commit(std::size_t size) override;
    void flush() override {}
    void finish() override;
    void stop() override { builder_.stop(); }
    bool stopped() const override { return builder_.stopped(); }
    const RunTotals& totals() const override { return builder_.totals(); }
    bool outputGood() const override { return writer_.good(); }

    // What the row reader tells of each line (see LogRowReader).
    void row(const SourceRow& row, FastRowReader::Speed speed, const FastRowReader::Place* place) {
        // An unread speed's value is not looked at.
        if (place == nullptr) {
            builder_.takeRow(row, {speed.read, speed.value}, writer_);
            return;
        }
        // Read on this thread: the listener measures it from the point written last.
        const MeasuredPlace measured{place->latitude, place->longitude,
                                     std::numeric_limits<double>::quiet_NaN()};
        builder_.takeRow(row, {speed.read, speed.value}, writer_, &measured);
    }
    void passedOver(std::string_view line, bool cut);
    bool readsSpeeds() const { return builder_.readsSpeeds(); }
    bool readsPlaces() const { return readsPlaces_ || builder_.readsPlaces(); }

  private:
    TrackBuilder builder_;
    Writer writer_;
    LogRowReader rows_;
    std::unique_ptr<char[]> room_;
    char* roomStart_ = nullptr;
    std::uint64_t bytesTaken_ = 0;  // committed after lend()
    bool readsPlaces_ = false;      // asked of the listener once, not at every row
};

extern template class BasicSequentialDriver<GpxTrackWriter>;
extern template class BasicSequentialDriver<KmlTrackWriter>;
extern template class BasicSequentialDriver<GeoJsonTrackWriter>;

using SequentialDriver = BasicSequentialDriver<GpxTrackWriter>;

}  // namespace qxgpx
