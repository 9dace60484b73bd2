// RatingBarWidget: a row of stars, each empty, half or full.
#pragma once

#include "guiengine/widget.hpp"

namespace GUIEngine
{
/** Display only: the skin draws `getStarNumber()` stars, star i in the step `getStepOfStar(i, 3)`.
 *  Navigation never lands on it. */
class RatingBarWidget : public Widget
{
public:
    RatingBarWidget();
    ~RatingBarWidget() override;

    void add() override;

    /** Which of `steps` steps (0 empty .. steps - 1 full) star `index` shows for the rating. */
    int getStepOfStar(int index, int steps) const;

    void setRating(float rating) { m_rating = rating; }
    float getRating() const { return m_rating; }
    void setStarNumber(int stars) { m_stars = stars; }
    int getStarNumber() const { return m_stars; }

private:
    friend class Skin;
    float m_rating = 0.0f;
    int m_stars = 0;
};
} // namespace GUIEngine
