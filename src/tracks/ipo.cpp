// Ipo: reading animation curves (value curves and Bezier paths) and evaluating them with a segment cursor.
#include "tracks/ipo.hpp"

#include "io/xml_node.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

// Reads animation curves into timed points and evaluates them at a given time. A curve for a
// single channel stores its value in a point's x and its time in w, while a LocXYZ path stores
// positions and derives the times from arc length and speed. update() picks the output by channel,
// and get() maps the time into the curve's range, finds the segment and interpolates in it. Copies
// share the curve data but search from their own cursor. The names below must stand in the order
// of the channel enum, since a name's position is cast to the channel.
const std::string Ipo::m_all_channel_names[IPO_MAX] = {"LocX", "LocY", "LocZ",   "LocXYZ", "RotX",
                                                       "RotY", "RotZ", "ScaleX", "ScaleY", "ScaleZ"};

namespace
{
// Single-value curves are read with index 0, paths with 0 to 2.
float component(const Vec3& v, unsigned int i)
{
    return i == 0 ? v.getX() : (i == 1 ? v.getY() : v.getZ());
}
} // namespace

// ----------------------------------------------------------------------------
// IpoData

Ipo::IpoData::IpoData(const XMLNode& curve, float fps, bool reverse)
{
    // Another element leaves the point list empty, and update() then returns without writing a
    // value.
    if (curve.getName() != "curve")
    {
        fprintf(stderr, "Expected 'curve' for animation, got '%s' --> Ignored.\n", curve.getName().c_str());
        return;
    }
    std::string channel;
    curve.get("channel", &channel);
    // IPO_MAX, one past the last channel, marks a name that has not been found.
    m_channel = IPO_MAX;
    for (int i = 0; i < IPO_MAX; i++)
    {
        if (m_all_channel_names[i] == channel)
        {
            m_channel = (IpoChannels)i;
            break;
        }
    }
    if (m_channel == IPO_MAX)
    {
        fprintf(stderr, "Unknown animation channel: '%s' - aborting.\n", channel.c_str());
        throw std::runtime_error("Unknown animation channel '" + channel + "' in a curve of '" +
                                 curve.getFilename() + "'.");
    }

    // Bezier is the fallback for a name that is neither 'const' nor 'linear'.
    std::string interpolation;
    curve.get("interpolation", &interpolation);
    if (interpolation == "const")
        m_interpolation = IP_CONST;
    else if (interpolation == "linear")
        m_interpolation = IP_LINEAR;
    else
        m_interpolation = IP_BEZIER;

    std::string extend;
    curve.get("extend", &extend);
    if (extend == "cyclic")
        m_extend = ET_CYCLIC;
    else
    {
        if (extend != "const")
            fprintf(stderr, "Unsupported extend '%s' - defaulting to CONST.\n", extend.c_str());
        m_extend = ET_CONST;
    }

    // Frame numbers become seconds; a rate that is not positive would make every time infinite.
    if (!(fps > 0.0f))
        fps = 25.0f;
    // A path takes its times from its speed, so the frame rate matters to the other channels
    // alone.
    if (m_channel == IPO_LOCXYZ)
        readCurve(curve, reverse);
    else
        readIPO(curve, fps, reverse);
}

void Ipo::IpoData::readIPO(const XMLNode& curve, float fps, bool reverse)
{
    // Both limits start far on the wrong side, so that the first point replaces them. With no
    // points they stay there, but Ipo::get() returns before using them.
    m_start_time = 999999.9f;
    m_end_time = -999999.9f;
    const unsigned int n = curve.getNumNodes();
    for (unsigned int i = 0; i < n; i++)
    {
        const XMLNode* node = curve.getNode(reverse ? n - 1 - i : i);
        irr::core::vector2df xy(0, 0);
        node->get("c", &xy);
        // Frames count from 1, so frame 1 is time 0, and at 25 frames per second frame 51 is 2
        // seconds.
        const float t = (xy.X - 1) / fps;
        m_points.push_back(Vec3(xy.Y, 0, 0, t));
        m_start_time = std::min(m_start_time, t);
        m_end_time = std::max(m_end_time, t);
        if (m_interpolation == IP_BEZIER)
        {
            // A missing second handle repeats the first one's value: the pair is not reset.
            irr::core::vector2df handle(0, 0);
            node->get(reverse ? "h2" : "h1", &handle);
            // Just the handle's value is kept; its own time is dropped and the point's time stored
            // instead. The handle lists must stay parallel to m_points, because evaluation indexes
            // them by point number.
            m_handle1.push_back(Vec3(handle.Y, 0, 0, t));
            node->get(reverse ? "h1" : "h2", &handle);
            m_handle2.push_back(Vec3(handle.Y, 0, 0, t));
        }
    }
}

