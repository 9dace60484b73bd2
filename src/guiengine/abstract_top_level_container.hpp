// AbstractTopLevelContainer: the widget list of a screen or dialog and the look-ups over its tree.
#pragma once

#include "guiengine/widget.hpp"
#include "utils/ptr_vector.hpp"

#include <cstdio>
#include <cstdlib>
#include <typeinfo>

namespace GUIEngine
{
/**
 * Owns the top-level widgets of a screen or dialog (in file order) and answers the questions the
 * GUI asks about their tree: which widget has a string or engine id, which one gets the focus first
 * or last, whether a widget belongs here, and how the tree is added to the engine.
 */
class AbstractTopLevelContainer
{
public:
    AbstractTopLevelContainer() = default;
    virtual ~AbstractTopLevelContainer();
    AbstractTopLevelContainer(const AbstractTopLevelContainer&) = delete;
    AbstractTopLevelContainer& operator=(const AbstractTopLevelContainer&) = delete;

    /** The width and height widgets without parent are laid out in. */
    virtual int getWidth() = 0;
    virtual int getHeight() = 0;

    /** Depth-first look-up by string id (divisions are searched inside); null when none. */
    Widget* getWidget(const char* name);
    /** The same by engine element id. */
    Widget* getWidget(const int id);
    /** Look-up by string id of a widget of class T; a widget of another class is a disagreement
     *  between a screen file and its code, and stops the program. */
    template <typename T> T* getWidget(const char* name)
    {
        Widget* w = getWidget(name);
        if (!w)
            return nullptr;
        T* out = dynamic_cast<T*>(w);
        if (!out)
        {
            std::fprintf(
                stderr,
                "Screen::getWidget : Widget '%s' of type '%s'cannot be casted to requested type '%s'!\n",
                name, typeid(*w).name(), typeid(T).name());
            std::abort();
        }
        return out;
    }

    /** The widget that takes the focus first (from the top), or null. */
    Widget* getFirstWidget(PtrVector<Widget>* within = nullptr);
    /** The widget that takes the focus last (from the bottom), or null. */
    Widget* getLastWidget(PtrVector<Widget>* within = nullptr);
    /** Whether the widget is in this container's tree, at any depth. */
    bool isMyChild(Widget* widget) const;
    /** Tells every widget of the list and below that its engine element is gone. */
    void elementsWereDeleted(PtrVector<Widget>* within = nullptr);
    /** Creates the engine elements of the widgets of the list, divisions with their children. */
    void addWidgetsRecursively(PtrVector<Widget>& widgets, Widget* parent = nullptr);

    PtrVector<Widget>& getWidgets() { return m_widgets; }

    /** Look-ups by string id and engine id in a widget list and below. */
    static Widget* getWidget(const char* name, PtrVector<Widget>* within);
    static Widget* getWidget(const int id, PtrVector<Widget>* within);

protected:
    PtrVector<Widget> m_widgets;
    Widget* m_first_widget = nullptr;
    Widget* m_last_widget = nullptr;
};
} // namespace GUIEngine
