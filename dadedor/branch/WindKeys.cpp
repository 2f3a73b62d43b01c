/*
 * Packs a point's distance and two direction angles into successive decimal places of one float.
 */
#include "dadedor/branch/WindKeys.h"

#include <algorithm>
#include <cmath>

float PackPositionKey(const LumVector3& p)
{
    LumVector3 q = p;
    if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z))
        q = LumVector3{};
    const double kPi = 3.14159265358979323846;
    const double x = q.x, y = q.y, z = q.z;
    double a = (std::atan2(y, x) + kPi) / (2.0 * kPi);
    double e = (std::atan2(z, std::sqrt(x * x + y * y)) + kPi) / (2.0 * kPi);
    a = std::min(std::max(a, 0.01), 0.99);
    e = std::min(std::max(e, 0.01), 0.99);
    const double r = std::sqrt(x * x + y * y + z * z);
    // The point (1, 0, 0) has a = e = 0.5 and gives 10 + 0.50 + 0.005 = 10.505.
    return static_cast<float>(std::floor(10.0 * r) + std::floor(100.0 * a) / 100.0 + e / 100.0);
}