// Reads a path through space. Bezier segments are broken into short straight pieces while loading,
// since times by arc length need the length along the curve. In reverse the points are read from
// last to first and the two handles of each point change roles, so the path keeps its shape.
void Ipo::IpoData::readCurve(const XMLNode& curve, bool reverse)
{
    float speed = 30.0f;
    curve.get("speed", &speed);
    // Written as a negated comparison so that a NaN is caught too. The speed is a divisor below,
    // and zero would give infinite times.
    if (!(speed > 0.0f) || !std::isfinite(speed))
    {
        fprintf(stderr, "Curve speed %f in '%s' is not positive - using 30.\n", speed,
                curve.getFilename().c_str());
        speed = 30.0f;
    }
    m_start_time = 0.0f;
    m_end_time = -999999.9f;
    const unsigned int n = curve.getNumNodes();
    auto required = [&](const XMLNode* node, const char* name, unsigned int i)
    {
        Vec3 v;
        // A path point has no usable default, so a missing value stops the load. The number
        // reported counts in reading order, which in reverse starts at the last point.
        if (!node->get(name, &v))
            throw std::runtime_error("Path point " + std::to_string(i) + " of a curve in '" +
                                     curve.getFilename() + "' lacks a valid '" + name + "'.");
        return v;
    };
    Vec3 previous_handle2;
    for (unsigned int i = 0; i < n; i++)
    {
        const XMLNode* node = curve.getNode(reverse ? n - 1 - i : i);
        const Vec3 point = required(node, "c", i);
        if (m_interpolation == IP_BEZIER)
        {
            const Vec3 handle1 = required(node, reverse ? "h2" : "h1", i);
            const Vec3 handle2 = required(node, reverse ? "h1" : "h2", i);
            m_handle1.push_back(handle1);
            m_handle2.push_back(handle2);
            if (i > 0)
            {
                // A copy: the subdivision appends to m_points, which may move its storage.
                const Vec3 previous = m_points.back();
                // Adds the points strictly between the two ends; the end point itself follows
                // below, so no point is stored twice. The segment is shaped by the previous
                // point's second handle and this point's first one.
                approximateBezier(0.0f, 1.0f, previous, point, previous_handle2, handle1, 0);
            }
            previous_handle2 = handle2;
        }
        m_points.push_back(point);
    }
    if (m_interpolation == IP_BEZIER)
    {
        // The added points now carry the shape, so straight interpolation between them is enough.
        // The handles no longer match the points by number and must not be used for evaluation.
        m_interpolation = IP_LINEAR;
        m_handle1.clear();
        m_handle2.clear();
    }
    // Times by arc length at the path's speed.
    for (size_t k = 0; k < m_points.size(); k++)
    {
        // Each time builds on the one before, so the loop must run forwards. At speed 30, points
        // 60 units apart lie 2 seconds apart; points at the same place get equal times, which
        // IpoData::get() handles.
        const float t =
            k == 0 ? 0.0f : m_points[k - 1].getW() + (m_points[k] - m_points[k - 1]).length() / speed;
        m_points[k].setW(t);
    }
    if (!m_points.empty())
        m_end_time = m_points.back().getW();
}

