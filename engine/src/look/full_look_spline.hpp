// The point curves' interpolation: a natural cubic spline (second derivative zero
// at the end points), flat outside the first and last point.
#pragma once

#include <vector>

#include "sorvane/engine.hpp"

namespace sorvane::full_look {

class NaturalSpline {
public:
    // Points whose x is not finite or not above the previous kept point's x are
    // left out; y is clamped to [0, 1]. Fewer than two points give the identity.
    explicit NaturalSpline(const CurvePoints& points);
    double operator()(double x) const;
    // True when the curve is y = x everywhere on [0, 1].
    bool identity() const;

private:
    std::vector<double> x_;
    std::vector<double> y_;
    std::vector<double> second_;  // second derivative at each point
};

}  // namespace sorvane::full_look
