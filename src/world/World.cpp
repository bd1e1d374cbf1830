#include "world/World.h"

#include "app/FileWatcher.h"
#include "app/TextFile.h"
#include "app/Window.h"
#include "camera/Camera.h"
#include "camera/TokenReader.h"
#include "gpu/Shader.h"
#include "model/AnimatedModel.h"
#include "model/DirLight.h"
#include "model/GameObject.h"
#include "model/Mesh.h"
#include "model/ModelInstances.h"
#include "model/PointLight.h"
#include "water/Water.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <sstream>
#include <string_view>
#include <unordered_set>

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
bool World::instancedSwarm = true;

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

// The instanced copies of the swarm, per model; made at the first draw (it needs GL) and kept
// until the world is freed, as the models are.
std::unordered_map<AnimatedModel*, ModelInstances*> swarmInstances;
std::unordered_set<const GameObject*> instancedFish;
// The model matrix of every fish drawn instanced, in swarm order, from their last move.
std::vector<const GameObject*> fishOrder;
std::vector<glm::mat4> fishMatrices;
bool swarmChanged = true; // fish added or removed: who is drawn instanced
bool swarmMoved = true;   // fish moved: their matrices

// A swarm this small is drawn in full everywhere: its triangles cost little. (The default
// swarm's 50 fish are 12 400 triangles a pass.)
constexpr std::size_t fullDetailTriangles = 100000;
// Copies at least levelPixels[l] pixels long are drawn at level l (0: the model as it is).
constexpr std::array<float, ModelInstances::levelCount - 1> levelPixels = {128.0f, 40.0f, 14.0f};
// Shadows and light receivers only need outlines: their maps pick detail as if an eighth the size.
constexpr float shadowDetail = 0.125f;

// What the shadow views need to know of a model's shape, in its own space: whether all its
// vertices lie in one plane (and which), and the radius of a sphere about its origin holding
// them all.
struct ModelShape {
    bool flat = false;
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    float radius = 0.0f;
    // The bounding box of the vertices.
    glm::vec3 low{0.0f};
    glm::vec3 high{0.0f};
};
std::unordered_map<const AnimatedModel*, ModelShape> modelShapes;

const ModelShape& shapeOf(const AnimatedModel* model)
{
    auto [it, added] = modelShapes.try_emplace(model);
    ModelShape& shape = it->second;
    if (!added)
        return shape;
    std::vector<glm::vec3> points;
    for (const Mesh& mesh : model->meshes)
        for (const Vertex& vertex : mesh.vertices)
            points.push_back(vertex.position);
    if (!points.empty())
        shape.low = shape.high = points.front();
    for (const glm::vec3& p : points) {
        shape.radius = std::max(shape.radius, glm::length(p));
        shape.low = glm::min(shape.low, p);
        shape.high = glm::max(shape.high, p);
    }
    // The plane through the first vertex and the two that span the largest triangle with it.
    if (points.size() < 3)
        return shape;
    const glm::vec3 a = points[0];
    std::size_t far = 0;
    for (std::size_t i = 1; i < points.size(); ++i)
        if (glm::length(points[i] - a) > glm::length(points[far] - a))
            far = i;
    glm::vec3 normal(0.0f);
    for (const glm::vec3& p : points) {
        const glm::vec3 n = glm::cross(points[far] - a, p - a);
        if (glm::length(n) > glm::length(normal))
            normal = n;
    }
    if (glm::length(normal) <= 0.0f)
        return shape;
    normal = glm::normalize(normal);
    const float tolerance = 1e-5f * std::max(shape.radius, 1e-6f);
    shape.flat = std::all_of(points.begin(), points.end(),
                             [&](const glm::vec3& p) { return std::abs(glm::dot(p - a, normal)) <= tolerance; });
    shape.point = a;
    shape.normal = normal;
    return shape;
}

// The world plane of a flat object (a point on it and its normal); false when it is not flat.
bool flatPlane(const GameObject* object, glm::vec3& point, glm::vec3& normal)
{
    if (!object->model)
        return false;
    const ModelShape& shape = shapeOf(object->model);
    if (!shape.flat)
        return false;
    // Model matrices scale uniformly, so the plane's normal turns with the upper 3 x 3 part.
    const glm::mat4 toWorld = object->modelMatrix();
    point = glm::vec3(toWorld * glm::vec4(shape.point, 1.0f));
    normal = glm::normalize(glm::mat3(toWorld) * shape.normal);
    return true;
}