// Halves the parameter range until a piece is at most 2 units long, and adds the midpoint at each
// split. Left half, midpoint, right half is the order that keeps m_points sorted along the path.
// The ends and handles stay those of the whole segment; only t0 and t1 narrow.
void Ipo::IpoData::approximateBezier(float t0, float t1, const Vec3& p0, const Vec3& p1, const Vec3& h0,
                                     const Vec3& h1, unsigned int depth)
{
    // Splits happen at depths 0 to 6, so one segment adds at most 127 points, however long it is.
    if (depth > 6)
        return;
    if (approximateLength(t0, t1, p0, p1, h0, h1) <= 2.0f)
        return;
    const float tm = (t0 + t1) * 0.5f;
    approximateBezier(t0, tm, p0, p1, h0, h1, depth + 1);
    Vec3 middle = getCubicBezier(tm, p0, h0, h1, p1);
    middle.setW(0.0f);
    m_points.push_back(middle);
    approximateBezier(tm, t1, p0, p1, h0, h1, depth + 1);
}

// Sums ten straight chords between t0 and t1. Chords cut corners, so the result can fall slightly
// short of the true length.
float Ipo::IpoData::approximateLength(float t0, float t1, const Vec3& p0, const Vec3& p1, const Vec3& h0,
                                      const Vec3& h1)
{
    float length = 0.0f;
    Vec3 previous = getCubicBezier(t0, p0, h0, h1, p1);
    for (int k = 1; k <= 10; k++)
    {
        const Vec3 next = getCubicBezier(t0 + k * (t1 - t0) / 10.0f, p0, h0, h1, p1);
        length += (next - previous).length();
        previous = next;
    }
    return length;
}

// Evaluates the curve as a polynomial in t: t = 0 gives p0 and t = 1 gives p1. With p0 and h0 at 0
// and h1 and p1 at 10, c is 0, b is 30 and a is -20, so t = 0.5 gives 5.
float Ipo::IpoData::getCubicBezier(float t, float p0, float h0, float h1, float p1)
{
    const float c = 3.0f * (h0 - p0);
    const float b = 3.0f * (h1 - h0) - c;
    const float a = p1 - p0 - c - b;
    return ((a * t + b) * t + c) * t + p0;
}

// Here the end point comes last, whereas the subdivision methods take both end points before the
// handles; mixing up the two orders would still compile.
Vec3 Ipo::IpoData::getCubicBezier(float t, const Vec3& p0, const Vec3& h0, const Vec3& h1, const Vec3& p1)
{
    return Vec3(getCubicBezier(t, p0.getX(), h0.getX(), h1.getX(), p1.getX()),
                getCubicBezier(t, p0.getY(), h0.getY(), h1.getY(), p1.getY()),
                getCubicBezier(t, p0.getZ(), h0.getZ(), h1.getZ(), p1.getZ()));
}

float Ipo::IpoData::adjustTime(float t) const
{
    // Both limits are included, so a cyclic curve shows its last point at exactly its end time and
    // does not jump to the start.
    if (t >= m_start_time && t <= m_end_time)
        return t;
    const float range = m_end_time - m_start_time;
    // A curve without a time range (one point, or points at one time) has nothing to cycle.
    if (m_extend == ET_CONST || !(range > 0.0f))
        return t < m_start_time ? m_start_time : m_end_time;
    // The remainder of a negative time is negative too; moving it up by one period keeps the
    // curve periodic before its first point instead of running off below its start time.
    float r = std::fmod(t, range);
    if (r < 0.0f)
        r += range;
    // Adding the range to a tiny negative remainder can round up to the range itself; that instant
    // belongs to the start of the next period.
    if (r >= range)
        r = 0.0f;
    return r + m_start_time;
}

float Ipo::IpoData::get(float t, unsigned int index, unsigned int n) const
{
    const Vec3& p = m_points[n];
    // The last point begins no segment, so its own value is the answer.
    if (n + 1 >= m_points.size())
        return component(p, index);
    const Vec3& q = m_points[n + 1];
    // A stepped curve holds each value until the next point's time, and the last value from its
    // time on, so that it reaches its last value at its end time and keeps it.
    if (m_interpolation == IP_CONST)
        return component(t >= q.getW() ? q : p, index);
    const float dt = q.getW() - p.getW();
    // Two points at the same time: the segment has no length, so its start value stands.
    if (dt == 0.0f)
        return component(p, index);
    // The fraction of the segment's time that has passed: between points at 2 and 6 seconds, time
    // 3 gives 0.25. Linear and Bezier evaluation both use it.
    const float f = (t - p.getW()) / dt;
    if (m_interpolation == IP_LINEAR)
        return component(p, index) + (component(q, index) - component(p, index)) * f;
    return getCubicBezier(f, component(p, index), component(m_handle2[n], index),
                          component(m_handle1[n + 1], index), component(q, index));
}

