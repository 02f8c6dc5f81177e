/*
 * Runs a conversion one piece of text at a time: feed() hands bytes to the row reader, which calls
 * back row() or passedOver() on this object, and these drive the builder and the writer. A caller
 * may instead fill the room from lend() and pass the filled size to commit(), which feeds it.
 */
#include "core/drive/sequential_driver.h"

#include "core/base/byte_blocks_p.h"
#include "core/base/read_alignment_p.h"
#include "core/track/track_writer_for.h"

namespace qxgpx {
namespace {

// The size lend() gives: the size in which a run reads its source.
constexpr std::size_t kRoomSize = 1 << 20;

}  // namespace

template <class Writer>
BasicSequentialDriver<Writer>::BasicSequentialDriver(const RunSettings& settings,
                                                     LiveSettings* live, ProgressSink& progress,
                                                     std::ostream& out)
    : builder_(settings, live, progress), writer_(trackWriterFor<Writer>(out, settings)) {}

template <class Writer>
void BasicSequentialDriver<Writer>::passedOver(std::string_view line, bool cut) {
    // Counted first, since linesRead() is asked just below; the reason is worked out only when it
    // will be told.
    builder_.passOver(1, cut ? 1 : 0);
    if (builder_.tellsPassedOver()) {
        builder_.tellPassedOver(builder_.linesRead(), rows_.whyPassedOver(line, cut), line);
    }
}

template <class Writer>
void BasicSequentialDriver<Writer>::feed(std::string_view bytes) {
    rows_.feed(bytes, *this);
    // The caller looks at the stream after each feed.
    writer_.flush();
}

template <class Writer>
std::span<char> BasicSequentialDriver<Writer>::lend() {
    // Allocated on the first call and reused; the extra kReadAlignment bytes let the start shift
    // with bytesTaken_ while the span keeps its full 1048576 bytes.
    if (!room_) room_ = unfilledBytes(kRoomSize + kReadAlignment);
    roomStart_ = placeForOffset(room_.get(), bytesTaken_);
    return std::span<char>(roomStart_, kRoomSize);
}

template <class Writer>
void BasicSequentialDriver<Writer>::commit(std::size_t size) {
    bytesTaken_ += size;
    feed(std::string_view(roomStart_, size));
}

template <class Writer>
void BasicSequentialDriver<Writer>::finish() {
    // May still hand over a last row, so it comes before the tail; a stopped run gets no tail.
    rows_.finish(*this);
    if (builder_.stopped()) return;
    writer_.writeTail(builder_.trackOpen());
}

template class BasicSequentialDriver<GpxTrackWriter>;
template class BasicSequentialDriver<KmlTrackWriter>;
template class BasicSequentialDriver<GeoJsonTrackWriter>;

}  // namespace qxgpx
