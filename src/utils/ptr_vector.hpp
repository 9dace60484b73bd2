// PtrVector: an ordered list of pointers that owns its elements or only refers to them.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

/** Whether a PtrVector deletes its elements. */
enum VECTOR_TYPE
{
    NON_OWNING = 0, ///< the list only refers to elements owned elsewhere
    OWNING = 1      ///< the list deletes its elements when cleared or destroyed
};

/** A list of pointers to TYPE. An OWNING list deletes its elements in `erase`, `deleteAll` and its
 *  destructor; an element must then be in one owning list at most, and only once. Indices are not
 *  checked: callers pass indices below `size()`.
 *
 *  A NON_OWNING list can be copied (both lists refer to the same elements); an OWNING list can
 *  only be moved, since two owners would delete every element twice. */
template <typename TYPE, VECTOR_TYPE type = OWNING> class PtrVector
{
public:
    PtrVector() = default;

    PtrVector(const PtrVector& other) : m_contents_vector(other.m_contents_vector)
    {
        static_assert(type == NON_OWNING, "an owning PtrVector cannot be copied");
    }
    PtrVector& operator=(const PtrVector& other)
    {
        static_assert(type == NON_OWNING, "an owning PtrVector cannot be copied");
        m_contents_vector = other.m_contents_vector;
        return *this;
    }
    PtrVector(PtrVector&& other) noexcept : m_contents_vector(std::move(other.m_contents_vector))
    {
        other.m_contents_vector.clear();
    }
    PtrVector& operator=(PtrVector&& other) noexcept
    {
        if (this != &other)
        {
            if (type == OWNING)
                deleteAll();
            m_contents_vector = std::move(other.m_contents_vector);
            other.m_contents_vector.clear();
        }
        return *this;
    }

    ~PtrVector()
    {
        if (type == OWNING)
            deleteAll();
    }

    /** Appends the pointer. */
    void push_back(TYPE* t) { m_contents_vector.push_back(t); }

    /** The number of slots. */
    unsigned int size() const { return (unsigned int)m_contents_vector.size(); }
    bool empty() const { return m_contents_vector.empty(); }

    /** The element in slot `n` (not bounds-checked). */
    TYPE* get(int n) const { return m_contents_vector[n]; }
    TYPE* operator[](int n) const { return m_contents_vector[n]; }

    /** Whether some slot holds that pointer. */
    bool contains(const TYPE* instance) const
    {
        for (const TYPE* p : m_contents_vector)
            if (p == instance)
                return true;
        return false;
    }

    /** Takes the element out of slot `n` and returns it without deleting it; later slots move down. */
    TYPE* remove(int n)
    {
        TYPE* out = m_contents_vector[n];
        m_contents_vector.erase(m_contents_vector.begin() + n);
        return out;
    }

    /** Takes the first slot holding `obj` out without deleting the element. Returns whether a slot
     *  held it. */
    bool remove(TYPE* obj)
    {
        for (auto it = m_contents_vector.begin(); it != m_contents_vector.end(); ++it)
        {
            if (*it == obj)
            {
                m_contents_vector.erase(it);
                return true;
            }
        }
        return false;
    }

    /** Deletes the element in slot `n` (owning lists only) and takes the slot out. */
    void erase(int n)
    {
        static_assert(type == OWNING, "erase deletes its element; use remove on a non-owning PtrVector");
        delete m_contents_vector[n];
        m_contents_vector.erase(m_contents_vector.begin() + n);
    }

    /** Deletes every element in index order and empties the list. Each slot is overwritten with a
     *  recognisable bad pointer right after its element is deleted, so that an element whose
     *  destructor reaches back into the list finds no dangling pointer that looks valid. */
    void deleteAll()
    {
        for (unsigned int i = 0; i < m_contents_vector.size(); i++)
        {
            delete m_contents_vector[i];
            m_contents_vector[i] = reinterpret_cast<TYPE*>(std::uintptr_t(0xDEADBEEF));
        }
        m_contents_vector.clear();
    }

    /** Empties the list without deleting anything (the caller took the elements over). */
    void clearWithoutDeleting() { m_contents_vector.clear(); }

    /** Insertion sort of the slots from `start` to the end: ascending by TYPE's `<`, or
     *  descending by its `>`. An element is always moved left past a neighbour that is not before
     *  it, so two equal neighbours change places (the sort is not stable). Slots before `start`
     *  are never read or moved. */
    void insertionSort(unsigned int start = 0, bool desc = false)
    {
        if (desc)
            sortWith(start, [](const TYPE& a, const TYPE& b) { return a > b; });
        else
            sortWith(start, [](const TYPE& a, const TYPE& b) { return a < b; });
    }

    typename std::vector<TYPE*>::const_iterator begin() const { return m_contents_vector.begin(); }
    typename std::vector<TYPE*>::const_iterator end() const { return m_contents_vector.end(); }

private:
    std::vector<TYPE*> m_contents_vector;

    template <typename Before> void sortWith(unsigned int start, Before before)
    {
        std::vector<TYPE*>& v = m_contents_vector;
        // Signed comparison: an empty list has size - 1 == -1 and does nothing.
        for (long j = long(start); j < long(v.size()) - 1; j++)
        {
            if (before(*v[j], *v[j + 1]))
                continue;
            TYPE* t = v[j + 1];
            long i = j + 1;
            do
            {
                v[i] = v[i - 1];
                i--;
            } while (i > long(start) && before(*t, *v[i - 1]));
            v[i] = t;
        }
    }
};
