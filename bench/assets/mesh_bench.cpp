// Mesh reader speed against assimp's ASE importer, on a large generated file in the
// exporter's layout and on the third-party corpus.
#include "assets.h"
#include "bench_peer.h"

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Builds a large terrain as ASE text, writes it to a temporary file and times two readers on it
// and on the corpus files. The Append functions must run in the order header, geometry, texturing,
// normals, because blocks opened by the first are closed by the last. GridFace supplies the
// corners for the face, texture and normal lists, which keeps them consistent. main first checks
// that both readers count the same triangles, then registers a benchmark pair per file, runs them
// and removes the generated file.
constexpr int kGridSide = 320; // 320 x 320 vertices, 203 522 faces

// snprintf returns the length of the full text even when it did not fit, and that length is what
// gets appended. A format must therefore expand to at most 255 characters; longer fixed text is
// added with += instead.
void Append(std::string& text, const char* format, auto... values)
{
    char line[256];
    int length = std::snprintf(line, sizeof line, format, values...);
    text.append(line, static_cast<size_t>(length));
}

// Leaves the GEOMOBJECT and MESH blocks open for the functions that follow; AppendNormals closes
// both. The single material has index 0, which the faces and the object's MATERIAL_REF refer to.
void AppendHeader(std::string& text)
{
    text += "*3DSMAX_ASCIIEXPORT\t200\n*COMMENT \"generated terrain\"\n*SCENE {\n"
            "\t*SCENE_FILENAME \"terrain.max\"\n\t*SCENE_FIRSTFRAME 0\n\t*SCENE_LASTFRAME 100\n"
            "\t*SCENE_FRAMESPEED 30\n\t*SCENE_TICKSPERFRAME 160\n"
            "\t*SCENE_BACKGROUND_STATIC 0.0000\t0.0000\t0.0000\n"
            "\t*SCENE_AMBIENT_STATIC 0.0000\t0.0000\t0.0000\n}\n"
            "*MATERIAL_LIST {\n\t*MATERIAL_COUNT 1\n\t*MATERIAL 0 {\n"
            "\t\t*MATERIAL_NAME \"ground\"\n\t\t*MATERIAL_CLASS \"Standard\"\n"
            "\t\t*MATERIAL_AMBIENT 0.5880\t0.5880\t0.5880\n"
            "\t\t*MATERIAL_DIFFUSE 0.5880\t0.5880\t0.5880\n"
            "\t\t*MATERIAL_SPECULAR 0.9000\t0.9000\t0.9000\n\t}\n}\n"
            "*GEOMOBJECT {\n\t*NODE_NAME \"Terrain\"\n\t*NODE_TM {\n\t\t*NODE_NAME \"Terrain\"\n"
            "\t\t*TM_ROW0 1.0000\t0.0000\t0.0000\n\t\t*TM_ROW1 0.0000\t1.0000\t0.0000\n"
            "\t\t*TM_ROW2 0.0000\t0.0000\t1.0000\n\t\t*TM_ROW3 0.0000\t0.0000\t0.0000\n\t}\n"
            "\t*MESH {\n\t\t*TIMEVALUE 0\n";
}

// A fixed formula without random input, so the generated text is the same in every run. The result
// stays within -3.5 to 3.5.
double Height(int x, int y)
{
    return 3.0 * std::sin(x * 0.05) * std::cos(y * 0.07) + 0.5 * std::sin(x * 0.31 + y * 0.17);
}

// The i-th triangle of the grid: two per cell, as (a, b, c) vertex indices.
void GridFace(int face, int* a, int* b, int* c)
{
    // A row has 319 cells but 320 vertices, so cells and vertices are counted with different
    // widths. Face 639 gives cell 319, which is x 0, y 1, and its corner v is 320.
    const int cell = face / 2, x = cell % (kGridSide - 1), y = cell / (kGridSide - 1);
    const int v = y * kGridSide + x;
    // Both triangles contain the diagonal from v to v + 321 and wind the same way. Cell 0 gives
    // (0, 1, 321) and (321, 320, 0).
    if (face % 2 == 0) {
        *a = v, *b = v + 1, *c = v + kGridSide + 1;
    } else {
        *a = v + kGridSide + 1, *b = v + kGridSide, *c = v;
    }
}

