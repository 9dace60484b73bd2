// RatingBarWidget: the element and the step of each star.
#include "guiengine/widgets/rating_bar_widget.hpp"

#include "guiengine/engine.hpp"

using namespace irr;

namespace GUIEngine
{
RatingBarWidget::RatingBarWidget() : Widget(WT_RATINGBAR) {}

RatingBarWidget::~RatingBarWidget() = default;

void RatingBarWidget::add()
{
    const core::rect<s32> rect(m_x, m_y, m_x + m_w, m_y + m_h);
    m_element = getGUIEnv()->addButton(rect, m_parent, getNewNoFocusID(), nullptr, L"");
    m_id = m_element->getID();
    m_element->setTabStop(false);
    m_element->setTabGroup(false);
}

int RatingBarWidget::getStepOfStar(int index, int steps) const
{
    const float r = m_rating;
    if (index > r)
        return 0;
    if (r > index + 1)
        return steps - 1;
    if (steps <= 1)
        return 0;
    // Bands of width w centred on the step values i * w; a rating on a band border is in none.
    const float w = 1.0f / (float)(steps - 1);
    for (int i = 0; i < steps; i++)
    {
        const double low = index + (i - 0.5) * (double)w;
        const double high = index + (i + 0.5) * (double)w;
        if (low < r && high > r)
            return i;
    }
    return 0;
}
} // namespace GUIEngine
