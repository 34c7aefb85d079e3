/*
 * Does the plane arithmetic for placing shapes: it joins and clips rectangles, builds affine maps
 * from position, scale and rotation, chains and inverts them, and sends points and rectangles
 * through them. The functions keep no state and return new values.
 */
#include "platform/engine/geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tw::platform {

Rect Rect::united(const Rect& o) const {
    if (o.empty()) return *this;
    if (empty()) return o;
    const double left = std::min(x, o.x);
    const double top = std::min(y, o.y);
    const double right = std::max(x + w, o.x + o.w);
    const double bottom = std::max(y + h, o.y + o.h);
    return Rect{left, top, right - left, bottom - top};
}

Rect Rect::intersected(const Rect& o) const {
    const double left = std::max(x, o.x);
    const double top = std::max(y, o.y);
    const double right = std::min(x + w, o.x + o.w);
    const double bottom = std::min(y + h, o.y + o.h);
    // Edges that only touch share nothing: x ranges 0 to 10 and 10 to 20 give left and right both
    // 10, so the result is the zero Rect, not one with a zero or negative side.
    if (right <= left || bottom <= top) return Rect{};
    return Rect{left, top, right - left, bottom - top};
}

Affine Affine::of(double x, double y, double scaleX, double scaleY, double rotationDegrees) {
    const double r = rotationDegrees * std::numbers::pi / 180.0;
    const double cs = std::cos(r);
    const double sn = std::sin(r);
    // With unit scale and 90 degrees this is about a 0, b 1, c -1, d 0, so (1, 0) lands on (0, 1).
    return Affine{cs * scaleX, sn * scaleX, -sn * scaleY, cs * scaleY, x, y};
}

Affine Affine::then(const Affine& o) const {
    // This map's offset passes through o as well: a shift by 5 followed by a doubling gives tx 10.
    return Affine{o.a * a + o.c * b,          o.b * a + o.d * b,          o.a * c + o.c * d,
                  o.b * c + o.d * d,          o.a * tx + o.c * ty + o.tx, o.b * tx + o.d * ty + o.ty};
}

Point Affine::apply(Point p) const { return Point{a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }

std::optional<Affine> Affine::inverse() const {
    const double det = a * d - b * c;
    // A map that flattens the plane, such as one with scaleX 0, cannot be undone.
    if (std::abs(det) < 1e-12) return std::nullopt;
    const double ia = d / det;
    const double ib = -b / det;
    const double ic = -c / det;
    const double id = a / det;
    return Affine{ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
}

Rect Affine::applyToRect(const Rect& r) const {
    // After a rotation any corner may be the outermost, so all four are mapped.
    const Point corners[4] = {apply({r.x, r.y}), apply({r.x + r.w, r.y}), apply({r.x, r.y + r.h}),
                              apply({r.x + r.w, r.y + r.h})};
    double minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const Point& p : corners) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return Rect{minX, minY, maxX - minX, maxY - minY};
}

double Affine::maxScale() const { return std::max(std::hypot(a, b), std::hypot(c, d)); }

}  // namespace tw::platform
