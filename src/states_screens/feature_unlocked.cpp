// FeatureUnlockedCutScene: the reward scene after a completed challenge.
#include "states_screens/feature_unlocked.hpp"

#include "audio/music_manager.hpp"
#include "graphics/irr_driver.hpp"
#include "guiengine/engine.hpp"
#include "io/file_manager.hpp"
#include "karts/kart_model.hpp"
#include "karts/kart_properties.hpp"
#include "progression/game_slot.hpp"
#include "progression/grand_prix_data.hpp"
#include "progression/grand_prix_manager.hpp"
#include "progression/unlock_manager.hpp"
#include "race/overworld.hpp"
#include "states_screens/grand_prix_end.hpp"
#include "states_screens/main_menu_screen.hpp"
#include "states_screens/state_manager.hpp"
#include "tracks/track.hpp"
#include "tracks/track_manager.hpp"
#include "utils/string_utils.hpp"
#include "utils/translation.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

using namespace irr;

namespace
{
// Fills a chest with rewards, plays them out in a ten-second 3D animation and then leads on to the
// next race or the menu. The add methods append entries to m_contents before the screen is shown;
// init turns the entries into scene nodes, and onUpdate moves those nodes by one running clock,
// m_elapsed, and draws the texts. continueButtonPressed either drives onUpdate to the end of that
// clock or leaves. tearDown empties the chest, so it has to be filled again for each showing. An
// entry whose node could not be made still keeps its message.
const float PI = 3.14159265358979f;

/** A texture loaded as the scene needs it: no alpha premultiplication or division. */
video::ITexture* sceneTexture(const std::string& path)
{
    // Null comes back without a driver or a path; addUnlockedPicture then puts in the placeholder,
    // and init leaves out the sky box.
    return irr_driver && !path.empty() ? irr_driver->getTexture(path, false, false, true) : nullptr;
}

/** The help picture shown in place of a reward without its own. */
video::ITexture* placeholder()
{
    return file_manager ? sceneTexture(file_manager->getGUIDir() + "main_help.png") : nullptr;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Rewards
// ---------------------------------------------------------------------------------------------

FeatureUnlockedCutScene::UnlockedThing::UnlockedThing(const std::string& model, const core::stringw& msg)
    : m_model_file(model), m_message(msg)
{
}

// Keeps the bare pointer, so the kart's properties have to outlive the entry.
FeatureUnlockedCutScene::UnlockedThing::UnlockedThing(const KartProperties* kart, const core::stringw& msg)
    : m_reward_kart(kart), m_message(msg)
{
}

// Width and height are those of the quad that init builds; with two or more pictures onUpdate
// swaps them on that one quad.
FeatureUnlockedCutScene::UnlockedThing::UnlockedThing(const std::vector<video::ITexture*>& pictures, float w,
                                                      float h, const core::stringw& msg)
    : m_images(pictures), m_image_width(w), m_image_height(h), m_message(msg)
{
}

// A null picture still makes a list of one, so init has to test the first element as well as the
// list's size.
FeatureUnlockedCutScene::UnlockedThing::UnlockedThing(video::ITexture* picture, float w, float h,
                                                      const core::stringw& msg)
    : m_images{picture}, m_image_width(w), m_image_height(h), m_message(msg)
{
}

// The entry owns the node that init gave it, which is why entries cannot be copied: two of them
// would remove the same node.
FeatureUnlockedCutScene::UnlockedThing::~UnlockedThing()
{
    if (m_node && irr_driver)
        irr_driver->removeNode(m_node);
    m_node = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Filling the chest
// ---------------------------------------------------------------------------------------------

FeatureUnlockedCutScene::FeatureUnlockedCutScene() : Screen("feature_unlocked.qvrgui", /*pause_race*/ true)
{
    setNeeds3D(true);
    m_throttle_FPS = false;
}

FeatureUnlockedCutScene::~FeatureUnlockedCutScene()
{
    // Covers a screen destroyed without tearDown; after a tearDown the pointers are null and the
    // lists empty, so nothing is removed twice.
    removeScene();
}

void FeatureUnlockedCutScene::addTrophy(RaceManager::Difficulty d)
{
    // N_ marks a literal for the translators without translating it; the lookup happens in the _()
    // call below, which also fills in the points.
    const char* message = nullptr;
    const char* model = nullptr;
    switch (d)
    {
    case RaceManager::DIFFICULTY_EASY:
        // I18N: %i is the number of points the trophy brings
        message = N_("You completed the easy challenge! This trophy is worth %i points");
        model = "trophy_bronze.b3d";
        break;
    case RaceManager::DIFFICULTY_MEDIUM:
        message = N_("You completed the intermediate challenge! This trophy is worth %i points");
        model = "trophy_silver.b3d";
        break;
    case RaceManager::DIFFICULTY_HARD:
        message = N_("You completed the difficult challenge! This trophy is worth %i points");
        model = "trophy_gold.b3d";
        break;
    // Leaving here adds no entry and keeps any other value of d from indexing CHALLENGE_POINTS
    // below.
    default:
        return;
    }
    const core::stringw text = _(message, CHALLENGE_POINTS[d]);
    // Without a file manager the path is empty; init then finds nothing to show for the entry, but
    // its message still appears.
    const std::string path = file_manager ? file_manager->getModelFile(model) : std::string();
    m_contents.push_back(std::make_unique<UnlockedThing>(path, text));
}

// Asks the unlock manager what lies between the player's present points and those points plus the
// trophy's. The slot is therefore taken as not yet holding the new points: with 40 in the slot and
// a trophy worth 8, the range asked for is 40 to 48.
void FeatureUnlockedCutScene::findWhatWasUnlocked(RaceManager::Difficulty d)
{
    // CHALLENGE_POINTS is indexed with d below, so values outside the difficulties stop here.
    if (!unlock_manager || d < 0 || d >= RaceManager::DIFFICULTY_COUNT)
        return;
    GameSlot* slot = unlock_manager->getCurrentGameSlot();
    // Both totals are fixed before the challenge list is updated, so nothing that update does can
    // shift the range. Without a slot the count starts at 0.
    const int points_before = slot ? slot->getPoints() : 0;
    const int points_now = points_before + CHALLENGE_POINTS[d];
    unlock_manager->updateActiveChallengeList();
    std::vector<std::string> tracks;
    std::vector<std::string> gps;
    unlock_manager->findWhatWasUnlocked(points_before, points_now, tracks, gps);
    for (const std::string& id : tracks)
        addUnlockedTrack(track_manager ? track_manager->getTrack(id) : nullptr);
    for (const std::string& id : gps)
        addUnlockedGP(grand_prix_manager ? grand_prix_manager->getGrandPrix(id) : nullptr);
}

// An unknown track is logged and adds no entry, unlike an unknown grand prix, which still gets a
// placeholder and a message.
void FeatureUnlockedCutScene::addUnlockedTrack(const Track* track)
{
    if (!track)
    {
        std::fprintf(stderr, "ERROR: Unlocked track does not exist???\n");
        return;
    }
    const core::stringw msg = _("You unlocked track %0", track->getName());
    addUnlockedPicture(sceneTexture(track->getScreenshotFile()), 4.0f, 3.0f, msg);
}

// Collects one picture for each track of the grand prix, in its order, which onUpdate then shows
// in turn. The list handed on has at least one element on every path.
void FeatureUnlockedCutScene::addUnlockedGP(const GrandPrixData* gp)
{
    std::vector<video::ITexture*> pictures;
    if (!gp)
    {
        std::fprintf(stderr, "ERROR: Unlocked GP does not exist???\n");
        pictures.push_back(placeholder());
        // Without a grand prix there is no name to show.
        addUnlockedPictures(pictures, 4.0f, 3.0f, _("You unlocked grand prix %0", core::stringw()));
        return;
    }
    for (const std::string& id : gp->getTrackNames())
    {
        // A track that cannot be found gets the help picture, so it still takes its turn in the
        // sequence.
        const Track* track = track_manager ? track_manager->getTrack(id) : nullptr;
        pictures.push_back(track ? sceneTexture(track->getScreenshotFile())
                                 : sceneTexture(file_manager ? file_manager->getDataDir() + "gui/main_help.png"
                                                             : std::string()));
    }
    if (pictures.empty())
    {
        std::fprintf(stderr, "ERROR: Unlocked GP is empty???\n");
        pictures.push_back(placeholder());
    }
    addUnlockedPictures(pictures, 4.0f, 3.0f, _("You unlocked grand prix %0", gp->getName()));
}

// Replaces a missing picture by the placeholder and logs the message to tell which reward it was.
// The placeholder can be null too; init then reports the entry and makes no node for it.
void FeatureUnlockedCutScene::addUnlockedPicture(video::ITexture* picture, float w, float h,
                                                 const core::stringw& msg)
{
    if (!picture)
    {
        std::fprintf(stderr, "[FeatureUnlockedCutScene::addUnlockedPicture] WARNING: unlockable has no picture : %s\n",
                     wide_to_utf8(msg.c_str()));
        picture = placeholder();
    }
    m_contents.push_back(std::make_unique<UnlockedThing>(picture, w, h, msg));
}

// Stores the list unchecked, unlike addUnlockedPicture: null elements stay in it. init needs the
// first one to build the quad, and onUpdate passes over a later null, leaving the previous picture
// up.
void FeatureUnlockedCutScene::addUnlockedPictures(const std::vector<video::ITexture*>& pictures, float w, float h,
                                                  const core::stringw& msg)
{
    m_contents.push_back(std::make_unique<UnlockedThing>(pictures, w, h, msg));
}

// Without properties there is no model to copy, so a null kart is logged and adds no entry.
void FeatureUnlockedCutScene::addUnlockedKart(const KartProperties* kart, const core::stringw& msg)
{
    if (!kart)
    {
        std::fprintf(stderr, "[FeatureUnlockedCutScene::addUnlockedKart] WARNING: no kart\n");
        return;
    }
    m_contents.push_back(std::make_unique<UnlockedThing>(kart, msg));
}

// ---------------------------------------------------------------------------------------------
// The scene
// ---------------------------------------------------------------------------------------------

void FeatureUnlockedCutScene::init()
{
    // The base init is not run: showing the reward asks no race to pause.
    m_sky_heading = 0.0f;
    // The screen is a singleton and can be shown again, so its clock has to start from 0 each
    // time.
    m_elapsed = 0.0;
    // Without a driver nothing is built and the node pointers stay null, which onUpdate checks
    // before using them.
    if (!irr_driver)
        return;
    std::vector<video::ITexture*> faces;
    for (int i = 0; i < 6; i++)
    {
        // Faces 0, 2 and 4 take one texture, faces 1, 3 and 5 the other.
        const std::string name = i % 2 == 0 ? "purplenebula.png" : "purplenebula2.png";
        faces.push_back(sceneTexture(file_manager ? file_manager->getTextureFile(name) : std::string()));
    }
    // The sky box needs all six faces; if one failed to load, m_sky_node stays null and the scene
    // runs without a sky.
    if (std::find(faces.begin(), faces.end(), nullptr) == faces.end())
        m_sky_node = irr_driver->addSkyBox(faces);

    m_camera = irr_driver->addCameraSceneNode();
    m_camera->setPosition(core::vector3df(0.0f, 30.0f, 70.0f));
    m_camera->setUpVector(core::vector3df(0.0f, 1.0f, 0.0f));
    m_camera->setTarget(core::vector3df(0.0f, 10.0f, 0.0f));
    // The angle is in radians: 0.8726646 is 50 degrees.
    m_camera->setFOV(0.8726646f);
    // Irrlicht otherwise refreshes a node's absolute position when the scene is next animated;
    // this makes it valid at once.
    m_camera->updateAbsolutePosition();
    irr_driver->getSceneManager()->setActiveCamera(m_camera);

    const std::string chest = file_manager ? file_manager->getModelFile("chest.b3d") : std::string();
    scene::IAnimatedMesh* chest_mesh = chest.empty() ? nullptr : irr_driver->getAnimatedMesh(chest);
    m_chest_node = irr_driver->addAnimatedMesh(chest_mesh);
    m_chest_node->setPosition(core::vector3df(2.0f, -3.0f, 0.0f));
    m_chest_node->setScale(core::vector3df(10.0f, 10.0f, 10.0f));
    // Fog is set per material, so each of the chest's materials is switched off, as is done for
    // the pictures further down.
    for (u32 i = 0; i < m_chest_node->getMaterialCount(); i++)
        m_chest_node->getMaterial(i).FogEnable = false;

    // A grey ambient light keeps the sides turned away visible. The white light stands above the
    // scene on the camera's side (positive Z), with a radius far larger than any distance in it.
    irr_driver->setAmbientLight(video::SColor(255, 120, 120, 120));
    m_light_node = irr_driver->getSceneManager()->addLightSceneNode(
        nullptr, core::vector3df(0.0f, 200.0f, 100.0f), video::SColorf(1.0f, 1.0f, 1.0f, 1.0f), 10000.0f);
    m_light_node->getLightData().DiffuseColor = video::SColorf(1.0f, 1.0f, 1.0f, 1.0f);
    m_light_node->getLightData().SpecularColor = video::SColorf(1.0f, 1.0f, 1.0f, 1.0f);

    // An empty chest is reported but not refused: the loops below and in onUpdate simply find
    // nothing to do.
    if (m_contents.empty())
        std::fprintf(stderr, "There is nothing in the unlock chest!!!\n");
    m_kart_copies.clear();

    for (std::unique_ptr<UnlockedThing>& thing : m_contents)
    {
        // Each constructor fills one kind of content, so the branches tell the kinds apart by
        // which member is set.
        if (!thing->m_model_file.empty())
        {
            scene::IMesh* mesh = irr_driver->getMesh(thing->m_model_file);
            if (!mesh)
            {
                // A model that does not load is left out rather than shown as nothing.
                std::fprintf(stderr, "Malformed unlocked goody!!!\n");
                continue;
            }
            thing->m_node = irr_driver->addMesh(mesh);
            thing->m_node->setScale(core::vector3df(0.5f, 0.5f, 0.5f));
        }
        else if (thing->m_reward_kart && thing->m_reward_kart->getMasterKartModel())
        {
            // The master model is shared, so a copy is posed and attached instead. m_kart_copies
            // owns it and has to keep it alive as long as the node is shown.
            KartModel* copy = thing->m_reward_kart->getMasterKartModel()->makeCopy();
            m_kart_copies.emplace_back(copy);
            thing->m_node = copy->attachModel(true);
            copy->setAnimation(KartModel::FRAME_DEFAULT);
            // All inputs are zero and onUpdate does not update the copy again, so the kart keeps
            // this resting pose while its node is moved and turned.
            const float wheels[KartModel::WHEEL_COUNT] = {};
            copy->update(0.0f, 0.0f, 0.0f, wheels, 0.0f);
        }
        else if (!thing->m_images.empty() && thing->m_images[0])
        {
            video::SMaterial m;
            m.setTexture(0, thing->m_images[0]);
            // Clamping keeps the filter from blending in the opposite border along the picture's
            // edges.
            m.TextureLayer[0].TextureWrapU = video::ETC_CLAMP_TO_EDGE;
            m.TextureLayer[0].TextureWrapV = video::ETC_CLAMP_TO_EDGE;
            m.MaterialType = video::EMT_TRANSPARENT_ALPHA_CHANNEL;
            // With a white emissive colour the lit result is already full white, so the picture
            // does not darken as it turns away from the light.
            m.AmbientColor = m.DiffuseColor = m.EmissiveColor = m.SpecularColor = video::SColor(255, 255, 255, 255);
            m.GouraudShading = false;
            // The quad keeps turning; with culling it would vanish whenever its back faces the
            // camera.
            m.BackfaceCulling = false;
            m.FogEnable = false;
            m.Lighting = true;
            scene::SMesh* mesh = irr_driver->createTexturedQuadMesh(&m, thing->m_image_width, thing->m_image_height);
            thing->m_node = irr_driver->addMesh(mesh);
            // The scene node holds its own reference to the mesh; this gives up the one from
            // creating it.
            mesh->drop();
        }
        else
        {
            std::fprintf(stderr, "Malformed unlocked goody!!!\n");
        }
        // The rewards start at the origin, where the chest stands, and stay there until onUpdate
        // lifts them after 3 s.
        if (thing->m_node)
            thing->m_node->setPosition(core::vector3df(0.0f, 0.0f, 0.0f));
    }
}

// Advances the clock and places everything for it. The chest's turn, its frame and the rewards'
// height are computed from t, while sideways spread, growth and camera travel are added up from
// dt, so these build up over the calls and cannot be set by jumping the clock.
void FeatureUnlockedCutScene::onUpdate(float dt)
{
    m_elapsed += dt;
    const float t = (float)m_elapsed;
    // Two degrees a second, so one turn takes 180 s. A single subtraction is enough to wrap it, as
    // a frame adds far less than 360.
    m_sky_heading += 2.0f * dt;
    if (m_sky_heading > 360.0f)
        m_sky_heading -= 360.0f;
    if (m_sky_node)
        m_sky_node->setRotation(core::vector3df(0.0f, m_sky_heading, 0.0f));

    if (m_chest_node)
    {
        // Turns from 80 to 160 degrees in the first second, quick at first and slowing down: at
        // 0.5 s it is 80 + 80 * 0.707, about 137.
        const float r = t < 1.0f ? core::clamp(80.0f + 80.0f * std::sin(t * PI / 2.0f), 80.0f, 160.0f) : 160.0f;
        m_chest_node->setRotation(core::vector3df(0.0f, r, 0.0f));
        // Speed 0 stops Irrlicht's own playback, so the frame set below is the one shown.
        m_chest_node->setAnimationSpeed(0.0f);
        const float last = (float)m_chest_node->getEndFrame();
        // The lid follows the clock from 1 s to 3 s. With an end frame of 21, t = 2 gives 1 * 0.5
        // * 20 = frame 10 and t = 3 gives frame 20; the clamp holds the first frame before and the
        // last one after.
        m_chest_node->setCurrentFrame(core::clamp((t - 1.0f) * 0.5f * (last - 1.0f), 0.0f, last - 1.0f));
    }

    if (t > 3.0f && t < (float)ANIMATION_TIME)
    {
        for (size_t i = 0; i < m_contents.size(); i++)
        {
            scene::ISceneNode* node = m_contents[i]->m_node;
            if (!node)
                continue;
            core::vector3df pos = node->getPosition();
            // An arc rather than a straight climb: the height peaks at 30 about 4.2 s after the
            // start of the rise (t = 7.2) and has come down to about 14.5 at 10 s.
            pos.Y = 30.0f * std::sin((t - 3.0f) * 1.2f * PI / 10.0f);
            if (m_contents.size() > 1)
            {
                // The first reward stays in the middle, the second goes left and the third right
                // at the same speed, the fourth right at twice that. Over the 7 s the third moves
                // about 43 units and the fourth about 87.
                if (i == 1)
                    pos.X -= 6.2f * dt;
                else if (i >= 2)
                    pos.X += 6.2f * dt * (float)(i - 1);
            }
            // For the last 5 s the rewards also move about 30 units along Z, towards the side the
            // camera is on.
            if (t > 5.0f)
                pos.Z += 6.0f * dt;
            node->setPosition(pos);
            // Adds about 6.3 to the scale over the 7 s, so a trophy model grows from 0.5 to about
            // 6.8.
            node->setScale(node->getScale() + core::vector3df(0.9f * dt, 0.9f * dt, 0.9f * dt));
        }
        if (m_camera)
            m_camera->setPosition(m_camera->getPosition() + core::vector3df(-8.0f * dt, 5.0f * dt, 5.0f * dt));
    }
    // Before the rise the camera is held at about (0, 30, 64.7), which replaces the position from
    // init on the first update. The pull-back above starts from here.
    if (t < 3.0f && m_camera)
        m_camera->setPosition(core::vector3df(70.0f * std::cos(PI / 2.0f), 30.0f, 70.0f * std::sin(PI * 3.0f / 8.0f)));

    // The spin and the change of pictures run outside the timed phases, so they go on for as long
    // as the screen is open.
    for (std::unique_ptr<UnlockedThing>& thing : m_contents)
    {
        if (!thing->m_node)
            continue;
        core::vector3df rot = thing->m_node->getRotation();
        rot.Y += 25.0f * dt;
        thing->m_node->setRotation(rot);
        if (thing->m_images.size() < 2)
            continue;
        // Each picture stays for 1.2 s: with three of them, t = 3 gives 2 % 3 = 2 and t = 4 gives
        // 3 % 3 = 0. m_shown_image starts at -1, so the first update always sets a picture.
        const int k = (int)(t / 1.2f) % (int)thing->m_images.size();
        if (k == thing->m_shown_image)
            continue;
        // The cast holds because only entries made from pictures have two or more, and init gives
        // those a mesh node.
        scene::IMeshSceneNode* node = static_cast<scene::IMeshSceneNode*>(thing->m_node);
        scene::IMesh* mesh = node->getMesh();
        if (mesh && mesh->getMeshBufferCount() > 0 && thing->m_images[(size_t)k])
        {
            mesh->getMeshBuffer(0)->getMaterial().setTexture(0, thing->m_images[(size_t)k]);
            // Irrlicht's mesh node draws with its own copy of the materials; setting the mesh
            // again copies the new texture over.
            node->setMesh(mesh);
        }
        thing->m_shown_image = k;
    }

    // Runs after the rewards have moved, so the camera aims at this frame's position, 10 units
    // above the first reward. If that one has no node, the aim stays at the fixed point above the
    // chest.
    if (m_camera)
    {
        core::vector3df target(0.0f, 10.0f, 0.0f);
        if (!m_contents.empty() && m_contents[0]->m_node)
            target = m_contents[0]->m_node->getPosition() + core::vector3df(0.0f, 10.0f, 0.0f);
        m_camera->setTarget(target);
        m_camera->updateAbsolutePosition();
    }
    drawTexts();
}

// Works in window pixels read on each call, so the layout follows a change of size. The title
// takes the top tenth.
void FeatureUnlockedCutScene::drawTexts()
{
    video::IVideoDriver* driver = GUIEngine::getDriver();
    if (!driver)
        return;
    const int w = (int)driver->getScreenSize().Width;
    const int h = (int)driver->getScreenSize().Height;
    if (gui::IGUIFont* title = GUIEngine::getTitleFont())
        title->draw(_("Challenge Completed"), core::recti(0, 0, w, h / 10), video::SColor(255, 255, 255, 255), true,
                    true);
    if (m_elapsed <= ANIMATION_TIME)
        return;
    gui::IGUIFont* font = GUIEngine::getFont();
    if (!font)
        return;
    const int fh = GUIEngine::getFontHeight();
    for (size_t i = 0; i < m_contents.size(); i++)
    {
        const int y = messageTop(i);
        // A message wider than the window less a margin of 1 % on each side (a long translation
        // in a small window) takes the small font rather than losing its ends.
        gui::IGUIFont* shown = font;
        gui::IGUIFont* small = GUIEngine::getSmallFont();
        // In a window 800 pixels wide the margin is 8 on each side, so a message over 784 pixels
        // takes the small font.
        if (small && (int)font->getDimension(m_contents[i]->m_message.c_str()).Width > w - 2 * (w / 100))
            shown = small;
        // The row keeps the height of the normal font in either case, so a small message does not
        // shift the ones below it.
        shown->draw(m_contents[i]->m_message, core::recti(0, y, w, y + fh), video::SColor(255, 255, 126, 21),
                    true, true);
    }
}

// With a height of 600, a font height of 20 and three rewards, the tops are 60 + 10 = 70, then 100
// and 130. An index past the end gives the last message's place, and the test for an empty chest
// keeps size() - 1 from wrapping round.
int FeatureUnlockedCutScene::messageTop(size_t i) const
{
    video::IVideoDriver* driver = GUIEngine::getDriver();
    const int h = driver ? (int)driver->getScreenSize().Height : 0;
    const int fh = GUIEngine::getFontHeight();
    // The messages stand under the title, the first 10 pixels below its band and each next a
    // line and 10 pixels lower: near the bottom edge the rewards, grown and spread apart at the
    // end of their rise, lay over the lines (the unlocked track's picture over the end of the
    // trophy's message).
    return h / 10 + 10 + (int)std::min(i, m_contents.empty() ? 0 : m_contents.size() - 1) * (10 + fh);
}

// ---------------------------------------------------------------------------------------------
// Leaving
// ---------------------------------------------------------------------------------------------

bool FeatureUnlockedCutScene::onEscapePressed()
{
    // Escape takes the same path as the button, so it too needs a second press if the animation is
    // still running. False is returned because any leaving has been done by this call.
    continueButtonPressed();
    return false;
}

void FeatureUnlockedCutScene::eventCallback(GUIEngine::Widget* /*widget*/, const std::string& name,
                                            const int /*player_id*/)
{
    if (name == "continue")
        continueButtonPressed();
}

// One press does one thing: it either finishes the animation or leaves.
void FeatureUnlockedCutScene::continueButtonPressed()
{
    // Real updates in steps of 0.4 s are run because part of the motion is summed up step by step.
    // From the start that takes 25 steps, the last one ending just past 10 s.
    if (m_elapsed < ANIMATION_TIME)
    {
        // The first press shows the end of the animation (and the messages) at once.
        while (m_elapsed < ANIMATION_TIME)
            onUpdate(0.4f);
        return;
    }
    // A missing race manager is treated like a single race: the way out is then the main menu.
    if (!race_manager || race_manager->getMajorMode() != RaceManager::MAJOR_MODE_GRAND_PRIX)
    {
        // Copied first: leaving tears this screen down and the race down.
        const bool to_overworld = race_manager && race_manager->raceWasStartedFromOverworld();
        if (race_manager)
            race_manager->exitRace(true);
        StateManager::get()->resetAndGoToScreen(MainMenuScreen::getInstance());
        if (to_overworld)
            OverWorld::enterOverWorld();
        return;
    }
    // In a grand prix the race is not exited; this screen is taken off and the race manager moves
    // on.
    StateManager::get()->popMenu();
    race_manager->next();
    GrandPrixEnd::showScene();
}

// Empties the chest as well as the scene, then has the unlock manager update its list of
// challenges.
void FeatureUnlockedCutScene::tearDown()
{
    Screen::tearDown();
    removeScene();
    if (unlock_manager)
        unlock_manager->updateActiveChallengeList();
}

// Nodes are removed only while the driver exists, but the pointers are cleared in any case, so a
// later call or update does not touch them.
void FeatureUnlockedCutScene::removeScene()
{
    if (irr_driver)
    {
        if (m_sky_node)
            irr_driver->removeNode(m_sky_node);
        if (m_camera)
            irr_driver->removeCameraSceneNode(m_camera);
        if (m_chest_node)
            irr_driver->removeNode(m_chest_node);
        if (m_light_node)
            irr_driver->removeNode(m_light_node);
    }
    m_sky_node = nullptr;
    m_camera = nullptr;
    m_chest_node = nullptr;
    m_light_node = nullptr;
    // The rewards remove their nodes before the kart copies they show go.
    m_contents.clear();
    m_kart_copies.clear();
}

// Null stands for no music: it is the result without the managers and when looking up or loading
// the file throws, so a missing theme does not stop the scene.
MusicInformation* FeatureUnlockedCutScene::getInGameMenuMusic()
{
    if (!music_manager || !file_manager)
        return nullptr;
    try
    {
        return music_manager->getMusicInformation(file_manager->getMusicFile("win_theme.music"));
    }
    catch (std::exception& e)
    {
        std::fprintf(stderr, "[FeatureUnlockedCutScene] WARNING: exception caught when trying to load music: %s\n",
                     e.what());
        return nullptr;
    }
}
