// Message: the encoding of LAN packets (type byte, big-endian numbers, NUL-terminated strings).
#include "network/message.hpp"

#include "karts/controllers/kart_control.hpp"
#include "utils/vec3.hpp"

#include <LinearMath/btQuaternion.h>
#include <enet/enet.h>

#include <cmath>
#include <cstring>

// Turns fields into the bytes of one ENet packet and back. A sender allocates the exact payload
// size, adds the fields in order and hands the packet over with releasePacket; a receiver takes a
// packet, whose first byte must match the expected type, and gets the fields in the same order.
// Both directions share one buffer and one position, which starts at 1, past the type byte, and
// moves on with each field. Writing past the end throws a logic_error, while received data that
// does not fit throws a MessageError.
Message::Message(MessageType type) : m_type(type) {}

Message::Message(ENetPacket* packet, MessageType type) : m_type(type)
{
    take(packet, type);
}

Message::~Message()
{
    clear();
}

// Takes ownership before checking anything, so that each failure below can free the packet through
// clear. The constructor depends on this: when it throws, the destructor does not run.
void Message::take(ENetPacket* packet, MessageType type)
{
    m_packet = packet;
    m_owns_packet = packet != nullptr;
    m_data = packet ? packet->data : nullptr;
    m_data_size = packet ? (int)packet->dataLength : -1;
    m_pos = 0;
    m_type = type;
    if (!packet || m_data_size < 1 || !m_data)
    {
        clear();
        throw MessageError("empty packet");
    }
    const int received = (signed char)m_data[0];
    if (received != (int)type)
    {
        // Every field after the type would be read with the wrong layout.
        clear();
        throw MessageError("message type " + std::to_string(received) + " where type " +
                           std::to_string((int)type) + " was expected");
    }
    m_pos = 1;
}

void Message::receive(ENetPacket* packet, MessageType type)
{
    // Frees the packet held so far; if take then throws, the message is left empty.
    clear();
    take(packet, type);
}

// Brings back the empty state; a second call does nothing more, since the packet pointer is null
// by then. m_type is kept, because allocate calls this before it writes the type byte.
void Message::clear()
{
    if (m_owns_packet && m_packet)
        enet_packet_destroy(m_packet);
    m_packet = nullptr;
    m_data = nullptr;
    m_owns_packet = false;
    m_data_size = -1;
    m_pos = 0;
}

// The caller must now send or destroy the packet, as the destructor no longer frees it. With
// m_data null, later reads and writes of fields throw.
ENetPacket* Message::releasePacket()
{
    ENetPacket* packet = m_packet;
    m_packet = nullptr;
    m_data = nullptr;
    m_owns_packet = false;
    return packet;
}

void Message::allocate(int size)
{
    if (size < 0)
        throw std::logic_error("Message::allocate with a negative size");
    clear();
    // The extra byte holds the type: a payload of 9 makes a packet of 10. ENet leaves the content
    // unset when given no data, so the writers must fill all of it before it is sent.
    m_packet = enet_packet_create(nullptr, (size_t)size + 1, ENET_PACKET_FLAG_RELIABLE);
    if (!m_packet)
        throw std::bad_alloc();
    m_data = m_packet->data;
    m_data[0] = (unsigned char)(m_type & 0xff);
    m_data_size = size + 1;
    m_pos = 1;
    // Not owned: the packet goes to ENet, which frees it after sending. Until then the message
    // frees it itself if it is destroyed unsent.
    m_owns_packet = true;
}

// The readers notice a packet that is too short; this catches one that is longer than its layout.
void Message::checkFullyRead(const char* what) const
{
    if (m_pos != m_data_size)
        throw MessageError(std::string(what) + ": " + std::to_string(m_data_size - m_pos) +
                           " bytes after the last field");
}

void Message::need(int n, const char* what) const
{
    if (!m_data || n < 0 || m_data_size - m_pos < n)
        throw MessageError(std::string("packet too short for ") + what);
}

// A failure here means that this program allocated too little, not that a peer sent bad data,
// hence the different exception from need.
void Message::room(int n) const
{
    if (!m_data || m_data_size - m_pos < n)
        throw std::logic_error("Message: more fields written than allocated");
}

// ---- writers ----

void Message::addChar(char c)
{
    room(1);
    m_data[m_pos++] = (unsigned char)c;
}

