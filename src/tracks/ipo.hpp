// Ipo: an animation curve that makes one property of an object (position, rotation or scale) a function of
// time.
#pragma once

#include "utils/no_copy.hpp"
#include "utils/vec3.hpp"

#include <string>
#include <vector>

class XMLNode;

/** One animation curve read from a "curve" element.
 *
 *  The curve drives one channel: one coordinate of the position, the whole position along a path
 *  in space ("LocXYZ"), one rotation angle (degrees) or one scale factor. The data read from the
 *  file (`IpoData`) can be shared by several curves, each with its own evaluation cursor: a curve
 *  read from XML owns its data, a `clone()` only refers to it and must not outlive the original.
 *
 *  Curves are evaluated every frame. The cursor remembers the segment used last, so evaluating at
 *  rising times costs a constant amount of work; Bezier paths are flattened into points once, when
 *  they are read, and then interpolated linearly. */
class Ipo : public NoCopy
{
public:
    /** The channels, numbered as their names in `m_all_channel_names`; IPO_MAX drives nothing. */
    enum IpoChannels
    {
        IPO_LOCX = 0,
        IPO_LOCY,
        IPO_LOCZ,
        IPO_LOCXYZ,
        IPO_ROTX,
        IPO_ROTY,
        IPO_ROTZ,
        IPO_SCALEX,
        IPO_SCALEY,
        IPO_SCALEZ,
        IPO_MAX
    };
    static const std::string m_all_channel_names[IPO_MAX];

    /** The data of one curve as read from its element. */
    class IpoData : public NoCopy
    {
    public:
        enum InterpolationType
        {
            IP_CONST,
            IP_LINEAR,
            IP_BEZIER
        };
        enum ExtendType
        {
            ET_CONST,
            ET_CYCLIC
        };

        /** Reads a "curve" element; `fps` converts frame numbers into seconds; `reverse` reads the
         *  points last first with the handles swapped.
         *  @throws std::runtime_error naming the file for an unknown channel, and for a path point
         *  without its position (or, on a Bezier path, without its handles). */
        IpoData(const XMLNode& curve, float fps, bool reverse);

        /** The value of component `index` at time `t` (already adjusted) in segment `n`. */
        float get(float t, unsigned int index, unsigned int n) const;
        /** The time brought into the curve's range by its extend mode. */
        float adjustTime(float t) const;
        static float getCubicBezier(float t, float p0, float h0, float h1, float p1);
        static Vec3 getCubicBezier(float t, const Vec3& p0, const Vec3& h0, const Vec3& h1, const Vec3& p1);
        /** The length of the Bezier piece from t0 to t1 measured along ten straight pieces. */
        static float approximateLength(float t0, float t1, const Vec3& p0, const Vec3& p1, const Vec3& h0,
                                       const Vec3& h1);

        IpoChannels m_channel = IPO_MAX;
        InterpolationType m_interpolation = IP_BEZIER;
        ExtendType m_extend = ET_CONST;
        /** Control points; the time in seconds is each point's fourth component. */
        std::vector<Vec3> m_points;
        std::vector<Vec3> m_handle1;
        std::vector<Vec3> m_handle2;
        float m_start_time = 0.0f;
        float m_end_time = 0.0f;

    private:
        void readIPO(const XMLNode& curve, float fps, bool reverse);
        void readCurve(const XMLNode& curve, bool reverse);
        void approximateBezier(float t0, float t1, const Vec3& p0, const Vec3& p1, const Vec3& h0,
                               const Vec3& h1, unsigned int depth);
    };

    /** Reads a curve from its element; the curve owns the data.
     *  @throws std::runtime_error as IpoData. */
    Ipo(const XMLNode& curve, float fps = 25.0f, bool reverse = false);
    /** A curve sharing the original's data, with its own cursor at the start; it must not
     *  outlive the original. */
    explicit Ipo(const Ipo* original);
    virtual ~Ipo();

    /** A new curve, owned by the caller, sharing this curve's data. */
    Ipo* clone() const;
    /** Restarts the segment search. */
    void reset() { m_next_n = 1; }
    /** Writes the curve's value at `time` (seconds since the animation started) into the target
     *  its channel drives; a null target, a curve without channel or without points changes
     *  nothing. */
    void update(float time, Vec3* xyz, Vec3* hpr, Vec3* scale);
    /** The value of component `index` (0 to 2) at `time`; 0 for a curve without points. */
    float get(float time, unsigned int index);

    float getEndTime() const { return m_ipo_data->m_end_time; }
    float getStartTime() const { return m_ipo_data->m_start_time; }
    IpoChannels getChannel() const { return m_ipo_data->m_channel; }
    const IpoData& getData() const { return *m_ipo_data; }

private:
    IpoData* m_ipo_data;
    bool m_own_ipo_data;
    /** The end point of the segment used last. */
    unsigned int m_next_n = 1;
};