void AppendGeometry(std::string& text, int vertexCount, int faceCount)
{
    Append(text, "\t\t*MESH_NUMVERTEX %d\n\t\t*MESH_NUMFACES %d\n\t\t*MESH_VERTEX_LIST {\n",
           vertexCount, faceCount);
    // Vertices are written row by row, the order in which GridFace numbers them. They lie 0.5
    // apart, so x and y run from 0 to 159.5.
    for (int v = 0; v < vertexCount; ++v)
        Append(text, "\t\t\t*MESH_VERTEX %5d\t%.4f\t%.4f\t%.4f\n", v, (v % kGridSide) * 0.5,
               (v / kGridSide) * 0.5, Height(v % kGridSide, v / kGridSide));
    text += "\t\t}\n\t\t*MESH_FACE_LIST {\n";
    for (int f = 0; f < faceCount; ++f) {
        int a, b, c;
        // The corner order puts the shared diagonal on edge CA in both triangles, so the fixed
        // flags below, with 0 for CA, fit each face.
        GridFace(f, &a, &b, &c);
        Append(text,
               "\t\t\t*MESH_FACE %5d:    A: %5d B: %5d C: %5d AB:    1 BC:    1 CA:    0"
               "\t *MESH_SMOOTHING 1 \t*MESH_MTLID 0\n",
               f, a, b, c);
    }
    text += "\t\t}\n";
}

void AppendTexturing(std::string& text, int vertexCount, int faceCount)
{
    // There is one texture vertex per mesh vertex, with the same numbering, so the corner indices
    // of GridFace serve as texture indices too. Dividing by 319 as a double makes the coordinates
    // run from 0 to exactly 1.
    Append(text, "\t\t*MESH_NUMTVERTEX %d\n\t\t*MESH_TVERTLIST {\n", vertexCount);
    for (int v = 0; v < vertexCount; ++v)
        Append(text, "\t\t\t*MESH_TVERT %d\t%.4f\t%.4f\t0.0000\n", v,
               (v % kGridSide) / double(kGridSide - 1), (v / kGridSide) / double(kGridSide - 1));
    Append(text, "\t\t}\n\t\t*MESH_NUMTVFACES %d\n\t\t*MESH_TFACELIST {\n", faceCount);
    for (int f = 0; f < faceCount; ++f) {
        int a, b, c;
        GridFace(f, &a, &b, &c);
        Append(text, "\t\t\t*MESH_TFACE %d\t%d\t%d\t%d\n", f, a, b, c);
    }
    text += "\t\t}\n";
}

void AppendNormals(std::string& text, int faceCount)
{
    text += "\t\t*MESH_NORMALS {\n";
    // Each face writes its own normal followed by one for each corner, in the order of its A, B
    // and C. The normals point straight up and are not derived from the heights.
    for (int f = 0; f < faceCount; ++f) {
        int a, b, c;
        GridFace(f, &a, &b, &c);
        Append(text, "\t\t\t*MESH_FACENORMAL %d\t0.0000\t0.0000\t1.0000\n", f);
        for (int v : {a, b, c})
            Append(text, "\t\t\t\t*MESH_VERTEXNORMAL %d\t0.0000\t0.0000\t1.0000\n", v);
    }
    // Closes the normals, then MESH, then GEOMOBJECT, so nothing can be added to the mesh after
    // this call.
    text += "\t\t}\n\t}\n\t*PROP_MOTIONBLUR 0\n\t*PROP_CASTSHADOW 1\n\t*PROP_RECVSHADOW 1\n"
            "\t*MATERIAL_REF 0\n}\n";
}

// Writes the generated terrain once, into the system's temporary folder, under a name of
// this process's own (runs side by side must not share it).
const std::string& GeneratedFile()
{
    static std::string path;
    // The path doubles as the sign that the file was generated; later calls return it without
    // writing again.
    if (!path.empty())
        return path;
    const int vertexCount = kGridSide * kGridSide;
    const int faceCount = 2 * (kGridSide - 1) * (kGridSide - 1);
    std::string text;
    AppendHeader(text);
    AppendGeometry(text, vertexCount, faceCount);
    AppendTexturing(text, vertexCount, faceCount);
    AppendNormals(text, faceCount);
    // The path is set before the file is opened and is returned even when fopen fails. main puts
    // it through CountsAgree before registering any benchmark.
    path = (std::filesystem::temp_directory_path() /
            ("vorlak-bench-terrain-" + std::to_string(getpid()) + ".ase")).string();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file) {
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
    return path;
}

// Totals over all meshes of a scene; both stay zero when the import fails.
struct ImportCounts {
    unsigned faces = 0;
    unsigned vertices = 0;
};

ImportCounts ImportWithAssimp(Assimp::Importer& importer, const std::string& path)
{
    ImportCounts counts;
    // Flags of 0 ask for no post-processing, so vertices are not joined and each triangle keeps
    // three of its own. ReadFile returns null on failure, which the loop condition catches.
    const aiScene* scene = importer.ReadFile(path, 0);
    for (unsigned i = 0; scene && i < scene->mNumMeshes; ++i) {
        counts.faces += scene->mMeshes[i]->mNumFaces;
        counts.vertices += scene->mMeshes[i]->mNumVertices;
    }
    // The importer owns the scene, so the counts are taken before it is released.
    importer.FreeScene();
    return counts;
}

