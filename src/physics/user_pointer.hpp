// UserPointer: the tag in every physics body that says which game object the body belongs to.
#pragma once

class AbstractKart;
class Flyable;
class PhysicalObject;
class TriangleMesh;

/** The owner of a physics body and its kind. A body's user pointer points at the tag of its
 *  owner (the tag is usually a member of the owner); the collision dispatch decides by the kind
 *  what touched what. A body without a tag takes part in the simulation but not in the dispatch.
 *
 *  The owner is set through the typed `setOwner` overloads, so that the stored address is always
 *  the address of the named base class and the typed accessors give it back unchanged. Each
 *  accessor returns null when the tag is of another kind. */
class UserPointer
{
public:
    enum Kind
    {
        KIND_NONE = 0,
        KIND_KART = 1,
        KIND_FLYABLE = 2,
        KIND_TRACK = 3,
        KIND_PHYSICAL_OBJECT = 4
    };

    UserPointer() = default;

    void setOwner(AbstractKart* kart) { set(KIND_KART, kart); }
    void setOwner(Flyable* flyable) { set(KIND_FLYABLE, flyable); }
    void setOwner(TriangleMesh* mesh) { set(KIND_TRACK, mesh); }
    void setOwner(PhysicalObject* object) { set(KIND_PHYSICAL_OBJECT, object); }
    /** Back to no owner. */
    void clear() { set(KIND_NONE, nullptr); }

    Kind getKind() const { return m_kind; }
    bool isKind(Kind kind) const { return m_kind == kind; }

    AbstractKart* asKart() const { return m_kind == KIND_KART ? static_cast<AbstractKart*>(m_pointer) : nullptr; }
    Flyable* asFlyable() const { return m_kind == KIND_FLYABLE ? static_cast<Flyable*>(m_pointer) : nullptr; }
    TriangleMesh* asTriangleMesh() const
    {
        return m_kind == KIND_TRACK ? static_cast<TriangleMesh*>(m_pointer) : nullptr;
    }
    PhysicalObject* asPhysicalObject() const
    {
        return m_kind == KIND_PHYSICAL_OBJECT ? static_cast<PhysicalObject*>(m_pointer) : nullptr;
    }

private:
    void set(Kind kind, void* pointer)
    {
        // A null owner leaves the tag unset, so that no accessor can hand out a null owner of a kind.
        m_kind = pointer ? kind : KIND_NONE;
        m_pointer = pointer;
    }

    void* m_pointer = nullptr;
    Kind m_kind = KIND_NONE;
};
