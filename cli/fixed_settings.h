#pragma once

#include <string>

#include "cli/command_line.h"
#include "core/conversion_settings.h"

namespace qxgpx::cli {

// Answers the run with the values of the command line, which never change during a run.
class FixedSettings : public ConversionSettings {
  public:
    explicit FixedSettings(const CommandLine& line) : line_(line) {}

    bool filterEnabled() const override { return line_.filter; }
    std::string maxSpeed() const override { return line_.maxSpeed; }
    std::string minSpeed() const override { return line_.minSpeed; }
    std::string stepMinutes() const override { return line_.step; }
    std::string zone() const override { return line_.zone; }
    std::uint64_t revision() const override { return kFixedRevision; }

  private:
    const CommandLine& line_;
};

}  // namespace qxgpx::cli