// The six planes of a clip volume, inside where dot(plane.xyz, p) + plane.w >= 0.
std::array<glm::vec4, 6> clipPlanes(const glm::mat4& m)
{
    const glm::vec4 row[4] = {glm::vec4(m[0][0], m[1][0], m[2][0], m[3][0]), glm::vec4(m[0][1], m[1][1], m[2][1], m[3][1]),
                              glm::vec4(m[0][2], m[1][2], m[2][2], m[3][2]), glm::vec4(m[0][3], m[1][3], m[2][3], m[3][3])};
    return {row[3] + row[0], row[3] - row[0], row[3] + row[1], row[3] - row[1], row[3] + row[2], row[3] - row[2]};
}

bool outside(const std::array<glm::vec4, 6>& planes, glm::vec3 centre, float radius)
{
    for (const glm::vec4& plane : planes) {
        if (glm::dot(glm::vec3(plane), centre) + plane.w < -radius * glm::length(glm::vec3(plane)))
            return true;
    }
    return false;
}

// Extends from/to over where the sun's view `light` puts a skinned body's vertices in its pose
// of the moment, the full ones and the outline's, skinned as the model programs skin them
// (model_vertex.glsl, with the matrices GameObject::render uploads). False when a vertex has
// no place on the view (no weight, or a broken one): the caller then keeps to a reach.
// The bone matrices GameObject::render uploads for a skinned body's pose of the moment, as the
// model programs read them.
std::vector<glm::mat4> poseBones(const GameObject* object)
{
    std::vector<aiMatrix4x4> transforms;
    object->model->getBoneTransforms(object->animationTime, transforms);
    // Row-major, as uploaded transposed; the block's matrices past the skeleton's are zero.
    std::vector<glm::mat4> bones;
    for (const aiMatrix4x4& m : transforms)
        bones.push_back(glm::transpose(glm::make_mat4(&m.a1)));
    return bones;
}

// `vertex` in model space as model_vertex.glsl's skinMatrix() places it with `bones`.
glm::vec4 skinned(const Vertex& vertex, const std::vector<glm::mat4>& bones)
{
    glm::mat4 skin(0.0f);
    float total = 0.0f;
    for (int k = 0; k < 4; ++k) {
        const float weight = vertex.boneWeights[k];
        const int id = vertex.boneIds[k];
        if (weight == 0.0f || id < 0 || id >= AnimatedModel::maxBones)
            continue;
        if (static_cast<std::size_t>(id) < bones.size())
            skin += bones[static_cast<std::size_t>(id)] * weight;
        total += weight;
    }
    return (total > 1e-4f ? skin : glm::mat4(1.0f)) * glm::vec4(vertex.position, 1.0f);
}

bool extendByPose(const GameObject* object, const glm::mat4& light, glm::vec2& from, glm::vec2& to)
{
    AnimatedModel* model = object->model;
    const std::vector<glm::mat4> bones = poseBones(object);
    const glm::mat4 toLight = light * object->modelMatrix();
    const auto extend = [&](const std::vector<Mesh>& meshes) {
        for (const Mesh& mesh : meshes) {
            for (const Vertex& vertex : mesh.vertices) {
                const glm::vec4 clip = toLight * skinned(vertex, bones);
                if (!(clip.w > 0.0f))
                    return false;
                const glm::vec2 place = glm::vec2(clip) / clip.w;
                from = glm::min(from, place);
                to = glm::max(to, place);
            }
        }
        return true;
    };
    return extend(model->meshes) && extend(model->outline());
}

// The clip volumes of a layered view's faces; none for a view of one target.
std::vector<std::array<glm::vec4, 6>> planesOfFaces(const World::DetailView& view)
{
    std::vector<std::array<glm::vec4, 6>> planes;
    if (view.faces)
        for (const glm::mat4& face : *view.faces)
            planes.push_back(clipPlanes(face));
    return planes;
}

