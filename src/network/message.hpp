// Message: one LAN packet, a type byte followed by fields in a fixed order (big-endian numbers).
#pragma once

#include <irrlicht.h>

#include <stdexcept>
#include <string>
#include <vector>

typedef struct _ENetPacket ENetPacket;
class KartControl;
class Vec3;
class btQuaternion;

/** A received packet that cannot be read: too short for its fields, a string without its end,
 *  a negative or impossible count, a type byte other than the one expected, or values the
 *  receiving machine cannot use. The whole message is refused. */
class MessageError : public std::runtime_error
{
public:
    explicit MessageError(const std::string& what) : std::runtime_error(what) {}
};

/** The base of every LAN message. An outgoing message allocates one packet of exactly the size
 *  of its fields and writes into it in place; once the packet is handed to ENet, ENet owns it.
 *  A received message owns its packet (also when reading it fails) and frees it when destroyed.
 *  Every reader checks the packet's length before it reads, so that a short or malformed packet
 *  from a peer ends in a MessageError and never in a read past the packet. */
class Message
{
public:
    enum MessageType
    {
        MSG_CONNECT = 1,
        MSG_KART_SELECTION = 2,
        MSG_KART_CONFIRM = 3,
        MSG_RACE_INFO = 4,
        MSG_RACE_START = 5,
        MSG_WORLD_LOADED = 6,
        MSG_KART_UPDATE = 7,
        MSG_KART_CONTROL = 8,
        MSG_RACE_STATE = 9,
        MSG_RACE_RESULT = 10,
        MSG_RESULT_ACK = 11
    };

    /** Bytes of one control record on the wire: steer, accel and the button byte. */
    static constexpr int CONTROL_SIZE = 9;
    /** Bytes of a position (three floats) and of a rotation (four floats). */
    static constexpr int POSITION_SIZE = 12;
    static constexpr int ROTATION_SIZE = 16;
    /** The largest coordinate and speed a peer may send (metres, metres per second): far beyond
     *  any track and kart, far below what overflows a float when squared or summed. */
    static constexpr float MAX_COORDINATE = 1.0e7f;
    static constexpr float MAX_SPEED = 1.0e4f;

    /** An outgoing message of `type`, with no packet yet. */
    explicit Message(MessageType type);
    /** A received packet, expected to be of `type`. Takes the packet in every case; a packet
     *  whose type byte differs, or that is empty, is refused (MessageError). */
    Message(ENetPacket* packet, MessageType type);
    ~Message();
    Message(const Message&) = delete;
    Message& operator=(const Message&) = delete;

    /** Creates the reliable packet for `size` field bytes (the type byte comes on top). */
    void allocate(int size);
    /** Takes a newly received packet of `type` (an existing message reused, as the race state is
     *  every frame); the previous owned packet is released first. Refuses as the constructor does. */
    void receive(ENetPacket* packet, MessageType type);
    /** Releases an owned packet. */
    void clear();

    /** The packet to send. The caller hands it to ENet, which then owns it. */
    ENetPacket* getPacket() const { return m_packet; }
    /** Gives up the packet (after sending it, or to keep it from being freed). */
    ENetPacket* releasePacket();
    MessageType getType() const { return m_type; }
    /** Bytes of the packet including the type byte; -1 before there is a packet. */
    int getDataSize() const { return m_data_size; }
    /** The read or write position, in bytes from the start of the packet. */
    int getPos() const { return m_pos; }
    /** Bytes not yet read. */
    int getRemaining() const { return m_data_size < 0 ? 0 : m_data_size - m_pos; }
    /** Refuses a packet with bytes after its last field (when its exact length matters). */
    void checkFullyRead(const char* what) const;

    // Writers: each advances the position by its size.
    void addChar(char c);
    void addShort(short s);
    void addInt(int i);
    void addFloat(float f);
    /** The string's bytes up to its first NUL, then a NUL. */
    void addString(const std::string& s);
    /** A wide string as one byte per character (each character's low byte), then a NUL. */
    void addWideString(const irr::core::stringw& s);
    /** The count as a short, then every string. */
    void addStringVector(const std::vector<std::string>& v);
    void addVec3(const Vec3& v);
    void addQuaternion(const btQuaternion& q);
    /** The 9-byte control record. */
    void addKartControl(const KartControl& c);

    // Readers: each checks the packet's length first.
    signed char getChar();
    unsigned char getUChar();
    short getShort();
    int getInt();
    float getFloat();
    std::string getString();
    /** A string widened one character per byte (bytes 128 to 255 become U+0080 to U+00FF). */
    irr::core::stringw getWideString();
    std::vector<std::string> getStringVector();
    Vec3 getVec3();
    btQuaternion getQuaternion();
    KartControl getKartControl();
    /** A position that physics can use: every coordinate finite and within MAX_COORDINATE, so
     *  that sums and squared lengths stay finite too. Refused otherwise. */
    Vec3 getPhysicsPosition(const char* what);
    /** A rotation that physics can use, normalised: every part finite and a squared length that
     *  is finite and not near zero (finite parts can still overflow it). Refused otherwise. */
    btQuaternion getPhysicsRotation(const char* what);
    /** A speed that physics can use: finite and within MAX_SPEED. Refused otherwise. */
    float getPhysicsSpeed(const char* what);

    /** The bytes addString writes for `s`. */
    static int getStringLength(const std::string& s);
    static int getWideStringLength(const irr::core::stringw& s);
    /** The bytes addStringVector writes for `v`: 2 plus every string's length plus 1. */
    static int getStringVectorLength(const std::vector<std::string>& v);

private:
    void take(ENetPacket* packet, MessageType type);
    /** Refuses the packet when fewer than `n` bytes are left to read. */
    void need(int n, const char* what) const;
    /** A programming error: more written than allocated. */
    void room(int n) const;

    ENetPacket* m_packet = nullptr;
    unsigned char* m_data = nullptr;
    MessageType m_type;
    int m_data_size = -1;
    int m_pos = 0;
    bool m_owns_packet = false;
};
