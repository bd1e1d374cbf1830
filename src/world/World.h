#pragma once

#include "world/Random.h"
#include "world/Swarm.h"

#include <glm/glm.hpp>

#include <atomic>
#include <istream>
#include <string>
#include <unordered_map>
#include <vector>

class AnimatedModel;
class DirLight;
class GameObject;
class PointLight;
class Shader;
class Water;

// Reads one swarm parameter entry: a number followed by two words (a comment marker and the
// parameter's name, e.g. "0.7 // collision_influence"). The words are read and discarded.
// Returns false, leaving `value` untouched, when no number could be read.
bool read_num(std::istream& in, float& value);

// The scene's content: the model library, the placed objects, the lights, the water and the
// scene clock. Everything runs on the main thread except the watcher raising `reload_world`.
class World {
public:
    static constexpr const char* swarmPath = "assets/swarm.txt";

    static void init();
    static void update(float dt);
    // Re-reads the swarm parameters, echoes them and rebuilds every placed object.
    static void reload();
    // Returns null (after one console line) when neither model map holds `key`.
    static GameObject* addGameObject(const std::string& key, bool animated, glm::vec3 position, float scale);
    static void renderGameObjects(Shader* shader);
    static void renderWater(Shader* shader);
    static void renderCaustics(unsigned int texture);
    static glm::mat4 getLightSpaceMatrix();
    static DirLight* getDirLight();
    static std::vector<PointLight*> getPointLight();
    static unsigned int getCaustics();
    static float getTime();
    // Destroys the placed objects; models, lights, water and the clock stay.
    static void clear();
    // Releases models, objects, the water and the lights; the world is not used afterwards.
    static void free();

    // Reads the twelve entries of a swarm file into `parameters`, printing one line and keeping
    // the previous values from the first entry that cannot be read. Returns true when all twelve
    // were read.
    static bool readParameters(const std::string& path, SwarmParameters& parameters);
    // Writes the twelve entries in the file's format ("value // name", one a line) through a
    // file beside it that is renamed over it, so the watcher's reload never reads half a file.
    // Returns false, having changed nothing, when it cannot be written.
    static bool writeParameters(const std::string& path, const SwarmParameters& parameters);
    // The echo block written after every read of the swarm file.
    static void echoParameters(const SwarmParameters& parameters);

    static float worldTime;
    static std::atomic<bool> reload_world;
    static Water* water;
    static DirLight* light;
    static std::vector<PointLight*> plights;
    static std::unordered_map<std::string, AnimatedModel*> staticModelMap;
    static std::unordered_map<std::string, AnimatedModel*> animatedModelMap;
    static std::vector<GameObject*> staticObjects;
    static std::vector<GameObject*> animatedObjects;
    static std::vector<GameObject*> predators; // borrowed from animatedObjects
    static std::vector<GameObject*> swarm;     // borrowed from animatedObjects
    static SwarmParameters parameters;
    // Serves fish placement and the predator's wander; never reseeded, so every run is the same.
    static Random random;
};
