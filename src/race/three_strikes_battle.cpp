// ThreeStrikesBattle: the battle in an arena.
#include "race/three_strikes_battle.hpp"

#include "audio/music_information.hpp"
#include "audio/music_manager.hpp"
#include "graphics/camera.hpp"
#include "graphics/irr_driver.hpp"
#include "io/file_manager.hpp"
#include "karts/abstract_kart.hpp"
#include "karts/kart_model.hpp"
#include "karts/kart_properties.hpp"
#include "physics/physical_object.hpp"
#include "race/race_manager.hpp"
#include "tracks/track.hpp"
#include "tracks/track_object.hpp"
#include "tracks/track_object_manager.hpp"
#include "tracks/track_object_presentation.hpp"
#include "utils/log.hpp"
#include "utils/string_utils.hpp"

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>

namespace
{
// Node names that kartAdded gives the two spare tires; the show, hide and query helpers find them
// again by these names, so no node pointers are kept.
const char* const TIRE_NODE[2] = {"tire1", "tire2"};

// Looks through the direct children only, not deeper levels, and returns the first match. A null
// node gives null, which lets callers pass the node of a kart without graphics.
irr::scene::ISceneNode* findChild(irr::scene::ISceneNode* node, const char* name)
{
    if (!node)
        return nullptr;
    for (irr::scene::ISceneNode* child : node->getChildren())
        if (std::string(child->getName()) == name)
            return child;
    return nullptr;
}

// Counts the players of the whole race as the race manager knows them; without a race manager it
// is 0, which isRaceOver treats like a single player.
unsigned int humanParticipants()
{
    return race_manager ? race_manager->getNumPlayers() : 0;
}
} // namespace

ThreeStrikesBattle::ThreeStrikesBattle()
{
    m_ident = IDENT_STRIKES;
    setClockMode(CLOCK_STOPWATCH, 0.0f);
    m_use_highscores = false;
    m_insert_tire = 0;
    if (irr_driver && file_manager && irr_driver->getSceneManager())
    {
        // m_tire stays null when there is no graphics driver or the model fails to load; kartAdded
        // then mounts nothing and the battle runs without spare tires.
        m_tire = irr_driver->getMesh(file_manager->getModelFile("tire.b3d"));
        if (m_tire)
            irr_driver->grabAllTextures(m_tire);
        else
            Log::warn("Three Strikes Battle", "The spare tire model 'tire.b3d' cannot be loaded.");
    }
}

ThreeStrikesBattle::~ThreeStrikesBattle()
{
    if (m_tire && irr_driver)
    {
        // Balances the grabAllTextures of the constructor. The textures are dropped first because
        // the call still needs the mesh that the next line takes out of the cache.
        irr_driver->dropAllTextures(m_tire);
        irr_driver->removeMeshFromCache(m_tire);
    }
}

void ThreeStrikesBattle::init()
{
    WorldWithRank::init();
    if (race_manager && race_manager->getNumberOfKarts() > humanParticipants())
    {
        // The set-up screens offer no computer karts here; a race that has them cannot start.
        Log::error("Three Strikes Battle", "No AI exists for this game mode");
        throw std::runtime_error("No AI exists for this game mode");
    }
    // Entry i belongs to m_karts[i], and each starts with three lives. reset builds the table anew
    // in the same way.
    m_kart_info.assign(m_karts.size(), BattleInfo());
    for (AbstractKart* kart : m_karts)
        if (kart->getNode())
            kartAdded(kart, kart->getNode());
}

