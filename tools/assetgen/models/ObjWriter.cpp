/*
 * Formats a mesh and its material as Wavefront text and writes them as a pair of files. Each text
 * is put together in memory before its file is opened, and mesh and material values go through one
 * number formatter. The .obj names the .mtl file and the material inside it, so both texts must
 * come from the same name and the same ObjMaterial.
 */
#include "ObjWriter.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

// Fixed six decimals, and no "-0.000000": the same geometry always reads back as the same text.
std::string number(float value)
{
    char text[32];
    // Small negative values round to zero but keep their sign: -0.0000001 prints as "-0.000000",
    // the case replaced below.
    std::snprintf(text, sizeof text, "%.6f", static_cast<double>(value));
    const std::string result = text;
    return result == "-0.000000" ? "0.000000" : result;
}

void writeText(const std::filesystem::path& file, const std::string& text)
{
    // Binary mode keeps each line end a single byte on every platform, so the files do not depend
    // on the system.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    // A failed open is caught here too, since writing to a failed stream does nothing and leaves
    // its error set.
    if (!out)
        throw std::runtime_error(file.string() + ": could not write the model file");
}

std::string objText(const std::string& name, const MeshData& mesh, const ObjMaterial& material)
{
    std::ostringstream out;
    out << "# " << name << ", made by the Corvanel asset generator\n";
    out << "mtllib " << name << ".mtl\n";
    out << "o " << name << "\n";
    for (const glm::vec3& p : mesh.positions)
        out << "v " << number(p.x) << ' ' << number(p.y) << ' ' << number(p.z) << '\n';
    // The OBJ convention puts v = 0 at the bottom of the image.
    for (const glm::vec2& t : mesh.uvs)
        out << "vt " << number(t.x) << ' ' << number(1.0f - t.y) << '\n';
    for (const glm::vec3& n : mesh.normals)
        out << "vn " << number(n.x) << ' ' << number(n.y) << ' ' << number(n.z) << '\n';
    out << "usemtl " << material.name << "\n";
    out << "s 1\n";
    for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        out << 'f';
        for (std::size_t k = 0; k < 3; ++k) {
            // OBJ counts from 1, so mesh index 0 becomes 1/1/1. One number can serve position,
            // texture coordinate and normal only because the three lists above are written whole
            // and in the same order.
            const std::uint32_t i = mesh.indices[t + k] + 1;
            out << ' ' << i << '/' << i << '/' << i;
        }
        out << '\n';
    }
    return out.str();
}

std::string mtlText(const ObjMaterial& material)
{
    const auto colour = [](const glm::vec3& c) { return number(c.r) + ' ' + number(c.g) + ' ' + number(c.b); };
    std::ostringstream out;
    out << "newmtl " << material.name << '\n';
    out << "Ka 1.000000 1.000000 1.000000\n";
    out << "Kd " << colour(material.diffuse) << '\n';
    out << "Ks " << colour(material.specular) << '\n';
    out << "Ns " << number(material.shininess) << '\n';
    out << "d 1.000000\nillum 2\n";
    // An empty map name leaves its line out, so the material then has only its plain colours.
    if (!material.diffuseMap.empty())
        out << "map_Kd " << material.diffuseMap << '\n';
    if (!material.normalMap.empty())
        out << "map_Bump " << material.normalMap << '\n';
    return out.str();
}

} // namespace

void ObjWriter::write(const std::filesystem::path& directory, const std::string& name, const MeshData& mesh,
                      const ObjMaterial& material)
{
    // The .mtl goes first: if it fails, the exception leaves any earlier .obj untouched. If the
    // .obj fails, the new .mtl stays behind.
    writeText(directory / (name + ".mtl"), mtlText(material));
    writeText(directory / (name + ".obj"), objText(name, mesh, material));
}