// A sphere about an object's origin holding all it draws: a still body turns and scales about
// it; a skinned pose is given twice the rest pose's reach.
float poseReachOf(const GameObject* object)
{
    const bool posed = object->animated && object->model->hasClip();
    return (posed ? 2.0f : 1.0f) * shapeOf(object->model).radius * object->scale;
}

// Which faces of a layered view a body whose every vertex lies in the hull of `points` (world
// space, homogeneous) can reach: a face is left out when all the points lie beyond one plane
// of its volume, by a margin over the rasteriser's rounding, since then so does every
// triangle. A point with no place in front (w not above 0, as a broken skin may leave it)
// reaches every face.
std::vector<bool> facesReachedBy(const std::vector<glm::vec4>& points,
                                 const std::vector<std::array<glm::vec4, 6>>& facePlanes)
{
    constexpr float margin = 1e-3f;
    std::vector<bool> reached(facePlanes.size(), false);
    if (!std::all_of(points.begin(), points.end(), [](const glm::vec4& p) { return p.w > 0.0f; })) {
        reached.assign(facePlanes.size(), true);
        return reached;
    }
    const auto allBeyond = [&](const glm::vec4& plane) {
        const float limit = -margin * glm::length(glm::vec3(plane));
        // Written so that a point that is not a number lies beyond no plane.
        return std::none_of(points.begin(), points.end(),
                            [&](const glm::vec4& p) { return !(glm::dot(plane, p) < limit * p.w); });
    };
    for (std::size_t face = 0; face < facePlanes.size(); ++face)
        reached[face] = std::none_of(facePlanes[face].begin(), facePlanes[face].end(), allBeyond);
    return reached;
}

// The corners of a still object's bounding box under `toWorld`.
std::vector<glm::vec4> boxCorners(const AnimatedModel* model, const glm::mat4& toWorld)
{
    const ModelShape& shape = shapeOf(model);
    std::vector<glm::vec4> corners;
    for (int i = 0; i < 8; ++i)
        corners.push_back(toWorld * glm::vec4((i & 1) ? shape.high.x : shape.low.x, (i & 2) ? shape.high.y : shape.low.y,
                                              (i & 4) ? shape.high.z : shape.low.z, 1.0f));
    return corners;
}

// The faces of a layered view that what GameObject::render draws of `object` can reach: its
// outline or its meshes in its pose of the moment, or a still body's box.
std::vector<bool> facesReached(GameObject* object, bool outline,
                               const std::vector<std::array<glm::vec4, 6>>& facePlanes)
{
    const glm::mat4 toWorld = object->modelMatrix();
    if (!(object->animated && object->model->hasClip()))
        return facesReachedBy(boxCorners(object->model, toWorld), facePlanes);
    const std::vector<glm::mat4> bones = poseBones(object);
    std::vector<glm::vec4> points;
    for (const Mesh& mesh : outline ? object->model->outline() : object->model->meshes)
        for (const Vertex& vertex : mesh.vertices)
            points.push_back(toWorld * skinned(vertex, bones));
    return facesReachedBy(points, facePlanes);
}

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

} // namespace

namespace {

template <typename T> bool readEntry(std::istream& in, T& value)
{
    // Extraction writes 0 into its target on failure; read into a copy so `value` stays defined.
    T number;
    if (!(in >> number))
        return false;
    value = number;
    // The comment after the number: a character, a word, a character, a word, never checked.
    char mark;
    std::string word;
    in >> mark >> word >> mark >> word;
    return true;
}

} // namespace

bool read_num(std::istream& in, float& value)
{
    return readEntry(in, value);
}

bool read_num(std::istream& in, double& value)
{
    return readEntry(in, value);
}