void ThreeStrikesBattle::kartAdded(AbstractKart* kart, irr::scene::ISceneNode* node)
{
    if (!m_tire || !irr_driver || !node)
        return;
    // Half the kart length plus 0.25 behind the kart's origin: a kart of length 2 gets its tires
    // at z = -1.25, side by side at x = -0.16 and 0.16. The nodes are children of the kart node,
    // so they move along with it.
    const float z = -(kart->getKartLength() * 0.5f) - 0.25f;
    const float x[2] = {-0.16f, 0.16f};
    for (int i = 0; i < 2; i++)
    {
        irr::scene::ISceneNode* tire = irr_driver->addMesh(m_tire, node);
        if (!tire)
            continue;
        tire->setPosition(irr::core::vector3df(x[i], 0.3f, z));
        tire->setScale(irr::core::vector3df(0.4f, 0.4f, 0.4f));
        tire->setRotation(irr::core::vector3df(90.0f, 0.0f, 0.0f));
        tire->setName(TIRE_NODE[i]);
    }
}

void ThreeStrikesBattle::setTireVisible(AbstractKart* kart, const char* name, bool visible)
{
    if (irr::scene::ISceneNode* tire = findChild(kart->getNode(), name))
        tire->setVisible(visible);
}

// Does no range check: kart_id must be a valid index into m_karts.
bool ThreeStrikesBattle::isTireVisible(unsigned int kart_id, const char* name) const
{
    irr::scene::ISceneNode* tire = findChild(m_karts[kart_id]->getNode(), name);
    return tire && tire->isVisible();
}

void ThreeStrikesBattle::reset()
{
    World::reset();
    m_kart_info.assign(m_karts.size(), BattleInfo());
    for (AbstractKart* kart : m_karts)
    {
        kart->setPosition(-1);
        setTireVisible(kart, TIRE_NODE[0], true);
        setTireVisible(kart, TIRE_NODE[1], true);
        // A kart that lost its wheels in the last battle gets them back.
        if (KartModel* model = kart->getKartModel())
            for (int i = 0; i < 4; i++)
                if (irr::scene::ISceneNode* wheel = model->getWheelNode(i))
                    wheel->setVisible(true);
    }
    m_battle_history.clear();
    // The history opens with an entry in which every kart has its full lives; each counted hit
    // then adds one more.
    recordEvent();
    m_insert_tire = 0;
    TrackObjectManager* objects = m_track ? m_track->getTrackObjectManager() : nullptr;
    // The pointers in m_tires are kept for this removal. They must be forgotten right after it, or
    // the next restart would hand the manager objects that it has already removed.
    for (TrackObject* tire : m_tires)
        if (objects)
            objects->removeObject(tire);
    m_tires.clear();
}

void ThreeStrikesBattle::recordEvent()
{
    BattleEvent event;
    event.m_time = getTime();
    // Copies the whole table, so later hits do not change the entries already in the history.
    event.m_kart_info = m_kart_info;
    m_battle_history.push_back(event);
}


