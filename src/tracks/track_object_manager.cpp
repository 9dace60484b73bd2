// TrackObjectManager: creating, updating and removing the track objects of the loaded track.
#include "tracks/track_object_manager.hpp"

#include "io/xml_node.hpp"
#include "tracks/track_object.hpp"
#include "tracks/track_object_presentation.hpp"

#include <cstdio>
#include <exception>

TrackObjectManager::~TrackObjectManager()
{
    m_lod_objects.clear();
    m_all_objects.deleteAll();
}

void TrackObjectManager::add(const XMLNode& xml_node)
{
    try
    {
        std::string group_name;
        xml_node.get("lod_group", &group_name);
        if (!group_name.empty())
            m_lod_objects[group_name].push_back(&xml_node);
        else
            m_all_objects.push_back(new TrackObject(xml_node));
    }
    catch (const std::exception& e)
    {
        fprintf(stderr, "[TrackObjectManager] WARNING: Could not load track object. Reason : %s\n", e.what());
    }
}

void TrackObjectManager::init()
{
    for (TrackObject* object : m_all_objects)
        object->init();
}

void TrackObjectManager::update(float dt)
{
    for (TrackObject* object : m_all_objects)
        object->update(dt);
}

void TrackObjectManager::reset()
{
    for (TrackObject* object : m_all_objects)
        object->reset();
}

void TrackObjectManager::enableFog(bool enable)
{
    for (TrackObject* object : m_all_objects)
    {
        if (auto* mesh = object->getPresentation<TrackObjectPresentationMesh>())
            adjustForFog(mesh->getNode(), enable);
    }
}

void TrackObjectManager::insertObject(TrackObject* object)
{
    m_all_objects.push_back(object);
}

void TrackObjectManager::removeObject(TrackObject* object)
{
    m_all_objects.remove(object);
    delete object;
}

void adjustForFog(irr::scene::ISceneNode* node, bool enable)
{
    if (!node)
        return;
    node->setMaterialFlag(irr::video::EMF_FOG_ENABLE, enable);
}
