// InterpolationArray: a piecewise-linear function y(x) given by points ("x:y" pairs in data files).
#pragma once

#include <vector>

/** Points (x, y) with x never decreasing, and linear interpolation between them. Outside the
 *  range of x values the end value is returned (no extrapolation). Equal x values are allowed: the
 *  segment between them gets a very steep slope, and at that x the lower point decides.
 *
 *  Indices are not checked: callers pass indices below `size()`. */
class InterpolationArray
{
public:
    /** Appends a point. Returns 1, or 0 (changing nothing) when x is smaller than the last x. */
    int push_back(float x, float y);

    /** The number of points. */
    unsigned int size() const { return (unsigned int)m_x.size(); }

    float getX(unsigned int i) const { return m_x[i]; }
    float getY(unsigned int i) const { return m_y[i]; }

    /** Replaces a point's y value and recomputes the slopes of the segments on both sides. */
    void setY(unsigned int i, float y);

    /** The value at x: the first y below the range, the last y above it, linear in between.
     *  An array without points gives 0. */
    float get(float x) const;

private:
    /** The slope between points i and i + 1; equal x values divide by 0.001 instead of 0. */
    float slopeBetween(unsigned int i) const;

    std::vector<float> m_x;
    std::vector<float> m_y;
    /** m_delta[i] is the slope of the segment from point i to point i + 1. */
    std::vector<float> m_delta;
};
