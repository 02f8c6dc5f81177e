#pragma once

#include <string>
#include <variant>
#include <vector>

#include "core/terms/defaults.h"
#include "core/terms/run_settings.h"

namespace qxgpx::cli {

// The threads a conversion uses unless told: one a core, at most four, where the ordered
// write to the target already limits a single file.
int defaultJobs();
inline constexpr int kMaxJobs = 64;

// What the user asked for, every value already checked.
struct CommandLine {
    std::vector<std::string> sources;  // "-" is standard input
    std::string output;                // -o; empty when not given, "-" is standard output
    std::string directory;             // -d; empty when not given
    std::string step{defaults::kStepMinutes};
    std::string zone{defaults::kZone};
    bool filter = defaults::kFilterEnabled;
    std::string minSpeed{defaults::kMinSpeed};
    std::string maxSpeed{defaults::kMaxSpeed};
    bool speedExtension = false;     // --speed-extension: each point's logged speed in the GPX
    std::string shift;               // --shift: the clock's error, added to every time; or empty
    std::string maxJump;             // --max-jump, km/h; empty when not given
    bool dropRepeatedTimes = false;  // --drop-repeated-times
    bool dropEmptyTracks = false;    // --drop-empty-tracks
    // The ten above, read; parseCommandLine fills it in.
    RunSettings settings;
    bool force = false;
    bool quiet = false;
    int jobs = defaultJobs();  // threads: several sources convert side by side
    std::string report;        // --report; empty when not given, "-" is standard output
    bool reports = false;      // --reports: one report beside each target
    // --format: gpx, kml or geojson; empty when not given, when the -o name's ending tells
    // (see trackFormatOfName), and GPX for any other. Read into settings.format.
    std::string format;

    bool operator==(const CommandLine&) const = default;
};

// Text to print on standard output before ending successfully (--help, --version).
struct InformationRequest {
    std::string text;
};

// A command line that cannot be run; the message is Traditional Chinese and ends in a
// line end.
struct UsageError {
    std::string message;
};

using ParsedCommandLine = std::variant<CommandLine, InformationRequest, UsageError>;

// Reads and checks the arguments after the program name.
ParsedCommandLine parseCommandLine(const std::vector<std::string>& arguments);

// Returns the --help text.
const std::string& helpText();

// Returns the --version text, e.g. "qxgpx-convert 0.6.9\n".
std::string versionText();

}  // namespace qxgpx::cli
