// Temporary asset folders: six small valid ASE meshes of our own, and optionally the
// texture archive and a real MP3.
#include "test_support.h"

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <unistd.h>

namespace {

// Corner k of a box with half-size h: bit 0 picks x, bit 1 y, bit 2 z.
void WriteBoxVertices(std::ostringstream& out, double h)
{
    out << "\t\t*MESH_VERTEX_LIST {\n";
    for (int k = 0; k < 8; ++k) {
        // Corner 5 is binary 101, so with h = 6 it is written as 6, -6, 6. kBoxFaces refers to
        // corners by this numbering, so changing the bit order would break its sides and their
        // winding.
        out << "\t\t\t*MESH_VERTEX " << k << "\t" << ((k & 1) ? h : -h) << "\t"
            << ((k & 2) ? h : -h) << "\t" << ((k & 4) ? h : -h) << "\n";
    }
    out << "\t\t}\n";
}

// The twelve triangles of the box, two per side, with their texture faces.
const int kBoxFaces[12][3] = {{0, 2, 3}, {3, 1, 0}, {4, 5, 7}, {7, 6, 4}, {0, 1, 5}, {5, 4, 0},
                              {1, 3, 7}, {7, 5, 1}, {3, 2, 6}, {6, 7, 3}, {2, 0, 4}, {4, 6, 2}};
// Entry i pairs with kBoxFaces[i], corner by corner. Faces 0 and 1 both give box corner 0 the
// texture corner 0 and box corner 3 the texture corner 2, so the texture continues across the
// diagonal.
const int kBoxTexFaces[12][3] = {{0, 1, 2}, {2, 3, 0}, {0, 1, 2}, {2, 3, 0}, {0, 1, 2}, {2, 3, 0},
                                 {0, 1, 2}, {2, 3, 0}, {0, 1, 2}, {2, 3, 0}, {0, 1, 2}, {2, 3, 0}};

void WriteBoxFaces(std::ostringstream& out)
{
    out << "\t\t*MESH_FACE_LIST {\n";
    for (int i = 0; i < 12; ++i) {
        // The corner order makes each triangle's normal point out of the box: face 0 (0, 2, 3)
        // lies on the -z side and its cross product points to -z. CA, flagged 0, is the diagonal
        // shared by the two triangles of a side.
        out << "\t\t\t*MESH_FACE    " << i << ":    A:    " << kBoxFaces[i][0] << " B:    "
            << kBoxFaces[i][1] << " C:    " << kBoxFaces[i][2]
            << " AB:    1 BC:    1 CA:    0\t *MESH_SMOOTHING 1 \t*MESH_MTLID 0\n";
    }
    out << "\t\t}\n";
}

// Four texture vertices serve all six sides, so each side shows the full unit square. The counts
// written here must match the loops and the indices in kBoxTexFaces.
void WriteBoxTexture(std::ostringstream& out)
{
    const double corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    out << "\t\t*MESH_NUMTVERTEX 4\n\t\t*MESH_TVERTLIST {\n";
    for (int k = 0; k < 4; ++k)
        out << "\t\t\t*MESH_TVERT " << k << "\t" << corners[k][0] << "\t" << corners[k][1] << "\t0.0000\n";
    out << "\t\t}\n\t\t*MESH_NUMTVFACES 12\n\t\t*MESH_TFACELIST {\n";
    for (int i = 0; i < 12; ++i) {
        out << "\t\t\t*MESH_TFACE " << i << "\t" << kBoxTexFaces[i][0] << "\t" << kBoxTexFaces[i][1]
            << "\t" << kBoxTexFaces[i][2] << "\n";
    }
    out << "\t\t}\n";
}

void WriteBoxNormals(std::ostringstream& out)
{
    out << "\t\t*MESH_NORMALS {\n";
    for (int k = 0; k < 8; ++k) {
        // Three times 0.57735 squared is about 1, so each normal has unit length and points from
        // the centre through its corner.
        const double s = 0.57735;
        out << "\t\t\t*MESH_VERTEXNORMAL " << k << "\t" << ((k & 1) ? s : -s) << "\t"
            << ((k & 2) ? s : -s) << "\t" << ((k & 4) ? s : -s) << "\n";
    }
    out << "\t\t}\n";
}

bool CopyFile(const std::string& from, const std::string& to)
{
    // With an error_code, a missing or unreadable source becomes a false result instead of an
    // exception.
    std::error_code error;
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
    return !error;
}

} // namespace

std::string TestAseText(int meshNumber)
{
    std::ostringstream out;
    out << "*3DSMAX_ASCIIEXPORT\t200\n*COMMENT \"test mesh " << meshNumber << "\"\n";
    out << "*GEOMOBJECT {\n\t*NODE_NAME \"Box" << meshNumber << "\"\n\t*MESH {\n";
    // These counts come before the lists they describe, so they have to change together with the
    // eight corners and twelve faces.
    out << "\t\t*TIMEVALUE 0\n\t\t*MESH_NUMVERTEX 8\n\t\t*MESH_NUMFACES 12\n";
    // Mesh 1 gets half-size 6 and mesh 6 gets 16, so a loaded mesh can be told apart by its
    // bounds.
    WriteBoxVertices(out, 4.0 + 2.0 * meshNumber);
    WriteBoxFaces(out);
    WriteBoxTexture(out);
    WriteBoxNormals(out);
    out << "\t}\n}\n";
    return out.str();
}

std::string MakeTestAssetFolder(const TestAssetOptions& options)
{
    const std::string folder = MakeTempFolder("assets");
    if (folder.empty())
        return folder;
    // Once a step fails, the short-circuit in each later "ok && ..." skips the remaining writes.
    bool ok = true;
    for (int n = 1; n <= 6; ++n) {
        const std::string name = std::to_string(n) + ".ase";
        bool omitted = false;
        // Names must match exactly, as in "3.ase"; an entry that matches none of the six has no
        // effect.
        for (const std::string& left : options.omit)
            omitted = omitted || left == name;
        if (omitted)
            continue;
        if (options.meshFolder.empty())
            ok = ok && WriteTextFile(folder + "/" + name, TestAseText(n));
        else
            ok = ok && CopyFile(options.meshFolder + "/" + name, folder + "/" + name);
    }
    if (!options.dataFile.empty())
        ok = ok && CopyFile(options.dataFile, folder + "/data");
    if (options.music)
        ok = ok && WriteTestMp3(folder + "/qnd.mp3", options.musicOptions);
    // A partly filled folder is deleted here, because the caller gets only "" and could not find
    // it to clean up.
    if (!ok) {
        RemoveFolder(folder);
        return std::string();
    }
    return folder;
}

std::string MakeShowAssetFolder(const std::string& showFolder)
{
    TestAssetOptions options;
    // Only "data" and "1.ase" are probed. If both exist but another mesh cannot be copied, the
    // result is "" and not a fallback to the test meshes.
    if (std::filesystem::exists(showFolder + "/data") && std::filesystem::exists(showFolder + "/1.ase")) {
        options.meshFolder = showFolder;
        options.dataFile = showFolder + "/data";
    }
    return MakeTestAssetFolder(options);
}

std::string EnterFolder(const std::string& folder)
{
    std::error_code error;
    // The old directory has to be read before the change, since the process keeps only the current
    // one.
    const std::string previous = std::filesystem::current_path(error).string();
    std::filesystem::current_path(folder, error);
    return error ? std::string() : previous;
}

void LeaveFolder(const std::string& previous)
{
    std::error_code ignored;
    if (!previous.empty())
        std::filesystem::current_path(previous, ignored);
}
