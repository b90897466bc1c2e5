#include "look/full_look_spline.hpp"

#include <algorithm>
#include <cmath>

namespace sorvane::full_look {
namespace {

// Solves the spline's tridiagonal system for the inner points' second derivatives
// (Thomas algorithm); the end points keep 0, which makes the spline natural. The
// system is diagonally dominant, so the elimination needs no pivoting.
std::vector<double> second_derivatives(const std::vector<double>& x, const std::vector<double>& y) {
    const std::size_t n = x.size();
    std::vector<double> second(n, 0.0);
    if (n < 3) {
        return second;
    }
    std::vector<double> diagonal(n, 0.0);
    std::vector<double> right(n, 0.0);
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const double before = x[i] - x[i - 1];
        const double after = x[i + 1] - x[i];
        diagonal[i] = 2.0 * (before + after);
        right[i] = 6.0 * ((y[i + 1] - y[i]) / after - (y[i] - y[i - 1]) / before);
        if (i > 1) {
            // Eliminates the sub-diagonal term `before` against the row above.
            const double factor = before / diagonal[i - 1];
            diagonal[i] -= factor * before;
            right[i] -= factor * right[i - 1];
        }
    }
    for (std::size_t i = n - 2; i >= 1; --i) {
        const double after = x[i + 1] - x[i];
        second[i] = (right[i] - after * second[i + 1]) / diagonal[i];
    }
    return second;
}

}  // namespace

NaturalSpline::NaturalSpline(const CurvePoints& points) {
    for (const CurvePoint& p : points) {
        if (std::isfinite(p.x) && std::isfinite(p.y) && (x_.empty() || p.x > x_.back())) {
            x_.push_back(p.x);
            y_.push_back(std::clamp(p.y, 0.0, 1.0));
        }
    }
    if (x_.size() < 2) {
        x_ = {0.0, 1.0};
        y_ = {0.0, 1.0};
    }
    second_ = second_derivatives(x_, y_);
}

double NaturalSpline::operator()(double x) const {
    if (!(x > x_.front())) {
        return y_.front();
    }
    if (x >= x_.back()) {
        return y_.back();
    }
    const std::size_t i =
        static_cast<std::size_t>(std::upper_bound(x_.begin(), x_.end(), x) - x_.begin() - 1);
    const double h = x_[i + 1] - x_[i];
    const double a = (x_[i + 1] - x) / h;
    const double b = (x - x_[i]) / h;
    return a * y_[i] + b * y_[i + 1] +
           ((a * a * a - a) * second_[i] + (b * b * b - b) * second_[i + 1]) * h * h / 6.0;
}

bool NaturalSpline::identity() const {
    if (x_.front() != 0.0 || x_.back() != 1.0) {
        return false;
    }
    for (std::size_t i = 0; i < x_.size(); ++i) {
        if (x_[i] != y_[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace sorvane::full_look