// Takes the life, updates history and ranks, and handles the elimination, but throws nothing
// itself: it leaves the count in m_insert_tire and the place, heading and wheel data in the
// m_tire_ fields for the next update.
void ThreeStrikesBattle::kartHit(unsigned int kart_id)
{
    if (kart_id >= m_karts.size() || kart_id >= m_kart_info.size())
        return;
    AbstractKart* kart = m_karts[kart_id];
    // A kart that is out already has nothing more to lose.
    if (kart->isEliminated() || m_kart_info[kart_id].m_lives <= 0)
        return;
    m_kart_info[kart_id].m_lives--;
    recordEvent();
    // The kart has not finished yet, so it is ranked with the current time. If this was its last
    // life, its 0 lives put it behind the living karts, while its later time keeps it ahead of
    // those eliminated before.
    updateKartRanks();

    if (m_kart_info[kart_id].m_lives < 1)
    {
        // Stores the time of the elimination as finish time, by which updateKartRanks orders the
        // karts that are out.
        kart->finishedRace(getTime());
        if (KartModel* model = kart->getKartModel())
            for (int i = 0; i < 4; i++)
                if (irr::scene::ISceneNode* wheel = model->getWheelNode(i))
                    wheel->setVisible(false);
        eliminateKart((int)kart_id, true);

        // The cameras that watched the kart follow the kart with the most lives left.
        AbstractKart* best = nullptr;
        // Starting at 0 with a strict comparison means that a kart needs at least one life to be
        // chosen, and that the lower index wins a tie. If nobody is left, best stays null and the
        // cameras keep their kart.
        int best_lives = 0;
        for (unsigned int i = 0; i < m_karts.size(); i++)
        {
            if (m_karts[i]->isEliminated() || m_karts[i]->hasFinishedRace())
                continue;
            if (m_kart_info[i].m_lives > best_lives)
            {
                best = m_karts[i];
                best_lives = m_kart_info[i].m_lives;
            }
        }
        if (best)
        {
            for (Camera* camera : Camera::m_all_cameras)
            {
                if (camera->getKart() != kart)
                    continue;
                camera->setMode(Camera::CM_NORMAL);
                camera->setKart(best);
            }
        }
        // The increment further down turns this into 5, the start of the countdown that throws
        // four wheels.
        m_insert_tire = 4;
    }

    // The music speeds up once at most one kart has more than one life: lives of 1, 3 and 1 give a
    // count of 1 and trigger it, 2, 3 and 1 do not. The flag keeps later hits from switching
    // again.
    int karts_with_spare_lives = 0;
    for (const BattleInfo& info : m_kart_info)
        if (info.m_lives > 1)
            karts_with_spare_lives++;
    if (karts_with_spare_lives <= 1 && !m_faster_music_active)
    {
        if (music_manager && music_manager->getCurrentMusic())
            music_manager->getCurrentMusic()->switchToFastMusic();
        m_faster_music_active = true;
    }

    // With 2 lives left the first tire disappears, with 1 the second as well. At 0 there is
    // nothing to do, since the earlier hits have hidden both.
    if (m_kart_info[kart_id].m_lives > 0)
    {
        setTireVisible(kart, TIRE_NODE[0], m_kart_info[kart_id].m_lives > 2);
        setTireVisible(kart, TIRE_NODE[1], m_kart_info[kart_id].m_lives > 1);
    }

    m_insert_tire++;
    m_tire_position = kart->getXYZ() + Vec3(kart->getKartWidth() * 0.5f, 0.0f, 0.0f);
    m_tire_rotation = 0.0f;
    // Wheels start from the kart's centre and use its heading, because each gets its own offset
    // below; a single spare tire starts half a kart width along the world's x axis.
    if (m_insert_tire > 1)
    {
        m_tire_position = kart->getXYZ();
        m_tire_rotation = kart->getHeading();
    }
    if (KartModel* model = kart->getKartModel())
    {
        // Turns the wheel positions from the kart's own axes into world directions. They are
        // stored now because the kart may have moved by the time update throws the wheels.
        const float degrees = -m_tire_rotation * 180.0f / (float)M_PI + 180.0f;
        for (int i = 0; i < 4; i++)
        {
            irr::core::vector3df offset = model->getWheelGraphicsPosition(i).toIrrVector();
            irr::core::matrix4 turn;
            turn.setRotationDegrees(irr::core::vector3df(0.0f, degrees, 0.0f));
            turn.rotateVect(offset);
            m_tire_offsets[i] = Vec3(offset);
            m_tire_radius[i] = model->getWheelGraphicsRadius(i);
        }
    }
    if (const KartProperties* properties = kart->getKartProperties())
        m_tire_dir = properties->getKartDir();
    // A kart without wheels has no wheel models to throw, so the countdown is cancelled before
    // update sees it.
    if (m_insert_tire == 5 && kart->isWheeless())
        m_insert_tire = 0;
}

