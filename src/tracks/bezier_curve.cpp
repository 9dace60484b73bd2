// BezierCurve: reading the points of a curve and evaluating positions on it.
#include "tracks/bezier_curve.hpp"

#include "io/xml_node.hpp"

BezierCurve::BezierCurve(const XMLNode& node)
{
    for (unsigned int i = 0; i < node.getNumNodes(); i++)
    {
        const XMLNode* p = node.getNode(i);
        BezierData data;
        p->get("c", &data.m_control_point);
        p->get("h1", &data.m_handle1);
        p->get("h2", &data.m_handle2);
        m_all_data.push_back(data);
    }
}

Vec3 BezierCurve::getXYZ(float t) const
{
    const size_t n = m_all_data.size();
    if (n == 0)
        return Vec3(0, 0, 0);
    // A NaN or negative parameter is clamped to the first point, so that no index can go below 0.
    if (!(t > 0.0f))
        t = 0.0f;
    const float last = float(n - 1);
    if (t >= last)
    {
        const Vec3& c = m_all_data[n - 1].m_control_point;
        return Vec3(c.getX(), c.getY(), c.getZ(), 0.0f);
    }

    const size_t i = (size_t)t;
    const BezierData& p = m_all_data[i];
    const BezierData& q = m_all_data[i + 1];
    const Vec3& p0 = p.m_control_point;
    const Vec3& p1 = p.m_handle2;
    const Vec3& p2 = q.m_handle1;
    const Vec3& p3 = q.m_control_point;
    const float u = t - float(i);

    // The cubic Bezier polynomial in power form.
    const btVector3 a = 3.0f * (p1 - p0);
    const btVector3 b = 3.0f * (p2 - p1) - a;
    const btVector3 c = p3 - p0 - a - b;
    const btVector3 r = p0 + a * u + b * (u * u) + c * (u * u * u);
    return Vec3(r.getX(), r.getY(), r.getZ(), 0.0f);
}

Vec3 BezierCurve::getHPR(float /*t*/) const
{
    return Vec3(0, 0, 0);
}
