// Plane geometry in game-area pixels (or a node's local units, where said): points, axis-aligned
// rectangles and the affine maps that place a node in its parent.
#pragma once

#include <optional>

namespace tw::platform {

struct Point {
    double x = 0;
    double y = 0;
};

/// An axis-aligned rectangle; empty when it has no area.
struct Rect {
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;

    bool empty() const { return w <= 0 || h <= 0; }
    bool intersects(const Rect& o) const {
        return !empty() && !o.empty() && x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h;
    }
    bool contains(double px, double py) const { return px >= x && py >= y && px < x + w && py < y + h; }
    /// The smallest rectangle holding both; an empty rectangle drops out.
    Rect united(const Rect& o) const;
    /// The part both share; empty when they do not meet.
    Rect intersected(const Rect& o) const;
};

/// A 2D affine map: (x, y) -> (a x + c y + tx, b x + d y + ty).
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    /// Scale, then rotate (degrees, clockwise on screen), then translate.
    static Affine of(double x, double y, double scaleX, double scaleY, double rotationDegrees);
    /// This map followed by outer.
    Affine then(const Affine& outer) const;
    Point apply(Point p) const;
    std::optional<Affine> inverse() const;
    /// The bounding box of the mapped rectangle.
    Rect applyToRect(const Rect& r) const;
    /// Units out per unit in along the local axis that is stretched most.
    double maxScale() const;
};

}  // namespace tw::platform