void ThreeStrikesBattle::update(float dt)
{
    World::update(dt);
    World::updateTrack(dt);

    // Thrown objects are made here: hits are reported while the track objects are iterated.
    while (m_insert_tire > 0)
    {
        static const char* const WHEEL_FILE[4] = {"/wheel-rear-left.b3d", "/wheel-front-left.b3d",
                                                  "/wheel-front-right.b3d", "/wheel-rear-right.b3d"};
        std::string model;
        float scale = 1.0f;
        float radius = 0.5f;
        Vec3 position = m_tire_position;
        if (m_insert_tire == 1)
        {
            model = file_manager ? file_manager->getModelFile("tire.b3d") : std::string("tire.b3d");
            scale = 0.5f;
        }
        else
        {
            const int wheel = m_insert_tire - 2;
            // The count picks the file: 5 gives index 3, the rear right wheel, and 2 gives index
            // 0, the rear left. The file names begin with a slash and are appended directly to the
            // kart's directory.
            model = m_tire_dir + WHEEL_FILE[wheel];
            // The wheel offsets are kept in model order (front right, front left, rear right,
            // rear left): match each file to its wheel.
            static const int MODEL_INDEX[4] = {3, 1, 0, 2};
            position = m_tire_position + m_tire_offsets[MODEL_INDEX[wheel]];
            radius = m_tire_radius[MODEL_INDEX[wheel]];
        }
        // Counts down before anything below can skip or fail, so the loop ends even without track,
        // graphics or physics. From 2 it jumps to 0, because 1 would throw a spare tire after the
        // wheels: 5, 4, 3, 2, 0.
        m_insert_tire = m_insert_tire == 2 ? 0 : m_insert_tire - 1;

        TrackObjectManager* objects = m_track ? m_track->getTrackObjectManager() : nullptr;
        if (!objects || !irr_driver || !irr_driver->getSceneManager() || !m_physics)
            continue;
        const irr::core::vector3df hpr(800.0f, 0.0f, m_tire_rotation * 180.0f / (float)M_PI + 180.0f);
        const irr::core::vector3df scales(scale, scale, scale);
        try
        {
            auto* presentation =
                new TrackObjectPresentationMesh(model, position.toIrrVector(), hpr, scales);
            PhysicalObject::Settings settings;
            settings.m_body_type = PhysicalObject::SHAPE_CYLINDER_Y;
            settings.m_mass = 15.0f;
            settings.m_radius = radius;
            auto* object = new TrackObject(position.toIrrVector(), hpr, scales, "movable", presentation, true,
                                           &settings);
            objects->insertObject(object);
            // An impulse changes the speed by impulse divided by mass, so 60 on a mass of 15
            // pushes the object at 4 units per second along the world's x axis, whatever the
            // kart's heading.
            if (object->getPhysicalObject() && object->getPhysicalObject()->getBody())
                object->getPhysicalObject()->getBody()->applyCentralImpulse(btVector3(60.0f, 0.0f, 0.0f));
            m_tires.push_back(object);
        }
        catch (const std::exception& e)
        {
            // A kart without wheel models throws nothing; the battle goes on.
            Log::warn("Three Strikes Battle", "Cannot throw '%s': %s", model.c_str(), e.what());
        }
    }
}

// Sorts by time, latest first, then by lives. Living karts share the current time and so come
// before those that are out. At time 60, with A on 2 lives, B on 3, C out at 40 and D out at 55,
// the order is B, A, D, C. The stable sort leaves full ties in kart order.
void ThreeStrikesBattle::updateKartRanks()
{
    const unsigned int n = (unsigned int)m_karts.size();
    std::vector<unsigned int> order(n);
    std::vector<float> time(n);
    for (unsigned int i = 0; i < n; i++)
    {
        order[i] = i;
        time[i] = m_karts[i]->hasFinishedRace() ? m_karts[i]->getFinishTime() : getTime();
    }
    auto lives = [this](unsigned int id) { return id < m_kart_info.size() ? m_kart_info[id].m_lives : 0; };
    std::stable_sort(order.begin(), order.end(),
                     [&](unsigned int a, unsigned int b)
                     { return time[a] > time[b] || (time[a] == time[b] && lives(a) > lives(b)); });
    beginSetKartPositions();
    for (unsigned int p = 0; p < n; p++)
        setKartPosition(order[p], p + 1);
    endSetKartPositions();
}

