// The sinks that the row reader and the track builder call are held to their concepts when the
// code is compiled: these cases fail the build, not a run.
#include <string_view>

#include "core/base/date_time.h"
#include "core/drive/sequential_driver.h"
#include "core/log/fast_row_reader.h"
#include "core/log/log_row_reader.h"
#include "core/log/source_row.h"
#include "core/track/geojson_track_writer.h"
#include "core/track/gpx_track_writer.h"
#include "core/track/kml_track_writer.h"
#include "core/track/track_builder.h"

namespace qxgpx {
namespace {

// The baseline has all five members in the shape the concept accepts. Each refused row sink below
// differs from it in one member, so its refusal can be put down to that member alone.
struct FullRowSink {
    void row(const SourceRow&, FastRowReader::Speed, const FastRowReader::Place*) {}
    void passedOver(std::string_view, bool) {}
    bool readsSpeeds() const { return false; }
    bool readsPlaces() const { return false; }
    bool stopped() const { return false; }
};
struct RowSinkWithoutPassedOver {
    void row(const SourceRow&, FastRowReader::Speed, const FastRowReader::Place*) {}
    bool readsSpeeds() const { return false; }
    bool readsPlaces() const { return false; }
    bool stopped() const { return false; }
};
struct RowSinkWhoseStopIsNoAnswer {
    void row(const SourceRow&, FastRowReader::Speed, const FastRowReader::Place*) {}
    void passedOver(std::string_view, bool) {}
    bool readsSpeeds() const { return false; }
    bool readsPlaces() const { return false; }
    // The name and the arguments still match. A void result cannot be used as a condition, so the
    // presence of the member is not enough.
    void stopped() const {}
};
struct RowSinkTakingTheRowByValueOfAnotherType {
    // The number of arguments is unchanged and only the first type differs, which shows that the
    // concept looks at what row accepts.
    void row(int, FastRowReader::Speed, const FastRowReader::Place*) {}
    void passedOver(std::string_view, bool) {}
    bool readsSpeeds() const { return false; }
    bool readsPlaces() const { return false; }
    bool stopped() const { return false; }
};

// A negated assertion passes whatever the cause of the refusal. When the concept gains a
// requirement, the refused sinks need it too, or they no longer test the member they are about.
static_assert(RowSink<FullRowSink>);
static_assert(RowSink<SequentialDriver>);
static_assert(!RowSink<RowSinkWithoutPassedOver>);
static_assert(!RowSink<RowSinkWhoseStopIsNoAnswer>);
static_assert(!RowSink<RowSinkTakingTheRowByValueOfAnotherType>);

// Two texts stand before the time here and three in the next struct, against the four of
// OutputThatCannotClose.
struct OutputWithoutElevation {
    void closeTrackBetweenTracks() {}
    void openTrack(std::string_view) {}
    void writePoint(std::string_view, std::string_view, UtcDateTime) {}
};
// The speed field is the writer's to turn into its extension.
struct OutputWithoutSpeed {
    void closeTrackBetweenTracks() {}
    void openTrack(std::string_view) {}
    void writePoint(std::string_view, std::string_view, std::string_view, UtcDateTime) {}
};
// Its writePoint has the full set of arguments, so the missing closeTrackBetweenTracks is what
// gets it refused.
struct OutputThatCannotClose {
    void openTrack(std::string_view) {}
    void writePoint(std::string_view, std::string_view, std::string_view, std::string_view,
                    UtcDateTime) {}
};

static_assert(TrackOutput<GpxTrackWriter>);
static_assert(TrackOutput<KmlTrackWriter>);
static_assert(TrackOutput<GeoJsonTrackWriter>);
static_assert(!TrackOutput<OutputWithoutElevation>);
static_assert(!TrackOutput<OutputWithoutSpeed>);
static_assert(!TrackOutput<OutputThatCannotClose>);

}  // namespace
}  // namespace qxgpx
