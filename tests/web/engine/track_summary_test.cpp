#include "web/engine/track_summary.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace qxgpx::web {
namespace {

struct Drawn {
    std::string name;
    long long points = 0;
    std::vector<double> path;  // longitude, latitude, ...
};

// Reads back what write() gave, one entry a track.
std::vector<Drawn> drawnTracks(const TrackSummary& summary) {
    JsonWriter json;
    summary.write(json);
    const std::string text = json.text();
    const std::regex track(R"re(\{"name":"([^"]*)","points":(\d+),"path":\[([^\]]*)\]\})re");
    std::vector<Drawn> tracks;
    for (std::sregex_iterator it(text.begin(), text.end(), track), end; it != end; ++it) {
        Drawn drawn{(*it)[1], std::stoll((*it)[2]), {}};
        const std::string numbers = (*it)[3];
        for (std::size_t from = 0; from < numbers.size();) {
            std::size_t used = 0;
            drawn.path.push_back(std::stod(numbers.substr(from), &used));
            from += used + 1;
        }
        tracks.push_back(drawn);
    }
    EXPECT_EQ(text.front(), '[');
    EXPECT_EQ(text.back(), ']');
    return tracks;
}

// Tells the summary of `count` points whose latitude is their number in the track / 1000 and
// whose longitude is 121 + the track's number; with their places as the engine read them too
// when `measured`, as a run that has a listener tells them.
void writeTrack(TrackSummary& summary, const std::string& name, int count, int trackNumber,
                bool measured = false) {
    summary.trackStarted(name);
    for (int i = 0; i < count; ++i) {
        char latitude[32];
        char longitude[32];
        std::snprintf(latitude, sizeof latitude, "%.6f", i / 1000.0);
        std::snprintf(longitude, sizeof longitude, "%.6f", 121.0 + trackNumber);
        const MeasuredPlace place{i / 1000.0, 121.0 + trackNumber, 0};
        WrittenPoint point;
        point.latitude = latitude;
        point.longitude = longitude;
        if (measured) point.measured = &place;
        summary.pointWritten(point);
    }
}

// The point numbers a path holds, from their latitudes.
std::vector<int> pointNumbers(const Drawn& track) {
    std::vector<int> numbers;
    for (std::size_t i = 1; i < track.path.size(); i += 2) {
        numbers.push_back(static_cast<int>(track.path[i] * 1000 + 0.5));
    }
    return numbers;
}

TEST(TrackSummary, AShortTrackIsDrawnThroughEveryPoint) {
    TrackSummary summary;
    summary.trackStarted("2008-01-28 07:00:00");
    WrittenPoint point;
    point.latitude = "+25.0333333";
    point.longitude = "-121.5";
    summary.pointWritten(point);
    point.latitude = "25.04";
    point.longitude = "121.5654";
    summary.pointWritten(point);
    const auto tracks = drawnTracks(summary);
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_EQ(tracks[0].name, "2008-01-28 07:00:00");
    EXPECT_EQ(tracks[0].points, 2);
    EXPECT_EQ(tracks[0].path, (std::vector<double>{-121.5, 25.033333, 121.565399, 25.040001}));
}

TEST(TrackSummary, ALongTrackKeepsABoundedEvenSampleWithItsFirstAndLastPoints) {
    for (const auto& [count, measured] : std::vector<std::pair<int, bool>>{
             {256, false}, {257, false}, {1000, false}, {4097, false}, {257, true}, {4097, true}}) {
        TrackSummary summary;
        writeTrack(summary, "long", count, 0, measured);
        const auto tracks = drawnTracks(summary);
        ASSERT_EQ(tracks.size(), 1u);
        EXPECT_EQ(tracks[0].points, count);
        const std::vector<int> numbers = pointNumbers(tracks[0]);
        ASSERT_GE(numbers.size(), 2u);
        EXPECT_LE(numbers.size(), TrackSummary::kSamplesPerTrack + 1) << count;
        EXPECT_GT(numbers.size(), TrackSummary::kSamplesPerTrack / 2) << count;
        EXPECT_EQ(numbers.front(), 0) << count;
        EXPECT_EQ(numbers.back(), count - 1) << count;
        // Every sample but the last one stride apart.
        const int stride = numbers[1] - numbers[0];
        for (std::size_t i = 1; i + 1 < numbers.size(); ++i) {
            EXPECT_EQ(numbers[i] - numbers[i - 1], stride) << count << " at " << i;
        }
    }
}

TEST(TrackSummary, ManyTracksShareThePictureAndAnEmptyOneDrawsNothing) {
    TrackSummary summary;
    constexpr int kTracks = 200;  // 100 positions each
    for (int t = 0; t < kTracks; ++t) writeTrack(summary, "track " + std::to_string(t), 300, t);
    writeTrack(summary, "empty", 0, kTracks);
    const auto tracks = drawnTracks(summary);
    ASSERT_EQ(tracks.size(), static_cast<std::size_t>(kTracks + 1));
    for (int t = 0; t < kTracks; ++t) {
        EXPECT_EQ(tracks[t].name, "track " + std::to_string(t));
        EXPECT_EQ(tracks[t].points, 300);
        const std::vector<int> numbers = pointNumbers(tracks[t]);
        ASSERT_EQ(numbers.size(), TrackSummary::kPicturePoints / (kTracks + 1));
        EXPECT_EQ(numbers.front(), 0);
        EXPECT_EQ(numbers.back(), 299);
        EXPECT_EQ(tracks[t].path[0], 121.0 + t);
    }
    EXPECT_EQ(tracks[kTracks].points, 0);
    EXPECT_TRUE(tracks[kTracks].path.empty());
}

}  // namespace
}  // namespace qxgpx::web
