/*
 * Passes gathered text straight to the stream's buffer and empties it.
 */
#include "core/track/text_sink.h"

namespace qxgpx {

void TextSink::flush() {
    const auto size = static_cast<std::streamsize>(text_.size());
    if (size == 0) return;
    if (!out_.good() || out_.rdbuf()->sputn(text_.data(), size) != size) {
        // sputn sets no stream state itself.
        out_.setstate(std::ios::badbit);
    }
    handed_ += text_.size();
    text_.clear();
}

}  // namespace qxgpx
