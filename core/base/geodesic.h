#pragma once

namespace qxgpx {

// Returns the length in metres of the shortest path between two points on the WGS84
// ellipsoid, given in degrees (latitudes -90 to 90, longitudes any). Vincenty's inverse
// method, to a fraction of a millimetre; near-antipodal points, where its iteration does not
// settle, are joined through the meridian halfway between them, which their geodesic crosses.
// Short steps, the usual ones of a track, are measured on the ellipsoid's local plane.
double geodesicDistance(double latitude1, double longitude1, double latitude2, double longitude2);

}  // namespace qxgpx
