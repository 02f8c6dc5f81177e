// Fuzzes a whole conversion, from log bytes in memory to GPX text, and checks that the
// output is valid GPX whose points are accepted rows of the log, in their order.
//
// The input's first line sets the run: fields separated by "|":
//   filter (0 = off) | min | max | step | zone | chunk size
//   | filter | min | max | step | zone | point
// The second group, when present, takes effect inside the pointWritten of that point,
// as a change made in the window during a run does. The rest of the input is the log.
// Each log is converted twice, whole and in chunks of the size given.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/base/time_zone.h"
#include "core/drive/conversion_driver_factory.h"
#include "core/terms/run_settings.h"
#include "fuzz/gpx_check.h"
#include "fuzz/reference.h"

namespace {

using namespace qxgpx;
using namespace qxgpx::fuzz;

struct Group {
    bool filter = true;
    std::string minimum = "2";
    std::string maximum = "80";
    std::string step = "60";
    std::string zone = "+08:00";
};

struct Plan {
    Group first;
    std::optional<Group> second;
    std::size_t switchAtPoint = 1;
    std::size_t chunkSize = 0;  // 0: the whole log at once
    std::string_view log;
};

std::size_t smallNumber(std::string_view text, std::size_t fallback) {
    if (text.empty() || text.size() > 6) return fallback;
    std::size_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return fallback;
        value = value * 10 + static_cast<std::size_t>(c - '0');
    }
    return value;
}

Group readGroup(const std::vector<std::string_view>& fields, std::size_t from) {
    Group group;
    auto field = [&](std::size_t i, std::string& into) {
        if (from + i < fields.size()) into = fields[from + i];
    };
    if (from < fields.size()) group.filter = fields[from] != "0";
    field(1, group.minimum);
    field(2, group.maximum);
    field(3, group.step);
    field(4, group.zone);
    return group;
}

Plan readPlan(std::string_view input) {
    Plan plan;
    const std::size_t lineEnd = input.find('\n');
    const std::string_view header = input.substr(0, lineEnd);
    plan.log = lineEnd == std::string_view::npos ? std::string_view() : input.substr(lineEnd + 1);
    std::vector<std::string_view> fields;
    for (std::string_view rest = header;;) {
        const std::size_t bar = rest.find('|');
        fields.push_back(rest.substr(0, bar));
        if (bar == std::string_view::npos) break;
        rest.remove_prefix(bar + 1);
    }
    plan.first = readGroup(fields, 0);
    if (fields.size() > 5) plan.chunkSize = smallNumber(fields[5], 0);
    if (fields.size() > 6) {
        plan.second = readGroup(fields, 6);
        if (fields.size() > 11)
            plan.switchAtPoint = std::max<std::size_t>(1, smallNumber(fields[11], 1));
    }
    return plan;
}

SettingTexts textsOf(const Group& group) {
    return {group.filter, group.maximum, group.minimum, group.step, group.zone};
}

// The first group's settings, changed to the second's as a window's boxes are.
struct PlannedSettings : LiveSettings {
    RunSettings settings;
    bool switched = false;

    void switchGroup(const Group& from, const Group& to) {
        switched = rereadChangedSettings(settings, textsOf(from), textsOf(to)) || switched;
    }
    const RunSettings* changed() override {
        if (!switched) return nullptr;
        switched = false;
        return &settings;
    }
};

struct CheckingSink : ProgressSink {
    const Plan* plan = nullptr;
    PlannedSettings* settings = nullptr;
    std::vector<std::string> names;
    std::vector<std::int32_t> counts;  // the points of each track as notified
    std::size_t points = 0;

    void runStarted() override {}
    void trackStarted(const std::string& name) override {
        names.push_back(name);
        counts.push_back(0);
    }
    void pointWritten(std::int32_t count) override {
        check(!counts.empty(), "a point is written inside a track");
        check(count == counts.back() + 1, "points are counted one by one in their track");
        counts.back() = count;
        ++points;
        if (plan->second && points == plan->switchAtPoint)
            settings->switchGroup(plan->first, *plan->second);
    }
    void runFinished() override {}
    void runFailed(const std::string&) override { fail("a run in memory does not fail"); }
};

struct Converted {
    std::string gpx;
    RunTotals totals;
    std::vector<std::string> names;
    std::vector<std::int32_t> counts;
};