// Ranks once more before the base class ends the race, so that finish times set since the last hit
// are counted.
void ThreeStrikesBattle::terminateRace()
{
    updateKartRanks();
    World::terminateRace();
}

bool ThreeStrikesBattle::isRaceOver()
{
    // A single player may drive the arena without end.
    if (humanParticipants() <= 1)
        return false;
    // Reached with two or more players: one kart left is the winner, and no players left ends the
    // battle too.
    return getCurrentNumKarts() == 1 || getCurrentNumPlayers() == 0;
}

// Keeps two candidates in one pass: the best start with nobody near, and the best of all as
// fallback. With others at x = 0 and 40, a start at -2 sums to 44 but is too close to the first; a
// start at 20 sums to 40 and is chosen.
int ThreeStrikesBattle::farthestStart(const std::vector<Vec3>& starts, const std::vector<Vec3>& others)
{
    int best = -1, fallback = -1;
    // Sums are never negative, so starting at -1 lets the first start win even when there are no
    // other karts and each sum is 0.
    float best_sum = -1.0f, fallback_sum = -1.0f;
    for (unsigned int i = 0; i < starts.size(); i++)
    {
        float sum = 0.0f;
        bool too_close = false;
        for (const Vec3& other : others)
        {
            const float dx = starts[i].getX() - other.getX();
            const float dz = starts[i].getZ() - other.getZ();
            const float distance = std::sqrt(dx * dx + dz * dz);
            if (distance < 5.0f)
                too_close = true;
            sum += distance;
        }
        if (sum > fallback_sum)
        {
            fallback_sum = sum;
            fallback = (int)i;
        }
        if (!too_close && sum > best_sum)
        {
            best_sum = sum;
            best = (int)i;
        }
    }
    return best >= 0 ? best : fallback;
}

int ThreeStrikesBattle::getRescuePositionIndex(AbstractKart* kart)
{
    if (!m_track)
        return -1;
    std::vector<Vec3> starts;
    // Filled in the track's order, so the index that farthestStart returns is also the track's
    // start position index.
    for (unsigned int i = 0; i < m_track->getNumberOfStartPositions(); i++)
        starts.push_back(Vec3(m_track->getStartTransform(i).getOrigin()));
    std::vector<Vec3> others;
    for (AbstractKart* other : m_karts)
        if (other != kart && !other->isEliminated())
            others.push_back(other->getXYZ());
    return farthestStart(starts, others);
}

void ThreeStrikesBattle::getKartsDisplayInfo(std::vector<LinearWorld::KartDisplayInfo>* info)
{
    info->assign(m_karts.size(), LinearWorld::KartDisplayInfo());
    for (unsigned int i = 0; i < m_karts.size(); i++)
    {
        LinearWorld::KartDisplayInfo& entry = (*info)[i];
        // Karts without an entry yet, before init has built the table, are shown with 0 lives.
        const int lives = i < m_kart_info.size() ? m_kart_info[i].m_lives : 0;
        entry.m_lap = -1;
        entry.m_text = StringUtils::insertValues(irr::core::stringw(L"%i"), lives);
        switch (lives)
        {
        case 0:
            // The first value is the alpha: a kart that is out gets 128 where the others get 255.
            entry.m_color = irr::video::SColor(128, 128, 128, 0);
            break;
        case 1:
            entry.m_color = irr::video::SColor(255, 255, 0, 0);
            break;
        case 2:
            entry.m_color = irr::video::SColor(255, 255, 229, 0);
            break;
        default:
            entry.m_color = irr::video::SColor(255, 0, 255, 0);
            break;
        }
    }
}
