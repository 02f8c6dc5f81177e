#pragma once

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
};

}  // namespace qxgpx
