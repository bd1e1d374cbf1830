#pragma once

#include "world/Random.h"
#include "world/Swarm.h"

#include <glm/glm.hpp>

#include <atomic>
#include <cmath>
#include <istream>
#include <string>
#include <unordered_map>
#include <vector>

class AnimatedModel;
class DirLight;
class GameObject;
class ModelInstances;
class PointLight;
class Shader;
class Water;

// Reads one swarm parameter entry: a number followed by two words (a comment marker and the
// parameter's name, e.g. "0.7 // collision_influence"). The words are read and discarded.
// Returns false, leaving `value` untouched, when no number could be read.
bool read_num(std::istream& in, float& value);
// The same for an entry that must keep every digit, such as a count beyond float's 2^24.
bool read_num(std::istream& in, double& value);

// The scene's content: the model library, the placed objects, the lights, the water and the
// scene clock. Everything runs on the main thread except the watcher raising `reload_world`.
class World {
public:
    static constexpr const char* swarmPath = "assets/swarm.txt";
    // The longest step the steering and the animation take at once, and the most motion a
    // frame catches up after a stall (the water's catch-up is the same second).
    static constexpr float maxMotionStep = 0.1f;
    static constexpr float maxMotionCatchUp = 1.0f;

    static void init();
    // The camera and the swarm move; the water counts its steps, which run at runWaterSteps (or
    // at the water's first use after this).
    static void update(float dt);
    static void runWaterSteps();
    // Re-reads the swarm parameters, echoes them and rebuilds every placed object. A file that
    // cannot be taken keeps the parameters and the swimming swarm, after one line saying why;
    // only before anything was placed does the scene get built from the parameters it has.
    static void reload();
    // Returns null (after one console line) when neither model map holds `key`.
    static GameObject* addGameObject(const std::string& key, bool animated, glm::vec3 position, float scale);
    // Where a pass sees the scene from, so the swarm is drawn as finely as it shows there.
    struct DetailView {
        glm::vec3 eye{0.0f};
        // Pixels that one world unit covers at a distance of one unit (perspective) or
        // anywhere (orthographic).
        float pixelsPerUnit = 0.0f;
        bool orthographic = false;
        // Scales the size on screen that picks the detail: a shadow only needs an outline.
        float detail = 1.0f;
        // A large swarm leaves out copies farther than this from the eye.
        float reach = INFINITY;
        // When set, copies and bodies wholly outside this clip volume are not drawn.
        bool culled = false;
        glm::mat4 clip{1.0f};
        // When set, only what can hide something from the eye is drawn (a shadow's view): a
        // flat still object with the eye and every other object on one side of it hides
        // nothing, so it is left out.
        bool occludersOnly = false;
        // When set, a flat still object lying in the pool floor's plane is left out: the sun's
        // receivers take "nothing drawn" for that plane (see env.frag), and the floor would
        // cover most of their target.
        bool floorImplied = false;
        // When set, the view is a layered target of these faces (clip matrices, face i in
        // layer i) whose program picks the layer in its vertex stage: each object is drawn
        // once for every face whose volume its bounds reach, the face given as the int
        // uniform "cubeFace" or, for instanced copies, as each copy's layer.
        const std::vector<glm::mat4>* faces = nullptr;
    };
    // The height of the pool floor, where the ground lies (the shaders' POOL_FLOOR).
    static constexpr float poolFloor = -14.033334f;
    // The camera's view, culled to its frustum; the directional light's (orthographic, over a
    // target of that many pixels); a point light's cube, faces of that many pixels.
    static DetailView cameraView();
    static DetailView sunView(float targetPixels);
    static DetailView pointLightView(glm::vec3 position, float facePixels);
    // Draws every object; the swarm as seen from the camera.
    static void renderGameObjects(Shader* shader);
    static void renderGameObjects(Shader* shader, const DetailView& view);
    static void renderWater(Shader* shader);
    static void renderCaustics(unsigned int texture);
    static glm::mat4 getLightSpaceMatrix();
    // The rectangle of the light's view (x and y from, x and y to, in [-1, 1]) that holds
    // everything the sun's view draws, with room for a skinned pose (still bodies are held by
    // their own reach); empty (from > to) when it draws nothing.
    static glm::vec4 sunViewBounds();
    static DirLight* getDirLight();
    static std::vector<PointLight*> getPointLight();
    static unsigned int getCaustics();
    static float getTime();
    // Destroys the placed objects; models, lights, water and the clock stay.
    static void clear();
    // Releases models, objects, the water and the lights; the world is not used afterwards.
    static void free();

    // Reads the twelve entries of a swarm file into `parameters`. From the first entry that
    // cannot be read or is out of range, prints one line and leaves all of `parameters` as it
    // was. Returns true when all twelve were taken.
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
    // Still fish of the swarm are drawn with one instanced draw per model and pass; false draws
    // every fish on its own (the same image, one draw call per fish).
    static bool instancedSwarm;
    // Serves fish placement and the predator's wander; never reseeded, so every run is the same.
    static Random random;

private:
    // Brings the instanced copies up to date with the swarm, once per move or rebuild.
    static void prepareSwarmInstances(const DetailView& view);
    static void drawSwarmInstances(Shader* shader);
    static bool drawnInstanced(const GameObject* object);
    // True when `object` is flat and the eye and every other object lie on one side of it.
    static bool hidesNothing(const GameObject* object, glm::vec3 eye);
    // True when `object` is flat and lies in the horizontal plane at poolFloor.
    static bool liesOnPoolFloor(const GameObject* object);
};