void BM_AseReader(benchmark::State& state, const std::string& path)
{
    Mesh mesh = {};
    for (auto _ : state) {
        if (!LoadAseMesh(path.c_str(), &mesh, 0.13f)) {
            state.SkipWithError("the reader refused the file");
            return;
        }
        // The clock stops while the counters are set and the mesh is freed. Freeing in each
        // iteration lets the next load start without the previous mesh.
        state.PauseTiming();
        state.counters["faces"] = mesh.faceCount;
        state.counters["vertices"] = mesh.vertexCount;
        FreeMesh(&mesh);
        state.ResumeTiming();
    }
    // The rate is in bytes of ASE text read. The size is looked up after the loop, so the file
    // must outlast the benchmark.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(std::filesystem::file_size(path)));
}

void BM_Assimp(benchmark::State& state, const std::string& path)
{
    // One importer serves all iterations; ImportWithAssimp releases the scene each time.
    Assimp::Importer importer;
    for (auto _ : state) {
        ImportCounts counts = ImportWithAssimp(importer, path);
        state.counters["faces"] = counts.faces;
        state.counters["vertices"] = counts.vertices;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(std::filesystem::file_size(path)));
}

// Whether assimp imports the file without crashing, tried in a child process: some
// exporters' files bring its ASE importer down.
bool AssimpSurvives(const std::string& path)
{
    const pid_t child = fork();
    if (child == 0) {
        Assimp::Importer importer;
        // _exit ends the child without flushing the stdio buffers it inherited or running exit
        // handlers, which would otherwise repeat the parent's pending output.
        _exit(importer.ReadFile(path, 0) ? 0 : 1);
    }
    int status = 0;
    // A failed fork gives -1 and counts as not surviving. A child killed by a signal fails
    // WIFEXITED, and an import that fails cleanly exits with 1.
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// Registers the pair for one file and returns the ratio line that compares them; only
// the reader runs on a file assimp cannot import.
BenchPeer RegisterPair(const std::string& label, const std::string& path)
{
    const std::string reader = "AseReader/" + label, assimp = "Assimp/" + label;
    // The reader is registered before assimp is tried, so it is measured either way. An empty peer
    // name marks the pair as having nothing to compare with.
    benchmark::RegisterBenchmark(reader.c_str(), BM_AseReader, path)->Unit(benchmark::kMillisecond);
    if (!AssimpSurvives(path)) {
        std::printf("assimp cannot import %s; the reader runs alone\n", label.c_str());
        return {reader, ""};
    }
    benchmark::RegisterBenchmark(assimp.c_str(), BM_Assimp, path)->Unit(benchmark::kMillisecond);
    return {reader, assimp};
}

// The generated file must give both readers the same triangles; assimp keeps one
// vertex per face corner, the reader one per file vertex.
bool CountsAgree(const std::string& path)
{
    Mesh mesh = {};
    Assimp::Importer importer;
    ImportCounts counts = ImportWithAssimp(importer, path);
    bool loaded = LoadAseMesh(path.c_str(), &mesh, 1.0f) == 1;
    std::printf("generated file: reader %d faces, %d vertices; assimp %u faces, %u corner "
                "vertices\n",
                mesh.faceCount, mesh.vertexCount, counts.faces, counts.vertices);
    // For this grid that means 203522 faces on both sides and 610566 corner vertices from assimp.
    // The reader's own vertex count is printed but not compared.
    bool agree = loaded && counts.faces == static_cast<unsigned>(mesh.faceCount) &&
                 counts.vertices == 3u * counts.faces;
    FreeMesh(&mesh);
    return agree;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string& generated = GeneratedFile();
    if (!CountsAgree(generated)) {
        std::fprintf(stderr, "the reader and assimp disagree on %s\n", generated.c_str());
        return 1;
    }
    std::vector<BenchPeer> ratios = {RegisterPair("generated", generated)};
    // A configured path that is not a directory adds no files and prints nothing. The search does
    // not enter subfolders, and only the spellings .ase and .ASE match.
    std::vector<std::filesystem::path> corpus;
    if (std::string(VORLAK_ASE_CORPUS_DIR).empty())
        std::printf("no ASE corpus configured: only the generated file is measured\n");
    else if (std::filesystem::is_directory(VORLAK_ASE_CORPUS_DIR)) {
        for (const auto& entry : std::filesystem::directory_iterator(VORLAK_ASE_CORPUS_DIR))
            if (entry.path().extension() == ".ase" || entry.path().extension() == ".ASE")
                corpus.push_back(entry.path());
    }
    // Directory order is unspecified; sorting gives the benchmarks and ratios a stable order.
    std::sort(corpus.begin(), corpus.end());
    for (const std::filesystem::path& file : corpus)
        ratios.push_back(RegisterPair(file.filename().string(), file.string()));
    int status = RunBenchmarksAgainstPeers(argc, argv, ratios);
    // Removal has to wait for the run, since the benchmarks open the file and ask for its size.
    std::filesystem::remove(generated);
    return status;
}
