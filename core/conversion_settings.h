#pragma once

#include <cstdint>
#include <string>

namespace qxgpx {

// What a run asks its front end for; asked afresh for every accepted row, so that a change
// made during a run takes effect from the next row.
class ConversionSettings {
  public:
    virtual ~ConversionSettings() = default;

    virtual bool filterEnabled() const = 0;
    // Speeds in km/h, as decimal text.
    virtual std::string maxSpeed() const = 0;
    virtual std::string minSpeed() const = 0;
    // Minutes of pause that start a new track, as text.
    virtual std::string stepMinutes() const = 0;
    // A zone label such as "+08:00".
    virtual std::string zone() const = 0;

    // Returns a number that changes whenever any setting does; rows that see the number unchanged
    // reuse what was read (a 1M-row run: 0.27 s -> 0.22 s). kUnknownRevision reads every row;
    // kFixedRevision, for settings that never change during a run, is asked for at the start
    // alone.
    static constexpr std::uint64_t kUnknownRevision = 0;
    static constexpr std::uint64_t kFixedRevision = ~std::uint64_t(0);
    virtual std::uint64_t revision() const { return kUnknownRevision; }
};

}  // namespace qxgpx
