#include "world/World.h"

#include "app/FileWatcher.h"
#include "app/Window.h"
#include "camera/Camera.h"
#include "gpu/Shader.h"
#include "model/AnimatedModel.h"
#include "model/DirLight.h"
#include "model/GameObject.h"
#include "model/PointLight.h"
#include "water/Water.h"

#include <glm/gtc/matrix_transform.hpp>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string_view>

float World::worldTime = 0.0f;
std::atomic<bool> World::reload_world{false};
Water* World::water = nullptr;
DirLight* World::light = nullptr;
std::vector<PointLight*> World::plights;
std::unordered_map<std::string, AnimatedModel*> World::staticModelMap;
std::unordered_map<std::string, AnimatedModel*> World::animatedModelMap;
std::vector<GameObject*> World::staticObjects;
std::vector<GameObject*> World::animatedObjects;
std::vector<GameObject*> World::predators;
std::vector<GameObject*> World::swarm;
SwarmParameters World::parameters;
Random World::random;

namespace {

struct ModelEntry {
    const char* key;
    bool animated;
    const char* path;
    glm::vec3 forward;
};

const ModelEntry modelLibrary[] = {
    {"whiteshark", true, "assets/models/whiteshark/WhiteShark.gltf", {0, 0, 1}},
    {"fish", true, "assets/models/lowpoly-fish/lowfish.gltf", {0, -1, 0}},
    {"crate", false, "assets/models/Crate/Crate1.obj", {0, 0, 1}},
    {"ground", false, "assets/models/floor/floor.obj", {0, 0, 1}},
    {"sphere", false, "assets/models/sphere/sphere.obj", {0, 0, 1}},
};

template <typename T> void deleteAll(std::vector<T*>& items)
{
    for (T* item : items)
        delete item;
    items.clear();
}

void deleteModels(std::unordered_map<std::string, AnimatedModel*>& models)
{
    for (auto& [key, model] : models)
        delete model;
    models.clear();
}

// A coordinate of a new fish: uniform in [-2.5, 2.5].
float placementCoordinate(Random& random)
{
    return (static_cast<float>(random.next()) / static_cast<float>(Random::max) - 0.5f) * 5.0f;
}

// The swarm file's entries in file order; swarm_size is read as a number and truncated.
struct ParameterEntry {
    const char* name;
    float SwarmParameters::* real;
};

const ParameterEntry parameterEntries[] = {
    {"collision_radius", &SwarmParameters::collision_radius},
    {"view_radius", &SwarmParameters::view_radius},
    {"center_radius", &SwarmParameters::center_radius},
    {"predator_radius", &SwarmParameters::predator_radius},
    {"collision_influence", &SwarmParameters::collision_influence},
    {"velocity_influence", &SwarmParameters::velocity_influence},
    {"position_influence", &SwarmParameters::position_influence},
    {"center_influence", &SwarmParameters::center_influence},
    {"predator_influence", &SwarmParameters::predator_influence},
    {"acceleration", &SwarmParameters::acceleration},
    {"max_speed", &SwarmParameters::max_speed},
    {"swarm_size", nullptr},
};
constexpr int parameterCount = sizeof(parameterEntries) / sizeof(parameterEntries[0]);

// "keeping 0.15" for the last entry, "keeping 0.15 and the values of entries 8 to 12" otherwise.
std::string keptFrom(int index, const SwarmParameters& parameters)
{
    std::ostringstream kept;
    kept << "keeping ";
    if (parameterEntries[index].real)
        kept << parameters.*parameterEntries[index].real;
    else
        kept << parameters.swarm_size;
    if (index + 1 < parameterCount)
        kept << " and the values of entries " << index + 2 << " to " << parameterCount;
    return kept.str();
}

} // namespace

bool read_num(std::istream& in, float& value)
{
    // Extraction writes 0 into its target on failure; read into a copy so `value` stays defined.
    float number;
    if (!(in >> number))
        return false;
    value = number;
    // The comment after the number: a character, a word, a character, a word, never checked.
    char mark;
    std::string word;
    in >> mark >> word >> mark >> word;
    return true;
}

bool World::readParameters(const std::string& path, SwarmParameters& parameters)
{
    std::ifstream in(path);
    if (!in) {
        std::cout << path << ": cannot be opened; keeping the previous swarm parameters" << std::endl;
        return false;
    }
    for (int index = 0; index < parameterCount; ++index) {
        const ParameterEntry& entry = parameterEntries[index];
        float value = entry.real ? parameters.*entry.real : static_cast<float>(parameters.swarm_size);
        std::string problem;
        if (!read_num(in, value))
            problem = in.eof() ? "ends before entry " + std::to_string(index + 1) + " (" + entry.name + ")"
                               : "entry " + std::to_string(index + 1) + " (" + entry.name + ") is not a number";
        // Truncating a float outside int's range is undefined; such a swarm could not be built anyway.
        else if (!entry.real && !(std::fabs(value) < 2147483648.0f))
            problem = "entry " + std::to_string(index + 1) + " (" + entry.name + ") is out of range";
        if (!problem.empty()) {
            std::cout << path << ": " << problem << "; " << keptFrom(index, parameters) << std::endl;
            return false;
        }
        if (entry.real)
            parameters.*entry.real = value;
        else
            parameters.swarm_size = static_cast<int>(value);
    }
    return true;
}

