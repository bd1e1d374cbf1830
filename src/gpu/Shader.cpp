/*
 * Builds GL programs from stage files, one plain and one for each variant line, and writes
 * uniforms to them. A rebuild reads the sources once, builds the whole set, and only then swaps it
 * for the old one. Binding records which program is in use, and the setters look names up in that
 * program. The glUniform calls themselves write to whatever program GL has current, so a bind has
 * to come before them.
 */
#include "gpu/Shader.h"

#include "app/ReportedFailure.h"
#include "gpu/ProgramBuild.h"
#include "model/DirLight.h"
#include "model/Material.h"
#include "model/PointLight.h"

#include <GL/glew.h>

#include <string>
#include <utility>

Shader::Shader(const char* vertexPath, const char* fragmentPath, const char* geometryPath,
               std::vector<std::string> variants)
    : vertexPath(vertexPath), fragmentPath(fragmentPath), geometryPath(geometryPath), variants(std::move(variants))
{
    if (!reload())
        throw ReportedFailure(std::string("cannot build the program of ") + vertexPath);
}

namespace {

// Takes the code by value, so each variant starts from the unchanged fragment source and lines
// don't pile up.
std::string withVariant(std::string code, const std::string& line)
{
    ProgramBuild::addAfterVersion(code, line);
    return code;
}

// One program from the stage sources; 0 after printing the log when a stage does not build.
unsigned int buildProgram(const std::string& vertexCode, const std::string& fragmentCode,
                          const std::string* geometryCode)
{
    unsigned int vertex = ProgramBuild::compileStage(GL_VERTEX_SHADER, vertexCode, "VERTEX", "");
    if (!vertex)
        return 0;
    unsigned int fragment = ProgramBuild::compileStage(GL_FRAGMENT_SHADER, fragmentCode, "FRAGMENT", "");
    if (!fragment) {
        // Nothing else holds the compiled stage yet, so an early return has to delete it or it
        // leaks.
        glDeleteShader(vertex);
        return 0;
    }
    unsigned int geometry = 0;
    if (geometryCode) {
        geometry = ProgramBuild::compileStage(GL_GEOMETRY_SHADER, *geometryCode, "GEOMETRY", "");
        if (!geometry) {
            glDeleteShader(vertex);
            glDeleteShader(fragment);
            return 0;
        }
    }
    // Starts at 0 because the caller reads 0 as a failed build.
    unsigned int program = 0;
    ProgramBuild::linkInto(program, {vertex, fragment, geometry}, "");
    return program;
}

} // namespace

bool Shader::reload()
{
    std::string vertexCode;
    std::string fragmentCode;
    std::string geometryCode;
    // Every file is read before any GL object exists, so a missing file creates nothing.
    if (!ProgramBuild::readStages(
            {{vertexPath, &vertexCode}, {fragmentPath, &fragmentCode}, {geometryPath, &geometryCode}}, sources))
        return false;

    std::vector<unsigned int> built;
    // Step 0 is the plain program and step i adds variants[i - 1]. Two variants give three
    // programs: built[0] becomes ID, built[1] and built[2] become variantIDs[0] and [1].
    for (std::size_t i = 0; i <= variants.size(); ++i) {
        const unsigned int program =
            buildProgram(vertexCode, i == 0 ? fragmentCode : withVariant(fragmentCode, variants[i - 1]),
                         geometryPath ? &geometryCode : nullptr);
        if (!program) {
            // Only this attempt's programs are dropped; ID and variantIDs have not been touched
            // yet.
            for (unsigned int done : built)
                glDeleteProgram(done);
            return false;
        }
        built.push_back(program);
    }
    // The old programs may still be bound; deleting one only flags it until it is unbound.
    glDeleteProgram(ID);
    // On the first build this list is empty and ID is 0, which glDeleteProgram ignores.
    for (unsigned int old : variantIDs)
        glDeleteProgram(old);
    ID = built.front();
    variantIDs.assign(built.begin() + 1, built.end());
    // The recorded name may belong to a deleted program, so lookups fall back to the new ID. GL's
    // own binding is not changed here: call use or useVariant before setting uniforms again.
    inUse = 0;
    return true;
}

bool Shader::checkCompileErrors(unsigned int object, std::string type)
{
    return ProgramBuild::checkCompileErrors(object, type, "");
}

void Shader::use()
{
    inUse = ID;
    glUseProgram(ID);
}

void Shader::useVariant(std::size_t variant)
{
    // An index out of range throws std::out_of_range here, before the record or the binding
    // changes.
    inUse = variantIDs.at(variant);
    glUseProgram(inUse);
}

int Shader::location(const char* name) const
{
    // Gives -1 for a name the program does not actively use, and glUniform calls silently ignore
    // that location.
    return glGetUniformLocation(inUse ? inUse : ID, name);
}

void Shader::setInt(const std::string& name, int value) const
{
    glUniform1i(location(name.c_str()), value);
}

void Shader::setFloat(const char* name, float value)
{
    glUniform1f(location(name), value);
}

void Shader::setVec2(const char* name, glm::vec2& value)
{
    glUniform2fv(location(name), 1, &value[0]);
}

void Shader::setVec3(const char* name, glm::vec3& value)
{
    glUniform3fv(location(name), 1, &value[0]);
}

void Shader::setVec4(const char* name, const glm::vec4& value)
{
    glUniform4fv(location(name), 1, &value[0]);
}

void Shader::setMat4(const char* name, glm::mat4 value)
{
    // GL_FALSE because glm already stores matrices by column, as GL expects.
    glUniformMatrix4fv(location(name), 1, GL_FALSE, &value[0][0]);
}

void Shader::setDirLight(const char* name, DirLight* light)
{
    const std::string base(name);
    setVec3((base + ".ambient").c_str(), light->ambient);
    setVec3((base + ".diffuse").c_str(), light->diffuse);
    setVec3((base + ".specular").c_str(), light->specular);
    setVec3((base + ".direction").c_str(), light->direction);
}

void Shader::setPointLight(const char* name, std::vector<PointLight*> lights)
{
    // No count is written: the program declares how many point lights it reads.
    for (std::size_t i = 0; i < lights.size(); ++i) {
        // With name "lights" and i = 1 the fields are "lights[1].ambient" and so on. Elements past
        // the end of the vector keep the values they had.
        const std::string prefix = std::string(name) + "[" + std::to_string(i) + "]";
        PointLight* light = lights[i];
        setVec3((prefix + ".ambient").c_str(), light->ambient);
        setVec3((prefix + ".diffuse").c_str(), light->diffuse);
        setVec3((prefix + ".specular").c_str(), light->specular);
        setVec3((prefix + ".position").c_str(), light->position);
        setFloat((prefix + ".constant").c_str(), light->constant);
        setFloat((prefix + ".linear").c_str(), light->linear);
        setFloat((prefix + ".quadratic").c_str(), light->quadratic);
    }
}

void Shader::setMaterial(const char* name, Material* material)
{
    const std::string base(name);
    setVec3((base + ".ambient").c_str(), material->ambient);
    setVec3((base + ".diffuse").c_str(), material->diffuse);
    setVec3((base + ".specular").c_str(), material->specular);
    setFloat((base + ".shininess").c_str(), material->shininess);
}
