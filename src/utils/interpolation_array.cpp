// InterpolationArray: appending points, replacing y values and evaluating the piecewise-linear function.
#include "utils/interpolation_array.hpp"

float InterpolationArray::slopeBetween(unsigned int i) const
{
    const float dx = m_x[i + 1] - m_x[i];
    // A vertical step still gets a finite (steep) slope.
    return (m_y[i + 1] - m_y[i]) / (dx == 0.0f ? 0.001f : dx);
}

int InterpolationArray::push_back(float x, float y)
{
    if (!m_x.empty() && x < m_x.back())
        return 0;
    m_x.push_back(x);
    m_y.push_back(y);
    if (m_x.size() >= 2)
        m_delta.push_back(slopeBetween((unsigned int)m_x.size() - 2));
    return 1;
}

void InterpolationArray::setY(unsigned int i, float y)
{
    m_y[i] = y;
    if (i > 0)
        m_delta[i - 1] = slopeBetween(i - 1);
    if (i + 1 < m_y.size())
        m_delta[i] = slopeBetween(i);
}

float InterpolationArray::get(float x) const
{
    if (m_x.empty())
        return 0.0f;
    if (m_x.size() == 1 || x < m_x.front())
        return m_y.front();
    if (x > m_x.back())
        return m_y.back();
    for (unsigned int i = 1; i < m_x.size(); i++)
    {
        if (x <= m_x[i])
            return m_y[i - 1] + (x - m_x[i - 1]) * m_delta[i - 1];
    }
    // Not reached: x <= the last x value here. NaN compares false everywhere and ends up here.
    return m_y.back();
}