bool World::readParameters(const std::string& path, SwarmParameters& parameters)
{
    auto refuse = [&path](const std::string& problem) {
        std::cout << path << ": " << problem << "; keeping the previous swarm" << std::endl;
        return false;
    };
    std::string text;
    std::string problem;
    if (!TextFile::read(path, text, problem))
        return refuse(problem);
    std::istringstream in(text);
    SwarmParameters read = parameters;
    for (int index = 0; index < parameterCount; ++index) {
        const ParameterEntry& entry = parameterEntries[index];
        const std::string name = "entry " + std::to_string(index + 1) + " (" + entry.name + ")";
        bool taken = false;
        if (entry.real) {
            taken = read_num(in, read.*entry.real);
        } else {
            // As a double: a float would round 2147483647 up to 2^31.
            double count = 0;
            taken = read_num(in, count);
            // Truncated toward zero; 0 or less places no fish.
            if (taken)
                problem = TokenReader::outOfRange(name, std::trunc(count), INT_MIN, Swarm::maxSwarmSize);
            if (taken && problem.empty())
                read.swarm_size = static_cast<int>(count);
        }
        if (!taken)
            problem = in.eof() ? "ends before " + name : name + " is not a number";
        if (!problem.empty())
            return refuse(problem);
    }
    parameters = read;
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
        water->countSteps(dt);
    // One Euler step over a stall (a slow reload, a busy machine) would fling the fish and the
    // shark by seconds of motion: the frame is cut into equal steps no longer than
    // maxMotionStep, and like the water the motion catches up at most maxMotionCatchUp and lets
    // the rest go. An ordinary frame is one step of its own length.
    const float motion = std::min(dt, maxMotionCatchUp);
    const int steps = motion > 0.0f ? static_cast<int>(std::ceil(motion / maxMotionStep)) : 0;
    for (int i = 0; i < steps; ++i) {
        Swarm::steerAll(predators, swarm, parameters, motion / static_cast<float>(steps), random);
        Swarm::move(animatedObjects, motion / static_cast<float>(steps));
    }
    swarmMoved = true;
}