void Message::addShort(short s)
{
    room(2);
    // Unsigned, so that the shift brings in zeros: -2 becomes 0xFFFE and goes out as FF FE.
    const uint16_t u = (uint16_t)s;
    m_data[m_pos++] = (unsigned char)(u >> 8);
    m_data[m_pos++] = (unsigned char)(u & 0xff);
}

void Message::addInt(int i)
{
    room(4);
    const uint32_t u = (uint32_t)i;
    // Highest byte first whatever the machine's own order: 0x01020304 goes out as 01 02 03 04.
    for (int shift = 24; shift >= 0; shift -= 8)
        m_data[m_pos++] = (unsigned char)((u >> shift) & 0xff);
}

void Message::addFloat(float f)
{
    uint32_t bits;
    static_assert(sizeof(bits) == sizeof(f), "floats are 32 bits");
    // Copies the bit pattern instead of converting the value: 1.0f travels as 3F 80 00 00.
    std::memcpy(&bits, &f, sizeof(bits));
    addInt((int)bits);
}

void Message::addString(const std::string& s)
{
    const int len = getStringLength(s);
    room(len);
    std::memcpy(m_data + m_pos, s.c_str(), (size_t)len - 1);
    m_data[m_pos + len - 1] = 0;
    m_pos += len;
}

void Message::addWideString(const irr::core::stringw& s)
{
    const int len = getWideStringLength(s);
    room(len);
    // Only the low byte of a character is sent: 0xE9 survives, while 0x20AC arrives as 0xAC.
    for (int i = 0; i < len - 1; i++)
        m_data[m_pos + i] = (unsigned char)(s[(irr::u32)i] & 0xff);
    m_data[m_pos + len - 1] = 0;
    m_pos += len;
}

void Message::addStringVector(const std::vector<std::string>& v)
{
    if (v.size() > 0xffff)
        throw std::logic_error("Message: a string list of more than 65535 strings");
    addShort((short)(uint16_t)v.size());
    for (const std::string& s : v)
        addString(s);
}

void Message::addVec3(const Vec3& v)
{
    addFloat(v.getX());
    addFloat(v.getY());
    addFloat(v.getZ());
}

void Message::addQuaternion(const btQuaternion& q)
{
    addFloat(q.getX());
    addFloat(q.getY());
    addFloat(q.getZ());
    addFloat(q.getW());
}

void Message::addKartControl(const KartControl& c)
{
    addFloat(c.m_steer);
    addFloat(c.m_accel);
    addChar((char)c.getButtonsCompressed());
}

// ---- readers ----

signed char Message::getChar()
{
    need(1, "a byte");
    return (signed char)m_data[m_pos++];
}

unsigned char Message::getUChar()
{
    need(1, "a byte");
    return m_data[m_pos++];
}

short Message::getShort()
{
    need(2, "a short");
    const uint16_t u = (uint16_t)((m_data[m_pos] << 8) | m_data[m_pos + 1]);
    m_pos += 2;
    return (short)u;
}

int Message::getInt()
{
    need(4, "an int");
    uint32_t u = 0;
    for (int i = 0; i < 4; i++)
        u = (u << 8) | m_data[m_pos + i];
    m_pos += 4;
    return (int)u;
}

float Message::getFloat()
{
    need(4, "a float");
    const uint32_t bits = (uint32_t)getInt();
    float f;
    std::memcpy(&f, &bits, sizeof(f));
    return f;
}

std::string Message::getString()
{
    need(1, "a string");
    // The search is limited to the bytes left, so a missing NUL cannot lead past the packet. For
    // "ab" and its NUL, len is 2 and the position moves on by 3.
    const void* end = std::memchr(m_data + m_pos, 0, (size_t)(m_data_size - m_pos));
    if (!end)
        throw MessageError("a string without its end");
    const int len = (int)((const unsigned char*)end - (m_data + m_pos));
    std::string s((const char*)m_data + m_pos, (size_t)len);
    m_pos += len + 1;
    return s;
}

irr::core::stringw Message::getWideString()
{
    const std::string bytes = getString();
    // One allocation for the whole name: the engine string's append of one character grows
    // its buffer by exactly one, which made a long name cost time in its square. Each byte
    // becomes one character 0-255.
    return irr::core::stringw(reinterpret_cast<const unsigned char*>(bytes.data()), (irr::u32)bytes.size());
}

