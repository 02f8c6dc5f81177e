#include "core/base/geodesic.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>
#include <optional>

namespace qxgpx {
namespace {

constexpr double kA = 6378137.0;          // semi-major axis, metres
constexpr double kF = 1 / 298.257223563;  // flattening
constexpr double kB = kA * (1 - kF);      // semi-minor axis
constexpr double kE2 = kF * (2 - kF);     // first eccentricity squared
constexpr double kDegree = std::numbers::pi / 180;
// Steps shorter than this in both latitude and longitude (radians, about 1 km) are measured
// on the local plane, whose error is of the order of the step squared: below 1e-7 of it.
constexpr double kShortStep = 1.5e-4;

// Wraps a longitude difference in degrees to [-180, 180]; a log's longitudes lie within
// [-180, 180), so that one turn is the most to take away.
double wrapped(double degrees) {
    if (degrees > 180) return degrees <= 540 ? degrees - 360 : std::remainder(degrees, 360.0);
    if (degrees < -180) return degrees >= -540 ? degrees + 360 : std::remainder(degrees, 360.0);
    return degrees;
}

// The sine and cosine of an angle within [-pi/2, pi/2], for fewer instructions than the library:
// those of the nearest multiple of pi/64, from a table, turned by the rest, at most pi/128,
// whose series are cut where their terms drop below a double's last digit.
struct SineCosine {
    double sine;
    double cosine;
};
constexpr int kTableSteps = 64;  // of the half turn
constexpr double kTableStep = std::numbers::pi / kTableSteps;
const std::array<SineCosine, kTableSteps / 2 + 1> kTable = [] {
    std::array<SineCosine, kTableSteps / 2 + 1> table{};
    for (int k = 0; k <= kTableSteps / 2; ++k) {
        table[static_cast<std::size_t>(k)] = {std::sin(k * kTableStep), std::cos(k * kTableStep)};
    }
    return table;
}();

// Rounds to the nearest whole number, ties to even, as std::nearbyint does in the default
// rounding mode, for |value| below 2^51, without the library's call: adding 1.5 * 2^52 leaves no
// bits below the units. A zero may come out as +0 where the library gives -0, which the sums
// below cannot tell apart.
double nearestWhole(double value) {
    constexpr double kShift = 0x1.8p52;
    return (value + kShift) - kShift;
}

// Divisions are the slow steps of a short step: each constant divisor is taken as a product
// with its reciprocal, within a unit of the last place, far below the plane's own error.
SineCosine sineCosine(double angle) {
    constexpr double kPerTableStep = 1 / kTableStep;
    const double turns = nearestWhole(angle * kPerTableStep);
    const double rest = angle - turns * kTableStep;
    const double r2 = rest * rest;
    const double restSine =
        rest * (1 - r2 * (1.0 / 6) * (1 - r2 * (1.0 / 20) * (1 - r2 * (1.0 / 42))));
    const double restCosine = 1 - r2 * 0.5 * (1 - r2 * (1.0 / 12) * (1 - r2 * (1.0 / 30)));
    const SineCosine& at = kTable[static_cast<std::size_t>(std::fabs(turns))];
    const double sine = turns < 0 ? -at.sine : at.sine;
    return {sine * restCosine + at.cosine * restSine, at.cosine * restCosine - sine * restSine};
}

// The local plane at the mean latitude: radii of curvature along the meridian and the
// parallel, a / w and a (1 - e^2) / w^3, from one root and one division.
double shortStep(double phi1, double phi2, double lambda) {
    const auto [sine, cosine] = sineCosine((phi1 + phi2) / 2);
    const double perW = 1 / std::sqrt(1 - kE2 * sine * sine);
    const double alongParallel = kA * perW * cosine * lambda;
    const double alongMeridian = kA * (1 - kE2) * (perW * perW * perW) * (phi2 - phi1);
    // Both are below a few kilometres: the plain root neither overflows nor loses digits.
    return std::sqrt(alongParallel * alongParallel + alongMeridian * alongMeridian);
}

// Vincenty's inverse method; nothing when its iteration does not settle (near-antipodal).
std::optional<double> vincenty(double phi1, double phi2, double longitudeDifference) {
    const double tanU1 = (1 - kF) * std::tan(phi1);
    const double tanU2 = (1 - kF) * std::tan(phi2);
    const double cosU1 = 1 / std::sqrt(1 + tanU1 * tanU1), sinU1 = tanU1 * cosU1;
    const double cosU2 = 1 / std::sqrt(1 + tanU2 * tanU2), sinU2 = tanU2 * cosU2;

    double lambda = longitudeDifference;
    double sinSigma = 0, cosSigma = 0, sigma = 0, cos2Alpha = 0, cos2SigmaM = 0;
    for (int iteration = 0;; ++iteration) {
        if (iteration == 200) return std::nullopt;
        const double sinLambda = std::sin(lambda), cosLambda = std::cos(lambda);
        const double across = cosU2 * sinLambda;
        const double along = cosU1 * sinU2 - sinU1 * cosU2 * cosLambda;
        sinSigma = std::sqrt(across * across + along * along);
        if (sinSigma == 0) return 0.0;  // the same point
        cosSigma = sinU1 * sinU2 + cosU1 * cosU2 * cosLambda;
        sigma = std::atan2(sinSigma, cosSigma);
        const double sinAlpha = cosU1 * cosU2 * sinLambda / sinSigma;
        cos2Alpha = 1 - sinAlpha * sinAlpha;
        // On the equator cos2Alpha is 0 and the term drops out.
        cos2SigmaM = cos2Alpha != 0 ? cosSigma - 2 * sinU1 * sinU2 / cos2Alpha : 0;
        const double c = kF / 16 * cos2Alpha * (4 + kF * (4 - 3 * cos2Alpha));
        const double previous = lambda;
        lambda = longitudeDifference +
                 (1 - c) * kF * sinAlpha *
                     (sigma + c * sinSigma *
                                  (cos2SigmaM + c * cosSigma * (-1 + 2 * cos2SigmaM * cos2SigmaM)));
        if (std::fabs(lambda) > std::numbers::pi) return std::nullopt;
        if (std::fabs(lambda - previous) < 1e-13) break;
    }
    const double u2 = cos2Alpha * (kA * kA - kB * kB) / (kB * kB);
    const double a = 1 + u2 / 16384 * (4096 + u2 * (-768 + u2 * (320 - 175 * u2)));
    const double b = u2 / 1024 * (256 + u2 * (-128 + u2 * (74 - 47 * u2)));
    const double deltaSigma =
        b * sinSigma *
        (cos2SigmaM + b / 4 *
                          (cosSigma * (-1 + 2 * cos2SigmaM * cos2SigmaM) -
                           b / 6 * cos2SigmaM * (-3 + 4 * sinSigma * sinSigma) *
                               (-3 + 4 * cos2SigmaM * cos2SigmaM)));
    return kB * a * (sigma - deltaSigma);
}

// Near-antipodal points: their geodesic crosses the meridian halfway between them in
// longitude (or passes a pole, which lies on it), and no path through that meridian is
// shorter, so the least sum of the two halves, each well within Vincenty's reach, is the
// distance.
double throughMidMeridian(double phi1, double phi2, double longitudeDifference) {
    const double half = longitudeDifference / 2;
    auto through = [&](double phi) {
        const auto first = vincenty(phi1, phi, half);
        const auto second = vincenty(phi, phi2, half);
        if (!first || !second) return std::numeric_limits<double>::infinity();
        return *first + *second;
    };
    constexpr int kSamples = 360;
    const double step = std::numbers::pi / kSamples;
    double best = -std::numbers::pi / 2;
    double bestLength = through(best);
    for (int i = 1; i <= kSamples; ++i) {
        const double phi = -std::numbers::pi / 2 + i * step;
        if (const double length = through(phi); length < bestLength) {
            best = phi;
            bestLength = length;
        }
    }
    // Golden-section search around the best sample.
    double low = std::fmax(best - step, -std::numbers::pi / 2);
    double high = std::fmin(best + step, std::numbers::pi / 2);
    const double ratio = (std::sqrt(5.0) - 1) / 2;
    double x1 = high - ratio * (high - low), x2 = low + ratio * (high - low);
    double f1 = through(x1), f2 = through(x2);
    for (int i = 0; i < 80; ++i) {
        if (f1 < f2) {
            high = x2;
            x2 = x1;
            f2 = f1;
            x1 = high - ratio * (high - low);
            f1 = through(x1);
        } else {
            low = x1;
            x1 = x2;
            f1 = f2;
            x2 = low + ratio * (high - low);
            f2 = through(x2);
        }
    }
    return std::fmin(bestLength, std::fmin(f1, f2));
}

// Out of line, so that a short step, the usual one, keeps to registers.
[[gnu::noinline]] double longStep(double phi1, double phi2, double lambda) {
    if (const auto length = vincenty(phi1, phi2, lambda)) return *length;
    return throughMidMeridian(phi1, phi2, lambda);
}

}  // namespace

double geodesicDistance(double latitude1, double longitude1, double latitude2, double longitude2) {
    const double phi1 = latitude1 * kDegree;
    const double phi2 = latitude2 * kDegree;
    const double lambda = wrapped(longitude2 - longitude1) * kDegree;
    if (std::fabs(phi2 - phi1) < kShortStep && std::fabs(lambda) < kShortStep) {
        return shortStep(phi1, phi2, lambda);
    }
    return longStep(phi1, phi2, lambda);
}

}  // namespace qxgpx
