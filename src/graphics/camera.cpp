// Camera: a local player's camera and the list of all cameras of the race.
#include "graphics/camera.hpp"

std::vector<Camera*> Camera::m_all_cameras;

Camera::Camera(int camera_index, AbstractKart* kart)
    : m_index(camera_index), m_kart(kart), m_ambient_light(255, 120, 120, 120)
{
}

Camera::~Camera() = default;