bool World::writeParameters(const std::string& path, const SwarmParameters& parameters)
{
    std::ostringstream text;
    for (const ParameterEntry& entry : parameterEntries) {
        // The shortest text that reads back as the same float.
        char number[32];
        const float value = entry.real ? parameters.*entry.real : static_cast<float>(parameters.swarm_size);
        const auto written = std::to_chars(number, number + sizeof number, value);
        text << std::string_view(number, static_cast<std::size_t>(written.ptr - number)) << " // " << entry.name << "\n";
    }
    const std::string temporary = path + ".saving";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        if (!(out << text.str()) || !out.flush()) {
            out.close();
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}

void World::echoParameters(const SwarmParameters& p)
{
    std::cout << "----------------\n"
              << "Reload World\n"
              << "collision_radius " << p.collision_radius << "\n"
              << "view_radius " << p.view_radius << "\n"
              << "center_radius " << p.center_radius << "\n"
              << "collision_influence " << p.collision_influence << "\n"
              << "velocity_influence " << p.velocity_influence << "\n"
              << "position_influence " << p.position_influence << "\n"
              << "center_influence " << p.center_influence << "\n"
              << "acceleration " << p.acceleration << "\n"
              << "max_speed " << p.max_speed << "\n"
              << "swarm_size " << p.swarm_size << "\n"
              << "----------------" << std::endl;
}

void World::init()
{
    for (const ModelEntry& entry : modelLibrary) {
        auto& map = entry.animated ? animatedModelMap : staticModelMap;
        map[entry.key] = new AnimatedModel(entry.path, entry.forward);
    }
    water = new Water(256, 256);
    light = new DirLight(glm::vec3(0.01f, -1.0f, 0.0f), glm::vec3(0.2f), glm::vec3(0.5f), glm::vec3(1.0f));
    plights.push_back(
        new PointLight(glm::vec3(0.0f), glm::vec3(0.2f), glm::vec3(0.5f), glm::vec3(1.0f), 1.0f, 0.5f, 1.0f));
    reload();
    FileWatcher::add(swarmPath, [] { reload_world = true; });
}

void World::update(float dt)
{
    worldTime += dt;
    // Cleared before reading, so a save that lands during the reload is not lost.
    if (reload_world.exchange(false))
        reload();
    if (Camera* camera = Window::getCamera())
        camera->update(dt);
    if (water)
        water->update(dt);
    Swarm::steerAll(predators, swarm, parameters, dt, random);
    Swarm::move(animatedObjects, dt);
}

void World::reload()
{
    readParameters(swarmPath, parameters);
    echoParameters(parameters);
    clear();

    if (GameObject* shark = addGameObject("whiteshark", true, glm::vec3(0.0f, -8.0f, 0.0f), 0.4f)) {
        shark->velocity = glm::vec3(1.0f, 0.0f, 1.0f);
        predators.push_back(shark);
    }
    for (int i = 0; i < parameters.swarm_size; ++i) {
        // Separate statements: the draws must happen in x, y, z order.
        const float x = placementCoordinate(random);
        const float y = placementCoordinate(random);
        const float z = placementCoordinate(random);
        if (GameObject* fish = addGameObject("fish", false, glm::vec3(x, y, z), 0.2f))
            swarm.push_back(fish);
    }
    addGameObject("ground", false, glm::vec3(0.0f, -14.033334f, 0.0f), 0.9666666f);
}

GameObject* World::addGameObject(const std::string& key, bool animated, glm::vec3 position, float scale)
{
    // The static map is searched first, so a key in both maps gives a static object.
    std::vector<GameObject*>* list = nullptr;
    AnimatedModel* model = nullptr;
    if (auto found = staticModelMap.find(key); found != staticModelMap.end()) {
        list = &staticObjects;
        model = found->second;
    } else if (auto found = animatedModelMap.find(key); found != animatedModelMap.end()) {
        list = &animatedObjects;
        model = found->second;
    } else {
        std::cout << "Model name: '" << key << "' not found!" << std::endl;
        return nullptr;
    }
    auto* object = new GameObject(model, animated);
    object->position = position;
    object->scale = scale;
    list->push_back(object);
    return object;
}

void World::renderGameObjects(Shader* shader)
{
    shader->use();
    Window::setMatrices(shader);
    for (const auto* list : {&staticObjects, &animatedObjects}) {
        for (GameObject* object : *list) {
            shader->setInt("animated", object->animated ? 1 : 0);
            object->render(shader);
        }
    }
}

void World::renderWater(Shader* shader)
{
    water->render(shader);
}

void World::renderCaustics(unsigned int texture)
{
    water->renderCaustics(texture);
}

glm::mat4 World::getLightSpaceMatrix()
{
    const glm::vec3 direction = light->direction;
    const glm::mat4 view = glm::lookAtRH(-2.0f * direction, glm::vec3(0.0f), glm::vec3(0.0f, 1.0f, 0.0f));
    const glm::mat4 projection = glm::orthoRH_NO(-18.0f, 18.0f, -18.0f, 18.0f, 1.0f, 30.0f);
    return projection * view;
}

DirLight* World::getDirLight()
{
    return light;
}

std::vector<PointLight*> World::getPointLight()
{
    return plights;
}

unsigned int World::getCaustics()
{
    return water->causticsTexture;
}

float World::getTime()
{
    return worldTime;
}

void World::clear()
{
    deleteAll(staticObjects);
    deleteAll(animatedObjects);
    swarm.clear();
    predators.clear();
}

void World::free()
{
    deleteModels(animatedModelMap);
    deleteModels(staticModelMap);
    deleteAll(animatedObjects);
    deleteAll(staticObjects);
    swarm.clear();
    predators.clear();
    delete water;
    water = nullptr;
    delete light;
    light = nullptr;
    deleteAll(plights);
}