void World::reload()
{
    const bool placed = !animatedObjects.empty() || !staticObjects.empty();
    // A refused file keeps the fish swimming where they are.
    if (!readParameters(swarmPath, parameters) && placed)
        return;
    echoParameters(parameters);
    clear();

    if (GameObject* shark = addGameObject("whiteshark", true, glm::vec3(0.0f, -8.0f, 0.0f), 0.4f)) {
        shark->velocity = glm::vec3(1.0f, 0.0f, 1.0f);
        predators.push_back(shark);
    }
    for (int i = 0; i < parameters.swarm_size; ++i) {
        const glm::vec3 place = Swarm::placeFish(i, parameters.swarm_size, parameters.center_radius, random);
        if (GameObject* fish = addGameObject("fish", false, place, 0.2f))
            swarm.push_back(fish);
    }
    addGameObject("ground", false, glm::vec3(0.0f, poolFloor, 0.0f), 0.9666666f);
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

World::DetailView World::cameraView()
{
    DetailView view;
    Camera* camera = Window::getCamera();
    view.eye = camera->getPosition();
    // The projection's vertical field of view is 45 degrees.
    view.pixelsPerUnit = Window::getHeight() / (2.0f * std::tan(glm::radians(22.5f)));
    view.culled = true;
    view.clip = Window::getProjection() * camera->getViewMatrix();
    return view;
}

World::DetailView World::sunView(float targetPixels)
{
    DetailView view;
    view.eye = -2.0f * light->direction;
    // The light's volume is 36 units wide (getLightSpaceMatrix).
    view.pixelsPerUnit = targetPixels / 36.0f;
    view.orthographic = true;
    view.detail = shadowDetail;
    view.floorImplied = true;
    return view;
}

World::DetailView World::pointLightView(glm::vec3 position, float facePixels)
{
    DetailView view;
    view.eye = position;
    // Each face spans 90 degrees.
    view.pixelsPerUnit = facePixels / 2.0f;
    view.detail = shadowDetail;
    view.occludersOnly = true;
    // A fish farther away casts its shadow where the light has fallen below 1 % of its
    // strength: d such that constant + linear d + quadratic d^2 = 100.
    if (!plights.empty()) {
        const PointLight& l = *plights.front();
        const float c = l.constant - 100.0f;
        if (l.quadratic > 0.0f)
            view.reach = (-l.linear + std::sqrt(l.linear * l.linear - 4.0f * l.quadratic * c)) / (2.0f * l.quadratic);
        else if (l.linear > 0.0f)
            view.reach = -c / l.linear;
    }
    return view;
}

void World::renderGameObjects(Shader* shader)
{
    renderGameObjects(shader, cameraView());
}

void World::renderGameObjects(Shader* shader, const DetailView& view)
{
    shader->use();
    Window::setMatrices(shader);
    if (instancedSwarm)
        prepareSwarmInstances(view);
    shader->setInt("instanced", 0);
    const std::vector<std::array<glm::vec4, 6>> facePlanes = planesOfFaces(view);
    const std::array<glm::vec4, 6> planes = clipPlanes(view.clip);
    for (const auto* list : {&staticObjects, &animatedObjects}) {
        for (GameObject* object : *list) {
            if (drawnInstanced(object))
                continue;
            // The shark alone is thousands of triangles of vertex work on the drawing thread,
            // whether or not any of them lands on the target.
            if (view.culled && object->model && outside(planes, object->position, poseReachOf(object)))
                continue;
            if (view.occludersOnly && list == &staticObjects && hidesNothing(object, view.eye))
                continue;
            if (view.floorImplied && list == &staticObjects && liesOnPoolFloor(object))
                continue;
            shader->setInt("animated", object->animated ? 1 : 0);
            // A light's view only needs the outlines of moving bodies.
            const bool outline = object->animated && view.detail < 1.0f;
            if (!view.faces) {
                object->render(shader, outline);
                continue;
            }
            if (!object->model)
                continue;
            const std::vector<bool> reached = facesReached(object, outline, facePlanes);
            for (std::size_t face = 0; face < reached.size(); ++face) {
                if (!reached[face])
                    continue;
                shader->setInt("cubeFace", static_cast<int>(face));
                object->render(shader, outline);
            }
        }
    }
    if (instancedSwarm)
        drawSwarmInstances(shader);
}

bool World::hidesNothing(const GameObject* object, glm::vec3 eye)
{
    glm::vec3 point, normal;
    if (!flatPlane(object, point, normal))
        return false;
    const float eyeSide = glm::dot(eye - point, normal);
    if (std::abs(eyeSide) < 1e-4f)
        return false;
    const float side = eyeSide > 0.0f ? 1.0f : -1.0f;
    for (const auto* list : {&staticObjects, &animatedObjects}) {
        for (const GameObject* other : *list) {
            if (other == object || !other->model)
                continue;
            // Twice the rest pose's reach, for a skinned pose that stretches further.
            const float reach = 2.0f * shapeOf(other->model).radius * other->scale;
            if (side * glm::dot(other->position - point, normal) <= reach)
                return false;
        }
    }
    return true;
}

bool World::liesOnPoolFloor(const GameObject* object)
{
    glm::vec3 point, normal;
    if (!flatPlane(object, point, normal))
        return false;
    return std::abs(std::abs(normal.y) - 1.0f) < 1e-5f && std::abs(point.y - poolFloor) < 1e-4f;
}

bool World::drawnInstanced(const GameObject* object)
{
    return instancedSwarm && instancedFish.count(object) != 0;
}

void World::prepareSwarmInstances(const DetailView& view)
{
    if (swarmChanged) {
        // A skinned fish needs its own bones, so only still fish share a draw.
        instancedFish.clear();
        fishOrder.clear();
        for (const GameObject* fish : swarm) {
            if (!fish->animated && fish->model && instancedFish.insert(fish).second)
                fishOrder.push_back(fish);
        }
        swarmChanged = false;
        swarmMoved = true;
    }
    if (swarmMoved) {
        fishMatrices.clear();
        for (const GameObject* fish : fishOrder)
            fishMatrices.push_back(fish->modelMatrix());
        swarmMoved = false;
    }

    // Per model, the copies of this pass at their level of detail, in swarm order (and, in a
    // layered view, each copy's face).
    static std::unordered_map<AnimatedModel*, ModelInstances::Copies> copies;
    static std::unordered_map<AnimatedModel*, ModelInstances::Layers> layers;
    for (auto& [model, levels] : copies)
        for (auto& level : levels)
            level.clear();
    for (auto& [model, levels] : layers)
        for (auto& level : levels)
            level.clear();
    const std::array<glm::vec4, 6> planes = clipPlanes(view.clip);
    const std::vector<std::array<glm::vec4, 6>> facePlanes = planesOfFaces(view);
    for (std::size_t f = 0; f < fishOrder.size(); ++f) {
        const GameObject* fish = fishOrder[f];
        ModelInstances*& instances = swarmInstances[fish->model];
        if (!instances)
            instances = new ModelInstances(fish->model);
        const float length = instances->extent() * fish->scale;
        // The bounding box's longest side bounds its half diagonal's reach from the origin
        // only roughly; a generous radius keeps edge copies from popping out.
        if (view.culled && outside(planes, fish->position, length))
            continue;
        int level = 0;
        // Light views always take the coarser copies: on a software rasteriser their triangles
        // are most of what a small swarm costs there, and a shadow only needs an outline.
        if (view.detail < 1.0f || fishOrder.size() * instances->triangles(0) > fullDetailTriangles) {
            if (glm::length(fish->position - view.eye) > view.reach)
                continue;
            const float distance = view.orthographic ? 1.0f : glm::length(fish->position - view.eye);
            const float pixels = length * view.pixelsPerUnit * view.detail / std::max(distance, 1e-3f);
            while (level < ModelInstances::levelCount - 1 && pixels < levelPixels[static_cast<std::size_t>(level)])
                ++level;
        }
        const auto l = static_cast<std::size_t>(level);
        if (!view.faces) {
            copies[fish->model][l].push_back(fishMatrices[f]);
            continue;
        }
        const std::vector<bool> reached = facesReachedBy(boxCorners(fish->model, fishMatrices[f]), facePlanes);
        for (std::size_t face = 0; face < reached.size(); ++face) {
            if (!reached[face])
                continue;
            copies[fish->model][l].push_back(fishMatrices[f]);
            layers[fish->model][l].push_back(static_cast<int>(face));
        }
    }
    for (auto& [model, instances] : swarmInstances)
        instances->upload(copies[model], view.faces ? &layers[model] : nullptr);
}

void World::drawSwarmInstances(Shader* shader)
{
    shader->setInt("animated", 0);
    for (auto& [model, instances] : swarmInstances)
        instances->draw(*shader);
}

void World::renderWater(Shader* shader)
{
    water->render(shader);
}

void World::runWaterSteps()
{
    if (water)
        water->runDueSteps();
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

glm::vec4 World::sunViewBounds()
{
    const glm::mat4 light = getLightSpaceMatrix();
    // The view is orthographic: a sphere of radius r covers r times the length of each row.
    const glm::vec2 perUnit(glm::length(glm::vec3(light[0][0], light[1][0], light[2][0])),
                            glm::length(glm::vec3(light[0][1], light[1][1], light[2][1])));
    glm::vec2 from(std::numeric_limits<float>::max()), to(-std::numeric_limits<float>::max());
    for (const auto* list : {&staticObjects, &animatedObjects}) {
        for (const GameObject* object : *list) {
            if (!object->model || (list == &staticObjects && liesOnPoolFloor(object)))
                continue;
            // The fewer texels the pass clears, the less it costs: a skinned body is held by
            // its pose, a still one (or one without a clip to play, drawn in its rest pose) by
            // its reach, since it turns and scales about its origin.
            const bool posed = object->animated && object->model->hasClip();
            if (posed && extendByPose(object, light, from, to))
                continue;
            // Twice the rest pose's reach, for a pose that cannot be placed.
            const float reach = (posed ? 2.0f : 1.0f) * shapeOf(object->model).radius * object->scale;
            const glm::vec2 centre(light * glm::vec4(object->position, 1.0f));
            from = glm::min(from, centre - reach * perUnit);
            to = glm::max(to, centre + reach * perUnit);
        }
    }
    return glm::vec4(from, to);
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
    swarmChanged = true;
}

void World::free()
{
    modelShapes.clear();
    for (auto& [model, instances] : swarmInstances)
        delete instances;
    swarmInstances.clear();
    instancedFish.clear();
    fishOrder.clear();
    swarmChanged = true;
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