std::vector<std::string> Message::getStringVector()
{
    const short count = getShort();
    if (count < 0)
        throw MessageError("a negative string count (" + std::to_string(count) + ")");
    // Every string takes at least its NUL: a count the packet cannot hold is refused before
    // anything is allocated for it.
    if (count > getRemaining())
        throw MessageError("a string count of " + std::to_string(count) + " with " +
                           std::to_string(getRemaining()) + " bytes left");
    std::vector<std::string> v;
    v.reserve((size_t)count);
    for (int i = 0; i < count; i++)
        v.push_back(getString());
    return v;
}

Vec3 Message::getVec3()
{
    need(POSITION_SIZE, "a position");
    // Separate statements fix the reading order; as arguments of one call the three reads could
    // run in any order.
    const float x = getFloat();
    const float y = getFloat();
    const float z = getFloat();
    return Vec3(x, y, z);
}

btQuaternion Message::getQuaternion()
{
    need(ROTATION_SIZE, "a rotation");
    const float x = getFloat();
    const float y = getFloat();
    const float z = getFloat();
    const float w = getFloat();
    return btQuaternion(x, y, z, w);
}

KartControl Message::getKartControl()
{
    need(CONTROL_SIZE, "a control record");
    KartControl c;
    c.m_steer = getFloat();
    c.m_accel = getFloat();
    c.setButtonsCompressed(getUChar());
    // A peer's steering and throttle drive the physics: keep them in their ranges.
    if (!std::isfinite(c.m_steer))
        c.m_steer = 0.0f;
    if (!std::isfinite(c.m_accel))
        c.m_accel = 0.0f;
    // NaN must be gone by now: fmin(1, NaN) gives 1, so it would turn into full steering or full
    // throttle. An infinite value has become 0 as well, not the nearest limit.
    c.m_steer = std::fmax(-1.0f, std::fmin(1.0f, c.m_steer));
    c.m_accel = std::fmax(0.0f, std::fmin(1.0f, c.m_accel));
    return c;
}

Vec3 Message::getPhysicsPosition(const char* what)
{
    const Vec3 v = getVec3();
    // NaN needs the isfinite test, because comparing it with the limit is false and would let it
    // through.
    for (const float c : {v.getX(), v.getY(), v.getZ()})
        if (!std::isfinite(c) || std::fabs(c) > MAX_COORDINATE)
            throw MessageError(std::string(what) + " position that physics cannot use");
    return v;
}

btQuaternion Message::getPhysicsRotation(const char* what)
{
    btQuaternion q = getQuaternion();
    bool ok = std::isfinite(q.getX()) && std::isfinite(q.getY()) && std::isfinite(q.getZ()) &&
              std::isfinite(q.getW());
    // Parts near the float limit square to infinity: normalising would then give zero (or NaN).
    const float length2 = ok ? (float)q.length2() : 0.0f;
    // A squared length of 1e-6 is a length of 0.001; a quaternion that short or shorter is refused
    // rather than scaled up.
    ok = ok && std::isfinite(length2) && length2 > 1e-6f;
    if (!ok)
        throw MessageError(std::string(what) + " rotation that physics cannot use");
    // A peer need not send unit length: (0, 0, 0, 2) is accepted and becomes (0, 0, 0, 1).
    q.normalize();
    return q;
}

float Message::getPhysicsSpeed(const char* what)
{
    const float speed = getFloat();
    if (!std::isfinite(speed) || std::fabs(speed) > MAX_SPEED)
        throw MessageError(std::string(what) + " speed that physics cannot use");
    return speed;
}

// ---- sizes ----

int Message::getStringLength(const std::string& s)
{
    // Uses strlen and not size(), because the reader stops at the first NUL too. "ab" takes 3
    // bytes.
    return (int)std::strlen(s.c_str()) + 1;
}

int Message::getWideStringLength(const irr::core::stringw& s)
{
    // Characters whose low byte is 0 would end the string early: the name stops there.
    int n = 0;
    // For the characters 'a', 0x0100, 'b' the loop stops at n = 1 and the length is 2, so
    // addWideString writes just "a" and its NUL.
    while (n < (int)s.size() && (s[(irr::u32)n] & 0xff) != 0)
        n++;
    return n + 1;
}

int Message::getStringVectorLength(const std::vector<std::string>& v)
{
    // Starts with the two bytes of the count: "a" and "bc" need 2 + 2 + 3 = 7 bytes.
    int len = 2;
    for (const std::string& s : v)
        len += getStringLength(s);
    return len;
}