Converted convert(const Plan& plan, const RunSettings& first, std::size_t chunkSize) {
    PlannedSettings settings;
    settings.settings = first;
    CheckingSink sink;
    sink.plan = &plan;
    sink.settings = &settings;
    std::ostringstream out;
    const auto driver = makeConversionDriver(1, first, &settings, sink, out);
    driver->start();
    std::string_view rest = plan.log;
    if (chunkSize == 0) chunkSize = rest.size() + 1;
    while (!rest.empty()) {
        const std::string_view chunk = rest.substr(0, chunkSize);
        driver->feed(chunk);
        rest.remove_prefix(chunk.size());
    }
    driver->finish();
    return {out.str(), driver->totals(), sink.names, sink.counts};
}

// A zone's name, or the zone taken from each track's place: the run then follows the zone's
// rules, which the oracle of fixed offsets below does not model (the zone table's test holds
// them to Python's zoneinfo).
bool namesAZone(const std::string& zone) {
    return !referenceZoneOffset(zone) && (TimeZone::find(zone) != nullptr || zone == kAutoZone);
}

bool settingsCanStart(const Group& group) {
    if (group.filter && (!referenceFloat(group.minimum) || !referenceFloat(group.maximum))) {
        return false;
    }
    return referenceZoneOffset(group.zone).has_value() || namesAZone(group.zone);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Plan plan = readPlan(std::string_view(reinterpret_cast<const char*>(data), size));

    const auto read = readRunSettings(textsOf(plan.first));
    const auto* first = std::get_if<RunSettings>(&read);
    check((first != nullptr) == settingsCanStart(plan.first),
          "readRunSettings refuses what it should",
          plan.first.minimum + "|" + plan.first.maximum + "|" + plan.first.zone);
    // A run is never started with settings it cannot read.
    if (first == nullptr) return 0;
    if (namesAZone(plan.first.zone) || (plan.second && namesAZone(plan.second->zone))) return 0;

    const Converted whole = convert(plan, *first, 0);
    const std::vector<WrittenTrack> tracks = checkGpx(whole.gpx);

    std::vector<ReferenceRow> accepted;
    const auto lines = referenceLines(plan.log);
    for (std::string_view line : lines) {
        if (auto row = referenceRow(line)) accepted.push_back(std::move(*row));
    }
    check(whole.totals.linesPassedOver + static_cast<std::int64_t>(accepted.size()) ==
              static_cast<std::int64_t>(lines.size()),
          "every line is either accepted or passed over");
    check(tracks.empty() == accepted.empty(), "a track opens exactly when a row is accepted");
    check(whole.totals.tracks == static_cast<std::int64_t>(tracks.size()), "tracks counted");
    check(whole.names.size() == tracks.size(), "trackStarted once per track");

    // The points written are a subsequence of the accepted rows, each with its time shifted
    // by the zone in force when it was written.
    const std::int64_t firstOffset = *referenceZoneOffset(plan.first.zone);
    std::int64_t laterOffset = firstOffset;
    if (plan.second) laterOffset = referenceZoneOffset(plan.second->zone).value_or(firstOffset);
    std::size_t next = 0;
    std::size_t written = 0;
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        check(tracks[t].name == whole.names[t], "the name written is the name notified",
              tracks[t].name);
        check(t == 0 || tracks[t].name != tracks[t - 1].name,
              "a track's name differs from the last", tracks[t].name);
        check(whole.counts[t] == static_cast<std::int32_t>(tracks[t].points.size()),
              "pointWritten counts the track's points", tracks[t].name);
        for (const fuzz::WrittenPoint& point : tracks[t].points) {
            ++written;
            const bool later = plan.second && written >= plan.switchAtPoint;
            const std::int64_t offset = later ? laterOffset : firstOffset;
            for (;; ++next) {
                check(next < accepted.size(), "a written point is a later accepted row",
                      point.latitude);
                const ReferenceRow& row = accepted[next];
                if (row.latitude == point.latitude && row.longitude == point.longitude &&
                    row.elevation == point.elevation &&
                    referenceTimestamp(row.time - offset) == point.time) {
                    break;
                }
            }
            ++next;
        }
    }
    check(whole.totals.pointsWritten == static_cast<std::int64_t>(written), "points counted");
    const bool neverFiltered = !plan.first.filter && (!plan.second || !plan.second->filter);
    check(!neverFiltered || written == accepted.size(), "without the filter every row is written");

    // However the log is cut into chunks, the same file comes out.
    check(convert(plan, *first, plan.chunkSize).gpx == whole.gpx, "chunks change nothing");
    return 0;
}