// ----------------------------------------------------------------------------
// Ipo

Ipo::Ipo(const XMLNode& curve, float fps, bool reverse)
    : m_ipo_data(new IpoData(curve, fps, reverse)), m_own_ipo_data(true)
{
}

// Borrows the data without owning it, so the curve that owns it must outlive the copies, including
// copies made from a copy.
Ipo::Ipo(const Ipo* original) : m_ipo_data(original->m_ipo_data), m_own_ipo_data(false) {}

Ipo::~Ipo()
{
    if (m_own_ipo_data)
        delete m_ipo_data;
}

Ipo* Ipo::clone() const
{
    return new Ipo(this);
}

// Writes just the component its channel controls and leaves the others alone, so several curves
// can fill the same vectors in turn. A null pointer means the caller does not want that kind of
// value.
void Ipo::update(float time, Vec3* xyz, Vec3* hpr, Vec3* scale)
{
    if (m_ipo_data->m_points.empty())
        return;
    switch (m_ipo_data->m_channel)
    {
    case IPO_LOCX:
        if (xyz)
            xyz->setX(get(time, 0));
        break;
    case IPO_LOCY:
        if (xyz)
            xyz->setY(get(time, 0));
        break;
    case IPO_LOCZ:
        if (xyz)
            xyz->setZ(get(time, 0));
        break;
    case IPO_LOCXYZ:
        if (xyz)
        {
            const float x = get(time, 0), y = get(time, 1), z = get(time, 2);
            xyz->setX(x);
            xyz->setY(y);
            xyz->setZ(z);
        }
        break;
    case IPO_ROTX:
        if (hpr)
            hpr->setX(get(time, 0));
        break;
    case IPO_ROTY:
        if (hpr)
            hpr->setY(get(time, 0));
        break;
    case IPO_ROTZ:
        if (hpr)
            hpr->setZ(get(time, 0));
        break;
    case IPO_SCALEX:
        if (scale)
            scale->setX(get(time, 0));
        break;
    case IPO_SCALEY:
        if (scale)
            scale->setY(get(time, 0));
        break;
    case IPO_SCALEZ:
        if (scale)
            scale->setZ(get(time, 0));
        break;
    case IPO_MAX:
        break;
    }
}

// Finds the segment containing the time, starting from where the last call ended, so that time
// moving forward seldom needs a long search. m_next_n is the index of the segment's end point and
// lies between 1 and count - 1 after a search.
float Ipo::get(float time, unsigned int index)
{
    const std::vector<Vec3>& points = m_ipo_data->m_points;
    const unsigned int count = (unsigned int)points.size();
    if (count == 0)
        return 0.0f;
    if (count == 1)
        return component(points[0], index);
    const float t = m_ipo_data->adjustTime(time);
    // Restart the search when the time went back before the segment used last.
    unsigned int n = m_next_n;
    // This also discards a cursor that is out of range for this curve.
    if (n < 1 || n > count - 1 || t < points[n - 1].getW())
        n = 1;
    unsigned int segment = n - 1;
    if (n < count - 1 && t >= points[n].getW())
    {
        // The last segment is the answer unless the loop finds an earlier one. With points at 0,
        // 1, 2 and 3 seconds and the cursor at 1, time 1.5 stops at point 2 and gives segment 1,
        // while 2.5 runs through and gives segment 2.
        segment = count - 2;
        unsigned int cursor = count - 1;
        for (unsigned int k = n + 1; k < count - 1; k++)
        {
            if (t < points[k].getW())
            {
                segment = k - 1;
                cursor = k;
                break;
            }
        }
        n = cursor;
    }
    m_next_n = n;
    return m_ipo_data->get(t, index, segment);
}
