#pragma once

#include <cstdio>
#include <functional>
#include <ostream>
#include <system_error>

#include "core/drive/conversion_driver.h"
#include "core/drive/parallel/piece_cutter_p.h"
#include "core/drive/parallel/piece_flow_p.h"
#include "core/drive/parallel/piece_p.h"
#include "core/track/carried_track.h"
#include "core/track/geojson_track_writer.h"
#include "core/track/gpx_track_writer.h"
#include "core/track/kml_track_writer.h"
#include "core/track/track_builder.h"

namespace qxgpx {

// Drives a conversion over threads of its own, for settings that never change during the run:
// cuts the log into pieces of whole lines (PieceCutter), or has the workers read a file's
// parts themselves, has workers read the pieces into rows, passes the rows in order through
// the builder on the caller's thread, and has workers format them and a writer write them out
// in order (PieceFlow). `Writer`, of the run's format, writes the head and the tail; a format
// that holds the open track's second array (KML, GeoJSON) has each piece take up the tracks
// where the pieces before leave them (CarriedTrack).
template <class Writer>
class BasicParallelDriver final : public ConversionDriver, PiecePass {
  public:
    static constexpr std::size_t kPieceSize = PieceFlow::kPieceSize;

    BasicParallelDriver(int workers, const RunSettings& settings, ProgressSink& progress,
                        std::ostream& out);

    void setListener(RunListener* listener) override;
    void start() override;
    void feed(std::string_view bytes) override {
        if (!stopped()) cutter_.feed(bytes);
    }
    std::span<char> lend() override { return cutter_.lend(); }
    void commit(std::size_t size) override {
        if (!stopped()) cutter_.commit(size);
    }
    bool readsFileParts() const override { return true; }
    std::error_code convertFile(std::FILE* file,
                                const std::function<void(std::uint64_t)>& onRead) override;
    void flush() override;
    void finish() override;
    void stop() override { builder_.stop(); }
    bool stopped() const override { return builder_.stopped(); }
    const RunTotals& totals() const override { return builder_.totals(); }
    bool outputGood() const override { return flow_.outputGood(); }

  private:
    TrackBuilder builder_;
    Writer writer_;         // of the head and the tail
    CarriedTrack carried_;  // after the pieces passed
    PieceReading reading_;
    PieceFlow flow_;
    PieceCutter cutter_;
    TripFigures* figures_ = nullptr;  // the listener's, when the workers measure them
    std::error_code readError_;       // of a part of the file
    bool fileEnded_ = false;          // a part passed found the file's end

    bool pass(Piece& piece) override;
    void written(Piece& piece) override;
};

extern template class BasicParallelDriver<GpxTrackWriter>;
extern template class BasicParallelDriver<KmlTrackWriter>;
extern template class BasicParallelDriver<GeoJsonTrackWriter>;

using ParallelDriver = BasicParallelDriver<GpxTrackWriter>;

}  // namespace qxgpx
