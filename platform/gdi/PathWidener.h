// Turns a geometric line into the outline a winding fill paints: what the engine hands a device
// whose DrvStrokePath refuses a wide line.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gdi/Engine.h"

namespace platform::gdi {

struct WidenStyle {
    double width = 1;  // device pixels
    ULONG join = JOIN_ROUND, cap = ENDCAP_ROUND;
    double miterLimit = 10;      // apex distance from the inner corner, in line widths
    std::vector<double> dashes;  // device pixels, drawn and gap alternating, drawn first
    double phase = 0;            // how far into the dashes each figure starts
};

// The style of a geometric line, as strokeStyleOf derives it for the engine's own stroke.
WidenStyle widenStyleOf(const LINEATTRS& la, XFORMOBJ* xo);

class PathWidener {
  public:
    explicit PathWidener(const WidenStyle& style = WidenStyle{});
    // A new style for the next widen; the working buffers stay, so that one widener kept for
    // many lines allocates little once it has seen the longest.
    void setStyle(const WidenStyle& style);
    // The style of a geometric line, as widenStyleOf gives it, taken in place: a widener
    // kept from line to line makes no lists for it.
    void setStyleOf(const LINEATTRS& la, XFORMOBJ* xo);
    // The outline of the path stroked with the style, curves flattened: closed figures whose
    // union under the winding rule is the stroke. Null when the outline would be unreasonably
    // large (a dash pattern far finer than the path is long).
    std::unique_ptr<EngPath> widen(const EngPath& path);
    // The same into a path of the caller's, which may be kept from line to line: the figures
    // it held are taken apart and their lists used again for the new outline. False where
    // widen answers null (out is then empty).
    bool widen(const EngPath& path, EngPath& out);

  private:
    struct Pt {
        double x, y;
    };
    using Line = std::vector<Pt>;
    // A round join's or cap's points as offsets from its centre, for the arcs that come again:
    // at one width a rectangle's corners and a line's caps repeat, and each point of an arc
    // costs a sine and a cosine. The key is the arc's two directions, bit for bit.
    struct ArcShape {
        std::array<uint64_t, 5> key;
        std::vector<Pt> offsets;
    };

    void takeStyle();
    void strokeFigures(const EngPath& path);
    static void withoutRepeats(const Pt* from, const Pt* to, Line& into);
    void strokeFigure(const Line& pts, bool closed);
    void dashFigure(const Line& pts, bool closed);
    void outlineDash(const Pt* from, const Pt* to);
    void outlineSegment(Pt a, Pt b);
    void recycle(EngPath& out);
    void keepUnbuilt(EngPath& out);
    PathFigure& nextFigure();
    void addFigure();
    void outlineOpen(const Line& pts);
    void outlineClosed(const Line& pts);
    struct Ahead;
    struct Behind;
    template <class At>
    void side(At pt, size_t n, bool closed);
    void join(Pt at, Pt da, Pt db);
    void cap(Pt at, Pt d);
    void arc(Pt centre, Pt from, Pt to, bool halfTurn);
    const std::vector<Pt>& arcOffsets(Pt from, Pt to, bool halfTurn);
    void emit(Pt p);
    bool addQuad(const std::array<Pt, 4>& corners);
    void endFigure();

    WidenStyle style_;
    double half_ = 0;
    double arcStep_ = 0;  // radians between the points of an arc
    bool arcStepMade_ = false;
    StrokeStyle stroke_;  // what setStyleOf reads a line's style into
    // The arcs last made at this half width, replaced in turn.
    std::array<ArcShape, 8> arcs_;
    size_t arcCount_ = 0, nextArc_ = 0;
    std::vector<POINTFIX> figure_;
    EngPath* out_ = nullptr;
    size_t built_ = 0;  // figures of out_ that hold the outline so far
    // Figures of an earlier, longer outline, with their lists, to be filled again.
    std::vector<PathFigure> spareFigures_;
    size_t points_ = 0;
    // The outline's counts, taken into its path once it is whole.
    PointTally tally_;
    uint64_t lines_ = 0;
    // Working buffers, kept from figure to figure so that a dash costs no allocation of its own.
    Line input_, figurePoints_, dashPath_, dash_, heldFirstDash_, dashLine_;
};

}  // namespace platform::gdi
